#pragma once
// The uniform grid that every search cube of the model stands on: an axis
// box cut into cubic cells of one edge length, each cell holding untyped item
// pointers. Items are entered by point or by triangle and collected by point,
// sphere, box, triangle or line into a caller's list. The grid knows nothing
// of its items: descendants mark an item while a collection runs (so an item
// in several cells is listed once) and clear the marks at its end, so a cube
// serves one query at a time.
//
// Grid units are world coordinates times InvCellSize; cell (i, j, k) is
// centred on (i, j, k) and a point belongs to the cell of its rounded grid
// coordinates (halves away from zero).
//
// Cell storage. A cell is one small block: a header and its item slots
// (and, for a cube that keeps item keys, a few floats per slot). Slots run
// oldest first; everything the grid shows runs newest first, so an item
// added last is the cell's first item and a removal moves the first item
// into the removed one's slot. A bulk build sizes every block exactly and
// takes them all from the grid's pool in one piece; later growth goes to the
// heap (or to the pool while it is current).
//
// Cell table. A grid of up to kDenseCellLimit cells holds one pointer per
// cell (Cells). A larger one, such as a fine fixed cell size over a large
// scan, holds bricks of 8 x 8 x 8 cell pointers, each made when a cell in it
// is first entered, so its memory follows the cells in use and not the box;
// which cells a query visits, in which order, and what they answer is the
// same either way.
//
// A grid made over an inverted box, or over one so large that even the
// brick table would pass kMaxBricks, has no cells: nothing can be entered
// and every collection finds nothing.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/containers/MemoryUtils.h"
#include "model/search/puCubeSearchUtilUnit.h"
#include "model/search/puUtilUnit.h"

struct TSearchCubeCell {
  int32_t Count;
  int32_t Capacity;
  int32_t Heap;  // 1 when the block came from the heap and must be freed
  int32_t Reserved;

  void** Items() { return reinterpret_cast<void**>(this + 1); }
  void* const* Items() const { return reinterpret_cast<void* const*>(this + 1); }
  // Only in cubes that keep keys: key value k of slot n at Key(k)[n], so
  // the search loops run over plain arrays. A cube may keep its last
  // Grouped keys by groups of four slots instead, each group's keys side
  // by side (Group), so that a test of four slots reads one piece of
  // memory and not one piece per key.
  float* Key(int k) { return reinterpret_cast<float*>(Items() + Capacity) + size_t(k) * size_t(Capacity); }
  const float* Key(int k) const {
    return reinterpret_cast<const float*>(Items() + Capacity) + size_t(k) * size_t(Capacity);
  }
  // Grouped key j of slot n (a multiple of four) and the three slots after
  // it, four floats; Plain is the number of keys before the grouped ones.
  float* Group(int Plain, int Grouped, int32_t n, int j) {
    return Key(Plain) + size_t(n) * size_t(Grouped) + size_t(j) * 4;
  }
  const float* Group(int Plain, int Grouped, int32_t n, int j) const {
    return Key(Plain) + size_t(n) * size_t(Grouped) + size_t(j) * 4;
  }
  void SetKeys(int32_t n, const float* Values, int Count, int Grouped = 0) {
    const int plain = Count - Grouped;
    for (int k = 0; k < plain; ++k) Key(k)[n] = Values[k];
    for (int j = 0; j < Grouped; ++j) Group(plain, Grouped, n & ~3, j)[n & 3] = Values[plain + j];
  }
  // Slot From's keys into slot To.
  void CopyKeys(int32_t From, int32_t To, int Count, int Grouped = 0) {
    const int plain = Count - Grouped;
    for (int k = 0; k < plain; ++k) Key(k)[To] = Key(k)[From];
    for (int j = 0; j < Grouped; ++j)
      Group(plain, Grouped, To & ~3, j)[To & 3] = Group(plain, Grouped, From & ~3, j)[From & 3];
  }
  // The first three keys as a point.
  TVector3f Point(int32_t n) const { return {Key(0)[n], Key(1)[n], Key(2)[n]}; }
};

// The box and cell size a grid is made with.
struct TGridSetup {
  TpuBoundBox3f Box;
  float CellSize;
};

class TSearchCube3D : public TObject {
 public:
  // A grid without cells.
  TSearchCube3D();
  // A cell size below 1e-5 (zero and negative included) becomes 1.
  TSearchCube3D(float MinX, float MinY, float MinZ, float MaxX, float MaxY, float MaxZ, float ACellSize);
  TSearchCube3D(const TpuBoundBox3f& Box, float ACellSize);
  ~TSearchCube3D() override;
  TSearchCube3D(const TSearchCube3D&) = delete;
  TSearchCube3D& operator=(const TSearchCube3D&) = delete;

  // Appends the cell's items that are not yet marked, newest first, and
  // marks them. True when the cell holds items (even when all were marked
  // already), false for an empty cell or one outside the grid.
  virtual bool CollectCell(int32_t IX, int32_t IY, int32_t IZ, TList& List) = 0;
  // Clears the mark of every listed item.
  virtual void UnmarkList(TList& List) = 0;
  // An upper bound on the distance from P to the nearest item: the distance
  // to the centre of the first occupied cell found by growing a block of
  // cells around P, plus half the cell diagonal; MaxDist when the block
  // reaches MaxDist or covers the grid without finding one. The bound of the
  // first occupied cell found, not the smallest of its layer.
  virtual float EstimateDistance(const TVector3f& P, float MaxDist);

  // Destroys every cell's contents.
  void ClearCells();

  // Cell level, grid indices; nothing happens outside the grid.
  void AddToCell(int32_t IX, int32_t IY, int32_t IZ, void* Item);
  void RemoveFromCell(int32_t IX, int32_t IY, int32_t IZ, void* Item);
  // The cell's first (newest) item; nil for an empty cell or one outside.
  void* CellFirstItem(int32_t IX, int32_t IY, int32_t IZ) const;

  // World coordinates; each clears StatsValid. A triangle goes into every
  // cell it overlaps.
  void AddPoint(const TVector3f& P, void* Item);
  void RemovePoint(const TVector3f& P, void* Item);
  void AddTriangle(const TVector3f& A, const TVector3f& B, const TVector3f& C, void* Item);
  void RemoveTriangle(const TVector3f& A, const TVector3f& B, const TVector3f& C, void* Item);

  // Collections append to List (never cleared), unmark it at their end and
  // answer whether some visited cell held items.
  bool CollectPointCell(const TVector3f& P, TList& List);
  // The cell of A, then of B, then of C, up to the first that holds items.
  bool CollectCornerCells(const TVector3f& A, const TVector3f& B, const TVector3f& C, TList& List);
  // The items of all three corners' cells (each item once); true when any
  // of those cells holds items.
  bool CornersInOccupiedCells(const TVector3f& A, const TVector3f& B, const TVector3f& C, TList& List);
  bool CollectInBox(const TVector3f& Min, const TVector3f& Max, TList& List);
  // Every cell whose box lies within Radius of P. Measured to the cell's box,
  // deliberately not to its nearest corner: a cell that the sphere enters
  // only through a face can hold the nearest item, and the radius searches
  // of the cubes above must not miss it.
  bool CollectInRadius(const TVector3f& P, TList& List, float Radius);
  bool CollectInTriangle(const TVector3f& A, const TVector3f& B, const TVector3f& C, TList& List);
  // Whether a cell of the triangle's rounded span of cells holds items, from
  // the cell table alone: CollectInTriangle looks only into cells of that
  // span, so where this is false it finds nothing.
  bool TriangleSpanHasItems(const TVector3f& A, const TVector3f& B, const TVector3f& C) const;
  // The cells that the whole line through P along Dir crosses inside Bounds
  // (widened by a thousandth of a cell against rounding).
  bool CollectOnLine(const TVector3f& P, const TVector3f& Dir, TList& List);
  // The same for the whole line through A and B.
  bool CollectOnLineThrough(const TVector3f& A, const TVector3f& B, TList& List);
  // The cells of the grid that the ray from P through Q crosses, in order
  // from P (nothing for Q = P).
  bool CollectAlongRay(const TVector3f& P, const TVector3f& Q, TList& List);
  // The first of those cells: the walk ends once the cells lie beyond
  // MaxLength from P, so that an item crossed within MaxLength is listed
  // where CollectAlongRay lists it.
  bool CollectAlongRayWithin(const TVector3f& P, const TVector3f& Q, double MaxLength, TList& List);
  // The cells of the grid that the segment from P1 to P2 crosses, in order
  // from P1 (the cell of P1 for P1 = P2).
  bool CollectAlongSegment(const TVector3f& P1, const TVector3f& P2, TList& List);
  // Every cell, X outermost, Z innermost.
  bool CollectAll(TList& List);

  // The box given at construction (nil for a grid without cells).
  TpuBoundBox3f* GetBoundBox() const { return Bounds.get(); }
  float GetCellSize() const { return static_cast<float>(1.0 / InvCellSize); }
  bool HasCells() const { return CellBox != nullptr; }
  // True when the cell table is held in bricks.
  bool IsBricked() const { return Bricked_; }
  // References held over all cells.
  int64_t RefCount() const { return RefCount_; }
  // Names this cube's present contents: a number no other cube of the
  // process shares, and one that grows with every change of its cells. A
  // search that keeps its own structure beside a cube rebuilds it when the
  // pair is no longer the one it was made with.
  uint64_t Identity() const { return Identity_; }
  uint64_t Changes() const { return Changes_; }

  static constexpr int64_t kDenseCellLimit = int64_t(1) << 22;
  static constexpr int64_t kMaxBricks = int64_t(1) << 24;

  bool AllowDuplicates = false;
  std::unique_ptr<TStaticMemoryManager> Pool;
  // The dense cell table; empty for a bricked grid.
  std::vector<TSearchCubeCell*> Cells;
  std::unique_ptr<TpuBoundBox3i> CellBox;
  float CellSize = 1;
  float InvCellSize = 1;
  std::unique_ptr<TpuBoundBox3f> Bounds;
  bool StatsValid = false;

 protected:
  // A cube can keep up to kMaxKeys floats of each item beside its reference
  // (a vertex's point, a facet's bounding sphere and corners), so its
  // searches read compact cell memory instead of the items. The first three
  // or four are a point or a sphere, as the block boxes take them. Only
  // while the grid is empty.
  static constexpr int kMaxKeys = 13;
  // Grouped: how many of the last keys are kept by groups of four slots
  // (TSearchCubeCell::Group).
  void KeepItemKeys(int Count, int Grouped = 0);
  int KeyCount() const { return KeyCount_; }
  // The block growth of EstimateDistance: false when the block reaches
  // MaxDist or covers the grid without meeting an occupied cell.
  bool EstimateBound(const TVector3f& P, float MaxDist, float& Bound) const;
  // The keys of an item as it stands; cubes that keep keys override it.
  virtual void ItemKeys(const void* Item, float* Keys) const;

  // Grid units of a world point, and its cell.
  void ToGrid(const TVector3f& P, double* G) const;
  TVector3f ToGridF(const TVector3f& P) const;
  void PointCell(const TVector3f& P, int32_t& I, int32_t& J, int32_t& K) const;
  // The linear index of a cell inside the grid, -1 outside. It is the sum
  // of one part per axis (AxisPart, for a coordinate inside the grid).
  int64_t CellIndexOf(int32_t I, int32_t J, int32_t K) const;
  int64_t AxisPart(int Axis, int32_t C) const {
    const int64_t d = int64_t(C) - Lo_[Axis];
    return Bricked_ ? (d >> kBrickBits) * BrickStride_[Axis] + (d & kBrickMask) * LocalStride_[Axis]
                    : d * Stride_[Axis];
  }
  // The cell at a linear index; nil when it holds nothing.
  TSearchCubeCell* CellAtIndex(int64_t N) const {
    if (!Bricked_) return Cells[static_cast<size_t>(N)];
    const auto& brick = Bricks_[static_cast<size_t>(N >> kBrickCellBits)];
    return brick ? brick->Cells[static_cast<size_t>(N & kBrickCellMask)] : nullptr;
  }
  // Whether the cell holds items, from the cell table alone: a slot holds
  // a block only while its cell holds items, so the cell's own memory is
  // not touched.
  bool CellInUse(int32_t I, int32_t J, int32_t K) const {
    const int64_t n = CellIndexOf(I, J, K);
    return n >= 0 && CellInUseAt(n);
  }
  // The same for a linear index inside the grid.
  bool CellInUseAt(int64_t N) const {
    if (!Bricked_) return InUse_[size_t(N >> 6)] >> (N & 63) & 1;
    return CellAtIndex(N) != nullptr;
  }
  const TSearchCubeCell* CellAt(int32_t I, int32_t J, int32_t K) const {
    const int64_t n = CellIndexOf(I, J, K);
    if (n < 0) return nullptr;
    const TSearchCubeCell* c = CellAtIndex(n);
    return c && c->Count > 0 ? c : nullptr;
  }

  // Enters items into an empty grid in one pass: Cell[n] is the linear cell
  // index of reference n (-1 to skip it); Next gives reference n's item and,
  // in cubes that keep keys, its KeyCount() keys, once for each reference
  // and in their order, so that a caller walking its own list holds no
  // array of items or keys beside the grid. References are entered in
  // order, as one AddToCell each would; no item may appear twice in one
  // cell.
  using TNextBulkItem = void (*)(void* Context, void*& Item, float* Keys);
  void BulkAdd(const std::vector<int64_t>& Cell, TNextBulkItem Next, void* Context);
  // What AddTriangle would enter for a run of items, gathered for BulkAdd:
  // each item once, and a reference per cell its triangle overlaps that
  // names the item by its place in Items. An item's references lie side by
  // side; its keys are worked out as they are entered.
  struct TBulkRefs {
    TScratchVector<void*> Items;
    TScratchVector<int64_t> Cells;    // per reference
    TScratchVector<uint32_t> Owners;  // per reference
  };
  // Room in Refs for Count items of about two references each, so that
  // gathering a scan's facets seldom moves the arrays.
  void ReserveTriangleRefs(TBulkRefs& Refs, int64_t Count) const;
  void AppendTriangleRefs(const TVector3f& A, const TVector3f& B, const TVector3f& C, void* Item,
                          TBulkRefs& Refs) const;
  // As the per-reference BulkAdd over Refs' references in order.
  void BulkAdd(const TBulkRefs& Refs);

  // The cells of the line's crossing with Bounds in stepping order (Visit
  // gets i, j, k and answers false to stop); false when the line misses.
  // With FromP only the part from P on along Dir; with To as well, only the
  // part up to To. Cells the line crosses before it reaches SkipTo (a
  // distance from P along Dir, negative behind P) may be passed over
  // unvisited; the cells from there on are those of the whole walk. Widen
  // (world units) grows the box the line is clipped to.
  template <class Visit>
  bool WalkLine(const TVector3f& P, const TVector3f& Dir, bool InsideOnly, Visit&& visit, bool FromP = false,
                const TVector3f* To = nullptr, double SkipTo = -std::numeric_limits<double>::infinity(),
                float Widen = 0) const;

  // Visits cells around P, the near rings of P's cell nearest first, then
  // block by block in growing shells, skipping every cell farther (box
  // distance) than Bound, and ends when no cell left can lie within Bound.
  // Visit(cell) may lower Bound (world units).
  template <class Visit>
  void VisitNearestCells(const TVector3f& P, double& Bound, Visit&& visit) const;
  // The same for one kind of cell table, so the search loops carry no test
  // of the kind.
  template <bool Bricked, class Visit>
  void VisitNearestCellsIn(const TVector3f& P, double& Bound, Visit&& visit) const;

  // The collections' common end: unmarks List and answers Any.
  bool EndCollection(TList& List, bool Any) {
    UnmarkList(List);
    return Any;
  }

  // CollectCell and UnmarkList for items of class T marked by a bit of their
  // Flags field.
  template <class T, class F>
  bool CollectUnmarked(int32_t IX, int32_t IY, int32_t IZ, TList& List, F T::*Flags, F Mark) const {
    const TSearchCubeCell* cell = CellAt(IX, IY, IZ);
    if (!cell) return false;
    void* const* items = cell->Items();
    for (int32_t n = cell->Count - 1; n >= 0; --n) {
      T* item = static_cast<T*>(items[n]);
      if (item->*Flags & Mark) continue;
      item->*Flags = static_cast<F>(item->*Flags | Mark);
      List.Add(item);
    }
    return true;
  }
  template <class T, class F>
  static void ClearMarks(TList& List, F T::*Flags, F Mark) {
    for (void* item : List) {
      T* t = static_cast<T*>(item);
      t->*Flags = static_cast<F>(t->*Flags & ~Mark);
    }
  }

  // Drops, in place, every item of List that Keep(item) turns down: the last
  // item takes a dropped one's place, so the order is not kept. The vacated
  // tail holds nil, so shortening the list notifies nothing. Answers the
  // count left.
  template <class Keep>
  static int32_t KeepOnly(TList& List, Keep&& keep) {
    void** items = List.List();
    int32_t count = List.Count();
    for (int32_t n = count - 1; n >= 0; --n)
      if (!keep(items[n])) {
        items[n] = items[count - 1];
        items[--count] = nullptr;
      }
    List.SetCount(count);
    return count;
  }

  // The grid box of a list grows from a start of (1e6, -1e6) on each axis.
  static TpuBoundBox3f EmptyListBox() { return TpuBoundBox3f(1000000, -1000000, 1000000, -1000000, 1000000, -1000000); }
  static void GrowBox(TpuBoundBox3f& Box, const TVector3f& P);
  // The automatic cell size of a list: the longest side of the box cut into
  // Max(30, 15 ln(Count) - 100) cells.
  static float AutoCellSize(const TpuBoundBox3f& Box, int32_t Count);

 private:
  static constexpr int kBrickBits = 3;
  static constexpr int64_t kBrickMask = (1 << kBrickBits) - 1;
  static constexpr int kBrickCellBits = 3 * kBrickBits;
  static constexpr int64_t kBrickCellMask = (int64_t(1) << kBrickCellBits) - 1;

  // Per block of 4 x 4 x 4 cells the number of its cells that hold items,
  // so that a nearest search far from every item passes over empty space a
  // block at a time instead of a cell at a time: in BlockCells_ for a dense
  // table, in each brick for a bricked one (a brick holds 2 x 2 x 2 blocks).
  static constexpr int kBlockBits = 2;
  // Beside the count, the box of what a block's items cover as their keys
  // tell (a point, a sphere); loose after removals, empty when the block is,
  // and the whole space in cubes that keep no keys. A search far from the
  // items measures a block by it, tighter than the block's own box.
  static constexpr float kNoBox = 3.0e38f;
  struct TBlockBox {
    float Min[3] = {kNoBox, kNoBox, kNoBox};
    float Max[3] = {-kNoBox, -kNoBox, -kNoBox};
  };
  struct TBrick {
    TSearchCubeCell* Cells[size_t(1) << kBrickCellBits] = {};
    uint8_t Blocks[8] = {};
    TBlockBox Boxes[8];
  };
  void Init(float MinX, float MinY, float MinZ, float MaxX, float MaxY, float MaxZ, float ACellSize);
  TSearchCubeCell* NewCell(int32_t Capacity);
  void FreeCell(TSearchCubeCell* Cell);
  void AddToCellAt(int64_t Index, void* Item);
  bool RemoveFromCellAt(int64_t Index, const void* Item);
  size_t CellBytes(int32_t Capacity) const;

  // The slot of the cell at a linear index, its brick made when missing.
  TSearchCubeCell*& SlotAt(int64_t N);
  // Calls Visit(slot) for every cell slot that exists.
  template <class Visit>
  void ForEachSlot(Visit&& visit);
  // The cell at a linear index has begun (Delta 1) or ceased (-1) to hold
  // items: its block's count follows, and an emptied block's box.
  void NoteCellInUse(int64_t N, int Delta);
  // The block of the cell at a linear index: its count and its box.
  std::pair<uint8_t*, TBlockBox*> BlockOf(int64_t N);
  // Grows the box of the cell's block by an item with the given keys.
  void GrowBlockBox(int64_t N, const float* Keys);
  // Both BulkAdds: N references, reference r in cell CellOf(r) with item
  // ItemOf(r) and keys KeysOf(r).
  template <class CellOf, class ItemOf, class KeysOf>
  void BulkAddRefs(size_t N, CellOf&& cellOf, ItemOf&& itemOf, KeysOf&& keysOf);
  // The count and box of the block at block coordinates B; nil box for a
  // block of an absent brick.
  std::pair<uint8_t, const TBlockBox*> BlockAt(const int32_t* B) const {
    if (!Bricked_) {
      const size_t n = static_cast<size_t>((int64_t(B[2]) * NB_[1] + B[1]) * NB_[0] + B[0]);
      return {BlockCells_[n], &BlockBoxes_[n]};
    }
    constexpr int kUp = kBrickBits - kBlockBits;  // block bits to brick bits
    const int64_t brick = (int64_t(B[0] >> kUp) * BrickStride_[0] + int64_t(B[1] >> kUp) * BrickStride_[1] +
                           int64_t(B[2] >> kUp) * BrickStride_[2]) >>
                          kBrickCellBits;
    const auto& at = Bricks_[static_cast<size_t>(brick)];
    if (!at) return {0, nullptr};
    const int local = (B[0] & 1) | (B[1] & 1) << 1 | (B[2] & 1) << 2;
    return {at->Blocks[local], &at->Boxes[local]};
  }
  // The far part of a nearest search: the blocks around P's in growing
  // shells, each shell's occupied blocks nearest first, and in them the
  // cells beyond the near rings of C.
  template <bool Bricked, class Visit>
  void VisitFarBlocks(const TVector3f& World, const double* P, const int32_t* C, double& Bound, Visit&& visit) const;

  int KeyCount_ = 0;
  int GroupedKeys_ = 0;
  int64_t RefCount_ = 0;
  uint64_t Identity_ = NewIdentity();
  uint64_t Changes_ = 0;
  static uint64_t NewIdentity();
  int32_t NX_ = 0, NY_ = 0, NZ_ = 0;
  bool Bricked_ = false;
  std::vector<std::unique_ptr<TBrick>> Bricks_;
  std::vector<uint8_t> BlockCells_;
  // A dense table's cells in use, a bit each, so that a search can tell
  // them apart from compact memory.
  std::vector<uint64_t> InUse_;
  std::vector<TBlockBox> BlockBoxes_;
  int32_t NB_[3] = {0, 0, 0};
  int32_t Lo_[3] = {0, 0, 0};
  int64_t Stride_[3] = {1, 0, 0};
  int64_t BrickStride_[3] = {0, 0, 0};
  int64_t LocalStride_[3] = {1, 1 << kBrickBits, 1 << (2 * kBrickBits)};
};

// ---------------------------------------------------------------------------

template <class Visit>
bool TSearchCube3D::WalkLine(const TVector3f& P, const TVector3f& Dir, bool InsideOnly, Visit&& visit, bool FromP,
                             const TVector3f* To, double SkipTo, float Widen) const {
  if (!Bounds) return false;
  // Widened by a thousandth of a cell, so that a line grazing a face, an edge
  // or a corner of the box (through a facet's extreme corner, say) is not
  // lost to rounding.
  const float m = 1e-3f * CellSize + Widen;
  const TpuBoundBox3f box(Bounds->MinX - m, Bounds->MaxX + m, Bounds->MinY - m, Bounds->MaxY + m, Bounds->MinZ - m,
                          Bounds->MaxZ + m);
  TVector3f entry, exit;
  if (!box.ClipLine(P, Dir, entry, exit)) return false;
  if (FromP) {
    if (VectorDot3f(VectorSub3f(exit, P), Dir) < 0) return false;
    if (VectorDot3f(VectorSub3f(entry, P), Dir) < 0) entry = P;
    if (To) {
      if (VectorDot3f(VectorSub3f(entry, *To), Dir) > 0) return false;
      if (VectorDot3f(VectorSub3f(exit, *To), Dir) > 0) exit = *To;
    }
  }
  const TVector3f e = ToGridF(entry), x = ToGridF(exit);
  const double d[3] = {double(x.X) - e.X, double(x.Y) - e.Y, double(x.Z) - e.Z};
  const double start[3] = {e.X, e.Y, e.Z};
  int32_t c[3] = {RoundToIntClamped(e.X), RoundToIntClamped(e.Y), RoundToIntClamped(e.Z)};
  int32_t step[3];
  double boundary[3], t[3];
  for (int a = 0; a < 3; ++a) {
    step[a] = d[a] > 0 ? 1 : -1;
    boundary[a] = c[a] + 0.5 * step[a];
    t[a] = std::fabs(d[a]) < 1e-6 ? 1.0 : (boundary[a] - start[a]) / d[a];
  }
  auto advance = [&](int a) {
    c[a] += step[a];
    boundary[a] += step[a];
    t[a] = (boundary[a] - start[a]) / d[a];
  };
  // Each t[a] follows from c[a] alone and the steps go in the order of t, so
  // the walk passes through the cell left once every crossing below the skip
  // point's parameter is taken: from that cell it goes on exactly as it
  // would have after reaching it.
  const double len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  bool skipped = false;
  if (SkipTo > -std::numeric_limits<double>::infinity() && len2 > 0) {
    const TVector3f g = ToGridF(P);
    const double inv = double(InvCellSize);
    const double q[3] = {double(g.X) + SkipTo * Dir.X * inv, double(g.Y) + SkipTo * Dir.Y * inv,
                         double(g.Z) + SkipTo * Dir.Z * inv};
    const double tau = ((q[0] - start[0]) * d[0] + (q[1] - start[1]) * d[1] + (q[2] - start[2]) * d[2]) / len2;
    if (tau > 0 && tau < 1)
      for (int a = 0; a < 3; ++a) {
        if (!(t[a] < tau)) continue;
        // Close to the count of crossings first, then exactly by the walk's
        // own t.
        const double guess = std::floor(std::fabs(tau * d[a] + start[a] - boundary[a]));
        if (guess > 2) {
          const auto n = static_cast<int32_t>(guess - 2);
          c[a] += step[a] * n;
          boundary[a] += step[a] * n;
          t[a] = (boundary[a] - start[a]) / d[a];
        }
        while (t[a] < tau) advance(a);
        skipped = true;
      }
  }
  if (!(skipped && InsideOnly && !CellBox->Contains(c[0], c[1], c[2])) && !visit(c[0], c[1], c[2])) return true;
  while (t[0] < 1 || t[1] < 1 || t[2] < 1) {
    if (t[0] == t[1] && t[1] == t[2]) {
      advance(0);
      advance(1);
    } else if (t[0] <= t[1] && t[0] <= t[2]) {
      advance(0);
    } else if (t[1] <= t[2]) {
      advance(1);
    } else {
      advance(2);
    }
    if (InsideOnly && !CellBox->Contains(c[0], c[1], c[2])) continue;
    if (!visit(c[0], c[1], c[2])) return true;
  }
  return true;
}

// The rings of cells around a point's cell that the nearest search takes in
// a fixed near-first order before it grows shells.
constexpr int32_t kNearRings = 3;

template <class Visit>
void TSearchCube3D::VisitNearestCells(const TVector3f& P, double& Bound, Visit&& visit) const {
  if (!HasCells() || RefCount_ == 0) return;
  if (Bricked_)
    VisitNearestCellsIn<true>(P, Bound, visit);
  else
    VisitNearestCellsIn<false>(P, Bound, visit);
}

template <bool Bricked, class Visit>
void TSearchCube3D::VisitNearestCellsIn(const TVector3f& P, double& Bound, Visit&& visit) const {
  auto cellAt = [&](int64_t n) -> const TSearchCubeCell* {
    if constexpr (Bricked) {
      return CellAtIndex(n);
    } else {
      return Cells[static_cast<size_t>(n)];
    }
  };
  const TpuBoundBox3i& box = *CellBox;
  const int32_t mn[3] = {box.MinX, box.MinY, box.MinZ}, mx[3] = {box.MaxX, box.MaxY, box.MaxZ};
  double p[3];
  ToGrid(P, p);
  int32_t c[3];
  PointCell(P, c[0], c[1], c[2]);
  for (int a = 0; a < 3; ++a) c[a] = std::clamp(c[a], mn[a], mx[a]);
  const double cs = 1.0 / double(InvCellSize);
  const double cs2 = cs * cs;
  auto withinBound = [&](double gridSqr) { return gridSqr * cs2 <= Bound * Bound; };
  // The near cells nearest first, so that the bound falls early; offsets
  // are mirrored towards the side of the cell that P lies on. Per axis the
  // squared box distance and the share of the cell index of every offset
  // are worked out once (-1: outside the grid).
  constexpr int R = kNearRings;
  double axisSqr[3][2 * R + 1];
  int64_t axisIndex[3][2 * R + 1];
  for (int a = 0; a < 3; ++a) {
    const int32_t side = p[a] >= c[a] ? 1 : -1;
    for (int d = -R; d <= R; ++d) {
      const int32_t ci = c[a] + side * d;
      const double slack = 0.5 + 1e-6 * (std::fabs(double(ci)) + 1.0);
      const double gap = std::max(0.0, std::fabs(p[a] - ci) - slack);
      axisSqr[a][d + R] = gap * gap;
      axisIndex[a][d + R] = (ci < mn[a] || ci > mx[a]) ? -1 : AxisPart(a, ci);
    }
  }
  // Axis by axis from the near side outwards; an axis's share of the
  // distance alone can rule a whole slab out.
  static constexpr int kOrder[2 * R + 1] = {0, 1, -1, 2, -2, 3, -3};
  for (int oz : kOrder) {
    const int64_t iz = axisIndex[2][oz + R];
    const double sz = axisSqr[2][oz + R];
    if (iz < 0 || !withinBound(sz)) continue;
    for (int oy : kOrder) {
      const int64_t iy = axisIndex[1][oy + R];
      const double sy = sz + axisSqr[1][oy + R];
      if (iy < 0 || !withinBound(sy)) continue;
      for (int ox : kOrder) {
        const int64_t ix = axisIndex[0][ox + R];
        if (ix < 0 || !withinBound(sy + axisSqr[0][ox + R])) continue;
        const TSearchCubeCell* cell = cellAt(ix + iy + iz);
        if (cell && cell->Count > 0) visit(cell);
      }
    }
  }
  VisitFarBlocks<Bricked>(P, p, c, Bound, visit);
}

template <bool Bricked, class Visit>
void TSearchCube3D::VisitFarBlocks(const TVector3f& World, const double* P, const int32_t* C, double& Bound,
                                   Visit&& visit) const {
  const double cs = 1.0 / double(InvCellSize);
  const double cs2 = cs * cs;
  auto withinBound = [&](double gridSqr) { return gridSqr * cs2 <= Bound * Bound; };
  constexpr int32_t kSide = 1 << kBlockBits;
  // Block b of axis a covers cells Lo + b * kSide ... Lo + b * kSide + kSide - 1.
  auto firstCell = [&](int a, int32_t b) { return Lo_[a] + b * kSide; };
  const int32_t N[3] = {NX_, NY_, NZ_};
  // The gap along axis a from P to the cells Lo ... Hi, less a rounding slack
  // so that no cell that may hold a nearer item is passed over.
  auto gap = [&](int a, int32_t lo, int32_t hi) {
    const double slack = 1e-6 * (std::max(std::fabs(double(lo)), std::fabs(double(hi))) + 1.0);
    const double g = std::max({0.0, (lo - 0.5) - P[a], P[a] - (hi + 0.5)}) - slack;
    return g > 0 ? g * g : 0.0;
  };
  {
    // Nothing beyond the near rings when the bound falls short of them, as
    // it does for most queries near the items.
    bool any = false;
    double lower = 1e300;
    for (int a = 0; a < 3; ++a) {
      const double slack = 1e-6 * (std::fabs(double(C[a])) + kNearRings + 2.0);
      if (C[a] - kNearRings - 1 >= Lo_[a]) {
        any = true;
        lower = std::min(lower, std::max(0.0, P[a] - (C[a] - kNearRings - 0.5) - slack));
      }
      if (C[a] + kNearRings + 1 < Lo_[a] + N[a]) {
        any = true;
        lower = std::min(lower, std::max(0.0, (C[a] + kNearRings + 0.5) - P[a] - slack));
      }
    }
    if (!any || !withinBound(lower * lower)) return;
  }
  int32_t b[3];
  for (int a = 0; a < 3; ++a) b[a] = (C[a] - Lo_[a]) >> kBlockBits;
  struct TNear {
    double Sqr;
    int32_t B[3];
  };
  // A shell's blocks; the first few hundred on the stack, as most searches
  // end within a few shells.
  TNear local[256];
  std::vector<TNear> more;
  TNear* shell = local;
  size_t count = 0, room = 256;
  auto push = [&](const TNear& n) {
    if (count == room) {
      more.resize(room * 2);
      if (shell == local) std::copy(local, local + count, more.begin());
      shell = more.data();
      room = more.size();
    }
    shell[count++] = n;
  };
  for (int32_t r = 0;; ++r) {
    // The nearest any block of this shell or beyond can lie: the gap to the
    // inner faces of the shell on the sides where the grid goes on.
    if (r > 0) {
      bool any = false;
      double lower = 1e300;
      for (int a = 0; a < 3; ++a) {
        const double slack = 1e-6 * (std::fabs(double(C[a])) + double(r + 1) * kSide);
        if (b[a] - r >= 0) {
          any = true;
          const double g = std::max(0.0, P[a] - (firstCell(a, b[a] - r + 1) - 0.5) - slack);
          lower = std::min(lower, g * g);
        }
        if (b[a] + r < NB_[a]) {
          any = true;
          const double g = std::max(0.0, (firstCell(a, b[a] + r) - 0.5) - P[a] - slack);
          lower = std::min(lower, g * g);
        }
      }
      if (!any || !withinBound(lower)) return;
    }
    // The occupied blocks of the shell within the bound, nearest first.
    count = 0;
    const int32_t lo[3] = {std::max(b[0] - r, 0), std::max(b[1] - r, 0), std::max(b[2] - r, 0)};
    const int32_t hi[3] = {std::min(b[0] + r, NB_[0] - 1), std::min(b[1] + r, NB_[1] - 1),
                           std::min(b[2] + r, NB_[2] - 1)};
    auto tryBlock = [&](int32_t i, int32_t j, int32_t k) {
      const int32_t q[3] = {i, j, k};
      const auto [used, box] = BlockAt(q);
      if (used == 0) return;
      double sqr = 0;
      for (int a = 0; a < 3; ++a) sqr += gap(a, firstCell(a, q[a]), firstCell(a, q[a]) + kSide - 1);
      // The box of the block's items, where it lies farther, in grid units
      // less a part in 1e6 against rounding.
      double tight = 0;
      for (int a = 0; a < 3; ++a) {
        const double g = std::max({0.0, double(box->Min[a]) - World[a], double(World[a]) - box->Max[a]});
        tight += g * g;
      }
      sqr = std::max(sqr, tight / cs2 * (1 - 1e-6));
      if (withinBound(sqr)) push({sqr, {i, j, k}});
    };
    for (int32_t i = lo[0]; i <= hi[0]; ++i) {
      const bool xFace = i == b[0] - r || i == b[0] + r;
      for (int32_t j = lo[1]; j <= hi[1]; ++j) {
        if (xFace || j == b[1] - r || j == b[1] + r) {
          for (int32_t k = lo[2]; k <= hi[2]; ++k) tryBlock(i, j, k);
        } else {
          if (b[2] - r >= 0) tryBlock(i, j, b[2] - r);
          if (r > 0 && b[2] + r < NB_[2]) tryBlock(i, j, b[2] + r);
        }
      }
    }
    std::sort(shell, shell + count, [](const TNear& x, const TNear& y) { return x.Sqr < y.Sqr; });
    const int32_t mx[3] = {Lo_[0] + NX_ - 1, Lo_[1] + NY_ - 1, Lo_[2] + NZ_ - 1};
    for (size_t n = 0; n < count; ++n) {
      const TNear& near = shell[n];
      if (!withinBound(near.Sqr)) break;
      // Per axis the block's cells nearest P first, with their gaps and
      // their shares of the cell index.
      int32_t cell[3][kSide];
      double sqr[3][kSide];
      int64_t part[3][kSide];
      int32_t cells[3];
      for (int a = 0; a < 3; ++a) {
        const int32_t from = firstCell(a, near.B[a]), to = std::min(from + kSide - 1, mx[a]);
        cells[a] = to - from + 1;
        for (int32_t m = 0; m < cells[a]; ++m) {
          const int32_t at = from + m;
          const double g = gap(a, at, at);
          int32_t k = m;
          for (; k > 0 && sqr[a][k - 1] > g; --k) {
            cell[a][k] = cell[a][k - 1];
            sqr[a][k] = sqr[a][k - 1];
          }
          cell[a][k] = at;
          sqr[a][k] = g;
        }
        for (int32_t m = 0; m < cells[a]; ++m) part[a][m] = AxisPart(a, cell[a][m]);
      }
      for (int32_t mz = 0; mz < cells[2]; ++mz) {
        const double sz = sqr[2][mz];
        if (!withinBound(sz)) break;  // the rest of the axis lies farther still
        const bool nearZ = std::abs(cell[2][mz] - C[2]) <= kNearRings;
        for (int32_t my = 0; my < cells[1]; ++my) {
          const double sy = sz + sqr[1][my];
          if (!withinBound(sy)) break;
          const bool nearYZ = nearZ && std::abs(cell[1][my] - C[1]) <= kNearRings;
          const int64_t row = part[2][mz] + part[1][my];
          for (int32_t mx0 = 0; mx0 < cells[0]; ++mx0) {
            if (!withinBound(sy + sqr[0][mx0])) break;
            // The near rings were visited already.
            if (nearYZ && std::abs(cell[0][mx0] - C[0]) <= kNearRings) continue;
            const int64_t at = row + part[0][mx0];
            const TSearchCubeCell* c = Bricked ? CellAtIndex(at) : Cells[static_cast<size_t>(at)];
            if (c) visit(c);
          }
        }
      }
    }
  }
}
