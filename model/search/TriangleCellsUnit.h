#pragma once
// The cells a triangle overlaps, for building grids: the triangle-cell test
// of TriangleOverlapsCell prepared once per triangle, and a cell walk that
// passes over the test where its answer is known. Grid units throughout.

#include <algorithm>
#include <cstdint>

#include "model/search/puCubeSearchUtilUnit.h"

// TriangleOverlapsCell for one triangle against many cells: what depends on
// the triangle alone (its corners' cells, its plane and edge planes) is
// worked out once with the same arithmetic, so every cell answers as there.
class TTriangleCellTest {
 public:
  TTriangleCellTest(const TVector3f& A, const TVector3f& B, const TVector3f& C);
  bool Overlaps(int32_t I, int32_t J, int32_t K) const {
    for (const auto& c : CornerCell_)
      if (c[0] == I && c[1] == J && c[2] == K) return true;
    return OverlapsBeyondCorners(I, J, K);
  }

 private:
  // The test's later steps, for a cell that holds no corner.
  bool OverlapsBeyondCorners(int32_t I, int32_t J, int32_t K) const;
  TVector3f A_, B_, C_;
  int32_t CornerCell_[3][3];
  double Normal_[3];
  double EdgeNormal_[3][3];
};

// Calls Visit(i, j, k) for every cell of Box that the triangle A B C (grid
// units) overlaps, X outermost. The corners' rounded span is clamped into
// Box first, which passes over the cells outside at once.
template <class Visit>
void ForEachOverlappedCell(const TpuBoundBox3i& Box, const TVector3f& A, const TVector3f& B, const TVector3f& C,
                           Visit&& visit) {
  TCellRange r;
  for (int ax = 0; ax < 3; ++ax) {
    r.Lo[ax] = RoundToIntClamped(std::min({A[ax], B[ax], C[ax]}));
    r.Hi[ax] = RoundToIntClamped(std::max({A[ax], B[ax], C[ax]}));
  }
  // Rounding keeps order, so a span of one cell is the cell of all three
  // corners, which the test accepts at once.
  const bool one = r.Lo[0] == r.Hi[0] && r.Lo[1] == r.Hi[1] && r.Lo[2] == r.Hi[2];
  if (!r.Clamp(Box)) return;
  if (one) {
    visit(r.Lo[0], r.Lo[1], r.Lo[2]);
    return;
  }
  const TTriangleCellTest test(A, B, C);
  for (int32_t i = r.Lo[0]; i <= r.Hi[0]; ++i)
    for (int32_t j = r.Lo[1]; j <= r.Hi[1]; ++j)
      for (int32_t k = r.Lo[2]; k <= r.Hi[2]; ++k)
        if (test.Overlaps(i, j, k)) visit(i, j, k);
}
