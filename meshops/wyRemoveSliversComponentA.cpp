/*
 * Walks a mesh vertex by vertex and repairs pairs of facets that share an edge, in one of three
 * ways chosen by TypeOfRemoval. Execute calls Prepare once, then StartIteration for each pass and
 * Step until it answers -1. The place in the walk is kept in vertex_, facetPos_, facet_ and
 * neighbour_, and Step hands the current pair to RunTest. PairFor vets the pair and names its
 * corners for every repair.
 */
#include "meshops/wyRemoveSliversComponentA.h"

#include <algorithm>
#include <cmath>

#include "meshops/MeshStepUnit.h"
#include "meshops/ModelTailUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"

WB_REGISTER_CLASS(TwyRemoveSliversComponentA);

namespace {

float CosDegrees(float degrees) { return static_cast<float>(std::cos(degrees * 3.14159265358979323846 / 180.0)); }

// The cosine of the angle at V between the directions to A and to B.
float CornerCosine(const TSysVertex* V, const TSysVertex* A, const TSysVertex* B) {
  TVector3f a = VectorSub3f(A->Position(), V->Position()), b = VectorSub3f(B->Position(), V->Position());
  // With both directions at unit length the dot product is the cosine, so a narrower angle gives a
  // larger value: 60 degrees gives 0.5, 10 degrees about 0.985.
  SetVectorNormalize3f(a, a);
  SetVectorNormalize3f(b, b);
  return VectorDot3f(a, b);
}

TVector3f Midpoint(const TSysVertex* A, const TSysVertex* B) {
  return VectorScale3f(VectorAdd3f(A->Position(), B->Position()), 0.5f);
}

TVector3f Centroid(const TSysFacet* F) {
  return VectorScale3f(
      VectorAdd3f(VectorAdd3f(F->Vertex[0]->Position(), F->Vertex[1]->Position()), F->Vertex[2]->Position()),
      1.0f / 3.0f);
}

}  // namespace

int32_t TwyRemoveSliversComponentA::Execute() {
  return RunGuarded([&] {
    TSysModel& m = PrepareOutputModel();
    if (m.Facets.Count <= 1) return;
    Prepare();
    while (StartIteration() == 0)
      while (Step() == 0) {
      }
    // These point into OModel, so they are dropped once the walk is over.
    vertex_ = nullptr;
    facet_ = neighbour_ = nullptr;
    m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  });
}

void TwyRemoveSliversComponentA::Prepare() {
  pass_ = 0;
  // The limits are turned into cosines here, so a limit changed later does not reach the pair
  // tests until Prepare runs again.
  cosNormal_ = CosDegrees(MaxNormalChange);
  cosOne_ = CosDegrees(MaxOneFacetAngle);
  cosTwo_ = CosDegrees(MaxTwoFacetAngle);
  if (OModel) OModel->BuildVertexFacetLinks(/*UsePool=*/true);
}

int32_t TwyRemoveSliversComponentA::StartIteration() {
  if (pass_ >= Iterations || OModel == nullptr) return -1;
  ++pass_;
  if (TypeOfRemoval < 1 || TypeOfRemoval > 3) {
    if (TypeOfRemoval == 4) startFacet_ = OModel->Facets.First;
    return -1;
  }
  vertexCounter_ = 1;
  // The count is taken before any repair, so vertices added during the pass cannot prolong it.
  vertexTotal_ = OModel->Vertices.Count;
  vertex_ = OModel->Vertices.First;
  facetPos_ = 0;
  facet_ = vertex_ ? FacetAtPosition(vertex_, 0) : nullptr;
  neighbour_ = facet_ ? FindEdgeNeighbour(vertex_, facet_) : nullptr;
  return 0;
}

int32_t TwyRemoveSliversComponentA::Step() {
  if (vertex_ == nullptr) return -1;
  if (facet_ == nullptr) {
    if (vertexCounter_ >= vertexTotal_) return -1;
    TSysVertex* next = TModelTail::Next(*OModel, vertex_);
    if (next == nullptr) return -1;
    ++vertexCounter_;
    vertex_ = next;
    facetPos_ = 0;
    facet_ = FacetAtPosition(vertex_, 0);
    neighbour_ = facet_ ? FindEdgeNeighbour(vertex_, facet_) : nullptr;
    return 0;
  }
  if (RunTest(facet_, neighbour_)) {
    // A repair changes the facets around the vertex, so facetPos_ no longer holds; the next Step
    // goes on to the next vertex, which limits a vertex to one repair per visit.
    facet_ = neighbour_ = nullptr;
  } else {
    facet_ = FacetAtPosition(vertex_, ++facetPos_);
    neighbour_ = facet_ ? FindEdgeNeighbour(vertex_, facet_) : nullptr;
  }
  return 0;
}

bool TwyRemoveSliversComponentA::RunTest(TSysFacet* F, TSysFacet* G) {
  switch (TypeOfRemoval) {
    case 1:
      if (!IsNeedlePair(F, G, vertex_)) return false;
      CutNeedle(F, G, vertex_);
      return true;
    case 2:
      return SplitWideNeighbour(F, G, vertex_);
    case 3:
      return SplitPairAtCentre(F, G, vertex_);
    default:
      return false;
  }
}

TSysFacet* TwyRemoveSliversComponentA::FindEdgeNeighbour(TSysVertex* V, TSysFacet* F) {
  TSysVertex* w = VertexAfter(F, V);
  for (TSysFacet* g : FacetsOf(V))
    if (g != F && g->HasVertex(w)) return g;
  // Nothing is found where the edge from V to the corner after it lies on the rim; PairFor turns
  // such a pair down.
  return nullptr;
}

bool TwyRemoveSliversComponentA::PairFor(TSysFacet* F, TSysFacet* G, TSysVertex* V, TPair& P) const {
  if (F == nullptr || G == nullptr || V == nullptr || !F->HasVertex(V) || !G->HasVertex(V)) return false;
  if (!(VectorDot3f(F->Normal, G->Normal) > cosNormal_)) return false;
  P.V = V;
  P.W = VertexAfter(F, V);
  P.U = VertexAfter(F, P.W);
  // With F as V, W, U, a neighbour wound the same way runs V, K, W, so the corner after V is its
  // far one.
  P.K = VertexAfter(G, V);
  // A pair wound against each other, or one over the same corners, is no
  // pair to repair.
  if (P.W == V || P.U == V || P.U == P.W || !G->HasVertex(P.W) || P.K == V || P.K == P.W || P.K == P.U) return false;
  P.CosF = CornerCosine(V, P.U, P.W);
  P.CosG = CornerCosine(V, P.K, P.W);
  return true;
}

bool TwyRemoveSliversComponentA::IsNeedlePair(TSysFacet* F, TSysFacet* G, TSysVertex* V) const {
  TPair p;
  // Larger cosine means smaller angle: F must be narrower at V than MaxOneFacetAngle and G
  // narrower than MaxTwoFacetAngle.
  return PairFor(F, G, V, p) && p.CosF > cosOne_ && p.CosG > cosTwo_;
}

void TwyRemoveSliversComponentA::CutNeedle(TSysFacet* F, TSysFacet* G, TSysVertex* V) {
  TPair p;
  if (!PairFor(F, G, V, p)) return;
  // Each split takes the edge's far end out of the facet, so F keeps V and W
  // and G too.
  OModel->SplitEdge(p.V, p.U, Midpoint(p.V, p.U), /*UpdateNormals=*/false);
  OModel->SplitEdge(p.V, p.K, Midpoint(p.V, p.K), /*UpdateNormals=*/false);
  // F and G now end at the two midpoints, so flipping V-W joins those midpoints and cuts the
  // narrow tip off across.
  FlipEdge(F, G, p.V, p.W);
}

bool TwyRemoveSliversComponentA::SplitWideNeighbour(TSysFacet* F, TSysFacet* G, TSysVertex* V) {
  TPair p;
  if (!PairFor(F, G, V, p)) return false;
  // With limits of 10 and 30 degrees, angles of 5 in F and 40 in G pick G; 5 and 20 pick neither.
  TSysFacet* wide = p.CosF > cosOne_ && p.CosG < cosTwo_ ? G : p.CosG > cosOne_ && p.CosF < cosTwo_ ? F : nullptr;
  if (wide == nullptr) return false;
  FlipPassAroundVertex(SplitFacetAtPoint(OModel, wide, Centroid(wide)), MaxNormalChange);
  return true;
}

bool TwyRemoveSliversComponentA::SplitPairAtCentre(TSysFacet* F, TSysFacet* G, TSysVertex* V) {
  TPair p;
  if (!PairFor(F, G, V, p)) return false;
  const TVector3f v = p.V->Position(), w = p.W->Position(), u = p.U->Position(), k = p.K->Position();
  const TVector3f q = VectorScale3f(VectorAdd3f(VectorAdd3f(v, w), VectorAdd3f(u, k)), 0.25f);
  const float qOld = std::min(FacetQuality(F), FacetQuality(G));
  const float qNew = std::min(
      {TriangleQuality(v, q, u), TriangleQuality(v, k, q), TriangleQuality(w, q, k), TriangleQuality(w, u, q)});
  // The worst of the four new triangles must beat the worse old facet; a tie changes nothing.
  if (!(qNew > qOld)) return false;
  TVector3f nF, nG, n1, n2;
  CalcFacetNormal(F, nF);
  CalcFacetNormal(G, nG);
  // Corners are passed in the winding of F, and below in that of G, so that the normals can be
  // compared by sign as well.
  TriangleNormal(u, v, q, n1);
  TriangleNormal(k, w, q, n2);
  if (!(VectorDot3f(n1, nF) > cosNormal_) || !(VectorDot3f(n2, nG) > cosNormal_)) return false;
  TSysVertex* added = SplitSharedEdge(OModel, F, G, q);
  if (added == nullptr) return false;
  FlipPassAroundVertex(added, MaxNormalChange);
  return true;
}
