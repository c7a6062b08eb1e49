/*
 * Lets the user place three points on a surface, previews the plane through them, then cuts the
 * mesh there and fillets the new edge. New points are picked on a private copy of the mesh, which
 * Run refreshes before it evaluates the points again and hands the output to LoftFillet or
 * GeneralFillet. The point list is shared throughout: its order fixes the plane normal and its
 * first hit supplies the pick ray. The preview is cached until ClearPreview, and a numbered
 * outcome tells which step failed.
 */
#include "editing/OFilletOperationUnit.h"

#include <algorithm>
#include <cstdio>

#include "editing/BallPickingUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/niGeometryHelpersUnit.h"
#include "geometry/voSliceUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/voLocalPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"
#include "tools/ijFilletComponentA.h"
#include "tools/qeCreateLoftComponentA.h"
#include "tools/qeSketchExtrudeComponentA.h"
#include "tools/voFilletComponentA.h"

WB_REGISTER_CLASS(TFilletPointData);

namespace {

// Each row holds plateau distance, wall distance, boundary offset and middle offset factor. From
// position 6 on the plateau stays at 2.5 and the wall keeps growing, which is why
// FilletSizePosition needs both values to find the row again.
constexpr TFilletSizePreset kPresets[kFilletSizePositions] = {
    {1.0f, 1.5f, 0.2f, 0.4f},  {1.25f, 1.88f, 0.25f, 0.49f}, {1.5f, 2.25f, 0.3f, 0.58f}, {1.75f, 2.63f, 0.35f, 0.67f},
    {2.0f, 3.0f, 0.4f, 0.75f}, {2.25f, 3.38f, 0.45f, 0.84f}, {2.5f, 3.75f, 0.5f, 0.93f}, {2.5f, 4.5f, 0.55f, 1.01f},
    {2.5f, 5.25f, 0.6f, 1.1f}, {2.5f, 6.0f, 0.65f, 1.19f},   {2.5f, 6.75f, 0.7f, 1.28f}};

// A grabbed point must lie within 0.5 mm of the ray.
constexpr float kGrabSqrDistance = 0.25f;
// The flags a finished cut leaves on the output: bits 0, 6 and 7 cleared.
constexpr uint32_t kCutFlagsKept = 62;
// The preview band runs from 11 below the cut plane to 7 above it.
constexpr float kPreviewHeight = 18.0f;
constexpr float kPreviewBelow = 11.0f;
constexpr uint32_t kPreviewColour = 0x808020;
constexpr uint8_t kPreviewTransparency = 127;

void Progress(TGauge* gauge, int32_t value) {
  if (gauge) gauge->SetProgress(value);
}

// The format must contain exactly one %s. Text beyond 511 characters is cut off.
std::string Formatted(const char* format, const std::string& message) {
  char text[512];
  std::snprintf(text, sizeof text, format, message.c_str());
  return text;
}

}  // namespace

const TFilletSizePreset& FilletSizePreset(int32_t position) {
  // Positions outside the table take the nearest end: -1 gives row 0 and 20 gives row 10.
  return kPresets[std::clamp(position, 0, kFilletSizePositions - 1)];
}

void ApplyFilletSizePreset(TFilletSettings& settings, int32_t position) {
  const TFilletSizePreset& p = FilletSizePreset(position);
  settings.PlateauDistance = p.PlateauDistance;
  settings.WallDistance = p.WallDistance;
  settings.BoundaryOffset = p.BoundaryOffset;
  settings.OffsetFactorMiddle = p.OffsetFactorMiddle;
}

// The limits lie between neighbouring plateau values of the preset table, so a slightly rounded
// value still finds its row: 1.25 passes 1.1, stops at 1.3 and gives 1. Changing the table means
// moving these limits too.
int32_t FilletCompactSizePosition(float plateau) {
  if (plateau <= 1.1f) return 0;
  if (plateau <= 1.3f) return 1;
  if (plateau <= 1.6f) return 2;
  if (plateau <= 1.8f) return 3;
  if (plateau <= 2.1f) return 4;
  if (plateau <= 2.3f) return 5;
  return 6;
}

int32_t FilletSizePosition(float plateau, float wall) {
  if (plateau <= 2.3f) return FilletCompactSizePosition(plateau);
  // Here the plateau no longer tells the rows apart, so the wall decides: 2.5 with a wall of 5.25
  // exceeds 4.75, stays within 5.75 and gives 8.
  if (wall <= 4.0f) return 6;
  if (wall <= 4.75f) return 7;
  if (wall <= 5.75f) return 8;
  if (wall <= 6.5f) return 9;
  return 10;
}

std::unique_ptr<TssaSelectionGenericData> TFilletPointData::Clone() const {
  auto copy = std::make_unique<TFilletPointData>();
  copy->Assign(*this);
  return copy;
}

void TFilletPointData::Assign(const TPersistent& Source) {
  // From another drag record only the Dragged flag is taken; any other source goes to the base
  // class.
  if (const auto* other = dynamic_cast<const TFilletPointData*>(&Source)) {
    Dragged = other->Dragged;
    return;
  }
  TssaSelectionGenericData::Assign(Source);
}

TOFilletOperation::TOFilletOperation()
    : FPickModel(std::make_unique<TSysModel>()),
      FPreviewModel(std::make_unique<TSysModel>()),
      FPoints(std::make_unique<TvoSelectionComponentA>()),
      FBand(std::make_unique<TvoSelectionComponentA>()),
      FLoft(std::make_unique<TqeCreateLoftComponentA>()),
      FClose(std::make_unique<TkuClosePlanarHoleComponentA>()),
      FFillet(std::make_unique<TvoFilletComponentA>()),
      FCut(std::make_unique<TvoLocalPlaneCutComponentA>()) {
  for (TvoSelectionComponentA* s : {FPoints.get(), FBand.get()}) {
    s->Selection = false;
    s->GridSize = 0.25f;
    s->SelectBothVerticesAndFacets = false;
  }
  FPoints->OModel = FPickModel.get();
  // The component values from here on are set once and not touched by the run methods, which fill
  // in the models and whatever depends on Settings.
  TqeCreateLoftComponentA& loft = *FLoft;
  loft.Selection = false;
  loft.RefineDecimate = false;
  loft.NumDecimateRefine = 2;
  loft.DecimatePercentage = 80.0f;
  loft.NumExtendSelection = 1;
  loft.OffSetMin = 1.0f;
  loft.OffSetMax = 0.5f;
  loft.OptimizeLoftFacePlate = false;
  loft.AutomaticEdgeLengthCalculation = true;
  loft.UserDefinedClosing = false;
  TkuClosePlanarHoleComponentA& close = *FClose;
  close.Selection = false;
  close.MaxEgdeLength = 1.0f;
  close.CreateBoundaryList = true;
  close.SplitLongEdges = true;
  close.CreateNewVertices = true;
  close.VertexMark = 0;
  close.FacetMark = 0;
  TvoFilletComponentA& fillet = *FFillet;
  fillet.Selection = false;
  fillet.RefineDecimate = true;
  fillet.NumDecimateRefine = 2;
  fillet.WeightFactorTop = 1.0f;
  fillet.WeightFactorBottom = 1.0f;
  fillet.ScaleAlong = 1.0f;
  fillet.ScaleAcross = 1.0f;
  FCut->Selection = false;
}

TOFilletOperation::~TOFilletOperation() = default;

TssaClosestSelection* TOFilletOperation::Point(int32_t index) const {
  TssaSelectionPtr* op = FPoints->GetSelection(index);
  // Null for an index without a selection; a returned point may still have missed the surface, so
  // callers test Found as well.
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

TFilletPointData* TOFilletOperation::DragData(int32_t index) const {
  TssaSelectionPtr* op = FPoints->GetSelection(index);
  if (!op) return nullptr;
  // The drag record is made on first access. PointDragged reads the data directly instead, since a
  // mere query should not create one.
  if (!op->Data) op->Data = std::make_unique<TFilletPointData>();
  return dynamic_cast<TFilletPointData*>(op->Data.get());
}

int32_t TOFilletOperation::HitCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < FPoints->Count; ++i)
    if (TssaClosestSelection* p = Point(i); p && p->Found) ++n;
  return n;
}

std::vector<TVector3f> TOFilletOperation::HitPoints() const {
  std::vector<TVector3f> points;
  for (int32_t i = 0; i < FPoints->Count; ++i)
    if (TssaClosestSelection* p = Point(i); p && p->Found) points.push_back(p->HitPoint);
  return points;
}

TVector3f TOFilletOperation::PlaneNormal() const {
  const std::vector<TVector3f> p = HitPoints();
  if (p.size() < 3) return {0, 0, 0};
  // The order of the points decides the side: (0,0,0), (1,0,0), (0,1,0) give (0,0,1), and
  // SwapDirection turns that into (0,0,-1). With fewer than three hits the normal is zero.
  TVector3f n = VectorNormalize3f(VectorCross3f(VectorSub3f(p[1], p[0]), VectorSub3f(p[2], p[0])));
  return Settings.SwapDirection ? VectorNegate3f(n) : n;
}

// Drops at most one missed point, and only once there are more than three entries. If a model
// change makes one of three points miss, the next run lowers PointCount to 2; the next click adds
// a fourth entry, and the missed one goes here.
void TOFilletOperation::Prune() {
  if (FPoints->Count < 4) return;
  for (int32_t i = 0; i < FPoints->Count; ++i)
    if (TssaClosestSelection* p = Point(i); !p || !p->Found) {
      FPoints->Delete(i);
      return;
    }
}

void TOFilletOperation::ClearPoints() {
  FPoints->ClearSelections();
  PointCount = 0;
  ClearPreview();
}

bool TOFilletOperation::PointDragged(int32_t index) const {
  TssaSelectionPtr* op = FPoints->GetSelection(index);
  const auto* d = op ? dynamic_cast<const TFilletPointData*>(op->Data.get()) : nullptr;
  return d && d->Dragged;
}

void TOFilletOperation::ClearPreview() {
  // The contour was taken from the layer, so the pointer is dropped before the layer is released.
  FPreviewContour = nullptr;
  FPreviewLayer.reset();
  FPreviewModel->Clear();
}

bool TOFilletOperation::UpdatePreview() {
  // A set contour means the preview is current. Code that moves points therefore has to call
  // ClearPreview, or the old section stays on show.
  if (FPreviewContour) return true;
  const std::vector<TVector3f> p = HitPoints();
  if (p.size() < 3) return false;
  PreviewOrigin = p[0];
  PreviewNormal = VectorCross3f(VectorSub3f(p[1], p[0]), VectorSub3f(p[2], p[0]));
  // For points nearly on one line the cross product is kept unscaled instead of being normalised
  // from almost nothing. Unlike PlaneNormal, this normal ignores SwapDirection.
  if (VectorSqrLength3f(PreviewNormal) > 1e-6f) PreviewNormal = VectorNormalize3f(PreviewNormal);
  const TVector3f n = PreviewNormal;
  FPickModel->BuildVertexFacetLinks(/*UsePool=*/true);
  FPreviewLayer.reset(SliceModelByPlane(FPickModel.get(), p[0], n));
  const TvoSlice* contour = FPreviewLayer ? NearestSliceInLayer(*FPreviewLayer, p[0]) : nullptr;
  if (!contour || contour->Count == 0) {
    FPreviewLayer.reset();
    return false;
  }
  std::vector<TVector3f> points;
  for (const TvoSliceVertex* v : *contour) points.push_back(v->Position);
  // The centre is the plain average of the section's vertices, so densely sampled stretches pull
  // it towards them. The radius reaches the farthest vertex, and a circle of that size around the
  // centroid encloses the whole section.
  TVector3f centroid{0, 0, 0};
  for (const TVector3f& q : points) centroid = VectorAdd3f(centroid, q);
  centroid = VectorScale3f(centroid, 1.0f / static_cast<float>(points.size()));
  PreviewRadius = 0;
  for (const TVector3f& q : points) PreviewRadius = std::max(PreviewRadius, VectorDistance3f(q, centroid));
  // Just below the plane, so that the discs drawn there do not fight with
  // the section line.
  PreviewCentre = VectorSub3f(centroid, VectorScale3f(n, 0.005f));
  FPreviewContour = contour;
  // The sketch's first axis towards the first point, within the plane.
  const TVector3f towards = VectorSub3f(p[0], PreviewCentre);
  // Removing the part along n puts u in the plane; v, being n cross u, then completes a
  // right-handed frame for the sketch.
  const TVector3f u = VectorNormalize3f(VectorSub3f(towards, VectorScale3f(n, VectorDot3f(towards, n))));
  const TVector3f v = VectorCross3f(n, u);
  // A band that cannot be built does not fail the preview: the contour is already stored and the
  // method still returns true.
  if (ExtrudeContourBand(points, PreviewCentre, u, v, kPreviewHeight, kPreviewBelow, *FPreviewModel)) {
    FPreviewModel->Color = kPreviewColour;
    FPreviewModel->ColorFlags = 1;
    FPreviewModel->TransparencyLevel = kPreviewTransparency;
    FPreviewModel->RenderInvalid = 1;
  }
  return true;
}

// Returns true only when a point was added. With three points placed, a click can grab one
// instead, which shows in its Dragged flag and not in the result.
bool TOFilletOperation::MouseDown(const TVector3f& origin, const TVector3f& direction, TSysModel& input) {
  if (PointCount < 3) {
    FPoints->IModel = nullptr;
    FPoints->OModel = FPickModel.get();
    // Facet picks, so that the point keeps the facet it hit; the unselecting
    // mark they leave on the pick model is never read.
    TssaSelectionPtr* op = FPoints->MarkClosest(/*Unselect=*/true, origin, direction, ssaef_Facets);
    auto* p = op ? op->DataAs<TssaClosestSelection>() : nullptr;
    if (!p || !p->Found) {
      // A miss is taken off the list again, so that a click beside the model leaves no empty
      // entry.
      if (op) FPoints->DeleteLast();
      return false;
    }
    ++PointCount;
    DragData(FPoints->Count - 1)->Dragged = false;
    Prune();
    ApplyEnabled = true;
    return true;
  }
  // Only points facing the viewer and near the ray can be grabbed.
  int32_t best = -1;
  float bestDistance = kGrabSqrDistance;
  for (int32_t i = 0; i < FPoints->Count; ++i) {
    TssaClosestSelection* p = Point(i);
    if (!p || !p->Found || !p->HitFacet || VectorDot3f(direction, p->HitFacet->Normal) >= 0) continue;
    // The cross product with the unit direction gives the distance from the ray's line: a point
    // 0.4 off yields 0.16 and can be grabbed, one exactly 0.5 off yields 0.25 and cannot. Among
    // several candidates the nearest wins.
    const float d = VectorSqrLength3f(VectorCross3f(VectorNormalize3f(direction), VectorSub3f(p->HitPoint, origin)));
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  if (best < 0) return false;
  TSysFacet* facet = nullptr;
  TVector3f surface;
  // The gap between the grabbed point and the surface under the mouse is remembered; MouseMove
  // adds it to each ray origin so that the point does not jump to the cursor. Without a surface
  // hit the gap is zero.
  DragOffset = FirstFacetOnRay(input, origin, direction, facet, surface) ? VectorSub3f(Point(best)->HitPoint, surface)
                                                                         : TVector3f{0, 0, 0};
  DragData(best)->Dragged = true;
  return false;
}

void TOFilletOperation::MouseMove(const TVector3f& origin, const TVector3f& direction, bool ctrl, TSysModel& input) {
  const TVector3f moved = VectorAdd3f(origin, DragOffset);
  int32_t dragged = -1;
  for (int32_t i = 0; i < FPoints->Count && dragged < 0; ++i)
    if (TFilletPointData* d = DragData(i); d && d->Dragged) dragged = i;
  if (dragged < 0) return;
  // A plain drag moves the one point along the surface and thereby tilts the plane. With ctrl and
  // three points the plane keeps its direction, and all points shift together.
  if (!ctrl || PointCount < 3) {
    MoveBallAlongRay(*Point(dragged), input, moved, direction);
    ClearPreview();
    return;
  }
  TSysFacet* facet = nullptr;
  TVector3f h;
  if (!FirstFacetOnRay(input, moved, direction, facet, h)) return;
  // The positions are copied before any point moves, so the centroid below stays the same for the
  // whole loop.
  const std::vector<TVector3f> p = HitPoints();
  if (p.size() < 3) return;
  // The plane moves along its normal by the mouse move's part along it; the
  // points are shot back onto the surface from beyond the centroid.
  const TVector3f n = VectorNormalize3f(VectorCross3f(VectorSub3f(p[0], p[1]), VectorSub3f(p[0], p[2])));
  // With n = (0,0,1) and a mouse hit (5,2,3) away from the dragged point, s is (0,0,3). As n
  // enters twice its sign cancels, and the order of the points does not matter here.
  const TVector3f s = VectorScale3f(n, VectorDot3f(VectorSub3f(h, Point(dragged)->HitPoint), n));
  const TVector3f m = VectorScale3f(VectorAdd3f(VectorAdd3f(p[0], p[1]), p[2]), 1.0f / 3.0f);
  for (int32_t i = 0; i < FPoints->Count; ++i) {
    TssaClosestSelection* point = Point(i);
    if (!point || !point->Found) continue;
    const TVector3f at = point->HitPoint;
    const TVector3f inwards = VectorSub3f(m, at);
    // The ray starts as far outside the point as the centroid lies inside it. For a point at
    // (10,0,0), centroid (0,0,0) and s = (0,0,2) it starts at (20,0,2) and runs along (-10,0,0),
    // so it meets the surface from outside.
    MoveBallAlongRay(*point, input, VectorSub3f(VectorAdd3f(at, s), inwards), inwards);
  }
  ClearPreview();
}

bool TOFilletOperation::MouseUp() {
  bool dragged = false;
  for (int32_t i = 0; i < FPoints->Count; ++i)
    if (TFilletPointData* d = DragData(i); d && d->Dragged) {
      d->Dragged = false;
      dragged = true;
    }
  // LoftFillet does nothing until ApplyEnabled is set, which happens here after a drag and in
  // MouseDown after a new point.
  if (dragged) ApplyEnabled = true;
  ClearPreview();
  return dragged;
}

TFilletOutcome TOFilletOperation::Run(TSysModel& output, TSysModel* input, TGauge* gauge) {
  Progress(gauge, 0);
  // The points are evaluated on a copy because the fillet changes the output itself. This has to
  // come before Execute, whose hits the later steps count and use.
  FPickModel->Assign(input ? *input : output);
  FPoints->IModel = nullptr;
  FPoints->OModel = FPickModel.get();
  FPoints->ProgressGauge = nullptr;
  FPoints->Execute();
  Prune();
  FPickModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  for (int32_t i = 0; i < FPoints->Count; ++i)
    if (TFilletPointData* d = DragData(i)) d->Dragged = false;
  if (Settings.TypeIndex == ftGeneralFillet) return GeneralFillet(output, gauge);
  return LoftFillet(output, gauge);
}

TFilletOutcome TOFilletOperation::LoftFillet(TSysModel& output, TGauge* gauge) {
  PointCount = HitCount();
  // Without exactly three hits, or before Apply is enabled, the output is left as it is and a
  // default outcome returns instead of a numbered failure. Past this test the three indexed points
  // and the first hit are sure to exist.
  if (PointCount != 3 || !ApplyEnabled) return {};
  const TFilletSettings& s = Settings;
  const TVector3f n = PlaneNormal();
  const std::vector<TVector3f> p = HitPoints();
  TssaClosestSelection* first = nullptr;
  for (int32_t i = 0; i < FPoints->Count && !first; ++i)
    if (TssaClosestSelection* q = Point(i); q && q->Found) first = q;
  // The generic algorithm does the whole fillet in one component on the output; the separate cut,
  // closing, band and loft below are skipped.
  if (s.GenericAlgorithm) {
    TvoFilletComponentA& f = *FFillet;
    f.IModel = nullptr;
    f.OModel = &output;
    f.PlaneNormal = n;
    f.PlanePoint = first->Point;
    f.LocalDirection = first->Direction;
    f.SetWallDistance(s.WallDistance);
    f.SetPlateauDistance(s.PlateauDistance);
    f.SetSubDivisions(s.SubDivisions);
    f.SetLoftEdgeLength(s.MinLoftEdgeLength);
    f.PostProcessLoft = s.PostProcessLoft;
    f.SetLoftOffset(s.BoundaryOffset);
    f.SetLoftMiddleOffset(s.OffsetFactorMiddle);
    f.Extend = s.Extend;
    f.SetMethodVersion(s.GenericVersion);
    const int32_t result = f.Execute();
    // The component outlives this call, so it must not keep a pointer to the caller's mesh.
    f.OModel = nullptr;
    if (result == -1) return {7, Formatted("cannot rebuild fillet (%s)", f.MessageText)};
    return {};
  }
  // From here each step works in place on the output, in this order: cut, close, mark the band,
  // delete it, loft. Failures 3 to 5 therefore come back with the cut already made.
  TvoLocalPlaneCutComponentA& cut = *FCut;
  cut.IModel = nullptr;
  cut.OModel = &output;
  cut.PlaneNormal = n;
  cut.SetMergeDistance(0);
  cut.PickPoint = first->Point;
  cut.RayDirection = first->Direction;
  if (cut.Execute() == -1) return {2, Formatted("cannot rebuild local plane cut (%s)", cut.MessageText)};
  Progress(gauge, 10);
  TkuClosePlanarHoleComponentA& close = *FClose;
  close.IModel = nullptr;
  close.OModel = &output;
  close.PlanePoint = first->HitPoint;
  // The normal is read back from the cut component rather than taken from n, so the cap follows
  // the plane the cut holds after running.
  close.PlaneNormal = cut.PlaneNormal;
  close.EdgeLengthStatistics = elsCalculatedValues;
  if (close.Execute() == -1) return {3, "cannot rebuild close planar hole"};
  Progress(gauge, 30);
  // Clears earlier selection marks on the output; otherwise DeleteSelectedFacets below would
  // remove those facets together with the band.
  output.Facets.AndFlags(kCutFlagsKept);
  output.Vertices.AndFlags(kCutFlagsKept);

  TvoSelectionComponentA& band = *FBand;
  band.IModel = nullptr;
  band.OModel = &output;
  band.UpdateGridSize();
  // The centroid of the three hits lies in their plane. The rim search starts 0.01 above it along
  // n and looks back along -n, so that it meets the cap from just outside.
  const TVector3f m = VectorScale3f(VectorAdd3f(VectorAdd3f(p[0], p[1]), p[2]), 1.0f / 3.0f);
  // The band around the flat cap (normals within 0.999 of the picked
  // facet's): from the plateau distance inside the cap's rim to the wall
  // distance down the wall, its contours sampled every 0.25 mm.
  TssaSelectionPtr* rim = band.MarkRim(/*Unselect=*/false, VectorAdd3f(m, VectorScale3f(n, 0.01f)), /*Flatness=*/0.999f,
                                       /*InnerDistance=*/s.PlateauDistance, /*OuterDistance=*/s.WallDistance,
                                       /*SplineParameter=*/0.25f, VectorNegate3f(n), /*InnerCurve=*/true,
                                       /*OuterCurve=*/true, s.VerticalWallDistance, ssaef_Facets);
  const auto* found = rim ? rim->DataAs<TssaRimSelection>() : nullptr;
  TFilletOutcome outcome;
  // The rim operation counts as found even when its contours could not be
  // traced and nothing was cut out; lofting a closed mesh would then pass
  // an untouched edge off as a fillet.
  if (found && found->Found && DeleteSelectedFacets(output)) {
    Progress(gauge, 80);
    // Deleting the band has left two open rims, one on the plateau and one on the wall, and the
    // loft bridges them with the fillet surface.
    TqeCreateLoftComponentA& loft = *FLoft;
    loft.IModel = nullptr;
    loft.OModel = &output;
    loft.ExtraControlPoints = 1;
    loft.AverageVector1 = 3;
    loft.AverageVector2 = 3;
    loft.SplinePointS = 1;
    loft.SplinePointT = s.SubDivisions;
    loft.SplineType = stUNB;
    loft.ContractBoundary1 = true;
    loft.ContractBoundary2 = true;
    loft.MinBoundaryEdgeLength = 0.2f;
    loft.CheckBoundarySliver1 = true;
    loft.CheckBoundarySliver2 = true;
    loft.SliverThreshold = 0.2f;
    loft.EquiDistantBoundary = true;
    loft.OffSetEquidistant = s.BoundaryOffset;
    loft.OffSetFactorBoundary = 0.5f;
    loft.OffSetFactorMiddle = s.OffsetFactorMiddle;
    loft.OptimizeLoft = false;
    loft.PerformMinLoftEdgeLength = s.PostProcessLoft;
    loft.MinLoftEdgeLength = s.MinLoftEdgeLength;
    if (loft.Execute() == -1) outcome = {5, "cannot rebuild create loft"};
    loft.OModel = nullptr;
  } else {
    outcome = {4, "cannot rebuild selection"};
  }
  Progress(gauge, 0);
  // The rim selection serves this run only; left in the list it would pile up with each rebuild.
  if (rim) band.DeleteLast();
  band.OModel = nullptr;
  return outcome;
}

// Unlike LoftFillet this does not look at ApplyEnabled. The cut and the closed mesh go into local
// models, and the output is the target of the last step alone.
TFilletOutcome TOFilletOperation::GeneralFillet(TSysModel& output, TGauge* gauge) {
  PointCount = HitCount();
  if (PointCount != 3) return {};
  const TVector3f n = PlaneNormal();
  TssaClosestSelection* first = nullptr;
  for (int32_t i = 0; i < FPoints->Count && !first; ++i)
    if (TssaClosestSelection* q = Point(i); q && q->Found) first = q;
  TSysModel cutModel;
  TvoLocalPlaneCutComponentA& cut = *FCut;
  cut.IModel = &output;
  cut.OModel = &cutModel;
  cut.PlaneNormal = n;
  cut.SetMergeDistance(0);
  cut.PickPoint = first->Point;
  cut.RayDirection = first->Direction;
  const int32_t cutResult = cut.Execute();
  // FCut and FClose outlive the local models, so their pointers are cleared before the result is
  // looked at, on failure too.
  cut.IModel = nullptr;
  cut.OModel = nullptr;
  // Every failing step is reported: a fillet that did not happen must not
  // pass for one that did.
  if (cutResult != 0) return {2, Formatted("cannot rebuild local plane cut (%s)", cut.MessageText)};
  Progress(gauge, 10);
  cutModel.BuildVertexFacetLinks(/*UsePool=*/true);
  cutModel.FindBoundaries();
  // The first boundary found serves as the edge to round. Without one, for example when the plane
  // left no opening, there is nothing to fillet and the cut is reported as failed.
  if (!cutModel.Boundaries.First) return {2, "cannot rebuild local plane cut (no cut edge)"};
  TSysEdgeVertexPtrList edge;
  edge.AssignList(*cutModel.Boundaries.First);
  edge.SetCircular(true);
  TSysModel closed;
  TkuClosePlanarHoleComponentA& close = *FClose;
  close.IModel = &cutModel;
  close.OModel = &closed;
  close.PlanePoint = first->HitPoint;
  close.PlaneNormal = cut.PlaneNormal;
  close.EdgeLengthStatistics = elsCalculatedValues;
  const int32_t closeResult = close.Execute();
  close.IModel = nullptr;
  close.OModel = nullptr;
  if (closeResult == -1) return {3, "cannot rebuild close planar hole"};
  Progress(gauge, 30);
  TijFilletComponentA ball;
  ball.IModel = &closed;
  ball.OModel = &output;
  ball.EdgeVertexPtrList = &edge;
  ball.Radius = Settings.GeneralFilletRadius;
  ball.Simplified = false;
  ball.Organic = false;
  ball.FilletShape = Settings.RoundFillet ? fs_Round : fs_Flat;
  const int32_t result = ball.Execute();
  // Stored before the result is checked, so the points of a failed fillet can be looked at as
  // well.
  BallPoints = {ball.EdgePoints, ball.ContactPoints1, ball.ContactPoints2};
  if (result != 0) return {6, Formatted("cannot rebuild fillet (%s)", ball.MessageText)};
  return {};
}
