/*
 * Tests a segment or a point against one triangle, using its corners and stored normal and keeping
 * no state between calls. The segment test finds the plane crossing first and then its two edge
 * weights, leaving early on a miss. The point test tries the sides in turn and falls back to the
 * foot on the plane.
 */
#include "geometry/puFacetIntersectUnit.h"

#include <cmath>

#include "model/core/kuSysCoreUnit.h"
#include "model/search/puUtilUnit.h"

int32_t SegmentFacetIntersection(const TVector3f& A, const TVector3f& B, const TSysFacet* Facet, double Tolerance,
                                 TVector3d& X) {
  const TVector3f v0 = Facet->Vertex[0]->Position();
  const TVector3f& n = Facet->Normal;
  const TVector3f d = VectorSub3f(B, A);
  const float den = n.X * d.X + n.Y * d.Y + n.Z * d.Z;
  const TVector3d nd = Vector3fTo3d(n);
  const double toA = VectorDot3d(nd, Vector3fTo3d(VectorSub3f(v0, A)));
  // Keeps the division for s away from zero. An end lying in the plane makes the product 0, which
  // answers 0.
  if (den >= -1e-6f && den <= 1e-6f) {
    const double toB = VectorDot3d(nd, Vector3fTo3d(VectorSub3f(v0, B)));
    return toB * toA < 0 ? -1 : 0;
  }
  // With the plane z = 0, normal (0, 0, 1), A at z = 2 and B at z = -2: toA = -2, den = -4, s =
  // 0.5.
  const double s = toA / den;
  if (!(s > 0 && s < 1)) return 0;
  X = VectorAdd3d(Vector3fTo3d(A), VectorScale3d(Vector3fTo3d(d), s));

  const TVector3d e1 = Vector3fTo3d(VectorSub3f(Facet->Vertex[1]->Position(), v0));
  const TVector3d e2 = Vector3fTo3d(VectorSub3f(Facet->Vertex[2]->Position(), v0));
  // k is perpendicular to e1, so in X = v0 + w e1 + u e2 the product with k removes w and leaves
  // u.
  const TVector3d k = VectorCross3d(e1, nd);
  const double det = -VectorDot3d(k, e2);
  if (det >= -1e-6 && det <= 1e-6) return 0;
  const TVector3d v0d = Vector3fTo3d(v0);
  const float u = static_cast<float>(VectorDot3d(VectorSub3d(v0d, X), k) / det);
  if (!(-Tolerance < u && u < 1 + Tolerance)) return 0;
  // The weight of E1 from its largest component, the first of x, y, z on
  // ties; none above 1e-6 makes the point fall outside.
  double w = -2;
  const double c[3] = {std::fabs(e1.X), std::fabs(e1.Y), std::fabs(e1.Z)};
  for (int a = 0; a < 3; ++a)
    if (c[a] > 1e-6 && c[a] >= c[(a + 1) % 3] && c[a] >= c[(a + 2) % 3]) {
      w = (X[a] - v0d[a] - u * e2[a]) / e1[a];
      break;
    }
  return (-Tolerance < w && w < 1 + Tolerance && u + w < 1 + 2 * Tolerance) ? 1 : 0;
}

float PointFacetDistance(const TVector3f& P, const TSysFacet* Facet, TVector3f& Q) {
  const TVector3f& n = Facet->Normal;
  const TVector3d nd = Vector3fTo3d(n);
  float d = 0;
  bool outside = false;
  for (int side = 0; side < 3 && !outside; ++side) {
    const TVector3f s = Facet->Vertex[side]->Position(), e = Facet->Vertex[(side + 1) % 3]->Position();
    // Points out of the triangle when the corners run counter-clockwise about the normal.
    const TVector3d out = VectorCross3d(Vector3fTo3d(VectorSub3f(e, s)), nd);
    if (VectorDot3d(out, Vector3fTo3d(VectorSub3f(P, s))) >= 0) {
      d = ClosestPointOnSegment(P, s, e, Q);
      outside = true;
    }
  }
  if (!outside) {
    const TVector3d p = Vector3fTo3d(P);
    // h is a true distance because the normal has unit length.
    const double h = VectorDot3d(VectorSub3d(p, Vector3fTo3d(Facet->Vertex[0]->Position())), nd);
    Q = Vector3dTo3f(VectorSub3d(p, VectorScale3d(nd, h)));
    d = VectorDistance3f(Q, P);
  }
  return VectorDot3d(Vector3fTo3d(VectorSub3f(Q, P)), nd) > 0 ? -d : d;
}
