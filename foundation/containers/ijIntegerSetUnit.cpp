#include "foundation/containers/ijIntegerSetUnit.h"

#include <algorithm>

#include "platform/Rounding.h"

void TijIntegerSet::Clear() {
  items_.assign(100, TEntry{0, 0});
  count_ = 0;
  sorted_ = false;
  insertions_ = 0;
}

void TijIntegerSet::Add(int32_t value) {
  if (count_ == Capacity()) items_.resize(static_cast<size_t>(RoundHalfEven(1.5 * Capacity())));
  items_[static_cast<size_t>(count_++)] = TEntry{value, insertions_++};
  sorted_ = false;
}

void TijIntegerSet::Normalise() const {
  if (sorted_) return;
  auto begin = items_.begin(), end = items_.begin() + count_;
  std::sort(begin, end, [](const TEntry& a, const TEntry& b) {
    return a.Value != b.Value ? a.Value < b.Value : a.Insertion < b.Insertion;
  });
  // Of each run of equal values the last appended one stays.
  int32_t kept = 0;
  for (int32_t i = 0; i < count_; ++i) {
    if (i + 1 < count_ && items_[static_cast<size_t>(i + 1)].Value == items_[static_cast<size_t>(i)].Value) continue;
    items_[static_cast<size_t>(kept++)] = items_[static_cast<size_t>(i)];
  }
  count_ = kept;
  sorted_ = true;
}

int32_t TijIntegerSet::Count() const {
  Normalise();
  return count_;
}

int32_t TijIntegerSet::IndexOf(int32_t value) const {
  Normalise();
  if (count_ == 0) return -1;
  int32_t lo = 0, hi = count_ - 1;
  while (hi - lo > 1) {
    int32_t mid = (lo + hi) / 2;
    if (value < items_[static_cast<size_t>(mid)].Value) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  if (items_[static_cast<size_t>(lo)].Value == value) return lo;
  if (items_[static_cast<size_t>(hi)].Value == value) return hi;
  return -1;
}

void TijIntegerSet::ToArray(TijSetList& list) const {
  Normalise();
  list.resize(static_cast<size_t>(count_));
  for (int32_t i = 0; i < count_; ++i) list[static_cast<size_t>(i)] = items_[static_cast<size_t>(i)].Value;
}
