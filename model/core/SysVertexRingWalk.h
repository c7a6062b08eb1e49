#pragma once
// Two pieces of the model's per-vertex recomputes that operations redoing
// them in passing share: the walk over the vertex ring that fetches ahead,
// and the test for an open neighbour that the boundary marking makes.

#include <algorithm>
#include <cstddef>

#include "model/core/kuSysCoreUnit.h"

// Calls Step(V) for every vertex of M in ring order. The ring is collected
// first, so that each vertex and then its facets can be fetched from memory
// ahead of their turn (the ring's order is seldom the vertices' order in
// memory).
template <class TStep>
void ForEachVertexFetchingAhead(const TSysModel& M, TStep&& Step) {
  TScratchVector<TSysVertex*> ring;
  ring.reserve(static_cast<size_t>(std::max(M.Vertices.Count, 0)));
  for (TSysVertex* v : M.Vertices) ring.push_back(v);
  constexpr size_t kVertexAhead = 32, kFacetsAhead = 16;
  for (size_t i = 0; i < ring.size(); ++i) {
    if (i + kVertexAhead < ring.size()) __builtin_prefetch(&ring[i + kVertexAhead]->Facets);
    if (i + kFacetsAhead < ring.size())
      for (const TSysFacet* f : ring[i + kFacetsAhead]->Facets) {
        // The corners are read, the normal read and the corner normals
        // written: the record's first line and the lines the normals span.
        __builtin_prefetch(f);
        __builtin_prefetch(&f->Normal, 1);
        __builtin_prefetch(&f->CornerNormals[2], 1);
      }
    Step(ring[i]);
  }
}

// Whether V has an open neighbour: a corner other than V of exactly one of
// V's facets. V must have a link list. Borrows mark 0x80 on the corners of
// V's facets and leaves it on the open neighbours found (the caller clears
// it); takes every bit from 0x80 up off V itself.
inline bool MarkOpenNeighbours(TSysVertex* V) {
  for (TSysFacet* f : V->Facets)
    for (TSysVertex* c : f->Vertex) c->Flags |= wfMark80;
  V->Flags &= 0x7F;
  const TSysFacetLinkRange links = V->Facets.Range();
  for (auto at = links.begin(); at != links.end(); ++at)
    for (TSysVertex* q : (*at)->Vertex) {
      if ((q->Flags & wfMark80) == 0) continue;
      for (TSysFacet* later : links.After(at))
        if (later->HasVertex(q)) {
          q->Flags &= ~wfMark80;
          break;
        }
    }
  for (TSysFacet* f : V->Facets)
    for (TSysVertex* c : f->Vertex)
      if ((c->Flags & wfMark80) != 0) return true;
  return false;
}
