/*
 * Runs passes that extend and then close the holes of a mesh, and finally fairs the new patches.
 * The selection bit ties the steps together: facets left selected after each pass are remembered,
 * selected again after the last pass and handed to the fairing steps as their selection. Extending
 * and closing draw their progress ranges in call order from one shared table. ReloadHoleExtension
 * and UpdateSelectedBoundaries stand apart from that run; they prepare a display of the boundary
 * loops, highlighting those within the length limit.
 */
#include "scanproc/features/OHoleCloseContainerFeatureUnit.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>

#include "features/AssyFormUnit.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/pu3DUtilUnit.h"
#include "geometry/qeUtilUnit.h"
#include "meshops/ComponentWrapperUnit.h"
#include "meshops/ijCloseHolesComponentA.h"
#include "meshops/ijMinCurvatureComponentA.h"
#include "meshops/qeExtendHolesComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/voSysCoreListsUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"

WB_REGISTER_CLASS(TOHoleCloseContainerFeature);

namespace {

// Bit 0 of Flags, used on vertices and facets alike.
constexpr uint32_t kSelectedBit = 1;
constexpr uint8_t kShowBoundaries = 16;
// The facets selected at the end of an iteration carry this tag (their
// Index) until all iterations are done.
constexpr int32_t kNewFacetTag = -1;

using TCorners = std::array<std::array<float, 3>, 3>;

// A facet by its corner positions, in an order that does not depend on
// where the facet's corners start.
TCorners CornersOf(const TSysFacet* f) {
  TCorners c;
  for (int32_t k = 0; k < 3; ++k) c[static_cast<size_t>(k)] = {f->Vertex[k]->X, f->Vertex[k]->Y, f->Vertex[k]->Z};
  // Sorting makes the key independent of the starting corner and also of the winding. Corners
  // (1,0,0), (0,0,0), (0,1,0) become (0,0,0), (0,1,0), (1,0,0) whichever comes first. Coordinates
  // are compared exactly, so a facet whose corner has moved gets a different key.
  std::sort(c.begin(), c.end());
  return c;
}

}  // namespace

TOHoleCloseContainerFeature::TOHoleCloseContainerFeature(TAssemblyForm* document) : TOScanContainerFeature(document) {
  ResetProgress();
}

void TOHoleCloseContainerFeature::DeclareProperties(TPropertyTable<TOHoleCloseContainerFeature>& p) {
  WB_FIELD(Iterations);
  WB_FIELD(IsExtendHoles);
  WB_FIELD(IsCloseHoles);
  WB_FIELD(Iteration1Extensions);
  WB_FIELD(Iteration2Extensions);
  WB_FIELD(HoleExtendMaxBoundaryLength);
  WB_FIELD(IsContractSplit);
  WB_FIELD(IsCurvatureCheck);
  WB_FIELD(MaxCurvature);
  WB_FIELD(IslandThreshold);
  WB_FIELD(IsDeleteLoops);
  WB_PROPERTY_RO(BoundaryCount);
  WB_PROPERTY_RO(BoundarySelected);
  WB_FIELD(IsSkipLargest);
  WB_FIELD(IsAddVertices);
  WB_FIELD(HoleCloseSteps);
  WB_FIELD(HoleCloseMaxBoundaryLength);
  WB_FIELD(RefineSmoothIterations);
  WB_FIELD(IsConsiderIslands);
  WB_FIELD(CloseType);
  WB_FIELD(IsUnselectNewFacets);
}

// Hands out consecutive ranges, one per call. With two iterations that extend and close one part
// each, the calls give 0-40, 40-80, 80-85 and 85-90; a fifth gives 90-100 and later ones 100-100.
void TOHoleCloseContainerFeature::NextProgressRange(int32_t& from, int32_t& to) {
  // The table is chosen only at index 0, so a change of Iterations takes effect after the next
  // reset.
  if (FProgressIndex == 0) {
    if (Iterations <= 0)
      FProgressTable = {0, 100};
    else if (Iterations == 1)
      FProgressTable = {0, 45, 90, 100};
    else
      FProgressTable = {0, 40, 80, 85, 90, 100};
  }
  // More ranges than the table holds (more iterations, or many islands)
  // repeat its last entry.
  const auto entry = [this](int32_t i) {
    return FProgressTable[static_cast<size_t>(std::min<int32_t>(i, int32_t(FProgressTable.size()) - 1))];
  };
  from = entry(FProgressIndex);
  to = entry(FProgressIndex + 1);
  ++FProgressIndex;
}

int32_t TOHoleCloseContainerFeature::SelectShortBoundaries(TSysModel& output) {
  int32_t selected = 0;
  for (TSysEdgeVertexPtrList* loop : output.Boundaries) {
    // The limit is inclusive: with a limit of 10, loops of length 4, 10 and 12 give two
    // highlighted loops. Highlighted is 0 or 1, which lets the sum below serve as the count.
    loop->Highlighted = BoundaryLength(loop) <= HoleExtendMaxBoundaryLength ? 1 : 0;
    selected += loop->Highlighted;
  }
  return selected;
}

// Starts again from the input mesh, discarding earlier changes to the output, then rebuilds the
// loops and both counts. The show flag is off while the loops are replaced and returns once they
// are complete.
void TOHoleCloseContainerFeature::ReloadHoleExtension() {
  TSysModel* output = OutputMesh();
  if (!output) return;
  if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
  output->BuildVertexFacetLinks(true);
  output->Boundaries.Clear();
  output->DisplayFlags &= static_cast<uint8_t>(~kShowBoundaries);
  BuildBoundaryLoops(output, output->Boundaries);
  FBoundaryCount = output->Boundaries.Count;
  FBoundarySelected = SelectShortBoundaries(*output);
  output->BoundaryLineWidth = 3;
  output->DisplayFlags |= kShowBoundaries;
  output->RenderInvalid = 1;
}

// Applies a changed length limit to the loops already present, without copying the mesh or tracing
// boundaries again. FBoundaryCount therefore stays as ReloadHoleExtension left it.
void TOHoleCloseContainerFeature::UpdateSelectedBoundaries() {
  TSysModel* output = OutputMesh();
  if (!output) return;
  output->DisplayFlags &= static_cast<uint8_t>(~kShowBoundaries);
  for (TSysEdgeVertexPtrList* loop : output->Boundaries) loop->Highlighted = 0;
  FBoundarySelected = SelectShortBoundaries(*output);
  output->BoundaryLineWidth = 3;
  output->DisplayFlags |= kShowBoundaries;
  output->RenderInvalid = 1;
}

void TOHoleCloseContainerFeature::Rebuild() {
  RebuildContainer(
      "Unable to rebuild hold close container: ", /*redraw=*/false,
      [this](TSysModel& output) { RunIterations(output); }, [this] { ResetProgress(); });
}

void TOHoleCloseContainerFeature::RunIterations(TSysModel& output) {
  // Selections that came with the input must go first, or old facets would be tagged as new and
  // faired along with the patches.
  for (TSysVertex* v : output.Vertices) v->Flags &= ~kSelectedBit;
  for (TSysFacet* f : output.Facets) f->Flags &= ~kSelectedBit;
  TGauge* gauge = GetGauge();
  // The later iterations' extensions and the islands' split copy the mesh,
  // which renumbers the tags: the tagged facets are also remembered by
  // their corners, which copies keep.
  std::set<TCorners> tagged;
  for (int32_t i = 0; i < Iterations; ++i) {
    // Iteration1Extensions serves the first pass only; the second and every later pass use
    // Iteration2Extensions.
    FExtensions = i == 0 ? Iteration1Extensions : Iteration2Extensions;
    if (IsExtendHoles) ExtendHoles(output, gauge);
    if (IsCloseHoles) CloseHoles(output, gauge);
    for (TSysFacet* f : output.Facets)
      if (f->Flags & kSelectedBit) {
        f->Index = kNewFacetTag;
        tagged.insert(CornersOf(f));
      }
  }
  // Restores both tag and selection on the final mesh, since fairing works on the selection. A
  // facet from the first pass that a later copy renumbered is found here by its corners.
  if (!tagged.empty())
    for (TSysFacet* f : output.Facets)
      if (tagged.count(CornersOf(f)) > 0) {
        f->Index = kNewFacetTag;
        f->Flags |= kSelectedBit;
      }
  if (IsCloseHoles && IsAddVertices) FairNewFacets(output, gauge);
  // Runs after fairing, which still needs the selection. It also clears the ring of neighbouring
  // facets that fairing adds.
  if (IsUnselectNewFacets)
    for (TSysFacet* f : output.Facets) f->Flags &= ~kSelectedBit;
  ResetProgress();
  if (gauge) gauge->SetProgress(100);
}

// Extends the mesh at its hole boundaries by FExtensions, which RunIterations sets before the
// call. A point cloud or a nonzero component result raises an exception, so the remaining passes
// are not run.
void TOHoleCloseContainerFeature::ExtendHoles(TSysModel& output, TGauge* gauge) {
  if (output.IsPointCloud()) throw Exception("Model is a point cloud");
  TqeExtendHolesComponentA c;
  c.OModel = &output;
  c.ProgressGauge = gauge;
  NextProgressRange(c.ProgressStart, c.ProgressEnd);
  c.ThresholdType = stThresholdBoundaryLength;
  c.CurvatureCheck = IsCurvatureCheck;
  c.MaxCurvature = static_cast<float>(MaxCurvature);
  c.MinBoundaryFacets = 5;
  c.MinBoundaryLength = static_cast<float>(HoleExtendMaxBoundaryLength);
  c.NumExtension = FExtensions;
  c.ContractSplit = IsContractSplit;
  c.MinPieceArea = static_cast<float>(IslandThreshold);
  c.DeleteLoops = IsDeleteLoops;
  if (c.Execute() != 0) throw Exception(Format("Cannot rebuild %s", {"qeExtendHolesComponent"}));
  // The extension changes the mesh, so normals and vertex-facet links are renewed before the
  // cleanup.
  output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  output.BuildVertexFacetLinks(true);
  CleanMesh(&output);
  c.SetProgressPercent(100);
}

// Closes holes either on the whole mesh or on each connected part separately. In the second case
// the output is emptied after the split and refilled part by part, so it is incomplete until the
// loop ends.
void TOHoleCloseContainerFeature::CloseHoles(TSysModel& output, TGauge* gauge) {
  TSysModelCoreListOwner islands;
  // These pointers are borrowed, from islands or from the output itself, so islands must stay
  // filled until the loop is done.
  std::vector<TSysModel*> parts;
  if (IsConsiderIslands) {
    SplitIntoConnectedParts(&output, &islands);
    output.ClearMesh();
    for (int32_t i = 0; i < islands.Count(); ++i) parts.push_back(islands.GetModel(i));
  } else {
    parts.push_back(&output);
  }
  TijCloseHolesComponentA c;
  for (TSysModel* part : parts) {
    part->BuildVertexFacetLinks(true);
    part->Boundaries.Clear();
    BuildBoundaryLoops(part, part->Boundaries);
    c.IModel = nullptr;
    c.OModel = part;
    c.EdgeSwap = false;
    c.AddVertices = false;
    c.MaxSteps = HoleCloseSteps;
    c.ProgressGauge = gauge;
    // Each part takes a range of its own, so many islands move quickly to the end of the table.
    NextProgressRange(c.ProgressStart, c.ProgressEnd);
    if (CloseType == stAutomaticAll) {
      // An index of -1 matches no loop, so nothing is skipped unless IsSkipLargest finds a longest
      // one. With a limit of 10 and loops of 30, 5 and 8, the last two are chosen. With islands,
      // the longest loop is skipped per part, not once for the whole mesh.
      int32_t longest = -1;
      if (IsSkipLargest) FindLongestBoundary(part, longest);
      int32_t index = 0;
      for (TSysEdgeVertexPtrList* loop : part->Boundaries) {
        if (index != longest && BoundaryLoopLength(*loop) <= HoleCloseMaxBoundaryLength)
          c.SelectedBoundaries.AddLoopCopy(*loop);
        ++index;
      }
    }
    c.LoopsCurrent = true;
    c.Execute();
    if (IsConsiderIslands)
      output.AppendModel(*part, /*SelectedOnly=*/false);
    else
      output.Boundaries.Clear();
  }
  islands.Clear();
  output.DisplayFlags = kShowBoundaries;
  c.SetProgressPercent(100);
}

// Improves the selected patches in stages: edge swapping, rounds of refining and smoothing,
// decimation, then minimum-curvature fairing. The order matters because each stage works on the
// triangulation left by the one before. With RefineSmoothIterations at 0 only the rounds drop out;
// the other stages still run.
void TOHoleCloseContainerFeature::FairNewFacets(TSysModel& output, TGauge* gauge) {
  EdgeSwapModel(nullptr, &output, gauge,
                TEdgeSwapOptions{.Selection = true, .OnlyEdgeSwapping = true, .ExitOnNoProgress = false});
  const TEdgeSwapSmoothOptions smooth{.Selection = true, .KeepBoundary = true};
  for (int32_t i = 0; i < RefineSmoothIterations; ++i) {
    RefineModel(nullptr, &output, gauge, /*Selection=*/true);
    EdgeSwapSmoothModel(&output, gauge, smooth, /*Iterations=*/1, /*Level=*/0.2f);
  }
  DecimateModel(nullptr, &output, gauge, /*Selection=*/true, dtPercentage, 25.0f);
  TijMinCurvatureComponentA fairing;
  fairing.OModel = &output;
  fairing.Selection = true;
  fairing.Execute();
  // Growing the selection by one step lets the last smoothing reach the old facets bordering the
  // patch, so the seam is smoothed too.
  ExtendFacetSelection(&output, 1);
  EdgeSwapSmoothModel(&output, gauge, smooth, /*Iterations=*/2, /*Level=*/0.2f);
  output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  output.FreeVertexFacetLinks();
}

void RegisterHoleCloseContainerFeature() {
  RegisterFeatureClass("TOHoleCloseContainerFeature",
                       [](TAssyForm* document) { return std::make_unique<TOHoleCloseContainerFeature>(document); });
}

namespace {
// The comma expression runs the registration and then yields true, so initializing this constant
// is what registers the feature.
const bool kOHoleCloseContainerFeatureRegistered = (RegisterHoleCloseContainerFeature(), true);
}  // namespace
