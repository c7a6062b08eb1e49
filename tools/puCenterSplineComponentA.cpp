/*
 * Runs the inherited centre-line trace, lays a smooth curve through its points and stores samples
 * that position queries then index by arc length. Execute must succeed before GetPointAndDirection
 * has samples of the current trace.
 */
#include "tools/puCenterSplineComponentA.h"

#include <cmath>

#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TpuCenterSplineComponentA);

int32_t TpuCenterSplineComponentA::Execute() {
  int32_t result = TpuExtractCenterLineComponentB::Execute();
  if (result == 0) {
    try {
      TqeCatmullRomSpline curve;
      curve.SetAutoEndPoints(true);
      for (int32_t i = 0; i < CentreCount; ++i) curve.AddControlPoint(CentrePoints[i]);
      // Samples of an earlier run are dropped first, so a repeated Execute does not append to
      // them.
      Samples.Clear();
      CurveLength = 0;
      curve.Evaluate(CurveLength, Samples, SampleStep);
    } catch (const std::exception& e) {
      MessageText = e.what();
      result = -1;
    }
  }
  if (OModel)
    for (TSysFacet* f : OModel->Facets) f->Flags &= ~1u;
  return result;
}

void TpuCenterSplineComponentA::GetPointAndDirection(float D, TVector3f& Point, TVector3f& Direction) const {
  const int32_t count = Samples.Count();
  if (count < 2) throw Exception("SplineList is empty in CenterSplineComponentA");
  int32_t i = 0;
  // With a step of 0.01, D 0.257 gives 25.7 and so sample 26.
  if (D >= 0 && D < CurveLength - SampleStep && SampleStep > 0)
    i = static_cast<int32_t>(std::nearbyint(D / SampleStep));
  // Rounding near the end could reach the last sample, which has no successor.
  i = std::min(i, count - 2);
  Point = Samples.Get(i)->Position();
  Direction = VectorNormalize3f(VectorSub3f(Samples.Get(i + 1)->Position(), Point));
}
