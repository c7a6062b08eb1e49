// The transform form's references: tree items dropped on the form, kept by
// the tab that was open, and the Delete key in their lists.

#include <QListWidget>
#include <QTabWidget>
#include <charconv>

#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/wySaveqvmFileUnit.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// A fixed model's line starts with its slot, which the Delete key reads
// back.
QString FixedModelLine(int32_t slot, const std::string& text) {
  // A line looks like "#2 Part": the mark, the slot, a space and the item's text.
  // ReferenceListKeyDown parses the character right behind the mark, so a change of this format
  // must be matched there.
  return QStringLiteral("#%1 %2").arg(slot).arg(QString::fromStdString(text));
}

}  // namespace

bool TOTransformFeatureForm::IsTab(TTab tab) const { return TC1->currentIndex() == tab; }

// Walks the tree by index until GetItemByIndex returns null and compares addresses only, so a
// stored pointer whose item has left the tree is never dereferenced. The feature must match as
// well: an item at the old address that now holds another feature counts as dead. An empty link or
// a missing assembly form also gives null.
TFeatureTreeItem* TOTransformFeatureForm::LiveItem(const TLink& link) const {
  if (!link.Item || !link.Feature || !FAssemblyForm) return nullptr;
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    if (!item) return nullptr;
    if (item == link.Item) return item->GetData() == link.Feature ? item : nullptr;
  }
}

TFeatureTreeItem* TOTransformFeatureForm::TemplateTransformItem() const { return LiveItem(FTemplateTransform); }
TFeatureTreeItem* TOTransformFeatureForm::RegisterModelItem() const { return LiveItem(FRegisterModel); }
TFeatureTreeItem* TOTransformFeatureForm::PlaneCutItem() const { return LiveItem(FPlaneCutFeature); }
TFeatureTreeItem* TOTransformFeatureForm::SimplifiedModelItem() const { return LiveItem(FSimplifiedModel); }
TFeatureTreeItem* TOTransformFeatureForm::FixedModelItem(int32_t slot) const {
  // The range check comes before the cast to size_t, which would turn a slot of -1 into a huge
  // index.
  return slot >= 0 && slot < kFixedModelSlots ? LiveItem(FFixedModels[static_cast<size_t>(slot)]) : nullptr;
}
TFeatureTreeItem* TOTransformFeatureForm::ViewModelItem(int32_t slot) const {
  return slot >= 0 && slot < kViewModelSlots ? LiveItem(FViewModels[static_cast<size_t>(slot)]) : nullptr;
}

// Only links made with Depends have registered this form's tree item with the linked feature, so
// only they take it back. The lookup has to come before the reset. The list box is not touched
// here; callers remove the line themselves.
void TOTransformFeatureForm::DropLink(TLink& link) {
  // The form no longer waits for what it no longer reads.
  if (link.Depends)
    if (TFeatureTreeItem* old = LiveItem(link))
      if (IFeatureInterface* linked = GetItemFeatureInterface(old); linked && FTreeItem)
        linked->RemoveDependant(FTreeItem);
  link = {};
}

// The old link goes before the new item is checked, so a null item, or one without data, simply
// leaves the link and its list empty; ClearPlaneCutReference relies on that. If FTreeItem is null,
// the link is still stored but no dependant is registered.
void TOTransformFeatureForm::ReplaceLink(TLink& link, QListWidget* list, TFeatureTreeItem* item, bool depend) {
  DropLink(link);
  if (list) list->clear();
  if (!item || !item->GetData()) return;
  link = {item, item->GetData(), depend};
  if (list) list->addItem(QString::fromStdString(item->GetText()));
  if (depend)
    if (IFeatureInterface* linked = GetItemFeatureInterface(item); linked && FTreeItem) linked->AddDependant(FTreeItem);
}

// The item's kind and the open tab decide which link takes the item; an item that fits no branch
// is ignored.
void TOTransformFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData()) return;
  const TAssyFeature kind = TAssyForm::KindOf(item);
  const bool hidden = !isVisible();
  // A file opened into the tree is a model feature; its model serves as a
  // reference as well as a plain model node's.
  const bool modelNode = IsModelNodeKind(kind);
  if (modelNode && IsTab(tabCollision)) {
    // A feature already held by a live link is not added a second time. Dead links do not count,
    // and the loop below may hand their slot to the new item.
    for (const TLink& link : FFixedModels)
      if (link.Feature == item->GetData() && LiveItem(link)) return;
    for (int32_t slot = 0; slot < kFixedModelSlots; ++slot) {
      TLink& link = FFixedModels[static_cast<size_t>(slot)];
      if (LiveItem(link)) continue;
      link = {item, item->GetData(), false};
      ListBoxFixedModels->addItem(FixedModelLine(slot, item->GetText()));
      // The set of fixed models has changed, so results that rest on it are discarded;
      // ReferenceListKeyDown and UnlinkReferences do the same.
      FCollision.Invalidate();
      FSpecialDrawFlipped.reset();
      return;
    }
    return;
  }
  if (modelNode && IsTab(tabTransform) && IsRegistrationTransformType(FOperation.TypeIndex)) {
    ReplaceLink(FRegisterModel, ListBoxRegisterModel, item, /*depend=*/true);
    return;
  }
  if (modelNode && IsTab(tabSimplifiedCollision)) {
    ReplaceLink(FSimplifiedModel, ListBoxSimplifiedModel, item, /*depend=*/true);
    // Must follow ReplaceLink, because the rebuild finds its source through FSimplifiedModel. The
    // first cut plane goes through the origin.
    RebuildSimplifiedCutModel({0, 0, 0}, 0.1f);
    return;
  }
  if (modelNode && IsTab(tab2DViews)) {
    for (TLink& link : FViewModels) {
      if (LiveItem(link)) continue;
      // The list is not passed on, because ReplaceLink would clear the lines of the other view
      // models.
      ReplaceLink(link, nullptr, item, /*depend=*/true);
      ListBox2DViewModels->addItem(QString::fromStdString(item->GetText()));
      return;
    }
    return;
  }
  // A transform cannot be its own template. A hidden form skips the tab and type tests, so a
  // template can be linked there whatever tab is current.
  if (kind == afOTransform && item->GetData() != this &&
      (hidden || (IsTab(tabTransform) && FOperation.TypeIndex == ttTemplate))) {
    ReplaceLink(FTemplateTransform, ListBoxTemplateTransform, item, /*depend=*/true);
    return;
  }
  if (kind == afOPlaneCut && (hidden || IsTab(tabAdvanced)))
    ReplaceLink(FPlaneCutFeature, ListBoxPlaneCut, item, /*depend=*/false);
}

void TOTransformFeatureForm::RebuildSimplifiedCutModel(const TVector3f& planePoint, float mergeDistance) {
  // Dropped before any check, so a missing source leaves no cut model behind from an earlier one.
  FSimplifiedCutModel.reset();
  TFeatureTreeItem* item = SimplifiedModelItem();
  TSysModel* source = item && FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr;
  if (!source) return;
  // The cut is made on a copy, so the source model, which belongs to another tree item, stays
  // whole.
  auto cut = std::make_unique<TSysModel>();
  cut->Assign(*source);
  // The part below the horizontal plane stays.
  TwyPlaneCutComponentA planeCut;
  planeCut.OModel = cut.get();
  planeCut.PlaneNormal = {0, 1, 0};
  planeCut.PlanePoint = planePoint;
  planeCut.MergeDistance = mergeDistance;
  planeCut.Execute();
  FSimplifiedCutModel = std::move(cut);
}

void TOTransformFeatureForm::ReferenceListKeyDown(QListWidget* list, int32_t key) {
  if (key != 46 || !list) return;
  if (list == ListBoxFixedModels || list == ListBoxSimplifiedModel) {
    // Runs from the last row up, so taking a row out does not move the rows still to be visited.
    for (int row = ListBoxFixedModels->count() - 1; row >= 0; --row) {
      QListWidgetItem* line = ListBoxFixedModels->item(row);
      if (!line->isSelected()) continue;
      const std::string text = line->text().toStdString();
      if (text.size() < 2 || text[0] != '#') continue;
      int32_t slot = -1;
      // The range covers one character, so a single digit is read: "#3 Part" gives slot 3. The
      // slot comes from the text and not from the row, because rows move up after a deletion while
      // slots stay: once "#0" is gone, "#1" is in row 0 but still means slot 1.
      const auto [end, error] = std::from_chars(text.data() + 1, text.data() + 2, slot);
      if (error != std::errc() || slot < 0 || slot >= kFixedModelSlots) continue;
      TLink& link = FFixedModels[static_cast<size_t>(slot)];
      if (!link.Item) continue;
      DropLink(link);
      delete ListBoxFixedModels->takeItem(row);
    }
    FCollision.Invalidate();
    FSpecialDrawFlipped.reset();
    return;
  }
  if (list == ListBox2DViewModels) {
    const QList<QListWidgetItem*> selected = ListBox2DViewModels->selectedItems();
    if (selected.isEmpty()) return;
    const int row = ListBox2DViewModels->row(selected.front());
    if (row < 0 || row >= kViewModelSlots) return;
    DropLink(FViewModels[static_cast<size_t>(row)]);
    // The links behind the removed one move up as the list rows do: after row 1 is deleted, the
    // link of slot 2 is in slot 1.
    for (int32_t i = row; i + 1 < kViewModelSlots; ++i)
      FViewModels[static_cast<size_t>(i)] = FViewModels[static_cast<size_t>(i) + 1];
    // Cleared by assignment and not through DropLink: the loop has copied this link to the slot
    // before it, so its dependency must stay registered.
    FViewModels.back() = {};
    delete ListBox2DViewModels->takeItem(row);
  }
}

void TOTransformFeatureForm::UnlinkReferences() {
  for (TLink* link : {&FTemplateTransform, &FRegisterModel, &FPlaneCutFeature, &FSimplifiedModel}) DropLink(*link);
  for (TLink& link : FFixedModels) DropLink(link);
  for (TLink& link : FViewModels) DropLink(link);
  for (QListWidget* list : {ListBoxTemplateTransform, ListBoxRegisterModel, ListBoxPlaneCut, ListBoxSimplifiedModel,
                            ListBoxFixedModels, ListBox2DViewModels})
    list->clear();
  FSimplifiedCutModel.reset();
  FCollision.Invalidate();
  FSpecialDrawFlipped.reset();
}

void TOTransformFeatureForm::ClearPlaneCutReference() {
  ReplaceLink(FPlaneCutFeature, ListBoxPlaneCut, nullptr, /*depend=*/false);
}

void TOTransformFeatureForm::ResolveParkedReferences(const TTreeFileReadContext& context) {
  // Copied and emptied first, so the stored numbers serve for one pass and a second call finds
  // nothing to link.
  const TParkedReferences parked = Parked;
  Parked = {};
  const auto link = [&](int32_t reference) {
    if (reference > 0) AddFeatureLink(context.ItemAt(reference));
  };
  // Each reference goes in by the tab its link expects.
  link(parked.Template);
  link(parked.PlaneCut);
  if (parked.RegisterModel > 0) {
    // AddFeatureLink takes a registration model only on the transform tab and with a registration
    // type, so the tab is set and the type change handled before the link is made.
    TC1->setCurrentIndex(tabTransform);
    ComboBoxTypeChange();
    link(parked.RegisterModel);
  }
  if (parked.Fixed[0] > 0) {
    TC1->setCurrentIndex(tabCollision);
    for (const int32_t reference : parked.Fixed) link(reference);
  }
  if (parked.Simplified > 0) {
    TC1->setCurrentIndex(tabSimplifiedCollision);
    link(parked.Simplified);
  }
  // The tabs were switched only to steer AddFeatureLink; the form ends on the transform tab
  // whichever references were present.
  TC1->setCurrentIndex(tabTransform);
}
