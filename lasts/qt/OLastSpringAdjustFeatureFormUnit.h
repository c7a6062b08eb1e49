#pragma once
// The last's heel height and toe spring changed in its side view: the user
// picks a heel standard (a heel profile read from a model file, by heel
// height) and a toe spring; line pairs run from the last's heel profile,
// bottom and forepart to the standard, and the rebuild moves every vertex
// and curve point through their line-pair morph (lasts/LastSpringAdjustUnit.h).
// The difference to the input shows as a colour map; the target lines can
// be dragged in the view while "Edit standard" is down.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "editing/OperationFormLinksUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "lasts/LastSpringAdjustUnit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TColorMapForm;
class TFeatureTreeItem;
class TLastMeasureForm;
class TPBNumEdit;
class TSysModel;
class TSysSpline;
class TwyDifferenceMapComponentA;

constexpr int32_t kLastSpringEdition = 18;

class TOLastSpringAdjustFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOLastSpringAdjustFeatureForm, TOFeatureForm)

 public:
  explicit TOLastSpringAdjustFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                         QWidget* window = nullptr);
  ~TOLastSpringAdjustFeatureForm() override;

  void Rebuild() override;
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  // The standard of that index, the first spline of its model; nil when its
  // file could not be read or holds no spline. The nine files are read at
  // creation and again when the folder text has changed since.
  const TSysSpline* StandardSpline(int32_t index);
  TSysModel* StandardModel(int32_t index);
  std::string StandardFolder() const;
  void GenerateFromStandard();
  void ApplyToeSpring();
  void UpdateOverlays();
  void ClearHeelStandard();

  void btnGenerateClick();                // NOLINT(readability-identifier-naming)
  void ComboBoxStandardChange();          // NOLINT(readability-identifier-naming)
  void ComboBoxToespringChange();         // NOLINT(readability-identifier-naming)
  void chboxShowDiffMapClick();           // NOLINT(readability-identifier-naming)
  void chboxSorvikShowDifferenceClick();  // NOLINT(readability-identifier-naming)
  void chboxSorvikShowGridClick();        // NOLINT(readability-identifier-naming)
  void chboxEditStandardClick();          // NOLINT(readability-identifier-naming)
  void btnShowMeasuresClick();            // NOLINT(readability-identifier-naming)
  void btnLockSketchClick();              // NOLINT(readability-identifier-naming)
  void Button2Click();

  TLastSpringLines& Lines() { return FLines; }
  TwyDifferenceMapComponentA& DifferenceMap() { return *FDifferenceMap; }
  TColorMapForm& ColorScale() { return *FColorMap; }
  TLastMeasureForm& MeasuresWindow() { return *FMeasures; }

  TPBNumEdit* editA = nullptr;  // NOLINT(readability-identifier-naming)
  TPBNumEdit* editB = nullptr;  // NOLINT(readability-identifier-naming)
  TPBNumEdit* editP = nullptr;  // NOLINT(readability-identifier-naming)
  QComboBox* ComboBoxStandard = nullptr;
  QComboBox* ComboBoxToespring = nullptr;
  QLineEdit* editStandardFilePath = nullptr;  // NOLINT(readability-identifier-naming)
  QPushButton* btnGenerate = nullptr;         // NOLINT(readability-identifier-naming)
  QListWidget* ListBoxHeelStandard = nullptr;
  QCheckBox* chboxShowDiffMap = nullptr;  // NOLINT(readability-identifier-naming)
  QCheckBox* chboxShowProfile = nullptr;  // NOLINT(readability-identifier-naming)

  QWidget* panelSorvikModifyShapeSkin = nullptr;  // NOLINT(readability-identifier-naming)
  QLabel* ImageSpringAdjust = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QToolButton* btnLockSketch = nullptr;      // NOLINT(readability-identifier-naming)
  QToolButton* btnShowProfile = nullptr;     // NOLINT(readability-identifier-naming)
  QToolButton* btnShowGrid = nullptr;        // NOLINT(readability-identifier-naming)
  QToolButton* btnShowDifference = nullptr;  // NOLINT(readability-identifier-naming)
  QToolButton* btnEditStandard = nullptr;    // NOLINT(readability-identifier-naming)
  QToolButton* btnShowMeasures = nullptr;    // NOLINT(readability-identifier-naming)

  // The dropped model node (its index in the tree file); the rebuild does
  // not read it.
  int64_t refHeelStandardModel_SAVEREF = 0;  // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TOLastSpringAdjustFeatureForm>& p) {
    WB_FIELD(refHeelStandardModel_SAVEREF);
  }

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void ShowSkinPanel();
  void PlaceMeasuresWindow();
  void ShowDifferenceColours(bool show);
  void UpdateDifferenceMap(TSysModel& output, TGauge* gauge);
  void LoadStandards();
  void RedrawView();
  bool PixelRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const;
  void SyncMorphParameters();

  TLastSpringLines FLines;
  std::array<std::unique_ptr<TSysModel>, kLastHeelStandardCount> FStandards;
  std::string FStandardsFolder;
  bool FStandardsLoaded = false;
  std::unique_ptr<TLastMeasureForm> FMeasures;
  std::unique_ptr<TwyDifferenceMapComponentA> FDifferenceMap;
  std::unique_ptr<TColorMapForm> FColorMap;
  TFormLink FHeelStandard;
};

// Makes the form known to the document's factory and its record (kind
// afOLastSpringAdjust) to the tree file.
void RegisterLastSpringAdjustForm();
