#pragma once
// The offset-surface operation form: the model that flows through its place
// in the tree becomes a surface offset along its normals, by the type chosen
// (see editing/OOffsetSurfaceOperationUnit.h). After a template-based offset
// the result is coloured by its distance to the input and a colour scale
// stands to the right of the view.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editing/OOffsetSurfaceOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class TColorMapForm;
class TGauge;
class TOPlaneCutFeatureForm;
class TPBNumEdit;
class TPBSuperSpin;
class TSysSplineList;
class TvoGroup;
class TvoTemplateOffsetSettings;
class TOOffsetSurfaceFeatureForm;

// What the hearing-shell workflow tells of the form that is its offset
// step: its plane-cut step's form and the impression a kept manual
// registration was made for (file name without folder and extension, and
// facet count).
struct TOffsetSkinStep {
  TOPlaneCutFeatureForm* PlaneCut = nullptr;
  std::string ImpressionFileName;
  int32_t ImpressionFacets = 0;
};
// Installed by that workflow; without it no form is its offset step and the
// automatic template registration never runs.
using TOffsetSkinStepQuery = std::function<std::optional<TOffsetSkinStep>(const TOOffsetSurfaceFeatureForm& form)>;
TOffsetSkinStepQuery& OffsetSkinStepQuery();

// The compact panels' reduction entry for a triangle target: 0 "[None]",
// 1 "5000", 2 "10000", 3 "20000".
int ReductionEntryOf(bool reduce, double target);

class TOOffsetSurfaceFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOOffsetSurfaceFeatureForm, TOFeatureForm)

 public:
  explicit TOOffsetSurfaceFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                      QWidget* window = nullptr);
  ~TOOffsetSurfaceFeatureForm() override;

  void Rebuild() override;
  void FormShow() override;
  void FormHide() override;
  TOffsetSurfaceSettings Settings() const;
  void RegisterLanguageKeys(const std::string& filter) override;
  void UpdateLanguage() override;
  // The colour scale docked in the view, and the coloured output in front
  // of the normal drawing while it shows; the view's mouse goes to it.
  void OpenGLDraw(int32_t mode) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;

  void ComboBoxTypeChange();
  void ChBoxAutoCalcReductionRadiusClick();
  void ChBoxPostSmoothingClick();
  void ComboBoxEKSkinTemplateClick();
  void EKModelSkinTrackBarChange();
  void KestrelSkinTrackBarChange();
  void ComboBoxEKSkinReductionChange();
  void ComboBoxKestrelSkinReductionChange();
  void GroupSettingsCollapse();
  void BtnHelp1Click();
  // The compact panel shown as the form's client, or nil.
  QWidget* ShownEditionPanel() const { return FEditionPanel; }
  // Present only while the form is shown; its scale is docked in the view.
  TColorMapForm* ColorScale() const { return FColorScale.get(); }
  bool ColorScaleShown() const;

  QComboBox* ComboBoxType = nullptr;
  QGroupBox* GroupBoxNormal = nullptr;
  TPBNumEdit* EditOffset = nullptr;
  QCheckBox* ChBoxCleanBadTriangles = nullptr;
  QGroupBox* GroupBoxTemplate = nullptr;
  QComboBox* ComboBoxTemplate = nullptr;
  QCheckBox* ChBoxMirror = nullptr;
  QWidget* PanelAdvanced = nullptr;
  QCheckBox* ChBoxAutoCalcReductionRadius = nullptr;
  TPBNumEdit* EditReductionRadius = nullptr;
  QCheckBox* ChBoxPostCloseHoles = nullptr;
  QCheckBox* ChBoxPostSmoothing = nullptr;
  TPBNumEdit* EditPostSmoothingAccuracy = nullptr;
  QCheckBox* ChBoxReduce = nullptr;
  TPBSuperSpin* EditReduce = nullptr;

  // Edition 1's compact panel.
  QWidget* PanelEKSkin = nullptr;
  TvoGroup* GroupSettings = nullptr;
  QLabel* LabelEKSkinTemplate = nullptr;
  QComboBox* ComboBoxEKSkinTemplate = nullptr;
  QLabel* LabelDistance = nullptr;
  QSlider* EKModelSkinTrackBar = nullptr;
  QComboBox* ComboBoxEKSkinReduction = nullptr;
  QProgressBar* ProgressBarEKSkin = nullptr;
  QPushButton* BtnEKSkinApply = nullptr;
  // Edition 15's compact panel.
  QWidget* PanelKestrelSkin = nullptr;
  QPushButton* BtnHelp = nullptr;
  QLabel* LabelKestrelDistance = nullptr;
  QSlider* KestrelSkinTrackBar = nullptr;
  QComboBox* ComboBoxKestrelSkinReduction = nullptr;
  QProgressBar* ProgressBarKestrelSkin = nullptr;
  QPushButton* BtnKestrelSkinApply = nullptr;

  // Stored with the tree; the rebuild does not read the template entries.
  std::string Template_SAVE = "[NONE]";  // NOLINT(readability-identifier-naming)
  int32_t TemplateID_SAVE = -1;          // NOLINT(readability-identifier-naming)
  std::string EKSkinFileName_SAVE;       // NOLINT(readability-identifier-naming)
  int32_t EKSkinFacets_SAVE = 0;         // NOLINT(readability-identifier-naming)
  bool ManualReg_SAVE = false;           // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TOOffsetSurfaceFeatureForm>& p) {
    WB_FIELD(Template_SAVE);
    WB_FIELD(TemplateID_SAVE);
    WB_FIELD(EKSkinFileName_SAVE);
    WB_FIELD(EKSkinFacets_SAVE);
    WB_FIELD(ManualReg_SAVE);
  }

  // The template registration of the last automatic run (or as read).
  TMatrix4x4f CurrentRegistration;
  TMatrix4x4f SavedRegistration;
  // The program folder's template list, when it has one.
  std::unique_ptr<TvoTemplateOffsetSettings> TemplateSettings;

 protected:
  // A click on the quick-shell panel itself toggles the help window.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ColourDisplay(bool on);
  void BuildEditionPanels();
  void ShowEditionPanel(QWidget* panel);
  void SetApply(bool enabled);
  void TrackBarChange(QSlider* bar, double positionsPerMm, QComboBox* reduction, QLabel* distance);
  void ReductionChange(const QComboBox* reduction);
  // The impression's offset templates registered onto it (type 1) while
  // Skin's plane cut shows the closed cut.
  void RegisterTemplates(const TOffsetSkinStep& skin, TSysModel* input, TSysModel& output, TGauge* gauge);
  std::optional<TOffsetSkinStep> SkinStep() const;

  TOOffsetSurfaceOperation FOperation;
  std::unique_ptr<TColorMapForm> FColorScale;
  std::unique_ptr<TSysSplineList> FTemplateSplines;
  std::unique_ptr<TGauge> FEKSkinGauge, FKestrelSkinGauge;
  QWidget* FEditionPanel = nullptr;
};

// Makes the form known to the document's factory and its record (kind
// afOOffsetFa) to the tree file.
void RegisterOffsetSurfaceForm();
