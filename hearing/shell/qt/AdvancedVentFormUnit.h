#pragma once
// The "Advanced" dialog of the vent operation form: five edits mirroring
// the form's vent sizes. While it shows, the vent form is disabled; however
// it hides, its values go back into the form, whose Apply buttons are
// enabled, and the form is enabled again.

#include <QDialog>

class QHideEvent;
class QPushButton;
class QShowEvent;
class TOVentFeatureForm;
class TPBNumEdit;

class TAdvancedVentForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAdvancedVentForm(TOVentFeatureForm* ventForm);

  TOVentFeatureForm* VentForm() const { return FVentForm; }

  TPBNumEdit* EditVentOuterDiameter = nullptr;
  TPBNumEdit* EditVentInnerDiameter = nullptr;
  TPBNumEdit* EditVentOuterOffsetFromSurface = nullptr;
  TPBNumEdit* EditVentInnerOffsetFromSurface = nullptr;
  TPBNumEdit* EditHalfVentFixedLength = nullptr;
  QPushButton* BtnOK = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  TOVentFeatureForm* FVentForm;
};
