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

void TPFeatureForm::CancelForm() { BtnCancel->click(); }
