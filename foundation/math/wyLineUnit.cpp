#include "foundation/math/wyLineUnit.h"

namespace {

double Det3(const TVector3d& a, const TVector3d& b, const TVector3d& c) { return VectorDot3d(a, VectorCross3d(b, c)); }

// The point of the planes N1 . x = D1, N2 . x = D2, N3 . x = D3; false when
// the normals are (nearly) dependent.
bool SolveThreePlanes(const TVector3d& n1, double d1, const TVector3d& n2, double d2, const TVector3d& n3, double d3,
                      TVector3d& x) {
  double det = Det3(n1, n2, n3);
  if (!(std::fabs(det) > 1e-10)) return false;
  TVector3d s =
      VectorAdd3d(VectorAdd3d(VectorScale3d(VectorCross3d(n2, n3), d1), VectorScale3d(VectorCross3d(n3, n1), d2)),
                  VectorScale3d(VectorCross3d(n1, n2), d3));
  x = VectorScale3d(s, 1 / det);
  return true;
}

}  // namespace

bool SegmentPlaneIntersect3f(const TVector3f& a, const TVector3f& b, const TVector3f& q, const TVector3f& n,
                             TVector3f& hit) {
  // A + l (B - A) = Q + alpha U + beta W over the plane's own frame U, W,
  // solved for l by Cramer's rule.
  const TVector3d nd = Vector3fTo3d(n);
  const TVector3d u = Vector3fTo3d(VectorNormalize3f(VectorPerpendicular3f(n)));
  const TVector3d w = VectorCross3d(nd, u);
  const TVector3d ad = Vector3fTo3d(a), ab = VectorSub3d(Vector3fTo3d(b), ad);
  const TVector3d uw = VectorCross3d(u, w);
  const double det = VectorDot3d(ab, uw);
  if (!(std::fabs(det) > 1e-5)) return false;
  const double lambda = VectorDot3d(VectorSub3d(Vector3fTo3d(q), ad), uw) / det;
  if (!(lambda > 0)) return false;
  hit = Vector3dTo3f(VectorAdd3d(ad, VectorScale3d(ab, lambda)));
  return PointInBox3f(hit, a, b);
}

void PlanePlaneIntersect3d(const TVector3d& p1, const TVector3d& n1, const TVector3d& p2, const TVector3d& n2,
                           TVector3d& linePoint, TVector3d& lineDir) {
  // A third plane through the origin, normal to both, picks the point of the
  // line nearest to the origin.
  const TVector3d n3 = VectorCross3d(n1, n2);
  TVector3d x;
  if (!SolveThreePlanes(n1, VectorDot3d(p1, n1), n2, VectorDot3d(p2, n2), n3, 0, x)) {
    linePoint = {0, 0, 0};
    lineDir = {0, 0, 0};
    return;
  }
  linePoint = x;
  lineDir = VectorNormalize3d(n3);
}

void PlanePlaneIntersect3f(const TVector3f& p1, const TVector3f& n1, const TVector3f& p2, const TVector3f& n2,
                           TVector3f& linePoint, TVector3f& lineDir) {
  TVector3d point, dir;
  PlanePlaneIntersect3d(Vector3fTo3d(p1), Vector3fTo3d(n1), Vector3fTo3d(p2), Vector3fTo3d(n2), point, dir);
  linePoint = Vector3dTo3f(point);
  lineDir = Vector3dTo3f(dir);
}

void ThreePlanesIntersect3f(const TVector3f& p1, const TVector3f& n1, const TVector3f& p2, const TVector3f& n2,
                            const TVector3f& p3, const TVector3f& n3, TVector3f& point) {
  const TVector3d a = Vector3fTo3d(n1), b = Vector3fTo3d(n2), c = Vector3fTo3d(n3);
  TVector3d x;
  if (!SolveThreePlanes(a, VectorDot3d(Vector3fTo3d(p1), a), b, VectorDot3d(Vector3fTo3d(p2), b), c,
                        VectorDot3d(Vector3fTo3d(p3), c), x))
    x = {0, 0, 0};
  point = Vector3dTo3f(x);
}

void LineLineMidpoint3d(const TVector3d& p1, const TVector3d& d1, const TVector3d& p2, const TVector3d& d2,
                        TVector3d& r) {
  const TVector3d b = VectorCross3d(d1, d2);  // the common perpendicular
  const TVector3d n = VectorCross3d(b, d1);   // normal of the plane of line 1 and b
  double t, t2;
  if (LinePlaneIntersectParam3d(p2, d2, p1, n, t)) {
    const TVector3d x2 = VectorAdd3d(p2, VectorScale3d(d2, t));
    if (LinePlaneIntersectParam3d(x2, b, p1, b, t2)) {
      const TVector3d x1 = VectorAdd3d(x2, VectorScale3d(b, t2));
      r = VectorScale3d(VectorAdd3d(x1, x2), 0.5);
      return;
    }
  }
  const double dd = VectorSqrLength3d(d2);
  TVector3d foot = p2;
  if (dd > 0) foot = VectorAdd3d(p2, VectorScale3d(d2, VectorDot3d(VectorSub3d(p1, p2), d2) / dd));
  r = VectorScale3d(VectorAdd3d(p1, foot), 0.5);
}
