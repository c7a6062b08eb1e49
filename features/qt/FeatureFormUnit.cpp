/*
 * Carries the behaviour shared by forms that are themselves features: rebuilding dependants,
 * firing mouse events, laying out the tabbed frame and switching parts of the document's view. The
 * dependants and inputs it walks live in FShared, and each one's rebuild state is read through its
 * feature interface. Everything that touches the view goes through FAssemblyForm, which may be
 * null, so those methods then do nothing or fall back to the base class.
 */
#include "features/qt/FeatureFormUnit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/FeatureTree.h"
#include "features/SelectionHandlerBox.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormControlsQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "view/ibRenderer.h"

WB_REGISTER_CLASS(TFeatureForm);

void TFeatureForm::RebuildDependants() {
  if (!FAssemblyForm || !GlobalMordanaProperty().AutoRebuild) {
    TvoBaseFeatureForm::RebuildDependants();
    return;
  }
  // The items are gathered before any rebuild, so the loop does not walk Dependants while a
  // rebuild might change it. Entries that are not tree items drop out.
  std::vector<TFeatureTreeItem*> items;
  for (TObject* entry : FShared.Dependants)
    if (auto* item = dynamic_cast<TFeatureTreeItem*>(entry)) items.push_back(item);
  RebuildItemsInTurn(items, [this](TFeatureTreeItem* item) {
    IFeatureInterface* dependant = GetItemFeatureInterface(item);
    // The state is read when the item's turn comes, so one already rebuilt through an earlier item
    // is skipped.
    if (dependant && dependant->GetState() == rsNeedsRebuild) FAssemblyForm->RebuildItem(item);
  });
}

bool TFeatureForm::AnInputNeedsRebuild() const {
  for (int32_t i = 0; i < FShared.Inputs.Count(); ++i) {
    // An entry without a feature interface does not count as waiting.
    IFeatureInterface* input = GetFeatureInterface(TFeatureSharedState::FeatureOfEntry(FShared.Inputs.Get(i)));
    if (input && input->GetState() == rsNeedsRebuild) return true;
  }
  return false;
}

void TFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseDown) OnMouseDown(AsObject(), button, shift, x, y);
}

void TFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseUp) OnMouseUp(AsObject(), button, shift, x, y);
}

QWidget* TFeatureForm::BuildFormFrame(const TFormFrameTexts& texts) {
  setWindowTitle(QString::fromUtf8(texts.Caption));
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  TC1 = new QTabWidget(this);
  TC1->setObjectName(QStringLiteral("TC1"));
  PanelSettings = new QWidget(TC1);
  PanelSettings->setObjectName(QStringLiteral("PanelSettings"));
  // The second panel has no member of its own because its name varies with the texts; the caller
  // gets it as the result.
  auto* second = new QWidget(TC1);
  second->setObjectName(QString::fromLatin1(texts.SecondPanel));
  TC1->addTab(PanelSettings, QStringLiteral("Settings"));
  TC1->addTab(second, QString::fromUtf8(texts.SecondTab));
  layout->addWidget(TC1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  const std::string prefix = texts.KeyPrefix;
  // A KeyPrefix of "Op" gives the keyword "Op_BtnOK". The joined string lives until NewButton
  // returns, which has copied it by then.
  BtnOK = NewButton(this, "BtnOK", texts.OK, (prefix + "_BtnOK").c_str());
  BtnCancel = NewButton(this, "BtnCancel", texts.Cancel, (prefix + "_BtnCancel").c_str());
  BtnApply = NewButton(this, "BtnApply", "&Apply ", (prefix + "_BtnApply").c_str());
  BtnOK->setDefault(true);
  for (QPushButton* button : {BtnOK, BtnCancel, BtnApply}) buttons->addWidget(button);
  layout->addLayout(buttons);
  return second;
}

ISelectionHandlerBox* TFeatureForm::SelectionHandler() {
  for (QObject* component : FormComponents(*this))
    if (auto* handler = dynamic_cast<ISelectionHandlerBox*>(component)) return handler;
  return nullptr;
}

// Without a renderer, saved stays untouched, so the caller must initialise it. Pair each call with
// RestoreCachedRendering: a second suspend in between would store false, and the restore would
// then leave the rendering off.
void TFeatureForm::SuspendCachedRendering(bool& saved) {
  if (TRenderer* renderer = FAssemblyForm ? FAssemblyForm->GetRenderer() : nullptr) {
    saved = renderer->Accelerated;
    renderer->Accelerated = false;
  }
}

void TFeatureForm::RestoreCachedRendering(bool saved) {
  if (TRenderer* renderer = FAssemblyForm ? FAssemblyForm->GetRenderer() : nullptr) renderer->Accelerated = saved;
}

void TFeatureForm::SetSelectionToolbarVisible(bool visible) {
  // A document of another kind, or one without a shell, has no toolbar to switch.
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (document && document->Shell) document->Shell->SetSelectionToolbarVisible(visible);
}
