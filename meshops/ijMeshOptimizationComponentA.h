#pragma once
// Mesh optimisation by sparse least squares: the vertices of the selected
// region are placed again and again by solving one observation per edge (a
// spring keeping the edge short, or at its rest length), optionally one per
// free vertex pulling it onto a reference implicit surface and one per
// interior edge flattening the fold across it. With a reference surface the
// update is damped by StepLength. The reference's value f and gradient g at a
// free vertex P pull it towards P + f g: its gradient must point from the
// positive side towards the zero set.
//
// A vertex is free when all its facets are selected; with nothing selected
// the whole model is optimised and left unselected. The vertex tags hold the
// run's numbering afterwards (free 0 .. n-1, fixed -1).

#include <cstdint>
#include <memory>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TkuImplicitFuncBase;
class TGauge;
class TijIterativeSparseLeastSquares;

// The patch filler has an edge class of the same name; this one lives in a
// scope of its own.
namespace ijMeshOptimizationComponentA {  // NOLINT(readability-identifier-naming): the unit's name

// An edge from a free vertex A to B (a free vertex of lower number or a fixed
// one), with the corners R and S opposite it in the facet it was made from
// and in the neighbouring facet (nil when there is none).
class TijEdge : public TObject {
 public:
  TSysVertex* A = nullptr;
  TSysVertex* B = nullptr;
  TSysVertex* R = nullptr;
  TSysVertex* S = nullptr;
  float RestLength = 0;
};

}  // namespace ijMeshOptimizationComponentA

class TijMeshOptimizationComponentA : public TOperationComponent {
  WB_CLASS(TijMeshOptimizationComponentA, TOperationComponent)
  TijMeshOptimizationComponentA();
  ~TijMeshOptimizationComponentA() override;

  // 0 on success; -1 with "OModel = nil" or the text of what failed.
  int32_t Execute() override;

  void Optimize();
  void BuildEdges();
  // One solve; answers the largest coordinate move.
  float Iterate();
  // Vertex colours by the mean relative stretch of their edges, smoothed over
  // the neighbours.
  void ColourByStretch();
  bool AnyFacetSelected() const;
  void FreeEdges();
  // R and S of an edge of facet F from A to B.
  static void FindOppositeCorners(const TSysFacet* F, TSysVertex* A, TSysVertex* B, TSysVertex*& R, TSysVertex*& S);

  bool KeepTriangleSize = false;
  float SpringConstant = 0.0f;
  // Not owned.
  TkuImplicitFuncBase* RefModel = nullptr;
  float StepLength = 0.8f;
  int32_t MaxIter = 5;
  float RefModelWeight = 1.0f;
  bool Flatten = false;
  // Progress of its own; the base's gauge is not used.
  TGauge* Gauge = nullptr;
  int32_t GaugeStartVal = 0;
  int32_t GaugeEndVal = 0;
  bool ColorVertices = false;

  static void DeclareProperties(TPropertyTable<TijMeshOptimizationComponentA>& p) {
    WB_FIELD(KeepTriangleSize);
    WB_FIELD(SpringConstant);
    WB_FIELD(StepLength);
    WB_FIELD(MaxIter);
    WB_FIELD(RefModelWeight);
    WB_FIELD(Flatten);
    WB_FIELD(GaugeStartVal);
    WB_FIELD(GaugeEndVal);
    WB_FIELD(ColorVertices);
  }

 private:
  std::vector<TSysVertex*> freeVertices_;
  std::vector<std::unique_ptr<ijMeshOptimizationComponentA::TijEdge>> edges_;
  std::unique_ptr<TijIterativeSparseLeastSquares> solver_;
};
