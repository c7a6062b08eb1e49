#include "model/core/SysWeldGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

// Corners of a mesh come back within a few thousand facets of their first
// appearance; this many recent ones stay at hand.
constexpr size_t kRecentSlots = size_t(1) << 13;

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

TSysWeldGrid::TSysWeldGrid(float Tolerance, size_t ExpectedCorners)
    : tolerance_(Tolerance), recent_(kRecentSlots, TRecent{{0, 0, 0}, kNone}) {
  // Scans hold some tens of vertices a unit cell.
  cellSlots_.assign(PowerOfTwoAtLeast(ExpectedCorners / 64 + 16), -1);
  // About one vertex for every six corners.
  positions_.reserve(ExpectedCorners / 6 + 16);
  vertices_.reserve(ExpectedCorners / 6 + 16);
}

TSysWeldGrid::~TSysWeldGrid() {
  for (TSysVertex* v : vertices_) delete v;
}

size_t TSysWeldGrid::FindOrAddCell(const uint32_t Key[3]) {
  size_t mask = cellSlots_.size() - 1;
  for (size_t i = HashKey(Key) & mask;; i = (i + 1) & mask) {
    int32_t c = cellSlots_[i];
    if (c < 0) {
      cells_.push_back(TCell{{Key[0], Key[1], Key[2]}, {}});
      cellSlots_[i] = static_cast<int32_t>(cells_.size() - 1);
      if (cells_.size() * 2 > cellSlots_.size()) GrowCells();
      return cells_.size() - 1;
    }
    if (SameKey(cells_[static_cast<size_t>(c)].Key, Key)) return static_cast<size_t>(c);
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

uint32_t TSysWeldGrid::Find(const TVector3f& P, bool& Created) {
  Created = false;
  const bool finite = std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z);
  const uint32_t exact[3] = {std::bit_cast<uint32_t>(P.X), std::bit_cast<uint32_t>(P.Y), std::bit_cast<uint32_t>(P.Z)};
  TRecent& recent = recent_[HashKey(exact) & (kRecentSlots - 1)];
  if (finite && recent.Id != kNone && SameKey(recent.Key, exact)) return recent.Id;

  const uint32_t cellKey[3] = {CellBits(P.X), CellBits(P.Y), CellBits(P.Z)};
  if (lastCell_ >= cells_.size() || !SameKey(cells_[lastCell_].Key, cellKey)) lastCell_ = FindOrAddCell(cellKey);
  std::vector<TPoint>& points = cells_[lastCell_].Points;
  uint32_t found = kNone;
  if (finite)
    for (const TPoint& v : points)
      // The same single-precision test as TSysVertexList::FindNear.
      if (std::fabs(v.X - P.X) < tolerance_ && std::fabs(v.Y - P.Y) < tolerance_ && std::fabs(v.Z - P.Z) < tolerance_) {
        found = v.Id;
        break;
      }
  if (found == kNone) {
    if (positions_.size() >= kNone) throw EOutOfMemory("Too many vertices to weld");
    found = static_cast<uint32_t>(positions_.size());
    positions_.push_back(P);
    try {
      vertices_.push_back(nullptr);
      points.push_back(TPoint{P.X, P.Y, P.Z, found});
    } catch (...) {
      positions_.resize(found);
      vertices_.resize(found);
      throw;
    }
    Created = true;
  }
  if (finite) recent = TRecent{{exact[0], exact[1], exact[2]}, found};
  return found;
}

TSysVertex* TSysWeldGrid::Weld(const TVector3f& P, bool& Created) {
  uint32_t id = Find(P, Created);
  if (Created) {
    try {
      vertices_[id] = new TSysVertex(P);
    } catch (...) {
      // The point goes again, so that no corner can weld to a missing vertex.
      cells_[lastCell_].Points.pop_back();
      for (TRecent& r : recent_)
        if (r.Id == id) r.Id = kNone;
      positions_.pop_back();
      vertices_.pop_back();
      throw;
    }
  }
  return vertices_[id];
}

uint32_t TSysWeldGrid::Place(const TVector3f& P) {
  bool created;
  return Find(P, created);
}

std::vector<size_t> TSysWeldGrid::CellOrder() const {
  std::vector<size_t> order(cells_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const uint32_t* ka = cells_[a].Key;
    const uint32_t* kb = cells_[b].Key;
    for (int axis = 2; axis >= 0; --axis)
      if (ka[axis] != kb[axis]) return OrderKey(ka[axis]) < OrderKey(kb[axis]);
    return false;
  });
  return order;
}

void TSysWeldGrid::MakeVertices() {
  for (size_t c : CellOrder())
    for (const TPoint& p : cells_[c].Points)
      if (vertices_[p.Id] == nullptr) vertices_[p.Id] = new TSysVertex(positions_[p.Id]);
}

void TSysWeldGrid::MoveInto(TSysVertexList& List) {
  for (size_t c : CellOrder())
    for (const TPoint& p : cells_[c].Points) {
      List.Append(vertices_[p.Id]);
      vertices_[p.Id] = nullptr;
    }
  cells_.clear();
  std::fill(cellSlots_.begin(), cellSlots_.end(), -1);
  std::fill(recent_.begin(), recent_.end(), TRecent{{0, 0, 0}, kNone});
  lastCell_ = std::numeric_limits<size_t>::max();
  positions_.clear();
  vertices_.clear();
}
