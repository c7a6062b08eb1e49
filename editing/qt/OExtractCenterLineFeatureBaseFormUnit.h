#pragma once
// The editor of the extract-centre-line feature ("Center Line"): the
// trace's settings, and a left click on the model that moves the guess of
// the top there and traces again. The view shows the guess as a blue ball,
// the centre line as green arrows and the fitted axis as a red one.

#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class TOExtractCenterLineFeature;
class TPBNumEdit;
class TPBSuperSpin;
class TvoGroup;

class TOExtractCenterLineFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOExtractCenterLineFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  // With the left button held: the pick ray through the pixel meets the
  // feature's input model (its output without one); a hit becomes the
  // guess and Apply runs. A miss changes nothing.
  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  TvoGroup* GroupSettings = nullptr;
  QCheckBox* CheckBoxAuto = nullptr;
  TPBSuperSpin* SpinEditStopRadius = nullptr;
  TPBNumEdit* PBNumEdit1 = nullptr;
  TPBSuperSpin* PBSuperSpin1 = nullptr;

 private:
  TOExtractCenterLineFeature* Feature() const;
};

void RegisterExtractCenterLineEditor();
