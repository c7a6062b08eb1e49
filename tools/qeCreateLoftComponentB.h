#pragma once
// Closes the gap between two boundary loops of one mesh with a band of
// triangles whose cross-sections are cubic Hermite curves: each curve leaves
// the first rim in the direction in which the surface runs out of it and
// arrives at the second rim in the direction in which that surface goes on,
// so the band meets both sides smoothly. The band is built into the output
// model, then optionally moved towards a reference ear, decimated and
// refined, edge-swapped and smoothed.

#include <cstdint>
#include <vector>

#include "meshops/qeCreateSplineCylinderComponentA.h"
#include "model/operations/OperationComponentUnit.h"
#include "tools/qeLoftReferenceUnit.h"

class TSysEdgeVertexPtrList;
class TSysVertexPtr;

namespace qeloft {
// The index of the boundary 2 point that each column of boundary 1 meets
// (Nodes1 from boundary 1's first node): each column advances one point
// against boundary 1's direction or, while boundary 1 has points to spare,
// repeats the previous one, at most 5 times in a row.
std::vector<int32_t> MatchColumns(const std::vector<TSysVertexPtr*>& Nodes1, const TSysEdgeVertexPtrList& Boundary2);
}  // namespace qeloft

class TqeCreateLoftComponentB : public TOperationComponent {
  WB_CLASS(TqeCreateLoftComponentB, TOperationComponent)
  TqeCreateLoftComponentB() = default;

  // 0 (also when the output model has fewer than two boundary loops, then
  // nothing is built), or -1 with the failure text.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }
  int32_t SetReferenceEar(TSysModel* Model);
  int32_t SetFacePlate(TSysModel* Model);

  bool RefineDecimate = false;
  int32_t NumDecimateRefine = 1;
  float DecimatePercentage = 25.0f;
  int32_t NumExtendSelection = 1;
  TqeSplineType SplineType = stHermite;
  int32_t ExtraControlPoints = 0;
  int32_t SplinePointT = 10;
  int32_t SplinePointS = 1;
  float OffSetMin = 0.05f;
  float OffSetMax = 1.0f;
  float OffSetFactorBoundary = 0.3f;
  float OffSetFactorMiddle = 1.0f;
  int32_t AverageVector1 = 1;
  int32_t AverageVector2 = 1;
  bool CheckBoundarySliver1 = true;
  bool CheckBoundarySliver2 = true;
  float SliverThreshold = 0.2f;
  bool OptimizeLoft = false;
  bool OptimizeLoftFacePlate = false;
  TqeLoftOptimizationResult LoftOptimizationResult = stOK;
  bool ContractBoundary1 = true;
  bool ContractBoundary2 = true;
  bool EquiDistantBoundary = false;
  float OffSetEquidistant = 0.3f;
  bool PerformMinLoftEdgeLength = true;
  bool AutomaticEdgeLengthCalculation = true;
  float MinLoftEdgeLength = 0.3f;
  float WeightFactorTop = 1.0f;
  float WeightFactorBottom = 1.0f;
  bool UserDefinedClosing = false;
  float MinBoundaryEdgeLength = 0.0f;
  bool SwapEdges = false;
  bool Smooth = false;
  int32_t SmoothIterations = 2;
  float SmoothLevel = 0.625f;
  bool FastDecimate = false;
  bool Preview = false;

  // The two loops of the output model's boundary list; the caller's with
  // UserDefinedClosing, otherwise chosen by each run.
  TSysEdgeVertexPtrList* Boundary1 = nullptr;
  TSysEdgeVertexPtrList* Boundary2 = nullptr;

  static void DeclareProperties(TPropertyTable<TqeCreateLoftComponentB>& p) {
    WB_FIELD(RefineDecimate);
    WB_FIELD(NumDecimateRefine);
    WB_FIELD(DecimatePercentage);
    WB_FIELD(NumExtendSelection);
    WB_FIELD(SplineType);
    WB_FIELD(ExtraControlPoints);
    WB_FIELD(SplinePointT);
    WB_FIELD(SplinePointS);
    WB_FIELD(OffSetMin);
    WB_FIELD(OffSetMax);
    WB_FIELD(OffSetFactorBoundary);
    WB_FIELD(OffSetFactorMiddle);
    WB_FIELD(AverageVector1);
    WB_FIELD(AverageVector2);
    WB_FIELD(CheckBoundarySliver1);
    WB_FIELD(CheckBoundarySliver2);
    WB_FIELD(SliverThreshold);
    WB_FIELD(OptimizeLoft);
    WB_FIELD(OptimizeLoftFacePlate);
    WB_FIELD(LoftOptimizationResult);
    WB_FIELD(ContractBoundary1);
    WB_FIELD(ContractBoundary2);
    WB_FIELD(EquiDistantBoundary);
    WB_FIELD(OffSetEquidistant);
    WB_FIELD(PerformMinLoftEdgeLength);
    WB_FIELD(AutomaticEdgeLengthCalculation);
    WB_FIELD(MinLoftEdgeLength);
    WB_FIELD(WeightFactorTop);
    WB_FIELD(WeightFactorBottom);
    WB_FIELD(UserDefinedClosing);
    WB_FIELD(MinBoundaryEdgeLength);
    WB_FIELD(SwapEdges);
    WB_FIELD(Smooth);
    WB_FIELD(SmoothIterations);
    WB_FIELD(SmoothLevel);
    WB_FIELD(FastDecimate);
    WB_FIELD(Preview);
  }

 private:
  void Run(TSysModel& M);

  TqeLoftReferences References;
};
