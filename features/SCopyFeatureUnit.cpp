/*
 * Keeps one copy source tied to the model node it duplicates, first as a pointer and, while a tree
 * file is loading, as a pending index. ResolveReferences turns that index into a pointer,
 * SetLinkedFeature makes or refuses the link, and Rebuild copies the linked node's model into
 * FOutputModel. GetLinkedFeature is the gate for reading the link, because FLinkedFeature can
 * outlast its entry among the inputs.
 */
#include "features/SCopyFeatureUnit.h"

#include <memory>

#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TSCopyBaseFeature);
WB_REGISTER_CLASS(TSCopyFeature);

void TSCopyBaseFeature::DeclareProperties(TPropertyTable<TSCopyBaseFeature>& p) { WB_PROPERTY(FeatureLinkCopyModel); }

// A link the document has already dropped comes back as null here, so nothing is removed a second
// time.
TSCopyBaseFeature::~TSCopyBaseFeature() {
  if (TFeature* linked = GetLinkedFeature()) RemoveInputFeature(linked);
}

TFeature* TSCopyBaseFeature::GetLinkedFeature() const {
  return FLinkedFeature && FShared.Inputs.IndexOf(FLinkedFeature) >= 0 ? FLinkedFeature : nullptr;
}

// The index must fit 16 bits: 65535 is still stored, while 65537 would be cut to 1 and name a
// different item after loading. Zero therefore means no link.
uint16_t TSCopyBaseFeature::GetFeatureLinkCopyModel() const {
  TFeature* linked = GetLinkedFeature();
  if (!linked || !GetAssemblyForm() || !linked->GetTreeItem()) return 0;
  const int32_t index = TreeItemReference(linked->GetTreeItem());
  if (index < 0 || index > 0xFFFF) {
    ShowWarning(Format("The link of \"%s\" to item %d cannot be stored and is saved empty.",
                       {GetTreeItem() ? GetTreeItem()->GetText() : std::string("Copy"), index}));
    return 0;
  }
  return static_cast<uint16_t>(index);
}

// A non-zero value only waits in FPendingIndex and leaves the present link alone. Zero also
// cancels an index that was still waiting.
void TSCopyBaseFeature::SetFeatureLinkCopyModel(uint16_t value) {
  FPendingIndex = value;
  if (value == 0) {
    TFeature* linked = GetLinkedFeature();
    FLinkedFeature = nullptr;
    if (linked) RemoveInputFeature(linked);
  }
}

// A missing or not yet built link counts as success with an empty model; only a missing output
// model or document leaves the rebuild unsucceeded.
void TSCopyBaseFeature::Rebuild() {
  TFeature::Rebuild();
  BeginRebuild(1);
  SetRebuildSucceeded(/*value=*/false);
  if (FOutputModel && GetAssemblyForm()) {
    auto* node = dynamic_cast<TPModelFeature*>(GetLinkedFeature());
    if (node && node->GetState() == rsBuilt && node->GetModel())
      FOutputModel->Assign(*node->GetModel());
    else
      FOutputModel->Clear();
    FOutputModel->RenderInvalid = 1;
    SetRebuildSucceeded(/*value=*/true);
  }
  EndRebuild(1);
}

TSCopyFeature::TSCopyFeature(TAssemblyForm* document) : TSCopyBaseFeature(document) { SelectModel(false); }

void TSCopyFeature::UnlinkFeature(TFeature* feature) {
  TSCopyBaseFeature::UnlinkFeature(feature);
  // Compares the raw pointer, since after the inherited call the feature may no longer be among
  // the inputs and GetLinkedFeature would answer null. Clearing it before the editor refreshes
  // keeps the form from reading the old link.
  if (feature && feature == FLinkedFeature) FLinkedFeature = nullptr;
  if (IFeatureEditor* form = GetForm(); form && form->GetVisible()) form->GetSettingsFromFeature();
}

void TSCopyFeature::ResolveReferences() {
  TSCopyBaseFeature::ResolveReferences();
  TAssemblyForm* document = GetAssemblyForm();
  if (!document || FPendingIndex == 0) return;
  const int32_t index = FPendingIndex;
  // Consumed before the lookup, so a later call does not undo a link chosen since. Without a
  // document the index stays pending.
  FPendingIndex = 0;
  if (auto* node = dynamic_cast<TPModelFeature*>(document->GetFeatureByIndex(index)))
    SetLinkedFeature(node);
  else
    SetLinkedFeature(nullptr);
}

void TSCopyFeature::SelectModel(bool wholeBranch) {
  TAssemblyForm* document = GetAssemblyForm();
  if (!document) return;
  TObject* source = document->GetCurrentSourceFeature();
  if (!source) return;
  std::unique_ptr<TFeatureLinkList> list = document->GetFeatureList(/*onlyVisible=*/!wholeBranch, source);
  if (!list) return;
  const int32_t count = list->Count();
  for (int32_t n = 0; n < count; ++n) {
    // With three visible features the order is 2, 1, 0; for a whole branch it is 0, 1, 2. The
    // first model node ends the search even if its link is refused as cyclic.
    TObject* entry = list->Get(wholeBranch ? n : count - 1 - n);
    if (auto* node = dynamic_cast<TPModelFeature*>(entry)) {
      SetLinkedFeature(node);
      return;
    }
  }
}

// The old link goes first, so a refused feature leaves the copy without a link, not with its
// former one.
void TSCopyFeature::SetLinkedFeature(TFeature* feature) {
  TFeature* linked = GetLinkedFeature();
  FLinkedFeature = nullptr;
  if (linked) RemoveInputFeature(linked);
  if (!feature) return;
  if (feature->AddDependantFeature(this) != 0)
    FLinkedFeature = feature;
  else
    ShowMessageWide("Unable to set model because of cyclic references.");
}

std::string TSCopyFeature::LinkedName() {
  std::string name;
  if (TFeature* linked = GetLinkedFeature(); linked && GetAssemblyForm())
    GetAssemblyForm()->GetFeatureName(linked, name);
  // A linked feature whose name is empty also reads as "None".
  return name.empty() ? std::string("None") : name;
}
