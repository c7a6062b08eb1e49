#pragma once
// The editor of the 2-D cross section: the plane offset on a scroll bar,
// Clear, Clear meas. and the area switch. Clicks in the view go to the
// section window first, then to the plane's three markers.

#include <string>

#include "inspection/qt/IFeatureBaseFormUnit.h"

class QLabel;
class QPushButton;
class QScrollBar;
class QToolButton;
class TI2DSliceFeature;
class TvoGroup;

class TI2DSliceFeatureBaseForm : public TIFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TI2DSliceFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  // The offset of the scroll bar's position: steps of PlaneOffsetMax / 50
  // (2 without a feature) from the middle position 50.
  virtual float GetOffset();
  // The nearest position; the label shows the offset the plane now has.
  virtual void SetOffset(float offset);

  void ScrollBarOffsetChange();
  void btnAreaClick();
  void btnClearClick();
  void btnClearMeasureClick();
  void GroupSettingsCollapse();

  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

  TvoGroup* GroupSettings = nullptr;
  QLabel* lblOffset = nullptr;
  QScrollBar* ScrollBarOffset = nullptr;
  QPushButton* btnClear = nullptr;
  QPushButton* btnClearMeasure = nullptr;
  QToolButton* btnArea = nullptr;

 protected:
  void FormShow() override;
  TI2DSliceFeature* SliceFeature() const;

 private:
  float Step() const;
  void ShowOffset(float offset);
  void Invalidate();
};

void RegisterI2DSliceFeatureEditor();
