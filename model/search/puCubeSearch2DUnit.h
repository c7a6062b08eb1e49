#pragma once
// The planar search grid: square cells over a rectangle of the plane, each
// holding a chain of untyped item references, newest first. Items are
// entered at a point, along a segment or over a triangle and collected at a
// point, along a segment, within a circle or within a rectangle. No marks are
// written into the items: a collection appends every reference it meets and
// then (unless told otherwise) sorts the list by address and drops repeats.
//
// Cell units are world coordinates times InvCellSize; cell (i, j) is centred
// on (i, j) and a point lies in the cell of its coordinates rounded halves
// away from zero.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/search/puCubeSearchUtilUnit.h"

class TpuSearchCube2D : public TObject {
 public:
  // Cells only when MaxX > MinX and MaxY > MinY and the cell size is
  // positive; otherwise nothing can be entered and nothing is found.
  TpuSearchCube2D(float MinX, float MinY, float MaxX, float MaxY, float CellSize);
  ~TpuSearchCube2D() override;
  TpuSearchCube2D(const TpuSearchCube2D&) = delete;
  TpuSearchCube2D& operator=(const TpuSearchCube2D&) = delete;

  // Destroys every cell list; the grid keeps its size.
  void ClearCells();

  // Nothing outside the grid. Without AllowDuplicates an item the cell
  // already holds is not entered again.
  void AddToCell(int32_t I, int32_t J, void* Item, bool AllowDuplicates);
  void AddPoint(const TVector2f& P, void* Item);
  // The cells on both sides of every grid line the segment crosses across
  // its main direction; the cells of A and B only with AddEnds.
  void AddSegment(const TVector2f& A, const TVector2f& B, void* Item, bool AddEnds);
  // The cells the triangle covers, filled row by row with integer edge
  // stepping; some cells are reached twice, so with AllowDuplicates a cell
  // can hold the item more than once. Every cell the triangle overlaps gets
  // the item, also those the stepping leaves out.
  void AddTriangle(const TVector2f& A, const TVector2f& B, const TVector2f& C, void* Item, bool AllowDuplicates);

  // Appends the cell's items, newest first; true when it holds any.
  bool CollectCell(int32_t I, int32_t J, TList& List);
  // The cell of P. Answers whether List then holds anything (earlier entries
  // count).
  bool CollectAtPoint(const TVector2f& P, TList& List, bool KeepDuplicates);
  // The cells from the cell of Min to the cell of Max, columns outermost.
  bool CollectInRect(const TVector2f& Min, const TVector2f& Max, TList& List, bool KeepDuplicates);
  // The cells whose square lies within Radius of P.
  bool CollectInCircle(const TVector2f& P, TList& List, float Radius, bool KeepDuplicates);
  // The cells along the segment's part inside the grid; sorted only with
  // Unique (the opposite sense of KeepDuplicates).
  bool CollectAlongSegment(const TVector2f& A, const TVector2f& B, TList& List, bool Unique);
  // P itself (not scaled) against the index bounds; meant for cell size 1.
  bool InGrid(const TVector2f& P) const;

  std::vector<TCubeRefList*> Cells;
  int32_t NX = 0, NY = 0;
  int32_t CellCount = 0;
  std::unique_ptr<TpuBoundBox2f> CellBounds;
  float InvCellSize = 1;
  int32_t MinI = 0, MaxI = -1, MinJ = 0, MaxJ = -1;

 private:
  bool Inside(int32_t I, int32_t J) const { return MinI <= I && I <= MaxI && MinJ <= J && J <= MaxJ; }
  TVector2f ToCells(const TVector2f& P) const { return {P.X * InvCellSize, P.Y * InvCellSize}; }
  template <class Visit>
  void WalkSegment(const TVector2f& SA, const TVector2f& SB, bool VisitEnds, Visit&& visit) const;
};
