/*
 * Walks the first curves at a fixed spacing, finds the nearest point of the second curves at each
 * stop and turns stops into coloured lines of a new sketch. WalkCurves does the stepping and hands
 * each position to a lambda, which is where the two Create functions differ. The whisker lambda
 * drops unsuitable stops, while the distance-line lambda keeps each one and carries the previous
 * position between visits, so it relies on visits arriving in curve order.
 */
#include "inspection/SliceDistanceSketchUnit.h"

#include <cmath>
#include <functional>
#include <memory>

#include "foundation/math/ColorScaleUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niUtilUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"

namespace {

constexpr float kSketchSize = 10000;
constexpr float kTiny = 1e-6f;

std::unique_ptr<TSysSketch> NewSketch() {
  auto sketch = std::make_unique<TSysSketch>();
  sketch->SetWidth(kSketchSize);
  sketch->SetHeight(kSketchSize);
  return sketch;
}

uint32_t DistanceColour(int32_t steps, float d, float tolerance, float max) {
  return ColorScaleStepped(steps, kSliceDistanceAboveColour, kSliceDistanceBelowColour, 0,
                           kSliceDistanceToleranceColour, d, tolerance, max);
}

void AddLine(TSysSketch& sketch, const TVector3f& a, const TVector3f& b, uint32_t colour) {
  auto line = std::make_unique<T2DPrimitivePolyLine>();
  line->SetAreaWidth(kSketchSize);
  line->SetAreaHeight(kSketchSize);
  line->AddPoint({a.X, a.Y, 0});
  line->AddPoint({b.X, b.Y, 0});
  line->Colour = colour;
  line->UpdateCompleteness(true);
  sketch.SketchPrimitives->Add(std::move(line));
}

// Calls Visit(Q, segment start, segment end) at the first point of every
// spline of more than one point and then every Step along it. The walk of a
// closed spline would go round for ever, so it ends after one length.
void WalkCurves(const TSysSplineList& curves, float step,
                const std::function<void(bool first, const TVector3f& q, TSysVertex* v, TSysVertex* next)>& visit) {
  // Written as a negation so that a NaN step is refused as well as zero and negative ones.
  if (!(step > 0)) return;
  for (TSysSpline* spline : curves) {
    if (spline->PointCount <= 1 || !spline->FirstPoint) continue;
    const double length = SplineLength(*spline);  // control polygon, closing segment included
    TVector3f q = spline->FirstPoint->Position();
    TSysVertex* v = spline->FirstPoint;
    TSysVertex* next = spline->NextPoint(v);
    visit(true, q, v, next);
    double walked = 0;
    while (AdvanceAlongSpline(*spline, q, v, step, next)) {
      walked += step;
      // With a length of 10 and a step of 3 the visits fall at 0, 3, 6 and 9; the advance to 12
      // ends the walk unvisited.
      if (walked > length) break;
      visit(false, q, v, next);
    }
  }
}

bool Nearest(const TSysSplineList& curves, const TVector3f& q, TVector3f& r) {
  TSysSpline* spline = nullptr;
  TSysVertex* v = nullptr;
  float dist = 0;
  ClosestPointOnSplineList(curves, q, spline, v, dist, r);
  return spline != nullptr;
}

}  // namespace

TSysSketch* CreateWhiskerSketch(const TSysSplineList& CurvesA, const TSysSplineList& CurvesB, int32_t Steps, float Max,
                                float Tolerance, float Scale, float Step) {
  std::unique_ptr<TSysSketch> sketch = NewSketch();
  WalkCurves(CurvesA, Step, [&](bool, const TVector3f& q, TSysVertex* v, TSysVertex* next) {
    if (!v || !next) return;
    const TVector3f dir = VectorSub3f(next->Position(), v->Position());
    if (VectorLength3f(dir) < kTiny) return;
    const TVector3f n = VectorNormalize3f(VectorCross3f(dir, {0, 0, 1}));
    TVector3f r{};
    if (!Nearest(CurvesB, q, r)) return;
    // Points from the nearest point to q, so a positive Scale draws the whisker away from the
    // second curves and a negative one towards them.
    const TVector3f qr = VectorSub3f(q, r);
    const float d = VectorLength3f(qr);
    if (d <= kTiny || d >= 2 * Max) return;
    const TVector3f w = VectorScale3f(qr, 1 / d);
    // The sign of n depends on the walking direction, hence the absolute value; 0.7 admits about
    // 45 degrees either side of the normal.
    if (std::fabs(VectorDot3f(n, w)) <= 0.7f) return;
    // With Max 2 and Scale 10, d = 0.5 gives a length of 5, d = 3 is held at 20, and d = 4 was
    // already dropped above.
    const TVector3f whisker = d < Max ? VectorScale3f(qr, Scale) : VectorScale3f(w, Max * Scale);
    AddLine(*sketch, q, VectorAdd3f(q, whisker), DistanceColour(Steps, d, Tolerance, Max));
  });
  return sketch.release();
}

TSysSketch* CreateDistanceLineSketch(const TSysSplineList& CurvesA, const TSysSplineList& CurvesB, int32_t Steps,
                                     float Max, float Tolerance, float Step) {
  std::unique_ptr<TSysSketch> sketch = NewSketch();
  TVector3f previous{};
  WalkCurves(CurvesA, Step, [&](bool first, const TVector3f& q, TSysVertex*, TSysVertex*) {
    // Restarts at each spline; otherwise a line would join the end of one curve to the start of
    // the next.
    if (first) previous = q;
    TVector3f r{};
    // Without a nearest point the segment is still drawn, coloured as very far away, so the copy
    // of the curve has no holes.
    const float d = Nearest(CurvesB, q, r) ? VectorDistance3f(q, r) : 100000.0f;
    AddLine(*sketch, previous, q, DistanceColour(Steps, d, Tolerance, Max));
    previous = q;
  });
  return sketch.release();
}
