/*
 * Previews which boundary loops count as small and runs the hole-extending component on a mesh in
 * place. Both methods read the same Settings: the preview applies the limit itself to highlight
 * loops, while Run copies the settings into the component just before executing it.
 */
#include "editing/OExtendHolesOperationUnit.h"

#include "geometry/PlaneCutSectionUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Exceptions.h"

namespace {

constexpr uint8_t kOExtendHolesOperationShowBoundaries = 0x10;

}  // namespace

TOExtendHolesOperation::TOExtendHolesOperation() {
  // Run overwrites all of these except Selection, so the values that take effect are the defaults
  // in TExtendHolesSettings.
  TqeExtendHolesComponentA& c = qeExtendHolesComponentA1;
  c.Selection = false;
  c.ContractSplit = false;
  c.CurvatureCheck = false;
  c.MaxCurvature = 1.0f;
  c.MinBoundaryFacets = 5;
  c.MinBoundaryLength = 5.0f;
  c.NumExtension = 2;
}

TExtendHolesPreview TOExtendHolesOperation::ShowBoundaryThresholds(TSysModel& output, TSysModel& input) const {
  if (&output != &input) output.Assign(input);
  output.BuildVertexFacetLinks(/*UsePool=*/true);
  output.Boundaries.Clear();
  output.DisplayFlags &= static_cast<uint8_t>(~kOExtendHolesOperationShowBoundaries);
  TExtendHolesPreview preview;
  output.FindBoundaries();
  preview.Boundaries = output.Boundaries.Count;
  for (TSysEdgeVertexPtrList* loop : output.Boundaries) {
    // Both limits are inclusive: with Threshold 0 and a limit of 5, a loop of 5 is marked and one
    // of 6 is not. Any Threshold other than 0 compares lengths.
    const bool small = Settings.Threshold == 0 ? loop->Count <= Settings.MinBoundaryFacets
                                               : BoundaryLoopLength(*loop) <= Settings.MinBoundaryLength;
    loop->Highlighted = small ? 1 : 0;
    if (small) ++preview.Selected;
  }
  output.DisplayFlags |= kOExtendHolesOperationShowBoundaries;
  output.BoundaryLineWidth = 3;
  return preview;
}

void TOExtendHolesOperation::Run(TSysModel& output, const std::string& modelIsAPointCloud,
                                 const std::string& cannotRebuild) {
  if (output.IsPointCloud()) throw Exception(modelIsAPointCloud);
  const TExtendHolesSettings& s = Settings;
  TqeExtendHolesComponentA& c = qeExtendHolesComponentA1;
  c.IModel = nullptr;
  c.OModel = &output;
  c.ThresholdType = s.Threshold == 0 ? stThresholdNumberFacets : stThresholdBoundaryLength;
  c.CurvatureCheck = s.CurvatureCheck;
  c.MaxCurvature = s.MaxCurvature;
  c.MinBoundaryFacets = s.MinBoundaryFacets;
  c.MinBoundaryLength = s.MinBoundaryLength;
  c.NumExtension = s.NumExtensions;
  c.ContractSplit = s.ContractSplit;
  c.MinPieceArea = s.IslandThreshold;
  c.DeleteLoops = s.DeleteLoops;
  // Any nonzero result counts as failure, and the normals, links and clean-up below are then
  // skipped.
  if (c.Execute() != 0) throw Exception(cannotRebuild + " qeExtendHolesComponent");
  output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  output.BuildVertexFacetLinks(/*UsePool=*/true);
  CleanMesh(&output);
}
