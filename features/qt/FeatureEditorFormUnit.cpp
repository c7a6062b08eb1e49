/*
 * Gives feature editors their common window and their OK, Cancel and Apply behaviour. Showing the
 * form loads the feature's values into the controls. OK and Apply copy them back and then rebuild
 * through the feature's interface, while Cancel reloads the controls before copying. OK and Cancel
 * end with CloseForm and a redraw of the document, so the form object has to outlive its own
 * closing.
 */
#include "features/qt/FeatureEditorFormUnit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/FeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"

TFeatureEditorForm::TFeatureEditorForm(TComponent* owner, QWidget* window) : TBaseFeatureForm(owner, window) {
  setWindowTitle(QStringLiteral("Feature"));
  auto* layout = new QVBoxLayout(this);
  // Ties the window to the layout's size hint, so it follows controls that fold or unfold.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  ClientPanel = new QWidget(this);
  ClientPanel->setObjectName(QStringLiteral("ClientPanel"));
  layout->addWidget(ClientPanel);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BtnOK = NewButton(this, "BtnOK", "&OK", "!Mordana_Common_&OK");
  BtnCancel = NewButton(this, "BtnCancel", "&Cancel", "!Mordana_Common_&Cancel");
  BtnApply = NewButton(this, "BtnApply", "&Apply ", "!Mordana_Common_&Apply");
  BtnOK->setDefault(true);
  for (QPushButton* button : {BtnOK, BtnCancel, BtnApply}) buttons->addWidget(button);
  layout->addLayout(buttons);
  // The lambdas call virtual handlers, so an editor that overrides one needs no connection of its
  // own.
  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  connect(BtnApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
}

void TFeatureEditorForm::FormShow() {
  TBaseFeatureForm::FormShow();
  GetSettingsFromFeature();
}

void TFeatureEditorForm::AcceptForm() {
  // Apply's enabled state serves as the changed flag: with it off, accepting reverts and skips the
  // rebuild.
  if (BtnApply->isEnabled())
    BtnOKClick();
  else
    BtnCancelClick();
}

void TFeatureEditorForm::SetApplyEnabled(bool value) { BtnApply->setEnabled(value); }

TFeature* TFeatureEditorForm::FeatureObject() const { return dynamic_cast<TFeature*>(GetFeature()); }

void TFeatureEditorForm::RebuildThroughInterface() {
  if (IFeatureInterface* feature = GetFeatureInterface(GetFeature())) feature->Rebuild();
}

void TFeatureEditorForm::CallEditAccepted() {
  TFeature* feature = FeatureObject();
  if (feature && feature->FOnEditAccepted) feature->FOnEditAccepted();
}

void TFeatureEditorForm::BtnOKClick() {
  if (GetFeature()) {
    CopySettingsToFeature();
    RebuildThroughInterface();
  }
  CloseForm();
  // Asks GetFeature again after closing, so CloseForm must leave the feature set for the event to
  // fire.
  CallEditAccepted();
  RedrawClosedDocument();
}

void TFeatureEditorForm::RevertFeature() {
  // This order discards the user's edits; swapped, it would write them into the feature.
  GetSettingsFromFeature();
  CopySettingsToFeature();
}

void TFeatureEditorForm::BtnCancelClick() {
  if (GetFeature()) RevertFeature();
  CloseForm();
  RedrawClosedDocument();
}

void TFeatureEditorForm::RedrawClosedDocument() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TFeatureEditorForm::BtnApplyClick() {
  if (!GetFeature()) return;
  CopySettingsToFeature();
  RebuildThroughInterface();
}
