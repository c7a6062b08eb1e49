#pragma once
// The editor of the spline cut and extrude ("Cut and extrude"): the spline
// cut's editor with the wall height in a collapsible settings group.

#include "hearing/features/qt/OSplineCutFeatureBaseFormUnit.h"

class QGridLayout;
class TOSplineCutAndExtrudeFeature;
class TPBNumEdit;
class TvoGroup;

class TOSplineCutAndExtrudeFeatureBaseForm : public TOSplineCutFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOSplineCutAndExtrudeFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOSplineCutAndExtrudeFeatureBaseForm() override;

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void OpenGLDraw(int32_t mode) override;
  void BtnApplyClick() override;
  void GroupSettingsCollapse();

  TvoGroup* GroupSettings = nullptr;
  TPBNumEdit* editExtrudeSize = nullptr;

 protected:
  TOSplineCutAndExtrudeFeature* ExtrudeFeature() const;
  QGridLayout* FSettingsGrid = nullptr;
  bool FLoading = false;
};
