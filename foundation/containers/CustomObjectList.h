#pragma once
// The pointer list that the system's typed lists derive from. It can own its
// items (freeing them through their virtual destructor whenever they are
// deleted from the list), grows 16, 32, 64, ..., and offers unchecked access
// and order-breaking deletion for the inner loops of mesh algorithms.

#include <cassert>
#include <cstdint>

#include "platform/ObjectRoot.h"
#include "platform/PointerList.h"

class TCustomObjectList : public TPointerList<TObject> {
 public:
  explicit TCustomObjectList(bool ownsObjects) : OwnsObjects(ownsObjects) {}
  ~TCustomObjectList() override { Clear(); }

  // No range check: the indexed access of the typed lists.
  TObject* GetItem(int32_t index) const {
    assert(index >= 0 && index < Count());
    return List()[index];
  }
  // No range check and no notification: the overwritten item is neither freed
  // nor told.
  void SetItem(int32_t index, TObject* item) {
    assert(index >= 0 && index < Count());
    List()[index] = item;
  }

  // Empties the list (owned items are freed) and copies Source's item
  // pointers in order; the items are then shared with Source.
  void CopyFrom(const TPointerList<TObject>& source);
  // Appends Source's item pointers in order, without notification.
  void AddList(const TPointerList<TObject>& source);
  // Frees every item, owned or not, and leaves nil in its slot.
  void FreeItems();
  // Moves the last item into Index and drops the last slot; the removed item
  // is deleted (freed when owned). Constant time; the order is not kept.
  void DeleteFast(int32_t index);
  // Moves the item at CurIndex to NewIndex, shifting the ones between; no
  // range check and no notification.
  void MoveItem(int32_t curIndex, int32_t newIndex) {
    assert(curIndex >= 0 && curIndex < Count() && newIndex >= 0 && newIndex < Count());
    MoveUnchecked(curIndex, newIndex);
  }

  bool OwnsObjects;

 protected:
  void Notify(TObject* item, TListNotification action) override;
  void Grow() override;
};

// Typed access for a list whose items are all of class T.
template <class T>
class TObjectListOf : public TCustomObjectList {
 public:
  using TCustomObjectList::TCustomObjectList;

  T* GetItem(int32_t index) const { return static_cast<T*>(TCustomObjectList::GetItem(index)); }
  T* Get(int32_t index) const { return static_cast<T*>(TCustomObjectList::Get(index)); }
  T* First() const { return static_cast<T*>(TCustomObjectList::First()); }
  T* Last() const { return static_cast<T*>(TCustomObjectList::Last()); }
  int32_t Add(T* item) { return TCustomObjectList::Add(item); }
};
