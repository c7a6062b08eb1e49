/*
 * Measures how flat or how straight the selected vertices of a model lie. Execute runs the
 * measurement that MeasureMethod names; it collects the vertices, hands them to MeanOverPoints
 * with its own error term and stores the mean in the member its getter returns. A run refreshes
 * only the chosen measure.
 */
#include "inspection/ecMeasure3DComponentA.h"

#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/lyPCAUnit.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TecMeasure3DComponentA);

TecMeasure3DComponentA::TecMeasure3DComponentA(TComponent* Owner) : TInformationComponent(Owner) {}

TecMeasure3DComponentA::~TecMeasure3DComponentA() = default;

int32_t TecMeasure3DComponentA::Execute() {
  if (!Model) {
    MessageText = "OModel = nil";
    return -1;
  }
  switch (MeasureMethod) {
    case mmPlaneFlatnessSelected:
      MeasurePlaneFlatness();
      break;
    case mmLineStraightnessSelected:
      MeasureLineStraightness();
      break;
    case mmConcentricity:
      break;
  }
  return 0;
}

void TecMeasure3DComponentA::CollectSelected(TList& List) const {
  if (!Model) return;
  for (TSysVertex* v : Model->Vertices)
    if (v->Flags & vfSelected) List.Add(v);
}

namespace {

// The PCA of the points in single precision, then the sum of Term(P - M,
// axes) over them, divided by their number when there are at least two.
template <class Term>
float MeanOverPoints(const TList& points, Term term) {
  TVector3f centre{}, a1{}, a2{}, a3{};
  float e1 = 0, e2 = 0, e3 = 0;
  CalcPCAOfPoints(points, centre, e1, e2, e3, a1, a2, a3, false);
  float sum = 0;
  for (void* item : points) sum += term(VectorSub3f(static_cast<TSysVertex*>(item)->Position(), centre), a1, a3);
  const int32_t n = points.Count();
  // Without points the sum is 0 and is returned undivided, which avoids 0 / 0.
  return n >= 2 ? sum / static_cast<float>(n) : sum;
}

}  // namespace

void TecMeasure3DComponentA::MeasurePlaneFlatness() {
  PlaneFlatness_ = 0;
  TList points;
  CollectSelected(points);
  PlaneFlatness_ = MeanOverPoints(points, [](const TVector3f& d, const TVector3f&, const TVector3f& leastSpread) {
    // With the unit normal (0, 0, 1), d = (3, 4, -2) counts as 2, whichever side it lies on.
    return std::fabs(VectorDot3f(d, leastSpread));
  });
}

void TecMeasure3DComponentA::MeasureLineStraightness() {
  LineStraightness_ = 0;
  TList points;
  CollectSelected(points);
  LineStraightness_ = MeanOverPoints(points, [](const TVector3f& d, const TVector3f& largestSpread, const TVector3f&) {
    // For a unit axis the cross product is as long as the distance from the line: axis (1, 0, 0)
    // and d = (5, 3, 4) give c = (0, -4, 3) and 25.
    const TVector3f c = VectorCross3f(largestSpread, d);
    return VectorDot3f(c, c);
  });
}
