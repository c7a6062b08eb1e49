// Angles, sideways offsets, the foot of a point on a segment and the facet
// region by normal direction.

#include "model/core/niGeometryHelpersUnitCore.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/math/wyLineUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// Offsets points and path corners sideways, measures angles and distances to a segment, and flags
// connected facets whose normals agree. Left and right entry points differ only in the sign passed
// as Side; sideways is D x N, so travelling along +X with N = +Z, right is -Y. Corners are built
// from two offset points, and whatever is too short or too straight to intersect falls back to a
// plain point offset. The region marking reads stored facet normals, so these must be current
// before it runs.
void OffsetPoint(const TVector3f& P, const TVector3f& D, const TVector3f& N, float Dist, float Side, TVector3f& Q) {
  const TVector3f n = VectorCross3f(D, N);
  Q = VectorSqrLength3f(n) <= 1e-6f ? P : VectorAdd3f(P, VectorScale3f(VectorNormalize3f(n), Side * Dist));
}

// Side -1 offsets to the left of the path, +1 to the right.
void OffsetCorner(const TVector3f& A, const TVector3f& B, const TVector3f& C, const TVector3f& N, float Dist,
                  float Side, TVector3f& Q) {
  const TVector3f ab = VectorSub3f(B, A), bc = VectorSub3f(C, B);
  const bool noFirst = VectorSqrLength3f(ab) <= 1e-6f, noSecond = VectorSqrLength3f(bc) <= 1e-6f;
  if (noFirst && noSecond) {
    Q = B;
    return;
  }
  if (noFirst || noSecond) return OffsetPoint(B, noFirst ? bc : ab, N, Dist, Side, Q);
  const TVector3f u = VectorNormalize3f(ab), w = VectorNormalize3f(bc);
  // Within about 2.6 degrees of parallel, or of a full reversal, the offset lines would meet far
  // away or nowhere.
  if (std::fabs(VectorDot3f(u, w)) >= 0.999f) return OffsetPoint(B, ab, N, Dist, Side, Q);
  TVector3f p1, p2;
  OffsetPoint(A, u, N, Dist, Side, p1);
  OffsetPoint(B, w, N, Dist, Side, p2);
  float t;
  // Meets the first offset line with the plane holding the second. For A (0,0,0), B (10,0,0), C
  // (10,10,0), N +Z, Dist 1, Side 1: p1 is (0,-1,0), the plane is x = 11, t = 11 and Q =
  // (11,-1,0).
  if (!LinePlaneIntersectParam3f(p1, u, p2, VectorCross3f(N, w), t)) return OffsetPoint(B, ab, N, Dist, Side, Q);
  Q = VectorAdd3f(p1, VectorScale3f(u, t));
}

}  // namespace

float AngleBetween(const TVector3f& U, const TVector3f& W) {
  const double l = double(VectorLength3f(U)) * VectorLength3f(W);
  if (l <= 1e-6) return 0;
  // Rounding can push the quotient just past 1, where acos gives NaN, hence the clamp. The result
  // is in radians.
  return static_cast<float>(std::acos(std::clamp(double(VectorDot3f(U, W)) / l, -1.0, 1.0)));
}

void OffsetPointLeft(const TVector3f& P, const TVector3f& D, const TVector3f& N, float Dist, TVector3f& Q) {
  OffsetPoint(P, D, N, Dist, -1, Q);
}

void OffsetPointRight(const TVector3f& P, const TVector3f& D, const TVector3f& N, float Dist, TVector3f& Q) {
  OffsetPoint(P, D, N, Dist, 1, Q);
}

void OffsetCornerLeft(const TVector3f& A, const TVector3f& B, const TVector3f& C, const TVector3f& N, float Dist,
                      TVector3f& Q) {
  OffsetCorner(A, B, C, N, Dist, -1, Q);
}

void OffsetCornerRight(const TVector3f& A, const TVector3f& B, const TVector3f& C, const TVector3f& N, float Dist,
                       TVector3f& Q) {
  OffsetCorner(A, B, C, N, Dist, 1, Q);
}

void FootPointOnSegment(const TVector3f& A, const TVector3f& B, const TVector3f& P, TVector3f& Q) {
  const TVector3f ab = VectorSub3f(B, A);
  // The plane through P square to AB cuts the segment at the foot; if it misses, the nearer end is
  // taken, A on a tie.
  if (VectorSqrLength3f(ab) > 1e-8f && SegmentPlaneIntersect3f(A, B, P, VectorNormalize3f(ab), Q)) return;
  Q = VectorSqrDistance3f(P, B) < VectorSqrDistance3f(P, A) ? B : A;
}

float SegmentToPointDistance(const TVector3f& A, const TVector3f& B, const TVector3f& C) {
  const TVector3f ab = VectorSub3f(B, A);
  TVector3f foot;
  if (VectorSqrLength3f(ab) > 1e-4f && SegmentPlaneIntersect3f(A, B, C, VectorNormalize3f(ab), foot))
    return VectorDistance3f(C, foot);
  return std::min(VectorDistance3f(A, C), VectorDistance3f(B, C));
}

void MarkRegionFromFacet(TSysModel& Model, TSysFacet* StartFacet, uint8_t Bit, float MinCos, bool CompareWithStart) {
  Model.Facets.AndFlags(~uint32_t(Bit));
  Model.Vertices.AndFlags(~uint32_t(Bit));
  if (!StartFacet) return;
  if (!Model.LinksBuilt) Model.BuildVertexFacetLinks(/*UsePool=*/false);
  StartFacet->Flags |= Bit;
  // An explicit stack: regions can hold millions of facets.
  std::vector<TSysFacet*> stack = {StartFacet};
  while (!stack.empty()) {
    TSysFacet* f = stack.back();
    stack.pop_back();
    // With MinCos 0.9 and facets turning 10 degrees each, comparing with the start stops after 20
    // degrees, while comparing neighbours follows the whole curve.
    const TVector3f reference = CompareWithStart ? StartFacet->Normal : f->Normal;
    for (int i = 0; i < 3; ++i) {
      const TSysVertex* b = f->Vertex[(i + 1) % 3];
      // Every facet across the side, not only the first: a side can have
      // several.
      for (TSysFacet* g : FacetsOf(f->Vertex[i])) {
        if ((g->Flags & Bit) || !g->HasVertex(b)) continue;
        if (!(VectorDot3f(g->Normal, reference) > MinCos)) continue;
        // Marked when pushed, not when popped, so no facet enters the stack twice.
        g->Flags |= Bit;
        stack.push_back(g);
      }
    }
  }
}
