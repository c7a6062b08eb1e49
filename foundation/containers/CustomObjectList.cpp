/*
 * Frees removed items through Notify when the list owns them, while the bulk copies write pointers
 * straight into the item array.
 */
#include "foundation/containers/CustomObjectList.h"

#include <algorithm>

void TCustomObjectList::Notify(TObject* item, TListNotification action) {
  if (action == lnDeleted && OwnsObjects && item) delete item;
}

void TCustomObjectList::Grow() {
  int32_t capacity = Capacity();
  SetCapacity(capacity < 16 ? 16 : capacity * 2);
}

void TCustomObjectList::CopyFrom(const TPointerList<TObject>& source) {
  if (&source == this) return;
  SetCount(0);
  SetCount(source.Count());
  std::copy(source.begin(), source.end(), List());
}

void TCustomObjectList::AddList(const TPointerList<TObject>& source) {
  int32_t oldCount = Count();
  int32_t added = source.Count();
  if (added == 0) return;
  // Reserving comes before source.List() is read, so appending a list to itself uses the array as
  // it stands after any growth.
  if (oldCount + added > Capacity()) SetCapacity(oldCount + added);
  // Source may be this list: copy from the item array before Count changes.
  std::copy(source.List(), source.List() + added, List() + oldCount);
  SetCountRaw(oldCount + added);
}

void TCustomObjectList::FreeItems() {
  TObject** items = List();
  for (int32_t i = 0; i < Count(); ++i) {
    TObject* item = items[i];
    // Cleared first, so the slot no longer points to the item while its destructor runs.
    items[i] = nullptr;
    delete item;
  }
}

void TCustomObjectList::DeleteFast(int32_t index) {
  CheckIndex(index);
  TObject** items = List();
  TObject* removed = items[index];
  int32_t last = Count() - 1;
  // Deleting index 1 of A, B, C, D leaves A, D, C.
  if (index != last) items[index] = items[last];
  SetCountRaw(last);
  if (removed) Notify(removed, lnDeleted);
}
