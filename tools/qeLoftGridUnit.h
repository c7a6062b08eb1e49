#pragma once
// Pieces of the loft components' surface building: a free vertex grid that
// frees the vertices still its own however a run ends, the linear filling of
// a boundary row's gaps, and the bicubic Hermite patch between two columns.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "tools/qeGridClassUnit.h"

namespace qeloft {

// A free grid whose vertices are freed with it, apart from those released
// to a model (or already freed) on the way.
class TOwnedGrid {
 public:
  TOwnedGrid(int32_t Rows, int32_t Cols);
  ~TOwnedGrid();
  TOwnedGrid(const TOwnedGrid&) = delete;
  TOwnedGrid& operator=(const TOwnedGrid&) = delete;

  // The cell's vertex now belongs to someone else.
  void Release(int32_t Row, int32_t Col);
  // Frees the vertices that thinning removed.
  void FreeRemoved();

  TqeGridClass Grid;

 private:
  std::vector<char> Released;
};

// Places the gap cells (tag 1) of a row at equal steps on the straight line
// between the nearest valid cells before and after them, with the facet
// links of the cell before the gap.
void FillRowGaps(TqeGridClass& Grid, int32_t Row);

// The bicubic Hermite patch between column g (A) and column g + 1 (B):
// corners on boundary 1 (index 0) and boundary 2 (index 1), cross tangents
// U and V, along-boundary tangents S and R and the four twist terms W.
struct THermitePatch {
  TVector3f A0, A1, B0, B1;
  TVector3f U0, U1, V0, V1;
  TVector3f S0, S1, R0, R1;
  TVector3f W[4];

  // (s^3, s^2, s, 1) H G H^T (t^3, t^2, t, 1) per coordinate, in double.
  TVector3f Evaluate(double s, double t) const;
};

// Scales U0 and U1 to the tangent lengths that follow the half chord
// between A0 and A1 and their angles to it, capped at 20.
void ScaleCrossTangents(THermitePatch& Patch, float WeightTop, float WeightBottom);

}  // namespace qeloft
