#pragma once
// Cleaning up the ordered points of a vent path (vertices the caller owns,
// whose positions are used): dropping points that lie too close together,
// straightening sharp bends, measuring how far the path strays from a model
// and stepping from one point towards another. The routines keep no state.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/PointerList.h"

class TSysModel;
class TSysVertex;

using TVentPathPoints = TPointerList<TSysVertex>;

// Removes points (from the list, not freed) while the shortest examined gap
// (between points i and i + 1, i = 2 .. n - 4, 0-based; only 2-3 for fewer
// than 6 points) is shorter than MinDist: point i + 1 when the gap after it
// is shorter than the gap before, else point i. A list of fewer than 5
// points has no point on both sides of the gap and is left as it is. True
// when a point was removed.
bool RemoveClosePathPoints(TVentPathPoints& Points, float MinDist);
// Moves the first inner point whose bend lies outside pi +- AngleDeg by
// Factor towards the midpoint of its neighbours, pass after pass, until a
// pass finds none or 10001 passes are made. True when a point was moved.
bool SmoothSharpPathPoints(TVentPathPoints& Points, float Factor, float AngleDeg);
// Both of the above, round after round, while either changes something;
// True when any round did. The rounds also stop when one leaves every point
// where it was (a Factor of 0 at a bend that stays sharp), and after 10001
// rounds.
bool SmoothPathPoints(TVentPathPoints& Points, float MinDist, float Factor, float AngleDeg);
// The largest signed distance of the inner points to the model's surface,
// starting at 0; 0 for fewer than 3 points or without a model.
float MaxPathDistanceToModel(const TVentPathPoints& Points, TSysModel* Model);
// P := A + t (B - A) with t = Dist / |B - A|, or t = |B - A| when that is at
// most 1e-6 (so P is A for A = B).
void PointTowards(const TVector3f& A, const TVector3f& B, TVector3f& P, float Dist);

// The names the form-based vent feature calls them by.
inline bool SmoothVentPointList(TVentPathPoints& Points, float MinSegment, float Blend, float CornerAngle) {
  return SmoothPathPoints(Points, MinSegment, Blend, CornerAngle);
}
inline float MaxDistanceToModel(const TVentPathPoints& Points, TSysModel* Model) {
  return MaxPathDistanceToModel(Points, Model);
}
inline TVector3f PointAtDistance(const TVector3f& A, const TVector3f& B, float Dist) {
  TVector3f p{};
  PointTowards(A, B, p, Dist);
  return p;
}
