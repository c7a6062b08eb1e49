#include "model/core/SysWeldGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

inline uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

inline uint64_t HashKey(const uint32_t k[3]) {
  return Mix((static_cast<uint64_t>(k[0]) << 32 | k[1]) ^ (static_cast<uint64_t>(k[2]) * 0x9E3779B97F4A7C15ULL));
}

inline bool SameKey(const uint32_t a[3], const uint32_t b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Rounded to the nearest integer with halves to even (the default rounding
// mode), as a float so that no coordinate overflows an integer; adding zero
// turns -0 into +0, so both land in one cell.
inline uint32_t CellBits(float c) { return std::bit_cast<uint32_t>(std::nearbyint(c) + 0.0f); }

// Float bits as an unsigned key that sorts as the floats do; NaNs go to the
// ends instead of breaking the order.
inline uint32_t OrderKey(uint32_t bits) { return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u); }

inline size_t PowerOfTwoAtLeast(size_t n) {
  size_t p = 1024;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

TSysWeldGrid::TSysWeldGrid(float Tolerance, size_t ExpectedCorners) : tolerance_(Tolerance) {
  // A closed scan has about one vertex for every six corners.
  size_t vertices = ExpectedCorners / 6 + 16;
  entries_.reserve(vertices);
  exactSlots_.assign(PowerOfTwoAtLeast(vertices * 2), TExactSlot{{0, 0, 0}, -1});
  cellSlots_.assign(PowerOfTwoAtLeast(vertices / 4 + 16), -1);
}

TSysWeldGrid::~TSysWeldGrid() {
  for (TEntry& e : entries_) delete e.Vertex;
}

int32_t TSysWeldGrid::FindOrAddCell(const uint32_t Key[3]) {
  size_t mask = cellSlots_.size() - 1;
  for (size_t i = HashKey(Key) & mask;; i = (i + 1) & mask) {
    int32_t c = cellSlots_[i];
    if (c < 0) {
      c = static_cast<int32_t>(cells_.size());
      cells_.push_back(TCell{{Key[0], Key[1], Key[2]}, -1, -1});
      cellSlots_[i] = c;
      if (cells_.size() * 2 > cellSlots_.size()) GrowCells();
      return c;
    }
    if (SameKey(cells_[static_cast<size_t>(c)].Key, Key)) return c;
  }
}

void TSysWeldGrid::GrowCells() {
  std::vector<int32_t> slots(cellSlots_.size() * 2, -1);
  size_t mask = slots.size() - 1;
  for (size_t c = 0; c < cells_.size(); ++c) {
    size_t i = HashKey(cells_[c].Key) & mask;
    while (slots[i] >= 0) i = (i + 1) & mask;
    slots[i] = static_cast<int32_t>(c);
  }
  cellSlots_.swap(slots);
}

void TSysWeldGrid::GrowExact() {
  std::vector<TExactSlot> slots(exactSlots_.size() * 2, TExactSlot{{0, 0, 0}, -1});
  size_t mask = slots.size() - 1;
  for (const TExactSlot& s : exactSlots_) {
    if (s.Entry < 0) continue;
    size_t i = HashKey(s.Key) & mask;
    while (slots[i].Entry >= 0) i = (i + 1) & mask;
    slots[i] = s;
  }
  exactSlots_.swap(slots);
}

TSysVertex* TSysWeldGrid::Weld(const TVector3f& P, bool& Created) {
  Created = false;
  const bool finite = std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z);
  const uint32_t exact[3] = {std::bit_cast<uint32_t>(P.X), std::bit_cast<uint32_t>(P.Y),
                             std::bit_cast<uint32_t>(P.Z)};
  size_t mask = exactSlots_.size() - 1;
  size_t slot = HashKey(exact) & mask;
  for (; finite && exactSlots_[slot].Entry >= 0; slot = (slot + 1) & mask)
    if (SameKey(exactSlots_[slot].Key, exact)) return entries_[static_cast<size_t>(exactSlots_[slot].Entry)].Vertex;

  const uint32_t cellKey[3] = {CellBits(P.X), CellBits(P.Y), CellBits(P.Z)};
  TCell& cell = cells_[static_cast<size_t>(FindOrAddCell(cellKey))];
  int32_t found = -1;
  for (int32_t e = finite ? cell.Head : -1; e >= 0; e = entries_[static_cast<size_t>(e)].Next) {
    const TEntry& v = entries_[static_cast<size_t>(e)];
    // The same single-precision test as TSysVertexList::FindNear.
    if (std::fabs(v.X - P.X) < tolerance_ && std::fabs(v.Y - P.Y) < tolerance_ && std::fabs(v.Z - P.Z) < tolerance_) {
      found = e;
      break;
    }
  }
  if (found < 0) {
    if (entries_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
      throw EOutOfMemory("Too many vertices to weld");
    found = static_cast<int32_t>(entries_.size());
    entries_.push_back(TEntry{P.X, P.Y, P.Z, -1, nullptr});
    entries_.back().Vertex = new TSysVertex(P);
    if (cell.Tail >= 0)
      entries_[static_cast<size_t>(cell.Tail)].Next = found;
    else
      cell.Head = found;
    cell.Tail = found;
    Created = true;
  }
  if (finite) {
    exactSlots_[slot] = TExactSlot{{exact[0], exact[1], exact[2]}, found};
    if (++exactCount_ * 2 > exactSlots_.size()) GrowExact();
  }
  return entries_[static_cast<size_t>(found)].Vertex;
}

void TSysWeldGrid::MoveInto(TSysVertexList& List) {
  std::vector<int32_t> order(cells_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    const uint32_t* ka = cells_[static_cast<size_t>(a)].Key;
    const uint32_t* kb = cells_[static_cast<size_t>(b)].Key;
    for (int axis = 2; axis >= 0; --axis)
      if (ka[axis] != kb[axis]) return OrderKey(ka[axis]) < OrderKey(kb[axis]);
    return false;
  });
  for (int32_t c : order)
    for (int32_t e = cells_[static_cast<size_t>(c)].Head; e >= 0; e = entries_[static_cast<size_t>(e)].Next) {
      TEntry& entry = entries_[static_cast<size_t>(e)];
      List.Append(entry.Vertex);
      entry.Vertex = nullptr;
    }
  entries_.clear();
  cells_.clear();
  std::fill(cellSlots_.begin(), cellSlots_.end(), -1);
  std::fill(exactSlots_.begin(), exactSlots_.end(), TExactSlot{{0, 0, 0}, -1});
  exactCount_ = 0;
}
