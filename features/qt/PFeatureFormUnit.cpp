#include "features/qt/PFeatureFormUnit.h"

#include <QPushButton>

WB_REGISTER_CLASS(TPFeatureForm);

TPFeatureForm::TPFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TFeatureForm(owner, creator, window) {
  PanelAdvanced =
      BuildFormFrame({"Primitive feature", "PanelAdvanced", "Advanced", "!Mordana_SFeatureForm", "OK", "Cancel"});
  connect(BtnCancel, &QPushButton::clicked, this, [this] { hide(); });
  SetShowState(/*value=*/false);
}

void TPFeatureForm::AcceptForm() { BtnOK->click(); }

void TPFeatureForm::CancelForm() {
  // A form whose own Cancel handler calls this as its base part would click
  // the button again from inside the click, without end: inside the click
  // (pressed by hand or from here) the base part is the hide alone.
  if (FCancelling || sender() == BtnCancel) {
    hide();
    return;
  }
  FCancelling = true;
  struct TCancelClickGuard {
    bool& Flag;
    ~TCancelClickGuard() { Flag = false; }
  } guard{FCancelling};
  BtnCancel->click();
}
