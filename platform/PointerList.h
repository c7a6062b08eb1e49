#pragma once
// The class library's growable pointer list. Every addition and removal made
// through the list's own operations passes through the overridable Notify hook,
// and the growth step is overridable too; owning and typed lists build on that.
//
// TPointerList<T> holds T* (TList is the untyped form). A descendant that
// overrides Notify must call Clear() in its own destructor: by the time the
// base destructor runs, the override can no longer be reached.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Exceptions.h"

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

[[noreturn]] void RaiseListError(const char* what, int64_t value);

template <class T>
class TPointerList {
 public:
  TPointerList() = default;
  virtual ~TPointerList() { Clear(); }  // NOLINT(bugprone-exception-escape): Clear never raises for count 0
  TPointerList(const TPointerList&) = delete;
  TPointerList& operator=(const TPointerList&) = delete;

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return static_cast<int32_t>(items_.size()); }
  bool IsEmpty() const { return count_ == 0; }

  // Raises EListError below Count.
  void SetCapacity(int32_t newCapacity) {
    if (newCapacity < count_) RaiseListError("List capacity out of bounds (%d)", newCapacity);
    items_.resize(static_cast<size_t>(newCapacity), nullptr);
  }

  // A larger Count fills the new slots with nil; a smaller one deletes the
  // items from the end, each through Notify.
  void SetCount(int32_t newCount) {
    if (newCount < 0) RaiseListError("List count out of bounds (%d)", newCount);
    if (newCount > Capacity()) SetCapacity(newCount);
    if (newCount > count_) {
      std::fill(items_.begin() + count_, items_.begin() + newCount, nullptr);
      count_ = newCount;
    } else {
      for (int32_t i = count_ - 1; i >= newCount; --i) Delete(i);
    }
  }

  int32_t Add(T* item) {
    if (count_ == Capacity()) Grow();
    int32_t index = count_++;
    items_[static_cast<size_t>(index)] = item;
    if (item) Notify(item, lnAdded);
    return index;
  }

  void Insert(int32_t index, T* item) {
    if (index < 0 || index > count_) RaiseListError("List index out of bounds (%d)", index);
    if (count_ == Capacity()) Grow();
    std::copy_backward(items_.begin() + index, items_.begin() + count_, items_.begin() + count_ + 1);
    items_[static_cast<size_t>(index)] = item;
    ++count_;
    if (item) Notify(item, lnAdded);
  }

  void Delete(int32_t index) {
    CheckIndex(index);
    T* item = items_[static_cast<size_t>(index)];
    std::copy(items_.begin() + index + 1, items_.begin() + count_, items_.begin() + index);
    --count_;
    if (item) Notify(item, lnDeleted);
  }

  // Answers the index the item had, -1 when it was not in the list.
  int32_t Remove(const T* item) {
    int32_t index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
  }

  // Takes the item out without deleting it; nil when it was not in the list.
  T* Extract(const T* item) {
    int32_t index = IndexOf(item);
    if (index < 0) return nullptr;
    T* found = items_[static_cast<size_t>(index)];
    std::copy(items_.begin() + index + 1, items_.begin() + count_, items_.begin() + index);
    --count_;
    if (found) Notify(found, lnExtracted);
    return found;
  }

  int32_t IndexOf(const T* item) const {
    for (int32_t i = 0; i < count_; ++i)
      if (items_[static_cast<size_t>(i)] == item) return i;
    return -1;
  }

  void Exchange(int32_t a, int32_t b) {
    CheckIndex(a);
    CheckIndex(b);
    std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
  }

  // Moves the item at CurIndex to NewIndex, shifting the ones between.
  void Move(int32_t curIndex, int32_t newIndex) {
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    MoveUnchecked(curIndex, newIndex);
  }

  // Deletes every item (through Notify) and releases the storage.
  void Clear() {
    SetCount(0);
    items_.clear();
    items_.shrink_to_fit();
  }

  // Drops the nil slots.
  void Pack() {
    auto end = std::remove(items_.begin(), items_.begin() + count_, nullptr);
    count_ = static_cast<int32_t>(end - items_.begin());
  }

  // Compare answers < 0, 0 or > 0 like the class library's sort callbacks.
  // Equal items end in no defined order.
  template <class Compare>
  void Sort(Compare compare) {
    std::stable_sort(items_.begin(), items_.begin() + count_, [&](T* a, T* b) { return compare(a, b) < 0; });
  }

  // Range-checked access (EListError). Put notifies the old item as deleted
  // and the new one as added.
  T* Get(int32_t index) const {
    CheckIndex(index);
    return items_[static_cast<size_t>(index)];
  }
  void Put(int32_t index, T* item) {
    CheckIndex(index);
    T* old = items_[static_cast<size_t>(index)];
    if (old == item) return;
    items_[static_cast<size_t>(index)] = item;
    if (old) Notify(old, lnDeleted);
    if (item) Notify(item, lnAdded);
  }
  T* First() const { return Get(0); }
  T* Last() const { return Get(count_ - 1); }

  // The raw item array for inner loops; valid until the capacity changes.
  T* const* List() const { return items_.data(); }
  T** List() { return items_.data(); }

  T* const* begin() const { return items_.data(); }
  T* const* end() const { return items_.data() + count_; }

 protected:
  virtual void Notify(T* /*item*/, TListNotification /*action*/) {}

  // Raises the capacity when an addition finds the list full.
  virtual void Grow() {
    int32_t capacity = Capacity();
    SetCapacity(capacity < 8 ? capacity + 4 : capacity + std::max(capacity / 2, 16));
  }

  void CheckIndex(int32_t index) const {
    if (index < 0 || index >= count_) RaiseListError("List index out of bounds (%d)", index);
  }

  void MoveUnchecked(int32_t curIndex, int32_t newIndex) {
    auto base = items_.begin();
    if (curIndex < newIndex) {
      std::rotate(base + curIndex, base + curIndex + 1, base + newIndex + 1);
    } else if (curIndex > newIndex) {
      std::rotate(base + newIndex, base + curIndex, base + curIndex + 1);
    }
  }

  // Count changes without notification, for descendants that manage the
  // items themselves (block copies, order-breaking deletion).
  void SetCountRaw(int32_t newCount) {
    assert(newCount >= 0 && newCount <= Capacity());
    count_ = newCount;
  }

 private:
  std::vector<T*> items_;  // size() is the capacity
  int32_t count_ = 0;
};

using TList = TPointerList<void>;
