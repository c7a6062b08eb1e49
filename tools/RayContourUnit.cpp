/*
 * Answers geometric queries on contours and pick rays without keeping any state. The contour
 * queries count edge crossings in X and Y and, among several enclosing contours, choose the
 * longest. The ray queries solve small quadratic or linear systems in double precision and hand
 * back float points. RotationSpherePoint builds on RaySphereIntersection, using it twice to turn a
 * ray into a plane normal.
 */
#include "tools/RayContourUnit.h"

#include <cmath>

#include "foundation/math/wyLineUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

// Even-odd test along +X that ignores Z. Starting from Last brings in the closing edge. In a
// square from 0 to 2, the point (0, 1) crosses only the right edge and is inside, while (2, 1)
// crosses none and is outside.
bool PointInSlicePolygon(const TVector3f& P, const TvoSlice& Contour) {
  if (!Contour.Closed || Contour.Count < 3 || !Contour.Last) return false;
  bool inside = false;
  const TvoSliceVertex* prev = Contour.Last;
  for (const TvoSliceVertex* cur : Contour) {
    const TVector3f& a = prev->Position;
    const TVector3f& b = cur->Position;
    prev = cur;
    // Each edge includes its lower end: a point on a vertex's Y then meets
    // the two edges there once each, or not at all.
    if (!((a.Y <= P.Y && P.Y < b.Y) || (b.Y <= P.Y && P.Y < a.Y))) continue;
    // An edge wholly to the right is crossed for certain, so no division is needed.
    if (a.X > P.X && b.X > P.X) {
      inside = !inside;
    } else if ((a.X >= P.X || b.X >= P.X) && std::fabs(b.Y - a.Y) > 1e-6f) {
      // The edge's X at P.Y, from its end with the smaller X.
      const TVector3f& lo = a.X <= b.X ? a : b;
      const TVector3f& hi = a.X <= b.X ? b : a;
      const double x = lo.X + (double(P.Y) - lo.Y) * (double(hi.X) - lo.X) / (double(hi.Y) - lo.Y);
      if (P.X < x) inside = !inside;
    }
  }
  return inside;
}

TvoSlice* FindEnclosingSlice(const TvoSliceLayer& Layer, const TVector3f& P) {
  TvoSlice* best = nullptr;
  float bestLength = 0;
  for (TvoSlice* s : Layer) {
    if (!s->Closed || !PointInSlicePolygon(P, *s)) continue;
    const float length = s->Length();
    // The strict comparison keeps the first of equally long contours. For nested ones the longest
    // is normally the outer boundary.
    if (!best || length > bestLength) best = s, bestLength = length;
  }
  return best;
}

TSysSpline* FindEnclosingSpline(TSysSplineList& Splines, const TVector3f& P) {
  TSysSpline* best = nullptr;
  float bestLength = 0;
  for (TSysSpline* s : Splines) {
    if (!s->GetClosed() || !PointInSplinePolygon(P, *s)) continue;
    const float length = s->GetLength();
    if (!best || length > bestLength) best = s, bestLength = length;
  }
  return best;
}

// Solves a t^2 + b t + c = 0 for the ray parameter; Direction need not be a unit vector. From (0,
// 0, -5) along +Z to a unit sphere at the origin, a = 1, b = -10, c = 24 give t = 4 and 6, so
// Point is (0, 0, -1).
bool RaySphereIntersection(const TVector3f& Origin, const TVector3f& Direction, const TVector3f& Centre, float Radius,
                           TVector3f& Point) {
  Point = {0, 0, 0};
  const TVector3d o = Vector3fTo3d(Origin), d = Vector3fTo3d(Direction);
  const TVector3d w = VectorSub3d(o, Vector3fTo3d(Centre));
  const double a = VectorDot3d(d, d);
  const double b = 2 * VectorDot3d(d, w);
  const double c = VectorDot3d(w, w) - double(Radius) * Radius;
  const double discriminant = b * b - 4 * a * c;
  if (!(a > 0) || discriminant < 0) return false;
  const double root = std::sqrt(discriminant);
  const double t1 = (-b - root) / (2 * a), t2 = (-b + root) / (2 * a);
  // The near hit wins unless it lies behind the origin, as it does from inside the sphere. If both
  // lie behind, Point is still filled in but the result is false.
  const double t = t1 >= 0 && t1 < t2 ? t1 : t2;
  Point = Vector3dTo3f(VectorAdd3d(o, VectorScale3d(d, t)));
  return t >= 0;
}

// Returns a unit normal, not a point. The sphere hit is carried, along the plane of
// PreviousNormal, into the plane through Centre across Axis; the radius found there, crossed with
// Axis, is the normal. A miss at either step keeps PreviousNormal, so the plane holds still. With
// Axis +Z and q2 - Centre = (1, 0, 0) the result is (0, -1, 0).
TVector3f RotationSpherePoint(const TVector3f& Origin, const TVector3f& Direction, const TVector3f& Centre,
                              float Radius, const TVector3f& Axis, const TVector3f& PreviousNormal) {
  TVector3f q;
  if (!RaySphereIntersection(Origin, Direction, Centre, Radius, q)) return PreviousNormal;
  TVector3f linePoint, lineDirection;
  PlanePlaneIntersect3f(Centre, Axis, q, PreviousNormal, linePoint, lineDirection);
  // The foot of the ray's origin on the common line.
  const float along = VectorDot3f(VectorSub3f(Origin, linePoint), lineDirection);
  const TVector3f foot = VectorAdd3f(linePoint, VectorScale3f(lineDirection, along));
  TVector3f q2;
  if (!RaySphereIntersection(foot, lineDirection, Centre, Radius, q2)) return PreviousNormal;
  return VectorNormalize3f(VectorCross3f(VectorSub3f(q2, Centre), Axis));
}

TVector3f ClosestPointOnLineToRay(const TVector3f& Origin, const TVector3f& Direction, const TVector3f& LinePoint,
                                  const TVector3f& LineDirection) {
  const TVector3d d = Vector3fTo3d(Direction), n = Vector3fTo3d(LineDirection);
  const TVector3d w = VectorSub3d(Vector3fTo3d(Origin), Vector3fTo3d(LinePoint));
  const double a = VectorDot3d(d, d), b = -VectorDot3d(d, n), c = VectorDot3d(n, n);
  const double det = std::fabs(c * a - b * b);
  // A zero determinant means parallel lines or a zero direction, where no single nearest point
  // exists.
  if (!(det > 0)) return LinePoint;
  // Only the parameter on the line is solved for, and neither line is clamped. For the X axis and
  // a ray from (3, 1, 5) along -Z, s = 3 and the point is (3, 0, 0).
  const double s = (b * VectorDot3d(d, w) + a * VectorDot3d(n, w)) / det;
  return Vector3dTo3f(VectorAdd3d(Vector3fTo3d(LinePoint), VectorScale3d(n, s)));
}

namespace {

TVector3f NegatedUnit(const TVector3f& from, const TVector3f& to) {
  return VectorNegate3f(VectorNormalize3f(VectorSub3f(to, from)));
}

}  // namespace

// Returns false only for a missing or empty curve. With a single point it returns true but leaves
// SegmentDirection untouched, so the caller must set that beforehand. Otherwise SegmentDirection
// is a unit vector against the order of the points.
bool ClosestPointOnPolylineToRay(const TSysSpline* Curve, const TVector3f& Origin, const TVector3f& Direction,
                                 TVector3f& Point, TVector3f& SegmentDirection) {
  if (!Curve || !Curve->FirstPoint) return false;
  const TSysVertex* first = Curve->FirstPoint;
  const TSysVertex* last = Curve->LastPoint ? Curve->LastPoint : first;
  Point = first->Position();
  if (Curve->PointCount < 2 || !first->Next) return true;
  const TVector3f d = VectorNormalize3f(Direction);
  const float toFirst = PointLineSqrDistance3f(first->Position(), Origin, d);
  const float toLast = PointLineSqrDistance3f(last->Position(), Origin, d);
  // Bounds are squared distances. The nearer end vertex sets the first one, and on a tie the first
  // vertex stays.
  float bound = toFirst;
  SegmentDirection = NegatedUnit(first->Position(), first->Next->Position());
  if (toLast < toFirst && last->Prev) {
    Point = last->Position();
    bound = toLast;
    SegmentDirection = NegatedUnit(last->Prev->Position(), last->Position());
  }
  const TVector3d o = Vector3fTo3d(Origin), u = Vector3fTo3d(d);
  for (const TSysVertex* v = first; v && v->Next; v = v->Next) {
    const TVector3d p = Vector3fTo3d(v->Position());
    const TVector3d e = VectorSub3d(Vector3fTo3d(v->Next->Position()), p);
    // The closest points of the segment's line (s) and the ray's line (t).
    const TVector3d w = VectorSub3d(p, o);
    const double a = VectorDot3d(e, e), b = VectorDot3d(e, u), c = VectorDot3d(u, u);
    const double dw = VectorDot3d(e, w), uw = VectorDot3d(u, w);
    const double det = a * c - b * b;
    // det / (a c) is the squared sine of the angle between the lines, so the limit is relative to
    // segment length. Nearly parallel and zero-length segments go to the other branch, which
    // measures from their start vertex and avoids the division.
    if (det > 1e-12 * a * c) {
      const double s = (b * uw - c * dw) / det;
      if (s >= 0 && s <= 1) {
        const double t = (a * uw - b * dw) / det;
        const TVector3d onSegment = VectorAdd3d(p, VectorScale3d(e, s));
        const TVector3d onRay = VectorAdd3d(o, VectorScale3d(u, t));
        const double distance = VectorSqrLength3d(VectorSub3d(onSegment, onRay));
        if (distance < bound) {
          bound = static_cast<float>(distance);
          Point = Vector3dTo3f(onSegment);
          SegmentDirection = NegatedUnit(v->Position(), v->Next->Position());
        }
      }
    } else {
      const float distance = PointLineSqrDistance3f(v->Position(), Origin, d);
      if (distance < bound) {
        bound = distance;
        Point = v->Position();
        SegmentDirection = NegatedUnit(v->Position(), v->Next->Position());
      }
    }
    // In a ring Next leads back to first; stopping here ends the walk after the closing segment
    // has been tested.
    if (v->Next == first) break;
  }
  return true;
}
