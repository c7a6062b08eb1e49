#pragma once
// Decimation by guarded edge collapse: the facets are walked in list order
// and each side is collapsed when a chain of guards holds: rim vertices
// never move, a vertex on a crease moves only along it, no facet normal
// turns beyond AllowedSurfaceNormalChange, no edge grows beyond
// MaxEdgeLength, no facet becomes a sliver worse than its neighbours were,
// and every changed facet's centroid stays within DistFromOriginalThreshold
// of a reference surface.
//
// The reference surface is the model given to SetOriginalModel, which must
// outlive the run; without it, a copy of the mesh as the run starts serves.
// Works on OModel (a copy of IModel when one is given). Vertex mark 0x40
// marks the rim while it runs; the facets' scratch pointers (TraceData) hold
// the sides tried and are nil again when it returns.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "model/operations/OperationComponentUnit.h"
#include "model/search/wySearchUnit.h"

WB_ENUM(TDecimationType, uint8_t, dt_MaxDistance, dt_TrianglesAfter, dt_PercentageOfOriginal);
WB_ENUM(TNewPointMode, uint8_t, npm_MidPoint, npm_CurvatureBased);
// The search structure's modes, named for the property tables.
WB_ENUM_NAMES(TSearchMode, 0, "sm_Exact", "sm_Fast");

class TwyDecimateComponentA : public TOperationComponent {
  WB_CLASS(TwyDecimateComponentA, TOperationComponent)
  TwyDecimateComponentA();
  ~TwyDecimateComponentA() override;

  // Builds the reference surface over Model's facets (the selected ones with
  // Selection) in SearchMode. 0, or -1 with the reason in MessageText.
  int32_t SetOriginalModel(TSysModel* Model);

  // 0 on success, -1 with the reason in MessageText; 1 when a target run
  // (dt_TrianglesAfter, dt_PercentageOfOriginal) ended its last pass above
  // the target, with the facet count it stopped at in MessageText.
  int32_t Execute() override;
  bool CanExecute() const override { return false; }

  float GetFragileAngle() const { return FragileAngle_; }
  void SetFragileAngle(float Value) { FragileAngle_ = std::max(Value, 0.0f); }

  TDecimationType DecimationType = dt_MaxDistance;
  float DistFromOriginalThreshold = 0.02f;
  int32_t TrianglesAfter = 10000;
  int32_t PercentageOfOriginal = 25;
  float SliverThreshold = 0.5f;
  // The longest side a collapse may give the merged vertex (sides elsewhere,
  // however long, do not refuse it).
  float MaxEdgeLength = 10.0f;
  float AllowedSurfaceNormalChange = 45.0f;
  TSearchMode SearchMode = sm_Fast;
  TNewPointMode NewPointMode = npm_CurvatureBased;

  static void DeclareProperties(TPropertyTable<TwyDecimateComponentA>& p) {
    WB_FIELD(DecimationType);
    WB_FIELD(DistFromOriginalThreshold);
    WB_FIELD(TrianglesAfter);
    WB_FIELD(PercentageOfOriginal);
    WB_FIELD(SliverThreshold);
    WB_FIELD(MaxEdgeLength);
    WB_FIELD(AllowedSurfaceNormalChange);
    WB_FIELD(SearchMode);
    WB_FIELD(NewPointMode);
    WB_PROPERTY(FragileAngle);
  }

  // The reference surface; nil until SetOriginalModel or a run builds it.
  std::unique_ptr<TSearch3D> Search;

 private:
  // One walk over the facets; with StopAtTarget it ends below
  // TrianglesAfter.
  void RunPass(TSysModel& Model, bool StopAtTarget);

  float FragileAngle_ = 20.0f;
};
