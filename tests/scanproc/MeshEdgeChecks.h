#pragma once
// Edge counts of a mesh for the meshing tests: boundary edges, and edges
// that break an oriented edge-manifold.

#include <algorithm>
#include <map>
#include <utility>

#include "model/core/kuSysCoreUnit.h"

namespace scantest {

// Directed edge counts of the facets: a consistently oriented edge-manifold
// mesh has every directed edge once and no edge in more than two facets.
struct TEdgeCheck {
  int32_t Boundary = 0;     // edges with one facet
  int32_t NonManifold = 0;  // edges with three or more facets, or a directed edge twice
};

inline TEdgeCheck CheckEdges(const TSysModel& m) {
  std::map<std::pair<const void*, const void*>, int32_t> directed;
  std::map<std::pair<const void*, const void*>, int32_t> undirected;
  for (TSysFacet* f : m.Facets)
    for (int i = 0; i < 3; ++i) {
      const void* a = f->Vertex[i];
      const void* b = f->Vertex[(i + 1) % 3];
      ++directed[{a, b}];
      ++undirected[{std::min(a, b), std::max(a, b)}];
    }
  TEdgeCheck c;
  for (const auto& [k, n] : directed)
    if (n > 1) ++c.NonManifold;
  for (const auto& [k, n] : undirected) {
    if (n == 1) ++c.Boundary;
    if (n > 2) ++c.NonManifold;
  }
  return c;
}

}  // namespace scantest
