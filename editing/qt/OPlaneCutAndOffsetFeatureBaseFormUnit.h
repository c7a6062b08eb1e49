#pragma once
// The editor of the plane-cut-and-offset feature ("Initialization"): two
// linked mode buttons show the cut preview or the full run (the cut and the
// template offset, the output coloured by its distance to the input); the
// template, the shell offset, the plane offset, the cut direction and the
// reduction are chosen here. OK, Cancel and Apply are hidden: the shell
// workflow accepts the editor.

#include <memory>
#include <string>

#include "features/qt/OFeatureBaseFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QToolButton;
class TOPlaneCutAndOffsetFeature;
struct TBallPlanePreview;
class TGauge;
class TniColorMap;
class TPBNumEdit;
class TSysModel;
class TvoGroup;

class TOPlaneCutAndOffsetFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOPlaneCutAndOffsetFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOPlaneCutAndOffsetFeatureBaseForm() override;

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void BtnOKClick() override;

  void BtnPlaneCutClick();
  void BtnOffsetClick();
  void BtnClearClick();
  void BtnAutoClick();
  void ComboBoxTemplatesSelect();
  void TrackBarOffsetChange();
  void ComboBoxTrianglesAfterSelect();
  void ChboxSwapCutClick();
  void SpinOffsetChange();
  void ChBoxColorMapClick();
  // The output coloured per vertex by its distance to the input.
  void ColourOffset();
  // Balls are placed and dragged with the left button only while the cut
  // shows; releasing the third (or a dragged) ball rebuilds the feature.
  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  // The feature's fixed radius when it asks for one, else a hundredth of
  // the input's size.
  float BallRadius() const;
  // The ball being dragged; -1 for none.
  int32_t DraggedBall() const { return FDragged; }
  // The colour-scale window is drawn before anything else of the editor.
  void OpenGLDraw(int32_t mode) override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // Computes the preview when it is missing and three balls hit: the
  // section's line nearest to the first ball, its centre, normal and
  // radius.
  void UpdatePreview();
  const TBallPlanePreview* Preview() const { return FPreview.get(); }
  // The gauge that drives TntProgressBar1; a workflow that gives it to the
  // feature sees the full run's progress in place of the track bar.
  TGauge* GaugeWrapper() const;
  // The colour-scale window while the editor shows; nil otherwise.
  TniColorMap* ColorMap() const { return FColorMap.get(); }

  TvoGroup* GroupSettings = nullptr;
  QLabel* LabelCharPoint = nullptr;
  QComboBox* ComboBoxTemplates = nullptr;
  QLabel* LabelOffset = nullptr;
  QSlider* TrackBarOffset = nullptr;
  QLabel* TntLabel1 = nullptr;
  QLabel* TntLabel4 = nullptr;
  QToolButton* BtnPlaneCut = nullptr;
  QToolButton* BtnOffset = nullptr;
  QProgressBar* TntProgressBar1 = nullptr;
  TvoGroup* GroupAdvanced = nullptr;
  QLabel* TntLabel2 = nullptr;
  TPBNumEdit* SpinOffset = nullptr;
  QLabel* TntLabel3 = nullptr;
  QCheckBox* ChboxSwapCut = nullptr;
  QLabel* LabelTrianglesAfter = nullptr;
  QComboBox* ComboBoxTrianglesAfter = nullptr;
  QCheckBox* ChBoxColorMap = nullptr;
  QPushButton* BtnClear = nullptr;
  QPushButton* BtnAuto = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
  // The balls' hits, which the cut forgets as it runs.
  std::function<void()> KeepForCancel() override;
  TOPlaneCutAndOffsetFeature* Feature() const;

 private:
  void EnterPlaneCutMode();
  void SetOffsetDown(bool down);
  void Redraw();
  TSysModel* PickModel() const;
  bool FShowing = false;
  int32_t FDragged = -1;
  float FDefaultBallRadius = 1;
  void DropPreview();
  void DrawTransparent(const TVector3f& viewDirection);
  std::unique_ptr<TGauge> FGaugeWrapper;
  std::unique_ptr<TniColorMap> FColorMap;
  std::unique_ptr<TBallPlanePreview> FPreview;
  std::unique_ptr<TSysModel> FDisplayModel;
  std::string FColorMapCaption = "Offset";
};

void RegisterPlaneCutAndOffsetEditor();
