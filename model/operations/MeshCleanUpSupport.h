#pragma once
// What the clean-up passes share: the sweep marks, the facet-event hooks,
// the fan and side tables and a few facet predicates.

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"

namespace cleanup {

// The marks of a pass that sweeps the facet list: its first sweep clears
// them on every facet it visits, so only marks set by the pass itself need
// clearing on the way out, and only when it set any.
class TSweepMarks {
 public:
  TSweepMarks(TSysModel* Model, uint32_t Bits) : bits_(Bits), clear_(Model->Facets, Bits, /*Armed=*/false) {}
  // Whether the facet is visited in this sweep; clears the look-again bit,
  // and in the first sweep all the pass's bits.
  bool Visit(TSysFacet* f, bool firstSweep, uint32_t lookAgain) {
    const bool marked = (f->Flags & lookAgain) != 0;
    f->Flags &= ~(firstSweep ? bits_ : lookAgain);
    return firstSweep || marked;
  }
  void Set(TSysFacet* f, uint32_t bits) {
    f->Flags |= bits;
    clear_.Arm();
  }

 private:
  uint32_t bits_;
  TClearMarksOnExit<TSysFacetList> clear_;
};

// Routes one of the model's facet events through Handler while it lives,
// the previous handler still hearing every event, and gives the event its
// previous handler back afterwards.
class TFacetEventHook {
 public:
  TFacetEventHook(TSysFacetEvent& Event, std::function<void(TSysFacet*)> Handler)
      : handler_(std::move(Handler)), restore_(Event, [this](TSysFacet* f) {
          handler_(f);
          if (restore_.Saved()) restore_.Saved()(f);
        }) {}

 private:
  std::function<void(TSysFacet*)> handler_;
  TRestoreOnExit<TSysFacetEvent> restore_;
};

// The facet-removing event through a delete helper.
class TFacetRemovingHook : public TFacetEventHook {
 public:
  TFacetRemovingHook(TSysModel* Model, TFacetDeleteHelper& Helper)
      : TFacetEventHook(Model->OnFacetRemoving, [&Helper](TSysFacet* f) { Helper.FacetRemoving(f); }) {}
};

// One facet around a vertex: the corner the vertex occupies and the corners
// before and after it in the facet's winding.
struct TFanEntry {
  TSysFacet* Facet;
  TSysVertex* Before;
  TSysVertex* After;
  int Corner;
};

// The facets of V's list in order, as fan entries; empty without a list.
// The passes that look at every side of a mesh read each vertex's fan once
// instead of searching a corner's list per side.
inline void ReadFan(const TSysVertex* V, std::vector<TFanEntry>& Fan) {
  Fan.clear();
  for (TSysFacet* f : FacetsOf(V)) {
    int k = f->IndexOfVertex(V);
    Fan.push_back(TFanEntry{f, f->Vertex[(k + 2) % 3], f->Vertex[(k + 1) % 3], k});
  }
}

inline bool HasRepeatedCorner(const TSysFacet* f) {
  return f->Vertex[0] == f->Vertex[1] || f->Vertex[1] == f->Vertex[2] || f->Vertex[0] == f->Vertex[2];
}

// Whether G runs the side from A to B, as the facet it was found from does:
// then the two windings disagree.
inline bool RunsSameWay(const TSysFacet* G, const TSysVertex* A, const TSysVertex* B) {
  int k = G->IndexOfVertex(A);
  return k < 3 && G->Vertex[(k + 1) % 3] == B;
}

// For every facet, numbered in its Index field, the facet across each of its
// sides where exactly two facets share the side (nil elsewhere), and whether
// that neighbour runs the side the same way. The non-manifold pass fills it
// as it goes and the orientation pass reads it, so that the clean-up driver
// looks every side up once for both.
struct TSideTable {
  std::vector<TSysFacet*> Facets;
  std::vector<std::array<int32_t, 3>> Across;  // facet numbers, -1 for none
  std::vector<uint8_t> SameWay;
  bool Valid = false;

  void Number(TSysModel* Model) {
    Facets.clear();
    Facets.reserve(static_cast<size_t>(Model->Facets.Count));
    for (TSysFacet* f : Model->Facets) {
      f->Index = static_cast<int32_t>(Facets.size());
      Facets.push_back(f);
    }
    Across.assign(Facets.size(), {-1, -1, -1});
    SameWay.assign(Facets.size(), 0);
    Valid = false;
  }
  // Side K of F has the facets OnSide (F among them).
  void Note(TSysFacet* F, int K, const std::vector<TSysFacet*>& OnSide) {
    TSysFacet* g = nullptr;
    if (OnSide.size() == 2) g = OnSide[0] == F ? OnSide[1] : OnSide[0];
    NoteNeighbour(F, K, g);
  }
  // G is the only other facet on side K of F (nil: none, or several).
  void NoteNeighbour(TSysFacet* F, int K, TSysFacet* G) {
    TSysFacet* g = G && !HasRepeatedCorner(F) && !HasRepeatedCorner(G) ? G : nullptr;
    const size_t i = static_cast<size_t>(F->Index);
    Across[i][static_cast<size_t>(K)] = g ? g->Index : -1;
    const uint8_t bit = static_cast<uint8_t>(1 << K);
    if (g && RunsSameWay(g, F->Vertex[K], F->Vertex[(K + 1) % 3]))
      SameWay[i] |= bit;
    else
      SameWay[i] &= static_cast<uint8_t>(~bit);
  }
};

// The passes with the table (nil: without).
bool RemoveNonManifoldEdgeFacetsNoting(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, int32_t& Found,
                                       int32_t& Removed, TSideTable* Table);
// With a valid table its notes stand for the sides' neighbours.
bool FixFacetOrientationWith(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, int32_t& Found,
                             int32_t& Removed, TSideTable* Table);

// The other facets on the three sides of F, found with two list walks (the
// first corner's list gives sides 0 and 2, the second corner's side 1): each
// side's only other facet, and whether all is plain, that is F has three
// distinct corners and every side at most one other facet, none of them
// over F's three vertices. Where it is not plain, Across means nothing.
inline bool PlainSides(const TSysFacet* F, TSysFacet* (&Across)[3]) {
  Across[0] = Across[1] = Across[2] = nullptr;
  const TSysRef<TSysVertex>* c = F->Vertex;
  if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2] || !HasFacetLinks(c[0]) || !HasFacetLinks(c[1])) return false;
  for (TSysFacet* g : FacetsOf(c[0])) {
    if (g == F) continue;
    const bool has1 = g->HasVertex(c[1]), has2 = g->HasVertex(c[2]);
    if ((has1 && (has2 || Across[0])) || (has2 && Across[2])) return false;
    if (has1) Across[0] = g;
    if (has2) Across[2] = g;
  }
  for (TSysFacet* g : FacetsOf(c[1])) {
    if (g == F || !g->HasVertex(c[2])) continue;
    if (Across[1]) return false;
    Across[1] = g;
  }
  return true;
}

// The facet's corner that is neither A nor B (nil when there is none).
inline TSysVertex* ThirdCorner(const TSysFacet* F, const TSysVertex* A, const TSysVertex* B) {
  for (TSysVertex* c : F->Vertex)
    if (c != A && c != B) return c;
  return nullptr;
}

// The normal-turn limit of a pass's MaxAngle (degrees); false when no test
// is made (above 90 degrees).
inline bool NormalTestLimit(float MaxAngle, float& CosLimit) {
  CosLimit = MaxAngle < 90 ? static_cast<float>(std::cos(MaxAngle * 3.14159265358979323846 / 180.0)) : 0.0f;
  return MaxAngle <= 90;
}

}  // namespace cleanup
