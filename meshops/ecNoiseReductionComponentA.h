#pragma once
// Stray points in a scanned point cloud, deleted or coloured. Region growing
// takes every cluster of fewer than MaxNoiseClusterSize points (points
// linked by steps of at most MaxPointClusterDist) for noise; the
// least-squares test rates each point by its leverage k * H_ii in the plane
// z = a x + b y + c fitted to its k neighbours, which lies in [0, k] (a fit
// without a unique solution, fewer than three or collinear neighbours, is
// rated through the pseudo-inverse).
//
// The run works on the vertices of OModel (a copy of IModel when one is
// given): Tag holds the cluster size, Value the rating, flag 0x40 the visit
// (left set on the surviving vertices). Deleting noise from a model with
// facets is refused, the model unchanged.

#include <cstdint>

#include "model/operations/OperationComponentUnit.h"

WB_ENUM(TNoiseReductionMethod, uint8_t, nrRegionGrow, nrLSE);

class TecNoiseReductionComponentA : public TOperationComponent {
  WB_CLASS(TecNoiseReductionComponentA, TOperationComponent)
  TecNoiseReductionComponentA() = default;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  TNoiseReductionMethod NoiseReductionMethod = nrRegionGrow;
  float MaxPointClusterDist = 0;
  int32_t MaxNoiseClusterSize = 0;
  bool RemoveNoise = false;
  float LSENeighbourhoodRadius = 0;
  float LSEThreshold = 0;
  // Kept for the feature form; the run does not read them.
  int32_t NoisePercentageLSE = 0;
  int32_t NoisePercentageNeighbourhood = 0;

  static void DeclareProperties(TPropertyTable<TecNoiseReductionComponentA>& p) {
    WB_FIELD(NoiseReductionMethod);
    WB_FIELD(MaxPointClusterDist);
    WB_FIELD(MaxNoiseClusterSize);
    WB_FIELD(RemoveNoise);
    WB_FIELD(LSENeighbourhoodRadius);
    WB_FIELD(LSEThreshold);
    WB_FIELD(NoisePercentageLSE);
    WB_FIELD(NoisePercentageNeighbourhood);
  }

 private:
  void RegionGrow(TSysModel& Model);
  void RateByLeastSquares(TSysModel& Model);
};

// k * H_ii of the plane fit z = a x + b y + c over Points (x, y used),
// I the index of the point rated: 1 + k (d^T S^+ d) with d the point's
// offset from the mean in x and y and S the scatter matrix.
double PlaneFitLeverage(const TVector3f* Points, int32_t Count, int32_t I);
