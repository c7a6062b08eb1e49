/*
 * Appends integers unsorted and puts them in order only when they are read. Add clears sorted_,
 * and each ordered read calls Normalise first.
 */
#include "foundation/containers/ijIntegerSetUnit.h"

#include <algorithm>

#include "platform/Rounding.h"

void TijIntegerSet::Clear() {
  items_.assign(100, 0);
  count_ = 0;
  sorted_ = false;
}

void TijIntegerSet::Add(int32_t value) {
  // The room grows from 100 to 150, 225 and then 338.
  if (count_ == Capacity()) items_.resize(static_cast<size_t>(RoundHalfEven(1.5 * Capacity())));
  items_[static_cast<size_t>(count_++)] = value;
  sorted_ = false;
}

void TijIntegerSet::Normalise() const {
  if (sorted_) return;
  auto end = items_.begin() + count_;
  std::sort(items_.begin(), end);
  // 3, 1, 3 becomes 1, 3 with count_ 2; what lies beyond count_ is leftover.
  count_ = static_cast<int32_t>(std::unique(items_.begin(), end) - items_.begin());
  sorted_ = true;
}

int32_t TijIntegerSet::Count() const {
  Normalise();
  return count_;
}

int32_t TijIntegerSet::IndexOf(int32_t value) const {
  Normalise();
  auto end = items_.begin() + count_;
  auto it = std::lower_bound(items_.begin(), end, value);
  return it != end && *it == value ? static_cast<int32_t>(it - items_.begin()) : -1;
}

void TijIntegerSet::ToArray(TijSetList& list) const {
  Normalise();
  list.assign(items_.begin(), items_.begin() + count_);
}
