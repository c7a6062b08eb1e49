#include "meshops/wyOptimiseMeshComponentA.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/wyLineUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/MeshStepUnit.h"
#include "meshops/ModelTailUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"

WB_REGISTER_CLASS(TwyOptimiseMeshComponentA);

namespace {

constexpr double kOptimiseMeshComponentAPi = 3.14159265358979323846;

TVector3f Direction(const TVector3f& From, const TVector3f& To) {
  TVector3f d;
  SetVectorNormalize3f(d, VectorSub3f(To, From));
  return d;
}

TVector3f Mid(const TVector3f& A, const TVector3f& B) { return VectorScale3f(VectorAdd3f(A, B), 0.5f); }

// Where the bisector at C of the directions to A and B meets the plane (Q,
// D); false when it runs parallel to it.
bool BisectorOnPlane(const TVector3f& C, const TVector3f& A, const TVector3f& B, const TVector3f& Q, const TVector3f& D,
                     TVector3f& Hit) {
  TVector3f bisector;
  SetVectorNormalize3f(bisector, VectorAdd3f(Direction(C, A), Direction(C, B)));
  float t = 0;
  if (!LinePlaneIntersectParam3f(C, bisector, Q, D, t)) return false;
  Hit = VectorAdd3f(C, VectorScale3f(bisector, t));
  return true;
}

bool NormalWithin(const TVector3f& P0, const TVector3f& P1, const TVector3f& P2, const TVector3f& N, float R) {
  TVector3f n;
  TriangleNormal(P0, P1, P2, n);
  return VectorDot3f(n, N) >= R;
}

// Corner From of F becomes To, links, edges and search cube following.
void ReplaceCorner(TSysModel& M, TSysFacet* F, TSysVertex* From, TSysVertex* To) {
  M.RemoveFacetEdges(F);
  M.Facets.SearchCubeRemove(F);
  for (auto& c : F->Vertex)
    if (c == From) c = To;
  RemoveFacetLink(From, F);
  AddFacetLink(To, F);
  M.Facets.SearchCubeInsert(F);
  M.AddFacetEdges(F);
}

}  // namespace

int32_t TwyOptimiseMeshComponentA::Execute() {
  return RunGuarded([&] {
    TSysModel& m = PrepareOutputModel();
    if (m.Facets.Count <= 1) return;
    Prepare();
    Restart();
    while (Step(1) == 0) {
    }
  });
}

void TwyOptimiseMeshComponentA::Prepare() {
  if (OModel == nullptr) return;
  OModel->Vertices.FreeSearchCube();
  OModel->Facets.FreeSearchCube();
  OModel->Boundaries.Clear();
  OModel->BuildVertexFacetLinks(/*UsePool=*/true);
}

void TwyOptimiseMeshComponentA::Restart() {
  vertex_ = OModel ? OModel->Vertices.First : nullptr;
  facetPos_ = 0;
  facet_ = vertex_ ? FacetAtPosition(vertex_, 0) : nullptr;
}

int32_t TwyOptimiseMeshComponentA::Step(int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) {
    if (vertex_ == nullptr) return -1;
    if (facet_ != nullptr) {
      // A split takes F (which stands once in V's list) out of it, and the
      // facet after it moves up into its place.
      if (!SplitNeedle(facet_, /*Preview=*/false)) ++facetPos_;
      facet_ = FacetAtPosition(vertex_, facetPos_);
    } else {
      FlipPassAroundVertex(vertex_, MaxNormalChange);
      vertex_ = TModelTail::Next(*OModel, vertex_);
      if (vertex_ == nullptr) return -1;
      facetPos_ = 0;
      facet_ = FacetAtPosition(vertex_, 0);
    }
  }
  return 0;
}

bool TwyOptimiseMeshComponentA::SplitNeedle(TSysFacet* F, bool Preview) {
  TSysVertex* v = vertex_;
  if (F == nullptr || v == nullptr || !F->HasVertex(v)) return false;
  TSysVertex* v1 = VertexAfter(F, v);
  TSysVertex* v2 = VertexAfter(F, v1);
  // A facet that uses a corner twice has no angle to judge.
  if (v1 == v || v2 == v || v1 == v2) return false;
  const TVector3f pv = v->Position(), p1 = v1->Position(), p2 = v2->Position();

  // Positions are singles: an angle laid out as 10 degrees comes within 1e-7
  // of its cosine either way, and still counts as a needle.
  const double needle = VectorDot3d(Vector3fTo3d(Direction(pv, p1)), Vector3fTo3d(Direction(pv, p2)));
  if (!(needle >= std::cos(10.0 * kOptimiseMeshComponentAPi / 180.0) - 1e-7)) return false;

  const auto* acrossS = FindNeighbourFacet(F, v, v2);
  const auto* acrossT = FindNeighbourFacet(F, v, v1);
  if (acrossS == nullptr || acrossT == nullptr) return false;
  TSysFacet* s = acrossS->Facet;
  TSysFacet* t = acrossT->Facet;
  if (!s->HasVertex(v2) || !t->HasVertex(v1)) return false;
  TSysVertex* x = VertexAfter(s, v2);
  TSysVertex* y = VertexAfter(t, v);
  // With X = Y (V has only these three facets) or a neighbour wound against
  // F the new facets would fold onto each other.
  if (x == y || x == v || x == v1 || y == v || y == v2) return false;
  if (Preview) {
    preview_[0] = x;
    preview_[1] = v2;
    preview_[2] = v1;
    preview_[3] = y;
  }

  const float r = static_cast<float>(std::cos(MaxNormalChange * kOptimiseMeshComponentAPi / 180.0));
  if (!(VectorDot3f(F->Normal, s->Normal) >= r) || !(VectorDot3f(F->Normal, t->Normal) >= r)) return false;
  const TVector3f px0 = x->Position(), py0 = y->Position();
  const float old = std::max({MaxCornerCosine(pv, p1, p2), MaxCornerCosine(pv, p2, px0), MaxCornerCosine(pv, py0, p1)});

  const TVector3f m = Mid(p1, p2);
  TVector3f d;
  SetVectorNormalize3f(d, VectorCross3f(VectorSub3f(m, pv), F->Normal));
  TVector3f px, py;
  if (!BisectorOnPlane(px0, p2, pv, m, d, px) || !BisectorOnPlane(py0, p1, pv, m, d, py)) return false;
  const TVector3f p = Mid(px, py);

  if (!NormalWithin(p, p1, p2, F->Normal, r) || !NormalWithin(p, px0, pv, s->Normal, r) ||
      !NormalWithin(p, pv, py0, t->Normal, r) || !NormalWithin(p, p2, px0, F->Normal, r) ||
      !NormalWithin(p, py0, p1, t->Normal, r))
    return false;
  const float worst = std::max({MaxCornerCosine(p, p1, p2), MaxCornerCosine(p, px0, pv), MaxCornerCosine(p, pv, py0),
                                MaxCornerCosine(p, p2, px0), MaxCornerCosine(p, py0, p1)});
  if (worst > old) return false;
  if (Preview) {
    previewPoint_ = p;
    return true;
  }

  TSysModel& model = *OModel;
  TSysVertex* added = model.AddVertex(p);
  ReplaceCorner(model, F, v, added);
  ReplaceCorner(model, s, v2, added);
  ReplaceCorner(model, t, v1, added);
  TSysFacet* n1 = model.AddFacet(added, v2, x);
  TSysFacet* n2 = model.AddFacet(added, y, v1);
  for (TSysFacet* f : {F, s, t, n1, n2}) RecalcFacetNormal(f);
  return true;
}
