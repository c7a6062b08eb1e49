/*
 * Lets the user place, move and tilt a plane over a model by mouse and keeps its handles, arrows,
 * ring and model contour in step. A pixel becomes a ray in model space; a press grabs a handle or
 * the ring, moves turn the ray into a new centre or normal, and the release ends the drag. Setters
 * store the new state and Update derives the rest from it. Until a plane is placed, the same mouse
 * calls serve placement, by a drag across the model or three picked points. A derived control adds
 * a point that moves within the plane, and a list passes calls on to several controls.
 */
#include "tools/PlaneControl.h"

#include <cmath>
#include <utility>

#include "foundation/math/wyLineUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/niGeometryHelpersUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/qeModelSizeUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "tools/RayContourUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

// TPlaneControlList::Assign makes its copies by class name and relies on this registration.
WB_REGISTER_CLASS(TPlaneControl);
WB_REGISTER_CLASS(TControlPointInPlane);

namespace {

constexpr float kPi = 3.14159265358979f;
// Nine degrees, so 40 steps make a full turn.
constexpr float kRingStep = kPi / 20;
// 120 degrees in radians, the spacing of the three plane points.
constexpr float kThirdTurn = 2.0943952f;
constexpr float kRingBand = 0.2f;
constexpr float kArrowGap = 0.1f;
constexpr float kArrowReach = 1.2f;
// The cosine of 45 degrees, compared with the dot product of two unit vectors.
constexpr float kViewAlignedLimit = 0.7071068f;
constexpr TColor kDarkRed = RGBColor(128, 0, 0);

TVector3f TurnAbout(const TVector3f& v, const TVector3f& axis, float angle) {
  return VectorTransform3x3f(v, AxisAngleMatrix3x3f(axis, angle));
}

// The ray's point on the plane (Q, N); false for a ray along the plane.
bool PlaneControlRayOnPlane(const TVector3f& origin, const TVector3f& direction, const TVector3f& q, const TVector3f& n,
                            TVector3f& hit) {
  return LinePlaneIntersect3f(origin, direction, q, n, hit);
}

}  // namespace

// Weights each facet's centroid by its area, so a finely meshed region does not pull the centre
// towards itself. Areas 1 and 3 with centroids at x = 0 and x = 4 give x = 3. The sums run in
// double to limit rounding over many facets; a model without area gives the origin.
TVector3f AreaWeightedFacetCentre(const TSysModel& Model) {
  TVector3d sum{0, 0, 0};
  double area = 0;
  for (const TSysFacet* f : Model.Facets) {
    const double a = FacetArea(f);
    TVector3f c;
    FacetCentroid(f, c);
    sum = VectorAdd3d(sum, VectorScale3d(Vector3fTo3d(c), a));
    area += a;
  }
  return area > 0 ? Vector3dTo3f(VectorScale3d(sum, 1 / area)) : TVector3f{0, 0, 0};
}

// ---------------------------------------------------------------------------
// TPlaneControl

TPlaneControl::TPlaneControl() : FPlanePoints(std::make_unique<TvoSelectionComponentA>()) {
  Handles[2].NormalColor = kDarkRed;
  Handles[3].NormalColor = kDarkRed;
  Handles[3].Radius = 0.2f;
  for (int32_t i = 4; i <= 6; ++i) Handles[i].Radius = 0.5f;
  // The radii must be final before this copy, because ApplyHandleScale starts from it and would
  // otherwise undo the changes above.
  for (int32_t i = 0; i < kHandleCount; ++i) FBaseRadii[i] = Handles[i].Radius;
  for (int32_t i = 6; i <= 11; ++i) Arrows[i].Curved = true;
  FPlanePoints->IModel = nullptr;
  FPlanePoints->OModel = nullptr;
}

// Defined here, where TvoSelectionComponentA is a complete type, as the unique_ptr needs for
// deleting it.
TPlaneControl::~TPlaneControl() = default;

// Gives the ray in the model's coordinates when there is a model, so that it can be compared with
// FPosition and the handles directly. Without a view it returns false and leaves both outputs
// untouched.
bool TPlaneControl::PickRay(int32_t X, int32_t Y, TVector3f& Origin, TVector3f& Direction) const {
  if (!FView) return false;
  if (FModel)
    FView->GetMouseRayInModel(Origin, Direction, X, Y, FModel);
  else
    FView->GetMouseRay(Origin, Direction, X, Y);
  Direction = VectorNormalize3f(Direction);
  return true;
}

// Moves the centre but does not mark the plane as placed; SetPlane does that.
void TPlaneControl::SetPosition(const TVector3f& P) {
  FPosition = P;
  Handles[0].Position = P;
  Update();
}

void TPlaneControl::SetNormal(const TVector3f& N) {
  FNormal = VectorNormalize3f(N);
  // Keeps the normal in the half-space of FReferenceDirection: with reference (0,0,1), an N of
  // (0,0,-2) is normalised to (0,0,-1) and turned to (0,0,1). A zero reference gives a dot product
  // of 0 and turns nothing.
  if (FKeepNormalSide && VectorDot3f(FNormal, FReferenceDirection) < 0) FNormal = VectorNegate3f(FNormal);
  Update();
}

void TPlaneControl::SetPlane(const TVector3f& P, const TVector3f& N, float Size) {
  FPosition = P;
  Handles[0].Position = P;
  FNormal = VectorNormalize3f(N);
  if (FKeepNormalSide && VectorSqrNorm3f(FReferenceDirection) > 0.1f && VectorDot3f(FNormal, FReferenceDirection) < 0)
    FNormal = VectorNegate3f(FNormal);
  if (Size > 0) FSize = Size;
  // Must precede Update, because UpdateSection drops the contour of a plane that is not placed.
  FPlaced = true;
  Update();
}

void TPlaneControl::Transform(const TMatrix4x4f& M) {
  const TVector3f p = PointTransform4x4f(FPosition, M);
  const TVector3f n = VectorRotate4x4f(FNormal, M);
  SetPlane(p, n, 0);
}

// Returns to the unplaced state, in which the mouse methods run the placement again. Settings,
// model, view and curve stay, and the derived arrows and ring keep their values until the next
// Update.
void TPlaneControl::Reset() {
  FPosition = {0, 0, 0};
  FNormal = {0, 0, 0};
  Handles[0].Position = FPosition;
  FSize = 1.0f;
  FPlaced = false;
  FPlanePoints->ClearSelections();
  FRotating = false;
  FRingHighlighted = false;
  FPlacing = false;
  ReleaseHandles();
  FSection.reset();
}

// Tells which handles MouseDown may grab. Handle 0 serves both the centre and the curve slide; the
// orientation mode chooses between the tilt handle 2 (mode 1) and the three plane points 4 to 6
// (mode 0). Mode 2 has no handle here, since it is worked by the ring.
bool TPlaneControl::IsHandleActive(int32_t Index) const {
  switch (Index) {
    case 0:
      return (FHandleFlags & (pcCentreHandle | pcCurveSlide)) != 0;
    case 1:
      return (FHandleFlags & pcRimHandle) != 0;
    case 2:
      return (FHandleFlags & pcOrientation) != 0 && FOrientationMode == 1;
    case 4:
    case 5:
    case 6:
      return (FHandleFlags & pcOrientation) != 0 && FOrientationMode == 0;
    default:
      return false;
  }
}

// The order matters: FU0 gives the direction of the rim handle and the ring's start, the section
// may change FSize, which both use, and the arrows start from the finished handle positions.
void TPlaneControl::Update() {
  // Takes the part of the X axis that lies in the plane, which needs a unit normal. For
  // (0.6,0,0.8) this is (0.64,0,-0.48), normalised to (0.8,0,-0.6).
  TVector3f u = VectorSub3f(TVector3f{1, 0, 0}, VectorScale3f(FNormal, FNormal.X));
  // A normal along X leaves no X in the plane; the Y axis stands in.
  if (VectorSqrNorm3f(u) < 1e-8f) u = VectorSub3f(TVector3f{0, 1, 0}, VectorScale3f(FNormal, FNormal.Y));
  FU0 = VectorNormalize3f(u);
  UpdateSection();
  UpdateHandles();
  UpdateArrows();
  UpdateRing();
}

// Cuts the model only when a setting needs the contour and the plane is placed; otherwise the old
// contour is dropped. The contour around the centre is preferred, and the nearest one stands in
// when the centre lies outside them all.
void TPlaneControl::UpdateSection() {
  if (!FModel || !(FShowSection || FFitSize || FSnapToModel) || !FPlaced || FModel->Facets.Count == 0) {
    FSection.reset();
    return;
  }
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(FModel, FPosition, FNormal));
  TvoSlice* contour = layer ? FindEnclosingSlice(*layer, FPosition) : nullptr;
  if (!contour && layer) contour = NearestSliceInLayer(*layer, FPosition);
  // The layer is deleted on return, so the contour is kept as a copy of its own.
  FSection.reset(contour ? TvoSlice::CreateCopy(contour) : nullptr);
  // The disc reaches 0.5 beyond the farthest contour vertex: distances of 3 and 7.2 give a size of
  // 7.7. This replaces a size set by the caller; without a contour the size stays.
  if (FFitSize && FSection && FSection->Count > 0) {
    float farthest = 0;
    for (const TvoSliceVertex* v : *FSection) farthest = std::max(farthest, VectorDistance3f(v->Position, FPosition));
    FSize = farthest + 0.5f;
  }
}

void TPlaneControl::UpdateHandles() {
  Handles[0].Position = FPosition;
  Handles[1].Position = VectorAdd3f(FPosition, VectorScale3f(FU0, FSize));
  Handles[2].Position = VectorAdd3f(FPosition, VectorScale3f(FNormal, FOffset));
  // Handle 3 lies in the plane at right angles to FRotationAxis, so the axis and radius must be
  // set before this call when a ring drag starts.
  Handles[3].Position =
      VectorAdd3f(FPosition, VectorScale3f(VectorNormalize3f(VectorCross3f(FRotationAxis, FNormal)), FRotationRadius));
  for (int32_t i = 0; i < 3; ++i) {
    TssaSelectionPtr* op = FPlanePoints->GetSelection(i);
    const auto* d = op ? op->DataAs<TssaClosestSelection>() : nullptr;
    // A plane point that is not stored yet leaves its handle where it was.
    if (d) Handles[4 + i].Position = d->HitPoint;
  }
}

// Straight arrows get a tail and a head, curved ones a tail that turns about ArcAxis through
// ArcCentre. The tails start a small gap outside the handle's radius, so they depend on the
// current handle scale.
void TPlaneControl::UpdateArrows() {
  const TVector3f& n = FNormal;
  // The rim handle's arrows along the normal.
  const float r1 = Handles[1].Radius + kArrowGap;
  for (int32_t k = 0; k < 2; ++k) {
    const TVector3f side = k == 0 ? n : VectorNegate3f(n);
    Arrows[4 + k].Tail = VectorAdd3f(Handles[1].Position, VectorScale3f(side, r1));
    Arrows[4 + k].Head = VectorAdd3f(Arrows[4 + k].Tail, VectorScale3f(side, kArrowReach));
  }
  // The tilt handle's arcs: four around it, or two across the view.
  const float r2 = Handles[2].Radius + kArrowGap;
  if (!FViewAligned) {
    for (int32_t k = 0; k < 4; ++k) {
      const TVector3f d = TurnAbout(FU0, n, k * kPi / 2);
      TArrowData& a = Arrows[6 + k];
      a.ArcCentre = FPosition;
      a.Tail = VectorAdd3f(Handles[2].Position, VectorScale3f(d, r2));
      // A positive turn about n x d carries the normal towards d, so the arc leads away from the
      // handle on the side where it starts.
      a.ArcAxis = VectorNormalize3f(VectorCross3f(n, d));
    }
  } else {
    const TVector3f across = VectorCross3f(FRotationAxis, n);
    for (int32_t k = 0; k < 2; ++k) {
      TArrowData& a = Arrows[7 + k];
      a.ArcCentre = FPosition;
      a.Tail = VectorAdd3f(Handles[2].Position, VectorScale3f(across, k == 0 ? r2 : -r2));
      a.ArcAxis = k == 0 ? FRotationAxis : VectorNegate3f(FRotationAxis);
    }
  }
  // The rotation handle's arcs.
  const float r3 = Handles[3].Radius + kArrowGap;
  for (int32_t k = 0; k < 2; ++k) {
    TArrowData& a = Arrows[10 + k];
    a.ArcCentre = FPosition;
    a.Tail = VectorAdd3f(Handles[3].Position, VectorScale3f(n, k == 0 ? r3 : -r3));
    a.ArcAxis = k == 0 ? FRotationAxis : VectorNegate3f(FRotationAxis);
  }
  // The curve slide's arrows along the curve.
  const float r0 = Handles[0].Radius + kArrowGap;
  for (int32_t k = 0; k < 2; ++k) {
    const TVector3f side = k == 0 ? FCurveDirection : VectorNegate3f(FCurveDirection);
    Arrows[12 + k].Tail = VectorAdd3f(FPosition, VectorScale3f(side, r0));
    Arrows[12 + k].Head = VectorAdd3f(Arrows[12 + k].Tail, VectorScale3f(side, kArrowReach));
  }
}

void TPlaneControl::UpdateRing() {
  for (int32_t i = 0; i < kRingPoints; ++i)
    FRingPoints[i] = VectorAdd3f(VectorScale3f(TurnAbout(FU0, FNormal, i * kRingStep), FSize), FPosition);
}

// Sets the distance of the tilt handle from the centre. With the automatic offset in mode 1, it
// clears the model: a highest distance of 12 along the normal and a base of 3 give 15. It changes
// FOffset alone, so callers must update the handles and arrows afterwards.
void TPlaneControl::UpdateOffset() {
  if ((FHandleFlags & pcOrientation) && FOrientationMode == 1 && FPlaced && FAutoOffset && FModel &&
      FModel->Vertices.Count > 0) {
    float lowest = 0, highest = 0;
    PlaneDistanceRange(*FModel, FPosition, FNormal, lowest, highest);
    FOffset = highest + FOffsetBase;
  } else {
    FOffset = FOffsetBase;
  }
}

// ---- Settings

void TPlaneControl::SetSize(float Value) {
  FSize = Value;
  Update();
}

void TPlaneControl::SetHandleFlags(uint8_t Value) {
  // Both flags use handle 0. The slide wins, since MouseMove slides along the curve only while the
  // centre flag is off.
  if (Value & pcCurveSlide) Value &= static_cast<uint8_t>(~pcCentreHandle);
  FHandleFlags = Value;
  Update();
}

// The curve is kept by pointer, not copied, and must outlive its use here. Nil is accepted and
// ends the snapping.
void TPlaneControl::SetCurve(TSysSpline* Value) {
  FCurve = Value;
  SnapToCurve();
  UpdateArrows();
}

// Points the plane point selection at the new model and rescales the handles. A new section is cut
// only if a setting uses it.
void TPlaneControl::SetModel(TSysModel* Value) {
  FModel = Value;
  if (FModel) FModel->BuildVertexFacetLinks(/*UsePool=*/true);
  FPlanePoints->IModel = nullptr;
  FPlanePoints->OModel = FModel;
  ApplyHandleScale();
  if (FShowSection || FFitSize || FSnapToModel) Update();
}

void TPlaneControl::SetShowSection(bool Value) {
  FShowSection = Value;
  Update();
}

void TPlaneControl::SetFitSizeToSection(bool Value) {
  FFitSize = Value;
  Update();
}

void TPlaneControl::SetReferenceDirection(const TVector3f& Value) {
  FReferenceDirection = Value;
  // SetNormal does the turning, so passing the current normal is enough to bring it to the new
  // side.
  if (FKeepNormalSide && VectorDot3f(FNormal, FReferenceDirection) < 0) SetNormal(FNormal);
}

void TPlaneControl::SetScaleHandlesToModel(bool Value) {
  FScaleHandles = Value;
  ApplyHandleScale();
  Update();
}

void TPlaneControl::ApplyHandleScale() {
  // From the unscaled radii each time, so a second model or a second switch
  // does not scale them again.
  const float factor = FScaleHandles && FModel ? ModelSizeOnePercent(*FModel) : 1.0f;
  // A factor of 2 makes a base radius of 0.5 into 1.0. A factor of 0 counts as 1, because handles
  // without a radius could hardly be hit.
  for (int32_t i = 0; i < kHandleCount; ++i) Handles[i].Radius = FBaseRadii[i] * (factor > 0 ? factor : 1.0f);
}

// Mode 0 defines the plane by three points, so an already placed plane gets points cast from its
// centre first. The offset depends on the mode and is therefore worked out before Update places
// the tilt handle.
void TPlaneControl::SetOrientationMode(uint8_t Value) {
  FOrientationMode = Value;
  if (FOrientationMode == 0 && FPlaced) CastPlanePoints();
  UpdateOffset();
  Update();
}

void TPlaneControl::SetAutoOffset(bool Value) {
  FAutoOffset = Value;
  UpdateOffset();
  UpdateHandles();
  UpdateArrows();
}

void TPlaneControl::SetOffset(float Value) {
  // The set value is kept apart from FOffset, so the automatic offset can be worked out again
  // without adding up.
  FOffsetBase = Value;
  UpdateOffset();
  UpdateHandles();
  UpdateArrows();
}

// Works out again what depends on the model. Snapping moves the centre within its own plane, so
// the distances behind FOffset still hold afterwards.
void TPlaneControl::Refresh() {
  UpdateOffset();
  if (FSnapToModel && FPlaced && FModel) SnapCentre(FPosition);
  Update();
}

// Cuts the section on demand if there is none. The result is the zero vector without a model, for
// an unplaced plane, when no setting asks for a section, or when the plane misses the model.
TVector3f TPlaneControl::SectionMainAxis() {
  if (!FModel) return {0, 0, 0};
  if (!FSection) UpdateSection();
  if (!FSection || FSection->Count == 0) return {0, 0, 0};
  TVector3f axis{0, 0, 0};
  FSection->MainAxis(axis);
  return axis;
}

// Copies the settings first and lets the setters and Update derive handles, arrows, ring and
// section. Position and handle scaling must be copied before SetCurve and SetModel, which use
// them. View, curve and model are shared with the source, not copied.
void TPlaneControl::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TPlaneControl*>(&Source);
  if (!s) {
    TVirtualPersistent::Assign(Source);
    return;
  }
  if (s == this) return;
  FPosition = s->FPosition;
  FNormal = s->FNormal;
  FPlanePoints->Assign(*s->FPlanePoints);
  FPlaced = s->FPlaced;
  FHandleFlags = s->FHandleFlags;
  FOrientationMode = s->FOrientationMode;
  FAlignToCurve = s->FAlignToCurve;
  FSnapToModel = s->FSnapToModel;
  FKeepNormalSide = s->FKeepNormalSide;
  FSize = s->FSize;
  FVisible = s->FVisible;
  FColor = s->FColor;
  FTransparency = s->FTransparency;
  FShowSection = s->FShowSection;
  FFitSize = s->FFitSize;
  FScaleHandles = s->FScaleHandles;
  FAutoOffset = s->FAutoOffset;
  FOffsetBase = s->FOffsetBase;
  FTranslucentDisc = s->FTranslucentDisc;
  FView = s->FView;
  FReferenceDirection = s->FReferenceDirection;
  SetCurve(s->FCurve);
  SetModel(s->FModel);
  UpdateOffset();
  Update();
}

// ---- Plane points, curve and snapping

void TPlaneControl::CastPlanePoints() {
  const float alongX = std::fabs(FNormal.X), alongY = std::fabs(FNormal.Y);
  // Takes the axis less aligned with the normal, so that the cross product does not vanish: normal
  // (0,0,1) gives axis Y and the first direction (1,0,0).
  const TVector3f axis = alongX >= alongY ? TVector3f{0, 1, 0} : TVector3f{1, 0, 0};
  TVector3f d = VectorNormalize3f(VectorCross3f(axis, FNormal));
  FPlanePoints->ClearSelections();
  FPlanePoints->IModel = nullptr;
  FPlanePoints->OModel = FModel;
  for (int32_t k = 0; k < 3; ++k) {
    FPlanePoints->StoreClosest(FPosition, d);
    d = TurnAbout(d, FNormal, kThirdTurn);
  }
  UpdateHandles();
}

// Needs three stored selections; callers check the count first. The centre is the mean of the
// points, and their order decides the side: (1,0,0), (0,0,0), (0,1,0) give the normal (0,0,1).
void TPlaneControl::PlaneFromPoints() {
  TVector3f p[3];
  for (int32_t i = 0; i < 3; ++i) {
    const auto* d = FPlanePoints->GetSelection(i)->DataAs<TssaClosestSelection>();
    p[i] = d ? d->HitPoint : TVector3f{0, 0, 0};
  }
  const TVector3f centre = VectorScale3f(VectorAdd3f(VectorAdd3f(p[0], p[1]), p[2]), 0.33333334f);
  const TVector3f normal = VectorNormalize3f(VectorCross3f(VectorSub3f(p[0], p[1]), VectorSub3f(p[2], p[1])));
  SetPlane(centre, normal, 0);
}

// Finds the curve vertex nearest to the centre, then projects the centre onto the line to the
// nearer of its neighbours. With vertices at x = 0, 10 and 20 and the centre at (12,3,0), vertex
// 10 and neighbour 20 give t = 2 and the curve point (12,0,0).
void TPlaneControl::SnapToCurve() {
  if (!FCurve || !FCurve->FirstPoint) return;
  const TSysVertex* nearest = nullptr;
  float best = 0;
  for (const TSysVertex* v : FCurve->Points()) {
    const float d = VectorSqrDistance3f(v->Position(), FPosition);
    if (!nearest || d < best) nearest = v, best = d;
  }
  const TSysVertex* next = nearest->Next;
  const TSysVertex* prev = nearest->Prev;
  const TSysVertex* toward = next;
  if (!next ||
      (prev && VectorSqrDistance3f(prev->Position(), FPosition) < VectorSqrDistance3f(next->Position(), FPosition)))
    toward = prev;
  // A curve of a single point has no direction, so the previous direction stays.
  if (!toward) {
    FCurvePoint = nearest->Position();
    return;
  }
  const TVector3f along = VectorNormalize3f(VectorSub3f(toward->Position(), nearest->Position()));
  const float t = VectorDot3f(VectorSub3f(FPosition, nearest->Position()), along);
  FCurvePoint = VectorAdd3f(nearest->Position(), VectorScale3f(along, t));
  FCurveDirection = VectorNormalize3f(VectorSub3f(nearest->Position(), FCurvePoint));
}

// Moves the centre to the centroid of the contour nearest to Q in the plane through Q. Where there
// is no model or no contour, Q itself is used.
void TPlaneControl::SnapCentre(const TVector3f& Q) {
  if (!FModel || FModel->Facets.Count == 0) {
    SetPosition(Q);
    return;
  }
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(FModel, Q, FNormal));
  const TvoSlice* contour = layer ? NearestSliceInLayer(*layer, Q) : nullptr;
  SetPosition(contour && contour->Count > 0 ? contour->Centroid() : Q);
}

// Chooses how the tilt handle follows the mouse, from the ray through the middle of the window. If
// the normal is more than 45 degrees off the view line, it turns about one fixed axis in the plane
// that points to the viewer: view (0,0,-1) and normal (0,1,0) give (0,0,1). Otherwise it tilts
// freely on a sphere.
void TPlaneControl::EvaluateTiltAxis() {
  if (!FView) return;
  TVector3f origin, view;
  PickRay(FView->GetViewWidth() / 2, FView->GetViewHeight() / 2, origin, view);
  if (std::fabs(VectorDot3f(view, FNormal)) < kViewAlignedLimit) {
    FViewAligned = true;
    FRotationAxis = VectorNormalize3f(VectorCross3f(VectorCross3f(view, FNormal), FNormal));
  } else {
    FViewAligned = false;
  }
}

// True where the ray meets the plane less than 0.2 from the circle of radius FSize; for size 10
// that is between 9.8 and 10.2 from the centre.
bool TPlaneControl::InRingBand(const TVector3f& Origin, const TVector3f& Direction) const {
  TVector3f x;
  if (!PlaneControlRayOnPlane(Origin, Direction, FPosition, FNormal, x)) return false;
  return std::fabs(VectorDistance3f(x, FPosition) - FSize) < kRingBand;
}

void TPlaneControl::ReleaseHandles() {
  for (TPointData& h : Handles) h.Selected = false;
  FGrabbed = -1;
}

// ---- Mouse

bool TPlaneControl::PlacementDown(const TVector3f& Origin, const TVector3f& Direction) {
  FModelCentre = AreaWeightedFacetCentre(*FModel);
  if (!PlaneControlRayOnPlane(Origin, Direction, FModelCentre, VectorNegate3f(Direction), FStart))
    FStart = FModelCentre;
  FEnd = FStart;
  FPlacing = false;
  return true;
}

void TPlaneControl::PlacementMove(const TVector3f& Origin, const TVector3f& Direction) {
  if (!PlaneControlRayOnPlane(Origin, Direction, FModelCentre, VectorNegate3f(Direction), FEnd)) return;
  FPlacing = FPlanePoints->Count == 0 && VectorDistance3f(FEnd, FStart) >= 1;
}

// Ends a placement either way. A drag longer than 1 gives a plane through the drag line and the
// view direction; anything shorter counts as a click that picks one point, and the third point
// makes the plane.
bool TPlaneControl::PlacementUp(const TVector3f& Origin, const TVector3f& Direction) {
  FPlacing = false;
  if (VectorDistance3f(FEnd, FStart) > 1 && FPlanePoints->Count == 0) {
    // The plane is seen edge-on along the drag: a drag along (1,0,0) with view direction (0,0,-1)
    // gives the normal (0,-1,0).
    const TVector3f n = VectorNormalize3f(VectorCross3f(VectorSub3f(FEnd, FStart), VectorNegate3f(Direction)));
    // If the cut at the end of the drag finds no contour, the plane stays unplaced and the user
    // can try again.
    std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(FModel, FEnd, n));
    if (layer && layer->Count > 0)
      if (const TvoSlice* contour = NearestSliceInLayer(*layer, FEnd); contour && contour->Count > 0)
        SetPlane(contour->Centroid(), n, 0);
    return true;
  }
  FPlanePoints->IModel = nullptr;
  FPlanePoints->OModel = FModel;
  TssaSelectionPtr* op = FPlanePoints->StoreClosest(Origin, Direction);
  const auto* d = op ? op->DataAs<TssaClosestSelection>() : nullptr;
  // A click that misses the model must not count towards the three points.
  if (op && !(d && d->Found)) FPlanePoints->DeleteLast();
  if (FPlanePoints->Count >= 3) PlaneFromPoints();
  UpdateHandles();
  return true;
}

bool TPlaneControl::MouseDown(TMouseButton Button, int32_t X, int32_t Y) {
  if (!TakesInput() || Button != mbLeft) return false;
  TVector3f origin, direction;
  if (!PickRay(X, Y, origin, direction)) return false;
  if (!FPlaced) {
    if (FModel && FPlanePoints->Count == 0) return PlacementDown(origin, direction);
    return false;
  }
  bool handled = false;
  for (int32_t i = 0; i < kHandleCount; ++i) {
    if (!IsHandleActive(i)) continue;
    if (PointLineDistance3f(Handles[i].Position, origin, direction) > Handles[i].Radius) continue;
    Handles[i].Selected = true;
    FGrabbed = i;
    handled = true;
    // The first active handle under the ray wins, so where handles overlap the lower index is
    // taken.
    break;
  }
  // Refreshes FCurvePoint, from which the first slide step measures its movement.
  if (FGrabbed == 0 && FCurve) SnapToCurve();
  if (FHandleFlags & pcOrientation) {
    // A grabbed rim handle takes precedence over the ring that it sits on.
    if (FOrientationMode == 2 && FGrabbed != 1 && InRingBand(origin, direction)) {
      TVector3f x;
      PlaneControlRayOnPlane(origin, direction, FPosition, FNormal, x);
      // The axis is the ring's tangent at the grabbed place: a spoke of (5,0,0) with normal
      // (0,0,1) gives (0,-1,0), so pulling there tips the plane about its centre.
      FRotationAxis = VectorNormalize3f(VectorCross3f(VectorSub3f(x, FPosition), FNormal));
      // The turn is measured from this fixed normal during the whole drag, so errors of single
      // moves do not add up.
      FStartNormal = FNormal;
      FRotationRadius = FSize;
      FRotating = true;
      const TVector3f spoke = VectorSub3f(x, FPosition);
      for (int32_t i = 0; i < kRingPoints; ++i)
        FRotationCircle[i] = VectorAdd3f(TurnAbout(spoke, FRotationAxis, i * kRingStep), FPosition);
      UpdateHandles();
      UpdateArrows();
      handled = true;
    } else if (FOrientationMode == 1) {
      EvaluateTiltAxis();
    }
  }
  return handled;
}

bool TPlaneControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (!TakesInput()) return false;
  TVector3f origin, direction;
  if (!PickRay(X, Y, origin, direction)) return false;
  if (FHandleFlags & pcOrientation) {
    bool band = InRingBand(origin, direction);
    // The rim handle lies on the ring, so the ring is not highlighted while the ray is on the
    // handle.
    if (band && (FHandleFlags & pcRimHandle))
      band = PointLineDistance3f(Handles[1].Position, origin, direction) > Handles[1].Radius;
    FRingHighlighted = band;
  }
  // Moves without the left button update the highlight but are reported as not handled.
  if (!Shift.Contains(ssLeft)) return false;
  if (!FPlaced) {
    if (FModel) PlacementMove(origin, direction);
    return false;
  }
  if (FGrabbed == 0 && (FHandleFlags & pcCurveSlide) && !(FHandleFlags & pcCentreHandle) && FCurve) {
    TVector3f x, t;
    if (!ClosestPointOnPolylineToRay(FCurve, origin, direction, x, t)) return true;
    if (FAlignToCurve)
      SetPlane(x, t, 0);
    else
      SetPosition(VectorAdd3f(FPosition, VectorSub3f(x, FCurvePoint)));
    FCurvePoint = x;
    FCurveDirection = t;
    if (FOrientationMode == 0) CastPlanePoints();
    UpdateHandles();
    UpdateArrows();
    return true;
  }
  if (FGrabbed == 1) {
    // The rim handle slides along the normal, and its offset from the centre is taken off again.
    // With the handle at (5,0,0), normal (0,0,1) and the ray nearest at (5,0,3), a centre at the
    // origin moves to (0,0,3).
    const TVector3f x = ClosestPointOnLineToRay(origin, direction, Handles[1].Position, FNormal);
    const TVector3f centre = VectorSub3f(x, VectorSub3f(Handles[1].Position, FPosition));
    if (FSnapToModel)
      SnapCentre(centre);
    else
      SetPosition(centre);
    // In mode 0 the plane points must follow the moved plane, or the next drag of one would bring
    // the old plane back.
    if (FOrientationMode == 0) CastPlanePoints();
    return true;
  }
  if (FGrabbed == 2 && FOrientationMode == 1) {
    TVector3f x;
    // The new normal points from the centre to the ray's hit on the turning plane or on the sphere
    // of radius FOffset. A ray that misses keeps the normal, but the drag goes on.
    const bool hit = FViewAligned ? PlaneControlRayOnPlane(origin, direction, FPosition, FRotationAxis, x)
                                  : RaySphereIntersection(origin, direction, FPosition, FOffset, x);
    if (hit) SetNormal(VectorNormalize3f(VectorSub3f(x, FPosition)));
    return true;
  }
  // Rewrites the stored hit of the dragged point and builds the plane anew from all three. Off the
  // model the point stays at its last hit.
  if (FGrabbed >= 4 && FGrabbed <= 6) {
    TssaSelectionPtr* op = FPlanePoints->GetSelection(FGrabbed - 4);
    auto* d = op ? op->DataAs<TssaClosestSelection>() : nullptr;
    if (d && FModel && FModel->Facets.Count > 0) {
      TSysFacet* f = FModel->Facets.PickFacet(origin, direction, 0, /*ForwardOnly=*/true);
      TVector3f hit;
      if (f && LineTriangleIntersect3f(origin, direction, f->Vertex[0]->Position(), f->Vertex[1]->Position(),
                                       f->Vertex[2]->Position(), hit)) {
        d->Point = origin;
        d->Direction = direction;
        d->HitFacet = f;
        d->HitPoint = hit;
        d->Found = true;
        if (FPlanePoints->Count >= 3) PlaneFromPoints();
      }
    }
    return true;
  }
  if (FRotating) {
    const TVector3f n = RotationSpherePoint(origin, direction, FPosition, FRotationRadius, FRotationAxis, FStartNormal);
    if (VectorSqrDistance3f(n, FStartNormal) > 0) SetNormal(n);
    return true;
  }
  return false;
}

bool TPlaneControl::MouseUp(TMouseButton Button, int32_t X, int32_t Y) {
  if (!TakesInput()) return false;
  TVector3f origin, direction;
  if (!PickRay(X, Y, origin, direction)) return false;
  if (Button == mbLeft && !FPlaced && FModel) return PlacementUp(origin, direction);
  // The offset is worked out on release and not by Update, so the radius of the tilt sphere stays
  // constant during a drag.
  UpdateOffset();
  if (FAutoOffset) {
    UpdateHandles();
    UpdateArrows();
  }
  // Must be read before the handles are released.
  const bool handled = FGrabbed >= 0 || FRotating;
  ReleaseHandles();
  FRotating = false;
  return handled;
}

// ---------------------------------------------------------------------------
// TControlPointInPlane

TControlPointInPlane::TControlPointInPlane() { DeriveFrame(); }

// Makes both axes perpendicular to the normal, starting from the previous FV so that the frame
// turns as little as needed. With FV (0,1,0) and normal (0,0,1), FU becomes (1,0,0) and FV stays.
void TControlPointInPlane::DeriveFrame() {
  // V follows as N x U: U x N would turn V over at every new normal, and
  // the point would jump to its mirror image across U.
  FU = VectorNormalize3f(VectorCross3f(FV, FNormal));
  FV = VectorNormalize3f(VectorCross3f(FNormal, FU));
  FFrame = {{{FU.X, FV.X, FNormal.X, FPosition.X},
             {FU.Y, FV.Y, FNormal.Y, FPosition.Y},
             {FU.Z, FV.Z, FNormal.Z, FPosition.Z},
             {0, 0, 0, 1}}};
}

// The centre is the frame's last column; the axes do not change.
void TControlPointInPlane::SetPosition(const TVector3f& P) {
  FFrame[0].W = P.X;
  FFrame[1].W = P.Y;
  FFrame[2].W = P.Z;
  TPlaneControl::SetPosition(P);
}

void TControlPointInPlane::SetNormal(const TVector3f& N) {
  FNormal = VectorNormalize3f(N);
  if (FKeepNormalSide && VectorDot3f(FNormal, FReferenceDirection) < 0) FNormal = VectorNegate3f(FNormal);
  // Before Update, which places handle 7 by FU and FV.
  DeriveFrame();
  Update();
}

void TControlPointInPlane::SetPlane(const TVector3f& P, const TVector3f& N, float Size) {
  FPosition = P;
  FNormal = VectorNormalize3f(N);
  if (FKeepNormalSide && VectorSqrNorm3f(FReferenceDirection) > 0.1f && VectorDot3f(FNormal, FReferenceDirection) < 0)
    FNormal = VectorNegate3f(FNormal);
  if (Size > 0) FSize = Size;
  FPlaced = true;
  DeriveFrame();
  Update();
}

// The point's handle 7 can be grabbed whatever the flags and the orientation mode say.
bool TControlPointInPlane::IsHandleActive(int32_t Index) const {
  return Index == 7 || TPlaneControl::IsHandleActive(Index);
}

void TControlPointInPlane::Update() {
  TPlaneControl::Update();
  Handles[7].Position = GetPointPosition();
}

// With U and V at 0 the point falls on the reset centre.
void TControlPointInPlane::Reset() {
  TPlaneControl::Reset();
  U = 0;
  V = 0;
  Handles[7].Position = GetPointPosition();
}

// Transforms the whole frame, so a turn about the normal carries the point along too, which centre
// and normal alone could not express.
void TControlPointInPlane::Transform(const TMatrix4x4f& M) { SetFrame(MatrixMultiply4x4f(M, FFrame)); }

// Takes the columns as they stand, without normalising, so a scaling matrix leaves axes longer or
// shorter than 1.
void TControlPointInPlane::SetFrame(const TMatrix4x4f& M) {
  FFrame = M;
  FU = {M[0].X, M[1].X, M[2].X};
  FV = {M[0].Y, M[1].Y, M[2].Y};
  FNormal = {M[0].Z, M[1].Z, M[2].Z};
  FPosition = {M[0].W, M[1].W, M[2].W};
  Handles[0].Position = FPosition;
  FPlaced = true;
  Update();
}

TVector3f TControlPointInPlane::GetPointPosition() const {
  return VectorAdd3f(FPosition, VectorAdd3f(VectorScale3f(FU, U), VectorScale3f(FV, V)));
}

bool TControlPointInPlane::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (TakesInput() && Shift.Contains(ssLeft) && FGrabbed == 7) {
    TVector3f origin, direction, x;
    if (PickRay(X, Y, origin, direction) && PlaneControlRayOnPlane(origin, direction, FPosition, FNormal, x)) {
      const TVector3f d = VectorSub3f(x, FPosition);
      // Divides by the squared length because the axes need not be unit vectors: d = (6,0,0) and
      // FU = (2,0,0) give 12 / 4 = 3, and 3 times FU is d again. The lower bound prevents a
      // division by zero.
      U = VectorDot3f(d, FU) / std::max(VectorSqrNorm3f(FU), 1e-12f);
      V = VectorDot3f(d, FV) / std::max(VectorSqrNorm3f(FV), 1e-12f);
      Handles[7].Position = GetPointPosition();
    }
    // A ray along the plane leaves the point in place, but the drag still counts as handled.
    return true;
  }
  return TPlaneControl::MouseMove(Shift, X, Y);
}

void TControlPointInPlane::Assign(const TPersistent& Source) {
  TPlaneControl::Assign(Source);
  if (const auto* s = dynamic_cast<const TControlPointInPlane*>(&Source); s && s != this) {
    U = s->U;
    V = s->V;
    // Comes last: it restores the source's exact axes, and its Update places handle 7 by the U and
    // V just copied.
    SetFrame(s->FFrame);
  }
}

// ---------------------------------------------------------------------------
// TPlaneControlList

int32_t TPlaneControlList::MouseDown(TMouseButton Button, int32_t X, int32_t Y) {
  for (int32_t i = 0; i < Count(); ++i)
    if (Get(i) && Get(i)->MouseDown(Button, X, Y)) return i;
  return -1;
}

// Plain hovering is not taken by the plane controls, so the call goes on down the list and each
// can update its ring highlight.
int32_t TPlaneControlList::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  for (int32_t i = 0; i < Count(); ++i)
    if (Get(i) && Get(i)->MouseMove(Shift, X, Y)) return i;
  return -1;
}

int32_t TPlaneControlList::MouseUp(TMouseButton Button, int32_t X, int32_t Y) {
  for (int32_t i = 0; i < Count(); ++i)
    if (Get(i) && Get(i)->MouseUp(Button, X, Y)) return i;
  return -1;
}

void TPlaneControlList::Draw(bool Transparent) {
  for (int32_t i = 0; i < Count(); ++i)
    if (Get(i)) Get(i)->Draw(Transparent);
}

void TPlaneControlList::SetView(TwyOpenGLWindowComponentA* View) {
  for (int32_t i = 0; i < Count(); ++i)
    if (Get(i)) Get(i)->SetView(View);
}

void TPlaneControlList::SetModel(TSysModel* Model) {
  for (int32_t i = 0; i < Count(); ++i)
    if (Get(i)) Get(i)->SetModel(Model);
}

void TPlaneControlList::Assign(const TPlaneControlList& Source) {
  // Clearing the list first would destroy the source when both are the same.
  if (&Source == this) return;
  Clear();
  for (int32_t i = 0; i < Source.Count(); ++i) {
    const TPlaneControl* s = Source.Get(i);
    // Empty entries are not copied, so later controls can get a lower index than in the source.
    if (!s) continue;
    // A control of the source's own class, made by its registered name.
    std::unique_ptr<TObject> made = CreateObjectByClassName(s->ClassName(), TPlaneControl::StaticClassInfo());
    auto* copy = dynamic_cast<TPlaneControl*>(made.get());
    if (!copy) continue;
    copy->Assign(*s);
    // Until here the copy is freed if Assign raises an exception; now the pointer passes to the
    // list.
    made.release();
    Add(copy);
  }
}
