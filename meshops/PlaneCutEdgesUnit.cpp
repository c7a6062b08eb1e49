#include "meshops/PlaneCutEdgesUnit.h"

#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/math/wyLineUnit.h"
#include "meshops/MeshWorkScratch.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

namespace planecut {

double SignedDistance(const TVector3f& P, const TVector3f& PlanePoint, const TVector3f& PlaneNormal) {
  return (double(P.X) - PlanePoint.X) * PlaneNormal.X + (double(P.Y) - PlanePoint.Y) * PlaneNormal.Y +
         (double(P.Z) - PlanePoint.Z) * PlaneNormal.Z;
}

void SplitCrossingEdges(TSysModel& Model, const TVector3f& PlanePoint, const TVector3f& PlaneNormal, uint32_t SideBit,
                        uint32_t SplitBit, uint32_t AreaBit, uint32_t DeleteBit) {
  // A split never changes the links of the vertex on the removed side (the
  // old facet keeps it, the new half does not), but the walk over its facets
  // reads a copy all the same, since the links are not the walk's to rely on.
  std::vector<TSysFacet*> facets;
  for (TSysVertex* v : Model.Vertices) {
    if ((v->Flags & SideBit) == 0 || (v->Flags & SplitBit) != 0) continue;
    facets.clear();
    for (TSysFacet* f : FacetsOf(v)) facets.push_back(f);
    for (TSysFacet* f : facets) {
      if (AreaBit != 0 && (f->Flags & AreaBit) == 0) continue;
      for (int k = 0; k < 3; ++k) {
        // Read as the splits go: a corner replaced by a new vertex carries
        // SplitBit and is passed over.
        TSysVertex* c = f->Vertex[k];
        if (c == v || (c->Flags & SplitBit) != 0) continue;
        TSysFacet *f1, *f2;
        if (!Model.Facets.GetEdgeFacets(v, c, f1, f2)) continue;
        TVector3f x;
        if (!SegmentPlaneIntersect3f(v->Position(), c->Position(), PlanePoint, PlaneNormal, x)) continue;
        TSysVertex* n = Model.SplitEdgeFacets(v, c, x, /*UpdateNormals=*/false, f1, f2);
        if (n == nullptr) continue;
        n->Flags |= SplitBit;
        for (TSysFacet* g : FacetsOf(n)) {
          if (g == f1 || g == f2)
            g->Flags |= DeleteBit;
          else
            g->Flags &= ~DeleteBit;
        }
      }
    }
  }
}

void DeleteFacetsWith(TSysModel& Model, uint32_t Bits) {
  for (TSysFacet* f : Model.Facets)
    if (f->Flags & Bits) Model.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
}

void DeleteFacetsWithMarkedCorners(TSysModel& Model, uint32_t Bits) {
  for (TSysFacet* f : Model.Facets)
    if ((f->Vertex[0]->Flags & Bits) && (f->Vertex[1]->Flags & Bits) && (f->Vertex[2]->Flags & Bits))
      Model.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
}

void ContractBorderEdges(TSysModel& Model, float MergeDistance, uint32_t SplitBit) {
  if (Model.Facets.Count == 0) return;
  // The split vertices in ring order from the first corner of the first
  // facet. A contraction deletes vertices (the corner taken in, and corners
  // left without facets), which the walk then passes over.
  std::vector<TSysVertex*> ring;
  TSysVertex* const start = Model.Facets.First->Vertex[0];
  for (TSysVertex* v = start;;) {
    if (v->Flags & SplitBit) ring.push_back(v);
    v = syslist::NextIn(Model.Vertices, v);
    if (v == nullptr) v = Model.Vertices.First;
    if (v == start) break;
  }
  std::unordered_set<const TSysVertex*> gone;
  TMeshWorkScratch scratch(&Model);
  scratch.OnVertexRemoving([&gone](TSysVertex* v) { gone.insert(v); });

  const double limit = MergeDistance;
  std::vector<TSysFacet*> facets;
  for (TSysVertex* v : ring) {
    if (gone.count(v)) continue;
    bool again = true;
    while (again && !gone.count(v)) {
      again = false;
      facets.clear();
      for (TSysFacet* f : FacetsOf(v)) facets.push_back(f);
      for (size_t i = 0; i < facets.size() && !again; ++i) {
        TSysFacet* f = facets[i];
        for (int k = 0; k < 3 && !again; ++k) {
          TSysVertex* c = f->Vertex[k];
          if (c == v || FacetCountOf(v) <= 1) continue;
          if (!(VectorDistance3f(v->Position(), c->Position()) < limit)) continue;
          const TVector3f p =
              (c->Flags & SplitBit) ? VectorScale3f(VectorAdd3f(v->Position(), c->Position()), 0.5f) : v->Position();
          int32_t result = -1;
          Model.ContractEdge(v, c, p, result, nullptr, /*DeleteIsolated=*/true, /*Force=*/false);
          again = result == 0;
        }
      }
    }
  }
  DeleteFacetsWithMarkedCorners(Model, SplitBit);
}

int32_t ContractTinyRimEdges(TSysModel& Model, const TVector3f& PlanePoint, const TVector3f& PlaneNormal) {
  if (Model.Facets.Count == 0) return 0;
  float mean = 0, deviation = 0;
  Model.Facets.GetEdgeLengthStats(mean, deviation);
  const double limit = 1e-4 * double(mean);
  if (!(limit > 0) || !std::isfinite(limit)) return 0;
  const bool ownLinks = !Model.LinksBuilt;
  if (ownLinks) Model.BuildVertexFacetLinks(/*UsePool=*/true);
  auto onPlane = [&](const TSysVertex* v) {
    return std::fabs(SignedDistance(v->Position(), PlanePoint, PlaneNormal)) <= 0.05;
  };
  // Where the plane passes a vertex its twins lie in a cluster, one after
  // the other along the rim: each round takes one of each pair and looks
  // again. Every contraction removes a vertex, so the rounds are bounded.
  int32_t contracted = 0;
  std::vector<std::pair<TSysVertex*, TSysVertex*>> tiny;
  for (int32_t more = 1; more > 0;) {
    Model.FindBoundaries();
    tiny.clear();
    for (TSysEdgeVertexPtrList* loop : Model.Boundaries)
      for (TSysVertexPtr* node : loop->Nodes()) {
        TSysVertex* a = node->Vertex;
        TSysVertex* b = node->Next->Vertex;
        if (a != b && onPlane(a) && onPlane(b) && VectorDistance3f(a->Position(), b->Position()) < limit)
          tiny.emplace_back(a, b);
      }
    Model.Boundaries.Clear();
    more = 0;
    if (tiny.empty()) break;
    std::unordered_set<const TSysVertex*> gone;
    TMeshWorkScratch scratch(&Model);
    scratch.OnVertexRemoving([&gone](TSysVertex* v) { gone.insert(v); });
    for (const auto& [a, b] : tiny) {
      if (gone.count(a) || gone.count(b)) continue;
      int32_t result = -1;
      Model.ContractEdge(a, b, VectorMidpoint3f(a->Position(), b->Position()), result, nullptr,
                         /*DeleteIsolated=*/true, /*Force=*/false);
      if (result == 0) ++more;
    }
    contracted += more;
  }
  if (ownLinks) Model.FreeVertexFacetLinks();
  return contracted;
}

}  // namespace planecut
