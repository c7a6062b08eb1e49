#pragma once
// The "Advanced" dialog of the shape boolean's transducer-exit step: six
// edits mirroring the form's exit settings (the two trap edits hidden and
// disabled). While it shows, the shape boolean form is disabled; however it
// hides, its values go back into the form and the form is enabled again.

#include <QDialog>

class QHideEvent;
class QPushButton;
class QShowEvent;
class TOShapeBoolFeatureForm;
class TPBNumEdit;

class TAdvancedTransducerExitForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAdvancedTransducerExitForm(TOShapeBoolFeatureForm* owner);

  TOShapeBoolFeatureForm* Owner() const { return FOwner; }

  TPBNumEdit* EditExitInnerDiameter = nullptr;
  TPBNumEdit* EditExitOuterDiameter = nullptr;
  TPBNumEdit* EditExitHeight = nullptr;
  TPBNumEdit* EditExitFilletRadius = nullptr;
  TPBNumEdit* EditExitTrapDiameter = nullptr;
  TPBNumEdit* EditExitTrapDepth = nullptr;
  QPushButton* BtnOK = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  TOShapeBoolFeatureForm* FOwner;
};
