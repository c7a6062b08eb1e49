/*
 * Ties the showing, hiding and closing of a feature form to the document's record of the active
 * editor. Accepting and cancelling both end in CloseForm, which asks the close query and hides the
 * window. The hide event then leads to FormHide, which clears the document's active form, its type
 * and the active feature.
 */
#include "features/qt/BaseFeatureFormUnit.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QShowEvent>

#include "features/FeatureTree.h"
#include "features/FeatureUnit.h"
#include "platform/Component.h"

TBaseFeatureForm::TBaseFeatureForm(TComponent* owner, QWidget* window)
    : TStayOnTopForm(window), FAssemblyForm(dynamic_cast<TAssemblyForm*>(owner)) {
  // A single border without border icons: the form closes through its own
  // buttons.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setSizeGripEnabled(false);
}

TBaseFeatureForm::~TBaseFeatureForm() {
  if (FAssemblyForm && FAssemblyForm->GetActiveFeatureForm() == this) LeaveDocument();
}

TObject* TBaseFeatureForm::GetFeature() const { return FTreeItem ? FTreeItem->GetData() : FFeature; }

void TBaseFeatureForm::SetFeature(TObject* value) {
  // Null fails this test too, so a form keeps its present feature when given nothing.
  if (!dynamic_cast<TFeature*>(value)) return;
  FFeature = value;
  // GetFeature prefers the tree item, so a leftover item would hide the feature just set.
  FTreeItem = nullptr;
}

void TBaseFeatureForm::GetSettingsFromFeature() {
  FLoadingSettings = true;
  FLoadingSettings = false;
}

void TBaseFeatureForm::UpdateLanguage() {
  if (FAssemblyForm) FAssemblyForm->TranslateForm(AsObject());
}

void TBaseFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  if (FAssemblyForm) FAssemblyForm->RegisterFormTexts(AsObject(), filter);
}

void TBaseFeatureForm::AcceptForm() {
  // The rebuild comes before the close query, so it stands even if the form then refuses to close.
  if (FTreeItem)
    if (IFeatureInterface* feature = GetItemFeatureInterface(FTreeItem)) feature->Rebuild();
  CloseForm();
}

void TBaseFeatureForm::CancelForm() { CloseForm(); }

bool TBaseFeatureForm::CloseForm() {
  if (!FormCloseQuery()) return false;
  hide();
  return true;
}

void TBaseFeatureForm::FormShow() {
  // Without a document the flag stays set, so a form that gets its document later is still placed
  // at its next show.
  if (FFirstShow && FAssemblyForm) {
    FAssemblyForm->PlaceFeatureForm(this);
    FFirstShow = false;
  }
  FeatureFormShown();
}

void TBaseFeatureForm::FormHide() {
  if (!FAssemblyForm) return;
  IFeatureEditor* self = this;
  // The second test covers a form that is itself the active feature.
  if (FAssemblyForm->GetActiveFeatureForm() == self || FAssemblyForm->GetActiveFeature() == AsObject()) LeaveDocument();
}

void TBaseFeatureForm::LeaveDocument() {
  FAssemblyForm->SetActiveFeatureFormType(afNone);
  FAssemblyForm->SetActiveFeatureForm(nullptr);
  FAssemblyForm->SetActiveFeature(nullptr);
}

void TBaseFeatureForm::showEvent(QShowEvent* event) {
  TStayOnTopForm::showEvent(event);
  // Spontaneous events come from the window system, for example on restoring a minimised window,
  // and must not count as a new show.
  if (event->spontaneous()) return;
  FormShow();
  FeatureFormShown();
}

void TBaseFeatureForm::hideEvent(QHideEvent* event) {
  TStayOnTopForm::hideEvent(event);
  if (!event->spontaneous()) FormHide();
}

void TBaseFeatureForm::closeEvent(QCloseEvent* event) {
  if (FormCloseQuery())
    event->accept();
  else
    event->ignore();
}

TBaseFeatureForm* AsFeatureForm(IFeatureEditor* editor) { return dynamic_cast<TBaseFeatureForm*>(editor); }
