/*
 * Reduces the triangles of a mesh in place with one of two components, then recomputes its
 * normals. Run copies the settings into the chosen component before each execution. RunNew also
 * looks after the original surface that the second component measures against, and a remembered
 * description of it decides whether the search built over it can serve again.
 */
#include "editing/ODecimateOperationUnit.h"

#include <cmath>
#include <memory>

#include "model/core/kuSysCoreUnit.h"

TODecimateOperation::TODecimateOperation() {
  // Run overwrites the quality, the selection, the type and the matching amount; the boundary,
  // sliver and edge length values set here stay in force.
  kuDecimateComponentB1.Selection = true;
  kuDecimateComponentB1.TrianglesAfter = 10000;
  kuDecimateComponentB1.Percentage = 25;
  kuDecimateComponentB1.DecimationType = dtPercentage;
  kuDecimateComponentB1.DecimateBoundary = true;
  kuDecimateComponentB1.DecimationQuality = dqHigh;
  kuDecimateComponentB1.SliverThreshold = 0.35f;
  kuDecimateComponentB1.SetMaxEdgeLength(5);
  kuDecimateComponentB1.EdgeLengthPenalty = false;
  // Of this component's values, RunNew leaves the fragile angle and the largest edge length as
  // they are set here.
  wyDecimateComponentA1.SetFragileAngle(180);
  wyDecimateComponentA1.Selection = false;
  wyDecimateComponentA1.SliverThreshold = 0.5f;
  wyDecimateComponentA1.DistFromOriginalThreshold = 0.02f;
  wyDecimateComponentA1.AllowedSurfaceNormalChange = 45.0f;
  wyDecimateComponentA1.DecimationType = dt_MaxDistance;
  wyDecimateComponentA1.SearchMode = sm_Fast;
  wyDecimateComponentA1.NewPointMode = npm_CurvatureBased;
  wyDecimateComponentA1.TrianglesAfter = 10000;
  wyDecimateComponentA1.PercentageOfOriginal = 25;
  wyDecimateComponentA1.MaxEdgeLength = 10.0f;
}

int32_t TODecimateOperation::CountForPercentage(double Percentage, int32_t Facets) {
  // Halves round to the even neighbour in the default rounding mode: 25 percent of 1002 facets is
  // 250.5 and gives 250, of 1006 it is 251.5 and gives 252.
  return static_cast<int32_t>(std::nearbyint(Percentage * Facets / 100.0));
}

int32_t TODecimateOperation::PercentageForCount(double Count, int32_t Facets) {
  // An empty mesh answers 0 instead of dividing by zero.
  if (Facets <= 0) return 0;
  return static_cast<int32_t>(std::nearbyint(Count * 100.0 / Facets));
}

TODecimateOperation::TReference TODecimateOperation::ReferenceOf(const TSysModel& Model) const {
  // The address alone cannot tell a refilled model from the old one, so the facet count and the
  // first facet are compared too.
  return {&Model, Model.Facets.Count, Model.Facets.GetFirst(), wyDecimateComponentA1.Selection,
          wyDecimateComponentA1.SearchMode};
}

void TODecimateOperation::Run(TSysModel& Output, TSysModel* Input, TGauge* Gauge, int32_t ProgressMin,
                              int32_t ProgressMax, bool HandOverOriginal, bool ReleaseInput) {
  const TDecimateSettings& s = Settings;
  if (!s.NewMethod || ReleaseInput) {
    TkuDecimateComponentB& b = kuDecimateComponentB1;
    b.IModel = nullptr;
    b.OModel = &Output;
    b.ProgressGauge = Gauge;
    b.ProgressStart = ProgressMin;
    b.ProgressEnd = ProgressMax;
    b.DecimationQuality = dqHigh;
    b.Selection = s.OnlySelected;
    if (s.Type == 0) {
      b.DecimationType = dtPercentage;
      b.Percentage = static_cast<float>(s.PercentageOfOriginal);
      b.Execute();
    } else if (s.Type == 1) {
      b.DecimationType = dtTrianglesAfter;
      b.TrianglesAfter = s.TrianglesAfterCount;
      b.Execute();
    }
  } else {
    RunNew(Output, Input, Gauge, HandOverOriginal);
  }
  Output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

void TODecimateOperation::RunNew(TSysModel& Output, TSysModel* Input, TGauge* Gauge, bool HandOverOriginal) {
  const TDecimateSettings& s = Settings;
  TwyDecimateComponentA& a = wyDecimateComponentA1;
  std::unique_ptr<TSysModel> stand;
  TSysModel* original = Input;
  // Output is about to shrink, so without an input its present state has to be copied first.
  if (!original) {
    stand = std::make_unique<TSysModel>();
    stand->Assign(Output);
    original = stand.get();
  }
  a.IModel = nullptr;
  a.OModel = &Output;
  a.ProgressGauge = Gauge;
  a.DecimationType = s.Type == 0 ? dt_PercentageOfOriginal : s.Type == 1 ? dt_TrianglesAfter : dt_MaxDistance;
  a.SearchMode = s.Fast ? sm_Fast : sm_Exact;
  a.NewPointMode = s.MidPoint ? npm_MidPoint : npm_CurvatureBased;
  a.SliverThreshold = s.SliverThreshold;
  a.TrianglesAfter = s.TrianglesAfterCount;
  a.PercentageOfOriginal = s.PercentageOfOriginal;
  a.DistFromOriginalThreshold = s.DistFromOriginalThreshold;
  a.AllowedSurfaceNormalChange = 45.0f;
  a.Selection = s.OnlySelected;
  // Reads the selection and search mode from the component, so it must come after both are set
  // above.
  const TReference now = ReferenceOf(*original);
  const bool stale = !a.Search || !(now == FReference);
  if (HandOverOriginal || stale || stand) {
    a.SetOriginalModel(original);
    FReference = now;
  }
  a.Execute();
  // A stand-in copy goes with this run; its search must not outlive it.
  if (stand) {
    a.Search.reset();
    FReference = {};
  }
}
