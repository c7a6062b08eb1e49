#pragma once
// Walks over the mesh: the rings around vertices and facets, and the walk
// whose successor the loop body can move.
//
// The model's lists are ranges themselves (model/core/kuSysCoreUnit.h):
//   for (TSysVertex* v : Model.Vertices)           the vertex ring
//   for (TSysFacet* f : Model.Facets)              the facet list
//   for (TSysEdge* e : *Model.EdgeList)            the edges
//   for (TSysEdgeVertexPtrList* l : Model.Boundaries), for (TSysVertex* v : *l)
// Each visits what is in the list when the walk begins and lets the body
// delete the element it is given. What is added is not visited; a body that
// deletes other elements, or must reach what it adds, walks with TSysListWalk.
//   for (TSysFacet* f : *List)                     any pointer list
// A pointer list's walk reads the successor after the body instead: it
// reaches nodes appended meanwhile (a list can serve as its own queue), and
// the body must not delete the node it is on.

#include <cstddef>

#include "model/core/kuSysCoreUnit.h"

// ---------------------------------------------------------------------------
// Vertex-facet links and edge rings. Code outside model/core reaches a
// vertex's facets and edges and a facet's edges only through these (and
// FindNeighbour, GetEdgeFacets and the model's editing operations), never
// through the vertices' Facets and Edges and the facets' Edge fields, whose
// layout is the core's.

// The facets of V's link list in order; nothing while V has no list. The
// loop body must not change V's links (copy them first when it does). Walks
// over what follows a position: for (auto it = r.begin(); it != r.end(); ++it)
// for (TSysFacet* later : r.After(it)) ...
inline TSysFacetLinkRange FacetsOf(const TSysVertex* V) { return V->Facets ? V->Facets.Range() : TSysFacetLinkRange{}; }

// Asks the memory for the start of V's link list ahead of a walk over it.
inline void PrefetchFacetLinks(const TSysVertex* V) {
  if (V->Facets && V->Facets.Count() > 0) __builtin_prefetch(V->Facets.Items());
}

// Whether V has a link list: every vertex has one while the model's
// LinksBuilt is set, vertices added meanwhile too.
inline bool HasFacetLinks(const TSysVertex* V) { return V->Facets != nullptr; }

// The number of entries of V's link list (a facet once per corner it has at
// V); 0 without a list.
inline int32_t FacetCountOf(const TSysVertex* V) { return V->Facets ? V->Facets.Count() : 0; }

// The first facet of V's link list; nil when it is empty or absent.
inline TSysFacet* FirstFacetOf(const TSysVertex* V) {
  return V->Facets && V->Facets.Count() > 0 ? V->Facets.Items()->Facet : nullptr;
}

// Whether F is in V's link list.
inline bool IsLinkedFacet(const TSysVertex* V, const TSysFacet* F) { return V->Facets && V->Facets.Contains(F); }

// Changing the links by hand, for routines that rewire facets themselves and
// keep the links exact as they go (the model's editing operations do it for
// their own changes). AddFacetLink appends F, giving V a list when it has
// none; RemoveFacetLink takes out F's first entry (nothing when absent);
// SetFacetLinks makes V's list hold exactly Facets, in order.
void AddFacetLink(TSysVertex* V, TSysFacet* F);
void RemoveFacetLink(TSysVertex* V, const TSysFacet* F);
void SetFacetLinks(TSysVertex* V, const TSysFacet* const* Facets, size_t Count);

// The edges that end at V, in the order they were attached; nothing while V
// has none. The loop body must not attach or detach edges at V.
inline TSysEdgeLinkRange EdgesOf(const TSysVertex* V) { return V->Edges ? V->Edges.Range() : TSysEdgeLinkRange{}; }
inline int32_t EdgeCountOf(const TSysVertex* V) { return V->Edges ? V->Edges.Count() : 0; }

// The edge of F's side from corner J - 1 to corner J; nil when F has no edge
// there (or no edges at all). Takes a const facet, unlike TSysFacet::GetEdge.
inline TSysEdge* EdgeOfSide(const TSysFacet* F, int32_t J) { return F->Edge[J]; }

// The facets across F's three sides (corner k to corner k + 1, k = 0, 1, 2),
// a side without another facet skipped; found through the links, so a side
// with several other facets gives the first of them (FindNeighbour's).
class TSysFacetNeighbours {
 public:
  class iterator {
   public:
    using value_type = TSysFacet*;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    explicit iterator(const TSysFacet* F) : facet_(F) { Seek(); }
    TSysFacet* operator*() const { return across_; }
    iterator& operator++() {
      ++side_;
      Seek();
      return *this;
    }
    void operator++(int) { ++*this; }
    bool operator==(syslist::TEnd) const { return side_ > 2; }
    // The side of the facet handed out: from corner Side() to Side() + 1.
    int32_t Side() const { return side_; }

   private:
    void Seek() {
      for (; side_ < 3; ++side_) {
        TSysFacetLink* n = TSysFacetList::FindNeighbour(facet_, facet_->Vertex[side_], facet_->Vertex[(side_ + 1) % 3]);
        if (n) {
          across_ = n->Facet;
          return;
        }
      }
    }
    const TSysFacet* facet_ = nullptr;
    TSysFacet* across_ = nullptr;
    int32_t side_ = 0;
  };

  explicit TSysFacetNeighbours(const TSysFacet* F) : facet_(F) {}
  iterator begin() const { return iterator(facet_); }
  syslist::TEnd end() const { return {}; }

 private:
  const TSysFacet* facet_;
};

inline TSysFacetNeighbours NeighboursOf(const TSysFacet* F) { return TSysFacetNeighbours(F); }

// From, or the first facet after it in its list that is neither A nor B
// (nil at the end): where a walk goes on when a contraction takes the
// facets A and B of one side away.
inline TSysFacet* FirstFacetNotIn(TSysFacet* From, const TSysFacet* A, const TSysFacet* B) {
  while (From && (From == A || From == B)) From = From->Next;
  return From;
}

// A walk over a vertex or facet list whose successor lives in the walk, where
// the body can see it: Next is read before an element is handed out, and a
// body that deletes other elements moves Next off them first (as ContractEdge
// hands back its Next). The walk goes on until Next is nil, so it reaches
// what is added behind the element it is on. Each range-for over the walk
// starts again from the list's first element.
//   TSysListWalk walk(Model->Facets);
//   for (TSysFacet* f : walk) ... walk.Next = Model->ContractEdge(a, b, p, result, walk.Next, true, false) ...
template <class List>
class TSysListWalk {
 public:
  using Element = std::remove_pointer_t<decltype(List::First)>;

  explicit TSysListWalk(List& L) : list_(L) {}

  class iterator {
   public:
    using value_type = Element*;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    explicit iterator(TSysListWalk* W) : walk_(W) { Take(); }
    Element* operator*() const { return current_; }
    iterator& operator++() {
      Take();
      return *this;
    }
    void operator++(int) { ++*this; }
    bool operator==(syslist::TEnd) const { return current_ == nullptr; }

   private:
    void Take() {
      current_ = walk_->Next;
      if (current_) walk_->Next = syslist::NextIn(walk_->list_, current_);
    }
    TSysListWalk* walk_ = nullptr;
    Element* current_ = nullptr;
  };

  iterator begin() {
    Next = list_.Count > 0 ? list_.First : nullptr;
    return iterator(this);
  }
  syslist::TEnd end() const { return {}; }

 private:
  List& list_;

 public:
  Element* Next = nullptr;
};
