/*
 * Cuts a model with a plane and leaves the section as a sketch on the output. Press fills
 * ControlPoints one by one and, once three are placed, starts a drag that Drag continues until
 * Release or ForgetPoints ends it. Plane builds the cutting plane from those points or from the
 * model's extent in x, and Run hands it to Intersection. Selection and ControlPoints run in step
 * by index, and Selection's count is the number of points placed.
 */
#include "editing/OPlaneSketchOperationUnit.h"

#include <algorithm>
#include <cmath>

#include "editing/BallPickingUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"

namespace {

// Within 0.5 of the ray a placed point is grabbed.
constexpr float kGrabRadius = 0.5f;

}  // namespace

TSketchPlane SweptXPlane(const TSysModel& model, int32_t scroll) {
  float lo = 0, hi = 0;
  bool any = false;
  for (const TSysVertex* v : model.Vertices) {
    // The first vertex seeds both bounds, so a model wholly on one side of x = 0 is not stretched
    // to it. With x from 10 to 50, scroll 25 gives 10 + 40 * 25 / 100 = 20.
    lo = any ? std::min(lo, v->X) : v->X;
    hi = any ? std::max(hi, v->X) : v->X;
    any = true;
  }
  TSketchPlane plane;
  plane.Exists = true;
  plane.Point = {lo + (hi - lo) * static_cast<float>(scroll) / 100.0f, 0, 0};
  plane.Normal = {1, 0, 0};
  plane.XAxis = {0, 0, 1};
  return plane;
}

TSketchPlane ThreePointPlane(const TVector3f& p1, const TVector3f& p2, const TVector3f& p3, int32_t scroll) {
  TSketchPlane plane;
  plane.Exists = true;
  const TVector3f a = VectorSub3f(p1, p2), b = VectorSub3f(p1, p3);
  const TVector3f cross = VectorCross3f(a, b);
  // The normalisation would give points on one line the normal (1, 0, 0):
  // such points span no plane, and a zero normal makes no section.
  const float length = VectorLength3f(cross);
  // The cross product's length is |a| |b| times the sine of their angle, so the limit tests the
  // angle alone, whatever the model's scale. Two equal points give 0 > 0, which fails and leaves
  // the normal zero.
  if (length > 1e-6f * VectorLength3f(a) * VectorLength3f(b)) plane.Normal = VectorScale3f(cross, 1.0f / length);
  const TVector3f centroid = VectorScale3f(VectorAdd3f(VectorAdd3f(p1, p2), p3), 0.33333334f);
  // Scroll 50 is the centroid itself, 60 lies ten units along the normal.
  plane.Point = VectorAdd3f(centroid, VectorScale3f(plane.Normal, static_cast<float>(scroll - 50)));
  plane.XAxis = VectorNormalize3f(a);
  return plane;
}

TOPlaneSketchOperation::TOPlaneSketchOperation() {
  Intersection.Selection = false;
  Intersection.LineWidth = 0.3f;
  Selection.Selection = false;
  Selection.GridSize = 0.25f;
  Selection.SelectBothVerticesAndFacets = false;
}

TSketchPlane TOPlaneSketchOperation::Plane(const TSysModel& output, const TPlaneSketchSettings& settings) const {
  if (settings.XYPlane) return SweptXPlane(output, settings.Scroll);
  if (PlacedCount() < 3) return {};
  return ThreePointPlane(ControlPoints[0], ControlPoints[1], ControlPoints[2], settings.Scroll);
}

void TOPlaneSketchOperation::ShowGrids(TSysModel& output, bool show) {
  for (TSysSketch* s : *output.Sketches) s->ShowGrid = show;
}

void TOPlaneSketchOperation::Run(TSysModel* input, TSysModel& output, const TPlaneSketchSettings& settings) {
  // The swept plane's extent is the model's that the section is made of.
  const TSketchPlane plane = Plane(input && settings.XYPlane ? *input : output, settings);
  if (plane.Exists) {
    Intersection.IModel = input;
    Intersection.OModel = &output;
    Intersection.SetXAxis(plane.XAxis);
    Intersection.SetPlanePoint(plane.Point);
    Intersection.SetPlaneNormal(plane.Normal);
    Intersection.MaxDeviation = settings.MaxDeviation;
    Intersection.Execute();
  } else if (input && input != &output) {
    output.Assign(*input);
  }
  // Comes last so that the sketch just made gets the grid setting too.
  ShowGrids(output, settings.DrawGrid);
}

bool TOPlaneSketchOperation::Press(TSysModel& output, const TVector3f& origin, const TVector3f& direction) {
  Selection.IModel = nullptr;
  Selection.OModel = &output;
  if (PlacedCount() < 3) {
    TssaSelectionPtr* op = Selection.MarkClosest(/*Unselect=*/true, origin, direction, ssaef_Facets);
    const TssaClosestSelection* hit = op ? op->DataAs<TssaClosestSelection>() : nullptr;
    // A press beside the model places no point.
    if (!hit || !hit->Found) {
      // MarkClosest has already appended its entry; left there it would count as a placed point
      // with no position in ControlPoints.
      if (op) Selection.DeleteLast();
      return false;
    }
    ControlPoints[PlacedCount() - 1] = hit->HitPoint;
    return true;
  }
  const int32_t found = BallNearRay(
      3,
      [this](int32_t i) -> const TssaClosestSelection* {
        TssaSelectionPtr* op = Selection.GetSelection(i);
        return op ? op->DataAs<TssaClosestSelection>() : nullptr;
      },
      origin, direction, kGrabRadius);
  if (found < 0) return false;
  DraggedPoint = found;
  DragOffset = {0, 0, 0};
  // The offset leads from where the ray meets the surface to the point's centre: a hit at x = 1.0
  // for a point at x = 1.2 gives 0.2, so the first Drag does not make the point jump. Without a
  // hit it stays zero.
  if (output.Facets.Count > 0)
    if (TSysFacet* f = output.Facets.PickFacet(origin, direction, 0, /*ForwardOnly=*/true)) {
      TVector3f surface;
      if (LineTriangleIntersect3f(origin, direction, f->Vertex[0]->Position(), f->Vertex[1]->Position(),
                                  f->Vertex[2]->Position(), surface))
        DragOffset = VectorSub3f(ControlPoints[found], surface);
    }
  return true;
}

bool TOPlaneSketchOperation::Drag(TSysModel& output, const TVector3f& origin, const TVector3f& direction) {
  if (DraggedPoint < 0) return false;
  TssaSelectionPtr* op = Selection.GetSelection(DraggedPoint);
  TssaClosestSelection* ball = op ? op->DataAs<TssaClosestSelection>() : nullptr;
  if (ball && MoveBallAlongRay(*ball, output, VectorAdd3f(origin, DragOffset), direction))
    ControlPoints[DraggedPoint] = ball->HitPoint;
  return true;
}

void TOPlaneSketchOperation::ForgetPoints() {
  Selection.ClearSelections();
  DraggedPoint = -1;
}
