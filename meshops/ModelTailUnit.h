#pragma once
// The facets and vertices that a run appended to a model last, as the parts
// of the model's lists after two anchors. A caller that knows that every
// facet a sub-run may select, split or replace, and every vertex it may
// move, lies there (the hole closer after its fills: the patches are
// appended, and swaps and splits append their facets and vertices too) hands
// the tail on, and the sub-runs walk it instead of the whole model, with the
// same results: what lies before the anchors stays unselected and keeps its
// corners, so its normals need no update either.

#include <cstdint>
#include <vector>

#include "model/core/kuSysCoreUnit.h"

struct TModelTail {
  // False: no tail is known; the runs work on the whole model.
  bool Known = false;
  // The last facet and the last vertex before the tail; nil: the tail is the
  // whole list.
  TSysFacet* FacetAnchor = nullptr;
  TSysVertex* VertexAnchor = nullptr;

  // The tail of M as it begins now.
  static TModelTail After(TSysModel& M) { return TModelTail{true, M.Facets.Last, M.Vertices.LastVertex()}; }
  // The tail's first facet or vertex, nil when the tail is empty. The
  // model's lists may be rings: walks end at their last element (Next).
  TSysFacet* FirstFacet(const TSysModel& M) const {
    return FacetAnchor == nullptr ? M.Facets.First : FacetAnchor == M.Facets.Last ? nullptr : FacetAnchor->Next;
  }
  TSysVertex* FirstVertex(const TSysModel& M) const {
    return VertexAnchor == nullptr                   ? M.Vertices.First
           : VertexAnchor == M.Vertices.LastVertex() ? nullptr
                                                     : VertexAnchor->Next;
  }
  static TSysFacet* Next(const TSysModel& M, const TSysFacet* F) { return F == M.Facets.Last ? nullptr : F->Next; }
  static TSysVertex* Next(const TSysModel& M, const TSysVertex* V) {
    return V == M.Vertices.LastVertex() ? nullptr : V->Next;
  }
  // The tail's facets, in list order.
  std::vector<TSysFacet*> Facets(const TSysModel& M) const;
};

// The distinct corners of Facets, in no particular order.
std::vector<TSysVertex*> CornersOf(const std::vector<TSysFacet*>& Facets);

// What TSysModel::RecalcNormals gives for facet and vertex normals when only
// the tail's facets changed since the model's normals were last current: the
// tail's facet normals and the corner normals at every corner of the tail.
void RecalcTailNormals(TSysModel& M, const TModelTail& Tail);
