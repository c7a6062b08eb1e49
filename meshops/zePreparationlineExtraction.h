#pragma once
// Points of the preparation line of a scanned dental preparation standing
// along the Y axis. The model is cut into angular slices about Y; in each
// slice the radial profile r(y) is fitted window by window with two straight
// lines meeting at a kink, and the kink of the window where the slope drops
// most marks the margin. Every found point is added to the model as a red
// vertex, after the model's own vertices have been coloured blue.

#include <cstdint>
#include <vector>

#include "foundation/math/ijOptimizationUnit.h"
#include "foundation/math/wyMath3DTypes.h"

class TSysModel;
class TSysVertex;

class TzePreparationlineExtraction : public TLMEvaluationClass {
 public:
  // Sorts the model's vertices into floor(2 pi / dTheta) slices about Y.
  // Raises "No points found in one slice. Increase dTheta." when a slice
  // stays empty, and for an angle step that is not positive.
  TzePreparationlineExtraction(TSysModel& Model, float DTheta);

  // Colours every vertex blue, then fits every slice; windows start Border
  // above a slice's lowest point, are 2 Width tall and move by Width / 2.
  // Raises for a Width that is not positive.
  void Run(float Border, float Width);

  int32_t SliceCount() const { return static_cast<int32_t>(slices_.size()); }
  // The point found in each slice; a slice none of whose windows could be
  // fitted has none (Found false).
  struct TSlice {
    std::vector<TSysVertex*> Vertices;
    float MaxY = -9999;
    float MinY = 9999;
    TVector3f Point{};
    bool Found = false;
  };
  const TSlice& Slice(int32_t I) const { return slices_[static_cast<size_t>(I)]; }

  // The angle of (x, z) about the Y axis, in [0, 2 pi).
  static double AngleAboutY(double X, double Z);

  void ComputeResiduals(const TParameterVector& Params, TResiduals& Residuals) override;

 private:
  void FitSlice(int32_t I, float Border, float Width);

  TSysModel& model_;
  float dTheta_;
  std::vector<TSlice> slices_;
  // The slice being fitted: (y, r) sorted by y, and the window's points.
  std::vector<float> y_, r_;
  std::vector<int32_t> window_;
};
