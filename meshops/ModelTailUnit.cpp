/*
 * Gathers a tail's facets by walking on from its anchor, reduces their corners to distinct
 * vertices and renews the normals of just these, every facet normal before the first vertex
 * normal.
 */
#include "meshops/ModelTailUnit.h"

#include <algorithm>
#include <cmath>

#include "geometry/kuUtilUnit.h"
#include "model/core/SysCreaseAngle.h"

std::vector<TSysFacet*> TModelTail::Facets(const TSysModel& M) const {
  std::vector<TSysFacet*> facets;
  for (TSysFacet* f = FirstFacet(M); f != nullptr; f = TModelTail::Next(M, f)) facets.push_back(f);
  return facets;
}

std::vector<TSysVertex*> CornersOf(const std::vector<TSysFacet*>& Facets) {
  // Sorted rather than marked: a run may hold any vertex mark meanwhile.
  std::vector<TSysVertex*> corners;
  // Three per facet is the exact count before duplicates go.
  corners.reserve(3 * Facets.size());
  for (TSysFacet* f : Facets)
    for (TSysVertex* c : f->Vertex) corners.push_back(c);
  std::sort(corners.begin(), corners.end());
  // unique drops only equal neighbours, hence the sort: two facets sharing an edge give six
  // entries, of which four remain.
  corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
  return corners;
}

void RecalcTailNormals(TSysModel& M, const TModelTail& Tail) {
  M.BuildVertexFacetLinks(/*UsePool=*/true);
  const std::vector<TSysFacet*> facets = Tail.Facets(M);
  for (TSysFacet* f : facets) CalcFacetNormalPrecise(f, f->Normal);
  // As the model's own recompute reckons the crease angle.
  const float cosCrease = CreaseCosine(M);
  for (TSysVertex* v : CornersOf(facets)) CalcVertexCornerNormalsByAngle(v, cosCrease);
}
