#pragma once
// The hearing-shell workflow's editor of the add/remove material feature
// ("Add/Remove Material"): no OK, Cancel or Apply; the brush radius in
// half-millimetre steps (0.5 .. 5.5 mm), the amplitude in hundredths of a
// millimetre (adding 0.08 .. 0.20 mm, removing 0 .. 0.12 mm), the result's
// transparency, and switches for the difference colours, their bands and
// legend and the target area.

#include <cstdint>
#include <string>

#include "features/qt/OFeatureBaseFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "hearing/shell/qt/OAddRemoveMaterialFormSupport.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class TOAddRemoveMaterialFeature;
class TvoGroup;

class TOAddRemoveMaterialFeatureSimpleForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOAddRemoveMaterialFeatureSimpleForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOAddRemoveMaterialFeatureSimpleForm() override;

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;

  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  // ---- The operations the hearing-shell variant changes
  virtual void GroupSettingsCollapse();
  virtual void TransparencyTrackBarChange();
  virtual void ChBoxShowTargetAreaClick();
  virtual void ShowInputModels(bool visible);
  virtual void ShowOutputModels(bool visible);
  virtual void ChBoxShowLegendClick();

  // ---- Handlers
  void TrackBarRadiusChange();
  void TrackBarAmplitudeChange();
  void RadioBtnAddRemoveClick();
  void ChBoxShowColorMapClick();
  void ChBoxUseBandsClick();
  void BtnUndoClick();
  void BtnRedoClick();
  void btnClearClick();
  void btnShowOriginalMouseDown();
  void btnShowOriginalMouseUp();

  float BrushRadius() const { return FBrushRadius; }
  bool TargetKnown() const { return FTargetKnown; }
  const TVector3f& Target() const { return FTarget; }

  TAddRemoveMaterialClock Clock;

  TvoGroup* GroupSettings = nullptr;
  QLabel* lblRadius = nullptr;
  QLabel* Label39 = nullptr;
  QLabel* Label40 = nullptr;
  QLabel* Label41 = nullptr;
  QSlider* TrackBarRadius = nullptr;
  QLabel* lblAmplitude = nullptr;
  QRadioButton* RadioBtnAdd = nullptr;
  QRadioButton* RadioBtnRemove = nullptr;
  QSlider* TrackBarAmplitude = nullptr;
  TvoGroup* GroupAdvanced = nullptr;
  QLabel* TntLabel1 = nullptr;
  QSlider* TransparencyTrackBar = nullptr;
  QCheckBox* ChBoxShowColorMap = nullptr;
  QCheckBox* ChBoxUseBands = nullptr;
  QCheckBox* ChBoxShowTargetArea = nullptr;
  QCheckBox* ChBoxShowLegend = nullptr;
  QPushButton* BtnUndo = nullptr;
  QPushButton* BtnRedo = nullptr;
  QPushButton* btnClear = nullptr;
  QPushButton* btnShowOriginal = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
  TOAddRemoveMaterialFeature* Feature() const;
  // The colour map shows while both "Show color map" and "Show legend" are
  // checked; the feature's ShowColorMap follows "Show color map".
  void ApplyColorMapVisibility();
  void Redraw();
  void DrawTarget();

 private:
  float FBrushRadius = 0.5f;
  bool FTargetKnown = false;
  TVector3f FTarget{0, 0, 0};
  double FLastSampleTime = 0;
  bool FLeftDown = false;
};

void RegisterAddRemoveMaterialSimpleEditor();
