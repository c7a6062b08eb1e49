#include "model/search/puFacetIntersectUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/math/wySegment2DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puUtilUnit.h"
#include "platform/Exceptions.h"

namespace {

// Of the sides P lies outside of (by Outside(side)), the one whose nearest
// point is nearest; none, -1. Beyond an obtuse corner a point can lie outside
// two sides and be nearest to the second, so the first one is not enough.
template <class Vec, class Outside, class Closest>
int NearestOutsideSide(Outside&& outside, Closest&& closest, Vec& Q, double& D) {
  int best = -1;
  for (int side = 0; side < 3; ++side) {
    if (!outside(side)) continue;
    Vec q;
    const double d = closest(side, q);
    if (best < 0 || d < D) {
      best = side;
      D = d;
      Q = q;
    }
  }
  return best;
}

// The plane step of the segment test: Den = N . (B - A) and ToA = N . (V0 -
// A); Parallel when |Den| <= 1e-6, and then Across when the ends lie strictly
// on opposite sides.
struct TPlaneStep {
  float Den;
  double ToA;
  bool Parallel;
  bool Across;
};

TPlaneStep PlaneStep(const TVector3f& A, const TVector3f& B, const TFacetTestData& Facet) {
  const TVector3f& v0 = Facet.V0;
  const TVector3f& n = Facet.N;
  const TVector3f d = VectorSub3f(B, A);
  TPlaneStep step{};
  step.Den = n.X * d.X + n.Y * d.Y + n.Z * d.Z;
  const TVector3d nd = Vector3fTo3d(n);
  step.ToA = VectorDot3d(nd, Vector3fTo3d(VectorSub3f(v0, A)));
  step.Parallel = step.Den >= -1e-6f && step.Den <= 1e-6f;
  if (step.Parallel) step.Across = VectorDot3d(nd, Vector3fTo3d(VectorSub3f(v0, B))) * step.ToA < 0;
  return step;
}

}  // namespace

bool SegmentParallelAcrossFacetPlane(const TVector3f& A, const TVector3f& B, const TFacetTestData& Facet) {
  const TPlaneStep step = PlaneStep(A, B, Facet);
  return step.Parallel && step.Across;
}

TFacetTestData::TFacetTestData(const TSysFacet* F) : Facet(F), V0(F->Vertex[0]->Position()), N(F->Normal) {}

void TFacetTestData::BuildFrame() {
  E1 = Vector3fTo3d(VectorSub3f(OwnCorners ? V1 : Facet->Vertex[1]->Position(), V0));
  E2 = Vector3fTo3d(VectorSub3f(OwnCorners ? V2 : Facet->Vertex[2]->Position(), V0));
  K = VectorCross3d(E1, Vector3fTo3d(N));
  Det = -VectorDot3d(K, E2);
  HasFrame = true;
}

int32_t SegmentFacetIntersection(const TVector3f& A, const TVector3f& B, const TSysFacet* Facet, double Tolerance,
                                 TVector3d& X) {
  TFacetTestData data(Facet);
  return SegmentFacetIntersection(A, B, data, Tolerance, X);
}

int32_t SegmentFacetIntersection(const TVector3f& A, const TVector3f& B, TFacetTestData& Facet, double Tolerance,
                                 TVector3d& X) {
  const TVector3f& v0 = Facet.V0;
  const TVector3f d = VectorSub3f(B, A);
  const TPlaneStep step = PlaneStep(A, B, Facet);
  if (step.Parallel) return step.Across ? -1 : 0;
  const float den = step.Den;
  const double toA = step.ToA;
  const double s = toA / den;
  if (!(s > 0 && s < 1)) return 0;
  X = VectorAdd3d(Vector3fTo3d(A), VectorScale3d(Vector3fTo3d(d), s));

  if (!Facet.HasFrame) Facet.BuildFrame();
  const TVector3d& e1 = Facet.E1;
  const TVector3d& e2 = Facet.E2;
  const TVector3d& k = Facet.K;
  const double det = Facet.Det;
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
  TVector3f c[3];
  for (int i = 0; i < 3; ++i) c[i] = Facet->Vertex[i]->Position();
  return PointFacetDistance(P, c, Facet->Normal, Q);
}

float PointFacetDistance(const TVector3f& P, const TVector3f* c, const TVector3f& n, TVector3f& Q) {
  const TVector3d nd = Vector3fTo3d(n);
  double d = 0;
  const int side = NearestOutsideSide<TVector3f>(
      [&](int s) {
        const TVector3d out = VectorCross3d(Vector3fTo3d(VectorSub3f(c[(s + 1) % 3], c[s])), nd);
        return VectorDot3d(out, Vector3fTo3d(VectorSub3f(P, c[s]))) >= 0;
      },
      [&](int s, TVector3f& q) { return double(ClosestPointOnSegment(P, c[s], c[(s + 1) % 3], q)); }, Q, d);
  if (side < 0) {
    const TVector3d p = Vector3fTo3d(P);
    const double h = VectorDot3d(VectorSub3d(p, Vector3fTo3d(c[0])), nd);
    Q = Vector3dTo3f(VectorSub3d(p, VectorScale3d(nd, h)));
    d = VectorDistance3f(Q, P);
  }
  const float r = static_cast<float>(d);
  return VectorDot3d(Vector3fTo3d(VectorSub3f(Q, P)), nd) > 0 ? -r : r;
}

bool ClipCoplanarSegmentToFacet(const TVector3f& A, const TVector3f& B, const TSysFacet* Facet, TVector3d& P1,
                                TVector3d& P2) {
  const TVector3f c[3] = {Facet->Vertex[0]->Position(), Facet->Vertex[1]->Position(), Facet->Vertex[2]->Position()};
  return ClipCoplanarSegmentToFacet(A, B, c, P1, P2);
}

bool ClipCoplanarSegmentToFacet(const TVector3f& A, const TVector3f& B, const TVector3f* c, TVector3d& P1,
                                TVector3d& P2) {
  TMatrix4x4f m;
  TriangleFrameMatrix(c[0], c[1], c[2], m);
  TVector2f a, b, c2[3];
  TransformPointTo2D(A, m, a);
  TransformPointTo2D(B, m, b);
  for (int i = 0; i < 3; ++i) TransformPointTo2D(c[i], m, c2[i]);
  TVector3f found[2];
  int count = 0;
  for (int side = 0; side < 3 && count < 2; ++side) {
    float t;
    if (SegmentIntersection2dF(a, b, c2[side], c2[(side + 1) % 3], t, 0))
      found[count++] = VectorAdd3f(A, VectorScale3f(VectorSub3f(B, A), t));
  }
  if (count < 2 && PointInTriangle2D(a, c2[0], c2[1], c2[2])) found[count++] = A;
  if (count < 2 && PointInTriangle2D(b, c2[0], c2[1], c2[2])) found[count++] = B;
  if (count != 2) return false;
  P1 = Vector3fTo3d(found[0]);
  P2 = Vector3fTo3d(found[1]);
  return true;
}

double PointFacetDistanceD(const TVector3d& P, const TSysFacet* Facet, TVector3d& Q) {
  const TVector3d n = Vector3fTo3d(Facet->Normal);
  TVector3d c[3];
  for (int i = 0; i < 3; ++i) c[i] = Vector3fTo3d(Facet->Vertex[i]->Position());
  double d = 0;
  const int side = NearestOutsideSide<TVector3d>(
      [&](int s) {
        const TVector3d out = VectorCross3d(VectorSub3d(c[(s + 1) % 3], c[s]), n);
        return VectorDot3d(out, VectorSub3d(P, c[s])) >= 0;
      },
      [&](int s, TVector3d& q) { return ClosestPointOnSegmentD(P, c[s], c[(s + 1) % 3], q); }, Q, d);
  if (side < 0) {
    Q = VectorSub3d(P, VectorScale3d(n, VectorDot3d(VectorSub3d(P, c[0]), n)));
    d = VectorDistance3d(Q, P);
  }
  return VectorDot3d(VectorSub3d(Q, P), n) > 0 ? -d : d;
}

float PointTriangleDistance(const TVector3f& P, const TVector3f& A, const TVector3f& B, const TVector3f& C,
                            TVector3f& Q) {
  const TVector3f c[3] = {A, B, C};
  const TVector3f n = VectorNormalize3f(VectorCross3f(VectorSub3f(B, A), VectorSub3f(C, A)));
  double d = 0;
  const int side = NearestOutsideSide<TVector3f>(
      [&](int s) {
        const TVector3f out = VectorCross3f(VectorSub3f(c[(s + 1) % 3], c[s]), n);
        return PointPlaneDistance(P, c[s], out) >= 0;
      },
      [&](int s, TVector3f& q) { return double(ClosestPointOnSegment(P, c[s], c[(s + 1) % 3], q)); }, Q, d);
  if (side >= 0) return static_cast<float>(d);
  const TVector3d p = Vector3fTo3d(P), nd = Vector3fTo3d(n);
  Q = Vector3dTo3f(VectorSub3d(p, VectorScale3d(nd, VectorDot3d(VectorSub3d(p, Vector3fTo3d(A)), nd))));
  return VectorDistance3f(Q, P);
}

void LinePlaneIntersection(const TVector3f& LinePoint, const TVector3f& LineDir, const TVector3f& PlanePoint,
                           const TVector3f& PlaneNormal, float& T, TVector3f& X) {
  const float den = VectorDot3f(PlaneNormal, LineDir);
  if (den == 0) {
    T = 0;
    throw Exception("Division by zero in LinePlaneIntersection");
  }
  T = VectorDot3f(PlaneNormal, VectorSub3f(PlanePoint, LinePoint)) / den;
  X = VectorAdd3f(LinePoint, VectorScale3f(LineDir, T));
}

float NearestFacetSide(const TSysVertex* Vertex, const TSysFacet* Facet, int32_t& Side) {
  const TVector3f p = Vertex->Position();
  float d[3];
  for (int s = 0; s < 3; ++s)
    d[s] = PointSegmentDistance(p, Facet->Vertex[s]->Position(), Facet->Vertex[(s + 1) % 3]->Position());
  Side = 0;
  for (int s = 1; s < 3; ++s)
    if (d[s] <= d[(s + 1) % 3] && d[s] <= d[(s + 2) % 3]) Side = s;
  return d[Side];
}

namespace {

void PlanarBarycentric(const TVector3f Corner[3], const TVector3f& N, const TVector3f& P, float W[3]) {
  const TMatrix4x4f m = RotationBetweenVectors4x4f({0, 0, 1}, N);
  TVector2f c[3], p;
  for (int i = 0; i < 3; ++i) {
    const TVector3f t = PointTransform4x4f(Corner[i], m);
    c[i] = {t.X, t.Y};
  }
  const TVector3f tp = PointTransform4x4f(P, m);
  p = {tp.X, tp.Y};
  for (int i = 0; i < 3; ++i) {
    const TVector2f& r = c[i];
    const TVector2f& q = c[(i + 1) % 3];
    const TVector2f& s = c[(i + 2) % 3];
    const float den = (r.X - q.X) * (r.Y - s.Y) - (r.X - s.X) * (r.Y - q.Y);
    if (std::fabs(den) <= 1e-7f) {
      // No area: weigh the ends of the side r-q by the distance to the other
      // end, unless that side has no length either.
      const float side = VectorDistance2f(r, q);
      W[0] = W[1] = W[2] = 0;
      if (side == 0) {
        W[0] = 1;
        return;
      }
      W[i] = VectorDistance2f(q, p) / side;
      W[(i + 1) % 3] = VectorDistance2f(r, p) / side;
      return;
    }
    W[i] = ((p.X - q.X) * (p.Y - s.Y) - (p.X - s.X) * (p.Y - q.Y)) / den;
  }
}

}  // namespace

void FacetBarycentric(const TSysFacet* Facet, const TVector3f& P, float W[3]) {
  const TVector3f c[3] = {Facet->Vertex[0]->Position(), Facet->Vertex[1]->Position(), Facet->Vertex[2]->Position()};
  PlanarBarycentric(c, Facet->Normal, P, W);
}

void TriangleBarycentric(const TVector3f& A, const TVector3f& B, const TVector3f& C, const TVector3f& P, float W[3]) {
  const TVector3f n = VectorCross3f(VectorSub3f(B, A), VectorSub3f(C, A));
  if (VectorLength3f(n) <= 1e-8f) {
    W[0] = W[1] = W[2] = 0;
    return;
  }
  const TVector3f c[3] = {A, B, C};
  PlanarBarycentric(c, VectorNormalize3f(n), P, W);
}

namespace {

// The nearest crossing beyond X along Dir of a facet other than Skip, by the
// rules of the cube's own ray query. Cast from X itself, the facet X lies on
// comes back about every other time at a rounding distance, hiding the wall
// behind it. A crossing farther than Limit from X may go unfound.
TSysFacet* NextHitBeyond(TFacetSearchCubeAbstract& Cube, const TVector3f& X, const TVector3f& Dir,
                         const TSysFacet* Skip, double Limit, TVector3f& Hit) {
  TList candidates;
  Cube.CollectAlongRayWithin(X, VectorAdd3f(X, Dir), Limit, candidates);
  const TVector3f far = VectorAdd3f(X, VectorScale3f(Dir, 1000000));
  TSysFacet* best = nullptr;
  double bestSqr = 0;
  for (void* item : candidates) {
    auto* f = static_cast<TSysFacet*>(item);
    TVector3d x;
    if (f == Skip || SegmentFacetIntersection(X, far, f, 1e-5, x) != 1) continue;
    const double sqr = VectorSqrDistance3d(x, Vector3fTo3d(X));
    if (!best || sqr < bestSqr) {
      best = f;
      bestSqr = sqr;
      Hit = Vector3dTo3f(x);
    }
  }
  return best;
}

// The candidate of one direction: the nearest facet hit from P along Dir when
// it faces along Test, else the next one behind it when that one does (with
// weight 2). A candidate farther than Limit from P may go unfound.
bool FacingHit(TFacetSearchCubeAbstract& Cube, const TVector3f& P, const TVector3f& Dir, const TVector3f& Test,
               double Limit, TSysFacet*& Facet, TVector3f& X, int& Weight) {
  TSysFacet* f = nullptr;
  TVector3f x;
  Cube.IntersectSegmentWithin(P, Dir, Limit, f, x);
  if (!f) return false;
  if (VectorDot3f(f->Normal, Test) > 0) {
    Facet = f;
    X = x;
    Weight = 1;
    return true;
  }
  TVector3f y;
  TSysFacet* g = NextHitBeyond(Cube, x, Dir, f, Limit, y);
  if (!g || VectorDot3f(g->Normal, Test) <= 0) return false;
  Facet = g;
  X = y;
  Weight = 2;
  return true;
}

}  // namespace

bool NearestModelHitAlongLine(const TVector3f& P, const TVector3f& Dir, TSysModel& Model, TSysFacet*& Facet,
                              TVector3f& X) {
  X = P;
  Facet = nullptr;
  TFacetSearchCubeAbstract* cube = Model.Facets.GetSearchCube();
  if (!cube) return false;
  TSysFacet *fwd = nullptr, *bwd = nullptr;
  TVector3f xf, xb;
  int wf = 0, wb = 0;
  constexpr double kAnyDistance = std::numeric_limits<double>::infinity();
  const bool hasF = FacingHit(*cube, P, Dir, Dir, kAnyDistance, fwd, xf, wf);
  // Behind P only a candidate no farther than the one ahead can win (its
  // squared distance times its weight, at least 1, must not exceed the
  // forward one's), so the backward walk ends there, with room for rounding:
  // most casts then read a few cells instead of crossing the whole model.
  double limit = kAnyDistance;
  if (hasF) {
    const double scale = std::max({std::fabs(P.X), std::fabs(P.Y), std::fabs(P.Z), 1.0f});
    limit = std::sqrt(double(VectorSqrDistance3f(P, xf)) * wf) * 1.001 + 1e-5 * scale;
  }
  const bool hasB = FacingHit(*cube, P, VectorNegate3f(Dir), Dir, limit, bwd, xb, wb);
  if (!hasF && !hasB) return false;
  bool backward = !hasF;
  if (hasF && hasB) backward = double(VectorSqrDistance3f(P, xf)) * wf >= double(VectorSqrDistance3f(P, xb)) * wb;
  Facet = backward ? bwd : fwd;
  X = backward ? xb : xf;
  return true;
}

void Solve2x2(const double M[4], const double R[2], double X[2]) {
  const double m00 = M[0], m01 = M[1], m10 = M[2], m11 = M[3];
  if (std::fabs(m10) > std::fabs(m11)) {
    const double l = m00 / m10;
    X[1] = (R[0] - R[1] * l) / (m01 - m11 * l);
    X[0] = std::fabs(m10) >= std::fabs(m00) ? (R[1] - m11 * X[1]) / m10 : (R[0] - m01 * X[1]) / m00;
  } else {
    const double l = m01 / m11;
    X[0] = (R[0] - R[1] * l) / (m00 - m10 * l);
    X[1] = std::fabs(m11) >= std::fabs(m01) ? (R[1] - m10 * X[0]) / m11 : (R[0] - m00 * X[0]) / m01;
  }
}
