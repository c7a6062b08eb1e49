/*
 * Evens out the triangles of a mesh by the method the feature is set to. Rebuild copies the input
 * into the output model, builds the vertex-facet links the methods work with, runs one method in
 * place and frees the links again. The components answer a failure with a negative result, which
 * Check turns into an exception, so a failed step ends the rebuild. AddHomogeneityBlock stands
 * apart from the rebuild and formats the statistics that show how even a mesh is.
 */
#include "scanproc/features/OHomogeniseMeshFeatureUnit.h"

#include <algorithm>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "meshops/kuRefineComponentA.h"
#include "meshops/wyReduceComponentA.h"
#include "meshops/wySmoothComponentA.h"
#include "meshops/wySwapEdgeComponentA.h"
#include "meshops/wyTriangulateComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/StringList.h"

WB_REGISTER_CLASS(TOHomogeniseMeshFeature);

namespace {

constexpr int32_t kSplitPasses = 5;
// Binary 11111110: the AND drops bit 0, the selection mark, and keeps bits 1 to 7.
constexpr uint32_t kClearMarks = 254;

void ClearMarks(TSysModel& model) {
  model.Facets.AndFlags(kClearMarks);
  model.Vertices.AndFlags(kClearMarks);
}

// Components report failures by a negative result and their message.
void Check(int32_t result, const std::string& message) {
  if (result < 0) throw Exception(message);
}

}  // namespace

TOHomogeniseMeshFeature::TOHomogeniseMeshFeature(TAssemblyForm* document)
    : TOModelOperationFeature(document, "OHomogeniseMesh_str_Error1", "Unable to repair mesh") {}

float TOHomogeniseMeshFeature::EstimateCost(int32_t elementCount, int32_t& resultCount) {
  // The base sees to resultCount; the cost it answers is not used.
  TOModelOperationFeature::EstimateCost(elementCount, resultCount);
  return 1000.0f * static_cast<float>(elementCount);
}

void TOHomogeniseMeshFeature::Rebuild() {
  RunRebuild(3, ErrorKey(), ErrorText(), [this] {
    TGauge* gauge = GetGauge();
    if (gauge) gauge->SetProgress(GetProgressMin());
    TSysModel* output = OutputMesh();
    if (output && GetAssemblyForm()) {
      if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
      output->BuildVertexFacetLinks(/*UsePool=*/true);
      switch (HomogeniseType) {
        case ht_Split:
          SplitAndContract(*output);
          break;
        case ht_Swap:
          SwapEdges(*output);
          break;
        case ht_Smooth:
          Smooth(*output);
          break;
        case ht_ReTriangulate:
          ReTriangulate(*output);
          break;
        case ht_OptimiseA:
          // The optimiser's steps live in the editor's preview.
          break;
      }
      output->FreeVertexFacetLinks();
      output->RenderInvalid = 1;
    }
    if (gauge) gauge->SetProgress(GetProgressMax());
  });
}

// Each pass sets the split limit a fifth below the longest edge found, so very long edges come
// down in steps and not at once. With SplitMaxEdgeLength 5, a longest edge of 20 gives the limit
// 16, and one of 6 gives 5, because 4.8 would lie below the setting. After five passes the work
// stops even if longer edges remain.
void TOHomogeniseMeshFeature::SplitAndContract(TSysModel& model) const {
  for (int32_t pass = 0; pass < kSplitPasses; ++pass) {
    float mean = 0, longest = 0;
    model.Facets.GetMeanMaxEdgeLength(mean, longest);
    // Also ends for a NaN length. A mesh that meets the limit at the start is not collapsed
    // either, so its short edges stay.
    if (!(longest > SplitMaxEdgeLength)) break;
    ClearMarks(model);
    SplitLongEdges(&model, std::max(longest - longest / 5, SplitMaxEdgeLength));
    int32_t found = 0, removed = 0;
    CollapseShortEdges(&model, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, SplitMinEdgeLength, found, removed,
                       /*SelectedOnly=*/false, SplitMaxNormalChange);
  }
  // Runs also when the loop ended early, so no selection of the input outlives this method.
  ClearMarks(model);
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

void TOHomogeniseMeshFeature::SwapEdges(TSysModel& model) const {
  TwySwapEdgeComponentA swap;
  swap.OModel = &model;
  swap.MaxNormalChange = SwapMaxNormalChange;
  Check(swap.Execute(), swap.MessageText);
}

void TOHomogeniseMeshFeature::Smooth(TSysModel& model) const {
  TwySmoothComponentA smooth;
  smooth.OModel = &model;
  smooth.MaxNormalChange = SmoothMaxNormalChange;
  smooth.Iterations = SmoothIterations;
  smooth.Level = SmoothFactor;
  Check(smooth.Execute(), smooth.MessageText);
}

void TOHomogeniseMeshFeature::ReTriangulate(TSysModel& model) const {
  const float d = ReTriangulatePointDistance;
  // The links refer to facets and would dangle once these are cleared.
  model.FreeVertexFacetLinks();
  model.Facets.Clear();
  TSysModel points, reduced;
  // With the facets gone, this copies only the points. The copy is needed because the model
  // becomes the target of the triangulation.
  points.Assign(model);
  TwyReduceComponentA reduce;
  reduce.IVertexList = &points.Vertices;
  reduce.OVertexList = &reduced.Vertices;
  reduce.PointDistance = d;
  reduce.MinClusterSize = 1;
  reduce.WeightedMean = true;
  Check(reduce.Execute(), reduce.GetMessageString());

  TwyTriangulateComponentA triangulate;
  triangulate.IVertexList = &reduced.Vertices;
  triangulate.OModel = &model;
  // The search ranges follow the point distance: at 0.3 they are 1.5, 4.8 and 1.8, so they grow
  // with the gaps between the thinned points.
  triangulate.NeighbourRadius = 5 * d;
  triangulate.PenaltyDistMax = 16 * d;
  triangulate.MaxDistToVertex = 6 * d;
  triangulate.PlanarFactor = 10;
  triangulate.StartDirection = {0, 0, -1};
  triangulate.UseScanNormals = false;
  triangulate.UsePointQuality = true;
  triangulate.MaxSteps = 15000000;
  Check(triangulate.Execute(), triangulate.MessageText);

  TkuRefineComponentA refine;
  refine.OModel = &model;
  refine.Selection = false;
  Check(refine.Execute(), refine.MessageText);
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

void AddHomogeneityBlock(TSysModel& model, THomogeneity measure, bool after, int32_t decimals, TStringList& memo,
                         std::string& label) {
  float min = 0, max = 0, mean = 0, stdDev = 0;
  const char* title = nullptr;
  switch (measure) {
    case THomogeneity::Area:
      FacetAreaStatistics(&model, min, max, mean, stdDev);
      title = after ? "----------- Area homogenity (After)  -----------"
                    : "----------- Area homogenity (Before)  -----------";
      break;
    case THomogeneity::EdgeLength:
      EdgeLengthStatistics(&model, min, max, mean, stdDev);
      title = after ? "------- Edge-length homogenity (After) --------"
                    : "------- Edge-length homogenity (Before) --------";
      break;
    case THomogeneity::Angle:
      FacetAngleStatistics(&model, min, max, mean, stdDev);
      title = after ? "---------- Angle homogenity (After) -----------"
                    : "---------- Angle homogenity (Before) -----------";
      break;
  }
  // Three decimals give the format %6.3f.
  const std::string number = "%6." + std::to_string(decimals) + "f";
  memo.Add(title);
  memo.Add(Format("MIN    = " + number, {min}));
  memo.Add(Format("MAX    = " + number, {max}));
  memo.Add(Format("MEAN   = " + number, {mean}));
  memo.Add(Format("STDDEV = " + number, {stdDev}));
  memo.Add(" ");
  // A model without facets has no mean to relate to.
  const double percent = mean != 0 ? 100.0 / mean : 0.0;
  // Minimum 2, maximum 6, mean 4 and deviation 1 make the factor 25 and the label values 50.0%,
  // 150% and 25%. A zero mean gives zeros throughout.
  label = Format("(%4.1f%%, %4.0f%%, %4.0f%%)", {min * percent, max * percent, stdDev * percent});
}

void RegisterHomogeniseMeshFeature() {
  RegisterFeatureClass("TOHomogeniseMeshFeature",
                       [](TAssyForm* document) { return std::make_unique<TOHomogeniseMeshFeature>(document); });
}

namespace {
// The initialiser runs the registration while this unit's static objects are set up; the constant
// itself only gives it a place to run.
const bool kOHomogeniseMeshFeatureRegistered = (RegisterHomogeniseMeshFeature(), true);
}  // namespace
