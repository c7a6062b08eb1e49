/*
 * Carries the behaviour that features share: the rebuild protocol, the links between features, the
 * popup menu, and access to the editor, the document and the help and error slots. A rebuild goes
 * through RunRebuild, which runs the caller's work between BeginRebuildSync and EndRebuildSync;
 * the first may refuse the start, the second marks the feature built and carries the change on to
 * dependants. Links sit in FShared as two lists that mirror each other, Dependants on one feature
 * and Inputs on the other, so they are changed in pairs. The document can be null, and methods
 * that need it test for that first.
 */
#include "features/FeatureUnit.h"

#include <pugixml.hpp>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "features/FeatureTree.h"
#include "features/qeOpenGLIDUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TBaseFeature);
WB_REGISTER_CLASS(TFeature);

namespace {

// Name identifies the menu item, Key looks up its translation, and Text is the caption used when
// there is no document to translate it.
struct TMenuText {
  const char* Name;
  const char* Key;
  const char* Text;
};

// The popup items of every feature object, in menu order.
constexpr TMenuText kMenuTexts[5] = {
    {"Visible", "Mordana_Feature_PopupMenu_Visible", "Visible"},
    {"Rebuild", "Mordana_Feature_PopupMenu_Rebuild", "Rebuild"},
    {"Edit", "Mordana_Feature_PopupMenu_Edit", "Edit"},
    {"Rename", "Mordana_Feature_PopupMenu_Rename", "Rename"},
    {"Delete", "Mordana_Feature_PopupMenu_Delete", "Delete"},
};

// Used for both registering and looking up the text, so the two cannot drift apart.
constexpr const char* kLoadErrorKey = "Mordana_Feature_strLoadStdPropError";
constexpr const char* kLoadErrorText = "Load error: Unsupported property type - skipping";

}  // namespace

TFeature::TFeature(TAssemblyForm* document) : FShared(*this) {
  FShared.AssemblyForm = document;
  // These two arrays and kMenuTexts are matched by position: index 3 joins FRenameItem,
  // PopupMenuMR_RenameClick and the "Rename" text. A change of order in one must be made in the
  // others, and in UpdateLanguage.
  TFeatureMenuItem** items[5] = {&FVisibleItem, &FRebuildItem, &FEditItem, &FRenameItem, &FDeleteItem};
  void (TFeature::*handlers[5])(TObject*) = {&TFeature::PopupMenuMR_VisibleClick, &TFeature::PopupMenuMR_RebuildClick,
                                             &TFeature::PopupMenuMR_EditClick, &TFeature::PopupMenuMR_RenameClick,
                                             &TFeature::PopupMenuMR_DeleteClick};
  for (int i = 0; i < 5; ++i) {
    // Copied so that the lambda holds the member pointer itself; a reference into handlers would
    // dangle once the constructor returns.
    auto handler = handlers[i];
    *items[i] = FPopupMenu.Add(kMenuTexts[i].Name, kMenuTexts[i].Text,
                               [this, handler](TObject* sender) { (this->*handler)(sender); });
  }
  FEditItem->Default = true;
  FBackgroundRebuild = FRebuildOptions.Contains(foBackgroundRebuild);
  // Both calls come after the loop, because UpdateLanguage dereferences the five item pointers
  // without a null test. They are qualified since overrides of derived classes cannot run during
  // construction.
  TFeature::SetVisible(/*value=*/false);
  TFeature::UpdateLanguage();
}

// Links are dropped first, so that linked features keep no pointer to this one. The document then
// lets go of the editor while FForm still exists to be compared.
TFeature::~TFeature() {
  UnlinkAll();
  LeaveDocumentEditor();
}

// The features are collected before removal, because the Remove calls edit the very lists being
// walked. Entries that are not TFeature objects, such as tree items, fail the cast and are left
// alone.
void TFeature::UnlinkAll() {
  std::vector<TFeature*> dependants;
  for (TObject* entry : FShared.Dependants)
    if (auto* feature = dynamic_cast<TFeature*>(entry)) dependants.push_back(feature);
  for (TFeature* feature : dependants) RemoveDependantFeature(feature);
  std::vector<TFeature*> inputs;
  for (TObject* entry : FShared.Inputs)
    if (auto* feature = dynamic_cast<TFeature*>(entry)) inputs.push_back(feature);
  for (TFeature* feature : inputs) RemoveInputFeature(feature);
}

// Acts only when the document's active editor is this feature's own, so destroying one feature
// does not end an editing session on another.
void TFeature::LeaveDocumentEditor() {
  TAssemblyForm* document = GetAssemblyForm();
  if (!document || !FForm || document->GetActiveFeatureForm() != FForm.get()) return;
  document->SetActiveFeatureForm(nullptr);
  document->SetActiveFeatureFormType(afNone);
  document->SetActiveFeature(nullptr);
}

// ---------------------------------------------------------------------------
// Rebuild protocol

bool TFeature::BeginRebuild(uint8_t mode) {
  // A check handler decides alone: the inputs are not examined, the state is not set to
  // rsRebuilding and the view is not touched.
  if (FOnCheck) return FOnCheck(this);
  // An input that still waits for its own rebuild refuses the start, before any state has changed.
  // Inputs without a feature interface do not block.
  for (int32_t i = 0; i < FShared.Inputs.Count(); ++i) {
    IFeatureInterface* input = GetFeatureInterface(GetInputFeature(i));
    if (input && input->GetState() == rsNeedsRebuild) return false;
  }
  SetState(rsRebuilding);
  TFeatureTreeItem* item = GetTreeItem();
  TAssemblyForm* document = GetAssemblyForm();
  if (item && document) {
    // Mode 3 shows this item's output, mode 1 works on the item that follows in tree order, and
    // other modes leave the view as it is.
    if (mode == 3) {
      document->ShowOutputOf(item);
    } else if (mode == 1) {
      if (TFeatureTreeItem* next = item->GetNext()) {
        // Hiding comes first, so that the next item ends up visible whatever the hiding did to it.
        document->HideItemsAfter(next);
        if (IFeatureInterface* feature = GetItemFeatureInterface(next)) feature->SetVisible(/*value=*/true);
      }
    }
  }
  return true;
}

void TFeature::EndRebuild(uint8_t /*mode*/) {
  // RebuildDependants picks only features in rsNeedsRebuild, so the dependants are invalidated
  // before anything is passed on.
  SetState(rsBuilt);
  InvalidateDependants();
  TFeatureTreeItem* item = GetTreeItem();
  TAssemblyForm* document = GetAssemblyForm();
  // FOnChange replaces the follow-up rebuilds below, while FOnChanged at the end runs in addition
  // to either.
  if (FOnChange) {
    FOnChange(this);
  } else if (item && document) {
    TFeatureTreeItem* next = item->GetNext();
    // With no editor open, or at the end of the tree, all eligible dependants are rebuilt. While
    // an editor is open only the next item in tree order is rebuilt and shown, and only if it has
    // a model.
    if (!document->GetActiveFeatureForm() || !next) {
      RebuildDependants();
    } else if (document->GetItemModel(next)) {
      if (IFeatureInterface* node = GetItemFeatureInterface(next)) {
        node->Rebuild();
        node->SetVisible(/*value=*/true);
      }
    }
  }
  if (FOnChanged) FOnChanged(this);
}

// FSyncMode carries the mode into the synchronised call and the answer out of it: mode 3 goes in,
// 1 comes back for a start and 0 for a refusal. This relies on Synchronize returning only after
// the lambda has run.
bool TFeature::BeginRebuildSync(uint8_t mode) {
  if (!FRebuildThread) return BeginRebuild(mode);
  FSyncMode = mode;
  FRebuildThread->Synchronize([this] { FSyncMode = BeginRebuild(static_cast<uint8_t>(FSyncMode)) ? 1 : 0; });
  return FSyncMode != 0;
}

void TFeature::EndRebuildSync(uint8_t mode) {
  if (!FRebuildThread) {
    EndRebuild(mode);
    return;
  }
  FSyncMode = mode;
  FRebuildThread->Synchronize([this] { EndRebuild(static_cast<uint8_t>(FSyncMode)); });
}

// Only clears the success flag; the building itself belongs to overrides.
void TFeature::Rebuild() { SetRebuildSucceeded(/*value=*/false); }

// Answers false when the start was refused, the work was cancelled or it failed, and the success
// flag is then false too. A failure in a dependant still answers true.
bool TFeature::RunRebuild(uint8_t mode, const std::string& errorKey, const std::string& errorText,
                          const std::function<void()>& work) {
  // Qualified to reset the flag without dispatching to an override, which would recurse if that
  // override is what called RunRebuild.
  TFeature::Rebuild();
  try {
    if (!BeginRebuildSync(mode)) return false;
    // Runs on the calling thread; only the two ends are synchronised, so the work must not assume
    // it is on the main thread.
    work();
    EndRebuildSync(mode);
    // Set last: handlers and dependants that run inside EndRebuildSync still see the flag as
    // false.
    SetRebuildSucceeded(/*value=*/true);
    return true;
  } catch (const EDependantRebuild& e) {
    // This feature built; the failure is a dependant's and keeps its text.
    SetRebuildSucceeded(/*value=*/true);
    // Not ReportError, which would clear the flag again and put this feature's own error text in
    // front.
    ShowErrorText(e.Message());
    return true;
  } catch (const std::exception& e) {
    // A cancel stays silent, also in a feature used as another's tool
    // (whose own cancel flag nobody set); errors that derive from the
    // silent abort are still reported.
    if (typeid(e) == typeid(EAbort)) {
      SetRebuildSucceeded(/*value=*/false);
      return false;
    }
    ReportError(errorKey, errorText, ExceptionMessage(e));
    return false;
  }
}

void TFeature::ReportError(const std::string& key, const std::string& defaultText, const std::string& detail) {
  SetRebuildSucceeded(/*value=*/false);
  // Valid UTF-8 is kept byte for byte; only a detail that fails the check takes the round trip
  // through UTF-16.
  std::string text = IsValidUtf8(detail) ? detail : Utf16ToUtf8(Utf8ToUtf16(detail));
  TAssemblyForm* document = GetAssemblyForm();
  // "Cannot build" with the detail "no profile" reads "Cannot build: no profile".
  ShowErrorText((document ? document->Text(key, defaultText) : defaultText) + ": " + text);
}

// An error handler gets the message even after a cancel request, and then nothing is logged or
// boxed here. Without a handler, a requested cancel silences both the log and the box.
void TFeature::ShowErrorText(const std::string& message) {
  if (FOnError)
    FOnError(this, message);
  else if (!FCancelRequested) {
    // What the box shows, the error log keeps.
    if (TAssemblyForm* document = GetAssemblyForm()) document->LogError(message, ClassName());
    MessageDlgWide(message, TMsgDlgType::mtError, mbOK);
  }
}

void TFeature::RebuildDependants() {
  TAssemblyForm* document = GetAssemblyForm();
  if (!document) return;
  // Collected up front, because rebuilding may change the Dependants list. Only tree items are
  // taken; entries that are features themselves are passed over.
  std::vector<TFeatureTreeItem*> items;
  for (int32_t i = 0; i < FShared.Dependants.Count(); ++i) {
    auto* item = dynamic_cast<TFeatureTreeItem*>(FShared.Dependants.Get(i));
    if (!item) continue;
    // With automatic rebuild off, only items that already have a model are brought up to date.
    if (!document->GetAutoRebuild() && !document->GetItemModel(item)) continue;
    items.push_back(item);
  }
  RebuildItemsInTurn(items, [document](TFeatureTreeItem* item) {
    IFeatureInterface* dependant = GetItemFeatureInterface(item);
    // The state is tested when the item's turn comes, not when it was collected, so one that was
    // rebuilt meanwhile through an earlier item is not built twice.
    if (dependant && dependant->GetState() == rsNeedsRebuild) document->RebuildItem(item);
  });
}

// ---------------------------------------------------------------------------
// Other virtual operations

void TFeature::SetVisible(bool value) {
  FShared.Visible = value;
  // The tick mirrors the flag and must stay in step with it, since PopupMenuMR_VisibleClick reads
  // the tick to find the value to flip.
  if (FVisibleItem) FVisibleItem->Checked = value;
}

// The most specific gauge wins: the operation's, then the thread's, then the document's. Null when
// there is none, so callers must test.
TGauge* TFeature::GetGauge() {
  if (FOperationGauge) return FOperationGauge;
  if (FThreadGauge) return FThreadGauge.get();
  TAssemblyForm* document = GetAssemblyForm();
  return document ? document->GetGauge() : nullptr;
}

TFeatureModelList* TFeature::GetModelList() { return FForm ? FForm->GetModelList() : nullptr; }

void TFeature::GetFormState(TFeatureFormState& state) { FShared.GetFormState(state); }
void TFeature::InitFormState(TFeatureFormState& state) { FShared.InitFormState(state); }
void TFeature::SetFormState(TFeatureFormState& state) { FShared.SetFormState(state); }

void TFeature::OpenGLDraw(int32_t mode) {
  if (IsFormVisible()) FForm->OpenGLDraw(mode);
}

// False means nothing was drawn; picture is left untouched.
bool TFeature::Draw2D(TMetafile*& /*picture*/) { return false; }

void TFeature::AddPickObjects(TObjectListOf<TKVXOpenGLID>* /*pickList*/, int32_t /*tag*/,
                              TFeatureModelList* /*modelList*/, const std::function<int32_t()>& /*nextId*/) {}

void TFeature::ViewChanged() {
  if (FForm) FForm->ViewChanged();
}

void TFeature::ViewReset() {
  if (FForm) FForm->ViewReset();
}

void TFeature::ApplyTemplate() {
  if (!FOnTemplate) return;
  // Starts as a null node, which tests false, so a handler that assigns nothing leaves the feature
  // unchanged. The node is only a handle: the XML document behind it must live until the settings
  // have been applied.
  pugi::xml_node settings;
  FOnTemplate(FTemplateName, settings);
  if (settings) ApplyTemplateSettings(settings);
}

void TFeature::ApplyTemplateSettings(pugi::xml_node settings) {
  ::ReadPublishedProperties(*this, settings, /*utf8=*/true);
}

// An item whose data is null or no TFeature is ignored without an error.
void TFeature::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item) return;
  if (auto* feature = dynamic_cast<TFeature*>(item->GetData())) LinkFeature(feature);
}

void TFeature::UpdateLanguage() {
  TFeatureMenuItem* items[5] = {FVisibleItem, FRebuildItem, FEditItem, FRenameItem, FDeleteItem};
  TAssemblyForm* document = GetAssemblyForm();
  // Captions are set without a document too, from the built-in texts; the editor and the load
  // error text need one.
  for (int i = 0; i < 5; ++i)
    items[i]->Caption = document ? document->Text(kMenuTexts[i].Key, kMenuTexts[i].Text) : kMenuTexts[i].Text;
  if (!document) return;
  if (FForm) FForm->UpdateLanguage();
  FLoadErrorText = document->Text(kLoadErrorKey, kLoadErrorText);
}

// Registers the keys that UpdateLanguage looks up, with the same default texts. A text added to
// one belongs in the other.
void TFeature::RegisterLanguageKeys(const std::string& filter) {
  TAssemblyForm* document = GetAssemblyForm();
  if (!document) return;
  IFeatureUIService& ui = GetFeatureUIService();
  ui.RegisterWarningWindowTexts(*document, filter);
  ui.RegisterHelpWindowTexts(*document, filter);
  ui.RegisterRenameDialogTexts(*document, filter);
  for (const TMenuText& text : kMenuTexts) document->RegisterText(text.Key, text.Text, filter);
  if (FForm) FForm->RegisterLanguageKeys(filter);
  document->RegisterText(kLoadErrorKey, kLoadErrorText, filter);
}

// The editor is created on first use and reused afterwards; the feature keeps ownership of the
// returned pointer. Null when no editor could be created.
IFeatureEditor* TFeature::ShowForm() {
  TAssemblyForm* document = GetAssemblyForm();
  if (!FForm) FForm = CreateFeatureEditor(FormClass(), document);
  if (FForm) {
    // A feature in the tree is edited through its item, one without an item directly. Binding and
    // translation come before Show, so the window opens already filled in.
    if (TFeatureTreeItem* item = GetTreeItem())
      FForm->SetTreeItem(item);
    else
      FForm->SetFeature(this);
    FForm->UpdateLanguage();
    FForm->Show();
    if (document) document->Redraw();
  }
  return FForm.get();
}

IFeatureEditor* TFeature::SetForm(std::unique_ptr<IFeatureEditor>& form) {
  TAssemblyForm* document = GetAssemblyForm();
  // While this feature's editor is the active one it is not replaced: the caller keeps form and
  // gets the current editor back. The first test matters when both pointers are null, as they
  // would compare equal and the first editor would be refused.
  if (document && document->GetActiveFeatureForm() && document->GetActiveFeatureForm() == FForm.get())
    return FForm.get();
  FForm = std::move(form);
  return FForm.get();
}

// An inverted box, the neutral start for merging: joined with a box from 2 to 5 it gives 2 to 5. A
// caller can tell "no extent" by min being above max.
void TFeature::GetBoundingBox(TVector3f& min, TVector3f& max) {
  min = {1e6f, 1e6f, 1e6f};
  max = {-1e6f, -1e6f, -1e6f};
}

// By default nothing is added or reduced and each element costs 1: 500 elements give a count of
// 500 and a cost of 500.
float TFeature::EstimateCost(int32_t elementCount, int32_t& resultCount) {
  resultCount = elementCount;
  return static_cast<float>(elementCount);
}

// ---------------------------------------------------------------------------
// Links between feature objects

int32_t TFeature::AddDependantFeature(TFeature* other) {
  // Answers 0 for null and for a link that would close a cycle, this feature itself included; 1
  // otherwise, also when the link was already there.
  if (!other) return 0;
  // The whole set reachable from Other is searched, however long the chain:
  // a link that closes a cycle would make every rebuild walk it forever.
  std::unordered_set<const TFeature*> visited;
  // With A leading to B and B to C, adding A as a dependant of C visits A, then B, then reaches C,
  // which is this, and refuses.
  std::vector<TFeature*> pending{other};
  while (!pending.empty()) {
    TFeature* current = pending.back();
    pending.pop_back();
    if (current == this) return 0;
    // Features reachable by several paths are expanded once, which keeps the search short when
    // branches join again.
    if (!visited.insert(current).second) continue;
    for (int32_t i = 0; i < current->FShared.Dependants.Count(); ++i)
      if (auto* next = dynamic_cast<TFeature*>(current->GetDependantFeature(i))) pending.push_back(next);
  }
  // One test guards both lists, so a repeated link adds to neither and they keep mirroring each
  // other.
  if (FShared.Dependants.IndexOf(other) < 0) {
    FShared.Dependants.Add(other);
    other->FShared.Inputs.Add(this);
  }
  return 1;
}

// The dependant is told to unlink first, while the link is still recorded; then both lists drop
// it.
void TFeature::RemoveDependantFeature(TFeature* other) {
  if (!other) return;
  other->UnlinkFeature(this);
  other->FShared.Inputs.Remove(this);
  FShared.Dependants.Remove(other);
}

// The same from the other end: here this feature is the dependant and does the unlinking.
void TFeature::RemoveInputFeature(TFeature* other) {
  if (!other) return;
  UnlinkFeature(other);
  other->FShared.Dependants.Remove(this);
  FShared.Inputs.Remove(other);
}

// Null outside the list. An entry may be a tree item, so it goes through FeatureOfEntry to reach
// the feature.
TObject* TFeature::GetDependantFeature(int32_t index) const {
  if (index < 0 || index >= FShared.Dependants.Count()) return nullptr;
  return TFeatureSharedState::FeatureOfEntry(FShared.Dependants.Get(index));
}

TObject* TFeature::GetInputFeature(int32_t index) const {
  if (index < 0 || index >= FShared.Inputs.Count()) return nullptr;
  return TFeatureSharedState::FeatureOfEntry(FShared.Inputs.Get(index));
}

bool TFeature::IsFormVisible() const { return FForm && FForm->GetVisible(); }

// Without a gauge the position reads as the start of the range.
int32_t TFeature::GetProgressPosition() {
  TGauge* gauge = GetGauge();
  return gauge ? gauge->GetProgress() : GetProgressMin();
}

// Can switch background rebuilding on only where the options allow it; otherwise true is stored as
// false.
void TFeature::SetBackgroundRebuild(bool value) {
  FBackgroundRebuild = value && FRebuildOptions.Contains(foBackgroundRebuild);
}

// Also resets the background flag to what the options say, discarding an earlier
// SetBackgroundRebuild(false).
void TFeature::SetRebuildOptions(TFeatureRebuildOptions options) {
  FRebuildOptions = options;
  FBackgroundRebuild = options.Contains(foBackgroundRebuild);
}

// The gauge passed in is ignored; progress goes to the one GetGauge picks, after MapProgress has
// converted the percentage.
void TFeature::SetProgress(TGauge* /*gauge*/, float percent) {
  if (TGauge* own = GetGauge()) own->SetProgress(MapProgress(percent));
}

// A feature outside the tree, or on an item with empty text, goes by its type name.
std::string TFeature::DisplayName() {
  if (TFeatureTreeItem* item = GetTreeItem(); item && !item->GetText().empty()) return item->GetText();
  std::string name;
  GetTypeName(name);
  return name;
}

// ---------------------------------------------------------------------------
// Help and error slots

void TFeature::GetHelpImageLargeName(int32_t index, std::string& name) {
  FShared.GetHelpImageName(index, /*large=*/true, name);
}

void TFeature::GetHelpImageSmallName(int32_t index, std::string& name) {
  FShared.GetHelpImageName(index, /*large=*/false, name);
}

// The slot keeps ownership of the picture. Null for an index without a slot and for a slot without
// a small image.
const THelpPicture* TFeature::GetHelpImageSmall(int32_t index) {
  const TFeatureSharedState::THelpSlot* slot = FShared.HelpSlot(index);
  return slot ? slot->ImageSmall.get() : nullptr;
}

// Without a document the call has no effect.
void TFeature::SetHelpImageLarge(const std::string& fileName, int32_t index) {
  if (GetAssemblyForm()) FShared.SetHelpImage(fileName, index, /*large=*/true);
}

void TFeature::SetHelpImageSmall(const std::string& fileName, int32_t index) {
  if (GetAssemblyForm()) FShared.SetHelpImage(fileName, index, /*large=*/false);
}

void TFeature::SetHelpDescription(const std::string& text, int32_t index) { FShared.SetHelpDescription(text, index); }

void TFeature::SetErrorDescription(const std::string& text, int32_t index) { FShared.SetErrorDescription(text, index); }

void TFeature::ShowHelp(TObject* /*caller*/, int32_t index) { FShared.ShowHelp(index, GetAssemblyForm()); }

void TFeature::ShowHelpByKey(const std::string& key) { FShared.ShowHelpByKey(key, GetAssemblyForm()); }

void TFeature::ShowError(int32_t index) { FShared.ShowError(index, GetAssemblyForm()); }

void TFeature::ShowErrorByKey(const std::string& key) { FShared.ShowErrorByKey(key, GetAssemblyForm()); }

// ---------------------------------------------------------------------------
// Popup menu

void TFeature::PopupMenu(int32_t x, int32_t y) { GetFeatureUIService().ShowPopupMenu(FPopupMenu, x, y); }

void TFeature::PopupMenuMR_VisibleClick(TObject* /*sender*/) {
  SetVisible(!FVisibleItem->Checked);
  if (TAssemblyForm* document = GetAssemblyForm()) {
    // The counter is raised before the redraw, so drawing already sees the new tree state.
    document->IncTreeStateCounter();
    document->Redraw();
  }
}

void TFeature::PopupMenuMR_RebuildClick(TObject* /*sender*/) {
  // Redraws whether or not the rebuild succeeded.
  Rebuild();
  if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
}

void TFeature::PopupMenuMR_EditClick(TObject* /*sender*/) {
  if (TAssemblyForm* document = GetAssemblyForm()) document->EditFeature(this, /*flag=*/true);
}

void TFeature::PopupMenuMR_RenameClick(TObject* /*sender*/) {
  // A rename handler takes the place of the dialog. The dialog is not modal, so the redraw below
  // may run while it is still open.
  if (FOnRename)
    FOnRename(this);
  else if (TFeatureTreeItem* item = GetTreeItem())
    GetFeatureUIService().ShowRenameDialog(item);
  if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
}

// Removal is left entirely to the handler; without one the click does nothing.
void TFeature::PopupMenuMR_DeleteClick(TObject* /*sender*/) {
  if (FOnDelete) FOnDelete(this);
}
