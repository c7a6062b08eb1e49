/*
 * Turns pick rays and plane changes into a vent placement and pushes it into the feature. Pick,
 * Drag, TakeItem and Recompute change the position, direction, tilt or depth scale and then go
 * through Update, which copies the state across, has the model built, finds the handles on the
 * overlay and reruns the collision. DownVector doubles as the placed flag: Seat makes it point
 * down, Clear zeroes it. Drag works on the handle that Pick left in ActiveHandle and on the handle
 * points of the last Update, so an Update must come between two changes.
 */
#include "hearing/shell/StepVentPlacementUnit.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OStepVentFeatureUnit.h"
#include "hearing/features/StepVentHandlesUnit.h"
#include "meshops/SplinePathUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/puCollisionBaseComponentARecords.h"
#include "tools/puCollisionDetectionComponentA.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr double kPlacementDegToRad = 3.14159265358979323846 / 180.0;
// Seat puts the top point this far above the vent; Recompute later shoots down from there.
constexpr float kPlacementTopHeight = 10.0f;
constexpr float kPlacementRotationArm = 4.1f;
// Handle 4 lies 3.1 from handle 2 at the smallest depth scale and 1.1 at the largest.
constexpr float kPlacementDepthArm = 3.1f;
constexpr uint32_t kPlacementModelColour = 0x800000;
constexpr uint8_t kPlacementModelTransparency = 150;

TVector3f PlacementAlong(const TVector3f& a, const TVector3f& b, float s) {
  return VectorAdd3f(a, VectorScale3f(b, s));
}

// The pick ray's distance from P (its direction need not be a unit).
float PlacementRayDistance(const TVector3f& p, const TVector3f& origin, const TVector3f& direction) {
  // A zero direction gives no line to measure to and cannot be normalised, so the origin stands in
  // for the ray.
  if (VectorSqrLength3f(direction) <= 0) return VectorDistance3f(p, origin);
  return PointLineDistance3f(p, origin, VectorNormalize3f(direction));
}

// A null or empty model counts as a miss; the hit point is to be read only after true.
bool PlacementHits(TSysModel* model, const TVector3f& origin, const TVector3f& direction, TVector3f& hit) {
  return model && model->Facets.Count > 0 && IntersectRayWithModel(*model, origin, direction, hit);
}

}  // namespace

TStepVentPlacement::TStepVentPlacement(TOStepVentFeature& feature)
    : FFeature(feature), FDrawer(std::make_unique<TStepVentHandles>()) {}

// Defined here because the header only forward-declares TStepVentHandles, and unique_ptr needs the
// complete type to delete it.
TStepVentPlacement::~TStepVentPlacement() = default;

// Vectors are matrix columns here: column 1 is up and column 3 the translation. The length is not
// normalised, so heights along it are true only for a transform without scale.
TVector3f TStepVentPlacement::Up() const {
  const TMatrix4x4f& m = PlacementTransform;
  return {m[0][1], m[1][1], m[2][1]};
}

TVector3f TStepVentPlacement::PlaneOrigin() const {
  const TMatrix4x4f& m = PlacementTransform;
  return PlacementAlong({m[0][3], m[1][3], m[2][3]}, Up(), PlaneHeight);
}

// With up (0,1,0), direction (1,0,0) and a tilt of 30 the axis is (0.5, 0.866, 0); a negative tilt
// leans away from the direction.
TVector3f TStepVentPlacement::TiltedAxis() const {
  const double a = double(Tilt) * kPlacementDegToRad;
  const TVector3f t =
      VectorAdd3f(VectorScale3f(Up(), float(std::cos(a))), VectorScale3f(Direction, float(std::sin(a))));
  return VectorSqrLength3f(t) > 0 ? VectorNormalize3f(t) : Up();
}

// DownVector is either zero or up negated, so 0.9 separates the two while allowing for rounding.
bool TStepVentPlacement::IsPlaced() const { return VectorSqrLength3f(DownVector) > 0.9f; }

int32_t TStepVentPlacement::CollisionCount() const { return FDrawer->CollisionCount(); }

TpuCollisionDetectionComponentA& TStepVentPlacement::Collision() const { return FDrawer->Collision(); }

void TStepVentPlacement::TakeItem(const TStepVent& item, TSysModel* overlay, TSysModel* inputCopy) {
  FFeature.SetStepVentID(item.ID);
  ID = item.ID;
  PlaneHeight = item.PlaneHeight;
  FilletRadius = item.FilletRadius;
  MinTilt = item.MinTilt;
  MaxTilt = item.MaxTilt;
  MinYScale = item.MinYScale;
  MaxYScale = item.MaxYScale;
  // Without a placement the type and its limits are just stored, ready for a Define click.
  if (!IsPlaced()) return;
  // std::clamp needs lo <= hi, which a file need not give.
  DepthScale = std::min(std::max(DepthScale, MinYScale), MaxYScale);
  // The upper limit is applied last and wins when the limits are crossed: 5 with limits 20 and 10
  // becomes 20, then 10.
  Tilt = std::min(std::max(Tilt, MinTilt), MaxTilt);
  Update(overlay, inputCopy);
}

// The ID and limits stay, so another Define click can place the same type again.
void TStepVentPlacement::Clear() {
  DownVector = {0, 0, 0};
  FFeature.vnStepVentSel = {0, 0, 0};
  // A new ID drops the feature's loaded and transformed models; the empty
  // one in between does not keep the placement either.
  const std::string id = FFeature.GetStepVentID();
  FFeature.SetStepVentID("");
  FFeature.SetStepVentID(id);
  FDrawer->Collision().ClearIntersections();
  ActiveHandle = 0;
}

// Expects a point already on the placement plane; nothing is projected here, and the feature
// learns of it through the Update that follows.
void TStepVentPlacement::Seat(const TVector3f& position) {
  Position = position;
  TopPoint = PlacementAlong(position, Up(), kPlacementTopHeight);
  DownVector = VectorScale3f(Up(), -1.0f);
}

void TStepVentPlacement::Recompute(TSysModel* overlay, TSysModel* inputCopy) {
  if (!IsPlaced() || ID.empty()) return;
  const TVector3f up = Up();
  TVector3f p{};
  // The top point and down vector still belong to the old transform while the plane is the new
  // one, so this must run before Seat overwrites them. A line parallel to the plane keeps the old
  // position.
  if (LinePlaneIntersect3f(TopPoint, DownVector, PlaneOrigin(), up, p)) Position = p;
  // Takes the part along up out of the direction so that it lies in the new plane: (0.6, 0.8, 0)
  // with up (0,1,0) becomes (1,0,0). A direction parallel to up leaves nothing and is kept as it
  // was.
  const TVector3f across = PlacementAlong(Direction, up, -VectorDot3f(Direction, up));
  if (VectorSqrLength3f(across) > 1e-12f) Direction = VectorNormalize3f(across);
  Seat(Position);
  Update(overlay, inputCopy);
  ActiveHandle = 0;
}

void TStepVentPlacement::Update(TSysModel* overlay, TSysModel* inputCopy) {
  TOStepVentFeature& f = FFeature;
  // The feature must hold the whole placement before PlaceStepVentModel, which builds from it.
  f.FilletFrame = PlacementTransform;
  f.SetStepVentID(ID);
  f.Position = Position;
  f.Direction = Direction;
  f.ptStepVentSel = TopPoint;
  f.vnStepVentSel = DownVector;
  f.Tilt = Tilt;
  f.YScale = DepthScale;
  f.PlaceStepVentModel();
  if (!overlay || overlay->Facets.Count == 0) return;
  const TVector3f t = TiltedAxis();
  // The axis is followed both ways and the nearer overlay hit becomes handle 2; with no hit the
  // handle falls back to the position itself.
  TVector3f s = Position;
  TVector3f ahead{}, behind{};
  const bool hitAhead = IntersectRayWithModel(*overlay, Position, t, ahead);
  const bool hitBehind = IntersectRayWithModel(*overlay, Position, VectorScale3f(t, -1.0f), behind);
  if (hitAhead && (!hitBehind || VectorDistance3f(ahead, Position) <= VectorDistance3f(behind, Position)))
    s = ahead;
  else if (hitBehind)
    s = behind;
  Handles[2] = s;
  Handles[3] = PlacementAlong(s, t, kPlacementRotationArm);
  // Equal limits leave no range to show: the handle stays at its top.
  const float range = MaxYScale - MinYScale;
  // Maps the depth scale to 0..2: limits 0.5 and 1.5 with a scale of 1.0 give 1.0, so handle 4
  // sits 2.1 from handle 2. Drag inverts this formula, so the two must change together.
  const float fraction = range != 0 ? (DepthScale - MinYScale) * 2.0f / range : 0.0f;
  Handles[4] = PlacementAlong(s, t, kPlacementDepthArm - fraction);
  Handles[1] = PlacementAlong(Handles[4], Direction, HandleDistance);
  TpuCollisionDetectionComponentA& collision = FDrawer->Collision();
  // Cleared before the test below, so that a skipped run leaves no segments of an earlier
  // placement.
  collision.ClearIntersections();
  TSysModel* placed = f.GetPlacedModel();
  if (inputCopy && placed && placed->Facets.Count > 0 && inputCopy->Facets.Count > 0) {
    collision.IModel = inputCopy;
    collision.TestModel = placed;
    collision.Execute();
  }
}

TStepVentPickResult TStepVentPlacement::Pick(const TVector3f& origin, const TVector3f& direction, bool defineDown,
                                             TSysModel* overlay, TSysModel* inputCopy) {
  if (ID.empty()) return svpNotHandled;
  ActiveHandle = 0;
  if (defineDown) {
    TVector3f hit{};
    // A Define click that misses still counts as taken, which keeps it from the splines.
    if (!PlacementHits(overlay, origin, direction, hit)) return svpHandled;
    Tilt = 0;
    const TVector3f up = Up();
    const TVector3f o = PlaneOrigin();
    // Drops the hit along up onto the plane: hit (3,7,0) with plane origin (0,5,0) gives (3,5,0).
    // The direction then points from the plane origin to the vent, here (1,0,0).
    const TVector3f p = PlacementAlong(hit, up, VectorDot3f(VectorSub3f(o, hit), up));
    const TVector3f out = VectorSub3f(p, o);
    // A hit straight above the plane origin keeps the direction it had.
    if (VectorSqrLength3f(out) > 1e-12f) Direction = VectorNormalize3f(out);
    Seat(p);
    Update(overlay, inputCopy);
    return svpDefined;
  }
  if (!IsPlaced()) return svpNotHandled;
  // The lowest number within reach wins, not the nearest handle; the default radius of 0.1 gives a
  // reach of 0.4. Handles[0] is not a handle.
  for (uint8_t i = 1; i <= 4; ++i)
    if (PlacementRayDistance(Handles[i], origin, direction) < 4.0f * HandleRadius) {
      ActiveHandle = i;
      return svpHandlePicked;
    }
  return svpNotHandled;
}

// Makes handle 2 the pivot: the position slides in its plane until the changed axis runs through
// the old handle 2. Call it after setting Direction or Tilt and before Update moves the handles.
void TStepVentPlacement::KeepOnAxis() {
  TVector3f p{};
  if (LinePlaneIntersect3f(Handles[2], TiltedAxis(), Position, Up(), p)) Position = p;
}

// The false returns come before anything is changed, so a failed drag leaves the placement as it
// was.
bool TStepVentPlacement::Drag(const TVector3f& origin, const TVector3f& direction, TSysModel* overlay,
                              TSysModel* inputCopy) {
  const TVector3f up = Up();
  switch (ActiveHandle) {
    case 1: {
      TVector3f m{};
      // The ray is met in the plane through handle 4 across up, so the new direction stays in the
      // placement plane.
      if (!LinePlaneIntersect3f(origin, direction, Handles[4], up, m)) return false;
      const TVector3f d = VectorSub3f(m, Handles[4]);
      if (VectorSqrLength3f(d) < 1e-12f) return false;
      Direction = VectorNormalize3f(d);
      KeepOnAxis();
      break;
    }
    case 2: {
      TVector3f hit{}, p{};
      if (!PlacementHits(overlay, origin, direction, hit)) return false;
      // Carries the overlay hit back along the tilted axis to the plane, so the vent's axis runs
      // through the point under the mouse.
      if (!LinePlaneIntersect3f(hit, TiltedAxis(), PlaneOrigin(), up, p)) return false;
      Seat(p);
      break;
    }
    case 3: {
      // The tilt is dragged in the plane spanned by the direction and the axis, and measured at
      // handle 2.
      const TVector3f normal = VectorCross3f(Direction, VectorSub3f(Handles[3], Position));
      TVector3f m{};
      if (VectorSqrLength3f(normal) < 1e-12f || !LinePlaneIntersect3f(origin, direction, Position, normal, m))
        return false;
      const TVector3f w0 = VectorSub3f(m, Handles[2]);
      if (VectorSqrLength3f(w0) < 1e-12f) return false;
      const TVector3f w = VectorNormalize3f(w0);
      // Rounding can push the dot product just past 1, where acos would give NaN.
      auto angle = float(std::acos(std::clamp(double(VectorDot3f(up, w)), -1.0, 1.0)) / kPlacementDegToRad);
      // acos has no sign, so the side is taken from the cross products: with up (0,1,0) and
      // direction (1,0,0), w = (-0.5, 0.866, 0) gives -30.
      if (VectorDot3f(VectorCross3f(up, w), VectorCross3f(up, Direction)) < 0) angle = -angle;
      Tilt = std::min(std::max(angle, MinTilt), MaxTilt);
      KeepOnAxis();
      break;
    }
    case 4: {
      const TVector3f a0 = VectorSub3f(Handles[3], Position);
      if (VectorSqrLength3f(a0) < 1e-12f) return false;
      float t = 0, onRay = 0;
      // The axis is normalised, so t is a length from handle 2 and fits the formula below: t = 2.1
      // with limits 0.5 and 1.5 gives a scale of 1.0.
      LineLineClosestParameters(Handles[2], VectorNormalize3f(a0), origin, direction, t, onRay);
      const float scale = MinYScale + (kPlacementDepthArm - t) * (MaxYScale - MinYScale) / 2.0f;
      DepthScale = std::min(std::max(scale, MinYScale), MaxYScale);
      break;
    }
    default:
      return false;
  }
  Update(overlay, inputCopy);
  return true;
}

void TStepVentPlacement::DrawTransparent(bool showModel, const TVector3f& view) const {
  TSysModel* placed = FFeature.GetPlacedModel();
  if (!IsPlaced() || !placed) return;
  if (showModel) {
    // Marks the model for rendering anew only when its look really changes, not at each draw.
    if (placed->Color != kPlacementModelColour || placed->TransparencyLevel != kPlacementModelTransparency) {
      placed->Color = kPlacementModelColour;
      placed->TransparencyLevel = kPlacementModelTransparency;
      placed->RenderInvalid = 1;
    }
    DrawSysModel(placed, view, 1, false, 1, nullptr, true, 1.0f);
  }
  FDrawer->DrawCollisionLines();
}

void TStepVentPlacement::DrawHandles() const {
  if (!IsPlaced()) return;
  TStepVentHandles& d = *FDrawer;
  for (int i = 0; i < 5; ++i) d.Handles[i] = Handles[i];
  d.ActiveHandle = ActiveHandle;
  d.HandleSize = HandleRadius;
  d.ArmLength = HandleDistance;
  // The drawer reads up and the direction from the feature, which Update
  // keeps equal to this placement.
  d.DrawHandles(FFeature);
}
