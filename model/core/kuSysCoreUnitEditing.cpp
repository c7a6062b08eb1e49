// Local editing operations of the model. Each keeps the derived structures
// that exist (vertex-facet links, edges, facet search cube) current and fires
// the model's events: removing ones before, added ones after the change.

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/core/SysCreaseAngle.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysVertexRingWalk.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuUtilUnitCore.h"
#include "model/core/niSysObjectUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/SysSearchCubes.h"

namespace {

// Whether every node of the list holds Facet (the list is not empty).
bool OnlyFacet(const TSysFacetLinks& list, const TSysFacet* facet) {
  for (TSysFacet* f : list)
    if (f != facet) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Adding and deleting

TSysVertex* TSysModel::AddVertex(const TVector3f& P) {
  TSysVertex* v = Vertices.Add(P);
  if (LinksBuilt) v->Facets.Create();
  return v;
}

TSysVertex* TSysModel::AddVertexXYZ(int32_t ATag, float AX, float AY, float AZ) {
  TSysVertex* v = Vertices.AddXYZ(ATag, AX, AY, AZ);
  if (LinksBuilt) v->Facets.Create();
  return v;
}

TSysVertex* TSysModel::AddVertexCopy(const TSysVertex& Vertex) {
  TSysVertex* v = Vertices.AddCopy(Vertex);
  if (LinksBuilt) v->Facets.Create();
  return v;
}

TSysVertex* TSysModel::AppendVertex(TSysVertex* Vertex) { return Vertices.Append(Vertex); }

TSysFacet* TSysModel::AddEmptyFacet() {
  TSysFacet* f = Facets.AddEmpty();
  FireFacetAdded(f);
  return f;
}

TSysFacet* TSysModel::AddFacetCopy(const TSysFacet& Facet) {
  TSysFacet* f = Facets.AddCopy(Facet);
  FireFacetAdded(f);
  return f;
}

TSysFacet* TSysModel::AddFacet(TSysVertex* V1, TSysVertex* V2, TSysVertex* V3) {
  TSysFacet* f = Facets.Add(V1, V2, V3);
  if (LinksBuilt) LinkFacetToCorners(f);
  // Tested here: a load adds a million facets without edges.
  if (EdgeList) AddFacetEdges(f);
  FireFacetAdded(f);
  return f;
}

void TSysModel::DeleteFacet(TSysFacet* Facet, bool DeleteIsolatedVertices) {
  FireFacetRemoving(Facet);
  RemoveFacetEdges(Facet);
  Facets.Unlink(Facet);
  if (LinksBuilt)
    for (TSysVertex* c : Facet->Vertex)
      if (c && c->Facets) c->Facets.Remove(Facet);
  Facets.SearchCubeRemove(Facet);
  if (DeleteIsolatedVertices && LinksBuilt) {
    const TSysRef<TSysVertex>* c = Facet->Vertex;
    for (int i = 0; i < 3; ++i) {
      // A corner that the facet holds twice is deleted once.
      if (c[i] == nullptr || (i > 0 && c[i] == c[0]) || (i > 1 && c[i] == c[1])) continue;
      if (c[i]->Facets && c[i]->Facets.Count() == 0) DeleteVertex(c[i], /*DeleteIsolated=*/false);
    }
  }
  if (reflectance_) reflectance_->Remove(Facet);
  delete Facet;
}

void TSysModel::DeleteVertex(TSysVertex* Vertex, bool DeleteIsolated) {
  if (LinksBuilt && Vertex->Facets) {
    while (Vertex->Facets.Count() > 0) {
      TSysFacet* f = Vertex->Facets.Items()->Facet;
      bool last = OnlyFacet(Vertex->Facets, f);
      DeleteFacet(f, DeleteIsolated);
      // With DeleteIsolated the vertex went with its last facet.
      if (last && DeleteIsolated) return;
    }
  }
  FireVertexRemoving(Vertex);
  Vertices.Delete(Vertex);
}

// ---------------------------------------------------------------------------
// Moving and local topology changes

void TSysModel::VerticesMoved() {
  Facets.MarkSearchCubeStale();
  Vertices.FreeSearchCube();
}

void TSysModel::MoveVertex(TSysVertex* Vertex, const TVector3f& P) {
  // A stale cube is rebuilt over the new positions anyway.
  const bool cube = Facets.SearchCube && !Facets.IsSearchCubeStale() && Vertex->Facets;
  if (cube)
    for (TSysFacet* f : Vertex->Facets) Facets.SearchCube->Remove(f);
  // The vertex cube files the vertex by position too; leaving it in its old
  // cell would hide it from queries near its new place.
  Vertices.SearchCubeRemove(Vertex);
  Vertex->SetPosition(P);
  Vertices.SearchCubeInsert(Vertex);
  if (LinksBuilt) UpdateVertexFacetNormals(Vertex);
  if (cube)
    for (TSysFacet* f : Vertex->Facets) Facets.SearchCube->Insert(f);
  if (EdgeList && Vertex->Edges)
    for (TSysEdge* e : Vertex->Edges) e->VertexMoved(Vertex);
}

TSysVertex* TSysModel::SplitEdge(TSysVertex* V1, TSysVertex* V2, const TVector3f& P, bool UpdateNormals) {
  if (!LinksBuilt) return nullptr;
  TSysFacet *f1, *f2;
  if (!Facets.GetEdgeFacets(V1, V2, f1, f2)) return nullptr;
  return SplitEdgeFacets(V1, V2, P, UpdateNormals, f1, f2);
}

TSysVertex* TSysModel::SplitEdgeFacets(TSysVertex* V1, TSysVertex* V2, const TVector3f& P, bool UpdateNormals,
                                       TSysFacet* F1, TSysFacet* F2) {
  const float cosCrease = CreaseCosine(*this);
  TSysVertex* n = nullptr;

  // Texture coordinates of the new vertex, interpolated on the first facet.
  TVector2f uvN{}, uv2{};
  const bool textured = F1 && F1->GetTexCoords();
  if (textured) {
    const TSysTexture* t = F1->GetTexCoords();
    TVector2f uv1 = t->UV[F1->IndexOfVertex(V1) % 3];
    uv2 = t->UV[F1->IndexOfVertex(V2) % 3];
    double d1 = VectorDistance3f(V1->Position(), P);
    double d2 = VectorDistance3f(V2->Position(), P);
    double sum = d1 + d2;
    uvN = sum <= 1e-6 ? uv1
                      : TVector2f{static_cast<float>((uv1.X * d2 + uv2.X * d1) / sum),
                                  static_cast<float>((uv1.Y * d2 + uv2.Y * d1) / sum)};
  }

  for (TSysFacet* f : {F1, F2}) {
    if (f == nullptr) continue;
    const int iV2 = f->IndexOfVertex(V2);
    TSysVertex* a = nullptr;
    for (TSysVertex* c : f->Vertex)
      if (c != V1 && c != V2) a = c;
    // Not a facet of the side (or a degenerate one): nothing to split.
    if (iV2 > 2 || !f->HasVertex(V1) || a == nullptr) continue;

    FireFacetRemoving(f);
    Facets.SearchCubeRemove(f);
    RemoveFacetEdges(f);
    if (n == nullptr) n = AddVertex(P);

    const bool aFollowsV2 = f->Vertex[(iV2 + 1) % 3] == a;
    const bool texturedHalf = textured && f->GetTexCoords();
    TVector2f uvA{};
    if (texturedHalf) {
      uvA = f->GetTexCoords()->UV[f->IndexOfVertex(a)];
      f->GetTexCoords()->UV[iV2] = uvN;
    }

    f->Vertex[iV2] = n;
    Facets.SearchCubeInsert(f);
    if (LinksBuilt) {
      if (V2->Facets) V2->Facets.Remove(f);
      n->Facets.Add(f);
    }
    AddFacetEdges(f);
    FireFacetAdded(f);

    // The other half keeps the facet's sense of turn.
    TSysFacet* half = aFollowsV2 ? AddFacet(V2, a, n) : AddFacet(V2, n, a);
    half->Flags = f->Flags;
    if (texturedHalf) {
      TVector2f uv[3];
      for (int i = 0; i < 3; ++i) {
        TSysVertex* c = half->Vertex[i];
        uv[i] = c == n ? uvN : c == V2 ? uv2 : uvA;
      }
      half->SetTexCoords(new TSysTexture(f->GetTexCoords()->TextureIndex, uv[0], uv[1], uv[2]));
    }
    if (UpdateNormals) CalcVertexCornerNormalsByAngle(a, cosCrease);
  }
  if (UpdateNormals && n) {
    CalcVertexCornerNormalsByAngle(n, cosCrease);
    CalcVertexCornerNormalsByAngle(V2, cosCrease);
  }
  return n;
}

TSysFacet* TSysModel::ContractEdge(TSysVertex* Keep, TSysVertex* Remove, const TVector3f& P, int32_t& Result,
                                   TSysFacet* Next, bool DeleteIsolated, bool Force) {
  Result = -1;
  if (!LinksBuilt || Keep == Remove || Keep->Facets == nullptr || Remove->Facets == nullptr) return Next;
  // The side's facets are looked up once for both tests and the change.
  TSysFacet *f1, *f2;
  GetCommonFacets(Keep, Remove, f1, f2);
  if (!Force && CollapseTurnsNormals(Keep, Remove, P, 0.0f, f1, f2)) return Next;
  if (EdgeCollapseBreaksTopology(Keep, Remove, f1, f2)) return Next;
  // The tests take a facet listed twice as both; the change takes the
  // first two distinct facets.
  if (f1 != nullptr && f1 == f2) Facets.GetEdgeFacets(Keep, Remove, f1, f2);
  if (f1 == nullptr) return Next;
  // A vertex with only the edge's own facet cannot go: refuse before
  // anything has moved.
  if (Remove->Facets.Count() <= 1) return Next;

  // Keep the caller's walk off the facets that will go.
  if (Next) {
    while (Next && (Next == f1 || Next == f2)) Next = Next->Prev;
    if (Next == nullptr) Next = FirstFacetNotIn(Facets.First, f1, f2);
  }

  // Keep's facet normals are computed once, at the end, unless something
  // can read them before: the facet cube files facets by their planes, and
  // edge classes and listeners may look at them.
  if (Facets.SearchCube || EdgeList || OnFacetRemoving || OnVertexRemoving) {
    MoveVertex(Keep, P);
  } else {
    Vertices.SearchCubeRemove(Keep);
    Keep->SetPosition(P);
    Vertices.SearchCubeInsert(Keep);
  }
  Result = 0;

  // Re-point Remove's other facets to Keep. They leave the search cube and
  // their edges first and come back complete, with their events.
  std::vector<TSysFacet*> changed;
  for (TSysFacet* g : Remove->Facets) {
    if (g == f1 || g == f2) continue;
    // A facet listed twice has lost its Remove corners at its first entry.
    if (!g->HasVertex(Remove) && std::find(changed.begin(), changed.end(), g) != changed.end()) continue;
    FireFacetRemoving(g);
    Facets.SearchCubeRemove(g);
    RemoveFacetEdges(g);
    for (auto& c : g->Vertex)
      if (c == Remove) c = Keep;
    changed.push_back(g);
    Keep->Facets.Add(g);
  }
  Remove->Facets.Clear();
  Remove->Facets.Add(f1);
  if (f2) Remove->Facets.Add(f2);
  // Keep itself goes with the edge facets when they were all it had.
  bool keepStays = !DeleteIsolated;
  for (TSysFacet* f : Keep->Facets)
    if (f != f1 && f != f2) {
      keepStays = true;
      break;
    }
  DeleteFacet(f1, DeleteIsolated);
  if (f2) DeleteFacet(f2, DeleteIsolated);

  if (keepStays)
    for (TSysFacet* f : Keep->Facets) CalcFacetNormalPrecise(f, f->Normal);
  for (TSysFacet* g : changed) {
    Facets.SearchCubeInsert(g);
    AddFacetEdges(g);
    FireFacetAdded(g);
  }
  return Next;
}

void TSysModel::FlipNormals() {
  Facets.FlipFacets();
  SysObjects->FlipAll();
}

// ---------------------------------------------------------------------------
// Normals

void TSysModel::RecalcNormals(void* /*Reserved*/, bool FacetNormals, bool VertexNormals) {
  BuildVertexFacetLinks(/*UsePool=*/true);
  if (Facets.Count == 0) return;
  if (FacetNormals) {
    // The corners of a facet some places ahead are asked for: for facets
    // not in scan order they lie anywhere in memory.
    constexpr int kAhead = 16;
    auto ahead = Facets.begin();
    for (int k = 0; k < kAhead && ahead != Facets.end(); ++k) ++ahead;
    for (TSysFacet* f : Facets) {
      if (ahead != Facets.end()) {
        for (const TSysVertex* c : (*ahead)->Vertex)
          if (c) __builtin_prefetch(c);
        ++ahead;
      }
      CalcFacetNormalPrecise(f, f->Normal);
    }
  }
  if (VertexNormals) {
    const float cosCrease = CreaseCosine(*this);
    ForEachVertexFetchingAhead(*this, [cosCrease](TSysVertex* v) { CalcVertexCornerNormalsByAngle(v, cosCrease); });
  }
}

void TSysModel::CalcVertexCornerNormals(TSysVertex* Vertex, float CosCrease) {
  if (Vertex->Facets == nullptr) return;
  for (TSysFacet* f : Vertex->Facets) {
    TVector3f sum = f->Normal;
    for (TSysFacet* g : Vertex->Facets)
      if (VectorDot3f(f->Normal, g->Normal) > CosCrease) sum = VectorAdd3f(sum, g->Normal);
    TVector3f n = VectorNormalize3f(sum);
    for (int corner = 0; corner < 3; ++corner)
      if (f->Vertex[corner] == Vertex) f->CornerNormals[corner] = n;
  }
}
