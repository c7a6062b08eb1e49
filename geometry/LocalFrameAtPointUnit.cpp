/*
 * Projects the picked point onto the mesh, then grows a patch outwards from the facet it landed
 * on, corner by corner, and sums the patch's normals so that a single facet does not set the
 * direction alone.
 */
#include "geometry/LocalFrameAtPointUnit.h"

#include <unordered_set>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysLinksGuard.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/Exceptions.h"

namespace {
constexpr float kPatchRadius = 2.0f;
}

void LocalFrameAtPoint(TSysModel& Model, const TVector3f& P, TVector3f& Normal, TVector3f& Origin) {
  if (Model.Facets.Count == 0) throw Exception("The model has no triangles for a surface frame");
  TSysFacet* nearest = nullptr;
  TVector3f q = P;
  Model.Facets.GetSearchCube()->FindClosest(P, nearest, q, 1e20f);
  if (nearest == nullptr) throw Exception("No surface point found for a surface frame");
  Origin = q;

  TBorrowedVertexFacetLinks links(Model);
  std::vector<TSysFacet*> patch{nearest};
  std::unordered_set<const TSysFacet*> inPatch{nearest};
  std::unordered_set<const TSysVertex*> expanded;
  const float r2 = kPatchRadius * kPatchRadius;
  // Indexed because the loop appends to patch while walking it, which may move the vector's
  // storage.
  for (size_t k = 0; k < patch.size(); ++k)
    for (TSysVertex* v : patch[k]->Vertex) {
      // A corner exactly 2.0 away is already outside; expanded stops a shared corner's facets
      // being walked again.
      if (VectorSqrDistance3f(v->Position(), Origin) >= r2 || !expanded.insert(v).second) continue;
      for (TSysFacet* f : FacetsOf(v))
        if (inPatch.insert(f).second) patch.push_back(f);
    }
  // Each facet adds its normal once, with no weighting by area here.
  TVector3d sum{};
  for (const TSysFacet* f : patch) sum = VectorAdd3d(sum, Vector3fTo3d(f->Normal));
  Normal = Vector3dTo3f(VectorNormalize3d(sum));
}
