/*
 * Keeps a form's link to a tree item as raw pointers, which DropFormLink follows only after the
 * item has been found again in the document.
 */
#include "editing/OperationFormLinksUnit.h"

#include "features/AssemblyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"

TFeatureTreeItem* LiveLinkItem(TAssemblyForm* document, const TFormLink& link) {
  if (!link.Item || !link.Feature || !document) return nullptr;
  // The stored pointer is compared, not followed: GetData runs on the item the document has just
  // returned, and a null item ends the walk.
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = document->GetItemByIndex(i);
    if (!item) return nullptr;
    if (item == link.Item) return item->GetData() == link.Feature ? item : nullptr;
  }
}

void SetFormLink(TFormLink& link, TFeatureTreeItem* item, TFeatureTreeItem* form) {
  link = {};
  if (!item || !item->GetData()) return;
  link = {item, item->GetData()};
  if (IFeatureInterface* linked = GetItemFeatureInterface(item); linked && form) linked->AddDependant(form);
}

void DropFormLink(TAssemblyForm* document, TFormLink& link, TFeatureTreeItem* form) {
  if (TFeatureTreeItem* item = LiveLinkItem(document, link))
    if (IFeatureInterface* linked = GetItemFeatureInterface(item); linked && form) linked->RemoveDependant(form);
  link = {};
}
