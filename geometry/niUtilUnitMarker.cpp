// The draggable marker point and the handle routines that move it in a plane
// or on a circle.

#include "geometry/niUtilUnitMarker.h"

#include <cmath>
#include <pugixml.hpp>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/puFacetIntersectUnit.h"

// Turns pick rays into positions of a marker sphere. A press either places an unset marker on the
// model or starts a drag by storing GrabOffset; each later move shifts its ray back by that offset
// before meeting the surface, a plane or a circle, and the release ends the drag. MouseDown and
// MouseMove also store the ray, which ReprojectUserControlledPoint casts again after the model has
// changed. The free handle routines share the marker's drag state but need no model, so a grab
// must come before any of their drags.
WB_REGISTER_CLASS(TniUserControlledPoint);

namespace {

// Surface hits only ahead of the ray's origin: a surface behind the eye
// must neither take the marker nor hide it.
bool RayHit(TSysModel* Model, const TVector3f& P, const TVector3f& Dir, TVector3f& Hit) {
  return Model != nullptr && IntersectRayWithModel(*Model, P, Dir, Hit);
}

// Where the line from O along D meets the plane; false for a line parallel
// to it, which has no such point.
bool LinePlanePoint(const TVector3f& O, const TVector3f& D, const TVector3f& PlanePoint, const TVector3f& Normal,
                    TVector3f& X) {
  // This catches the exactly parallel line; for a nearly parallel one the division can still
  // overflow, which the finite test on X turns into a miss.
  if (VectorDot3f(Normal, D) == 0) return false;
  float t;
  LinePlaneIntersection(O, D, PlanePoint, Normal, t, X);
  return std::isfinite(X.X) && std::isfinite(X.Y) && std::isfinite(X.Z);
}

}  // namespace

void RaySphereNearestHit(const TVector3f& Origin, const TVector3f& Direction, const TVector3f& Centre, float Radius,
                         TVector3f& Q) {
  const TVector3d o = Vector3fTo3d(Origin), d = Vector3fTo3d(Direction), c = Vector3fTo3d(Centre);
  // Solves |o + t d - c| = Radius as a quadratic in t, in double because cc is a small difference
  // of large squares. From (0,0,5) along (0,0,-1) to a unit sphere at the origin: b = -10, cc =
  // 24, disc = 4, t = 4 or 6, and the nearer point is (0,0,1).
  const double a = VectorDot3d(d, d);
  const double b = 2 * VectorDot3d(d, VectorSub3d(o, c));
  const double cc = VectorDot3d(o, o) + VectorDot3d(c, c) - 2 * VectorDot3d(c, o) - double(Radius) * Radius;
  const double disc = b * b - 4 * a * cc;
  if (disc < 0 || a == 0) {
    Q = Centre;
    return;
  }
  const double root = std::sqrt(disc);
  const double t1 = (-b - root) / (2 * a), t2 = (root - b) / (2 * a);
  const TVector3d p1 = VectorAdd3d(o, VectorScale3d(d, t1)), p2 = VectorAdd3d(o, VectorScale3d(d, t2));
  Q = Vector3dTo3f(VectorSqrDistance3d(p1, o) < VectorSqrDistance3d(p2, o) ? p1 : p2);
}

bool GrabUserControlledPoint(TniUserControlledPoint& Marker, TMouseButton /*Button*/, TShiftState Shift,
                             const TVector3f& RayOrigin, const TVector3f& RayDirection) {
  if (!Marker.HasBeenSet || !Shift.Contains(ssLeft)) return false;
  // Written as a negated "less than" so that a NaN distance also refuses the grab.
  if (!(PointLineDistance3f(Marker.Position, RayOrigin, RayDirection) < Marker.Radius)) return false;
  TVector3f h;
  RaySphereNearestHit(RayOrigin, RayDirection, Marker.Position, Marker.Radius, h);
  Marker.Dragging = true;
  Marker.GrabOffset = VectorSub3f(h, Marker.Position);
  return true;
}

bool DragUserControlledPointInPlane(TniUserControlledPoint& Marker, const TVector3f& RayOrigin,
                                    const TVector3f& RayDirection, const TVector3f& PlanePoint,
                                    const TVector3f& PlaneNormal) {
  if (!Marker.HasBeenSet || !Marker.Dragging) return false;
  TVector3f x;
  // Moving the ray back by GrabOffset makes it pass through the marker's centre instead of the
  // grabbed spot. With the ray unchanged since the grab, and Position in the plane, the marker
  // therefore stays where it is.
  if (!LinePlanePoint(VectorSub3f(RayOrigin, Marker.GrabOffset), RayDirection, PlanePoint, PlaneNormal, x))
    return false;
  Marker.Position = x;
  return true;
}

bool DragUserControlledPointOnCircle(TniUserControlledPoint& Marker, const TVector3f& RayOrigin,
                                     const TVector3f& RayDirection, const TVector3f& Centre,
                                     const TVector3f& PlaneNormal, float CircleRadius) {
  if (!Marker.HasBeenSet || !Marker.Dragging) return false;
  TVector3f x;
  if (!LinePlanePoint(VectorSub3f(RayOrigin, Marker.GrabOffset), RayDirection, Centre, PlaneNormal, x)) return false;
  const TVector3f r = VectorSub3f(x, Centre);
  // At the centre itself there is no direction to the circle: stay put.
  if (VectorLength3f(r) == 0) return false;
  // Only the direction from the centre counts: a plane point at (3,4,0) from it with radius 10
  // puts the marker at (6,8,0).
  Marker.Position = VectorAdd3f(Centre, VectorScale3f(VectorNormalize3f(r), CircleRadius));
  return true;
}

bool ReleaseUserControlledPoint(TniUserControlledPoint& Marker) { return Marker.MouseUp(); }

bool TniUserControlledPoint::MouseDown(TMouseButton /*Button*/, TShiftState Shift, const TVector3f& ARayOrigin,
                                       const TVector3f& ARayDirection, TSysModel* Model) {
  if (!Shift.Contains(ssLeft)) return false;
  TVector3f h;
  if (HasBeenSet) {
    if (!(PointLineDistance3f(Position, ARayOrigin, ARayDirection) < Radius)) return false;
    TVector3f g;
    RaySphereNearestHit(ARayOrigin, ARayDirection, Position, Radius, g);
    // The marker is hidden when the surface is met before the sphere. A marker lying on a surface
    // 5 away with radius 0.3 is met at about 4.7 when aimed at its centre, so its own surface does
    // not block it.
    if (RayHit(Model, ARayOrigin, ARayDirection, h) &&
        VectorSqrDistance3f(ARayOrigin, g) > VectorSqrDistance3f(ARayOrigin, h))
      return false;
    Dragging = true;
    GrabOffset = VectorSub3f(g, Position);
    RayOrigin = VectorSub3f(ARayOrigin, GrabOffset);
    RayDirection = ARayDirection;
    return true;
  }
  if (!RayHit(Model, ARayOrigin, ARayDirection, h)) return false;
  // Placing does not start a drag; moving the marker takes another press, which then goes through
  // the grab branch.
  Dragging = false;
  RayOrigin = ARayOrigin;
  RayDirection = ARayDirection;
  Position = h;
  HasBeenSet = true;
  return true;
}

bool TniUserControlledPoint::MouseMove(const TVector3f& ARayOrigin, const TVector3f& ARayDirection, TSysModel* Model,
                                       TSysSpline* Spline) {
  if (!HasBeenSet || !Dragging) return false;
  const TVector3f o = VectorSub3f(ARayOrigin, GrabOffset);
  TVector3f h;
  if (RayHit(Model, o, ARayDirection, h)) {
    if (Spline != nullptr)
      ClosestPointOnSpline(*Spline, h, Position);
    else
      Position = h;
    // Stored only when the model was hit, so a move that falls back to the spline leaves the last
    // ray that met the surface for reprojection.
    RayOrigin = o;
    RayDirection = ARayDirection;
  } else if (Spline != nullptr && Spline->PointCount > 0) {
    SplineRayDistance(*Spline, o, ARayDirection, Position);
  }
  return true;
}

bool TniUserControlledPoint::MouseUp() {
  if (!HasBeenSet || !Dragging) return false;
  // GrabOffset may keep its old value, since the drag routines read it only while Dragging is set
  // and each grab writes it anew.
  Dragging = false;
  return true;
}

void TniUserControlledPoint::Draw() const {
  if (DrawHook != nullptr) DrawHook(*this);
}

void TniUserControlledPoint::WriteToXML(pugi::xml_node node) const {
  XMLWriteVector3f(node, "ptMouse", RayOrigin);
  XMLWriteVector3f(node, "vMouse", RayDirection);
  XMLWriteVector3f(node, "pt", Position);
}

void TniUserControlledPoint::ReadFromXML(pugi::xml_node node) {
  XMLReadVector3f(node, "ptMouse", RayOrigin);
  XMLReadVector3f(node, "vMouse", RayDirection);
  XMLReadVector3f(node, "pt", Position);
}

void ReprojectUserControlledPoint(TniUserControlledPoint& Marker, TSysModel* Model) {
  TVector3f h;
  // RayOrigin already has the grab offset taken out, so the ray is cast as stored; subtracting the
  // offset again would shift the marker.
  if (RayHit(Model, Marker.RayOrigin, Marker.RayDirection, h)) {
    Marker.Position = h;
    Marker.HasBeenSet = true;
  } else {
    Marker.HasBeenSet = false;
  }
}
