#include "model/core/SysWeldGrid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <memory>

#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

// Up to this many points a unit cell is searched point by point, in one
// short run of memory; a crowded cell is searched by its fine cells.
constexpr size_t kShortCell = 64;

// Corners of a mesh come back within a few thousand facets of their first
// appearance; this many recent ones stay at hand.
constexpr size_t kRecentSlots = size_t(1) << 13;

// Fine cells are 2^-14 units wide (about six tolerances): a corner's reach
// crosses into a neighbour on an axis one time in three, and a mesh whose
// vertices lie farther apart than that puts about one point in a cell. A
// power of two, so that scaling a coordinate to its cell is exact and no
// fine cell reaches over a unit cell's border.
constexpr double kCellsPerUnit = double(1 << 14);
// Beyond this magnitude floats lie farther apart than any tolerance, so a
// match is the same float; such a coordinate's cell is named by its bits,
// which keeps the cell numbers in range.
constexpr double kFarCoordinate = double(int64_t(1) << 40);
constexpr int64_t kFarCells = int64_t(1) << 62;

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

inline bool Near(const TVector3f& a, const TVector3f& b, float Tolerance) {
  // The same single-precision test as TSysVertexList::FindNear.
  return std::fabs(a.X - b.X) < Tolerance && std::fabs(a.Y - b.Y) < Tolerance && std::fabs(a.Z - b.Z) < Tolerance;
}

inline bool SameBits(const TVector3f& a, const TVector3f& b) {
  return std::bit_cast<uint32_t>(a.X) == std::bit_cast<uint32_t>(b.X) &&
         std::bit_cast<uint32_t>(a.Y) == std::bit_cast<uint32_t>(b.Y) &&
         std::bit_cast<uint32_t>(a.Z) == std::bit_cast<uint32_t>(b.Z);
}

// The fine cell of a finite coordinate moved by Shift on its axis.
inline int64_t FineIndex(float c, double Shift) {
  if (std::fabs(c) >= kFarCoordinate) return kFarCells + OrderKey(std::bit_cast<uint32_t>(c));
  // The floor by truncation, exact below 2^54 in magnitude and with no call
  // to the library: every corner takes several.
  const double t = (double(c) + Shift) * kCellsPerUnit;
  const auto i = static_cast<int64_t>(t);
  return i - (t < static_cast<double>(i) ? 1 : 0);
}

inline uint64_t HashFine(const int64_t I[3]) {
  return Mix(static_cast<uint64_t>(I[0]) ^ Mix(static_cast<uint64_t>(I[1]) ^ Mix(static_cast<uint64_t>(I[2]))));
}

// Room for one more element, growing geometrically, so that the push that
// follows cannot fail.
template <class V>
void ReserveOneMore(V& v) {
  if (v.size() == v.capacity()) v.reserve(std::max<size_t>(16, v.capacity() * 2));
}

// A crowded unit cell is placed in blocks of about this many corners, whose
// points stay in the caches while the block's corners are placed.
constexpr double kBlockCorners = 4096;

// A block: its unit cell and its place in whole blocks on each axis.
struct TBlockKey {
  int64_t I[3];
  uint32_t Cell;
  bool operator==(const TBlockKey&) const = default;
};

inline uint64_t HashBlock(const TBlockKey& Key) { return HashFine(Key.I) ^ Mix(Key.Cell); }

// Numbers for blocks, in the order first met.
class TBlockNumbers {
 public:
  uint32_t Of(const TBlockKey& Key) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = HashBlock(Key) & mask;; i = (i + 1) & mask) {
      TSlot& s = slots_[i];
      if (s.Number == kEmpty) {
        s = TSlot{Key, count_};
        return count_++;
      }
      if (s.Key == Key) return s.Number;
    }
  }
  uint32_t Count() const { return count_; }

 private:
  static constexpr uint32_t kEmpty = std::numeric_limits<uint32_t>::max();
  struct TSlot {
    TBlockKey Key;
    uint32_t Number;
  };
  void Grow() {
    std::vector<TSlot> old(std::max<size_t>(64, slots_.size() * 2), TSlot{{{0, 0, 0}, 0}, kEmpty});
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const TSlot& s : old) {
      if (s.Number == kEmpty) continue;
      size_t i = HashBlock(s.Key) & mask;
      while (slots_[i].Number != kEmpty) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }
  std::vector<TSlot> slots_;
  uint32_t count_ = 0;
};

// A corner whose reach crosses the border of its block.
struct TEdgeCorner {
  TVector3f P;
  uint32_t Cell;
  uint32_t Block;
};

// Whether corners meet their positions again soon after, as a scan's facets
// written ring by ring do: one by one, such corners find the grid's tables
// in the cache already. Judged by the share of the first corners whose very
// position is in a small table of recent ones.
bool RepeatsSoon(const TVector3f* Corners, size_t Count) {
  constexpr size_t kSlots = size_t(1) << 14, kSample = size_t(1) << 17;
  std::vector<std::array<uint32_t, 3>> recent(kSlots, {0, 0, 0});
  std::vector<uint8_t> used(kSlots, 0);
  const size_t sample = std::min(Count, kSample);
  size_t hits = 0;
  for (size_t i = 0; i < sample; ++i) {
    const uint32_t bits[3] = {std::bit_cast<uint32_t>(Corners[i].X), std::bit_cast<uint32_t>(Corners[i].Y),
                              std::bit_cast<uint32_t>(Corners[i].Z)};
    const size_t slot = HashKey(bits) & (kSlots - 1);
    if (used[slot] && SameKey(recent[slot].data(), bits)) ++hits;
    recent[slot] = {bits[0], bits[1], bits[2]};
    used[slot] = 1;
  }
  return 3 * hits > sample;
}

// Items numbered from 0 (points, corners) by their fine cells: each cell's
// latest item, the others following through Next. Sized once for the
// items to come; it never grows, so that a slot stays where it is.
class TFineChains {
 public:
  static constexpr uint32_t kEnd = std::numeric_limits<uint32_t>::max();
  struct TSlot {
    int64_t Key[3];
    uint32_t Head;  // kEnd for an empty slot
  };
  void Reset(size_t Items) {
    size_t size = 16;
    while (size < 2 * Items) size <<= 1;
    slots_.assign(size, TSlot{{0, 0, 0}, kEnd});
    next_.clear();
  }
  // The slot of a fine cell, or the empty one where it goes.
  TSlot& SlotOf(const int64_t Key[3]) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = HashFine(Key) & mask;; i = (i + 1) & mask) {
      TSlot& s = slots_[i];
      if (s.Head == kEnd || (s.Key[0] == Key[0] && s.Key[1] == Key[1] && s.Key[2] == Key[2])) return s;
    }
  }
  // The next item, at the head of the chain of Slot, the slot of Key.
  uint32_t Link(TSlot& Slot, const int64_t Key[3]) {
    const auto item = static_cast<uint32_t>(next_.size());
    next_.push_back(Slot.Head);
    Slot = TSlot{{Key[0], Key[1], Key[2]}, item};
    return item;
  }
  uint32_t Next(uint32_t Item) const { return next_[Item]; }

 private:
  std::vector<TSlot> slots_;
  std::vector<uint32_t> next_;
};

inline void FineRange(const TVector3f& P, double Reach, int64_t From[3], int64_t To[3]) {
  const float c[3] = {P.X, P.Y, P.Z};
  for (int a = 0; a < 3; ++a) From[a] = FineIndex(c[a], -Reach), To[a] = FineIndex(c[a], Reach);
}

// Whether two corners of one unit cell in different blocks lie within the
// tolerance of each other. Only corners that reach over their block's
// border can; each position is looked at once.
bool NearAcrossBlocks(const std::vector<TEdgeCorner>& Edge, float Tolerance, double Reach) {
  constexpr uint32_t kEnd = TFineChains::kEnd;
  TFineChains chains;
  chains.Reset(Edge.size());
  std::vector<uint32_t> distinct;  // by chain item, the edge corner
  for (size_t e = 0; e < Edge.size(); ++e) {
    const TVector3f& p = Edge[e].P;
    const int64_t key[3] = {FineIndex(p.X, 0), FineIndex(p.Y, 0), FineIndex(p.Z, 0)};
    TFineChains::TSlot& slot = chains.SlotOf(key);
    bool seen = false;
    for (uint32_t q = slot.Head; q != kEnd && !seen; q = chains.Next(q)) seen = SameBits(Edge[distinct[q]].P, p);
    if (seen) continue;  // the same float bits lie in the same block
    chains.Link(slot, key);
    distinct.push_back(static_cast<uint32_t>(e));
  }
  for (uint32_t d : distinct) {
    const TEdgeCorner& e = Edge[d];
    int64_t from[3], to[3];
    FineRange(e.P, Reach, from, to);
    for (int64_t x = from[0]; x <= to[0]; ++x)
      for (int64_t y = from[1]; y <= to[1]; ++y)
        for (int64_t z = from[2]; z <= to[2]; ++z) {
          const int64_t key[3] = {x, y, z};
          for (uint32_t q = chains.SlotOf(key).Head; q != kEnd; q = chains.Next(q)) {
            const TEdgeCorner& o = Edge[distinct[q]];
            if (o.Cell == e.Cell && o.Block != e.Block && Near(o.P, e.P, Tolerance)) return true;
          }
        }
  }
  return false;
}

// Welds the corners of one block, all of one unit cell, by the grid's rule
// with tables of the block's own size, which stay in the caches: a corner
// takes the earliest made point of the block within the tolerance, one made
// at its very position at once, else makes a point.
class TBlockWeld {
 public:
  TBlockWeld(float Tolerance, double Reach) : tolerance_(Tolerance), reach_(Reach) {}

  // Point[k] is the number of corner k's point, numbered as made from 0;
  // Made(k) is told of each corner that makes one.
  template <class TMade>
  void Run(const TVector3f* P, size_t N, uint32_t* Point, TMade&& Made) {
    constexpr uint32_t kEnd = TFineChains::kEnd;
    chains_.Reset(N);  // no more points than corners
    positions_.clear();
    for (size_t k = 0; k < N; ++k) {
      const TVector3f& p = P[k];
      const int64_t key[3] = {FineIndex(p.X, 0), FineIndex(p.Y, 0), FineIndex(p.Z, 0)};
      TFineChains::TSlot& own = chains_.SlotOf(key);
      uint32_t best = kEnd;
      bool exact = false;
      for (uint32_t id = own.Head; id != kEnd; id = chains_.Next(id)) {
        if (SameBits(positions_[id], p)) {
          best = id;
          exact = true;
          break;
        }
        if (id < best && Near(positions_[id], p, tolerance_)) best = id;
      }
      if (!exact) {
        int64_t from[3], to[3];
        FineRange(p, reach_, from, to);
        for (int64_t x = from[0]; x <= to[0]; ++x)
          for (int64_t y = from[1]; y <= to[1]; ++y)
            for (int64_t z = from[2]; z <= to[2]; ++z) {
              const int64_t other[3] = {x, y, z};
              if (x == key[0] && y == key[1] && z == key[2]) continue;
              for (uint32_t id = chains_.SlotOf(other).Head; id != kEnd; id = chains_.Next(id))
                if (id < best && Near(positions_[id], p, tolerance_)) best = id;
            }
      }
      if (best == kEnd) {
        best = chains_.Link(own, key);
        positions_.push_back(p);
        Made(k);
      }
      Point[k] = best;
    }
  }

 private:
  float tolerance_;
  double reach_;
  TFineChains chains_;
  std::vector<TVector3f> positions_;
};

}  // namespace

TSysWeldGrid::TSysWeldGrid(float Tolerance, size_t ExpectedCorners)
    : tolerance_(Tolerance),
      // Two floats that pass the single-precision test differ by less than
      // the tolerance and one rounding step in exact arithmetic.
      reach_(double(Tolerance) * (1 + 1e-6)),
      recent_(kRecentSlots, TRecent{{0, 0, 0}, kNone}) {
  // Scans hold some tens of vertices a unit cell.
  cellSlots_.assign(PowerOfTwoAtLeast(ExpectedCorners / 64 + 16), kNone);
  // About one vertex for every six corners, most in a fine cell of their own.
  const size_t points = ExpectedCorners / 6 + 16;
  // The fine cells are sized when the first unit cell is split.
  fineSlots_ = PowerOfTwoAtLeast(2 * points);
  ResetFineCells(1024);
  positions_.reserve(points);
  vertices_.reserve(points);
  next_.reserve(points);
  cellOf_.reserve(points);
}

TSysWeldGrid::~TSysWeldGrid() {
  for (TSysVertex* v : vertices_) delete v;
}

uint32_t TSysWeldGrid::FindOrAddCell(const uint32_t Key[3]) {
  const size_t mask = cellSlots_.size() - 1;
  for (size_t i = HashKey(Key) & mask;; i = (i + 1) & mask) {
    const uint32_t c = cellSlots_[i];
    if (c == kNone) {
      cells_.push_back(TCell{{Key[0], Key[1], Key[2]}, 0, false, {}});
      cellSlots_[i] = static_cast<uint32_t>(cells_.size() - 1);
      if (cells_.size() * 2 > cellSlots_.size()) GrowCells();
      return static_cast<uint32_t>(cells_.size() - 1);
    }
    if (SameKey(cells_[c].Key, Key)) return c;
  }
}

uint32_t TSysWeldGrid::FindCell(const uint32_t Key[3]) const {
  const size_t mask = cellSlots_.size() - 1;
  for (size_t i = HashKey(Key) & mask;; i = (i + 1) & mask) {
    const uint32_t c = cellSlots_[i];
    if (c == kNone || SameKey(cells_[c].Key, Key)) return c;
  }
}

void TSysWeldGrid::GrowCells() {
  std::vector<uint32_t> slots(cellSlots_.size() * 2, kNone);
  const size_t mask = slots.size() - 1;
  for (size_t c = 0; c < cells_.size(); ++c) {
    size_t i = HashKey(cells_[c].Key) & mask;
    while (slots[i] != kNone) i = (i + 1) & mask;
    slots[i] = static_cast<uint32_t>(c);
  }
  cellSlots_.swap(slots);
}

TSysWeldGrid::TFineKey TSysWeldGrid::FineKeyOf(const TVector3f& P) {
  return TFineKey{{FineIndex(P.X, 0), FineIndex(P.Y, 0), FineIndex(P.Z, 0)}};
}

const TSysWeldGrid::TFineSlot& TSysWeldGrid::FineSlot(const TFineKey& Key, uint64_t Hash, const TVector3f& P,
                                                      bool Own) const {
  const size_t mask = fine_.size() - 1;
  for (size_t i = Hash & mask;; i = (i + 1) & mask) {
    const TFineSlot& s = fine_[i];
    if (s.Head == kNone || (Own && SameBits(s.Position, P)) || FineKeyOf(s.Position) == Key) return s;
  }
}

void TSysWeldGrid::ResetFineCells(size_t Slots) {
  fine_.assign(Slots, TFineSlot{{0, 0, 0}, kNone});
  occupied_.assign(Slots / 8, 0);
  fineCount_ = 0;
}

void TSysWeldGrid::GrowFineCells() {
  // The new tables are filled before they replace the old ones, so that a
  // failure leaves the grid as it was.
  std::vector<TFineSlot> slots(fine_.size() * 2, TFineSlot{{0, 0, 0}, kNone});
  std::vector<uint64_t> occupied(slots.size() / 8, 0);
  const size_t mask = slots.size() - 1;
  for (const TFineSlot& s : fine_) {
    if (s.Head == kNone) continue;
    const uint64_t hash = HashFine(FineKeyOf(s.Position).I);
    size_t i = hash & mask;
    while (slots[i].Head != kNone) i = (i + 1) & mask;
    slots[i] = s;
    const uint64_t bit = OccupiedBit(hash, occupied.size());
    occupied[bit >> 6] |= uint64_t(1) << (bit & 63);
  }
  fine_.swap(slots);
  occupied_.swap(occupied);
}

uint32_t TSysWeldGrid::Search(const TVector3f& P) const {
  const TFineKey own = FineKeyOf(P);
  const float c[3] = {P.X, P.Y, P.Z};
  int64_t from[3], to[3];
  for (int a = 0; a < 3; ++a) {
    // At most one neighbour each way: a fine cell is wider than twice the
    // reach.
    from[a] = FineIndex(c[a], -reach_);
    to[a] = FineIndex(c[a], reach_);
  }
  // P's unit cell, found only when a near point turns up.
  uint32_t cell[3] = {0, 0, 0};
  bool cellKnown = false;
  auto inCell = [&](const TVector3f& q) {
    if (!cellKnown) {
      cell[0] = CellBits(P.X), cell[1] = CellBits(P.Y), cell[2] = CellBits(P.Z);
      cellKnown = true;
    }
    return CellBits(q.X) == cell[0] && CellBits(q.Y) == cell[1] && CellBits(q.Z) == cell[2];
  };
  uint32_t best = kNone;
  // Walks one fine cell; true when it holds a point made at P itself, which
  // is then the answer: no earlier point was near P when it was made.
  auto walk = [&](const TFineKey& key, bool isOwn) {
    const uint64_t hash = HashFine(key.I);
    if (!MayHold(hash)) return false;
    const TFineSlot& slot = FineSlot(key, hash, P, isOwn);
    if (slot.Head == kNone) return false;
    const TVector3f* q = &slot.Position;
    for (uint32_t id = slot.Head; id != kNone; id = next_[id], q = id != kNone ? &positions_[id] : q) {
      if (SameBits(*q, P)) {
        best = id;
        return true;
      }
      // The earliest made match of P's own unit cell, whichever fine cell
      // it lies in; one across the unit cell's border does not weld.
      if (id < best && Near(*q, P, tolerance_) && inCell(*q)) best = id;
    }
    return false;
  };
  if (walk(own, /*isOwn=*/true)) return best;
  for (int64_t x = from[0]; x <= to[0]; ++x)
    for (int64_t y = from[1]; y <= to[1]; ++y)
      for (int64_t z = from[2]; z <= to[2]; ++z) {
        const TFineKey key{{x, y, z}};
        if (key != own && walk(key, /*isOwn=*/false)) return best;
      }
  return best;
}

void TSysWeldGrid::LinkIntoFine(uint32_t Id) {
  const TVector3f& p = positions_[Id];
  const TFineKey fine = FineKeyOf(p);
  const uint64_t hash = HashFine(fine.I);
  auto& slot = const_cast<TFineSlot&>(FineSlot(fine, hash, p, /*Own=*/true));
  if (slot.Head == kNone) {
    ++fineCount_;
    MarkHeld(hash);
  }
  next_[Id] = slot.Head;
  slot.Head = Id;
  slot.Position = p;
}

uint32_t TSysWeldGrid::Add(const TVector3f& P, uint32_t Cell, bool Finite) {
  if (positions_.size() >= kNone) throw EOutOfMemory("Too many vertices to weld");
  const uint32_t id = static_cast<uint32_t>(positions_.size());
  TCell& cell = cells_[Cell];
  // Room first, so that the point goes in whole or not at all.
  ReserveOneMore(positions_);
  ReserveOneMore(vertices_);
  ReserveOneMore(next_);
  ReserveOneMore(cellOf_);
  if (!cell.Split) ReserveOneMore(cell.Points);
  // A cell that grows past a short run is searched by its fine cells from
  // now on.
  const bool split = !cell.Split && cell.Points.size() + 1 > kShortCell;
  const size_t linked = cell.Split ? (Finite ? 1 : 0) : split ? cell.Points.size() + 1 : 0;
  if (linked > 0) {
    if (fineCount_ == 0 && fine_.size() < fineSlots_) ResetFineCells(fineSlots_);
    while ((fineCount_ + linked) * 2 > fine_.size()) GrowFineCells();
  }

  positions_.push_back(P);
  vertices_.push_back(nullptr);
  next_.push_back(kNone);
  cellOf_.push_back(Cell);
  ++cell.Count;
  if (!cell.Split) cell.Points.push_back(TPoint{P.X, P.Y, P.Z, id});
  if (split) {
    cell.Split = true;
    for (const TPoint& v : cell.Points)
      if (std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z)) LinkIntoFine(v.Id);
    std::vector<TPoint>().swap(cell.Points);
  } else if (cell.Split && Finite) {
    LinkIntoFine(id);
  }
  return id;
}

uint32_t TSysWeldGrid::Find(const TVector3f& P, bool MakeVertex, bool& Created) {
  // Corners are placed only while the search tables are there, and not
  // after PlaceAll, which keeps its points out of them.
  assert(!fine_.empty() && maker_.empty());
  Created = false;
  const bool finite = std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z);
  const uint32_t exact[3] = {std::bit_cast<uint32_t>(P.X), std::bit_cast<uint32_t>(P.Y), std::bit_cast<uint32_t>(P.Z)};
  TRecent& recent = recent_[HashKey(exact) & (kRecentSlots - 1)];
  if (finite && recent.Id != kNone && SameKey(recent.Key, exact)) return recent.Id;

  const uint32_t key[3] = {CellBits(P.X), CellBits(P.Y), CellBits(P.Z)};
  if (lastCell_ == kNone || !SameKey(cells_[lastCell_].Key, key)) lastCell_ = FindOrAddCell(key);
  const uint32_t cell = lastCell_;
  uint32_t found = kNone;
  if (!finite) {
  } else if (cells_[cell].Split) {
    found = Search(P);
  } else {
    // A short run of memory: the first match is the earliest made.
    for (const TPoint& v : cells_[cell].Points)
      if (Near(TVector3f{v.X, v.Y, v.Z}, P, tolerance_)) {
        found = v.Id;
        break;
      }
  }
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

void TSysWeldGrid::PlaceAll(const TVector3f* Corners, size_t Count, uint32_t* Points) {
  const bool finite = std::all_of(Corners, Corners + Count, [](const TVector3f& p) {
    return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z);
  });
  auto oneByOne = [&] {
    madeByBlocks_ = false;
    for (size_t i = 0; i < Count; ++i) Points[i] = Place(Corners[i]);
  };
  if (!positions_.empty() || !finite || Count >= kNone || RepeatsSoon(Corners, Count)) return oneByOne();

  // The unit cell of every corner, with each cell's corner count and box.
  TScratchVector<uint32_t> group(Count);
  struct TCellBox {
    size_t Corners = 0;
    float Lo[3], Hi[3];
    int Shift = -1;      // blocks of 2^Shift fine cells; -1: the cell is one group
    uint32_t Group = 0;  // the group of a cell that is one
  };
  std::vector<TCellBox> boxes;
  for (size_t i = 0; i < Count; ++i) {
    const TVector3f& p = Corners[i];
    const uint32_t key[3] = {CellBits(p.X), CellBits(p.Y), CellBits(p.Z)};
    if (lastCell_ == kNone || !SameKey(cells_[lastCell_].Key, key)) lastCell_ = FindOrAddCell(key);
    group[i] = lastCell_;
    if (boxes.size() < cells_.size()) boxes.resize(cells_.size());
    TCellBox& box = boxes[lastCell_];
    const float q[3] = {p.X, p.Y, p.Z};
    for (int a = 0; a < 3; ++a) {
      box.Lo[a] = box.Corners == 0 ? q[a] : std::min(box.Lo[a], q[a]);
      box.Hi[a] = box.Corners == 0 ? q[a] : std::max(box.Hi[a], q[a]);
    }
    ++box.Corners;
  }
  // A crowded cell is cut into blocks of about kBlockCorners corners (for a
  // surface through it), blocks a power of two of a unit wide, whole fine
  // cells; any other cell is one group.
  uint32_t groups = 0;
  std::vector<uint32_t> cellOfGroup;
  for (size_t c = 0; c < boxes.size(); ++c) {
    TCellBox& box = boxes[c];
    const double extent =
        std::max({double(box.Hi[0]) - box.Lo[0], double(box.Hi[1]) - box.Lo[1], double(box.Hi[2]) - box.Lo[2]});
    if (double(box.Corners) > kBlockCorners && extent > 0 && std::isfinite(extent)) {
      const double width = extent * std::sqrt(kBlockCorners / double(box.Corners));
      box.Shift = 14 - std::clamp(static_cast<int>(std::ceil(-std::log2(width))), 0, 14);
      madeByBlocks_ = true;
    } else {
      box.Group = groups++;
      cellOfGroup.push_back(static_cast<uint32_t>(c));
    }
  }
  // The group of every corner. Corners in different blocks may be welded
  // apart only when none lies near another, and only those whose reach
  // crosses their block's border can.
  std::vector<TEdgeCorner> edge;
  if (madeByBlocks_) {
    TBlockNumbers numbers;
    for (size_t i = 0; i < Count; ++i) {
      const uint32_t cell = group[i];
      const TCellBox& box = boxes[cell];
      if (box.Shift < 0) {
        group[i] = box.Group;
        continue;
      }
      const TVector3f& p = Corners[i];
      const float q[3] = {p.X, p.Y, p.Z};
      TBlockKey key;
      key.Cell = cell;
      bool reachesOut = false;
      for (int a = 0; a < 3; ++a) {
        key.I[a] = FineIndex(q[a], 0) >> box.Shift;
        reachesOut = reachesOut || (FineIndex(q[a], -reach_) >> box.Shift) != key.I[a] ||
                     (FineIndex(q[a], reach_) >> box.Shift) != key.I[a];
      }
      const uint32_t block = numbers.Of(key);
      if (block == cellOfGroup.size() - groups) cellOfGroup.push_back(cell);  // a new block
      group[i] = groups + block;
      if (reachesOut) edge.push_back(TEdgeCorner{p, cell, block});
    }
    groups += numbers.Count();
    if (NearAcrossBlocks(edge, tolerance_, reach_)) {
      // Near corners on both sides of a block's border: only their own
      // order welds them as the rule says.
      return oneByOne();
    }
    std::vector<TEdgeCorner>().swap(edge);
  } else {
    for (size_t i = 0; i < Count; ++i) group[i] = boxes[group[i]].Group;
  }
  std::vector<TCellBox>().swap(boxes);

  // The corners sorted by group, each group's in their own order.
  TScratchVector<size_t> from(size_t(groups) + 1, 0);
  for (uint32_t g : group) ++from[g + 1];
  for (size_t g = 0; g < groups; ++g) from[g + 1] += from[g];
  TScratchVector<uint32_t> order(Count);
  TScratchVector<TVector3f> sorted(Count);
  {
    TScratchVector<size_t> at(from.begin(), from.end() - 1);
    for (size_t i = 0; i < Count; ++i) {
      const size_t j = at[group[i]]++;
      order[j] = static_cast<uint32_t>(i);
      sorted[j] = Corners[i];
    }
  }
  TScratchVector<uint32_t>().swap(group);

  // Group by group. Within a cell the points are handed over in the order
  // of the corners that made them, as placing one by one would have made
  // them.
  maker_.reserve(positions_.capacity());
  TBlockWeld weld(tolerance_, reach_);
  TScratchVector<uint32_t> local;
  for (size_t g = 0; g < groups; ++g) {
    const size_t begin = from[g], n = from[g + 1] - begin;
    const uint32_t cell = cellOfGroup[g];
    const auto base = static_cast<uint32_t>(positions_.size());
    local.resize(n);
    weld.Run(sorted.data() + begin, n, local.data(), [&](size_t k) {
      positions_.push_back(sorted[begin + k]);
      vertices_.push_back(nullptr);
      cellOf_.push_back(cell);
      maker_.push_back(order[begin + k]);
      ++cells_[cell].Count;
    });
    for (size_t k = 0; k < n; ++k) Points[order[begin + k]] = base + local[k];
  }
}

uint32_t TSysWeldGrid::Place(const TVector3f& P) {
  bool created;
  return Find(P, /*MakeVertex=*/false, created);
}

std::vector<uint32_t> TSysWeldGrid::HandOverOrder() const {
  std::vector<uint32_t> cells(cells_.size());
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<uint32_t>(i);
  std::sort(cells.begin(), cells.end(), [&](uint32_t a, uint32_t b) {
    const uint32_t* ka = cells_[a].Key;
    const uint32_t* kb = cells_[b].Key;
    for (int axis = 2; axis >= 0; --axis)
      if (ka[axis] != kb[axis]) return OrderKey(ka[axis]) < OrderKey(kb[axis]);
    return false;
  });
  // Each cell's points start where the cells before it end; taken in the
  // order made, they keep that order within their cell.
  std::vector<size_t> at(cells_.size());
  size_t total = 0;
  for (uint32_t c : cells) {
    at[c] = total;
    total += cells_[c].Count;
  }
  std::vector<uint32_t> order(positions_.size());
  if (!madeByBlocks_) {
    for (size_t id = 0; id < positions_.size(); ++id) order[at[cellOf_[id]]++] = static_cast<uint32_t>(id);
  } else {
    // A crowded cell's points were made block by block; taken in the order
    // of the corners that made them, they come as placing the corners one
    // by one would have made them.
    assert(maker_.size() == positions_.size());
    std::vector<uint32_t> byMaker(static_cast<size_t>(*std::max_element(maker_.begin(), maker_.end())) + 1, kNone);
    for (size_t id = 0; id < maker_.size(); ++id) byMaker[maker_[id]] = static_cast<uint32_t>(id);
    for (uint32_t id : byMaker)
      if (id != kNone) order[at[cellOf_[id]]++] = id;
  }
  return order;
}

TScratchVector<uint32_t> TSysWeldGrid::HandOverPlaces() const {
  const std::vector<uint32_t> order = HandOverOrder();
  TScratchVector<uint32_t> places(order.size());
  for (size_t k = 0; k < order.size(); ++k) places[order[k]] = static_cast<uint32_t>(k);
  return places;
}

void TSysWeldGrid::ReleaseSearch() {
  std::vector<TFineSlot>().swap(fine_);
  std::vector<uint64_t>().swap(occupied_);
  std::vector<uint32_t>().swap(next_);
  std::vector<TRecent>().swap(recent_);
  fineCount_ = 0;
}

void TSysWeldGrid::MakeVertices() {
  ReleaseSearch();
  for (uint32_t id : HandOverOrder())
    if (vertices_[id] == nullptr) vertices_[id] = new TSysVertex(positions_[id]);
}

void TSysWeldGrid::MoveInto(TSysVertexList& List) {
  for (uint32_t id : HandOverOrder()) {
    List.Append(vertices_[id]);
    vertices_[id] = nullptr;
  }
  // What is left is ready for another mesh.
  cells_.clear();
  std::fill(cellSlots_.begin(), cellSlots_.end(), kNone);
  lastCell_ = kNone;
  ReleaseSearch();
  ResetFineCells(1024);
  recent_.assign(kRecentSlots, TRecent{{0, 0, 0}, kNone});
  positions_.clear();
  vertices_.clear();
  cellOf_.clear();
  maker_.clear();
  madeByBlocks_ = false;
}
