#pragma once
// Pieces of the loft components' surface building: the boundary walks and
// directions, a free vertex grid that frees the vertices still its own
// however a run ends, the linear filling of a boundary row's gaps, the band
// facets, the decimate-and-refine rounds and the bicubic Hermite patch
// between two columns.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "tools/qeGridClassUnit.h"

class TGauge;
class TSysEdgeVertexPtrList;
class TSysFacet;
class TSysModel;
class TSysVertex;
class TSysVertexPtr;

namespace qeloft {

// The loop's nodes in order from its first, once round.
std::vector<TSysVertexPtr*> LoopNodes(const TSysEdgeVertexPtrList& Loop);

// +1 when the loop runs the way its facets go round their corners along the
// rim, -1 when it runs against them.
float LoopRunsWithFacets(const TSysEdgeVertexPtrList& Loop);

// The loop's nodes from its first, in the direction its facets go round
// their corners along the rim, whichever way the loop was traced: on such a
// loop OutwardDirection points away from the mesh, and two loops facing
// each other across a gap run against each other.
std::vector<TSysVertexPtr*> OrientedLoopNodes(const TSysEdgeVertexPtrList& Loop);

// unit(unit(next valid point - point) x unit(area-weighted normal)) at a
// boundary row's cell, the next point taken cyclically.
TVector3f OutwardDirection(const TqeGridClass& Grid, int32_t Row, int32_t Col);

// The exponentially weighted mean of the directions around each column over
// a window, gaps skipped: weights exp(-|(W - 1)/2 - k|) at the offsets
// (W - 1)/2 - k rounded half to even.
std::vector<TVector3f> AverageDirections(const std::vector<TVector3f>& D, const std::vector<char>& Gap, int32_t Window);

// Adds band facets to a model, skipping those with two corners closer than
// 0.001 and counting those of (almost) no area.
struct TBandFacets {
  TSysModel& Model;
  int32_t ZeroArea = 0;
  // The new facet, or nil when skipped.
  TSysFacet* Add(TSysVertex* A, TSysVertex* B, TSysVertex* C);
  // Raises when a facet of no area went in.
  void CheckZeroArea() const;
};

// Rounds of decimating the selected facets to Percentage, each followed by a
// refinement of the selection; a failed step raises.
void DecimateAndRefine(TSysModel& M, TGauge* Gauge, int32_t Rounds, float Percentage, bool Fast);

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

// (s^3, s^2, s, 1) Basis G transpose(Basis) (t^3, t^2, t, 1) per coordinate
// of the 4 x 4 control points G, in double.
TVector3f EvaluateTensorPatch(const double (&Basis)[4][4], const TVector3f* const (&G)[4][4], double s, double t);

// Scales U0 and U1 to the tangent lengths that follow the half chord
// between A0 and A1 and their angles to it, capped at 20.
void ScaleCrossTangents(THermitePatch& Patch, float WeightTop, float WeightBottom);

}  // namespace qeloft
