/*
 * Sorts item pointers into cubic cells and answers collections by walking the cells a shape
 * touches. Init settles the cell range and picks a flat table or one of bricks; after that one
 * linear index stands for a cell in both. Single entries and removals end in AddToCellAt and
 * RemoveFromCellAt, which keep slots, block counts, block boxes and counters in step, while
 * BulkAddRefs fills an empty grid in one pass. Item keys must be chosen before the first entry, as
 * the cell layout depends on them. Collections run through the descendant's CollectCell and finish
 * in EndCollection.
 */
#include "model/search/puSearchCubeUnit.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "model/search/TriangleCellsUnit.h"
#include "platform/Rounding.h"

namespace {

constexpr int64_t kSearchCubePoolBlock = 524288;

}  // namespace

uint64_t TSearchCube3D::NewIdentity() {
  // Relaxed order is enough: the number has to be unique, but it orders no other memory between
  // threads.
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

TSearchCube3D::TSearchCube3D() = default;

TSearchCube3D::TSearchCube3D(float MinX, float MinY, float MinZ, float MaxX, float MaxY, float MaxZ, float ACellSize) {
  Init(MinX, MinY, MinZ, MaxX, MaxY, MaxZ, ACellSize);
}

TSearchCube3D::TSearchCube3D(const TpuBoundBox3f& Box, float ACellSize) {
  Init(Box.MinX, Box.MinY, Box.MinZ, Box.MaxX, Box.MaxY, Box.MaxZ, ACellSize);
}

// Leaves the grid without cells, but with its cell size set, when the box cannot be gridded.
// Otherwise the cells run from the floor of the lower side to the ceiling of the upper: a cell
// size of 2 over X from 1 to 5 gives 0.5 to 2.5 in grid units, so cells 0 to 3.
void TSearchCube3D::Init(float MinX, float MinY, float MinZ, float MaxX, float MaxY, float MaxZ, float ACellSize) {
  InvCellSize = ACellSize < 1e-5f ? 1.0f : 1.0f / ACellSize;
  // Taken back from the inverse, so that the two fields agree even where the division rounds.
  CellSize = 1.0f / InvCellSize;
  // Written as a negated test so that a NaN side is turned away along with an inverted box.
  if (!(MaxX >= MinX && MaxY >= MinY && MaxZ >= MinZ)) return;
  // Floor and ceiling rather than rounding: the rounded cell of a point inside the box then lies
  // within the range on either side.
  auto lo = [&](float v) { return WrapToInt32(FloorToInt(v * InvCellSize)); };
  auto hi = [&](float v) { return WrapToInt32(CeilToInt(v * InvCellSize)); };
  // Both box types take minimum and maximum axis by axis, unlike this method's own parameters.
  CellBox = std::make_unique<TpuBoundBox3i>(lo(MinX), hi(MaxX), lo(MinY), hi(MaxY), lo(MinZ), hi(MaxZ));
  Bounds = std::make_unique<TpuBoundBox3f>(MinX, MaxX, MinY, MaxY, MinZ, MaxZ);
  NX_ = CellBox->SizeX();
  NY_ = CellBox->SizeY();
  NZ_ = CellBox->SizeZ();
  // Rounds up, so a partly filled last brick counts: 9 cells need (9 + 7) >> 3 = 2 bricks.
  auto bricks = [](int32_t n) { return (int64_t(n) + kBrickMask) >> kBrickBits; };
  const bool sized = NX_ > 0 && NY_ > 0 && NZ_ > 0;
  // Worked out in double, because the product of three 32-bit counts can pass the range of
  // int64_t.
  const double cells = double(NX_) * NY_ * NZ_;
  const double brickCount = double(bricks(NX_)) * bricks(NY_) * bricks(NZ_);
  if (!sized || (cells > double(kDenseCellLimit) && brickCount > double(kMaxBricks))) {
    // Index bounds beyond 32 bits, or a table too large even in bricks: no
    // grid can be made over such a box.
    CellBox.reset();
    Bounds.reset();
    return;
  }
  const int32_t n[3] = {NX_, NY_, NZ_};
  // Blocks per axis, rounded up: 5 cells make (5 + 3) >> 2 = 2. Needed for bricked grids too,
  // where the far search ends its shells by these counts.
  for (int a = 0; a < 3; ++a) NB_[a] = (n[a] + (1 << kBlockBits) - 1) >> kBlockBits;
  Lo_[0] = CellBox->MinX;
  Lo_[1] = CellBox->MinY;
  Lo_[2] = CellBox->MinZ;
  // A cube of 161 cells a side (4173281) still gets the flat table; one of 162 (4251528) passes
  // the limit of 4194304 and gets bricks.
  if (cells <= double(kDenseCellLimit)) {
    // X runs fastest, its stride staying 1, so cells that are neighbours along X are neighbours in
    // the table.
    Stride_[1] = NX_;
    Stride_[2] = int64_t(NX_) * NY_;
    Cells.assign(static_cast<size_t>(int64_t(NX_) * NY_ * NZ_), nullptr);
    BlockCells_.assign(static_cast<size_t>(int64_t(NB_[0]) * NB_[1] * NB_[2]), 0);
    InUse_.assign((Cells.size() + 63) / 64, 0);
    BlockBoxes_.assign(BlockCells_.size(), TBlockBox{});
  } else {
    Bricked_ = true;
    const int64_t brickCells = int64_t(1) << kBrickCellBits;
    // Brick strides are multiples of 512, which leaves the low nine bits of an index for the place
    // within the brick. Cell offset (9, 2, 0) lies in the second brick along X at local place 1 +
    // 2 * 8 = 17, so its index is 512 + 17 = 529.
    BrickStride_[0] = brickCells;
    BrickStride_[1] = bricks(NX_) * brickCells;
    BrickStride_[2] = bricks(NX_) * bricks(NY_) * brickCells;
    Bricks_.resize(static_cast<size_t>(bricks(NX_) * bricks(NY_) * bricks(NZ_)));
  }
  Pool = std::make_unique<TStaticMemoryManager>(kSearchCubePoolBlock, kSearchCubePoolBlock, false);
}

// The body runs before the members are destroyed, so Pool still holds the pooled blocks while
// ClearCells reads their Heap field.
TSearchCube3D::~TSearchCube3D() { ClearCells(); }

// One of the two tables is empty, so running over both covers either kind of grid. The slot is
// passed by reference, which lets the visitor null it.
template <class Visit>
void TSearchCube3D::ForEachSlot(Visit&& visit) {
  for (TSearchCubeCell*& c : Cells) visit(c);
  for (auto& brick : Bricks_)
    if (brick)
      for (TSearchCubeCell*& c : brick->Cells) visit(c);
}

// Makes a missing brick, so code that only looks uses CellAtIndex instead. The reference survives
// the making of other bricks: Bricks_ keeps its size after Init and each brick is its own
// allocation.
TSearchCubeCell*& TSearchCube3D::SlotAt(int64_t N) {
  if (!Bricked_) return Cells[static_cast<size_t>(N)];
  auto& brick = Bricks_[static_cast<size_t>(N >> kBrickCellBits)];
  if (!brick) brick = std::make_unique<TBrick>();
  return brick->Cells[static_cast<size_t>(N & kBrickCellMask)];
}

// Empties the grid but keeps its range, table kind and key settings. With RefCount_ back at zero,
// KeepItemKeys and the one-pass bulk build are open again.
void TSearchCube3D::ClearCells() {
  ForEachSlot([&](TSearchCubeCell*& c) {
    if (c) FreeCell(c);
    c = nullptr;
  });
  // A brick holds bare pointers and frees no cell itself, so this has to follow the loop above.
  for (auto& brick : Bricks_) brick.reset();
  std::fill(BlockCells_.begin(), BlockCells_.end(), 0);
  std::fill(InUse_.begin(), InUse_.end(), 0);
  std::fill(BlockBoxes_.begin(), BlockBoxes_.end(), TBlockBox{});
  RefCount_ = 0;
  ++Changes_;
}

// In a bricked grid the cell's brick must exist already, as it is dereferenced without a test; the
// callers have gone through SlotAt first.
std::pair<uint8_t*, TSearchCube3D::TBlockBox*> TSearchCube3D::BlockOf(int64_t N) {
  if (Bricked_) {
    // Local cell index x + 8 y + 64 z; the block of a brick is one bit per axis.
    const int64_t local = N & kBrickCellMask;
    // Each shift drops an axis's block bit straight into its place in the number. Cell (5, 2, 4)
    // has local index 5 + 16 + 256 = 277 and gets 1 from x, 0 from y and 4 from z: block 5.
    const int block = int((local >> kBlockBits) & 1) | int((local >> (kBrickBits + kBlockBits - 1)) & 2) |
                      int((local >> (2 * kBrickBits + kBlockBits - 2)) & 4);
    TBrick& brick = *Bricks_[static_cast<size_t>(N >> kBrickCellBits)];
    return {&brick.Blocks[block], &brick.Boxes[block]};
  }
  // Undoes the linear index: with 10 by 6 cells per layer, 137 gives i = 7, rest = 13, then j = 1
  // and k = 2.
  const int64_t i = N % NX_, rest = N / NX_;
  const int64_t j = rest % NY_, k = rest / NY_;
  const size_t block =
      static_cast<size_t>(((k >> kBlockBits) * NB_[1] + (j >> kBlockBits)) * NB_[0] + (i >> kBlockBits));
  return {&BlockCells_[block], &BlockBoxes_[block]};
}

// To be called exactly once when a slot goes from nil to a block and once when it goes back, or
// the block's count drifts. A full block counts 64 cells, which fits the byte.
void TSearchCube3D::NoteCellInUse(int64_t N, int Delta) {
  if (!Bricked_) {
    // Cell 137 is bit 9 of word 2.
    const uint64_t bit = uint64_t(1) << (N & 63);
    uint64_t& word = InUse_[static_cast<size_t>(N >> 6)];
    word = Delta > 0 ? word | bit : word & ~bit;
  }
  auto [count, box] = BlockOf(N);
  *count = static_cast<uint8_t>(*count + Delta);
  // Apart from ClearCells this is where a box gets smaller; while a block keeps a cell in use, its
  // box only grows.
  if (*count == 0) *box = TBlockBox{};
}

namespace {

// std::nextafter towards -Limit and towards +Limit, inline for the values
// inside the limits, where it is one step of the bit pattern.
inline float StepDown(float V, float Limit) {
  // The negated comparison also sends NaN to nextafter.
  if (!(V > -Limit)) return std::nextafter(V, -Limit);
  // Zero needs its own answer: taking one from the bits of +0 would wrap round to a NaN pattern.
  // The comparison catches -0 as well.
  if (V == 0) return -std::numeric_limits<float>::denorm_min();
  const auto bits = std::bit_cast<uint32_t>(V);
  // A float's bits grow with its magnitude, so going down means one less for a positive value and
  // one more for a negative one: 1.0 is 0x3F800000 and steps to 0x3F7FFFFF, -1.0 is 0xBF800000 and
  // steps to 0xBF800001.
  return std::bit_cast<float>(V > 0 ? bits - 1 : bits + 1);
}
inline float StepUp(float V, float Limit) {
  if (!(V < Limit)) return std::nextafter(V, Limit);
  if (V == 0) return std::numeric_limits<float>::denorm_min();
  const auto bits = std::bit_cast<uint32_t>(V);
  return std::bit_cast<float>(V > 0 ? bits + 1 : bits - 1);
}

// Grows the box Min Max by the sphere of centre (X, Y, Z) and radius R, its
// sides rounded outwards so that the box never cuts into it (a point for R
// of 0).
inline void GrowSphereBox(float* Min, float* Max, float X, float Y, float Z, float R, float Limit) {
  const float p[3] = {X, Y, Z};
  for (int a = 0; a < 3; ++a) {
    // The subtraction rounds to the nearest float, which may fall inside the sphere; one step
    // outwards makes up for that.
    const float lo = R > 0 ? StepDown(p[a] - R, Limit) : p[a];
    const float hi = R > 0 ? StepUp(p[a] + R, Limit) : p[a];
    Min[a] = std::min(Min[a], lo);
    Max[a] = std::max(Max[a], hi);
  }
}

}  // namespace

// A search passes over a block by this box alone, so each item entered has to be covered. Keys may
// be null when fewer than three keys are kept.
void TSearchCube3D::GrowBlockBox(int64_t N, const float* Keys) {
  TBlockBox& box = *BlockOf(N).second;
  if (KeyCount_ < 3) {
    // Nothing tells where the items lie.
    for (int a = 0; a < 3; ++a) {
      box.Min[a] = -kNoBox;
      box.Max[a] = kNoBox;
    }
    return;
  }
  // Three keys are taken as a point; from the fourth on, that key is the radius.
  GrowSphereBox(box.Min, box.Max, Keys[0], Keys[1], Keys[2], KeyCount_ >= 4 ? Keys[3] : 0.0f, kNoBox);
}

void TSearchCube3D::KeepItemKeys(int Count, int Grouped) {
  // The key counts fix where each key lies in a block, so changing them under filled cells would
  // make old blocks be read wrongly. The call is then ignored without notice.
  if (RefCount_ != 0) return;
  KeyCount_ = std::clamp(Count, 0, kMaxKeys);
  // Clamped after KeyCount_, as the grouped keys are a part of it: asking for 20 keys with 15
  // grouped gives 13 and 13.
  GroupedKeys_ = std::clamp(Grouped, 0, KeyCount_);
}

void TSearchCube3D::ItemKeys(const void*, float* Keys) const { std::fill(Keys, Keys + kMaxKeys, 0.0f); }

// ---------------------------------------------------------------------------
// Cell blocks

size_t TSearchCube3D::CellBytes(int32_t Capacity) const {
  size_t bytes = sizeof(TSearchCubeCell) + size_t(Capacity) * sizeof(void*);
  // Grouped keys take whole groups of four slots.
  const size_t groups = (size_t(Capacity) + 3) / 4;
  bytes += (size_t(Capacity) * size_t(KeyCount_ - GroupedKeys_) + groups * 4 * size_t(GroupedKeys_)) * sizeof(float);
  // Rounded up to 8 bytes, since the bulk build lays blocks end to end and the next one's pointers
  // must stay aligned.
  return (bytes + 7) & ~size_t(7);
}

// Items and keys are left unset; Count says how many slots may be read.
TSearchCubeCell* TSearchCube3D::NewCell(int32_t Capacity) {
  const size_t bytes = CellBytes(Capacity);
  TSearchCubeCell* c;
  // The pool is used only while it is the thread of allocation's current manager; otherwise the
  // block is a heap one and marked so for FreeCell.
  if (Pool && CurrentStaticMemoryManager() == Pool.get()) {
    c = static_cast<TSearchCubeCell*>(Pool->Alloc(bytes));
    c->Heap = 0;
  } else {
    c = static_cast<TSearchCubeCell*>(::operator new(bytes));
    c->Heap = 1;
  }
  c->Count = 0;
  c->Capacity = Capacity;
  c->Reserved = 0;
  return c;
}

void TSearchCube3D::FreeCell(TSearchCubeCell* Cell) {
  // A pooled block is merely dropped here: its memory stays with the pool.
  if (Cell->Heap) ::operator delete(Cell);
}

int64_t TSearchCube3D::CellIndexOf(int32_t I, int32_t J, int32_t K) const {
  // HasCells must come first, as CellBox is null in a grid without cells.
  if (!HasCells() || !CellBox->Contains(I, J, K)) return -1;
  return AxisPart(0, I) + AxisPart(1, J) + AxisPart(2, K);
}

void TSearchCube3D::AddToCellAt(int64_t Index, void* Item) {
  // A reference to the table's slot, so the assignments to cell below store the new block in the
  // table.
  TSearchCubeCell*& cell = SlotAt(Index);
  if (cell && !AllowDuplicates) {
    void* const* items = cell->Items();
    // The duplicate test reads through the whole cell and returns before any counter or box has
    // changed.
    for (int32_t n = 0; n < cell->Count; ++n)
      if (items[n] == Item) return;
  }
  if (!cell) {
    // Capacity starts at 2 and doubles when full: 2, 4, 8 and so on.
    cell = NewCell(2);
    NoteCellInUse(Index, 1);
  } else if (cell->Count == cell->Capacity) {
    // The block cannot be copied in one piece: where the keys start depends on Capacity, so items
    // and each plain key move separately.
    TSearchCubeCell* grown = NewCell(cell->Capacity * 2);
    grown->Count = cell->Count;
    std::memcpy(grown->Items(), cell->Items(), sizeof(void*) * size_t(cell->Count));
    const int plain = KeyCount_ - GroupedKeys_;
    for (int k = 0; k < plain; ++k) std::memcpy(grown->Key(k), cell->Key(k), sizeof(float) * size_t(cell->Count));
    // Grouped keys are copied by whole groups, unused slots included: 5 items take 2 groups, or 8
    // slots per key. CellBytes has rounded the room up to match.
    if (GroupedKeys_)
      std::memcpy(grown->Key(plain), cell->Key(plain),
                  sizeof(float) * ((size_t(cell->Count) + 3) / 4) * 4 * size_t(GroupedKeys_));
    FreeCell(cell);
    cell = grown;
  }
  cell->Items()[cell->Count] = Item;
  float keys[kMaxKeys] = {};
  if (KeyCount_) {
    ItemKeys(Item, keys);
    cell->SetKeys(cell->Count, keys, KeyCount_, GroupedKeys_);
  }
  ++cell->Count;
  ++RefCount_;
  ++Changes_;
  // Comes after the cell's slot and brick exist, since BlockOf relies on the brick.
  GrowBlockBox(Index, keys);
}

// Takes out one reference, so a duplicate entered earlier stays. Item is only compared, not read.
bool TSearchCube3D::RemoveFromCellAt(int64_t Index, const void* Item) {
  // Looked up without SlotAt first, so that a removal from an untouched region makes no brick.
  if (!CellAtIndex(Index)) return false;
  TSearchCubeCell*& cell = SlotAt(Index);
  void** items = cell->Items();
  // The first reference in list order is the newest slot.
  int32_t found = cell->Count - 1;
  while (found >= 0 && items[found] != Item) --found;
  if (found < 0) return false;
  const int32_t last = cell->Count - 1;
  // The last slot fills the hole: a, b, c, d without b becomes a, d, c. The keys have to move
  // along with the item.
  items[found] = items[last];
  cell->CopyKeys(last, found, KeyCount_, GroupedKeys_);
  --cell->Count;
  --RefCount_;
  ++Changes_;
  // An empty block must not stay in the table, because CellInUseAt takes a filled slot or a set
  // bit as proof of items.
  if (cell->Count == 0) {
    FreeCell(cell);
    cell = nullptr;
    NoteCellInUse(Index, -1);
  }
  return true;
}

void TSearchCube3D::BulkAdd(const std::vector<int64_t>& Cell, TNextBulkItem Next, void* Context) {
  // The pass asks for items and keys in reference order only (passing over
  // skipped ones), so the source is stepped up to the reference asked for.
  float keys[kMaxKeys] = {};
  void* item = nullptr;
  size_t taken = 0;
  // Asking for the item and then the keys of one reference steps the source once: after reference
  // 4, taken is 5, so asking for 7 calls Next for 5, 6 and 7, and asking again calls nothing.
  auto take = [&](size_t r) {
    for (; taken <= r; ++taken) Next(Context, item, keys);
  };
  BulkAddRefs(
      Cell.size(), [&](size_t r) { return Cell[r]; },
      [&](size_t r) {
        take(r);
        return item;
      },
      [&](size_t r) -> const float* {
        take(r);
        return KeyCount_ ? keys : nullptr;
      });
}

void TSearchCube3D::BulkAdd(const TBulkRefs& Refs) {
  // An item's references follow one another, so its keys are worked out
  // once, when its first reference is entered: a kept array of every item's
  // keys would be tens of megabytes of fresh pages on a large mesh.
  float keys[kMaxKeys] = {};
  // Stands for no owner yet, so the first reference works out its keys.
  uint32_t keysOwner = UINT32_MAX;
  BulkAddRefs(
      Refs.Cells.size(), [&](size_t r) { return Refs.Cells[r]; }, [&](size_t r) { return Refs.Items[Refs.Owners[r]]; },
      [&](size_t r) -> const float* {
        if (!KeyCount_) return nullptr;
        if (const uint32_t owner = Refs.Owners[r]; owner != keysOwner) {
          ItemKeys(Refs.Items[owner], keys);
          keysOwner = owner;
        }
        return keys;
      });
}

// Counts the references per cell, makes each block at its exact size, fills the blocks in
// reference order and then derives the block boxes. In this pass no duplicate test is made, and
// cellOf is asked several times for a reference, so it has to give the same answer each time.
template <class CellOf, class ItemOf, class KeysOf>
void TSearchCube3D::BulkAddRefs(size_t N, CellOf&& cellOf, ItemOf&& itemOf, KeysOf&& keysOf) {
  if (RefCount_ != 0) {
    // Not empty: one reference at a time keeps the order and the checks.
    for (size_t r = 0; r < N; ++r)
      if (cellOf(r) >= 0) AddToCellAt(cellOf(r), itemOf(r));
    return;
  }
  // The references per cell, in cell order: a count per cell for a dense
  // table, the sorted indices in use for a bricked one.
  std::vector<std::pair<int64_t, int32_t>> counts;
  int64_t refs = 0;
  // For a dense table: each cell's place in Counts, whose box the
  // references grow as they are entered (below).
  std::vector<int32_t> perCell;
  if (!Bricked_) {
    perCell.assign(Cells.size(), 0);
    for (size_t r = 0; r < N; ++r)
      if (const int64_t c = cellOf(r); c >= 0) ++perCell[static_cast<size_t>(c)];
    for (size_t c = 0; c < perCell.size(); ++c)
      if (perCell[c] > 0) {
        counts.push_back({int64_t(c), perCell[c]});
        // From here on the entry is a place in counts and no longer a number of references. Counts
        // of 0, 3, 0, 2 give the pairs (1, 3) and (3, 2), with entry 1 becoming 0 and entry 3
        // becoming 1. Unused cells keep 0 but are not asked for.
        perCell[c] = static_cast<int32_t>(counts.size() - 1);
      }
  } else {
    std::vector<int64_t> used;
    used.reserve(N);
    for (size_t r = 0; r < N; ++r)
      if (const int64_t c = cellOf(r); c >= 0) used.push_back(c);
    // Sorting brings equal indices together, so each run becomes one pair and the pairs come out
    // in cell order.
    std::sort(used.begin(), used.end());
    for (int64_t c : used)
      if (!counts.empty() && counts.back().first == c)
        ++counts.back().second;
      else
        counts.push_back({c, 1});
  }
  size_t total = 0;
  for (const auto& [c, count] : counts) {
    total += CellBytes(count);
    refs += count;
  }
  // Every reference was skipped: nothing is made and Changes_ stays.
  if (total == 0) return;
  // One piece for every block, in cell order, so neighbouring cells along X
  // lie side by side in memory.
  const bool pooled = Pool && CurrentStaticMemoryManager() == Pool.get();
  uint8_t* memory = static_cast<uint8_t*>(pooled ? Pool->Alloc(total) : nullptr);
  for (const auto& [c, count] : counts) {
    TSearchCubeCell* cell;
    if (memory) {
      cell = reinterpret_cast<TSearchCubeCell*>(memory);
      memory += CellBytes(count);
      // The block is a part of the shared piece, so it must not be freed by itself.
      cell->Heap = 0;
      cell->Count = 0;
      cell->Capacity = count;
      cell->Reserved = 0;
    } else {
      cell = NewCell(count);
    }
    // SlotAt has to precede NoteCellInUse, as it makes the brick whose block count is raised.
    SlotAt(c) = cell;
    NoteCellInUse(c, 1);
  }
  // References come in item order and land in cells all over the grid, so
  // each would wait for its cell's memory: the cell table's entry, the
  // cell's header and then its next slot are asked for ahead, in three
  // stages.
  constexpr size_t kAhead = 8;
  const int plain = KeyCount_ - GroupedKeys_;
  auto askEntry = [&](size_t r) {
    if (const int64_t c = r < N ? cellOf(r) : -1; c >= 0 && !Bricked_) __builtin_prefetch(&Cells[size_t(c)]);
  };
  auto askHeader = [&](size_t r) {
    if (const int64_t c = r < N ? cellOf(r) : -1; c >= 0) __builtin_prefetch(CellAtIndex(c), 1);
  };
  auto askSlot = [&](size_t r) {
    const int64_t c = r < N ? cellOf(r) : -1;
    if (c < 0) return;
    TSearchCubeCell* cell = CellAtIndex(c);
    // The count as it stands now: references entered in between may fill this slot first, in which
    // case only the hint is off.
    const int32_t n = cell->Count;
    __builtin_prefetch(cell->Items() + n, 1);
    for (int k = 0; k < plain; ++k) __builtin_prefetch(cell->Key(k) + n, 1);
    if (GroupedKeys_) {
      const char* group = reinterpret_cast<const char*>(cell->Group(plain, GroupedKeys_, n & ~3, 0));
      for (size_t at = 0; at < size_t(GroupedKeys_) * 4 * sizeof(float); at += 64) __builtin_prefetch(group + at, 1);
    }
  };
  // The references' spheres grow their cell's box while the keys are at
  // hand, rather than in a second pass that reads every cell again: the
  // boxes are minima and maxima, so the order does not matter.
  const bool cellBoxes = !Bricked_ && KeyCount_ >= 3;
  std::vector<TBlockBox> boxes(cellBoxes ? counts.size() : 0);
  // The main loop asks 24, 16 and 8 references ahead, so the first 24 entries, 16 headers and 8
  // slots are asked for here.
  for (size_t r = 0; r < 3 * kAhead; ++r) {
    askEntry(r);
    if (r < 2 * kAhead) askHeader(r);
    if (r < kAhead) askSlot(r);
  }
  for (size_t r = 0; r < N; ++r) {
    askEntry(r + 3 * kAhead);
    askHeader(r + 2 * kAhead);
    askSlot(r + kAhead);
    const int64_t c = cellOf(r);
    if (c < 0) continue;
    TSearchCubeCell* cell = CellAtIndex(c);
    cell->Items()[cell->Count] = itemOf(r);
    const float* keys = keysOf(r);
    if (KeyCount_) cell->SetKeys(cell->Count, keys, KeyCount_, GroupedKeys_);
    // Count also picks the next free slot, and it ends equal to Capacity because the counting pass
    // used the same cellOf.
    ++cell->Count;
    if (cellBoxes) {
      TBlockBox& box = boxes[static_cast<size_t>(perCell[static_cast<size_t>(c)])];
      GrowSphereBox(box.Min, box.Max, keys[0], keys[1], keys[2], KeyCount_ >= 4 ? keys[3] : 0.0f, kNoBox);
    }
  }
  // The blocks' boxes from the cells' boxes, or else cell by cell from the
  // keys as they now lie side by side: the same boxes as one growth per
  // reference, without a block look-up for each.
  if (cellBoxes) {
    for (size_t n = 0; n < counts.size(); ++n) {
      TBlockBox& block = *BlockOf(counts[n].first).second;
      for (int a = 0; a < 3; ++a) {
        block.Min[a] = std::min(block.Min[a], boxes[n].Min[a]);
        block.Max[a] = std::max(block.Max[a], boxes[n].Max[a]);
      }
    }
    // Set once for the whole pass, and Changes_ goes up by one however many references came in.
    RefCount_ = refs;
    ++Changes_;
    StatsValid = false;
    return;
  }
  for (const auto& [c, count] : counts) {
    const TSearchCubeCell& cell = *CellAtIndex(c);
    if (KeyCount_ < 3) {
      // Without three keys the block simply gets the box of the whole space, so no key needs
      // reading.
      GrowBlockBox(c, nullptr);
      continue;
    }
    TBlockBox& box = *BlockOf(c).second;
    const float *x = cell.Key(0), *y = cell.Key(1), *z = cell.Key(2), *r = KeyCount_ >= 4 ? cell.Key(3) : nullptr;
    for (int32_t n = 0; n < cell.Count; ++n) GrowSphereBox(box.Min, box.Max, x[n], y[n], z[n], r ? r[n] : 0.0f, kNoBox);
  }
  RefCount_ = refs;
  ++Changes_;
  StatsValid = false;
}

void TSearchCube3D::ReserveTriangleRefs(TBulkRefs& Refs, int64_t Count) const {
  // A negative Count reserves nothing.
  const auto n = size_t(std::max<int64_t>(Count, 0));
  Refs.Items.reserve(n);
  Refs.Cells.reserve(2 * n);
  Refs.Owners.reserve(2 * n);
}

// Reads the grid's range but changes nothing in it; the references wait in Refs until BulkAdd. The
// item is listed even when the grid has no cells.
void TSearchCube3D::AppendTriangleRefs(const TVector3f& A, const TVector3f& B, const TVector3f& C, void* Item,
                                       TBulkRefs& Refs) const {
  // Taken before the push, so it is the place the item is about to get.
  const auto owner = static_cast<uint32_t>(Refs.Items.size());
  Refs.Items.push_back(Item);
  if (!HasCells()) return;
  ForEachOverlappedCell(*CellBox, ToGridF(A), ToGridF(B), ToGridF(C), [&](int32_t i, int32_t j, int32_t k) {
    Refs.Cells.push_back(CellIndexOf(i, j, k));
    Refs.Owners.push_back(owner);
  });
}

// ---------------------------------------------------------------------------
// Cell level

void TSearchCube3D::AddToCell(int32_t IX, int32_t IY, int32_t IZ, void* Item) {
  const int64_t n = CellIndexOf(IX, IY, IZ);
  if (n >= 0) AddToCellAt(n, Item);
}

void TSearchCube3D::RemoveFromCell(int32_t IX, int32_t IY, int32_t IZ, void* Item) {
  const int64_t n = CellIndexOf(IX, IY, IZ);
  if (n >= 0) RemoveFromCellAt(n, Item);
}

void* TSearchCube3D::CellFirstItem(int32_t IX, int32_t IY, int32_t IZ) const {
  const TSearchCubeCell* c = CellAt(IX, IY, IZ);
  // CellAt returns no cell with a zero count, so Count - 1 is a valid slot.
  return c ? c->Items()[c->Count - 1] : nullptr;
}

// ---------------------------------------------------------------------------
// Grid units

void TSearchCube3D::ToGrid(const TVector3f& P, double* G) const {
  // Goes through the float version and then widens, so distances start from the same rounded
  // coordinates that PointCell works with.
  const TVector3f g = ToGridF(P);
  G[0] = g.X;
  G[1] = g.Y;
  G[2] = g.Z;
}

TVector3f TSearchCube3D::ToGridF(const TVector3f& P) const {
  if (InvCellSize == 1.0f) return P;
  return {P.X * InvCellSize, P.Y * InvCellSize, P.Z * InvCellSize};
}

// The cell may lie outside the grid; CellIndexOf or a clamp by the caller deals with that. With
// cells of 2, X = 5 gives 2.5 and so cell 3.
void TSearchCube3D::PointCell(const TVector3f& P, int32_t& I, int32_t& J, int32_t& K) const {
  const TVector3f g = ToGridF(P);
  I = RoundToIntClamped(g.X);
  J = RoundToIntClamped(g.Y);
  K = RoundToIntClamped(g.Z);
}

// ---------------------------------------------------------------------------
// Points and triangles

void TSearchCube3D::AddPoint(const TVector3f& P, void* Item) {
  StatsValid = false;
  int32_t i, j, k;
  PointCell(P, i, j, k);
  const int64_t n = CellIndexOf(i, j, k);
  // The test is against the cell range and not against Bounds. With cells of 2 and a MaxX of 5 the
  // last cell is 3, so X = 6.5 still goes in (3.25 rounds to 3) while 7.5 is dropped.
  if (n >= 0) AddToCellAt(n, Item);
}

// P has to fall in the cell the item was entered in, so an item that moves is removed by its old
// position first; otherwise its reference stays behind.
void TSearchCube3D::RemovePoint(const TVector3f& P, void* Item) {
  StatsValid = false;
  int32_t i, j, k;
  PointCell(P, i, j, k);
  RemoveFromCell(i, j, k, Item);
}

void TSearchCube3D::AddTriangle(const TVector3f& A, const TVector3f& B, const TVector3f& C, void* Item) {
  StatsValid = false;
  if (HasCells())
    ForEachOverlappedCell(*CellBox, ToGridF(A), ToGridF(B), ToGridF(C),
                          [&](int32_t i, int32_t j, int32_t k) { AddToCellAt(CellIndexOf(i, j, k), Item); });
}

// Needs the corners the triangle was entered with, as the cells to clear are worked out afresh
// from them.
void TSearchCube3D::RemoveTriangle(const TVector3f& A, const TVector3f& B, const TVector3f& C, void* Item) {
  StatsValid = false;
  if (HasCells())
    ForEachOverlappedCell(*CellBox, ToGridF(A), ToGridF(B), ToGridF(C),
                          [&](int32_t i, int32_t j, int32_t k) { RemoveFromCellAt(CellIndexOf(i, j, k), Item); });
}

void TSearchCube3D::GrowBox(TpuBoundBox3f& Box, const TVector3f& P) {
  Box.MinX = std::min(Box.MinX, P.X);
  Box.MaxX = std::max(Box.MaxX, P.X);
  Box.MinY = std::min(Box.MinY, P.Y);
  Box.MaxY = std::max(Box.MaxY, P.Y);
  Box.MinZ = std::min(Box.MinZ, P.Z);
  Box.MaxZ = std::max(Box.MaxZ, P.Z);
}

float TSearchCube3D::AutoCellSize(const TpuBoundBox3f& Box, int32_t Count) {
  const float side = std::max({Box.SizeX(), Box.SizeY(), Box.SizeZ()});
  // 1000 items give about 3.6 and so the floor of 30 cells, a million give about 107. A Count of 0
  // makes the logarithm minus infinity and also ends at 30. A box without extent yields 0, which
  // Init turns into 1.
  return static_cast<float>(side / std::max(30.0, 15.0 * std::log(double(Count)) - 100.0));
}

// ---------------------------------------------------------------------------
// Collections

bool TSearchCube3D::CollectPointCell(const TVector3f& P, TList& List) {
  TVector3i c;
  RoundVector3i(ToGridF(P), c);
  bool any = false;
  if (CellIndexOf(c.X, c.Y, c.Z) >= 0) any = CollectCell(c.X, c.Y, c.Z, List);
  return EndCollection(List, any);
}

bool TSearchCube3D::CollectCornerCells(const TVector3f& A, const TVector3f& B, const TVector3f& C, TList& List) {
  // Stops at the first cell with items, so an item shared by two corners' cells is not listed
  // twice.
  return CollectPointCell(A, List) || CollectPointCell(B, List) || CollectPointCell(C, List);
}

bool TSearchCube3D::CornersInOccupiedCells(const TVector3f& A, const TVector3f& B, const TVector3f& C, TList& List) {
  bool any = false;
  for (const TVector3f* p : {&A, &B, &C}) {
    TVector3i c;
    RoundVector3i(ToGridF(*p), c);
    // CollectCell stands to the left of the || so that it runs for every corner; the other way
    // round, the first hit would skip the rest. The collections below do the same.
    if (CellIndexOf(c.X, c.Y, c.Z) >= 0) any = CollectCell(c.X, c.Y, c.Z, List) || any;
  }
  return EndCollection(List, any);
}

// Chooses by cells and not by items, so an item listed may lie outside Min and Max, up to the edge
// of a cell they touch.
bool TSearchCube3D::CollectInBox(const TVector3f& Min, const TVector3f& Max, TList& List) {
  bool any = false;
  if (HasCells()) {
    TCellRange r;
    PointCell(Min, r.Lo[0], r.Lo[1], r.Lo[2]);
    PointCell(Max, r.Hi[0], r.Hi[1], r.Hi[2]);
    if (r.Clamp(*CellBox))
      for (int32_t i = r.Lo[0]; i <= r.Hi[0]; ++i)
        for (int32_t j = r.Lo[1]; j <= r.Hi[1]; ++j)
          for (int32_t k = r.Lo[2]; k <= r.Hi[2]; ++k) any = CollectCell(i, j, k, List) || any;
  }
  return EndCollection(List, any);
}

bool TSearchCube3D::CollectInRadius(const TVector3f& P, TList& List, float Radius) {
  bool any = false;
  if (HasCells()) {
    double p[3];
    ToGrid(P, p);
    ForEachCellInRadius(*CellBox, p, double(Radius) * InvCellSize,
                        [&](int32_t i, int32_t j, int32_t k) { any = CollectCell(i, j, k, List) || any; });
  }
  return EndCollection(List, any);
}

bool TSearchCube3D::CollectInTriangle(const TVector3f& A, const TVector3f& B, const TVector3f& C, TList& List) {
  bool any = false;
  if (HasCells())
    ForEachOverlappedCell(*CellBox, ToGridF(A), ToGridF(B), ToGridF(C),
                          [&](int32_t i, int32_t j, int32_t k) { any = CollectCell(i, j, k, List) || any; });
  return EndCollection(List, any);
}

// True promises nothing about the triangle itself: the span is a box of cells, and the occupied
// one may be off the triangle. No item is read or marked.
bool TSearchCube3D::TriangleSpanHasItems(const TVector3f& A, const TVector3f& B, const TVector3f& C) const {
  if (!HasCells()) return false;
  const TVector3f g[3] = {ToGridF(A), ToGridF(B), ToGridF(C)};
  TCellRange r;
  for (int ax = 0; ax < 3; ++ax) {
    r.Lo[ax] = RoundToIntClamped(std::min({g[0][ax], g[1][ax], g[2][ax]}));
    r.Hi[ax] = RoundToIntClamped(std::max({g[0][ax], g[1][ax], g[2][ax]}));
  }
  if (!r.Clamp(*CellBox)) return false;
  for (int32_t i = r.Lo[0]; i <= r.Hi[0]; ++i)
    for (int32_t j = r.Lo[1]; j <= r.Hi[1]; ++j)
      for (int32_t k = r.Lo[2]; k <= r.Hi[2]; ++k)
        if (CellInUse(i, j, k)) return true;
  return false;
}

bool TSearchCube3D::CollectOnLine(const TVector3f& P, const TVector3f& Dir, TList& List) {
  bool any = false;
  // Cells outside the grid are visited here too; CollectCell finds nothing in them.
  WalkLine(P, Dir, /*InsideOnly=*/false, [&](int32_t i, int32_t j, int32_t k) {
    any = CollectCell(i, j, k, List) || any;
    return true;
  });
  return EndCollection(List, any);
}

bool TSearchCube3D::CollectOnLineThrough(const TVector3f& A, const TVector3f& B, TList& List) {
  const TVector3f dir = VectorNormalize3f(VectorSub3f(B, A));
  bool any = false;
  WalkLine(A, dir, /*InsideOnly=*/true, [&](int32_t i, int32_t j, int32_t k) {
    any = CollectCell(i, j, k, List) || any;
    return true;
  });
  return EndCollection(List, any);
}

bool TSearchCube3D::CollectAlongRay(const TVector3f& P, const TVector3f& Q, TList& List) {
  bool any = false;
  const TVector3f d = VectorSub3f(Q, P);
  // Equal points give no direction to walk in, so the walk is left out.
  if (VectorSqrLength3f(d) > 0)
    WalkLine(
        P, VectorNormalize3f(d), /*InsideOnly=*/true,
        [&](int32_t i, int32_t j, int32_t k) {
          any = CollectCell(i, j, k, List) || any;
          return true;
        },
        /*FromP=*/true);
  return EndCollection(List, any);
}

bool TSearchCube3D::CollectAlongRayWithin(const TVector3f& P, const TVector3f& Q, double MaxLength, TList& List) {
  bool any = false;
  const TVector3f d = VectorSub3f(Q, P);
  if (VectorSqrLength3f(d) > 0) {
    const TVector3f u = VectorNormalize3f(d);
    const double cs = 1.0 / double(InvCellSize);
    // Half the cell diagonal, widened a little for the rounding of item cells.
    const double reach = cs * (std::sqrt(3.0) / 2 + 1e-4);
    WalkLine(
        P, u, /*InsideOnly=*/true,
        [&](int32_t i, int32_t j, int32_t k) {
          // Distance along the ray from P to the cell's centre, in world units.
          const double s = (i * cs - P.X) * u.X + (j * cs - P.Y) * u.Y + (k * cs - P.Z) * u.Z;
          // Reach keeps a cell whose centre is past MaxLength but whose near part may not be: with
          // cells of 2 and MaxLength 10 the walk ends at a centre beyond about 11.73.
          if (s - reach > MaxLength) return false;
          any = CollectCell(i, j, k, List) || any;
          return true;
        },
        /*FromP=*/true);
  }
  return EndCollection(List, any);
}

bool TSearchCube3D::CollectAlongSegment(const TVector3f& P1, const TVector3f& P2, TList& List) {
  const TVector3f d = VectorSub3f(P2, P1);
  // CollectPointCell ends the collection itself, so returning its answer leaves no marks set.
  if (VectorSqrLength3f(d) == 0) return CollectPointCell(P1, List);
  bool any = false;
  WalkLine(
      P1, VectorNormalize3f(d), /*InsideOnly=*/true,
      [&](int32_t i, int32_t j, int32_t k) {
        any = CollectCell(i, j, k, List) || any;
        return true;
      },
      /*FromP=*/true, &P2);
  return EndCollection(List, any);
}

bool TSearchCube3D::CollectAll(TList& List) {
  bool any = false;
  if (HasCells()) {
    const TpuBoundBox3i& b = *CellBox;
    for (int32_t i = b.MinX; i <= b.MaxX; ++i)
      for (int32_t j = b.MinY; j <= b.MaxY; ++j)
        for (int32_t k = b.MinZ; k <= b.MaxZ; ++k) any = CollectCell(i, j, k, List) || any;
  }
  return EndCollection(List, any);
}

// ---------------------------------------------------------------------------
// Distance estimate

float TSearchCube3D::EstimateDistance(const TVector3f& P, float MaxDist) {
  float bound;
  // Bound is written only on success, so it is not read when the answer is false.
  return EstimateBound(P, MaxDist, bound) ? bound : MaxDist;
}

bool TSearchCube3D::EstimateBound(const TVector3f& P, float MaxDist, float& Bound) const {
  if (!HasCells()) return false;
  const TpuBoundBox3i& box = *CellBox;
  const TVector3f g = ToGridF(P);
  TVector3i c;
  RoundVector3i(g, c);
  // A point outside starts from the nearest cell of the grid, while distances are still measured
  // from its true position g.
  c.X = std::clamp(c.X, box.MinX, box.MaxX);
  c.Y = std::clamp(c.Y, box.MinY, box.MaxY);
  c.Z = std::clamp(c.Z, box.MinZ, box.MaxZ);
  auto bound = [&](int32_t i, int32_t j, int32_t k) {
    const double dx = double(g.X) - i, dy = double(g.Y) - j, dz = double(g.Z) - k;
    // An item in the cell has some point within half the diagonal of its centre, hence the added
    // sqrt(3) / 2. An occupied cell three cells off along one axis, with cells of 2, gives (3 +
    // 0.866) * 2, about 7.73.
    return static_cast<float>((std::sqrt(dx * dx + dy * dy + dz * dz) + std::sqrt(3.0) / 2) * CellSize);
  };
  auto occupied = [&](int32_t i, int32_t j, int32_t k) { return CellInUse(i, j, k); };
  if (occupied(c.X, c.Y, c.Z)) {
    Bound = bound(c.X, c.Y, c.Z);
    return true;
  }

  int32_t lo[3] = {c.X, c.Y, c.Z}, hi[3] = {c.X, c.Y, c.Z};
  const int32_t mn[3] = {box.MinX, box.MinY, box.MinZ}, mx[3] = {box.MaxX, box.MaxY, box.MaxZ};
  // Grows the block by a layer at both ends of Axis and scans the two new
  // layers over the block's other ranges (Outer, then Inner), low layer
  // first at each position.
  auto grow = [&](int axis, int outer, int inner, float& found) {
    // An axis that already spans the grid is left alone. One that spans it on one side only still
    // grows both ways, and CellInUse answers false for the layer outside.
    if (lo[axis] <= mn[axis] && hi[axis] >= mx[axis]) return false;
    --lo[axis];
    ++hi[axis];
    for (int32_t u = lo[outer]; u <= hi[outer]; ++u)
      for (int32_t w = lo[inner]; w <= hi[inner]; ++w)
        for (int32_t layer : {lo[axis], hi[axis]}) {
          int32_t q[3];
          q[axis] = layer;
          q[outer] = u;
          q[inner] = w;
          if (occupied(q[0], q[1], q[2])) {
            found = bound(q[0], q[1], q[2]);
            return true;
          }
        }
    return false;
  };
  const double p[3] = {g.X, g.Y, g.Z};
  for (;;) {
    bool covers = true;
    for (int a = 0; a < 3; ++a) covers = covers && lo[a] <= mn[a] && hi[a] >= mx[a];
    if (covers) return false;
    // Z grows first, then Y over the new Z range, then X over both new ranges, so the new shell is
    // covered, edges and corners included, without scanning a cell twice. The order also decides
    // which occupied cell gives the bound.
    if (grow(2, 0, 1, Bound) || grow(1, 0, 2, Bound) || grow(0, 2, 1, Bound)) return true;
    double e = 0;
    // The farthest side counts: from a cell's centre, with cells of 2 and MaxDist 5, the rounds
    // reach 2, 4 and 6, and the search gives up after the third.
    for (int a = 0; a < 3; ++a) e = std::max({e, p[a] - lo[a], hi[a] - p[a]});
    if (e * CellSize > MaxDist) return false;
  }
}
