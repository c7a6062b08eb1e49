/*
 * Measures a model's upper and lower outline, prepares the curves that describe a bend along Y,
 * and applies them to vertices and spline points. The contours turn a point's Y into a height
 * fraction at its X, and that fraction blends the top and bottom offsets. All five curves share
 * one TLastTwistCurves and must be solved before TwistedY reads them. TwistModel overwrites the
 * geometry in place, so contours measured before it describe the unbent shape.
 */
#include "lasts/LastTwistUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

// Both end planes count, so they span 74 intervals. With six added end points a contour holds at
// most 81 points, below the 100 that TSpline2D accepts.
constexpr int32_t kTwistPlanes = 75;
constexpr int32_t kTwistSampleStep = 10;
constexpr float kTwistDragGap = 0.01f;

}  // namespace

TSpline2D* TLastTwistCurves::OffsetCurve(int32_t Index) {
  switch (Index) {
    case 0:
      return &TopOffsetCurve;
    case 1:
      return &BottomOffsetCurve;
    case 2:
      return &CommonOffsetCurve;
    default:
      return nullptr;
  }
}

float TwistedY(const TLastTwistCurves& Curves, float X, float Y) {
  const float b = Curves.BottomContour.Evaluate(X);
  const float h = Curves.TopContour.Evaluate(X) - b;
  const float t = h > 0 ? (Y - b) / h : 0.0f;
  // With b = 2, h = 4 and Y = 3, t is 0.25; offsets of 1 at the top, 0.4 at the bottom and 0.1 in
  // common give 3 + 0.25 + 0.3 + 0.1 = 3.65.
  return Y + Curves.TopOffsetCurve.Evaluate(X) * t + Curves.BottomOffsetCurve.Evaluate(X) * (1 - t) +
         Curves.CommonOffsetCurve.Evaluate(X);
}

void TwistModel(TSysModel& Model, const TLastTwistCurves& Curves) {
  if (Curves.BottomOffsetCurve.Count() == 0) return;
  for (TSysVertex* v : Model.Vertices) v->Y = TwistedY(Curves, v->X, v->Y);
  Model.Facets.MarkSearchCubeStale();
  Model.Vertices.FreeSearchCube();
  for (TSysSpline* s : *Model.Splines) {
    for (TSysVertex* p : s->Points()) p->Y = TwistedY(Curves, p->X, p->Y);
    s->Invalidate();
  }
  Model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

void GenerateTwistOffsets(TLastTwistCurves& Curves, float MinX, float MaxX) {
  const float d = MaxX - MinX;
  for (TSpline2D* c : {&Curves.TopOffsetCurve, &Curves.BottomOffsetCurve, &Curves.CommonOffsetCurve}) {
    c->Clear();
    // MinX 0 and MaxX 6 put the points at -2 to 8, two steps past either end.
    for (int32_t i = -2; i <= 8; ++i) c->Add(MinX + float(i) * d / 6, 0);
    c->Solve();
  }
}

void BuildTwistContours(TSysModel& Model, TLastTwistCurves& Curves) {
  Curves.TopContour.Clear();
  Curves.BottomContour.Clear();
  if (Model.Vertices.Count == 0) return;
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  float x0, x1, y0, y1, z0, z1;
  Model.GetBounds(x0, x1, y0, y1, z0, z1);
  const float w = (x1 - x0) / float(kTwistPlanes - 1);
  if (!(w > 0)) return;
  bool any = false;
  float b0 = 0, b1 = 0;
  for (int32_t i = 0; i < kTwistPlanes; ++i) {
    const float x = x0 + float(i) * w;
    std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(&Model, {x, 0, 0}, {1, 0, 0}));
    float top = -1e30f, bottom = 1e30f;
    bool cut = false;
    if (layer)
      for (const TvoSlice* s : *layer)
        for (const TvoSliceVertex* p : *s) {
          top = std::max(top, p->Position.Y);
          bottom = std::min(bottom, p->Position.Y);
          cut = true;
        }
    // A plane that misses the model adds no point, so the sentinel values of top and bottom never
    // reach the curves.
    if (!cut) continue;
    Curves.TopContour.Add(x, top);
    Curves.BottomContour.Add(x, bottom);
    if (!any) b0 = bottom;
    b1 = bottom;
    any = true;
  }
  if (!any) return;
  for (TSpline2D* c : {&Curves.TopContour, &Curves.BottomContour}) {
    // Both contours get the same values here, so the outline height falls to 0 outside the model.
    // Add sorts by X, which makes the descending order harmless.
    for (float k : {1.0f, 2.0f, 3.0f}) c->Add(x0 - k * w, b0);
    for (float k : {1.0f, 2.0f, 4.0f}) c->Add(x1 + k * w, b1);
    c->Solve();
  }
}

int32_t SharpestTurnIndex(const TSysSpline& Spline) {
  if (Spline.PointCount < 4) return -1;
  std::vector<TVector3f> p;
  for (const TSysVertex* v : Spline.Points()) p.push_back(v->Position());
  float best = 1000;
  int32_t at = -1;
  for (size_t k = 1; k + 1 < p.size(); ++k) {
    const float turn =
        VectorDot3f(VectorNormalize3f(VectorSub3f(p[k], p[k - 1])), VectorNormalize3f(VectorSub3f(p[k + 1], p[k])));
    // A straight run gives 1, a right angle 0 and a reversal -1, so the start value of 1000 loses
    // to the first interior point.
    if (turn < best) {
      best = turn;
      at = int32_t(k);
    }
  }
  return at;
}

void SampleTwistHeelStandard(TLastTwistCurves& Curves, const TSysSpline& Spline, int32_t Heel) {
  std::vector<TVector3f> p;
  for (const TSysVertex* v : Spline.Points()) p.push_back(v->Position());
  Curves.BottomOffsetCurve.Clear();
  int32_t counted = 0;
  // Heel 25 picks points 16 and 6. A Heel below 9 picks none, and TwistModel then leaves the model
  // alone.
  for (int32_t k = std::min<int32_t>(Heel, int32_t(p.size()) - 1); k >= 0; --k)
    if (++counted % kTwistSampleStep == 0) Curves.BottomOffsetCurve.Add(p[size_t(k)].X, p[size_t(k)].Y);
  Curves.BottomOffsetCurve.Solve();
}

float ClampTwistDragX(const TSpline2D& Curve, int32_t Index, float X) {
  const TSpline2DControlPoint* self = Curve.Point(Index);
  if (!self) return X;
  const TSpline2DControlPoint* prev = Curve.Point(Index - 1);
  const TSpline2DControlPoint* next = Curve.Point(Index + 1);
  const float lo = prev ? prev->X : -1e30f, hi = next ? next->X : 1e30f;
  // With one neighbour the margin is taken from the gap to it.
  const float gap = prev && next ? hi - lo : prev ? self->X - lo : next ? hi - self->X : 0.0f;
  // Neighbours at 10 and 20 give a margin of 0.1, so X stays within 10.1 to 19.9.
  const float margin = std::max(gap * kTwistDragGap, 1e-5f);
  if (prev && X < lo + margin) X = lo + margin;
  if (next && X > hi - margin) X = hi - margin;
  return X;
}
