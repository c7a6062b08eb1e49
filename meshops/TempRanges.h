/*
 * Lets a range-based for loop walk a model's vertex and facet lists along their Next links, ended
 * by the list's count and not by a null link.
 */
#pragma once
// Stand-in for the model's list ranges until they reach this branch.
#include <iterator>

#include "model/core/kuSysCoreUnit.h"

template <class E>
struct TTempWalk {
  E* cur;
  // Read before the loop body runs, so the body may unlink or delete the current element, but not
  // the one after it.
  E* next;
  int32_t left;
  E* operator*() const { return cur; }
  TTempWalk& operator++() {
    cur = --left > 0 ? next : nullptr;
    next = cur ? cur->Next : nullptr;
    return *this;
  }
  bool operator!=(const TTempWalk& o) const { return cur != o.cur; }
};
inline TTempWalk<TSysVertex> begin(const TSysVertexList& l) {
  return {l.Count > 0 ? l.First : nullptr, l.Count > 0 ? l.First->Next : nullptr, l.Count};
}
inline TTempWalk<TSysVertex> end(const TSysVertexList&) { return {nullptr, nullptr, 0}; }
inline TTempWalk<TSysFacet> begin(const TSysFacetList& l) {
  return {l.Count > 0 ? l.First : nullptr, l.Count > 0 ? l.First->Next : nullptr, l.Count};
}
inline TTempWalk<TSysFacet> end(const TSysFacetList&) { return {nullptr, nullptr, 0}; }
