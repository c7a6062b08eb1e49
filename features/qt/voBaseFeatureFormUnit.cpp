/*
 * Runs a feature whose editor window and feature object are one and the same: many calls are
 * handed straight to FShared, while the form adds a popup menu, rebuild timing and panel layout.
 * The constructor builds the menu, gives the shared state its starting values and then translates
 * the captions. A rebuild is bracketed by BeginRebuild, which stamps the time and sets
 * rsRebuilding, and EndRebuild, which sets rsBuilt, marks the dependants and passes the rebuild
 * on. The document and the tree item are held both here and in FShared, so after construction they
 * must be changed through SetAssemblyForm and SetTreeItem.
 */
#include "features/qt/voBaseFeatureFormUnit.h"

#include <QLayout>
#include <QStyle>
#include <QWidget>
#include <chrono>
#include <vector>

#include "features/FeatureTree.h"
#include "features/FeatureUIService.h"
#include "platform/CodePage.h"
#include "platform/Component.h"
#include "platform/Gauge.h"
#include "platform/Registry.h"

WB_REGISTER_CLASS(TvoBaseFeatureForm);

namespace {

// Name and Caption build the menu item; Key and Text serve its translation.
struct TBaseFeatureFormMenuText {
  const char* Name;
  const char* Caption;
  const char* Key;
  const char* Text;
};

// The row order is a contract: the constructor pairs row i with items[i] and handlers[i], and
// UpdateLanguage pairs it with its own item list. Moving a row means moving the entries of all
// three arrays.
constexpr TBaseFeatureFormMenuText kBaseFeatureFormMenuTexts[4] = {
    {"PopupMenuMR_Visible", "&Visible", "Mordana_FeatureForm_Menu_Visible", "Visible"},
    {"PopupMenuMR_Rebuild", "&Rebuild", "Mordana_FeatureForm_Menu_Rebuild", "Rebuild"},
    {"PopupMenuMR_Edit", "&Edit", "Mordana_FeatureForm_Menu_Edit", "Edit"},
    {"PopupMenuMR_Rename", "&Rename", "Mordana_FeatureForm_Menu_Rename", "Rename"},
};

constexpr const char* kSettingsKey = "Software\\Quorin\\Mordana";

// A steady clock never runs backwards, so the difference of two readings cannot be negative. The
// count is in nanoseconds, which is why kCounterFrequency is 1e9; the two must change together.
int64_t PerformanceCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
constexpr double kCounterFrequency = 1e9;

// Forms hold their texts in the code page: what it cannot show is lost, as
// it would be in the stored form.
std::string AsFormText(const std::string& text) { return Cp1252ToUtf8(NarrowToCodePage(text)); }

// The creator wins when both arguments are documents; the result is null when neither is, and the
// methods below test for that.
TAssemblyForm* DocumentOf(TComponent* creator, TComponent* owner) {
  if (auto* document = dynamic_cast<TAssemblyForm*>(creator)) return document;
  return dynamic_cast<TAssemblyForm*>(owner);
}

}  // namespace

TvoBaseFeatureForm::TvoBaseFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TBaseFeatureForm(owner, window), FShared(*this) {
  setWindowTitle(QStringLiteral("Feature form"));
  FAssemblyForm = DocumentOf(creator, owner);
  FShared.AssemblyForm = FAssemblyForm;
  TFeatureMenuItem** items[4] = {&FVisibleItem, &FRebuildItem, &FEditItem, &FRenameItem};
  void (TvoBaseFeatureForm::*handlers[4])(TObject*) = {
      &TvoBaseFeatureForm::PopupMenuMR_VisibleClick, &TvoBaseFeatureForm::PopupMenuMR_RebuildClick,
      &TvoBaseFeatureForm::PopupMenuMR_EditClick, &TvoBaseFeatureForm::PopupMenuMR_RenameClick};
  for (int i = 0; i < 4; ++i) {
    // Each lambda keeps its own copy of the member pointer, since the handlers array is gone once
    // the constructor returns.
    auto handler = handlers[i];
    *items[i] = FPopupMenu.Add(kBaseFeatureFormMenuTexts[i].Name, kBaseFeatureFormMenuTexts[i].Caption,
                               [this, handler](TObject* sender) { (this->*handler)(sender); });
  }
  FShared.RebuildSucceeded = false;
  FShared.StateDisplayMode = 0;
  FShared.State = rsNeedsRebuild;
  FShared.ShowState = true;
  TvoBaseFeatureForm::SetVisible(/*value=*/false);
  TvoBaseFeatureForm::SetTreeItem(nullptr);
  FFirstShow = true;
  FShared.ClearSlots();
  // Must come after the menu loop: with a document present it writes through all four item
  // pointers without testing them.
  TvoBaseFeatureForm::UpdateLanguage();
}

TvoBaseFeatureForm::~TvoBaseFeatureForm() {
  // Without a tree item the neighbours have nothing to be unlinked from, so they are not called
  // and the two lists are merely emptied.
  TFeatureTreeItem* self = FTreeItem;
  // Each removal takes the entry out of this form's own list as well; an
  // entry without a feature is dropped here so the loops always end.
  while (FShared.Inputs.Count() > 0) {
    TObject* entry = FShared.Inputs.Get(0);
    IFeatureInterface* input = GetFeatureInterface(TFeatureSharedState::FeatureOfEntry(entry));
    if (input && self) input->RemoveDependant(self);
    // Only the pointer is compared, to see whether the call above already took the entry out. If
    // it is still in front it is removed here, since otherwise the loop would meet it again.
    if (FShared.Inputs.Count() > 0 && FShared.Inputs.Get(0) == entry) FShared.Inputs.Remove(entry);
  }
  while (FShared.Dependants.Count() > 0) {
    TObject* entry = FShared.Dependants.Get(0);
    IFeatureInterface* dependant = GetFeatureInterface(TFeatureSharedState::FeatureOfEntry(entry));
    if (dependant && self) dependant->RemoveInput(self);
    if (FShared.Dependants.Count() > 0 && FShared.Dependants.Get(0) == entry) FShared.Dependants.Remove(entry);
  }
}

void TvoBaseFeatureForm::SetAssemblyForm(TAssemblyForm* value) {
  FAssemblyForm = value;
  FShared.AssemblyForm = value;
}

// Null is accepted, as in the constructor; BeginRebuild then only stamps the time and sets the
// state.
void TvoBaseFeatureForm::SetTreeItem(TFeatureTreeItem* item) {
  FTreeItem = item;
  FShared.SetTreeItem(item);
}

// The form owns the store, so the returned reference must not outlive the form.
TRegistry& TvoBaseFeatureForm::Settings() {
  if (!FSettings) {
    FSettings = std::make_unique<TRegistry>();
    FSettings->OpenKey(kSettingsKey, /*canCreate=*/true);
  }
  return *FSettings;
}

// Keeps the menu's check mark in step with the shared flag. It does not redraw; the caller does
// that.
void TvoBaseFeatureForm::SetVisible(bool value) {
  FShared.Visible = value;
  if (FVisibleItem) FVisibleItem->Checked = value;
}

namespace {
// Every widget the layout or its nested layouts place, but Kept, hidden.
void HideLayoutWidgetsBut(QLayout& layout, const QWidget* kept) {
  for (int i = 0; i < layout.count(); ++i) {
    QLayoutItem* item = layout.itemAt(i);
    if (QWidget* other = item->widget(); other && other != kept) other->hide();
    if (QLayout* nested = item->layout()) HideLayoutWidgetsBut(*nested, kept);
  }
}
}  // namespace

void TvoBaseFeatureForm::ShowPanel(QWidget* panel) {
  if (!panel) return;
  if (QLayout* own = layout(); own && own->indexOf(panel) >= 0) {
    // Under a layout the form's size follows what the layout shows (and a
    // fixed-size layout ignores a resize): the panel alone is left shown.
    HideLayoutWidgetsBut(*own, panel);
    panel->show();
    // Recomputes the layout at once, so that adjustSize works from the widgets shown now and not
    // from those just hidden.
    own->activate();
    adjustSize();
    return;
  }
  panel->move(0, 0);
  // The panel's size is read before it is stretched. A 300 by 200 panel with a frame width of 2
  // asks for a 304 by 204 form, whose whole area the panel then fills.
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  resize(panel->width() + 2 * frame, panel->height() + 2 * frame);
  panel->show();
  panel->raise();
  panel->setGeometry(rect());
}

// ---- Rebuild bracket

void TvoBaseFeatureForm::BeginRebuild(uint8_t mode) {
  FRebuildStart = PerformanceCounter();
  SetState(rsRebuilding);
  if (!FAssemblyForm || !FTreeItem) return;
  // Modes other than 1 and 3 change nothing in the document's display.
  if (mode == 3) {
    FAssemblyForm->ShowOutputOf(FTreeItem);
  } else if (mode == 1) {
    if (TFeatureTreeItem* next = FTreeItem->GetNext()) {
      // The hiding comes first, so that the next item ends up visible whatever the hiding did to
      // it.
      FAssemblyForm->HideItemsAfter(next);
      if (IFeatureInterface* feature = GetItemFeatureInterface(next)) feature->SetVisible(/*value=*/true);
    }
  }
}

void TvoBaseFeatureForm::EndRebuild(uint8_t /*mode*/) {
  FRebuildEnd = PerformanceCounter();
  // Two equal readings leave the last time and the total as they were. Otherwise 2,500,000,000
  // ticks give 2.5 seconds; the conversion to double before dividing keeps the fraction.
  if (FRebuildEnd != FRebuildStart) {
    FLastRebuildTime = static_cast<float>(static_cast<double>(FRebuildEnd - FRebuildStart) / kCounterFrequency);
    FTotalRebuildTime += FLastRebuildTime;
  }
  SetState(rsBuilt);
  // Has to precede RebuildDependants, which rebuilds only the items whose state is rsNeedsRebuild.
  InvalidateDependants();
  if (!FAssemblyForm) return;
  TFeatureTreeItem* next = FTreeItem ? FTreeItem->GetNext() : nullptr;
  // While an editor is open and an item follows, the rebuild goes no further than that item, and
  // not even there unless it is a model node. In the other cases the dependants are rebuilt.
  if (FAssemblyForm->GetActiveFeatureForm() && next) {
    if (IsModelNodeKind(static_cast<TAssyFeature>(next->GetImageIndex()))) FAssemblyForm->RebuildItem(next);
    return;
  }
  RebuildDependants();
}

void TvoBaseFeatureForm::RebuildDependants() {
  if (!FAssemblyForm) return;
  // The rebuilds work from a copy, so links that change meanwhile do not disturb the iteration.
  // The copy holds plain pointers and owns nothing.
  std::vector<TFeatureTreeItem*> items;
  for (TObject* entry : FShared.Dependants)
    if (auto* item = dynamic_cast<TFeatureTreeItem*>(entry)) items.push_back(item);
  RebuildItemsInTurn(items, [this](TFeatureTreeItem* item) {
    if (!IsModelNodeKind(static_cast<TAssyFeature>(item->GetImageIndex()))) return;
    IFeatureInterface* dependant = GetItemFeatureInterface(item);
    // The state is read when the item's turn comes, not while collecting, so a dependant that an
    // earlier rebuild already brought up to date is passed over.
    if (dependant && dependant->GetState() == rsNeedsRebuild) FAssemblyForm->RebuildItem(item);
  });
}

void TvoBaseFeatureForm::SetProgress(TGauge* gauge, float percent) {
  if (gauge) gauge->SetProgress(FShared.MapProgress(percent));
}

IFeatureEditor* TvoBaseFeatureForm::ShowForm() {
  if (FAssemblyForm) FAssemblyForm->SetActiveFeatureForm(this);
  show();
  return this;
}

// ---- Language

void TvoBaseFeatureForm::UpdateLanguage() {
  // Without a document the menu keeps the captions given in the constructor.
  if (!FAssemblyForm) return;
  FAssemblyForm->TranslateForm(AsObject());
  TFeatureMenuItem* items[4] = {FVisibleItem, FRebuildItem, FEditItem, FRenameItem};
  for (int i = 0; i < 4; ++i)
    items[i]->Caption = FAssemblyForm->Text(kBaseFeatureFormMenuTexts[i].Key, kBaseFeatureFormMenuTexts[i].Text);
}

// Registers the same table keys that UpdateLanguage looks up, so a new menu row is covered by
// both.
void TvoBaseFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  if (!FAssemblyForm) return;
  FAssemblyForm->RegisterFormTexts(AsObject(), filter);
  IFeatureUIService& ui = GetFeatureUIService();
  ui.RegisterWarningWindowTexts(*FAssemblyForm, filter);
  ui.RegisterHelpWindowTexts(*FAssemblyForm, filter);
  for (const TBaseFeatureFormMenuText& text : kBaseFeatureFormMenuTexts)
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

// ---- Popup menu

void TvoBaseFeatureForm::PopupMenu(int32_t x, int32_t y) { GetFeatureUIService().ShowPopupMenu(FPopupMenu, x, y); }

void TvoBaseFeatureForm::PopupMenuMR_VisibleClick(TObject* /*sender*/) {
  const bool checked = !FVisibleItem->Checked;
  // SetVisible is virtual; setting the mark here as well keeps it right under an override that
  // leaves the menu alone.
  FVisibleItem->Checked = checked;
  SetVisible(checked);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TvoBaseFeatureForm::PopupMenuMR_RebuildClick(TObject* /*sender*/) {
  // A feature in another state is not rebuilt, but the redraw below still happens. Rebuild does
  // nothing in this class, so the work is that of the override.
  if (GetState() == rsNeedsRebuild) Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TvoBaseFeatureForm::PopupMenuMR_EditClick(TObject* /*sender*/) {
  if (FAssemblyForm) FAssemblyForm->EditItem(FTreeItem);
}

void TvoBaseFeatureForm::PopupMenuMR_RenameClick(TObject* /*sender*/) {
  if (FTreeItem) GetFeatureUIService().ShowRenameDialog(FTreeItem);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- Help and error slots

void TvoBaseFeatureForm::GetHelpImageLargeName(int32_t index, std::string& name) {
  FShared.GetHelpImageName(index, /*large=*/true, name);
}

void TvoBaseFeatureForm::GetHelpImageSmallName(int32_t index, std::string& name) {
  FShared.GetHelpImageName(index, /*large=*/false, name);
}

// The slot keeps ownership of the picture. Null means either no such slot or a slot without a
// small picture.
const THelpPicture* TvoBaseFeatureForm::GetHelpImageSmall(int32_t index) {
  const TFeatureSharedState::THelpSlot* slot = FShared.HelpSlot(index);
  return slot ? slot->ImageSmall.get() : nullptr;
}

// File names are passed on unconverted, unlike the header and description texts below, which go
// through AsFormText.
void TvoBaseFeatureForm::SetHelpImageLarge(const std::string& fileName, int32_t index) {
  FShared.SetHelpImage(fileName, index, /*large=*/true);
}

void TvoBaseFeatureForm::SetHelpImageSmall(const std::string& fileName, int32_t index) {
  FShared.SetHelpImage(fileName, index, /*large=*/false);
}

void TvoBaseFeatureForm::SetHelpHeader(const std::string& text, int32_t index) {
  FShared.SetHelpHeader(AsFormText(text), index);
}

void TvoBaseFeatureForm::SetHelpDescription(const std::string& text, int32_t index) {
  FShared.SetHelpDescription(AsFormText(text), index);
}

void TvoBaseFeatureForm::SetErrorHeader(const std::string& text, int32_t index) {
  FShared.SetErrorHeader(AsFormText(text), index);
}

void TvoBaseFeatureForm::SetErrorDescription(const std::string& text, int32_t index) {
  FShared.SetErrorDescription(AsFormText(text), index);
}

// A form leaves the help and warning windows untranslated.
void TvoBaseFeatureForm::ShowHelp(TObject* /*caller*/, int32_t index) { FShared.ShowHelp(index, nullptr); }

void TvoBaseFeatureForm::ShowHelpByKey(const std::string& key) { FShared.ShowHelpByKey(key, nullptr); }

void TvoBaseFeatureForm::ShowError(int32_t index) { FShared.ShowError(index, nullptr); }

void TvoBaseFeatureForm::ShowErrorByKey(const std::string& key) { FShared.ShowErrorByKey(key, nullptr); }
