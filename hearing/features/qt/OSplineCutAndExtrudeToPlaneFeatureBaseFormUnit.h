#pragma once
// The editor of the spline cut and extrude to plane ("Cut and extrude"):
// "Swap normals" beside the wall height, the hidden extrude link group, and
// an Apply that rebuilds the feature.

#include "hearing/features/qt/OSplineCutAndExtrudeFeatureBaseFormUnit.h"

class QListWidget;
class TOSplineCutAndExtrudeToPlaneFeature;

class TOSplineCutAndExtrudeToPlaneFeatureBaseForm : public TOSplineCutAndExtrudeFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOSplineCutAndExtrudeToPlaneFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOSplineCutAndExtrudeToPlaneFeatureBaseForm() override;

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void BtnApplyClick() override;
  void btnClearClick() override;
  void Button1Click() override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void FeatureFormShown() override;
  void editExtrudeSizeChange();
  void ChBoxSwapNormalsClick();
  void BtnAddExtrudeLinkClick();
  void BtnClearLinksClick();

  QCheckBox* ChBoxSwapNormals = nullptr;
  TvoGroup* GroupLinks = nullptr;
  QListWidget* ListBoxExtrude = nullptr;
  QPushButton* BtnAddExtrudeLink = nullptr;
  QPushButton* BtnClearLinks = nullptr;

 private:
  TOSplineCutAndExtrudeToPlaneFeature* PlaneFeature() const;
};
