/*
 * Adds a wall to the plain spline cut: the inherited cut runs first, then the boundary loop
 * nearest the cut curve is looked up and a patch of ExtrudeSize is grown from it. The real cut
 * grows the wall inside the output model, while the preview holds it as a separate model that is
 * dropped with the cut and depth-sorted for the view. Without a rim close enough to the curve, the
 * cut stands without a wall.
 */
#include "hearing/features/OSplineCutAndExtrudeFeatureUnit.h"

#include "features/AssemblyFormUnit.h"
#include "geometry/BoundaryPatchUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

WB_REGISTER_CLASS(TOSplineCutAndExtrudeFeature);

namespace {
// The rim the wall grows from lies this near to the cut curve.
constexpr float kSplineCutRimDistance = 0.1f;

// The model's loop nearest to the curve, when it lies within the rim
// distance; the loops built afresh.
const TSysEdgeVertexPtrList* SplineCutRim(TSysModel& Model, const TSysSpline& Curve) {
  Model.BuildVertexFacetLinks(true);
  Model.FindBoundaries();
  float distance = 0;
  const TSysEdgeVertexPtrList* loop = NearestBoundaryToSpline(Model.Boundaries, Curve, distance);
  // The comparison is strict: a loop at 0.05 is taken, one at exactly 0.1 is not.
  return loop && distance < kSplineCutRimDistance ? loop : nullptr;
}
}  // namespace

TOSplineCutAndExtrudeFeature::TOSplineCutAndExtrudeFeature(TAssemblyForm* document) : TOSplineCutFeature(document) {}

TOSplineCutAndExtrudeFeature::~TOSplineCutAndExtrudeFeature() = default;

void TOSplineCutAndExtrudeFeature::CutModel() {
  TOSplineCutFeature::CutModel();
  TSysModel* output = OutputMesh();
  if (!output || !GetCutSpline()) return;
  if (const TSysEdgeVertexPtrList* rim = SplineCutRim(*output, *GetCutSpline())) ExtrudeBoundary(*rim);
  // Cleared only now, because the rim handed to ExtrudeBoundary is one of these loops.
  output->Boundaries.Clear();
}

TSysModel* TOSplineCutAndExtrudeFeature::ExtrudeBoundary(const TSysEdgeVertexPtrList& Boundary) {
  return CreateBoundaryPatch(OutputMesh(), Boundary, /*Flip=*/false, ExtrudeSize, /*AsNewModel=*/false, FDirection);
}

void TOSplineCutAndExtrudeFeature::PreviewCut() {
  TOSplineCutFeature::PreviewCut();
  FWall.reset();
  TSysModel* preview = GetPreviewModel();
  // The inherited preview empties the mesh while the curve is unfinished or open, so zero facets
  // means there is no rim to search.
  if (!preview || preview->Facets.Count == 0 || !GetCutSpline()) return;
  if (const TSysEdgeVertexPtrList* rim = SplineCutRim(*preview, *GetCutSpline())) {
    // A local direction keeps the preview from touching FDirection, which belongs to the real cut.
    TVector3f direction{};
    FWall.reset(CreateBoundaryPatch(preview, *rim, /*Flip=*/true, ExtrudeSize, /*AsNewModel=*/true, direction));
    if (FWall) {
      FWall->Facets.FlipFacets();
      FWall->RecalcNormals(nullptr, true, true);
    }
  }
  preview->Boundaries.Clear();
}

void TOSplineCutAndExtrudeFeature::ClearCut() {
  TOSplineCutFeature::ClearCut();
  FWall.reset();
}

void TOSplineCutAndExtrudeFeature::SortForView() {
  TOSplineCutFeature::SortForView();
  if (!FWall) return;
  TVector3f direction{1, 0, 0};
  if (TAssemblyForm* document = GetAssemblyForm()) document->GetViewDirection(direction);
  FWall->SortFacetsByDepth(direction);
}
