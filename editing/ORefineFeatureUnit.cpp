/*
 * Brings a mesh to a wanted number of facets: refinement passes raise the count to the target or
 * beyond, then a decimation works towards that target. Refine does this in place on the output
 * that Rebuild supplies. The facets' selected bit carries the choice of facets into the
 * components, and with OnlyNonBoundaryFacets it is rewritten before each pass and cleared at the
 * end.
 */
#include "editing/ORefineFeatureUnit.h"

#include <algorithm>
#include <cmath>

#include "features/AssyFormUnit.h"
#include "meshops/kuDecimateComponentB.h"
#include "meshops/kuRefineComponentA.h"
#include "meshops/puFastDecimateComponentA.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"

WB_REGISTER_CLASS(TORefineFeature);

namespace {

constexpr uint32_t kORefineFeatureSelectedBit = 1;

void ClearSelection(TSysModel& model) {
  for (TSysFacet* f : model.Facets) f->Flags &= ~kORefineFeatureSelectedBit;
}

}  // namespace

TORefineFeature::TORefineFeature(TAssemblyForm* document)
    : TOModelOperationFeature(document, "ORefine_str_Error1", "Unable to Refine model") {}

// Relies on the open-boundary flags that FindBoundaries leaves on the vertices. It only sets bits,
// so earlier selections must be cleared first.
int32_t TORefineFeature::MarkBoundaryHeavyFacets(TSysModel& model) {
  int32_t count = 0;
  for (TSysFacet* f : model.Facets) {
    int corners = 0;
    for (TSysVertex* v : f->Vertex) corners += (v->Flags & vfOpenBoundary) != 0;
    if (corners >= 2) {
      f->Flags |= kORefineFeatureSelectedBit;
      ++count;
    }
  }
  return count;
}

float TORefineFeature::EstimateCost(int32_t elementCount, int32_t& resultCount) {
  const double n = elementCount;
  resultCount =
      bTrianglesAfter ? TrianglesAfterCount : static_cast<int32_t>(std::nearbyint(PercentageOfOriginal / 100.0 * n));
  // Calculated in double because the product soon exceeds 32 bits: 100000 elements at 50 percent
  // give 100000 * 50000 = 5 * 10^9.
  return static_cast<float>(n * (n - resultCount));
}

void TORefineFeature::Refine(TSysModel& output) {
  const int32_t n0 = output.Facets.Count;
  if (n0 == 0) return;
  TGauge* gauge = GetGauge();
  SetProgress(gauge, 0);
  const int32_t pmin = GetProgressMin(), pmax = GetProgressMax();
  // The stored setting stays the user's: the boundary run works on a local
  // selection flag.
  bool selection = OnlySelected;
  int32_t lastResult = 0;
  std::string lastMessage;
  try {
    while (output.Facets.Count < TrianglesAfterCount) {
      if (OnlyNonBoundaryFacets) {
        // Each pass changes the mesh, so links, boundaries and marks are made anew.
        output.BuildVertexFacetLinks(true);
        output.FindBoundaries();
        ClearSelection(output);
        MarkBoundaryHeavyFacets(output);
        // Flipping the marks selects the facets with fewer than two corners on an open boundary.
        for (TSysFacet* f : output.Facets) f->Flags ^= kORefineFeatureSelectedBit;
        selection = true;
      }
      const int32_t before = output.Facets.Count;
      TkuRefineComponentA refine;
      refine.IModel = nullptr;
      refine.OModel = &output;
      refine.ProgressGauge = gauge;
      refine.ProgressStart = gauge ? GetProgressPosition() : pmin;
      const double span = pmax - pmin;
      refine.ProgressEnd =
          pmin + static_cast<int32_t>(
                     std::min(std::nearbyint(span * before / TrianglesAfterCount * 0.7), std::nearbyint(span * 0.7)));
      refine.Selection = selection;
      refine.SetMaxEdgeAngle(MaxEdgeAngle);
      lastResult = refine.Execute();
      lastMessage = refine.MessageText;
      // A pass that adds nothing would repeat forever, for example when no facet qualifies.
      if (output.Facets.Count == before) break;
    }
    // The starting count decides: a model above the target never entered the loop and is decimated
    // outright, while any other gets the fast decimation after its refinement.
    if (n0 > TrianglesAfterCount) {
      TkuDecimateComponentB decimate;
      decimate.OModel = &output;
      decimate.DecimationType = dtTrianglesAfter;
      decimate.TrianglesAfter = TrianglesAfterCount;
      decimate.Selection = selection;
      decimate.ProgressGauge = gauge;
      decimate.Execute();
    } else {
      TpuFastDecimateComponentA fast;
      fast.IModel = nullptr;
      fast.OModel = &output;
      fast.Selection = selection;
      fast.EndCount = TrianglesAfterCount;
      fast.Execute();
      SetProgress(gauge, 95);
    }
  } catch (...) {
    // Only this mode writes the bits itself; otherwise they are the user's selection and stay.
    if (OnlyNonBoundaryFacets) ClearSelection(output);
    throw;
  }
  if (OnlyNonBoundaryFacets) ClearSelection(output);
  output.RecalcNormals(nullptr, true, true);
  // The last pass's failure is raised only now, after the marks are cleared and the normals
  // recalculated.
  if (lastResult < 0) throw Exception(lastMessage);
  SetProgress(gauge, 100);
}

void TORefineFeature::Rebuild() {
  RebuildOutput([this](TSysModel& output) { Refine(output); });
}

void RegisterRefineFeature() {
  RegisterFeatureClass("TORefineFeature", [](TAssyForm* d) { return std::make_unique<TORefineFeature>(d); });
}

namespace {
const bool kORefineFeatureRegistered = (RegisterRefineFeature(), true);
}  // namespace
