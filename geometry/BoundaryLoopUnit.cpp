#include "geometry/BoundaryLoopUnit.h"

#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

// The nearest point of the loops to P, by squared distance B, starting from
// the first vertex of the first loop. ForEdge decides whether an edge's foot
// may be taken and gives it. False without a loop.
template <class ForEdge>
bool NearestOnLoops(const TSysBoundaryList& Loops, const TVector3f& P, TVector3f& Q, double& B, ForEdge&& foot) {
  if (!Loops.First || !Loops.First->First) return false;
  Q = Loops.First->First->Vertex->Position();
  B = VectorSqrDistance3f(P, Q);
  for (TSysEdgeVertexPtrList* loop : Loops) {
    int32_t n = 0;
    for (TSysVertexPtr* node = loop->First; node && n < loop->Count && B != 0; node = node->Next, ++n) {
      const TVector3f A = node->Vertex->Position();
      const double toA = VectorSqrDistance3f(P, A);
      if (toA < B) {
        B = toA;
        Q = A;
      }
      // A path's last node starts no edge; a ring's closes it.
      if (!node->Next || (!loop->Circular && n == loop->Count - 1)) continue;
      TVector3f F;
      double toFoot = 0;
      if (foot(A, node->Next->Vertex->Position(), F, toFoot) && toFoot < B) {
        B = toFoot;
        Q = F;
      }
    }
    if (B == 0) break;
  }
  return true;
}

}  // namespace

bool PointProjectsInsideSegment(const TVector3f& P, const TVector3f& A, const TVector3f& B) {
  return VectorDot3f(VectorSub3f(P, A), VectorSub3f(B, A)) > 0 && VectorDot3f(VectorSub3f(P, B), VectorSub3f(A, B)) > 0;
}

void ClosestPointOnBoundaries(TSysModel* Model, const TVector3f& P, TVector3f& Q) {
  Q = P;
  if (!Model) return;
  // Tracing the loops walks the vertex-facet links.
  if (!Model->LinksBuilt) Model->BuildVertexFacetLinks(true);
  Model->FindBoundaries();
  double b = 0;
  NearestOnLoops(Model->Boundaries, P, Q, b, [&](const TVector3f& A, const TVector3f& E, TVector3f& F, double& toFoot) {
    const TVector3d a{A.X, A.Y, A.Z};
    const TVector3d edge = VectorSub3d({E.X, E.Y, E.Z}, a);
    const double length2 = VectorDot3d(edge, edge);
    // Edges shorter than 1e-4 give no direction to project on.
    if (length2 <= 1e-8) return false;
    const double length = std::sqrt(length2);
    const TVector3d u = VectorScale3d(edge, 1.0 / length);
    const double t = VectorDot3d(VectorSub3d({P.X, P.Y, P.Z}, a), u);
    if (t < 0 || t > length) return false;
    const TVector3d f = VectorAdd3d(a, VectorScale3d(u, t));
    F = {static_cast<float>(f.X), static_cast<float>(f.Y), static_cast<float>(f.Z)};
    toFoot = VectorSqrDistance3d(f, {P.X, P.Y, P.Z});
    return true;
  });
}

float DistanceToBoundaries(const TSysVertex* V, const TSysBoundaryList& Loops) {
  const TVector3f P = V->Position();
  TVector3f Q;
  double b = 0;
  const bool any = NearestOnLoops(Loops, P, Q, b, [&](const TVector3f& A, const TVector3f& E, TVector3f& F, double& d) {
    if (!PointProjectsInsideSegment(P, A, E)) return false;
    const TVector3f u = VectorNormalize3f(VectorSub3f(E, A));
    F = VectorAdd3f(A, VectorScale3f(u, VectorDot3f(VectorSub3f(P, A), u)));
    d = VectorSqrDistance3f(P, F);
    return true;
  });
  if (!any) throw Exception("No boundary pressent.");
  return static_cast<float>(std::sqrt(b));
}
