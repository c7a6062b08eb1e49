#include "model/core/SysWeldGrid.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <memory>

#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

// Corners of a mesh come back within a few thousand facets of their first
// appearance; this many recent ones stay at hand.
constexpr size_t kRecentSlots = size_t(1) << 13;

// A sub-cell's index on one axis takes this many bits of the packed offsets;
// sub-cells are never finer than a unit cell cut 2^20 times, so it fits.
constexpr int kSubBits = 21;
constexpr double kFinestSubCell = 1.0 / double(1 << 20);

// Up to this many points a unit cell is searched point by point, as fast as
// any finer search for the tens of vertices a scan in millimetres puts there.
constexpr size_t kShortCell = 128;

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

inline uint64_t HashSubCell(uint32_t Cell, uint64_t Offsets) {
  return Mix(Offsets ^ (static_cast<uint64_t>(Cell) * 0x9E3779B97F4A7C15ULL));
}

inline uint64_t PackOffsets(uint32_t X, uint32_t Y, uint32_t Z) {
  return static_cast<uint64_t>(X) << (2 * kSubBits) | static_cast<uint64_t>(Y) << kSubBits | Z;
}

inline bool SameKey(const uint32_t a[3], const uint32_t b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Rounded to the nearest integer with halves to even (the default rounding
// mode), as a float so that no coordinate overflows an integer; adding zero
// turns -0 into +0, so both land in one cell.
inline uint32_t CellBits(float c) { return std::bit_cast<uint32_t>(std::nearbyint(c) + 0.0f); }

// Where a finite coordinate lies in its unit cell, from 0 to 1. Exact: the
// float and its rounded value differ by at most a half, in steps of the
// float's own precision.
inline double OffsetInCell(float c) { return double(c) - double(std::nearbyint(c)) + 0.5; }

// Float bits as an unsigned key that sorts as the floats do; NaNs go to the
// ends instead of breaking the order.
inline uint32_t OrderKey(uint32_t bits) { return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u); }

inline size_t PowerOfTwoAtLeast(size_t n) {
  size_t p = 1024;
  while (p < n) p <<= 1;
  return p;
}

inline bool Near(const TVector3f& a, const TVector3f& b, float Tolerance) {
  // The same single-precision test as TSysVertexList::FindNear.
  return std::fabs(a.X - b.X) < Tolerance && std::fabs(a.Y - b.Y) < Tolerance && std::fabs(a.Z - b.Z) < Tolerance;
}

// Room for one more element, growing geometrically, so that the push that
// follows cannot fail.
template <class V>
void ReserveOneMore(V& v) {
  if (v.size() == v.capacity()) v.reserve(std::max<size_t>(16, v.capacity() * 2));
}

}  // namespace

TSysWeldGrid::TSysWeldGrid(float Tolerance, size_t ExpectedCorners)
    : tolerance_(Tolerance), recent_(kRecentSlots, TRecent{{0, 0, 0}, kNone}) {
  // A float difference below the tolerance is less than twice it in exact
  // arithmetic; a sub-cell of four tolerances or more is then reached from a
  // corner's own sub-cell by at most one neighbour on each axis.
  double side = kFinestSubCell;
  while (side < 4.0 * double(Tolerance) && side < 1.0) side *= 2;
  subScale_ = 1.0 / side;
  lastSub_ = static_cast<uint32_t>(subScale_);
  reach_ = 2.0 * double(Tolerance);
  // Scans hold some tens of vertices a unit cell.
  cellSlots_.assign(PowerOfTwoAtLeast(ExpectedCorners / 64 + 16), -1);
  // About one vertex for every six corners.
  const size_t points = ExpectedCorners / 6 + 16;
  // Sub-cells are made only for crowded unit cells.
  subCells_.assign(1024, TSubCell{0, kNone, kNone});
  positions_.reserve(points);
  vertices_.reserve(points);
  next_.reserve(points);
}

TSysWeldGrid::~TSysWeldGrid() {
  for (TSysVertex* v : vertices_) delete v;
}

size_t TSysWeldGrid::FindOrAddCell(const uint32_t Key[3]) {
  size_t mask = cellSlots_.size() - 1;
  for (size_t i = HashKey(Key) & mask;; i = (i + 1) & mask) {
    int32_t c = cellSlots_[i];
    if (c < 0) {
      cells_.push_back(TCell{{Key[0], Key[1], Key[2]}, false, {}});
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

TSysWeldGrid::TSubCell& TSysWeldGrid::SubCellSlot(uint32_t Cell, uint64_t Offsets) {
  const size_t mask = subCells_.size() - 1;
  for (size_t i = HashSubCell(Cell, Offsets) & mask;; i = (i + 1) & mask) {
    TSubCell& s = subCells_[i];
    if (s.Cell == kNone || (s.Cell == Cell && s.Offsets == Offsets)) return s;
  }
}

void TSysWeldGrid::GrowSubCells() {
  std::vector<TSubCell> slots(subCells_.size() * 2, TSubCell{0, kNone, kNone});
  const size_t mask = slots.size() - 1;
  for (const TSubCell& s : subCells_) {
    if (s.Cell == kNone) continue;
    size_t i = HashSubCell(s.Cell, s.Offsets) & mask;
    while (slots[i].Cell != kNone) i = (i + 1) & mask;
    slots[i] = s;
  }
  subCells_.swap(slots);
}

uint64_t TSysWeldGrid::OffsetsOf(const TVector3f& P) const {
  return PackOffsets(static_cast<uint32_t>(OffsetInCell(P.X) * subScale_),
                     static_cast<uint32_t>(OffsetInCell(P.Y) * subScale_),
                     static_cast<uint32_t>(OffsetInCell(P.Z) * subScale_));
}

uint32_t TSysWeldGrid::Search(const TVector3f& P, uint32_t Cell) {
  const TCell& cell = cells_[Cell];
  if (!cell.Split) {
    // A short run of memory: the first match is the earliest made.
    for (const TPoint& v : cell.Points)
      if (Near(TVector3f{v.X, v.Y, v.Z}, P, tolerance_)) return v.Id;
    return kNone;
  }
  uint32_t from[3], to[3];
  const float c[3] = {P.X, P.Y, P.Z};
  for (int a = 0; a < 3; ++a) {
    // Only sub-cells of the corner's own unit cell: corners on either side
    // of a cell border never weld.
    const double offset = OffsetInCell(c[a]);
    from[a] = static_cast<uint32_t>(std::max(0.0, std::floor((offset - reach_) * subScale_)));
    to[a] = static_cast<uint32_t>(std::min(double(lastSub_), std::floor((offset + reach_) * subScale_)));
  }
  uint32_t best = kNone;
  for (uint32_t x = from[0]; x <= to[0]; ++x)
    for (uint32_t y = from[1]; y <= to[1]; ++y)
      for (uint32_t z = from[2]; z <= to[2]; ++z) {
        const TSubCell& s = SubCellSlot(Cell, PackOffsets(x, y, z));
        // The earliest made match, whichever sub-cell it lies in.
        for (uint32_t id = s.Head; id != kNone; id = next_[id])
          if (id < best && Near(positions_[id], P, tolerance_)) best = id;
      }
  return best;
}

void TSysWeldGrid::LinkIntoSubCell(uint32_t Cell, uint32_t Id) {
  const uint64_t offsets = OffsetsOf(positions_[Id]);
  TSubCell& s = SubCellSlot(Cell, offsets);
  if (s.Cell == kNone) {
    s.Cell = Cell;
    s.Offsets = offsets;
    ++subCellCount_;
  }
  next_[Id] = s.Head;
  s.Head = Id;
}

uint32_t TSysWeldGrid::Add(const TVector3f& P, uint32_t Cell, bool Finite) {
  if (positions_.size() >= kNone) throw EOutOfMemory("Too many vertices to weld");
  const uint32_t id = static_cast<uint32_t>(positions_.size());
  TCell& cell = cells_[Cell];
  // Room first, so that the point goes in whole or not at all.
  ReserveOneMore(cell.Points);
  ReserveOneMore(positions_);
  ReserveOneMore(vertices_);
  ReserveOneMore(next_);
  // A cell that grows past a short run is searched by its sub-cells from
  // now on.
  const bool split = !cell.Split && cell.Points.size() + 1 > kShortCell;
  const size_t linked = cell.Split ? 1 : split ? cell.Points.size() + 1 : 0;
  while ((subCellCount_ + linked) * 2 > subCells_.size()) GrowSubCells();

  cell.Points.push_back(TPoint{P.X, P.Y, P.Z, id});
  positions_.push_back(P);
  vertices_.push_back(nullptr);
  next_.push_back(kNone);
  if (split) {
    cell.Split = true;
    for (const TPoint& v : cell.Points)
      if (std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z)) LinkIntoSubCell(Cell, v.Id);
  } else if (cell.Split && Finite) {
    LinkIntoSubCell(Cell, id);
  }
  return id;
}

uint32_t TSysWeldGrid::Find(const TVector3f& P, bool MakeVertex, bool& Created) {
  // Corners are placed only while the search tables are there.
  assert(!subCells_.empty());
  Created = false;
  const bool finite = std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z);
  const uint32_t exact[3] = {std::bit_cast<uint32_t>(P.X), std::bit_cast<uint32_t>(P.Y), std::bit_cast<uint32_t>(P.Z)};
  TRecent& recent = recent_[HashKey(exact) & (kRecentSlots - 1)];
  if (finite && recent.Id != kNone && SameKey(recent.Key, exact)) return recent.Id;

  const uint32_t cellKey[3] = {CellBits(P.X), CellBits(P.Y), CellBits(P.Z)};
  if (lastCell_ >= cells_.size() || !SameKey(cells_[lastCell_].Key, cellKey)) lastCell_ = FindOrAddCell(cellKey);
  const auto cell = static_cast<uint32_t>(lastCell_);
  uint32_t found = finite ? Search(P, cell) : kNone;
  if (found == kNone) {
    // The vertex is made before the point goes in, so that a failure leaves
    // no point without its vertex.
    std::unique_ptr<TSysVertex> vertex(MakeVertex ? new TSysVertex(P) : nullptr);
    found = Add(P, cell, finite);
    vertices_[found] = vertex.release();
    Created = true;
  }
  if (finite) recent = TRecent{{exact[0], exact[1], exact[2]}, found};
  return found;
}

TSysVertex* TSysWeldGrid::Weld(const TVector3f& P, bool& Created) {
  return vertices_[Find(P, /*MakeVertex=*/true, Created)];
}

uint32_t TSysWeldGrid::Place(const TVector3f& P) {
  bool created;
  return Find(P, /*MakeVertex=*/false, created);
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

void TSysWeldGrid::ReleaseSearch() {
  std::vector<TSubCell>().swap(subCells_);
  std::vector<uint32_t>().swap(next_);
  std::vector<TRecent>().swap(recent_);
  subCellCount_ = 0;
}

void TSysWeldGrid::MakeVertices() {
  ReleaseSearch();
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
  // What is left is ready for another mesh.
  cells_.clear();
  std::fill(cellSlots_.begin(), cellSlots_.end(), -1);
  lastCell_ = std::numeric_limits<size_t>::max();
  ReleaseSearch();
  subCells_.assign(1024, TSubCell{0, kNone, kNone});
  recent_.assign(kRecentSlots, TRecent{{0, 0, 0}, kNone});
  positions_.clear();
  vertices_.clear();
}
