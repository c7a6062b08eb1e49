// Spline and polyline conversions, polyline smoothing and nearest points on
// sketches.

#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/curves/qeSplineUtilUnit.h"

std::unique_ptr<TSysSpline> PolyLineToSpline(const T2DPrimitivePolyLine& PolyLine) {
  auto spline = std::make_unique<TSysSpline>();
  CopyPolyLineToSpline(PolyLine, *spline);
  return spline;
}

void CopyPolyLineToSpline(const T2DPrimitivePolyLine& PolyLine, TSysSpline& Spline) {
  // The old points go first, so that a spline in use ends up with the polyline's points alone; its
  // other properties are not touched here.
  Spline.Clear();
  for (const TVector3f& p : PolyLine.Points()) Spline.AddPoint(FlattenToXY(p));
  Spline.SetClosed(PolyLine.GetClosed());
}

void SplineToPolyLine(const TSysSpline& Spline, T2DPrimitivePolyLine& PolyLine) {
  PolyLine.ClearPoints();
  // The polyline counts as unfinished while it is filled; completeness is judged again at the end,
  // once the points and the closed flag are both in place.
  PolyLine.UpdateCompleteness(/*Allow=*/false);
  // A point outside the area is dropped, so the index of a polyline point need not match its index
  // in the spline.
  for (const TSysVertex* v : Spline.Points()) PolyLine.AddPoint2D({v->X, v->Y});
  PolyLine.SetClosed(Spline.GetClosed());
  PolyLine.UpdateCompleteness(/*Allow=*/true);
}

std::unique_ptr<T2DPrimitivePolyLine> SplineToNewPolyLine(const TSysSpline& Spline, TColor Colour, int32_t BandWidth,
                                                          int32_t DrawLineWidth, int32_t AreaWidth, int32_t AreaHeight,
                                                          bool ThinLine, bool OutlineOnly) {
  auto polyLine = std::make_unique<T2DPrimitivePolyLine>();
  polyLine->Colour = Colour;
  polyLine->SetLineWidth(static_cast<float>(BandWidth));
  polyLine->SetDrawLineWidth(static_cast<float>(DrawLineWidth));
  polyLine->SetAreaWidth(static_cast<float>(AreaWidth));
  polyLine->SetAreaHeight(static_cast<float>(AreaHeight));
  polyLine->SetThinLine(ThinLine);
  polyLine->SetOutlineOnly(OutlineOnly);
  SplineToPolyLine(Spline, *polyLine);
  return polyLine;
}

void SmoothPolyLineCatmullRom(T2DPrimitivePolyLine& PolyLine, float Spacing) {
  // The curve needs two control points; fewer leave nothing to smooth.
  if (PolyLine.PointCount() < 2) return;
  TqeCatmullRomSpline curve;
  for (const TVector3f& p : PolyLine.Points()) curve.AddControlPoint(FlattenToXY(p));
  curve.SetClosed(PolyLine.GetClosed());
  TSysVertexObjectList samples{true};
  float length = 0;
  // The curve is sampled to the end before ClearPoints below, because the polyline's points are
  // its input. The length is an output that nothing here reads.
  curve.Evaluate(length, samples, Spacing);
  PolyLine.ClearPoints();
  PolyLine.UpdateCompleteness(/*Allow=*/false);
  for (int32_t i = 0; i < samples.Count(); ++i) PolyLine.AddPoint(samples.Get(i)->Position());
  PolyLine.UpdateCompleteness(/*Allow=*/true);
}

void ClosestPointOnPolyLine(const T2DPrimitivePolyLine& PolyLine, const TVector2f& P, float& Distance, TVector2f& Q) {
  Q = {0, 0};
  // Distances are compared as squares, and 1000000 is the square of the 1000 that is reported when
  // no segment comes nearer.
  float best = 1000000;
  const std::vector<TVector3f>& points = PolyLine.Points();
  const size_t n = points.size();
  const TVector3f p{P.X, P.Y, 0};
  // Tries one segment: for P (3, 4) and the segment (0, 0) to (10, 0) the foot is (3, 0) and d is
  // 16, which ends as Distance 4 if nothing is nearer.
  auto tryFoot = [&](const TVector3f& a, const TVector3f& b) {
    TVector3f foot;
    ProjectPointOnSegment(FlattenToXY(a), FlattenToXY(b), p, foot);
    const float d = VectorSqrDistance3f(foot, p);
    if (d < best) {
      best = d;
      Q = Vector3To2(foot);
    }
  };
  // Written as i + 1 < n because n is unsigned: n - 1 would wrap round for an empty polyline.
  for (size_t i = 0; i + 1 < n; ++i) tryFoot(points[i], points[i + 1]);
  // Snapping must reach the side that closes the outline as well.
  if (PolyLine.GetClosed() && n >= 3) tryFoot(points[n - 1], points[0]);
  Distance = std::sqrt(best);
}

namespace {

// A strictly nearer candidate replaces the best so far.
void KeepNearer(float D, const TVector2f& Q, float& Best, TVector2f& BestQ) {
  if (D < Best) {
    Best = D;
    BestQ = Q;
  }
}

}  // namespace

void ClosestPointOnSketch(const TSysSketch& Sketch, const TVector2f& P, float& Distance, TVector2f& Q) {
  Distance = 10000;
  Q = {0, 0};
  if (!Sketch.SketchPrimitives) return;
  for (const T2DPrimitive* p : *Sketch.SketchPrimitives) {
    // The cast also accepts derived classes, so a T2DPrimitiveSubdividedPolyline takes part with
    // the points it is edited through, not with its smoothed copy.
    const auto* polyLine = dynamic_cast<const T2DPrimitivePolyLine*>(p);
    if (!polyLine) continue;
    float d;
    TVector2f q;
    ClosestPointOnPolyLine(*polyLine, P, d, q);
    KeepNearer(d, q, Distance, Q);
  }
}

void ClosestPointOnSketchesEx(const TSysSketchList& Sketches, const TVector2f& P, float& Distance, TVector2f& Q) {
  Distance = 10000;
  Q = {0, 0};
  for (const TSysSketch* s : Sketches) {
    float d;
    TVector2f q;
    ClosestPointOnSketch(*s, P, d, q);
    // A sketch without polylines answers 10000, which is not below the starting Distance, so it
    // cannot displace a result or the default.
    KeepNearer(d, q, Distance, Q);
  }
}

void ClosestPointOnSketches(const TSysSketchList& Sketches, const TVector2f& P, TVector2f& Q) {
  float d;
  ClosestPointOnSketchesEx(Sketches, P, d, Q);
}
