#include "features/qt/SFeatureFormUnit.h"

#include <QPushButton>

WB_REGISTER_CLASS(TSFeatureForm);

TSFeatureForm::TSFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TFeatureForm(owner, creator, window) {
  PanelAdvanced =
      BuildFormFrame({"Source feature", "PanelAdvanced", "Advanced", "!Mordana_SFeatureForm", "OK", "Cancel"});
  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  connect(BtnApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
}

void TSFeatureForm::BtnOKClick() {
  Rebuild();
  hide();
  if (GetRebuildSucceeded()) RebuildDependants();
  if (FAssemblyForm) FAssemblyForm->Redraw();
  if (OnEditorClosed) OnEditorClosed();
}

void TSFeatureForm::BtnApplyClick() {
  SetState(rsRebuilding);
  Rebuild();
  if (GetRebuildSucceeded()) SetState(rsBuilt);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TSFeatureForm::BtnCancelClick() { hide(); }
