#pragma once
// The editor of the die registration: the cast it registers onto, the
// refining passes and the sample share, and the two picks in the view (the
// cast point in blue, the die point in red). Its "Select Die" variant is
// the die-selection step of the dental scanning workflow: only an
// instruction panel with OK, enabled once the cast point is picked, and
// Cancel.

#include "features/qt/OFeatureBaseFormUnit.h"

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;
class TOTeethScanRegisterFeature;
class TPBSuperSpin;
class TvoGroup;

class TOTeethScanRegisterFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOTeethScanRegisterFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void GetSettingsFromFeature() override;
  void CopySettingsToFeature() override;
  void FeatureFormShown() override;
  // A left click picks the die or the cast point (the feature's pick rules).
  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;
  void BtnApplyClick() override;

  // Both points cleared, the output a copy of the input again.
  void BtnResetClick();
  // Links the document's link candidate as the cast, when it offers one,
  // and refreshes the cast model.
  void BtnAddClick();
  // The form ends 72 pixels below the Advanced group, folded or not.
  void GroupAdvancedCollapse();
  // The pick itself, for a ray from Origin along Direction.
  void PickAlong(const TVector3f& Origin, const TVector3f& Direction);

  TvoGroup* GroupSettings = nullptr;
  QListWidget* ListBoxFeatureLinks = nullptr;
  QPushButton* BtnAdd = nullptr;
  TvoGroup* GroupAdvanced = nullptr;
  TPBSuperSpin* PBSuperSpin1 = nullptr;
  TPBSuperSpin* PBSuperSpin2 = nullptr;
  QLabel* TntLabelError = nullptr;
  QPushButton* BtnReset = nullptr;

 protected:
  void FormShow() override;
  TOTeethScanRegisterFeature* Feature() const;
};

class TOTeethScanRegisterFeaturePelvaraForm : public TOTeethScanRegisterFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOTeethScanRegisterFeaturePelvaraForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  // The workflow's process buttons are reset first in the scanning edition.
  void BtnDieCancelClick();
  // The cancel key is "&Cancel"'s.
  void CancelForm() override { BtnDieCancelClick(); }
  // "&OK" follows the cast point.
  void UpdateOkButton();
  // The form ends 10 pixels below "&OK"'s height under the info group.
  void GroupInfoCollapse();

  QWidget* PanelDie = nullptr;
  QPushButton* BtnDieOK = nullptr;
  QPushButton* BtnDieCancel = nullptr;
  TvoGroup* GroupInfo = nullptr;
  QLabel* ImageInfo = nullptr;
  QLabel* LabelSingle1 = nullptr;
  QLabel* LabelSingle2 = nullptr;
  QLabel* LabelPair1 = nullptr;
  QLabel* LabelPair2 = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
};

// The editor classes of the two forms.
void RegisterTeethScanRegisterEditors();
