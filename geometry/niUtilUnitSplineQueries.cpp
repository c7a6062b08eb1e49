// Projections of points, nearest points on splines, ray distances and plane
// crossings of control polygons.

#include <cmath>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/puFacetIntersectUnit.h"
#include "model/search/puUtilUnit.h"

// Finds projections and nearest points for segments, splines and spline lists, distances to rays,
// and the crossings of control polygons with a plane. Nearest-point queries build up in layers: a
// spline query projects onto each segment, and a list query keeps the best spline. Both plane
// queries share one chain search, which works on copied positions and can resume part-way along
// the chain. The list of crossings is allocated on the heap along with its points, so its user
// must release it with FreePointList.
void ProjectPointOnSegment(const TVector3f& A, const TVector3f& B, const TVector3f& P, TVector3f& Q) {
  const TVector3f ab = VectorSub3f(B, A);
  const float l = VectorLength3f(ab);
  // Guards the division by l below; a segment this short counts as the point A.
  if (l < 1e-8f) {
    Q = A;
    return;
  }
  const TVector3f u = VectorScale3f(ab, 1 / l);
  const float t = VectorDot3f(VectorSub3f(P, A), u);
  // Since u has unit length, t is a distance from A. With A (0,0,0), B (4,0,0) and P (5,1,0), t is
  // 5 and Q becomes B. Past the ends Q is an exact copy of A or B, with no rounding from the
  // scaling.
  Q = t >= l ? B : t > 0 ? VectorAdd3f(A, VectorScale3f(u, t)) : A;
}

void ProjectPointOnSegmentEx(const TVector3f& A, const TVector3f& B, const TVector3f& P, float& SqrDistQ,
                             float& SqrDistA, float& SqrDistB, TVector3f& Q) {
  ProjectPointOnSegment(A, B, P, Q);
  SqrDistA = VectorSqrDistance3f(P, A);
  // Applies the same limit as ProjectPointOnSegment, where Q is A, so all three distances agree
  // for a degenerate segment.
  if (VectorLength3f(VectorSub3f(B, A)) < 1e-8f) {
    SqrDistQ = SqrDistB = SqrDistA;
    return;
  }
  SqrDistQ = VectorSqrDistance3f(P, Q);
  SqrDistB = VectorSqrDistance3f(P, B);
}

void ProjectPointOnLine(const TVector3f& L, const TVector3f& D, const TVector3f& P, TVector3f& Q) {
  // D may have any length except zero.
  const TVector3f u = VectorNormalize3f(D);
  Q = VectorAdd3f(L, VectorScale3f(u, VectorDot3f(VectorSub3f(P, L), u)));
}

// N must have unit length, since it enters the product twice: with N (0,0,2), a point at height 1
// over a plane through the origin would land at -3 instead of 0. The normal comes before the
// plane's point here, the reverse of ProjectPointOntoPlaneN, and the compiler cannot notice a
// swap.
void ProjectPointOntoPlane(const TVector3f& P, const TVector3f& N, const TVector3f& Q0, TVector3f& R) {
  R = VectorSub3f(P, VectorScale3f(N, VectorDot3f(VectorSub3f(P, Q0), N)));
}

void ProjectPointOntoPlane3d(const TVector3d& P, const TVector3d& N, const TVector3d& Q0, TVector3d& R) {
  R = VectorSub3d(P, VectorScale3d(N, VectorDot3d(VectorSub3d(P, Q0), N)));
}

void ProjectPointOntoPlaneN(const TVector3f& P, const TVector3f& Q0, const TVector3f& N, TVector3f& R) {
  R = VectorSub3f(P, VectorScale3f(VectorNormalize3f(N), VectorDot3f(N, VectorSub3f(P, Q0))));
}

// ---------------------------------------------------------------------------
// Nearest points

void ClosestPointOnSplineEx(const TSysSpline& Spline, const TVector3f& P, TSysVertex*& V, float& Dist, float& Length,
                            TVector3f& Q) {
  V = Spline.FirstPoint;
  Length = 0;
  // A null V is how callers recognise an empty spline; the list search below relies on it.
  if (!V) {
    Q = {0, 0, 0};
    Dist = 100000;
    return;
  }
  if (!V->Next) {
    Q = V->Position();
    Dist = VectorDistance3f(P, Q);
    return;
  }
  Q = {0, 0, 0};
  float best = 100000;
  double along = 0;
  auto trySegment = [&](TSysVertex* s, const TVector3f& t) {
    const TVector3f a = s->Position();
    TVector3f q;
    ProjectPointOnSegment(a, t, P, q);
    const float d = VectorSqrDistance3f(q, P);
    // On a tie the later segment wins. A point nearest to an inner vertex therefore yields that
    // vertex as V, not the one before it. At the start of a closed spline the closing segment wins
    // instead, so V is the last point and Length the whole perimeter.
    if (d <= best) {
      best = d;
      Q = q;
      V = s;
      Length = static_cast<float>(along + VectorDistance3f(q, a));
    }
  };
  TSysVertex* s = Spline.FirstPoint;
  for (; s->Next; s = s->Next) {
    trySegment(s, s->Next->Position());
    // Added only after the segment was tried, so that inside trySegment the sum is the length up
    // to the segment's start.
    along += VectorDistance3f(s->Position(), s->Next->Position());
  }
  // The loop leaves s at the last point and the sum at the full open length, just what the closing
  // segment needs.
  if (Spline.GetClosed()) trySegment(s, Spline.FirstPoint->Position());
  Dist = std::sqrt(best);
}

void ClosestPointOnSpline(const TSysSpline& Spline, const TVector3f& P, TVector3f& Q) {
  TSysVertex* v;
  float dist, length;
  ClosestPointOnSplineEx(Spline, P, v, dist, length, Q);
}

void ClosestPointOnSplineList(const TSysSplineList& List, const TVector3f& P, TSysSpline*& Spline, TSysVertex*& V,
                              float& Dist, TVector3f& Q, float& Length) {
  Spline = nullptr;
  V = nullptr;
  Dist = 100000;
  Q = {0, 0, 0};
  Length = 0;
  for (TSysSpline* s : List) {
    TSysVertex* v;
    float d, l;
    TVector3f q;
    ClosestPointOnSplineEx(*s, P, v, d, l, q);
    // Empty splines are passed over by the null test. The strict comparison keeps the earlier
    // spline on a tie.
    if (v && d < Dist) {
      Spline = s;
      V = v;
      Dist = d;
      Q = q;
      Length = l;
    }
  }
}

void ClosestPointOnSplineList(const TSysSplineList& List, const TVector3f& P, TSysSpline*& Spline, TSysVertex*& V,
                              float& Dist, TVector3f& Q) {
  float length;
  ClosestPointOnSplineList(List, P, Spline, V, Dist, Q, length);
}

float SegmentRayDistance(const TVector3f& A, const TVector3f& B, const TVector3f& RayPoint,
                         const TVector3f& RayDirection, TVector3f& Q) {
  const TVector3f u = VectorNormalize3f(VectorSub3f(B, A));
  const TVector3f n = VectorCross3f(u, RayDirection);
  // For parallel lines every point of the segment is equally near, and the plane used below would
  // have no usable normal.
  if (VectorLength3f(n) < 1e-6f) {
    Q = A;
  } else {
    // The plane that holds the ray line and is perpendicular to the common
    // normal cuts the segment's line at its point nearest to the ray.
    const TVector3f m = VectorNormalize3f(VectorCross3f(RayDirection, n));
    float s;
    LinePlaneIntersection(A, u, RayPoint, m, s, Q);
    // The distance to a line only grows away from the nearest point, so when that lies outside the
    // segment the closer end is the answer.
    if (s < 0)
      Q = A;
    else if (s > VectorDistance3f(A, B))
      Q = B;
  }
  return PointLineDistance3f(Q, RayPoint, RayDirection);
}

float SplineRayDistance(const TSysSpline& Spline, const TVector3f& RayPoint, const TVector3f& RayDirection,
                        TVector3f& Q) {
  float best = 1000000;
  Q = {0, 0, 0};
  for (const TSysVertex* v : Spline.Points()) {
    // An open spline's last point has no successor and a closed spline of one point is its own; in
    // both cases the point alone is measured.
    const TSysVertex* next = Spline.NextPoint(v);
    TVector3f q = v->Position();
    const float d = next && next != v ? SegmentRayDistance(q, next->Position(), RayPoint, RayDirection, q)
                                      : PointLineDistance3f(q, RayPoint, RayDirection);
    if (d < best) {
      best = d;
      Q = q;
    }
  }
  return best;
}

float SplineListRayDistance(const TSysSplineList& List, const TVector3f& RayPoint, const TVector3f& RayDirection,
                            TVector3f& Q) {
  float best = 1000000;
  Q = {0, 0, 0};
  for (const TSysSpline* s : List) {
    TVector3f q;
    const float d = SplineRayDistance(*s, RayPoint, RayDirection, q);
    if (d < best) {
      best = d;
      Q = q;
    }
  }
  return best;
}

float SplineVerticesRayDistance(const TSysSpline& Spline, const TVector3f& RayPoint, const TVector3f& RayDirection) {
  float best = 1000000;
  // PointLineDistance takes two points on the line, not a point and a direction. Only vertices are
  // measured: a ray through the middle of a segment of length 10 is still 5 away from it here.
  const TVector3f far = VectorAdd3f(RayPoint, RayDirection);
  for (const TSysVertex* v : Spline.Points()) best = std::min(best, PointLineDistance(v->Position(), RayPoint, far));
  return best;
}

TSysSpline* NearestSplineToRay(const TSysSplineList& List, const TVector3f& RayPoint, const TVector3f& RayDirection,
                               float& Dist) {
  TSysSpline* nearest = nullptr;
  Dist = 100000;
  for (TSysSpline* s : List) {
    // Ranks splines by their vertices alone, so one with dense points can win over one whose long
    // segment passes closer to the ray.
    const float d = SplineVerticesRayDistance(*s, RayPoint, RayDirection);
    if (d < Dist) {
      Dist = d;
      nearest = s;
    }
  }
  return nearest;
}

float FarthestSplineVertexFromRay(const TSysSpline& Spline, const TVector3f& RayPoint, const TVector3f& RayDirection) {
  // Stays -1 for an empty spline, which no real distance can be.
  float farthest = -1;
  const TVector3f far = VectorAdd3f(RayPoint, RayDirection);
  for (const TSysVertex* v : Spline.Points())
    farthest = std::max(farthest, PointLineDistance(v->Position(), RayPoint, far));
  return farthest;
}

bool NearestAxisPlaneHit(const TVector3f& P, const TVector3f& D, const TVector3f& Corner1, const TVector3f& Corner2,
                         float& T) {
  T = 100000;
  for (int a = 0; a < 3; ++a) {
    // A ray parallel to this pair of planes never meets them, and the division would fail.
    if (D[a] == 0) continue;
    for (const TVector3f* c : {&Corner1, &Corner2}) {
      const float t = ((*c)[a] - P[a]) / D[a];
      // Only planes ahead of P count, and T is in multiples of D. From the origin along (1,2,0)
      // with corners (-1,-1,-1) and (4,6,5), x gives -1 and 4, y gives -0.5 and 3, so T is 3. The
      // planes are unbounded: the hit need not lie on the box's face.
      if (t > 0 && t < T) T = t;
    }
  }
  return T < 99999;
}

// ---------------------------------------------------------------------------
// Plane crossings

namespace {

// The first crossing of the chain Points[From ...] with the plane as
// FirstSplinePlaneCrossing finds it; answers the index of T, or -1.
int FirstChainCrossing(const std::vector<TVector3f>& Points, size_t From, const TVector3f& PlanePoint,
                       const TVector3f& PlaneNormal, TVector3f& P, float& Length) {
  auto side = [&](const TVector3f& x) { return VectorDot3f(VectorSub3f(x, PlanePoint), PlaneNormal); };
  // The highest and lowest signed distances since From. A crossing needs both sides seen by more
  // than 1e-6, so a chain that touches the plane and turns back, or runs within it, does not
  // count.
  float hi = side(Points[From]), lo = hi;
  double along = 0;
  for (size_t t = From + 1; t < Points.size(); ++t) {
    const TVector3f& s = Points[t - 1];
    const TVector3f& e = Points[t];
    const float de = side(e);
    hi = std::max(hi, de);
    lo = std::min(lo, de);
    if (hi > 1e-6f && lo < -1e-6f) {
      // The segment that completes the change of side may start on the plane, so s and e need not
      // lie on opposite sides. If both are almost equally far, the midpoint serves; if s is
      // already slightly on e's side, s does. Otherwise the point is interpolated from e: sides 1
      // and -3 give g = 4 and a step of 3/4 from e towards s.
      const float g = std::fabs(de - side(s));
      if (g <= 1e-6f)
        P = VectorScale3f(VectorAdd3f(s, e), 0.5f);
      else if (g < std::fabs(de))
        P = s;
      else
        P = VectorAdd3f(e, VectorScale3f(VectorSub3f(s, e), std::fabs(de / g)));
      // Measured from Points[From], which is the spline's start only when From is 0.
      Length = static_cast<float>(along + VectorDistance3f(s, P));
      return static_cast<int>(t);
    }
    along += VectorDistance3f(s, e);
  }
  return -1;
}

std::vector<TVector3f> ChainPositions(const TSysSpline& Spline) {
  std::vector<TVector3f> points;
  points.reserve(static_cast<size_t>(std::max(Spline.PointCount, 0)));
  for (const TSysVertex* v : Spline.Points()) points.push_back(v->Position());
  return points;
}

}  // namespace

bool FirstSplinePlaneCrossing(const TSysSpline& Spline, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                              TVector3f& P, float& Length, TSysVertex*& V) {
  if (!Spline.FirstPoint || !Spline.FirstPoint->Next) return false;
  const int t = FirstChainCrossing(ChainPositions(Spline), 0, PlanePoint, PlaneNormal, P, Length);
  if (t < 0) return false;
  // V becomes the end vertex of the crossed segment, not its start; index t is always within the
  // chain.
  V = Spline.FirstPoint;
  for (int i = 0; i < t; ++i) V = V->Next;
  return true;
}

TList* SplinePlaneIntersections(const TSysSpline& Spline, const TVector3f& PlanePoint, const TVector3f& PlaneNormal) {
  auto* result = new TList();
  std::vector<TVector3f> points = ChainPositions(Spline);
  // Repeating the first position turns the closing segment into an ordinary one for the chain
  // search.
  if (Spline.GetClosed() && !points.empty()) points.push_back(points.front());
  TVector3f last{10000, 10000, 10000};
  // Each round drops the chain's points before the crossing's segment end,
  // so the next round looks only beyond this crossing.
  for (size_t from = 0; from + 1 < points.size();) {
    TVector3f p;
    float length;
    const int t = FirstChainCrossing(points, from, PlanePoint, PlaneNormal, p, length);
    if (t < 0) break;
    // The limit is on the squared distance, so crossings within 0.001 of the previous one are
    // merged.
    if (VectorSqrDistance3f(p, last) > 1e-6f) {
      result->Add(new TVector3f(p));
      last = p;
    }
    // The segment's end lies clearly on one side, so the next search starts from a known side, and
    // since t is greater than from, each round advances.
    from = static_cast<size_t>(t);
  }
  const int32_t n = result->Count();
  if (n > 1) {
    auto* first = static_cast<TVector3f*>(result->Get(0));
    auto* end = static_cast<TVector3f*>(result->Get(n - 1));
    // A closed spline that starts on the plane can meet the same crossing at both ends of the
    // chain; the later one goes.
    if (VectorSqrDistance3f(*first, *end) <= 1e-6f) {
      // The list holds bare pointers, so the point is freed separately from its slot.
      delete end;
      result->Delete(n - 1);
    }
  }
  return result;
}

void PointListItem(const TList& List, int32_t Index, TVector3f& P) {
  P = *static_cast<const TVector3f*>(List.Get(Index));
}

void FreePointList(TList* List) {
  if (!List) return;
  // The cast is needed to delete through the right type; use this only for lists whose items are
  // TVector3f made with new.
  for (void* p : *List) delete static_cast<TVector3f*>(p);
  delete List;
}
