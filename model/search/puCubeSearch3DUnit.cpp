/*
 * Files item pointers in a uniform grid of cubes and finds them again by cell, point or radius.
 * World positions are scaled by InvCellSize and rounded to the nearest index, and CellIndex turns
 * the three indices into one slot of Cells, whose list is made at the first entry. References take
 * arena slots while there is room and come from the heap afterwards.
 */
#include "model/search/puCubeSearch3DUnit.h"

#include <atomic>
#include <cstddef>
#include <memory>

#include "model/search/TriangleCellsUnit.h"
#include "platform/Rounding.h"

namespace {
std::atomic<uint64_t> NextSerial{1};
}  // namespace

TpuSearchCube3D::TpuSearchCube3D(float AMinX, float AMinY, float AMinZ, float AMaxX, float AMaxY, float AMaxZ,
                                 float CellSize)
    : Serial_(NextSerial++) {
  InvCellSize = CellSize < 1e-5f ? 1.0f : 1.0f / CellSize;
  if (!(AMaxX >= AMinX && AMaxY >= AMinY && AMaxZ >= AMinZ)) return;
  // The box is widened to whole indices: with cell size 2 a range of 1 to 5 scales to 0.5 and 2.5,
  // which gives indices 0 to 3, four cells.
  auto lo = [&](float v) { return WrapToInt32(FloorToInt(v * InvCellSize)); };
  auto hi = [&](float v) { return WrapToInt32(CeilToInt(v * InvCellSize)); };
  MinX = lo(AMinX);
  MaxX = hi(AMaxX);
  MinY = lo(AMinY);
  MaxY = hi(AMaxY);
  MinZ = lo(AMinZ);
  MaxZ = hi(AMaxZ);
  const int64_t nx = int64_t(MaxX) - MinX + 1, ny = int64_t(MaxY) - MinY + 1, nz = int64_t(MaxZ) - MinZ + 1;
  if (nx <= 0 || ny <= 0 || nz <= 0 || nx > INT32_MAX || ny > INT32_MAX || nz > INT32_MAX) {
    // Index bounds beyond 32 bits: no grid can be made over such a box.
    MinX = MinY = MinZ = 0;
    // Upper bounds below the lower ones keep the index box empty, in step with Cells, which gets
    // no slots here.
    MaxX = MaxY = MaxZ = -1;
    return;
  }
  NX = static_cast<int32_t>(nx);
  NY = static_cast<int32_t>(ny);
  NZ = static_cast<int32_t>(nz);
  Cells.assign(static_cast<size_t>(nx * ny * nz), nullptr);
}

TpuSearchCube3D::TpuSearchCube3D(const TpuBoundBox3f& Box, float CellSize)
    : TpuSearchCube3D(Box.MinX, Box.MinY, Box.MinZ, Box.MaxX, Box.MaxY, Box.MaxZ, CellSize) {}

TpuSearchCube3D::~TpuSearchCube3D() { ClearCells(); }

void TpuSearchCube3D::ClearCells() {
  for (TCubeRefList*& c : Cells) {
    delete c;
    c = nullptr;
  }
  // The lists go before the block, since their references may lie in it. The cursor is dropped
  // because it would point at a freed reference.
  Arena_.reset();
  ArenaUsed_ = ArenaSize_ = 0;
  Cursor = nullptr;
  ++Changes_;
}

void TpuSearchCube3D::ReserveReferences(size_t Count) {
  // Room already handed out stays with its references.
  if (ArenaUsed_ > 0 || Count == 0) return;
  // A second call before the first entry replaces the block, so the counts do not add up.
  Arena_ = std::make_unique_for_overwrite<std::byte[]>(Count * sizeof(TArenaCubeRef));
  ArenaSize_ = Count;
}

TVector3f TpuSearchCube3D::ToGrid(const TVector3f& P) const {
  if (InvCellSize == 1.0f) return P;
  return {P.X * InvCellSize, P.Y * InvCellSize, P.Z * InvCellSize};
}

TCubeRefList* TpuSearchCube3D::CellList(int32_t IX, int32_t IY, int32_t IZ) const {
  const int64_t n = CellIndex(IX, IY, IZ);
  return n < 0 ? nullptr : Cells[static_cast<size_t>(n)];
}

void TpuSearchCube3D::AddToCell(int32_t IX, int32_t IY, int32_t IZ, void* Item, bool AllowDuplicate) {
  const int64_t n = CellIndex(IX, IY, IZ);
  if (n < 0) return;
  // Raised before the duplicate check, so a refused item also makes copied tables look out of
  // date.
  ++Changes_;
  TCubeRefList*& list = Cells[static_cast<size_t>(n)];
  if (!list) list = new TCubeRefList();
  if (ArenaUsed_ < ArenaSize_) {
    // Checked before a slot is taken, because AddArenaRef links the item without looking for it in
    // the list.
    if (!AllowDuplicate && list->Contains(Item)) return;
    list->AddArenaRef(Arena_.get() + ArenaUsed_++ * sizeof(TArenaCubeRef), Item);
  } else {
    list->AddItem(Item, AllowDuplicate);
  }
}

void TpuSearchCube3D::AddPoint(const TVector3f& P, void* Item, bool AllowDuplicate) {
  const TVector3f g = ToGrid(P);
  AddToCell(RoundToIntClamped(g.X), RoundToIntClamped(g.Y), RoundToIntClamped(g.Z), Item, AllowDuplicate);
}

void TpuSearchCube3D::AddTriangle(const TVector3f& A, const TVector3f& B, const TVector3f& C, void* Item) {
  if (Cells.empty()) return;
  ForEachOverlappedCell(IndexBox(), ToGrid(A), ToGrid(B), ToGrid(C),
                        [&](int32_t i, int32_t j, int32_t k) { AddToCell(i, j, k, Item, /*AllowDuplicate=*/false); });
}

void* TpuSearchCube3D::FirstInCell(int32_t IX, int32_t IY, int32_t IZ) {
  TCubeRefList* list = CellList(IX, IY, IZ);
  if (!list || !list->First) {
    Cursor = nullptr;
    return nullptr;
  }
  // Null marks the end of the walk, so a null item would look like the end. Entries made during
  // the walk are linked at the front and are not met.
  Cursor = list->First->Next;
  return list->First->Item;
}

void* TpuSearchCube3D::NextInCell() {
  if (!Cursor) return nullptr;
  void* item = Cursor->Item;
  Cursor = Cursor->Next;
  return item;
}

bool TpuSearchCube3D::CollectInRadius(const TVector3f& P, TList& List, float Radius) {
  if (Cells.empty()) return false;
  const TVector3f g = ToGrid(P);
  const double p[3] = {g.X, g.Y, g.Z};
  bool any = false;
  ForEachCellInRadius(IndexBox(), p, double(Radius) * InvCellSize, [&](int32_t i, int32_t j, int32_t k) {
    const TCubeRefList* list = CellList(i, j, k);
    if (!list) return;
    any = true;
    for (void* item : *list) List.Add(item);
  });
  // This works on the whole List, including what the caller already had in it. A grid without
  // cells returns earlier and leaves List as it was.
  SortUniquePointers(List);
  return any;
}

bool TpuSearchCube3D::CollectPointCell(const TVector3f& P, TList& List, bool Dedupe) {
  const TVector3f g = ToGrid(P);
  const TCubeRefList* list = CellList(RoundToIntClamped(g.X), RoundToIntClamped(g.Y), RoundToIntClamped(g.Z));
  if (list)
    for (void* item : *list) List.Add(item);
  if (Dedupe) SortUniquePointers(List);
  return list != nullptr;
}
