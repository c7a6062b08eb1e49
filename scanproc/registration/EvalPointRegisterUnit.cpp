/*
 * Computes the residuals of a rigid fit between point pairs and, separately, flags a patch of
 * facets grown around a point; the two share no state.
 */
#include "scanproc/registration/EvalPointRegisterUnit.h"

#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/Exceptions.h"

namespace {
constexpr uint32_t kVisited = 0x80;
}

void TEvalPointRegister::ComputeResiduals(const TParameterVector& params, TResiduals& residuals) {
  // A shorter target list would be read past its end.
  if (TargetPoints.size() < SourcePoints.size())
    throw EInvalidArgument("Point registration needs a target point for every source point");
  // The shift goes into the W column of a pure rotation, so points turn about the origin first and
  // move afterwards. With all parameters 0, source (1,0,0) and target (3,0,0) give residuals 2, 0,
  // 0.
  TMatrix4x4f m = EulerToMatrix4x4f(params[0], params[1], params[2]);
  m[0].W = static_cast<float>(params[3]);
  m[1].W = static_cast<float>(params[4]);
  m[2].W = static_cast<float>(params[5]);
  residuals.resize(3 * SourcePoints.size());
  for (size_t i = 0; i < SourcePoints.size(); ++i) {
    const TVector3f q = PointTransform4x4f(SourcePoints[i]->Position(), m);
    const TVector3f t = TargetPoints[i]->Position();
    residuals[3 * i] = t.X - q.X;
    residuals[3 * i + 1] = t.Y - q.Y;
    residuals[3 * i + 2] = t.Z - q.Z;
  }
}

void SelectSideFacetsNearPoint(TSysModel& Model, const TVector3f& P, uint8_t Mask) {
  Model.BuildVertexFacetLinks(true);
  // Clears bit 7 everywhere, since a leftover visit mark would stop the patch from growing there.
  Model.Facets.AndFlags(127);
  if (Model.Facets.Count == 0) return;
  TFacetSearchCubeAbstract* cube = Model.Facets.GetSearchCube();
  TSysFacet* start = nullptr;
  TVector3f q{};
  cube->FindClosestInRadius(P, start, q, 1.0f);
  if (start == nullptr) cube->FindClosestInRadius(P, start, q, 2.0f);
  if (start == nullptr) return;
  // The list is both queue and result; it grows while being walked, hence the index loop. The
  // start facet enters without the normal test.
  std::vector<TSysFacet*> region{start};
  start->Flags |= kVisited | Mask;
  for (size_t k = 0; k < region.size(); ++k)
    for (TSysVertex* corner : region[k]->Vertex)
      for (TSysFacet* f : FacetsOf(corner))
        if ((f->Flags & kVisited) == 0 && std::fabs(f->Normal.Y) < 0.5f) {
          region.push_back(f);
          f->Flags |= kVisited | Mask;
        }
  // Clears the visit mark; Mask can therefore only use bits 0 to 6.
  for (TSysFacet* f : region) f->Flags &= 0x7F;
}
