/*
 * Keeps an item's bin and active states in step when it is binned or copied, and finds items by
 * exact ID through the list's abstract Count and GetItem.
 */
#include "hearing/data/qeBaseMaterialUnit.h"

WB_REGISTER_CLASS(TBaseMaterialItem);
WB_REGISTER_CLASS(TBaseMaterialList);

void TBaseMaterialItem::SetInRecycleBin(bool value) {
  inRecycleBin_ = value;
  if (value) Active = false;
}

std::string TBaseMaterialItem::GetDisplayName() const { return Name.empty() ? ID : Name; }

void TBaseMaterialItem::CopyTo(TBaseMaterialItem& dest, const std::string& newID) const {
  dest.Assign(*this);
  dest.ID = newID;
  dest.SetInRecycleBin(/*value=*/false);
  // Needed because leaving the bin does not activate: a copy of a binned item would otherwise stay
  // inactive.
  dest.Active = true;
}

void TBaseMaterialItem::Assign(const TPersistent& source) {
  if (&source == this) return;
  // The generic copy of persistent objects, not the item's four-field copy.
  TVirtualPersistent::Assign(source);  // NOLINT(bugprone-parent-virtual-call)
}

TBaseMaterialItem* TBaseMaterialList::FindByID(const std::string& id) const {
  int32_t index = IndexOfID(id);
  return index < 0 ? nullptr : GetItem(index);
}

int32_t TBaseMaterialList::IndexOfID(const std::string& id) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const TBaseMaterialItem* item = GetItem(i);
    // Empty slots are skipped, and the first of several equal IDs wins.
    if (item && item->ID == id) return i;
  }
  return -1;
}
