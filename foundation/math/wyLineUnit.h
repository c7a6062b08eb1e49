#pragma once
// Intersections of lines, segments and planes, and the closest approach of
// two 3-D lines. Parallel and degenerate input gives the results stated with
// each routine; nothing raises.

#include "foundation/math/wyMath3DUnit.h"

// T of the point P + T Dir on the plane (Q, N); false, with T untouched, when
// the line runs parallel to the plane (|Dir . N| <= 1e-8).
inline bool LinePlaneIntersectParam3d(const TVector3d& p, const TVector3d& dir, const TVector3d& q, const TVector3d& n,
                                      double& t) {
  double den = VectorDot3d(dir, n);
  if (!(std::fabs(den) > 1e-8)) return false;
  t = VectorDot3d(VectorSub3d(q, p), n) / den;
  return true;
}
inline bool LinePlaneIntersectParam3f(const TVector3f& p, const TVector3f& dir, const TVector3f& q, const TVector3f& n,
                                      float& t) {
  double td;
  if (!LinePlaneIntersectParam3d(Vector3fTo3d(p), Vector3fTo3d(dir), Vector3fTo3d(q), Vector3fTo3d(n), td))
    return false;
  t = static_cast<float>(td);
  return true;
}
inline bool LinePlaneIntersect3f(const TVector3f& p, const TVector3f& dir, const TVector3f& q, const TVector3f& n,
                                 TVector3f& hit) {
  TVector3d pd = Vector3fTo3d(p), dd = Vector3fTo3d(dir);
  double t;
  if (!LinePlaneIntersectParam3d(pd, dd, Vector3fTo3d(q), Vector3fTo3d(n), t)) return false;
  hit = Vector3dTo3f(VectorAdd3d(pd, VectorScale3d(dd, t)));
  return true;
}

// Where the segment A-B crosses the plane (Q, N): false for a segment parallel
// to the plane, for a crossing at or behind A, and for one beyond B (the hit
// must lie in the box of A and B).
bool SegmentPlaneIntersect3f(const TVector3f& a, const TVector3f& b, const TVector3f& q, const TVector3f& n,
                             TVector3f& hit);

// The line common to two planes: its unit direction N1 x N2 and its point
// nearest to the origin; both zero vectors for parallel planes.
void PlanePlaneIntersect3d(const TVector3d& p1, const TVector3d& n1, const TVector3d& p2, const TVector3d& n2,
                           TVector3d& linePoint, TVector3d& lineDir);
void PlanePlaneIntersect3f(const TVector3f& p1, const TVector3f& n1, const TVector3f& p2, const TVector3f& n2,
                           TVector3f& linePoint, TVector3f& lineDir);

// The point common to three planes; the zero vector when two of them are
// parallel or all three share a line.
void ThreePlanesIntersect3f(const TVector3f& p1, const TVector3f& n1, const TVector3f& p2, const TVector3f& n2,
                            const TVector3f& p3, const TVector3f& n3, TVector3f& point);

// The midpoint of the shortest segment between the lines (P1, D1) and
// (P2, D2). Parallel lines have no such segment: R is then the midpoint of P1
// and its foot on line 2.
void LineLineMidpoint3d(const TVector3d& p1, const TVector3d& d1, const TVector3d& p2, const TVector3d& d2,
                        TVector3d& r);
// The same point under the name the triangulation code uses: line 2's point
// on the plane through P1 with normal (D1 x D2) x D1, and the point where the
// common perpendicular from there meets the plane through P1 with normal
// D1 x D2, averaged.
inline void ClosestPointsMidpoint3d(const TVector3d& p1, const TVector3d& d1, const TVector3d& p2, const TVector3d& d2,
                                    TVector3d& m) {
  LineLineMidpoint3d(p1, d1, p2, d2, m);
}

// The squared distance between two lines; NaN for parallel lines (0 / 0).
inline double LineLineSqrDistance3d(const TVector3d& p1, const TVector3d& d1, const TVector3d& p2,
                                    const TVector3d& d2) {
  TVector3d b = VectorCross3d(d1, d2);
  double k = VectorDot3d(VectorSub3d(p2, p1), b);
  return k * k / VectorSqrLength3d(b);
}
