#pragma once
// Tracing the centre line of a tube-like part of a closed mesh (the canal of
// an ear impression): from the tip it steps along the tube, turns its
// direction until the wall around it is symmetric and centres each point in
// the wall's cross-section. The result is a chain of centre points with a
// direction and a radius each, and the ends of the straight axis that fits
// them best.
//
// Set OModel (and IModel to work on a copy of it), StartPoint near the tip
// with StartDirection pointing towards it (or Auto off and StartPoint on the
// surface where the line starts), then Execute.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TSysFacet;
class TSysModel;

class TpuExtractCenterLineComponentB : public TOperationComponent {
  WB_CLASS(TpuExtractCenterLineComponentB, TOperationComponent)
  TpuExtractCenterLineComponentB() = default;

  // 0; 1 with "cannot operate on point clouds" for vertices without facets;
  // -1 with "OModel = nil" or with the reason the trace failed.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  void SetStartPoint(const TVector3f& P) { StartPoint = P; }
  void SetStartDirection(const TVector3f& D) { StartDirection = D; }
  void SetStopRadiusFactor(float F) { StopRadiusFactor = F; }
  void SetStepLength(float L) { StepLength = L; }

  TVector3f StartPoint{0, 15, 0};
  TVector3f StartDirection{0, 1, 0};
  // Start at the tip found from StartPoint and trim the first points; off:
  // start at the surface point nearest to StartPoint.
  bool Auto = true;
  float StepLength = 2.0f;
  // The centring iteration ends when a point moves less than this.
  float Tolerance = 0.01f;
  // The trace ends at a radius above this factor times the mean so far.
  float StopRadiusFactor = 2.5f;
  float StopLength = 1e6f;
  // The centre point that the automatic start keeps as the first traced one.
  int32_t StartTrim = 3;
  // Vertex flag bits cleared before and after a run.
  uint8_t VertexFlagMask = 1;

  // Results: CentreCount valid entries, from the tip inwards. The radius is
  // the distance to the nearest wall facet's centroid, 0 for the first.
  std::vector<TVector3f> CentrePoints;
  std::vector<TVector3f> Directions;
  std::vector<float> Radii;
  int32_t CentreCount = 0;
  TVector3f AxisEnd1{0, 0, 0};
  TVector3f AxisEnd2{0, 0, 0};

 protected:
  void Trace(TSysModel& model, TSysFacet* start);
  // Turns D until the wall seen from P along eight directions across it
  // leans alike on opposite sides; false when a direction misses the wall.
  bool AlignDirection(TSysModel& model, const TVector3f& P, TVector3f& D) const;
  // Moves point K to the middle of the wall's section through it.
  bool FitCentre(TSysModel& model, int32_t K);
  void SmoothAndCut();
  void TrimStart(TSysModel& model);
  void FitAxis();
};
