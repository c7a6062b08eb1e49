#pragma once
// A set of integers with constant-time appends: the sort and the removal of
// duplicates happen once, on the first read after a change.

#include <cstdint>
#include <vector>

#include "platform/ObjectRoot.h"

using TijSetList = std::vector<int32_t>;

class TijIntegerSet : public TObject {
 public:
  TijIntegerSet() { Clear(); }

  // Room for 100 entries, nothing in them.
  void Clear();
  // Appends without any search; a full array first grows to 1.5 times its
  // length (rounded).
  void Add(int32_t value);
  // The reads sort and compact first when something was added since.
  int32_t Count() const;
  // The position of Value in ascending order, -1 when absent.
  int32_t IndexOf(int32_t value) const;
  void ToArray(TijSetList& list) const;

  // Entries the array has room for.
  int32_t Capacity() const { return static_cast<int32_t>(items_.size()); }

 private:
  void Normalise() const;

  mutable std::vector<int32_t> items_;  // size() is the room
  mutable int32_t count_ = 0;
  mutable bool sorted_ = false;
};
