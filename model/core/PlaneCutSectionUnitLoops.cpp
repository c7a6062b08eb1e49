// The nearest points of boundary loops.

#include "model/core/PlaneCutSectionUnitLoops.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/puUtilUnitDistances.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

// The nearest point of the loops to P as its squared distance B and the
// point Q; false when no loop has a node. Closest takes a side's foot as
// ClosestPointOnBoundaries does, otherwise as DistanceToBoundaries does.
bool NearestOnLoops(const TSysBoundaryList& loops, const TVector3f& p, bool closest, double& b, TVector3f& q) {
  bool started = false;
  for (const TSysEdgeVertexPtrList* loop : loops) {
    if (loop->First == nullptr) continue;
    // The first node found seeds both results, so the later comparisons have a real distance to
    // beat.
    if (!started) {
      q = loop->First->Vertex->Position();
      b = DistanceSqrD(p, q);
      started = true;
    }
    for (TSysVertexPtr* node : loop->Nodes()) {
      if (b == 0) return true;
      const TVector3f a = node->Vertex->Position();
      const double da = DistanceSqrD(p, a);
      if (da < b) {
        b = da;
        q = a;
      }
      if (node->Next == nullptr) continue;
      const TVector3f e = node->Next->Vertex->Position();
      const double length2 = DistanceSqrD(a, e);
      if (closest && length2 <= 1e-8) continue;
      // Also keeps a side of zero length from dividing by zero below.
      if (!(length2 > 0)) continue;
      const double length = std::sqrt(length2);
      const TVector3d u{(double(e.X) - a.X) / length, (double(e.Y) - a.Y) / length, (double(e.Z) - a.Z) / length};
      const TVector3d ap{double(p.X) - a.X, double(p.Y) - a.Y, double(p.Z) - a.Z};
      const double t = VectorDot3d(ap, u);
      // Pythagoras gives the squared distance to the side's line. For P (1,2,0) and a side from
      // (0,0,0) to (4,0,0), t is 1 and foot2 is 5 - 1 = 4.
      const double foot2 = VectorDot3d(ap, ap) - t * t;
      if (!(foot2 < b)) continue;
      if (closest ? (t >= 0 && t <= length) : PointProjectsInsideSegment(p, a, e)) {
        // Rounding can leave foot2 slightly below zero, which would make the caller's square root
        // NaN.
        b = std::max(foot2, 0.0);
        q = {float(a.X + t * u.X), float(a.Y + t * u.Y), float(a.Z + t * u.Z)};
      }
    }
    if (b == 0) return true;
  }
  return started;
}

}  // namespace

// The model's links and loops are rebuilt on each call, so this changes the model and costs more
// than a lookup.
void ClosestPointOnBoundaries(TSysModel* Model, const TVector3f& P, TVector3f& Q) {
  Q = P;
  if (Model == nullptr) return;
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  Model->FindBoundaries();
  double b = 0;
  if (!NearestOnLoops(Model->Boundaries, P, /*closest=*/true, b, Q)) Q = P;
}

// Takes the loops as given, without rebuilding them. The search compares squared distances and the
// root is taken once, at the end.
float DistanceToBoundaries(const TSysVertex* V, const TSysBoundaryList& Loops) {
  double b = 0;
  TVector3f q;
  if (!NearestOnLoops(Loops, V->Position(), /*closest=*/false, b, q)) throw Exception("No boundary pressent.");
  return static_cast<float>(std::sqrt(b));
}

// Both tests are strict. For A (0,0,0) and B (4,0,0), a P with X 1 gives 4 and 12 and passes; X 5
// gives 20 and -4 and fails, and X 0 fails too.
bool PointProjectsInsideSegment(const TVector3f& P, const TVector3f& A, const TVector3f& B) {
  return VectorDot3f(VectorSub3f(P, A), VectorSub3f(B, A)) > 0 && VectorDot3f(VectorSub3f(P, B), VectorSub3f(A, B)) > 0;
}
