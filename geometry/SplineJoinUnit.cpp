// Plane fits, plane crossings and point insertion for joining curves.

#include "geometry/SplineJoinUnit.h"

#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

// Solves the 2x2 normal equations for a and b with sums taken relative to Anchor, so the plane
// passes through it exactly. Points (1, 0, 2) and (0, 1, 3) about the origin give a = 2, b = 3.
int32_t FitPlaneThroughPoint(const std::vector<TVector3f>& Points, const TVector3f& Anchor, TVector3f& Normal) {
  double sxx = 0, sxy = 0, syy = 0, sxz = 0, syz = 0;
  for (const TVector3f& p : Points) {
    const double x = double(p.X) - Anchor.X, y = double(p.Y) - Anchor.Y, z = double(p.Z) - Anchor.Z;
    sxx += x * x;
    sxy += x * y;
    syy += y * y;
    sxz += x * z;
    syz += y * z;
  }
  // Zero when the points lie on one line through Anchor in xy: (1, 1) and (2, 2) give 5 * 5 - 5 *
  // 5 = 0. The tests on it are written negated so that a NaN also ends in -1.
  const double det = sxx * syy - sxy * sxy;
  // Relative to the spread, so that the test does not depend on the units.
  if (!(det > 1e-10 * sxx * syy) || !(sxx > 0) || !(syy > 0)) return -1;
  const double a = (sxz * syy - syz * sxy) / det;
  const double b = (syz * sxx - sxz * sxy) / det;
  if (!std::isfinite(a) || !std::isfinite(b)) return -1;
  Normal = Vector3dTo3f(VectorNormalize3d({a, b, -1}));
  return 0;
}

float NearestCrossingOnSpline(const TVector3f& P, const TVector3f& Normal, const TSysSpline& Spline,
                              TSysVertex*& CrossingVertex, TSysVertex*& SegmentEnd) {
  CrossingVertex = nullptr;
  SegmentEnd = nullptr;
  float best = 999999;
  TVector3f bestX{};
  for (TSysVertex* a : Spline.Points()) {
    TSysVertex* b = a->Next;
    if (b == nullptr) {
      if (!Spline.GetClosed() || Spline.PointCount < 3) break;
      b = Spline.FirstPoint;
    }
    // Signed distances scaled by the length of Normal; it cancels in t, so Normal need not be a
    // unit vector.
    const double da = VectorDot3d(Vector3fTo3d(VectorSub3f(a->Position(), P)), Vector3fTo3d(Normal));
    const double db = VectorDot3d(Vector3fTo3d(VectorSub3f(b->Position(), P)), Vector3fTo3d(Normal));
    // One sign at both ends means no crossing, and a segment lying in the plane has no single one.
    // What passes has da != db, so the division for t cannot be by zero: da = 3 and db = -1 give t
    // = 0.75.
    if ((da > 0 && db > 0) || (da < 0 && db < 0) || (da == 0 && db == 0)) continue;
    const double t = da / (da - db);
    const TVector3d ad = Vector3fTo3d(a->Position());
    const TVector3f x = Vector3dTo3f(VectorAdd3d(ad, VectorScale3d(VectorSub3d(Vector3fTo3d(b->Position()), ad), t)));
    const float d = VectorDistance3f(x, P);
    // Strictly nearer, so the first of equally near crossings wins.
    if (d < best) {
      best = d;
      bestX = x;
      SegmentEnd = VectorSqrDistance3f(x, a->Position()) <= VectorSqrDistance3f(x, b->Position()) ? a : b;
    }
  }
  // Made only after the loop, so that crossings beaten by a nearer one never allocate a vertex.
  if (SegmentEnd != nullptr) CrossingVertex = new TSysVertex(bestX);
  return best;
}

void TrimSplineAtPoint(TSysSpline& Spline, const TVector3f& P) {
  TSysVertex* nearest = NearestSplineVertex(P, Spline);
  if (nearest == nullptr) return;
  // A tie cuts from the first point.
  const bool fromFirst =
      VectorSqrDistance3f(Spline.FirstPoint->Position(), P) <= VectorSqrDistance3f(Spline.LastPoint->Position(), P);
  if (fromFirst) {
    for (TSysVertex* v = Spline.FirstPoint; v;) {
      // The successor is read before DeleteVertex frees v; a null successor after nearest ends the
      // loop with nearest itself removed.
      TSysVertex* next = v == nearest ? nullptr : v->Next;
      Spline.DeleteVertex(v);
      v = next;
    }
  } else {
    for (TSysVertex* v = nearest; v;) {
      TSysVertex* next = v->Next;
      Spline.DeleteVertex(v);
      v = next;
    }
  }
  Spline.Invalidate();
}

namespace {

float SegmentDistance(const TSysVertex* A, const TSysVertex* B, const TVector3f& P) {
  TVector3f q;
  ProjectPointOnSegment(A->Position(), B->Position(), P, q);
  return VectorDistance3f(q, P);
}

}  // namespace

void InsertPointIntoSpline(TSysVertex* Vertex, TSysVertex* NearVertex, TSysSpline& Spline) {
  TSysVertex* prev = Spline.PrevPoint(NearVertex);
  TSysVertex* next = Spline.NextPoint(NearVertex);
  // A neighbour that is NearVertex itself gives no segment to measure against.
  if (prev == NearVertex) prev = nullptr;
  if (next == NearVertex) next = nullptr;
  const TVector3f p = Vertex->Position();
  // With a single neighbour that side is taken without measuring; equal distances put the vertex
  // after NearVertex.
  const bool before = prev != nullptr &&
                      (next == nullptr || SegmentDistance(prev, NearVertex, p) < SegmentDistance(NearVertex, next, p));
  if (!before) {
    Spline.InsertVertexAfter(NearVertex, Vertex);
  } else if (NearVertex == Spline.FirstPoint) {
    // Before the first point of a closed spline is on its closing segment.
    if (Spline.GetClosed())
      Spline.AddVertex(Vertex);
    else
      Spline.InsertVertexFirst(Vertex);
  } else {
    Spline.InsertVertexAfter(NearVertex->Prev, Vertex);
  }
}
