/*
 * Turns picks and mouse rays into poses for a part, and measures how that part sits against a
 * fillet. A pose is a 4 x 4 matrix with the part's axes in columns 0 to 2 and its origin in column
 * 3, and the code relies on those axes being orthonormal. A drag runs in order: handles are
 * derived from the pose, one is picked, the drag start is recorded, and each later ray then yields
 * a new pose. Nothing is kept between calls, so the caller holds the drag record, the current pose
 * and the running best distance. The fillet functions share one normal, whose sign follows the
 * order of the points.
 */
#include "editing/OTransformShellPlacementUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// 45 degrees: a view nearer to the y axis turns the handles about it.
constexpr float kAlongYCosine = 0.70710678f;
constexpr float kTubePortY = 3.0f;
constexpr float kTubeAllowance = 1.65f;

TVector3f Origin(const TMatrix4x4f& m) { return {m[0][3], m[1][3], m[2][3]}; }
TVector3f Axis(const TMatrix4x4f& m, int32_t i) { return {m[0][i], m[1][i], m[2][i]}; }

// Writes the three axis columns only; the translation stays, which is why a handle turn pivots
// about the part's origin.
void SetAxes(TMatrix4x4f& m, const TVector3f& x, const TVector3f& y, const TVector3f& z) {
  const TVector3f axes[3] = {x, y, z};
  for (int32_t i = 0; i < 3; ++i) {
    m[0][i] = axes[i].X;
    m[1][i] = axes[i].Y;
    m[2][i] = axes[i].Z;
  }
}

// Pythagoras on the offset from the ray's origin, so the direction must have unit length. The line
// is unbounded: a point behind the origin counts as well.
float SqrDistanceToRay(const TVector3f& p, const TVector3f& origin, const TVector3f& direction) {
  const TVector3f d = VectorSub3f(p, origin);
  const float along = VectorDot3f(d, direction);
  return VectorSqrLength3f(d) - along * along;
}

// Reads three elements unchecked, so callers test the size first. The result is not normalised:
// its length is twice the triangle's area, and zero for collinear points.
TVector3f PointsNormal(const std::vector<TVector3f>& q) {
  return VectorCross3f(VectorSub3f(q[1], q[0]), VectorSub3f(q[2], q[0]));
}

}  // namespace

// With unrotated axes, origin (10, 0, 0) and Max (4, 5, 6), the handles are y (10, 7, 0), x (15,
// 0, 0) and z (10, 0, 7).
TShellHandles ShellHandles(const TMatrix4x4f& m, const TVector3f& max) {
  const TVector3f o = Origin(m);
  TShellHandles h;
  h.At[shY] = VectorAdd3f(o, VectorScale3f(Axis(m, 1), max.Y + 2));
  h.At[shX] = VectorAdd3f(o, VectorScale3f(Axis(m, 0), max.X + 1));
  h.At[shZ] = VectorAdd3f(o, VectorScale3f(Axis(m, 2), max.Z + 1));
  return h;
}

// Closeness to the ray only admits a handle; among those admitted, distance from the ray's origin
// decides. The caller must seed Best, for instance with a large value, and on a tie the earlier
// index stays.
TShellHandle PickShellHandle(const TShellHandles& handles, const TVector3f& origin, const TVector3f& direction,
                             float& best) {
  TShellHandle picked = shNone;
  for (int32_t i = 0; i < 3; ++i) {
    if (SqrDistanceToRay(handles.At[i], origin, direction) >= kHandlePickSqrDistance) continue;
    const float distance = VectorDistance3f(handles.At[i], origin);
    if (distance < best) {
      best = distance;
      picked = static_cast<TShellHandle>(i);
    }
  }
  return picked;
}

// The absolute value treats views from above and below alike. A unit view 60 degrees off y gives
// 0.5 and answers true unless locked; one 30 degrees off gives 0.87 and answers false.
bool HandlesTurnTowardsY(const TMatrix4x4f& m, const TVector3f& viewDirection, bool lockedToPlane) {
  return !(std::fabs(VectorDot3f(viewDirection, Axis(m, 1))) >= kAlongYCosine || lockedToPlane);
}

std::vector<TShellHandleArrow> ShellHandleArrows(const TShellHandles& handles, const TMatrix4x4f& m, bool turnAboutY,
                                                 const TVector3f& screenDown, const TVector3f& viewDirection) {
  constexpr float kNear = 0.8f;
  constexpr float kFar = 1.6f;
  std::vector<TShellHandleArrow> arrows;
  const auto both = [&](const TVector3f& at, const TVector3f& along) {
    const TVector3f u = VectorNormalize3f(along);
    for (const float sign : {1.0f, -1.0f})
      arrows.push_back(
          {VectorAdd3f(at, VectorScale3f(u, sign * kNear)), VectorAdd3f(at, VectorScale3f(u, sign * kFar))});
  };
  const TVector3f x = Axis(m, 0);
  const TVector3f y = Axis(m, 1);
  // The sign of the cross product does not matter here, since an arrow is drawn both ways.
  both(handles.At[shX], turnAboutY ? y : VectorCross3f(y, x));
  both(handles.At[shZ], turnAboutY ? y : x);
  both(handles.At[shY], screenDown);
  both(handles.At[shY], VectorCross3f(screenDown, viewDirection));
  return arrows;
}

// Normal's length cancels out, so it need not be unit. The parameter t may be negative, so a plane
// behind the origin is hit too. From (0, 0, 10) along (0, 0, -1) to the plane z = 2, t is 8. Hit
// is left untouched on false.
bool RayPlaneHit(const TVector3f& origin, const TVector3f& direction, const TVector3f& point, const TVector3f& normal,
                 TVector3f& hit) {
  const float denominator = VectorDot3f(direction, normal);
  if (std::fabs(denominator) < 1e-12f) return false;
  const float t = VectorDot3f(VectorSub3f(point, origin), normal) / denominator;
  hit = VectorAdd3f(origin, VectorScale3f(direction, t));
  return true;
}

// Handle indexes the array directly, so it must not be shNone.
TShellHandleDrag StartShellHandleDrag(TShellHandle handle, const TShellHandles& handles, const TMatrix4x4f& m,
                                      const TVector3f& origin, const TVector3f& direction, bool turnAboutY) {
  TShellHandleDrag drag;
  drag.Handle = handle;
  drag.StartPoint = handles.At[handle];
  drag.StartMatrix = m;
  drag.TurnAboutY = handle != shY && turnAboutY;
  TVector3f hit;
  // Using the ray's own direction as the normal makes the plane face the viewer. The offset found
  // here is taken out of later moves, so the part does not jump when grabbed off-centre.
  if (RayPlaneHit(origin, direction, drag.StartPoint, direction, hit))
    drag.PickOffset = VectorSub3f(hit, drag.StartPoint);
  return drag;
}

TMatrix4x4f DragShellHandle(const TShellHandleDrag& drag, const TMatrix4x4f& current, const TVector3f& origin,
                            const TVector3f& direction) {
  TMatrix4x4f m = current;
  TVector3f hit;
  if (drag.Handle == shY) {
    if (!RayPlaneHit(origin, direction, drag.StartPoint, direction, hit)) return m;
    // Measured from the drag's start and not from the last move, so errors do not add up: a first
    // hit 0.2 off the handle and a present one 5.2 off along the same line give a shift of 5.
    const TVector3f shift = VectorSub3f(VectorSub3f(hit, drag.StartPoint), drag.PickOffset);
    const TVector3f t = VectorAdd3f(Origin(drag.StartMatrix), shift);
    m[0][3] = t.X;
    m[1][3] = t.Y;
    m[2][3] = t.Z;
    return m;
  }
  if (drag.Handle != shX && drag.Handle != shZ) return m;
  const TVector3f o = Origin(current);
  const TVector3f x = Axis(current, 0), y = Axis(current, 1), z = Axis(current, 2);
  // Moving the ray back by the grab offset makes it aim at the handle itself.
  const TVector3f rayOrigin = VectorSub3f(origin, drag.PickOffset);
  const TVector3f handleAxis = drag.Handle == shX ? x : z;
  // The plane holds the handle's axis and the direction it may swing in, so the axis perpendicular
  // to that plane stays fixed during the turn.
  const TVector3f normal = drag.TurnAboutY ? VectorCross3f(handleAxis, y) : y;
  if (!RayPlaneHit(rayOrigin, direction, o, normal, hit)) return m;
  const TVector3f offset = VectorSub3f(hit, o);
  // A hit on the part's origin gives no direction to turn the axis to.
  if (VectorSqrLength3f(offset) < 1e-12f) return m;
  const TVector3f h = VectorNormalize3f(offset);
  // The new axis h lies in the drag plane, perpendicular to the kept axis, so one cross product
  // completes an orthonormal frame. Operand order keeps it right-handed: from unrotated axes,
  // dragging x to (0, 1, 0) makes y (-1, 0, 0) and leaves z.
  if (drag.TurnAboutY) {
    if (drag.Handle == shX)
      SetAxes(m, h, VectorCross3f(z, h), z);
    else
      SetAxes(m, x, VectorCross3f(h, x), h);
  } else {
    if (drag.Handle == shX)
      SetAxes(m, h, y, VectorCross3f(h, y));
    else
      SetAxes(m, VectorCross3f(y, h), y, h);
  }
  return m;
}

// The result indexes Models as passed, skipped entries included. Best must be seeded by the
// caller; a model no nearer than it is not reported.
int32_t NearestModelAlongRay(const std::vector<TSysModel*>& models, const TVector3f& origin, const TVector3f& direction,
                             float& best) {
  int32_t nearest = -1;
  for (size_t i = 0; i < models.size(); ++i) {
    TSysModel* model = models[i];
    if (!model || model->Facets.Count == 0) continue;
    TVector3f hit;
    if (!IntersectRayWithModel(*model, origin, direction, hit)) continue;
    const float distance = VectorDistance3f(hit, origin);
    if (distance < best) {
      best = distance;
      nearest = static_cast<int32_t>(i);
    }
  }
  return nearest;
}

TMatrix4x4f PlaneFrameOfPoints(const std::array<TVector3f, 3>& p, const TvoSlice* section,
                               const TMatrix4x4f& reference) {
  TVector3f centre = VectorScale3f(VectorAdd3f(VectorAdd3f(p[0], p[1]), p[2]), 1.0f / 3.0f);
  TVector3f a = VectorNormalize3f(VectorSub3f(p[0], p[1]));
  // Taken from the points before a section can replace the x direction, so their order alone
  // decides the side: (1, 0, 0), (0, 0, 0), (0, 0, 1) gives +y.
  const TVector3f n = VectorNormalize3f(VectorCross3f(a, VectorNormalize3f(VectorSub3f(p[1], centre))));
  if (section && section->Count > 0) {
    section->MainAxis(a);
    a = VectorNormalize3f(a);
    if (VectorDot3f(a, Axis(reference, 0)) < 0) a = VectorNegate3f(a);
    centre = section->Centroid();
  }
  TMatrix4x4f m, inverse;
  MatrixFromAxes(a, n, VectorNegate3f(VectorCross3f(n, a)), m, inverse, centre);
  return m;
}

void OrientPlanePoints(std::array<TVector3f, 3>& p, const TMatrix4x4f& reference) {
  const TMatrix4x4f frame = PlaneFrameOfPoints(p, nullptr, reference);
  // Exchanging two points reverses the normal, while the cyclic moves below keep it, so the side
  // is settled first.
  if (VectorDot3f(Axis(frame, 1), Axis(reference, 1)) < 0) std::swap(p[1], p[2]);
  for (int32_t turn = 0; turn < 2; ++turn) {
    if (VectorDot3f(Axis(PlaneFrameOfPoints(p, nullptr, reference), 0), Axis(reference, 0)) >= 0) return;
    std::rotate(p.begin(), p.begin() + 1, p.end());
  }
  // No order agrees in x: the last is as good as the first.
  std::rotate(p.begin(), p.begin() + 1, p.end());
}

// The order of the points decides which side the plane falls on. With normal (0, 0, 1), first
// point (1, 2, 10) and length 4, the lock point is (1, 2, 6).
bool FilletLockPlane(const std::vector<TVector3f>& points, float tubeLength, TVector3f& lockPoint,
                     TVector3f& lockNormal) {
  if (points.size() < 3) return false;
  TVector3f f = PointsNormal(points);
  if (VectorSqrLength3f(f) > 1e-6f) f = VectorNormalize3f(f);
  lockPoint = VectorSub3f(points[0], VectorScale3f(f, tubeLength));
  lockNormal = VectorNormalize3f(f);
  return true;
}

bool FilletNormal(const std::vector<TVector3f>& points, bool swap, TVector3f& normal) {
  if (points.size() < 3) return false;
  normal = VectorNormalize3f(PointsNormal(points));
  if (swap) normal = VectorNegate3f(normal);
  return true;
}

double FilletCheckMeasure(const TVector3f& filletNormal, const TVector3f& axis) {
  // Rounding can push the dot product of two unit vectors just past 1, where acos would return
  // NaN.
  const double c = std::clamp(static_cast<double>(VectorDot3f(filletNormal, axis)), -1.0, 1.0);
  return std::fabs(std::acos(c)) / std::numbers::pi * 360;
}

// The limits are in doubled degrees: an angle of 10 degrees measures 20, which is near, or off in
// simplified mode. Exactly 3 still counts as aligned, exactly 35 as off.
TFilletCheck EvaluateFilletCheck(const TVector3f& filletNormal, const TVector3f& axis, bool simplifiedMode) {
  const double v = FilletCheckMeasure(filletNormal, axis);
  if (v <= 3) return TFilletCheck::fcAligned;
  if (v < 35 && !simplifiedMode) return TFilletCheck::fcNear;
  return TFilletCheck::fcOff;
}

float TubeLengthReadOut(const std::vector<TVector3f>& points, float extend, bool swapDirection, const TMatrix4x4f& m,
                        float depth) {
  if (points.size() != 3) return 0;
  TVector3f k = VectorScale3f(VectorAdd3f(VectorAdd3f(points[0], points[1]), points[2]), 1.0f / 3.0f);
  const TVector3f cross = PointsNormal(points);
  // Only a positive Extend raises the centre, and the length test avoids normalising the zero
  // normal of collinear points.
  if (extend > 0 && VectorSqrLength3f(cross) > 1e-8f) {
    TVector3f n = VectorNormalize3f(cross);
    if (swapDirection) n = VectorNegate3f(n);
    k = VectorAdd3f(k, VectorScale3f(n, extend));
  }
  return TubeLengthFromFilletCentre(k, m, depth);
}

// The result is not clamped and turns negative when the centre lies close to the port. With an
// identity pose, K (0, 23, 0) and depth 5, it is 20 - 5 - 1.65 = 13.35.
float TubeLengthFromFilletCentre(const TVector3f& k, const TMatrix4x4f& m, float depth) {
  return VectorDistance3f(k, PointTransform4x4f({0, kTubePortY, 0}, m)) - depth - kTubeAllowance;
}
