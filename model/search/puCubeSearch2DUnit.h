#pragma once
// The planar search grid: square cells over a rectangle of the plane, each
// holding a chain of untyped item references, newest first. Items are
// entered at a point, along a segment or over a triangle and collected at a
// point, along a segment, within a circle or within a rectangle. No marks are
// written into the items: a collection appends every reference it meets and
// then (unless told otherwise) drops repeats.
//
// Cell units are world coordinates times InvCellSize; cell (i, j) is centred
// on (i, j) and a point lies in the cell of its coordinates rounded halves
// away from zero.

#include <algorithm>
#include <cmath>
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

  // The cell layout for grids that keep their items elsewhere: the index in
  // Cells of cell (I, J) (-1 outside), the cell a point is entered into and
  // collected from, the cell range CollectInRect reads (false when empty),
  // and the cells a segment is entered into (AddSegment) or collected along
  // (CollectAlongSegment), each as Visit(I, J); a cell may come twice.
  int32_t CellIndex(int32_t I, int32_t J) const {
    return Cells.empty() || !Inside(I, J) ? -1 : (J - MinJ) * NX + (I - MinI);
  }
  void CellOf(const TVector2f& P, int32_t& I, int32_t& J) const;
  bool RectCells(const TVector2f& Min, const TVector2f& Max, int32_t& I0, int32_t& I1, int32_t& J0, int32_t& J1) const;
  template <class Visit>
  void VisitSegmentCells(const TVector2f& A, const TVector2f& B, bool AddEnds, Visit&& visit) const {
    if (!Cells.empty()) WalkSegment(ToCells(A), ToCells(B), AddEnds, visit);
  }
  template <class Visit>
  void VisitCellsAlongSegment(const TVector2f& A, const TVector2f& B, Visit&& visit) const {
    TVector2f sa, sb;
    // A segment whose line misses the grid meets no cell.
    if (Cells.empty() || !CellBounds->ClipSegment(ToCells(A), ToCells(B), sa, sb)) return;
    WalkSegment(sa, sb, /*VisitEnds=*/true, [&](int32_t i, int32_t j) {
      if (Inside(i, j)) visit(i, j);
    });
  }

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

template <class Visit>
void TpuSearchCube2D::WalkSegment(const TVector2f& SA, const TVector2f& SB, bool VisitEnds, Visit&& visit) const {
  const int32_t ia = RoundToIntClamped(SA.X), ja = RoundToIntClamped(SA.Y);
  const int32_t ib = RoundToIntClamped(SB.X), jb = RoundToIntClamped(SB.Y);
  if (VisitEnds) {
    visit(ia, ja);
    visit(ib, jb);
  }
  const float dx = SB.X - SA.X, dy = SB.Y - SA.Y;
  // Where the segment crosses the line between column k and k + 1 (rows for
  // a steep segment); on a border of the other direction both neighbours
  // across it are visited, the one beyond first.
  auto crossings = [&](int32_t from, int32_t to, float start, float startOther, float d, float dOther, auto&& cell) {
    for (int32_t k = std::min(from, to); k < std::max(from, to); ++k) {
      const float t = (k + 0.5f - start) / d;
      const float o = startOther + dOther * t;
      const int32_t r = RoundToIntClamped(o);
      if (std::fabs(std::fabs(o - static_cast<float>(r)) - 0.5f) < 1e-4f) {
        const int32_t beyond = o <= static_cast<float>(r) ? r - 1 : r + 1;
        cell(k, beyond);
        cell(k + 1, beyond);
      }
      cell(k, r);
      cell(k + 1, r);
    }
  };
  if (std::fabs(dx) >= std::fabs(dy))
    crossings(ia, ib, SA.X, SA.Y, dx, dy, [&](int32_t col, int32_t row) { visit(col, row); });
  else
    crossings(ja, jb, SA.Y, SA.X, dy, dx, [&](int32_t row, int32_t col) { visit(col, row); });
}
