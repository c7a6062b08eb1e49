#pragma once
// The centre line of a tube as a smooth curve: the traced centre points get
// a Catmull-Rom curve, sampled densely, that answers the point and the
// direction at a given arc length from the tip.

#include <cstdint>

#include "model/curves/qeSplineUtilUnit.h"
#include "tools/puExtractCenterLineComponentB.h"

class TpuCenterSplineComponentA : public TpuExtractCenterLineComponentB {
  WB_CLASS(TpuCenterSplineComponentA, TpuExtractCenterLineComponentB)
  TpuCenterSplineComponentA() = default;

  // The trace; after a successful one the curve is sampled. Facet flag bit 0
  // of the model is cleared in every case.
  int32_t Execute() override;

  // The sample nearest to arc length D and the direction to the next one;
  // a length below 0 or within one step of the end answers the first
  // sample. Raises with fewer than two samples.
  void GetPointAndDirection(float D, TVector3f& Point, TVector3f& Direction) const;

  // Owned samples of the curve, SampleStep apart along it.
  TSysVertexObjectList Samples{true};
  float CurveLength = 0;
  float SampleStep = 0.01f;
};
