#pragma once
// The last net to gross: a net last becomes a gross last, everything below
// a cut line round the last lowered by the insole height and a band between
// two blend lines weighted (lasts/LastNetGrossUnit.h). The cut line is
// placed automatically and dragged on the surface while Apply is enabled;
// Apply converts the last and shows its difference from the net last, and
// the first edit afterwards puts the net last back. The cut line is not
// stored: a hidden rebuild places it when it has no points.

#include <cstdint>
#include <memory>
#include <string>

#include "features/qt/OFeatureFormUnit.h"
#include "lasts/LastNetGrossUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QToolButton;
class TColorMapForm;
class TLastMeasureForm;
class TPBNumEdit;
class TPBSuperSpin;
class TwyDifferenceMapComponentA;

constexpr int32_t kLastNetGrossEdition = 20;

class TOLastNettoBruttoFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOLastNettoBruttoFeatureForm, TOFeatureForm)

 public:
  explicit TOLastNettoBruttoFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                        QWidget* window = nullptr);
  ~TOLastNettoBruttoFeatureForm() override;

  void Rebuild() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // The settings as the controls hold them.
  TLastNetGrossSettings Settings() const;
  // Output := the net last, both Apply buttons enabled, the blend lines
  // cleared; nothing while Apply is enabled.
  void RestoreForEditing();
  void PlaceCutLine(TSysModel& model);
  void UpdateBlendLines();

  void btnResetClick();                        // NOLINT(readability-identifier-naming)
  void BtnPlaceClick();                        // NOLINT(readability-identifier-naming)
  void btnShowBlendClick();                    // NOLINT(readability-identifier-naming)
  void btnShowDifferenceClick();               // NOLINT(readability-identifier-naming)
  void btnShowMeasuresClick();                 // NOLINT(readability-identifier-naming)
  void ScrollBarDragChange();                  // NOLINT(readability-identifier-naming)
  void SorvikEditSoleHeightChange();           // NOLINT(readability-identifier-naming)
  void SorvikeditBlendAreaSizeToeChange();     // NOLINT(readability-identifier-naming)
  void SorvikeditBlendAreaSizeHeelChange();    // NOLINT(readability-identifier-naming)
  void SorvikComboBoxPlacementMethodChange();  // NOLINT(readability-identifier-naming)
  void ComboBoxPlacementMethodChange();        // NOLINT(readability-identifier-naming)
  void SorvikChBoxAutoBlendClick();            // NOLINT(readability-identifier-naming)

  TSysSpline& CutLine() { return FCutLine; }
  const TSysSpline& UpperBlendLine() const { return FUpper; }
  const TSysSpline& LowerBlendLine() const { return FLower; }
  TwyDifferenceMapComponentA& DifferenceMap() { return *FDifferenceMap; }
  TColorMapForm& ColorScale() { return *FColorMap; }
  TLastMeasureForm& MeasuresWindow() { return *FMeasures; }

  TPBNumEdit* editSoleHeight = nullptr;  // NOLINT(readability-identifier-naming)
  QPushButton* btnReset = nullptr;       // NOLINT(readability-identifier-naming)
  QComboBox* ComboBoxPlacementMethod = nullptr;
  QWidget* PanelDistanceToFeatureLine = nullptr;
  TPBSuperSpin* EditToeDist = nullptr;
  TPBSuperSpin* EditMiddleDist = nullptr;
  TPBSuperSpin* EditHeelDist = nullptr;
  QPushButton* BtnPlace = nullptr;
  TPBSuperSpin* editBlendAreaSize = nullptr;      // NOLINT(readability-identifier-naming)
  TPBSuperSpin* editBlendAreaSizeToe = nullptr;   // NOLINT(readability-identifier-naming)
  TPBSuperSpin* editBlendAreaSizeHeel = nullptr;  // NOLINT(readability-identifier-naming)
  QCheckBox* ChBoxAutoBlend = nullptr;

  QWidget* panelSorvikNettoBruttoSkin = nullptr;  // NOLINT(readability-identifier-naming)
  QLabel* ImageNetGross = nullptr;
  TPBSuperSpin* SorvikEditSoleHeight = nullptr;
  QScrollBar* ScrollBarDrag = nullptr;
  QComboBox* SorvikComboBoxPlacementMethod = nullptr;
  QWidget* SorvikPanelDistanceToFeatureLine = nullptr;
  TPBSuperSpin* SorvikEditToeDist = nullptr;
  TPBSuperSpin* SorvikEditMiddleDist = nullptr;
  TPBSuperSpin* SorvikEditHeelDist = nullptr;
  QPushButton* SorvikBtnPlace = nullptr;
  TPBSuperSpin* SorvikeditBlendAreaSize = nullptr;      // NOLINT(readability-identifier-naming)
  TPBSuperSpin* SorvikeditBlendAreaSizeToe = nullptr;   // NOLINT(readability-identifier-naming)
  TPBSuperSpin* SorvikeditBlendAreaSizeHeel = nullptr;  // NOLINT(readability-identifier-naming)
  QCheckBox* SorvikChBoxAutoBlend = nullptr;
  QPushButton* btnLastApply = nullptr;  // NOLINT(readability-identifier-naming)
  QPushButton* Button1 = nullptr;
  QPushButton* btnShowBlend = nullptr;       // NOLINT(readability-identifier-naming)
  QToolButton* btnShowMeasures = nullptr;    // NOLINT(readability-identifier-naming)
  QToolButton* btnShowDifference = nullptr;  // NOLINT(readability-identifier-naming)

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void ShowSkinPanel();
  // The last-measures window at the lower right corner of the document's
  // 3-D view, 3 pixels inside.
  void PlaceMeasuresWindow();
  void SetApplyEnabled(bool enabled);
  void ApplyDifferenceMap(TSysModel& output, TGauge* gauge);
  void ShowDifferenceColours(bool show);
  void WriteBlendSizes(const TLastNetGrossSettings& settings);
  void RedrawView();

  TSysSpline FCutLine;
  TSysSpline FUpper;
  TSysSpline FLower;
  std::unique_ptr<TLastMeasureForm> FMeasures;
  std::unique_ptr<TwyDifferenceMapComponentA> FDifferenceMap;
  std::unique_ptr<TColorMapForm> FColorMap;
  bool FMirroring = false;
};

// Makes the form known to the document's factory and its record (kind
// afOLastNettoBrutto) to the tree file.
void RegisterLastNettoBruttoForm();
