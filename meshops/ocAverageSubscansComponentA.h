#pragma once
// Averaging of overlapping sub-scans. A scan is made of sub-scans, one per
// scanner position, each triangulated on its own; where they overlap their
// surfaces differ by the measuring noise. Every vertex of the merged mesh
// is moved, in up to three damped iterations, towards the weighted mean of
// the points where its normal line meets the facets of the sub-scans (one
// facet per sub-scan), weighted by the angle between the normals, the
// distance of the crossing and the facet's distance from its sub-scan's
// boundary; an anchor term keeps it near where it was measured. The mesh is
// then cleaned up by edge swaps, with smoothing where the sub-scans support
// it poorly (near their boundaries).
//
// OModel is changed in place (a copy of IModel when one is set); the
// sub-scan facets come from SubscanModel, or from OModel itself when it is
// nil. Execute answers 0, or -1 with the failure's text in MessageText.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"

class TSysFacet;
class TSysVertex;
class TijFacetSearchCube;

// The working record of an output vertex (in its LinkTarget during a run).
struct TijMeshData {
  // One sub-scan facet per sub-scan (index - the smallest index), nil when none.
  std::vector<TSysFacet*> Facets;
  TVector3f Normal{};
  TVector3f Position{};
};

// The working record of an output facet (in its TraceData during a run).
struct TijFacetData {
  TVector3f Normal{};
};

class TocAverageSubscansComponentA : public TOperationComponent {
  WB_CLASS(TocAverageSubscansComponentA, TOperationComponent)
  TocAverageSubscansComponentA();
  ~TocAverageSubscansComponentA() override;
  TocAverageSubscansComponentA(const TocAverageSubscansComponentA&) = delete;
  TocAverageSubscansComponentA& operator=(const TocAverageSubscansComponentA&) = delete;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Values above 3 act as 3.
  int32_t AverageSubscansIterations = 3;
  double AverageSubscansStepLength1 = 0.5;
  double AverageSubscansStepLength2 = 0.5;
  double AverageSubscansStepLength3 = 1.0;
  // Half the length of the normal line searched for sub-scan facets.
  double SubscanAverMaxDistThresh = 0.4;
  // Least dot product of vertex and facet normal for a facet to count.
  double MinFacetDot = 0.1;
  bool UseDistanceWeight = true;
  bool IsUseSubscanBoundWeight = true;
  bool IsClearSelections = true;
  // Not owned; nil: OModel.
  TSysModel* SubscanModel = nullptr;

  // Gatherings of the last run that asked the cube afresh.
  int32_t FreshGatherCount() const { return freshGathers_; }

 private:
  void Run(TSysModel& Model, TSysModel& Subscans);
  void ComputeBoundaryDistances(TSysModel& Subscans);
  void RemoveDisagreeingBoundaryFacets(TSysModel& Model);
  void UpdateNormals(TSysModel& Model);
  void Gather(TSysModel& Model);
  void GatherVertex(TijMeshData& D);
  void Move(TSysModel& Model, double Step);
  void SelectWeakRegions(TSysModel& Model);
  void ReleaseRecords(TSysModel& Model);
  int32_t SubscanIndexOf(const TSysFacet* F) const;
  int32_t BoundaryDistanceOf(const TSysFacet* F) const;

  double workDist_ = 0;
  int32_t minSubscan_ = 0, maxSubscan_ = -1, subscanCount_ = 0;
  bool firstGather_ = true;
  int32_t freshGathers_ = 0;
  std::unique_ptr<TijFacetSearchCube> cube_;
  std::unordered_map<const TSysFacet*, int32_t> boundaryDistance_;
  std::vector<std::unique_ptr<TijMeshData>> meshData_;
  std::vector<std::unique_ptr<TijFacetData>> facetData_;
};
