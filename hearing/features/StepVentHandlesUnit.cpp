#include "hearing/features/StepVentHandlesUnit.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OStepVentFeatureUnit.h"
#include "meshops/SplinePathUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/puCollisionBaseComponentARecords.h"
#include "model/search/SysSearchCubes.h"
#include "tools/puCollisionDetectionComponentA.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr float kHandlesRadToDeg = 180.0f / 3.14159265358979323846f;

// System colour values ($00BBGGRR).
constexpr TColor kHandleActive = 0x00FFFF;
constexpr TColor kHandleMove = 0xFF0000;
constexpr TColor kHandleGrey = 0x808080;
constexpr TColor kHandleTurnTilt = 0x800080;
constexpr TColor kHandleScale = 0x0000FF;
constexpr TColor kHandleGreen = 0x008000;
constexpr TColor kHandleBlack = 0x000000;
constexpr TColor kCollisionLineColour = 128;

TVector3f HandlesAdd(const TVector3f& a, const TVector3f& b, float s) { return VectorAdd3f(a, VectorScale3f(b, s)); }

// The point of the line through P along D on the plane through Q with
// normal N; false (Point untouched) for a line along the plane.
bool HandlesLineOnPlane(const TVector3f& p, const TVector3f& d, const TVector3f& q, const TVector3f& n,
                        TVector3f& point) {
  const float denominator = VectorDot3f(d, n);
  if (std::fabs(denominator) < 1e-12f) return false;
  point = HandlesAdd(p, d, VectorDot3f(VectorSub3f(q, p), n) / denominator);
  return true;
}

float HandlesDistanceToLine(const TVector3f& p, const TVector3f& origin, const TVector3f& direction) {
  const float length = VectorLength3f(direction);
  if (length <= 0) return VectorLength3f(VectorSub3f(p, origin));
  return VectorLength3f(VectorCross3f(VectorSub3f(p, origin), direction)) / length;
}

TColor HandlesColour(uint8_t active, uint8_t handle, TColor idle) { return active == handle ? kHandleActive : idle; }

}  // namespace

TStepVentHandles::TStepVentHandles() : FCollision(std::make_unique<TpuCollisionDetectionComponentA>()) {
  FCollision->CollisionMethod = cmFacetIntersect;
}

TStepVentHandles::~TStepVentHandles() = default;

void TStepVentHandles::TakeStepVent(const TStepVent& vent) {
  PlaneHeight = vent.PlaneHeight;
  FilletRadius = vent.FilletRadius;
  MinTilt = vent.MinTilt;
  MaxTilt = vent.MaxTilt;
  MinYScale = vent.MinYScale;
  MaxYScale = vent.MaxYScale;
}

int32_t TStepVentHandles::CollisionCount() const { return FCollision->GetIntersections().Count(); }

void TStepVentHandles::UpdateHandles(TOStepVentFeature& feature, TSysModel* display) {
  feature.PlaceStepVentModel();
  const TVector3f t = feature.AxisT();
  const TVector3f& position = feature.Position;
  TVector3f s = position;
  if (display && display->Facets.Count > 0) {
    TVector3f below{}, above{};
    const bool hitBelow = IntersectRayWithModel(*display, position, VectorScale3f(t, -1.0f), below);
    const bool hitAbove = IntersectRayWithModel(*display, position, t, above);
    if (hitBelow && hitAbove)
      s = VectorLength3f(VectorSub3f(above, position)) < VectorLength3f(VectorSub3f(below, position)) ? above : below;
    else if (hitBelow)
      s = below;
    else if (hitAbove)
      s = above;
  }
  Handles[2] = s;
  Handles[3] = HandlesAdd(s, t, 4.1f);
  const float range = MaxYScale - MinYScale;
  const float fraction = range != 0 ? (feature.YScale - MinYScale) / range : 0.0f;
  Handles[4] = HandlesAdd(s, t, 3.1f - 2.0f * fraction);
  Handles[1] = HandlesAdd(Handles[4], feature.Direction, ArmLength);
  FCollision->ClearIntersections();
  TSysModel* placed = feature.GetPlacedModel();
  if (display && placed && placed->Facets.Count > 0 && display->Facets.Count > 0) {
    FCollision->IModel = display;
    FCollision->TestModel = placed;
    FCollision->Execute();
  }
}

bool TStepVentHandles::Define(TOStepVentFeature& feature, TSysModel* display, const TVector3f& origin,
                              const TVector3f& direction) {
  TVector3f h{};
  if (!display || !IntersectRayWithModel(*display, origin, direction, h)) return false;
  const TVector3f n = feature.FrameNormal();
  const TVector3f o = HandlesAdd(feature.FrameOrigin(), n, PlaneHeight);
  feature.YScale = 1;
  feature.Tilt = 0;
  const TVector3f towards = VectorSub3f(h, o);
  const TVector3f across = HandlesAdd(towards, n, -VectorDot3f(towards, n));
  // A hit straight above the fillet centre keeps the direction it had.
  if (VectorSqrLength3f(across) > 1e-12f) feature.Direction = VectorNormalize3f(across);
  feature.Position = HandlesAdd(h, n, PlaneHeight);
  feature.ptStepVentSel = HandlesAdd(feature.Position, n, 10.0f);
  feature.vnStepVentSel = VectorScale3f(n, -1.0f);
  UpdateHandles(feature, display);
  return true;
}

void TStepVentHandles::Reseat(TOStepVentFeature& feature, TSysModel* display) {
  if (!display || display->Facets.Count == 0) return;
  TFacetSearchCubeAbstract* cube = display->Facets.GetSearchCube();
  if (!cube) return;
  TSysFacet* facet = nullptr;
  TVector3f q{};
  cube->FindClosest(Handles[2], facet, q, 1e20f);
  if (!facet) return;
  const TVector3f n = feature.FrameNormal();
  TVector3f candidate{};
  if (!HandlesLineOnPlane(q, feature.AxisT(), HandlesAdd(q, n, PlaneHeight), n, candidate)) return;
  if (VectorLength3f(VectorSub3f(candidate, feature.Position)) <= 0.001f) return;
  feature.Position = candidate;
  feature.ptStepVentSel = HandlesAdd(candidate, n, 10.0f);
  feature.vnStepVentSel = VectorScale3f(n, -1.0f);
  UpdateHandles(feature, display);
}

uint8_t TStepVentHandles::PickHandle(const TVector3f& origin, const TVector3f& direction) {
  ActiveHandle = 0;
  for (uint8_t i = 1; i <= 4; ++i)
    if (HandlesDistanceToLine(Handles[i], origin, direction) < 4.0f * HandleSize) {
      ActiveHandle = i;
      break;
    }
  return ActiveHandle;
}

bool TStepVentHandles::Drag(TOStepVentFeature& feature, TSysModel* display, const TVector3f& origin,
                            const TVector3f& direction) {
  switch (ActiveHandle) {
    case 1:
      DragTurn(feature, origin, direction);
      break;
    case 2:
      return DragMove(feature, display, origin, direction);
    case 3:
      DragTilt(feature, origin, direction);
      break;
    case 4:
      DragScale(feature, origin, direction);
      break;
    default:
      return false;
  }
  UpdateHandles(feature, display);
  return true;
}

void TStepVentHandles::KeepPositionOnAxis(TOStepVentFeature& feature) const {
  TVector3f p{};
  if (HandlesLineOnPlane(Handles[2], feature.AxisT(), feature.Position, feature.FrameNormal(), p)) feature.Position = p;
}

void TStepVentHandles::DragTurn(TOStepVentFeature& feature, const TVector3f& origin, const TVector3f& direction) {
  TVector3f m{};
  if (!HandlesLineOnPlane(origin, direction, Handles[4], feature.FrameNormal(), m)) return;
  const TVector3f d = VectorSub3f(m, Handles[4]);
  if (VectorSqrLength3f(d) < 1e-12f) return;
  feature.Direction = VectorNormalize3f(d);
  KeepPositionOnAxis(feature);
}

bool TStepVentHandles::DragMove(TOStepVentFeature& feature, TSysModel* display, const TVector3f& origin,
                                const TVector3f& direction) {
  TVector3f h{};
  if (!display || !IntersectRayWithModel(*display, origin, direction, h)) return false;
  const TVector3f n = feature.FrameNormal();
  TVector3f p{};
  if (!HandlesLineOnPlane(h, feature.AxisT(), HandlesAdd(h, n, PlaneHeight), n, p)) return false;
  feature.Position = p;
  feature.ptStepVentSel = HandlesAdd(p, n, 10.0f);
  feature.vnStepVentSel = VectorScale3f(n, -1.0f);
  UpdateHandles(feature, display);
  return true;
}

void TStepVentHandles::DragTilt(TOStepVentFeature& feature, const TVector3f& origin, const TVector3f& direction) {
  const TVector3f n = feature.FrameNormal();
  const TVector3f planeNormal = VectorCross3f(feature.Direction, VectorSub3f(feature.Position, Handles[3]));
  TVector3f m{};
  if (VectorSqrLength3f(planeNormal) < 1e-12f ||
      !HandlesLineOnPlane(origin, direction, feature.Position, planeNormal, m))
    return;
  const TVector3f u0 = VectorSub3f(m, Handles[2]);
  if (VectorSqrLength3f(u0) < 1e-12f) return;
  const TVector3f u = VectorNormalize3f(u0);
  float angle = std::acos(std::clamp(VectorDot3f(n, u), -1.0f, 1.0f)) * kHandlesRadToDeg;
  if (VectorDot3f(VectorCross3f(n, u), VectorCross3f(n, feature.Direction)) < 0) angle = -angle;
  feature.Tilt = std::min(std::max(angle, MinTilt), MaxTilt);
  KeepPositionOnAxis(feature);
}

void TStepVentHandles::DragScale(TOStepVentFeature& feature, const TVector3f& origin, const TVector3f& direction) {
  const TVector3f a0 = VectorSub3f(Handles[3], feature.Position);
  if (VectorSqrLength3f(a0) < 1e-12f) return;
  const TVector3f a = VectorNormalize3f(a0);
  float t = 0, onRay = 0;
  LineLineClosestParameters(Handles[2], a, origin, direction, t, onRay);
  const float scale = MinYScale + (3.1f - t) * (MaxYScale - MinYScale) / 2.0f;
  feature.YScale = std::min(std::max(scale, MinYScale), MaxYScale);
}

void TStepVentHandles::DrawHandles(const TOStepVentFeature& feature) const {
  if (!feature.IsPlaced()) return;
  const TVector3f& s = Handles[2];
  const TVector3f d = feature.Direction;
  const TVector3f a0 = VectorSub3f(Handles[3], s);
  const TVector3f a = VectorSqrLength3f(a0) > 0 ? VectorNormalize3f(a0) : feature.FrameNormal();
  const TVector3f side = VectorNormalize3f(VectorCross3f(a, d));
  const float size = HandleSize;
  const float arrowHead = 0.3f, arrowShaft = 0.05f;
  // The move handle: a sphere at S with four arrows across the axis.
  DrawSphere3D(s, HandlesColour(ActiveHandle, 2, kHandleMove), 20, 5 * size);
  for (const TVector3f& w : {d, VectorScale3f(d, -1.0f), side, VectorScale3f(side, -1.0f)})
    DrawArrow3D(HandlesAdd(s, w, 0.5f), HandlesAdd(s, w, 1.4f), kHandleGrey, kHandleGrey, 30.0f, arrowHead, arrowShaft);
  // The arms.
  DrawCylinder3D(Handles[4], Handles[1], kHandleBlack, 0.7f * size);
  const TVector3f foot = HandlesAdd(s, a, -ArmLength);
  DrawCylinder3D(foot, Handles[3], kHandleBlack, 0.7f * size);
  DrawSphere3D(foot, kHandleBlack, 12, 0.7f * size);
  // The turn handle turns about N through handle 4, the tilt handle about
  // the axis across Direction through S; each shows both ways.
  const TVector3f n = feature.FrameNormal();
  const TVector3f tiltAxis = VectorNormalize3f(VectorCross3f(n, d));
  struct TArcHandle {
    int32_t Index;
    TVector3f Centre;
    TVector3f Axis;
  };
  for (const TArcHandle& h : {TArcHandle{1, Handles[4], n}, TArcHandle{3, s, tiltAxis}}) {
    DrawSphere3D(Handles[h.Index], HandlesColour(ActiveHandle, static_cast<uint8_t>(h.Index), kHandleTurnTilt), 20,
                 3 * size);
    for (const TVector3f& axis : {h.Axis, VectorScale3f(h.Axis, -1.0f)})
      DrawArcArrow3D(Handles[h.Index], h.Centre, axis, kHandleGrey, kHandleGrey, 6, 30.0f, 0.25f, 0.04f, 0.9f);
  }
  // The scale handle with its two arrows along the axis.
  DrawSphere3D(Handles[4], HandlesColour(ActiveHandle, 4, kHandleScale), 20, 2.5f * size);
  for (const TVector3f& w : {a, VectorScale3f(a, -1.0f)})
    DrawArrow3D(HandlesAdd(Handles[4], w, 0.23f), HandlesAdd(Handles[4], w, 1.1f), kHandleGreen, kHandleGreen, 30.0f,
                0.25f, arrowShaft);
}

void TStepVentHandles::DrawCollisionLines() const {
  const TpuFacetIntersectList& segments = FCollision->GetIntersections();
  for (int32_t i = 0; i < segments.Count(); ++i)
    DrawLine3D(segments.Get(i)->GetEndPoint(0), segments.Get(i)->GetEndPoint(1), kCollisionLineColour, 0.1f);
}
