/*
 * Maps step numbers 1 to 9 to mesh repair routines and runs them either to count or to repair.
 * Counting and repairing share RunStep, so both use the same tolerances; they differ in the count
 * flag and in how the model is prepared. A rebuild copies the input into the output mesh, repairs
 * that in ascending step order, then drops the links and renews the normals. Step numbers outside
 * the range are ignored.
 */
#include "editing/ORepairMeshFeatureUnit.h"

#include <cmath>

#include "features/AssyFormUnit.h"
#include "geometry/BoundaryPatchUnit.h"
#include "meshops/MeshCheckUnit.h"
#include "model/core/SysLinksGuard.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Gauge.h"

WB_REGISTER_CLASS(TORepairMeshFeature);

namespace {

constexpr float kShortEdge = 0.0015f;
constexpr float kSliverHeight = 0.001f;
constexpr float kNoAngleLimit = 180.0f;
constexpr float kBladeTolerance = 0.1f;
// Has to stay in line with the case in RunStep that checks boundary edges, since CountRepairStep
// treats this number specially.
constexpr int32_t kInvalidBoundaryStep = 7;

// Runs step Step on Model; answers the step's count (what it found, or what
// the check answers for the steps that answer a count).
int32_t RunStep(int32_t step, TSysModel& model, bool countOnly) {
  // The passes fill both counters, but only the found one is answered.
  int32_t found = 0, removed = 0;
  TSysModel* m = &model;
  switch (step) {
    case 1:
      RemoveFacetsWithRepeatedVertex(m, countOnly, true, found, removed);
      return found;
    case 2:
      RemoveNonManifoldEdgeFacets(m, countOnly, true, found, removed);
      return found;
    case 3:
      FixFacetOrientation(m, countOnly, true, found, removed);
      return found;
    case 4:
      RemoveNonManifoldVertexFans(m, countOnly, true, found, removed);
      return found;
    case 5:
      CollapseShortEdges(m, countOnly, true, kShortEdge, found, removed, /*SelectedOnly=*/false, kNoAngleLimit);
      return found;
    case 6:
      RemoveSliverFacets(m, countOnly, true, kSliverHeight, found, removed, /*SelectedOnly=*/false, kNoAngleLimit);
      return found;
    case 7:
      // This routine and the one of step 9 take a flag that asks for the repair, the reverse of
      // countOnly, hence the negation.
      return CheckInvalidBoundaryEdges(m, /*Remove=*/!countOnly, /*Colour=*/false);
    case 8:
      KeepLargestVertexFans(m, countOnly, found, removed);
      return found;
    case 9:
      return SmoothRazorBladeVertices(m, /*Repair=*/!countOnly, kBladeTolerance);
    default:
      return 0;
  }
}

}  // namespace

TORepairMeshFeature::TORepairMeshFeature(TAssemblyForm* document)
    : TOModelOperationFeature(document, "ORepairMesh_str_Error1", "Unable to repair mesh") {}

const char* TORepairMeshFeature::StepLabel(int32_t step) {
  static const char* const labels[kStepCount] = {"Facet reuses one or more vertices", "Manifold surface and dublicates",
                                                 "Bad normal configuration",          "Pickup on a closed surface",
                                                 "\"Equal\" vertex coordinates",      "All vertices are on a \"line\"",
                                                 "Invalid facet boundary edge",       "Edge pickup",
                                                 "Razer Blade configuration"};
  return step >= 1 && step <= kStepCount ? labels[step - 1] : "";
}

int32_t TORepairMeshFeature::CountRepairStep(int32_t step, TSysModel& model) {
  if (step < 1 || step > kStepCount) return 0;
  if (step == kInvalidBoundaryStep) {
    // The check drops facets over a repeated corner even when it only
    // counts; the model counted (often a model node's own) keeps them.
    TSysModel copy;
    // The step runs on the copy, which is discarded on return together with whatever the check
    // dropped from it.
    copy.Assign(model);
    return RunStep(step, copy, /*countOnly=*/true);
  }
  // The guard has to live until RunStep has returned, because it holds the links for the duration
  // of the count.
  TBorrowedVertexFacetLinks links(model);
  return RunStep(step, model, /*countOnly=*/true);
}

void TORepairMeshFeature::RunRepairStep(int32_t step, TSysModel& model) {
  if (step < 1 || step > kStepCount) return;
  // Built anew for each step, as the step before may have removed facets or vertices that the old
  // links refer to.
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  RunStep(step, model, /*countOnly=*/false);
}

float TORepairMeshFeature::EstimateCost(int32_t elementCount, int32_t& resultCount) {
  resultCount = elementCount;
  return static_cast<float>(elementCount) * 1000.0f;
}

void TORepairMeshFeature::Rebuild() {
  RunRebuild(3, ErrorKey(), ErrorText(), [this] {
    TGauge* gauge = GetGauge();
    const int32_t pmin = GetProgressMin(), pmax = GetProgressMax();
    if (gauge) gauge->SetProgress(pmin);
    if (TSysModel* output = OutputMesh()) {
      // Without an input, or when the input is the output itself, the mesh is repaired as it
      // stands.
      if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
      output->BuildVertexFacetLinks(/*UsePool=*/true);
      // A RepairSteps of 0 or less skips the loop, and with it the division below. With 12, steps
      // 10 to 12 only move the gauge.
      for (int32_t a = 1; a <= RepairSteps; ++a) {
        // The gauge moves before the step runs. For a range of 0 to 100 and nine steps, step 1
        // shows 11 (from 11.1) and step 9 already shows 100.
        if (gauge)
          gauge->SetProgress(
              static_cast<int32_t>(std::nearbyint(static_cast<double>(a) * (pmax - pmin) / RepairSteps + pmin)));
        RunRepairStep(a, *output);
      }
      output->FreeVertexFacetLinks();
      // Comes after the last step, since the repairs change the facets and vertices that the
      // normals are derived from.
      output->RecalcNormals(nullptr, true, true);
      output->RenderInvalid = 1;
    }
    if (gauge) gauge->SetProgress(pmax);
  });
}

void RegisterRepairMeshFeature() {
  RegisterFeatureClass("TORepairMeshFeature", [](TAssyForm* d) { return std::make_unique<TORepairMeshFeature>(d); });
}

namespace {
// The constant exists for its initializer, which registers the class during static initialization.
const bool kORepairMeshFeatureRegistered = (RegisterRepairMeshFeature(), true);
}  // namespace
