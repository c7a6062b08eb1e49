/*
 * Cuts the shown models with a plane through three picked points and keeps the resulting curves in
 * plane coordinates for drawing, measuring and export. GatherModels fills the work model on which
 * ProfileMouseDown and DefaultProfile place the points; ComputeSection then derives the plane from
 * them and rebuilds the sections and the sketch. The measuring methods and SaveSections read those
 * sections, so they follow the last ComputeSection and not later edits of the profile. The free
 * functions at the end select the model nodes of the tree and sum up a stamp that helps to notice
 * changes.
 */
#include "inspection/P2DSliceSectionUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "formats/niFileFormatunit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/niUtilUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/search/SysSearchCubes.h"

namespace {

// Window-system colour values (blue in the high byte); above $FFFFFF the top
// byte is an alpha.
constexpr TColor kP2DSliceSketchBorder = 0xFF0000;
constexpr TColor kP2DSliceSketchGrid = 0x60A0A0A0;
constexpr float kP2DSliceSketchSize = 10000;
// Start distance of the default profile rays from the vertex mean; a ray begins outside the model
// as long as the model reaches less far than this along the ray's axis.
constexpr float kRayReach = 10000;
// The measuring point being dragged and the one at rest.
constexpr TColor kMeasureGrabbed = 0x00FFFF;
constexpr TColor kMeasureResting = 0xFF0000;

// The polyline colour of a model's sections: its own, or black when bit 0
// of the attribute byte behind the line width is set.
TColor P2DSliceSectionColour(const TSysModel& Model) { return (Model.BoundaryLineWidth & 1) != 0 ? 0 : Model.Color; }

// Where the ray meets the plane of the facet's corners; false for a ray
// along the plane.
bool RayPlaneCrossing(const TSysFacet& Facet, const TVector3f& Origin, const TVector3f& Direction, TVector3d& X) {
  const TVector3d a = Vector3fTo3d(Facet.Vertex[0]->Position()), b = Vector3fTo3d(Facet.Vertex[1]->Position()),
                  c = Vector3fTo3d(Facet.Vertex[2]->Position());
  // The normal is left unnormalised because its length cancels in the division for t. With a facet
  // in the plane z = 2 and a ray from z = 10 along (0, 0, -1), t is (2 - 10) / -1 = 8, and the
  // crossing lies at z = 2. A negative t is accepted too, which is a crossing behind the ray's
  // origin.
  const TVector3d n = VectorCross3d(VectorSub3d(b, a), VectorSub3d(c, a));
  const TVector3d o = Vector3fTo3d(Origin), d = Vector3fTo3d(Direction);
  const double along = VectorDot3d(n, d);
  // Also catches a facet whose corners lie on one line, as its normal is zero.
  if (std::fabs(along) < 1e-300) return false;
  const double t = VectorDot3d(n, VectorSub3d(a, o)) / along;
  X = VectorAdd3d(o, VectorScale3d(d, t));
  return true;
}

}  // namespace

TP2DSliceSection::TP2DSliceSection() {
  // The views draw a sketch's primitives in their own x-y plane and pick on
  // z = 0; the grid and border lie in that plane too.
  Sketch.PlaneOrigin = {0, 0, 0};
  Sketch.AxisU = {1, 0, 0};
  Sketch.AxisV = {0, 1, 0};
  Sketch.SetWidth(kP2DSliceSketchSize);
  Sketch.SetHeight(kP2DSliceSketchSize);
  Sketch.BorderColor = kP2DSliceSketchBorder;
  Sketch.BorderWidth = 1;
  Sketch.ShowGrid = true;
  Sketch.SetGridSpacing(2);
  Sketch.GridColor = kP2DSliceSketchGrid;
  Sketch.ShowAxes = false;
  Sketch.SketchVisible = true;
  if (Sketch.SketchPrimitives) {
    Sketch.SketchPrimitives->SetAreaWidth(kP2DSliceSketchSize);
    Sketch.SketchPrimitives->SetAreaHeight(kP2DSliceSketchSize);
  }
  ProfileSpline.AllSet = false;
  ProfileSpline.PointsVisible = true;
  MeasureSpline.AllSet = false;
  // Identity until the first section is computed; the member's own initialiser would leave a zero
  // matrix.
  WorldToPlane = IdentityMatrix4x4f;
}

TP2DSliceSection::~TP2DSliceSection() = default;

void TP2DSliceSection::GatherModels(const std::vector<TSysModel*>& Models) {
  WorkModel.Clear();
  ReferenceModel = nullptr;
  for (TSysModel* model : Models) {
    if (model == nullptr) continue;
    WorkModel.AppendModel(*model, /*SelectedOnly=*/false);
    // Overwritten for each non-null entry, so the last one remains, even one without facets. The
    // pointer is borrowed and is valid only while the caller keeps that model.
    ReferenceModel = model;
  }
  if (WorkModel.Facets.Count == 0) {
    ClearProfile();
    return;
  }
  ProfileSpline.ProjectPoints(&WorkModel, /*UseRays=*/true, /*StoreFacets=*/false);
}

std::vector<TVector3f> TP2DSliceSection::ProfilePoints() const {
  std::vector<TVector3f> points;
  for (TSysVertex* v : ProfileSpline.Points()) points.push_back(v->Position());
  return points;
}

void TP2DSliceSection::ComputeSection(const std::vector<TSysModel*>& Models, int32_t OffsetPosition) {
  // The old results go before the point count is checked, so an incomplete profile leaves no stale
  // section behind. SnapMeasure then finds nothing to snap to and the measuring points stay where
  // they are.
  if (Sketch.SketchPrimitives) Sketch.SketchPrimitives->Clear();
  Sections.Clear();
  SectionRadius = 0;
  const std::vector<TVector3f> p = ProfilePoints();
  if (p.size() < 3) {
    ViewRotation = {0, 0, 0, 0};
    SnapMeasure();
    return;
  }
  // The offset starts from the centroid of the three points. For (0, 0, 0), (3, 0, 0) and (0, 3,
  // 0) the centroid is (1, 1, 0) and the normal (0, 0, 1); an OffsetPosition of 10 moves the plane
  // by 2, to (1, 1, 2). The order of the points sets the normal's sign, and with it the direction
  // of a positive offset.
  const TVector3f g = VectorScale3f(VectorAdd3f(VectorAdd3f(p[0], p[1]), p[2]), 0.33333334f);
  PlaneNormal = VectorNormalize3f(VectorCross3f(VectorSub3f(p[1], p[0]), VectorSub3f(p[2], p[0])));
  PlanePoint = VectorAdd3f(g, VectorScale3f(PlaneNormal, static_cast<float>(OffsetPosition) / 5.0f));
  // Crossing with the world's y axis keeps U horizontal, and V completes a right-handed frame. A
  // normal of (0, 0, 1) gives U = (1, 0, 0) and V = (0, 1, 0).
  PlaneU = VectorNormalize3f(VectorCross3f({0, 1, 0}, PlaneNormal));
  PlaneV = VectorNormalize3f(VectorCross3f(PlaneNormal, PlaneU));
  InverseMatrixFromAxes(PlaneU, PlaneV, PlaneNormal, WorldToPlane, PlanePoint);

  for (TSysModel* model : Models) {
    if (model == nullptr || model->Facets.Count == 0) continue;
    const TColor colour = P2DSliceSectionColour(*model);
    model->BuildVertexFacetLinks(/*UsePool=*/true);
    std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(model, PlanePoint, PlaneNormal));
    if (!layer) continue;
    std::unique_ptr<TSysSplineList> splines(SliceLayerToSplineList(*layer));
    if (!splines) continue;
    // From here on the curves are in plane coordinates with PlanePoint as origin, which is why the
    // radius below is measured from (0, 0, 0). The sketch needs this as well, since it is drawn
    // and picked on z = 0.
    splines->Transform(WorldToPlane, /*TransformCornerNormals=*/false, /*TransformModels=*/false);
    for (TSysSpline* spline : *splines) {
      TSysVertex* farthest = nullptr;
      const float d2 = FarthestSplineVertex(*spline, {0, 0, 0}, farthest);
      // The function answers a squared distance, hence the root; the maximum runs over the
      // sections of all models.
      SectionRadius = std::max(SectionRadius, std::sqrt(d2));
      if (Sketch.SketchPrimitives)
        Sketch.SketchPrimitives->Add(SplineToNewPolyLine(*spline, colour, /*BandWidth=*/0, /*DrawLineWidth=*/1,
                                                         static_cast<int32_t>(kP2DSliceSketchSize),
                                                         static_cast<int32_t>(kP2DSliceSketchSize), /*ThinLine=*/true,
                                                         /*OutlineOnly=*/false));
    }
    // Moving hands the splines over to Sections, so it has to follow the loop that reads them.
    AppendSplineList(Sections, *splines, /*Move=*/true);
  }

  // Only the horizontal part of the normal turns the view. It is flipped to a non-negative x, so a
  // normal and its opposite give the same rotation whenever x is not zero: (-0.6, 0.8, 0) becomes
  // (1, 0, 0) after normalising. A nearly vertical normal has no usable horizontal direction and
  // gives the zero quaternion, meaning no rotation.
  TVector3f w{PlaneNormal.X, 0, PlaneNormal.Z};
  if (w.X < 0) w = VectorNegate3f(w);
  if (VectorLength3f(w) < 0.0001f)
    ViewRotation = {0, 0, 0, 0};
  else
    ViewRotation = QuaternionFromVectors({0, 0, 1}, VectorNormalize3f(w));
  SnapMeasure();
}

void TP2DSliceSection::SnapMeasure() {
  for (TSysVertex* v : MeasureSpline.Points()) {
    TVector3f q;
    if (SnapToSections(v->Position(), q)) v->SetPosition(q);
  }
}

bool TP2DSliceSection::ProfileMouseDown(TMouseButton Button, TShiftState Shift, const TVector3f& RayOrigin,
                                        const TVector3f& RayDirection) {
  // Tells a click that added a point from one that was taken for another reason, such as grabbing
  // an existing point; only an added point is corrected below.
  const int32_t before = ProfileSpline.PointCount;
  const bool taken = ProfileSpline.MouseDown(Button, Shift, RayOrigin, RayDirection, &WorkModel, nullptr,
                                             TSplineProjectMethod(), /*DragSampling=*/0);
  // The crossing the spline's ray query reports can lie hundredths of a
  // millimetre off the facet it found; the ray's crossing with that facet's
  // plane, in double precision, puts the point on the surface.
  if (taken && ProfileSpline.PointCount == before + 1 && ProfileSpline.LastPoint != nullptr)
    if (TFacetSearchCubeAbstract* cube = WorkModel.Facets.GetSearchCube()) {
      // Stays null when the ray finds no facet, and the new point then keeps the position the
      // spline gave it.
      TSysFacet* facet = nullptr;
      TVector3f hit;
      cube->IntersectSegment(RayOrigin, RayDirection, facet, hit);
      TVector3d exact;
      if (facet != nullptr && RayPlaneCrossing(*facet, RayOrigin, RayDirection, exact))
        ProfileSpline.LastPoint->SetPosition(Vector3dTo3f(exact));
    }
  if (taken && ProfileSpline.PointCount > 2) ProfileSpline.AllSet = true;
  return taken;
}

void TP2DSliceSection::ClearProfile() {
  ProfileSpline.Clear();
  ProfileSpline.AllSet = false;
}

void TP2DSliceSection::DefaultProfile() {
  ClearProfile();
  if (WorkModel.Vertices.Count == 0) return;
  const TVector3f k = WorkModel.Vertices.GetCenter();
  const struct {
    TVector3f From;
    TVector3f Direction;
  } rays[] = {{{k.X + kRayReach, k.Y, k.Z}, {-1, 0, 0}},
              {{k.X - kRayReach, k.Y, k.Z}, {1, 0, 0}},
              {{k.X, k.Y - kRayReach, k.Z}, {0, 1, 0}}};
  // Going through the click handler gives these points the same surface correction as picked ones.
  // A ray that adds no point leaves the count below three, so AllSet is checked again by count and
  // not assumed.
  for (const auto& ray : rays) ProfileMouseDown(mbLeft, TShiftState{ssLeft}, ray.From, ray.Direction);
  if (ProfileSpline.PointCount > 2) ProfileSpline.AllSet = true;
}

bool TP2DSliceSection::SnapToSections(const TVector3f& P, TVector3f& Q) const {
  TSysSpline* spline = nullptr;
  TSysVertex* v = nullptr;
  float dist = 0;
  ClosestPointOnSplineList(Sections, P, spline, v, dist, Q);
  // Without a spline Q holds no section point, so callers use it only after true.
  return spline != nullptr;
}

bool TP2DSliceSection::MeasureDown(const TVector3f& P, float GrabDistance) {
  TSysVertex* nearest = nullptr;
  // Starting at GrabDistance makes one comparison serve both the limit and the search for the
  // nearest. With a limit of 5 and points at 3 and 4 the one at 3 is grabbed; a point at exactly 5
  // is not.
  float best = GrabDistance;
  for (TSysVertex* v : MeasureSpline.Points()) {
    const float d = VectorDistance3f(v->Position(), P);
    if (d < best) {
      best = d;
      nearest = v;
    }
  }
  if (nearest != nullptr) {
    FDragged = nearest;
    // Remembered so that the point does not jump to the cursor: grabbed at (10, 2) while lying at
    // (9, 2), it keeps an offset of (1, 0), which MeasureMove subtracts before snapping.
    FGrabOffset = VectorSub3f(P, nearest->Position());
    FDragged->VertexColor = kMeasureGrabbed;
    return true;
  }
  if (MeasureSpline.PointCount >= 2) return false;
  TVector3f q;
  if (!SnapToSections(P, q)) return false;
  MeasureSpline.AddPoint(q)->VertexColor = kMeasureResting;
  return true;
}

bool TP2DSliceSection::MeasureMove(const TVector3f& P) {
  if (FDragged == nullptr) return false;
  TVector3f q;
  // With no section to snap to, the point stays put and the drag remains active.
  if (!SnapToSections(VectorSub3f(P, FGrabOffset), q)) return false;
  FDragged->SetPosition(q);
  return true;
}

bool TP2DSliceSection::MeasureUp() {
  if (FDragged == nullptr) return false;
  FDragged->VertexColor = kMeasureResting;
  FDragged = nullptr;
  return true;
}

void TP2DSliceSection::ClearMeasure() {
  // Dropped first, because it points at a vertex of the spline that is cleared next.
  FDragged = nullptr;
  MeasureSpline.Clear();
  MeasureSpline.AllSet = false;
}

float TP2DSliceSection::MeasureDistance() const {
  if (MeasureSpline.PointCount < 2) return 0;
  // The straight distance between the points, not the length along the section.
  return VectorDistance3f(MeasureSpline.FirstPoint->Position(), MeasureSpline.LastPoint->Position());
}

void TP2DSliceSection::SaveSections(const std::string& FileName, float Scaling) const {
  if (!HasSection()) return;
  // Scaling works on a copy, so the shown sections and the measuring points on them keep their
  // size.
  TSysSplineList copy;
  copy.Assign(Sections, /*CopyModels=*/false);
  ScaleSplines(copy, Scaling);
  SaveSplineListToDXF2D(FileName, &copy, nullptr);
}

// ---------------------------------------------------------------------------
// The shown model nodes

std::vector<TFeatureTreeItem*> ShownModelNodes(const TFeatureTree& Tree) {
  std::vector<TFeatureTreeItem*> nodes;
  for (TFeatureTreeItem* item = Tree.GetFirst(); item != nullptr; item = item->GetNext()) {
    const int32_t kind = item->GetImageIndex();
    if (kind != afPModel && kind != afPModelFeature) continue;
    IFeatureInterface* f = GetFeatureInterface(item->GetData());
    if (f == nullptr || !f->GetVisible()) continue;
    // Only the direct parent is asked; the expansion of nodes further up plays no part.
    if (item->GetParent() != nullptr && !item->GetParent()->GetExpanded()) continue;
    nodes.push_back(item);
  }
  return nodes;
}

std::vector<TSysModel*> ShownModels(TAssemblyForm& Document, const TFeatureTree& Tree) {
  std::vector<TSysModel*> models;
  for (TFeatureTreeItem* item : ShownModelNodes(Tree))
    if (TSysModel* model = Document.GetItemModel(item)) models.push_back(model);
  return models;
}

int32_t ShownModelStamp(TAssemblyForm& Document, const TFeatureTree& Tree) {
  int64_t stamp = 0;
  for (TFeatureTreeItem* item : ShownModelNodes(Tree)) {
    const TSysModel* model = Document.GetItemModel(item);
    // Two nodes at indexes 0 and 1 with 100 and 50 vertices give 151. A node without a model still
    // adds its index.
    stamp += (model != nullptr ? model->Vertices.Count : 0) + item->Index();
  }
  // The stamp only has to change with the nodes; it wraps like the
  // 32-bit sum it stands for.
  return static_cast<int32_t>(static_cast<uint32_t>(stamp));
}
