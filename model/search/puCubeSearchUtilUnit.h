#pragma once
// Cell lists of the uniform search grids (singly linked chains of item
// references, newest first) and the cell geometry that every grid shares:
// the triangle-cell overlap test and the choice of the cells a sphere
// reaches. Grid units throughout: cell (i, j, k) is centred on the integer
// point (i, j, k) and reaches half a unit each way.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/containers/MemoryUtils.h"
#include "model/core/SysLinkedList.h"
#include "model/search/puUtilUnit.h"

class TCubeRef : public TObject {
 public:
  TCubeRef* Next = nullptr;
  void* Item = nullptr;
};

// A reference whose memory comes from the current static pool.
class TStaticCubeRef : public TCubeRef, public TStaticPooled<TStaticCubeRef> {
 public:
  using TStaticPooled<TStaticCubeRef>::operator new;
  using TStaticPooled<TStaticCubeRef>::operator delete;
};

// A reference placed in storage that its grid holds and frees as a whole:
// deleting one runs its destructor only.
class TArenaCubeRef : public TCubeRef {
 public:
  static void* operator new(size_t, void* Place) noexcept { return Place; }
  static void operator delete(void*, void*) noexcept {}
  static void operator delete(void*, size_t) noexcept {}
};

class TCubeRefList : public TObject {
 public:
  TCubeRefList() = default;
  ~TCubeRefList() override { Clear(); }
  TCubeRefList(const TCubeRefList&) = delete;
  TCubeRefList& operator=(const TCubeRefList&) = delete;

  // Destroys every reference through its own class.
  void Clear();
  // A reference at the front of the chain: from the heap, or from the
  // current static pool.
  void AddRef(void* Item);
  void AddStaticRef(void* Item);
  // A reference built in Place, room for one TArenaCubeRef.
  void AddArenaRef(void* Place, void* Item);
  // The same, only when no reference to the item exists yet; true when added.
  bool AddRefUnique(void* Item);
  bool AddStaticRefUnique(void* Item);
  // AddRef, or AddRefUnique without AllowDuplicate.
  void AddItem(void* Item, bool AllowDuplicate) {
    if (AllowDuplicate)
      AddRef(Item);
    else
      AddRefUnique(Item);
  }
  bool Contains(const void* Item) const;
  // Removes the first reference to the item: the first reference's item
  // takes the found one's place and the first reference goes, so removal
  // costs nothing beyond the search. False when the item is not listed.
  bool RemoveRef(const void* Item);

  // for (void* Item : List), newest first; the body may delete the
  // reference it is on.
  syslist::TNodeItemIterator<TCubeRef, void, &TCubeRef::Item> begin() const { return {First, Count}; }
  syslist::TEnd end() const { return {}; }
  syslist::TNodeRange<TCubeRef> Refs() const { return {First, Count}; }

  TCubeRef* First = nullptr;
  int32_t Count = 0;

 private:
  void LinkFront(TCubeRef* Ref, void* Item);
};

class TStaticCubeRefList : public TCubeRefList, public TStaticPooled<TStaticCubeRefList> {
 public:
  using TStaticPooled<TStaticCubeRefList>::operator new;
  using TStaticPooled<TStaticCubeRefList>::operator delete;
};

// ---------------------------------------------------------------------------
// Cell geometry

// Whether cell (I, J, K) overlaps the triangle A B C (grid units). The steps
// are tried in order and the first that decides answers: a corner in the
// cell, the triangle's plane missing the cell, an edge plane leaving the cell
// outside, an edge crossing a cell face, a cell diagonal crossing the
// triangle. Sound only for cells that the triangle's bounding box meets (the
// walks ask no others): far from a sliver the steps can answer true.
bool TriangleOverlapsCell(const TVector3f& A, const TVector3f& B, const TVector3f& C, int32_t I, int32_t J, int32_t K);

// The squared distance from P to the closed box of cell (I, J, K), grid
// units. The box is widened by a hair proportional to the index, because an
// item's cell comes from a single-precision product and may sit that far
// outside the exact box.
// One axis's share of that distance, the coordinate P against cell index C;
// searches that visit many cells work the shares out once per axis index.
inline double CellBoxAxisShare(double P, int32_t C) {
  const double slack = 0.5 + 1e-6 * (std::fabs(static_cast<double>(C)) + 1.0);
  const double d = std::fabs(P - C) - slack;
  return d > 0 ? d * d : 0.0;
}
inline double CellBoxSqrDistance(const double* P, int32_t I, int32_t J, int32_t K) {
  return (CellBoxAxisShare(P[0], I) + CellBoxAxisShare(P[1], J)) + CellBoxAxisShare(P[2], K);
}

// The index range [Lo, Hi] per axis, clamped into Box; false when empty.
struct TCellRange {
  int32_t Lo[3];
  int32_t Hi[3];
  bool Clamp(const TpuBoundBox3i& Box) {
    const int32_t mn[3] = {Box.MinX, Box.MinY, Box.MinZ}, mx[3] = {Box.MaxX, Box.MaxY, Box.MaxZ};
    for (int a = 0; a < 3; ++a) {
      Lo[a] = std::max(Lo[a], mn[a]);
      Hi[a] = std::min(Hi[a], mx[a]);
      if (Lo[a] > Hi[a]) return false;
    }
    return true;
  }
  bool Contains(int32_t I, int32_t J, int32_t K) const {
    return Lo[0] <= I && I <= Hi[0] && Lo[1] <= J && J <= Hi[1] && Lo[2] <= K && K <= Hi[2];
  }
};

// Calls Visit(i, j, k) for every cell of Box that the sphere of radius R
// around P reaches (grid units): first the inner block of half-width
// R / sqrt(3), whose cells all touch the sphere, taken whole; then the cells
// of the outer block of half-width R outside it whose box lies within R of
// P. Both blocks X outermost, Z innermost. A negative radius reaches nothing.
// The two blocks of ForEachCellInRadius, clamped into Box: HasInner tells
// whether the inner one holds a cell. False when the outer one holds none
// (or R is negative): the sphere then reaches no cell of Box.
inline bool CellBlocksInRadius(const TpuBoundBox3i& Box, const double* P, double R, TCellRange& Inner,
                               TCellRange& Outer, bool& HasInner) {
  HasInner = false;
  if (!(R >= 0)) return false;
  const double h = R / std::sqrt(3.0);
  for (int a = 0; a < 3; ++a) {
    Inner.Lo[a] = RoundToIntClamped(static_cast<float>(P[a] - h));
    Inner.Hi[a] = RoundToIntClamped(static_cast<float>(P[a] + h));
    Outer.Lo[a] = RoundToIntClamped(static_cast<float>(P[a] - R));
    Outer.Hi[a] = RoundToIntClamped(static_cast<float>(P[a] + R));
  }
  HasInner = Inner.Clamp(Box);
  return Outer.Clamp(Box);
}

template <class Visit>
void ForEachCellInRadius(const TpuBoundBox3i& Box, const double* P, double R, Visit&& visit) {
  TCellRange inner, outer;
  bool hasInner;
  if (!CellBlocksInRadius(Box, P, R, inner, outer, hasInner)) return;
  if (hasInner)
    for (int32_t i = inner.Lo[0]; i <= inner.Hi[0]; ++i)
      for (int32_t j = inner.Lo[1]; j <= inner.Hi[1]; ++j)
        for (int32_t k = inner.Lo[2]; k <= inner.Hi[2]; ++k) visit(i, j, k);
  const double r2 = R * R;
  for (int32_t i = outer.Lo[0]; i <= outer.Hi[0]; ++i)
    for (int32_t j = outer.Lo[1]; j <= outer.Hi[1]; ++j)
      for (int32_t k = outer.Lo[2]; k <= outer.Hi[2]; ++k) {
        if (hasInner && inner.Contains(i, j, k)) continue;
        if (CellBoxSqrDistance(P, i, j, k) <= r2) visit(i, j, k);
      }
}
