#pragma once
// The editors of the spline cut features. "Spline cut": the cut curve is
// entered point by point in the view; closing it on its first point shows
// the cut (the part cut away in the selection colour); "Swap direction"
// reverses a closed curve, so the two sides change places; "Clear" starts
// again. "Cut and extrude" adds the wall height, drawing the preview wall.
// The to-plane editor ("Cut and extrude") adds "Swap normals" and the
// extrude link, and its Apply rebuilds the feature.

#include <cstdint>

#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class QPushButton;
class TOSplineCutFeature;
class TSysModel;

class TOSplineCutFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOSplineCutFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOSplineCutFeatureBaseForm() override;

  void OpenGLDraw(int32_t mode) override;
  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void BtnApplyClick() override;
  virtual void btnClearClick();
  virtual void Button1Click();

  QPushButton* btnClear = nullptr;
  QPushButton* Button1 = nullptr;

 protected:
  void FormShow() override;
  TOSplineCutFeature* CutFeature() const;
  void Redraw();
  // The buttons' row, for derived editors that put groups above it.
  QWidget* FButtons = nullptr;
};

void RegisterSplineCutEditors();
