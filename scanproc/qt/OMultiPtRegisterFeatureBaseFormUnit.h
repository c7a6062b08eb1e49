#pragma once
// The editor of the point-pair registration: three pairs picked one after
// the other (Next, Prev), each in its colour, then Register; the method
// and its settings, or the workflow's instruction picture in their place.

#include <cstdint>
#include <string>

#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TOMultiPtRegisterFeature;
class TPBNumEdit;

class TOMultiPtRegisterFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOMultiPtRegisterFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void GetSettingsFromFeature() override;
  void CopySettingsToFeature() override;
  void FeatureFormShown() override;
  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  // The pick itself, for a ray from Origin along Direction.
  void PickAlong(const TVector3f& Origin, const TVector3f& Direction);
  void BtnNextClick();
  void BtnPrevClick();
  // The rebuild, then all points cleared.
  void BtnRegisterClick();
  void BtnResetClick();
  // Next, Prev and Register follow the current pair; the swatch its colour.
  void UpdateButtons();

  // The colour of pair Index ($BBGGRR).
  static uint32_t PairColour(int32_t Index);

  int32_t CurrentPair = 0;
  std::string InfoImageFileName;

  QLabel* LabelCurPair = nullptr;
  QLabel* LabelCurColor = nullptr;
  QLabel* RegImage = nullptr;
  QPushButton* BtnRegister = nullptr;
  QPushButton* BtnNext = nullptr;
  QPushButton* BtnPrev = nullptr;
  QPushButton* BtnReset = nullptr;
  QGroupBox* GroupBoxSettings = nullptr;
  QComboBox* ComboRegisterType = nullptr;
  QLineEdit* EditRefModelFeature = nullptr;
  TPBNumEdit* PBEditOptIterations = nullptr;
  TPBNumEdit* PBEditNormalThresh = nullptr;
  TPBNumEdit* PBEditSamplePercentage = nullptr;
  QCheckBox* CheckOnlySelected = nullptr;

 protected:
  void FormShow() override;

 private:
  TOMultiPtRegisterFeature* Feature() const;
};

void RegisterMultiPtRegisterEditor();
