#pragma once
// The check every model-reading fuzz target makes of what a reader left:
// every facet corner is a vertex of the model's own ring.

#include <cstdlib>
#include <unordered_set>

#include "model/core/kuSysCoreUnit.h"

inline void AbortOnForeignCorners(const TSysModel& m) {
  std::unordered_set<const TSysVertex*> ring;
  for (TSysVertex* v : m.Vertices) ring.insert(v);
  for (TSysFacet* f : m.Facets)
    for (TSysVertex* c : f->Vertex)
      if (!ring.count(c)) std::abort();
}

// The check, then the loaded mesh goes on through the model's own
// operations: links, boundaries, normals and a copy.
inline void CheckAndExerciseModel(TSysModel& m) {
  AbortOnForeignCorners(m);
  m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  m.RecalcNormals(nullptr, true, true);
  TSysModel copy;
  copy.Assign(m);
}
