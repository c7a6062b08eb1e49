/*
 * Keeps a control point, a tilting point and a slide point in step while pick rays drag them, and
 * trims a model by a plane. Press refreshes Distance and decides which point is grabbed; the moves
 * do not look at Grab, so the caller chooses the one that fits. The axis is derived from T and D
 * on demand, so T must be right before S is set from it.
 */
#include "hearing/shell/VolumeControlPlacementUnit.h"

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// The point of the line through Origin along Direction nearest to Q.
TVector3f VolumeControlNearestOnLine(const TVector3f& q, const TVector3f& origin, const TVector3f& direction) {
  const float l2 = VectorSqrLength3f(direction);
  // Written as a negation so that a NaN length also falls back to the origin.
  if (!(l2 > 0)) return origin;
  // Dividing by the squared length lets the direction have any length: (0,0,2) with q 6 along it
  // gives t = 12 / 4 = 3, again 6 along.
  const float t = VectorDot3f(VectorSub3f(q, origin), direction) / l2;
  return VectorAdd3f(origin, VectorScale3f(direction, t));
}

float VolumeControlSqrDistanceToLine(const TVector3f& q, const TVector3f& origin, const TVector3f& direction) {
  return VectorSqrLength3f(VectorSub3f(q, VolumeControlNearestOnLine(q, origin, direction)));
}

bool VolumeControlIsZero(const TVector3f& v) { return v.X == 0 && v.Y == 0 && v.Z == 0; }

}  // namespace

TVector3f TVolumeControlPlacement::Axis() const {
  const TVector3f a = VectorSub3f(T, D);
  return VectorLength3f(a) > 0 ? VectorNormalize3f(a) : TVector3f{0, 0, 0};
}

// Comparing exactly with zero works because Clear writes exact zeros.
bool TVolumeControlPlacement::IsSet() const { return !VolumeControlIsZero(T) || !VolumeControlIsZero(S); }

// At the start distance of 2 the component sits on D; at 3 it sits 1 out along the axis.
TVector3f TVolumeControlPlacement::ComponentPoint() const {
  return VectorAdd3f(D, VectorScale3f(Axis(), Distance - kStartDistance));
}

TVector3f TVolumeControlPlacement::ComponentDirection() const { return VectorNegate3f(Axis()); }

void TVolumeControlPlacement::Clear() {
  T = S = {0, 0, 0};
  Distance = kStartDistance;
  Grab = vgNone;
}

// The handles are stored as points, so they need a new call after T has moved.
void TVolumeControlPlacement::UpdateTiltingHandles(const TMatrix4x4f& reference) {
  const TVector3f x = VectorNormalize3f({reference[0][0], reference[1][0], reference[2][0]});
  const TVector3f z = VectorNormalize3f({reference[0][2], reference[1][2], reference[2][2]});
  const float steps[2] = {0.8f, 1.6f};
  int32_t i = 0;
  for (const TVector3f& axis : {x, z})
    for (float step : steps) {
      Handles[i++] = VectorAdd3f(T, VectorScale3f(axis, step));
      Handles[i++] = VectorSub3f(T, VectorScale3f(axis, step));
    }
}

TVolumeControlPlacement::TGrab TVolumeControlPlacement::Press(const TVector3f& origin, const TVector3f& direction,
                                                              bool fixedAngle) {
  // Refreshed even when nothing gets grabbed, since later tilting keeps S at this distance.
  Distance = VectorLength3f(VectorSub3f(S, D));
  constexpr float kUngrabbed = 1e12f;
  float tilting = kUngrabbed, slide = kUngrabbed, control = kUngrabbed;
  if (!fixedAngle) {
    // The limits are squared: 0.09 stands for a reach of 0.3, 0.04 for 0.2 and 0.25 for 0.5.
    if (VolumeControlSqrDistanceToLine(T, origin, direction) < kTiltingGrabSqr)
      tilting = VectorSqrLength3f(VectorSub3f(T, origin));
    if (VolumeControlSqrDistanceToLine(S, origin, direction) < kSlideGrabSqr)
      slide = VectorSqrLength3f(VectorSub3f(S, origin));
  }
  if (VolumeControlSqrDistanceToLine(D, origin, direction) < kControlGrabSqr)
    control = VectorSqrLength3f(VectorSub3f(D, origin));
  Grab = vgNone;
  // The points compete by distance from the ray origin, so the front one wins; ties go to slide,
  // then control, then tilting.
  if (slide < kUngrabbed && slide <= control && slide <= tilting)
    Grab = vgSlide;
  else if (control < kUngrabbed && control <= tilting)
    Grab = vgControl;
  else if (tilting < kUngrabbed)
    Grab = vgTilting;
  return Grab;
}

bool TVolumeControlPlacement::SetAxis(const TVector3f& axis) {
  if (!(VectorLength3f(axis) > 0)) return false;
  const TVector3f a = VectorNormalize3f(axis);
  S = VectorAdd3f(D, VectorScale3f(a, Distance));
  T = VectorAdd3f(D, VectorScale3f(a, kTiltingDistance));
  return true;
}

void TVolumeControlPlacement::MoveTilting(const TVector3f& origin, const TVector3f& direction) {
  const TVector3f toward = VectorSub3f(VolumeControlNearestOnLine(T, origin, direction), D);
  if (!(VectorLength3f(toward) > 0)) return;
  T = VectorAdd3f(D, VectorScale3f(VectorNormalize3f(toward), kTiltingDistance));
  // Axis() reads the T set just above, so S must come second.
  S = VectorAdd3f(D, VectorScale3f(Axis(), Distance));
}

void TVolumeControlPlacement::MoveSlide(const TVector3f& origin, const TVector3f& direction) {
  const TVector3f a = Axis();
  const TVector3f onRay = VolumeControlNearestOnLine(S, origin, direction);
  // The ray's nearest point may lie off the axis; the projection puts S back on it.
  S = VectorAdd3f(D, VectorScale3f(a, VectorDot3f(VectorSub3f(onRay, D), a)));
  Distance = VectorLength3f(VectorSub3f(S, D));
}

// With T 4 from D, M is 2 out, so S at 3 along the axis gives 1, the same as ComponentPoint.
TVector3f TVolumeControlPlacement::MovedComponentPoint() const {
  const TVector3f m = VectorAdd3f(D, VectorScale3f(VectorSub3f(T, D), 0.5f));
  return VectorAdd3f(D, VectorSub3f(S, m));
}

bool VolumeControlTrimModel(TSysModel& model, const TMatrix4x4f& cut) {
  const TVector3f point = PointTransform4x4f({0, -0.01f, 0}, cut);
  // The difference of two transformed points drops the translation and leaves the turned -Y: the
  // identity gives point (0,-0.01,0) and normal (0,-1,0).
  const TVector3f normal = VectorSub3f(PointTransform4x4f({0, -1.01f, 0}, cut), point);
  if (!(VectorLength3f(normal) > 0) || model.Facets.Count == 0) return false;
  TwyPlaneCutComponentA plane;
  plane.OModel = &model;
  plane.PlaneNormal = VectorNormalize3f(normal);
  plane.PlanePoint = point;
  if (plane.Execute() != 0 || model.Facets.Count == 0) return false;
  model.BuildVertexFacetLinks(true);
  model.FindBoundaries();
  // The model is cut in place, so false here does not mean it is unchanged.
  if (model.Boundaries.Count == 0) return false;
  TkuClosePlanarHoleComponentA close;
  close.OModel = &model;
  close.PlaneNormal = plane.PlaneNormal;
  close.PlanePoint = point;
  close.DontRaiseException = true;
  close.Execute();
  model.RecalcNormals(nullptr, true, true);
  return true;
}
