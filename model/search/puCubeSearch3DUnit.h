#pragma once
// The older uniform grid: the cells, cell lists and triangle-cell test of the
// search cubes, but without pool, removal or collection marks (a bulk build
// may have its references made in one piece of room). A cursor
// walks the items of one cell; the radius and point collections remove
// repeats by sorting the result by address.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/search/puCubeSearchUtilUnit.h"

class TpuSearchCube3D : public TObject {
 public:
  // A cell size below 1e-5 becomes 1; an inverted box makes no cells.
  TpuSearchCube3D(float AMinX, float AMinY, float AMinZ, float AMaxX, float AMaxY, float AMaxZ, float CellSize);
  TpuSearchCube3D(const TpuBoundBox3f& Box, float CellSize);
  ~TpuSearchCube3D() override;
  TpuSearchCube3D(const TpuSearchCube3D&) = delete;
  TpuSearchCube3D& operator=(const TpuSearchCube3D&) = delete;

  // Also gives back the room of ReserveReferences.
  void ClearCells();
  // Room for the references of the next Count entries in one piece, so that
  // a bulk build does not go to the heap once per entry; entries beyond it
  // take heap references again.
  void ReserveReferences(size_t Count);
  // Nothing outside the grid. Without AllowDuplicate an item already in the
  // cell is not entered again.
  void AddToCell(int32_t IX, int32_t IY, int32_t IZ, void* Item, bool AllowDuplicate);
  // Enters ItemOf(0) to ItemOf(Count - 1) into cell Cell (a linear index,
  // see CellIndex), in that order and as AddToCell with AllowDuplicate
  // would, for bulk builds whose caller knows the items distinct.
  template <class ItemOf>
  void FillCell(size_t Cell, uint32_t Count, ItemOf&& itemOf) {
    if (Count == 0 || Cell >= Cells.size()) return;
    TCubeRefList*& list = Cells[Cell];
    if (!list) list = new TCubeRefList();
    for (uint32_t e = 0; e < Count; ++e) {
      ++Changes_;
      void* item = itemOf(e);
      if (ArenaUsed_ < ArenaSize_)
        list->AddArenaRef(Arena_.get() + ArenaUsed_++ * sizeof(TArenaCubeRef), item);
      else
        list->AddRef(item);
    }
  }
  // AllowDuplicate saves the walk over the cell when the caller enters each
  // item once anyway.
  void AddPoint(const TVector3f& P, void* Item, bool AllowDuplicate = false);
  void AddTriangle(const TVector3f& A, const TVector3f& B, const TVector3f& C, void* Item);

  // The cell's first item, leaving the cursor on the next; nil for an empty
  // cell or one outside. One cursor serves the whole grid.
  void* FirstInCell(int32_t IX, int32_t IY, int32_t IZ);
  void* NextInCell();

  // Every item of the cells within Radius, each once, in the order met.
  // True when a chosen cell held items.
  bool CollectInRadius(const TVector3f& P, TList& List, float Radius);
  // The items of the cell of P, appended; with Dedupe the whole list is then
  // cleared of repeats.
  bool CollectPointCell(const TVector3f& P, TList& List, bool Dedupe);

  // The linear index of a cell inside the grid (Z outermost, X innermost),
  // -1 outside. Inline: the searches ask for it per visited cell.
  int64_t CellIndex(int32_t IX, int32_t IY, int32_t IZ) const {
    if (Cells.empty() || IX < MinX || IX > MaxX || IY < MinY || IY > MaxY || IZ < MinZ || IZ > MaxZ) return -1;
    return (int64_t(IZ - MinZ) * NY + (IY - MinY)) * NX + (IX - MinX);
  }
  // Counts entries and clearings, so that tables copied from the cell lists
  // can tell whether they are still current.
  uint64_t Changes() const { return Changes_; }
  // Unique to this grid within the process.
  uint64_t Serial() const { return Serial_; }

  TCubeRef* Cursor = nullptr;
  std::vector<TCubeRefList*> Cells;
  int32_t NX = 0, NY = 0, NZ = 0;
  int32_t MinX = 0, MaxX = -1, MinY = 0, MaxY = -1, MinZ = 0, MaxZ = -1;
  float InvCellSize = 1;

 private:
  TCubeRefList* CellList(int32_t IX, int32_t IY, int32_t IZ) const;
  TpuBoundBox3i IndexBox() const { return {MinX, MaxX, MinY, MaxY, MinZ, MaxZ}; }
  TVector3f ToGrid(const TVector3f& P) const;

  uint64_t Changes_ = 0;
  uint64_t Serial_;
  std::unique_ptr<std::byte[]> Arena_;
  size_t ArenaUsed_ = 0, ArenaSize_ = 0;
};
