#pragma once
// The canal-tip fillet's compact editor: the full fillet editor's groups
// and buttons (but Apply) give way to one panel whose few controls drive
// the full editor's controls: the tip fitting, the placement along the
// centre line, a size in 15 steps (plateau and wall distance from a table),
// extend, the two scales, swap, morph, autoscale, the tilt method of the
// plane control, and an automatic apply 400 ms after the last change.

#include <cstdint>
#include <string>

#include "tools/qt/OFilletFeatureBaseFormUnit.h"

class QTimer;
class QWidget;

class TOHearingInstrumentFilletFeatureBaseForm : public TOFilletFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOHearingInstrumentFilletFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOHearingInstrumentFilletFeatureBaseForm() override;

  // The size table: plateau and wall distance of a size position (-4 .. 10);
  // false for a position outside it.
  static bool SizeDistances(int position, float& plateau, float& wall);
  // The size position that shows a wall and a plateau distance.
  static int SizeFromDistances(float wall, float plateau);

  void GetSettingsFromFeature() override;
  void BtnApplyClick() override;
  void ComboBoxTipFittingChange() override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void RegisterLanguageKeys(const std::string& filter) override;

  void TrackBarSizeChange();
  void TrackBarPlacementChange();
  void TimerApplyTimer();
  void EditEKSkinExtendChange();
  void CheckBoxSwapEKSkinClick();
  void TBEKSkinScaleAlongChange();
  void TBEKSkinScaleAcrossChange();
  void CheckBoxMorphClick();
  void CheckBoxAutoscaleClick();
  void ComboBoxTipFittingOstravaChange();
  // While the tip-fitting list is open the form lets other windows above it.
  void ComboBoxTipFittingOstravaDropDown();
  void ComboBoxTipFittingOstravaCloseUp();
  // The fillet feature's help slot Index; no control calls it.
  void BtnHelpClick(int32_t index = 0);
  virtual void ComboBoxTiltMethodChange();
  virtual void ChBoxAutoApplyClick() {}
  // The three groups stacked 5 apart, the form following the lowest.
  void GroupTipFittingCollapse();
  // Whether the panel's "Auto apply" and the Apply button allow an apply.
  bool AutoApplyAllowed() const;

  QWidget* PanelEKSkin = nullptr;
  TvoGroup* GroupTipFittingOstrava = nullptr;
  QComboBox* ComboBoxTipFittingOstrava = nullptr;
  TvoGroup* GroupPlacement = nullptr;
  QSlider* TrackBarPlacement = nullptr;
  TvoGroup* GroupOstrava = nullptr;
  QSlider* TrackBarSize = nullptr;
  TPBNumEdit* EditEKSkinExtend = nullptr;
  QSlider* TBEKSkinScaleAlong = nullptr;
  QLabel* LabelScaleAlong = nullptr;
  QSlider* TBEKSkinScaleAcross = nullptr;
  QLabel* LabelScaleAcross = nullptr;
  QCheckBox* CheckBoxSwapEKSkin = nullptr;
  QCheckBox* CheckBoxMorph = nullptr;
  QCheckBox* CheckBoxAutoscale = nullptr;
  QComboBox* ComboBoxTiltMethod = nullptr;
  QCheckBox* ChBoxAutoApply = nullptr;
  QPushButton* ButtonClearEKSkin = nullptr;
  QTimer* TimerApply = nullptr;

 protected:
  void FormShow() override;
  // Apply when "Auto apply" and the Apply button allow it.
  void AutoApply();
  // The fillet plane's handles follow the distances.
  void RefreshPlaneHandles();

 private:
  void HideFullEditor();
  void SetScaleLabel(QLabel* label, double value);
  void ScaleChanged();
};

void RegisterHearingInstrumentFilletEditor();
