#pragma once
// The base of the two loft components: the published properties they share,
// the boundaries they bridge, and the choosing and regularising of those
// boundaries that both runs start with.

#include <cstdint>

#include "meshops/qeCreateSplineCylinderComponentA.h"
#include "model/operations/OperationComponentUnit.h"
#include "tools/qeLoftReferenceUnit.h"

class TSysEdgeVertexPtrList;

class TqeLoftComponent : public TOperationComponent {
  WB_CLASS(TqeLoftComponent, TOperationComponent)
  TqeLoftComponent() = default;
  bool CanExecute() const override { return true; }

  bool RefineDecimate = false;
  int32_t NumDecimateRefine = 1;
  float DecimatePercentage = 25.0f;
  int32_t NumExtendSelection = 1;
  TqeSplineType SplineType = stCatmullRom;
  int32_t ExtraControlPoints = 1;
  int32_t SplinePointT = 2;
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
  bool UserDefinedClosing = false;
  float MinBoundaryEdgeLength = 0.0f;

  // The two loops of the output model's boundary list; the caller's with
  // UserDefinedClosing, otherwise chosen by each run.
  TSysEdgeVertexPtrList* Boundary1 = nullptr;
  TSysEdgeVertexPtrList* Boundary2 = nullptr;
  // A run ends with the model's boundary list cleared, which frees the two
  // loops: the next user-defined closing must be handed its loops again.
  void ForgetBoundaries() {
    Boundary1 = nullptr;
    Boundary2 = nullptr;
  }

  static void DeclareProperties(TPropertyTable<TqeLoftComponent>& p) {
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
    WB_FIELD(UserDefinedClosing);
    WB_FIELD(MinBoundaryEdgeLength);
  }

 protected:
  // Builds M's links and traces its loops when it has none; false with fewer
  // than two loops. Otherwise chooses the two longest loops (unless the
  // caller's are to be used), regularises those asked for with the mean
  // edge length, which it answers in E, and sets MinLoftEdgeLength to
  // AutoLengthFactor x E when asked to.
  bool PrepareBoundaries(TSysModel& M, float AutoLengthFactor, float& E);
};
