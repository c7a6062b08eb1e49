#pragma once
// The editor of the add/remove material feature ("Add/remove material"):
// the brush radius and amplitude on two sliders between the feature's
// ends, Add or Remove, stroke undo and redo; the colour scale's tolerance
// and maximum on scroll bars (or automatic); "Show orig." and "Clear". A
// left-button drag in the view sculpts, one sample at most every 0.01 s,
// and the area the next sample would touch is shown under the mouse.

#include <cstdint>
#include <string>

#include "features/qt/OFeatureBaseFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "hearing/shell/qt/OAddRemoveMaterialFormSupport.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSlider;
class TOAddRemoveMaterialFeature;
class TvoGroup;

class TOAddRemoveMaterialFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOAddRemoveMaterialFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOAddRemoveMaterialFeatureBaseForm() override;

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;

  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  // ---- Handlers
  void TrackBarChange();
  void BtnUndoClick();
  void BtnRedoClick();
  void btnClearClick();
  void chboxAutomaticClick();
  void ScrollBarAcceptChange();
  void ScrollBarMaxChange();
  void btnShowOriginalMouseDown();
  void btnShowOriginalMouseUp();
  void GroupSettingsCollapse();

  // ---- The controls' values (single precision, as the feature keeps them)
  float RadiusOfPosition(int32_t position) const;
  // Signed: negative with "Remove" checked.
  float AmplitudeOfPosition(int32_t position) const;
  float AcceptOfPosition(int32_t position) const;
  float MaxOfPosition(int32_t position) const;
  // The position nearest to Value between the ends Lo and Hi of a control
  // running Min .. Max; the middle one when the ends are equal.
  static int32_t PositionOfValue(float value, float lo, float hi, int32_t min, int32_t max);
  // The label texts as the form shows them now.
  std::string RadiusLabelText() const;
  std::string AmplitudeLabelText() const;

  bool TargetKnown() const { return FTargetKnown; }
  const TVector3f& Target() const { return FTarget; }

  TAddRemoveMaterialClock Clock;

  TvoGroup* GroupSettings = nullptr;
  TvoGroup* GroupColorScale = nullptr;
  TvoGroup* GroupAdvanced = nullptr;
  QRadioButton* RadioBtnAdd = nullptr;
  QRadioButton* RadioBtnRemove = nullptr;
  QLabel* lblRadius = nullptr;
  QSlider* TrackBarRadius = nullptr;
  QLabel* lblAmplitude = nullptr;
  QSlider* TrackBarAmplitude = nullptr;
  QPushButton* BtnUndo = nullptr;
  QPushButton* BtnRedo = nullptr;
  QCheckBox* chboxAutomatic = nullptr;
  QLabel* lblAccept = nullptr;
  QScrollBar* ScrollBarAccept = nullptr;
  QLabel* lblMax = nullptr;
  QScrollBar* ScrollBarMax = nullptr;
  QPushButton* btnShowOriginal = nullptr;
  QPushButton* btnClear = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
  TOAddRemoveMaterialFeature* Feature() const;

 private:
  void UpdateLabels();
  void UpdateScaleLabels();
  std::string LabelText(const char* key, const char* caption, const char* format, const char* fixed, float value) const;
  void Redraw();

  bool FTargetKnown = false;
  TVector3f FTarget{0, 0, 0};
  double FLastSampleTime = 0;
  bool FLeftDown = false;
};

void RegisterAddRemoveMaterialEditor();
