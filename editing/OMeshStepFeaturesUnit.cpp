/*
 * Each operation runs as a callback passed to RebuildOutput, which first copies a separate input
 * onto the output, so the code here edits the output in place. Deletion follows the selection bit,
 * while offset and decimation set up a local component, run it and turn an error result into an
 * exception. The offset keeps a snapshot to fall back on; decimation works on a rescaled model
 * whose size is restored before an error is thrown.
 */
#include "editing/OMeshStepFeaturesUnit.h"

#include <cmath>
#include <vector>

#include "features/AssyFormUnit.h"
#include "geometry/niUtilUnit.h"
#include "meshops/kuOffsetSurfaceComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/qeModelSizeUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TODeleteFeature);
WB_REGISTER_CLASS(TOOffsetSurfaceFeature);
WB_REGISTER_CLASS(TODecimateFeature);

namespace {

constexpr uint32_t kOMeshStepFeaturesSelectedBit = 1;

// Restores the model's size however the decimation ends.
class TSizeRestore {
 public:
  TSizeRestore(TSysModel& model, float factor) : model_(model), factor_(factor) {}
  // Undoes the scaling by its reciprocal: a factor of 4 scales the model by 0.25. The normals are
  // recomputed even at factor 1, since the facets may have changed without any rescaling.
  ~TSizeRestore() {
    if (factor_ != 1.0f) ScaleModelBy(model_, 1.0f / factor_);
    model_.RecalcNormals(nullptr, true, true);
  }
  // A copied guard would scale the same model back twice.
  TSizeRestore(const TSizeRestore&) = delete;
  TSizeRestore& operator=(const TSizeRestore&) = delete;

 private:
  TSysModel& model_;
  float factor_;
};

}  // namespace

// ---- Delete

TODeleteFeature::TODeleteFeature(TAssemblyForm* document)
    : TOModelOperationFeature(document, "ODelete_str_Error1", "Unable to delete the selections") {}

void TODeleteFeature::DeleteSelected(TSysModel& model) {
  if (model.Facets.Count > 0) {
    model.BuildVertexFacetLinks(true);
    // Gathered first, because deleting inside the loop would change the list being walked.
    std::vector<TSysFacet*> doomed;
    for (TSysFacet* f : model.Facets)
      if (f->Flags & kOMeshStepFeaturesSelectedBit) doomed.push_back(f);
    for (TSysFacet* f : doomed) model.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
  } else if (model.Vertices.Count > 0) {
    model.BuildVertexFacetLinks(true);
    std::vector<TSysVertex*> doomed;
    for (TSysVertex* v : model.Vertices)
      if (v->Flags & kOMeshStepFeaturesSelectedBit) doomed.push_back(v);
    for (TSysVertex* v : doomed) model.DeleteVertex(v, /*DeleteIsolated=*/false);
  }
  if (!model.Splines) return;
  std::vector<TSysSpline*> empty;
  for (TSysSpline* s : *model.Splines) {
    std::vector<TSysVertex*> doomed;
    for (TSysVertex* p : s->Points())
      if (p->Flags & kOMeshStepFeaturesSelectedBit) doomed.push_back(p);
    for (TSysVertex* p : doomed) s->DeleteVertex(p);
    // Tests the count after the deletions, so a spline that had no points to begin with goes too.
    if (s->PointCount == 0) empty.push_back(s);
  }
  // A spline leaves the list before it is freed, so the list never holds a dangling pointer.
  for (TSysSpline* s : empty) {
    model.Splines->Remove(s);
    TSysSpline::FreeSpline(s);
  }
}

void TODeleteFeature::Rebuild() {
  RebuildOutput([](TSysModel& output) { DeleteSelected(output); });
}

// ---- Offset surface

TOOffsetSurfaceFeature::TOOffsetSurfaceFeature(TAssemblyForm* document)
    : TOModelOperationFeature(document, "OOffsetSurface_str_Error1", "Unable to offset the surface") {}

void TOOffsetSurfaceFeature::Rebuild() {
  RebuildOutput([this](TSysModel& output) {
    TkuOffsetSurfaceComponentA component;
    // The component reads the input itself; without one it offsets the
    // output's copy.
    TSysModel source;
    // Must be taken before Execute writes to the output: it is both the stand-by input and the
    // state put back on failure.
    source.Assign(output);
    component.IModel = FInputModel && FInputModel != &output ? FInputModel : &source;
    component.OModel = &output;
    component.Offset = Offset;
    component.bCleanBadTriangles = false;
    const int32_t result = component.Execute();
    if (result != 0) {
      // A failed offset leaves the input as it was, not a flipped
      // half-result.
      output.Assign(source);
      throw Exception(std::string());
    }
    // The component's surface faces inward.
    output.FlipNormals();
    // Follows the flip so that the normals are computed from the final facet orientation.
    output.RecalcNormals(nullptr, true, true);
    // The member CleanMesh hides the function of the same name, hence the :: on the call below.
    if (CleanMesh) {
      output.BuildVertexFacetLinks(true);
      ::CleanMesh(&output);
    }
  });
}

// ---- Decimate

TODecimateFeature::TODecimateFeature(TAssemblyForm* document)
    : TOModelOperationFeature(document, "ODecimate_str_Error1", "Unable to decimate model") {}

void TODecimateFeature::Rebuild() {
  RebuildOutput([this](TSysModel& output) {
    if (output.Facets.Count == 0) return;
    // Declared outside the block so that both outlive it: the guard's destructor runs at the
    // closing brace, and the error is raised on a model already back at its own size.
    int32_t result = 0;
    std::string message;
    {
      const float factor = NormalizeModelSize(output);
      const TSizeRestore restore(output, factor);
      TkuDecimateComponentB component;
      component.IModel = nullptr;
      component.OModel = &output;
      component.ProgressGauge = GetGauge();
      component.ProgressStart = GetProgressMin();
      component.ProgressEnd = GetProgressMax();
      component.DecimationQuality = dqHigh;
      component.Selection = OnlySelected;
      component.DecimationType = DecimateType;
      component.Percentage = static_cast<float>(PercentageOfOriginal);
      component.TrianglesAfter = TrianglesAfterCount;
      result = component.Execute();
      message = component.MessageText;
    }
    // Only negative results count as failure; zero and positive ones keep the output.
    if (result < 0) throw Exception(message);
  });
}

float TODecimateFeature::EstimateCost(int32_t elementCount, int32_t& resultCount) {
  // Held as double because the cost outgrows 32 bits: 100000 facets at 50 percent give a count of
  // 50000 and a cost of 100000 * 50000 = 5e9.
  const double n = elementCount;
  resultCount = DecimateType == dtPercentage ? static_cast<int32_t>(std::nearbyint(n * PercentageOfOriginal / 100.0))
                                             : TrianglesAfterCount;
  return static_cast<float>(n * (n - resultCount));
}

void RegisterMeshStepFeatures() {
  RegisterFeatureClass("TODeleteFeature", [](TAssyForm* d) { return std::make_unique<TODeleteFeature>(d); });
  RegisterFeatureClass("TOOffsetSurfaceFeature",
                       [](TAssyForm* d) { return std::make_unique<TOOffsetSurfaceFeature>(d); });
  RegisterFeatureClass("TODecimateFeature", [](TAssyForm* d) { return std::make_unique<TODecimateFeature>(d); });
}

namespace {
// The comma expression runs the registration during static initialisation and then yields true for
// the constant.
const bool kOMeshStepFeaturesRegistered = (RegisterMeshStepFeatures(), true);
}  // namespace
