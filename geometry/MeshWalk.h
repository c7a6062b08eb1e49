#pragma once
// Walks over a model's elements shared by the geometry routines.

#include "model/core/kuSysCoreUnit.h"

namespace meshwalk {

// Every vertex of the ring once, in ring order; Work may delete the vertex it
// is given (but no other).
template <class Work>
void ForEachVertexOf(TSysModel* model, Work work) {
  TSysVertex* v = model->Vertices.First;
  for (int32_t i = 0, n = model->Vertices.Count; i < n && v; ++i) {
    TSysVertex* next = v->Next;
    work(v);
    v = next;
  }
}

// The facets of V's list in order; nothing when V has no list.
template <class Work>
void ForEachFacetOf(const TSysVertex* v, Work work) {
  if (v->Facets == nullptr) return;
  for (TSysFacet* f : *v->Facets) work(f);
}

}  // namespace meshwalk
