// The topological clean-up passes: repeated corners, duplicate and
// non-manifold facets on a side, inconsistent winding, and vertices where
// several closed fans meet.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "model/core/SysCreaseAngle.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuUtilUnitCore.h"
#include "model/operations/MeshCleanUpSupport.h"
#include "model/operations/kuMeshCleanUpUnit.h"

using namespace cleanup;

namespace {

constexpr uint32_t kOrientationDisagrees = 0x000081;

bool SameVertexSet(const TSysFacet* F, const TSysFacet* G) {
  return G->HasVertex(F->Vertex[0]) && G->HasVertex(F->Vertex[1]) && G->HasVertex(F->Vertex[2]) &&
         F->HasVertex(G->Vertex[0]) && F->HasVertex(G->Vertex[1]) && F->HasVertex(G->Vertex[2]);
}

// The one other facet on the side A-B of F; nil at an open side and where
// more than two facets meet (no winding is defined across such a side).
TSysFacet* SoleNeighbour(const TSysFacet* F, TSysVertex* A, TSysVertex* B) {
  TSysFacet* found = nullptr;
  for (TSysFacet* g : FacetsOf(A)) {
    if (g == F || g == found || !g->HasVertex(B)) continue;
    if (found) return nullptr;
    found = g;
  }
  return found;
}

}  // namespace

bool RemoveFacetsWithRepeatedVertex(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, int32_t& Found,
                                    int32_t& Removed) {
  Found = 0;
  Removed = 0;
  for (TSysFacet* f : Model->Facets) {
    if (HasRepeatedCorner(f)) {
      ++Found;
      if (CountOnly) {
        if (!ContinueAfterFirst) return true;
      } else {
        Model->DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
        ++Removed;
      }
    }
  }
  return Found > 0;
}

bool RemoveNonManifoldEdgeFacets(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, int32_t& Found,
                                 int32_t& Removed) {
  return cleanup::RemoveNonManifoldEdgeFacetsNoting(Model, CountOnly, ContinueAfterFirst, Found, Removed, nullptr);
}

namespace {

// The stages of the non-manifold pass on the facets L of one side of the
// facet the pass is on; each deletes through the model and notes when that
// facet itself went.
struct TSideRepair {
  TSideRepair(TSysModel* M, int32_t& F, int32_t& R) : Model(M), Found(F), Removed(R) {}

  TSysModel* Model;
  TSysFacet* Current = nullptr;
  int32_t& Found;
  int32_t& Removed;
  bool CurrentGone = false;
  std::vector<TSysFacet*> L2, L3;

  void Remove(std::vector<TSysFacet*>& L, size_t I) {
    TSysFacet* g = L[I];
    if (g == Current) CurrentGone = true;
    L.erase(L.begin() + static_cast<std::ptrdiff_t>(I));
    Model->DeleteFacet(g, /*DeleteIsolatedVertices=*/true);
    ++Removed;
  }

  // The later of two facets over the same three vertices.
  void RemoveDuplicates(std::vector<TSysFacet*>& L, bool CountOnly) {
    for (size_t i = 0; i + 1 < L.size(); ++i)
      for (size_t j = i + 1; j < L.size();) {
        if (!SameVertexSet(L[i], L[j])) {
          ++j;
          continue;
        }
        ++Found;
        if (CountOnly)
          ++j;
        else
          Remove(L, j);
      }
  }

  // Fins: facets whose two other sides are open hang on side A-B only.
  void RemoveFins(TSysVertex* A, TSysVertex* B, std::vector<TSysFacet*>& L) {
    for (size_t i = 0; i < L.size() && L.size() > 2;) {
      TSysVertex* t = ThirdCorner(L[i], A, B);
      if (t) {
        CollectEdgeFacets(t, A, L2);
        CollectEdgeFacets(t, B, L3);
      }
      if (t && L2.size() == 1 && L3.size() == 1) {
        Remove(L, i);
        ++Found;
      } else {
        ++i;
      }
    }
  }

  // Of more than two, the pair whose normals agree best stays.
  void KeepBestPair(std::vector<TSysFacet*>& L) {
    if (L.size() <= 2) return;
    size_t bi = 0, bj = 1;
    float best = -2;
    for (size_t i = 0; i + 1 < L.size(); ++i)
      for (size_t j = i + 1; j < L.size(); ++j) {
        float d = VectorDot3f(L[i]->Normal, L[j]->Normal);
        if (d > best) {
          best = d;
          bi = i;
          bj = j;
        }
      }
    TSysFacet* keep1 = L[bi];
    TSysFacet* keep2 = L[bj];
    for (size_t i = 0; i < L.size();) {
      if (L[i] == keep1 || L[i] == keep2) {
        ++i;
        continue;
      }
      Remove(L, i);
      ++Found;
    }
  }
};

// The table's notes for the facets a deletion marked, made again over the
// sides as they are now; the marks go as they are noted.
void RenoteMarked(TSysModel* Model, TSideTable& Table, uint32_t Renote, std::vector<TSysFacet*>& L) {
  for (TSysFacet* f : Model->Facets) {
    if ((f->Flags & Renote) == 0) continue;
    f->Flags &= ~Renote;
    for (int k = 0; k < 3; ++k) {
      CollectEdgeFacets(f->Vertex[k], f->Vertex[(k + 1) % 3], L);
      Table.Note(f, k, L);
    }
  }
  Table.Valid = true;
}

}  // namespace

bool cleanup::RemoveNonManifoldEdgeFacetsNoting(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst,
                                                int32_t& Found, int32_t& Removed, TSideTable* Table) {
  Found = 0;
  Removed = 0;
  // With a table, every side's facets, looked up anyway, are noted for the
  // orientation pass; a deletion marks the facets beside the deleted one
  // (0x40) so that their notes are made again at the end.
  constexpr uint32_t kRenote = wfMark40;
  if (Table) Table->Number(Model);
  // Cleared as they are noted again; left on the facets only when the pass
  // ends early.
  TClearMarksOnExit marks(Model->Facets, kRenote, Table != nullptr);
  std::vector<TSysFacet*> l, beside;
  TSysListWalk walk(Model->Facets);
  TFacetDeleteHelper helper(walk.Next);
  TFacetRemovingHook hook(Model, helper);
  TFacetEventHook renote(Model->OnFacetRemoving, [&](TSysFacet* d) {
    if (Table == nullptr) return;
    for (int k = 0; k < 3; ++k) {
      CollectEdgeFacets(d->Vertex[k], d->Vertex[(k + 1) % 3], beside);
      for (TSysFacet* g : beside) g->Flags |= kRenote;
    }
  });

  TSysFacet* across[3];
  TSideRepair repair(Model, Found, Removed);
  for (TSysFacet* f : walk) {
    // Most facets have nothing to do.
    if (PlainSides(f, across)) {
      if (Table)
        for (int k = 0; k < 3; ++k) Table->NoteNeighbour(f, k, across[k]);
      continue;
    }
    repair.Current = f;
    repair.CurrentGone = false;
    for (int k = 0; k < 3 && !repair.CurrentGone; ++k) {
      TSysVertex* a = f->Vertex[k];
      TSysVertex* b = f->Vertex[(k + 1) % 3];
      CollectEdgeFacets(a, b, l);
      repair.RemoveDuplicates(l, CountOnly);
      if (CountOnly && !ContinueAfterFirst && Found > 0) return true;
      if (l.size() <= 2) {
        if (Table && !repair.CurrentGone) Table->Note(f, k, l);
        continue;
      }
      if (CountOnly) {
        ++Found;
        if (!ContinueAfterFirst) return true;
        continue;
      }
      repair.RemoveFins(a, b, l);
      repair.KeepBestPair(l);
      if (Table && !repair.CurrentGone) Table->Note(f, k, l);
    }
  }
  if (Table) RenoteMarked(Model, *Table, kRenote, l);
  marks.Release();
  return Found > 0;
}

bool FixFacetOrientation(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, int32_t& Found, int32_t& Removed) {
  return cleanup::FixFacetOrientationWith(Model, CountOnly, ContinueAfterFirst, Found, Removed, nullptr);
}

namespace {

// Every facet's neighbours across its two-facet sides and whether they
// disagree, noted in Own from one walk, or read from a table the caller
// filled; the facets with a disagreeing side are coloured. True when some
// disagree. Early, the walk stops at the first (with Found 1) and notes
// nothing.
bool FindDisagreements(TSysModel* Model, TSideTable& Table, TSideTable& Own, bool Early, int32_t& Found) {
  bool any = false;
  for (TSysFacet* f : Model->Facets) {
    uint8_t same = 0;
    if (&Table == &Own) {
      if (HasRepeatedCorner(f)) continue;
      TSysFacet* across[3];
      const bool plain = PlainSides(f, across);
      for (int k = 0; k < 3; ++k) {
        TSysVertex* a = f->Vertex[k];
        TSysVertex* b = f->Vertex[(k + 1) % 3];
        TSysFacet* g = plain ? across[k] : SoleNeighbour(f, a, b);
        if (g == nullptr || HasRepeatedCorner(g)) continue;
        const bool disagrees = RunsSameWay(g, a, b);
        if (Early) {
          if (!disagrees) continue;
          f->SetColor(kOrientationDisagrees);
          Found = 1;
          return true;
        }
        Own.Across[static_cast<size_t>(f->Index)][static_cast<size_t>(k)] = g->Index;
        if (disagrees) same |= static_cast<uint8_t>(1 << k);
      }
      if (!Early) Own.SameWay[static_cast<size_t>(f->Index)] = same;
    } else {
      same = Table.SameWay[static_cast<size_t>(f->Index)];
    }
    if (same == 0) continue;
    f->SetColor(kOrientationDisagrees);
    any = true;
    if (Early) {
      Found = 1;
      return true;
    }
  }
  return any;
}

// The flood over the table's facet numbers: per facet whether it was reached
// and whether it turns, the facets in flood order, and whether some side
// disagrees however the facets are turned (a one-sided strip).
struct TOrientationFlood {
  static constexpr uint8_t kReached = 1, kTurn = 2;
  std::vector<uint8_t> State;
  std::vector<int32_t> Queue;
  bool CannotOrient = false;
};

// Floods each connected piece from its first facet; Turn says whether a facet
// winds against that first facet, and after the vote, whether it is turned.
void FloodPieces(TSysModel* Model, const TSideTable& Table, TOrientationFlood& Flood) {
  constexpr uint8_t kReached = TOrientationFlood::kReached, kTurn = TOrientationFlood::kTurn;
  const std::vector<std::array<int32_t, 3>>& neighbours = Table.Across;
  const std::vector<uint8_t>& sameWay = Table.SameWay;
  std::vector<uint8_t>& state = Flood.State;
  std::vector<int32_t>& queue = Flood.Queue;
  state.assign(Table.Facets.size(), 0);
  queue.reserve(Table.Facets.size());
  for (TSysFacet* live : Model->Facets) {
    const size_t seed = static_cast<size_t>(live->Index);
    if (state[seed] & kReached) continue;
    const size_t begin = queue.size();
    state[seed] = kReached;
    queue.push_back(static_cast<int32_t>(seed));
    size_t turned = 0;
    for (size_t q = begin; q < queue.size(); ++q) {
      const size_t i = static_cast<size_t>(queue[q]);
      const bool turns = (state[i] & kTurn) != 0;
      turned += turns;
      for (int k = 0; k < 3; ++k) {
        const int32_t j = neighbours[i][static_cast<size_t>(k)];
        if (j < 0) continue;
        const bool jTurns = turns != ((sameWay[i] >> k) & 1);
        uint8_t& sj = state[static_cast<size_t>(j)];
        if ((sj & kReached) == 0) {
          sj = static_cast<uint8_t>(kReached | (jTurns ? kTurn : 0));
          queue.push_back(j);
        } else if (((sj & kTurn) != 0) != jTurns) {
          Flood.CannotOrient = true;
        }
      }
    }
    // Each connected piece keeps the winding most of its facets have; on a
    // tie, that of its first facet.
    if (2 * turned > queue.size() - begin)
      for (size_t q = begin; q < queue.size(); ++q) state[static_cast<size_t>(queue[q])] ^= kTurn;
  }
}

// Sides that would still disagree after the turns, each counted from its
// lower number.
int32_t CountStillDisagreeing(const TSideTable& Table, const TOrientationFlood& Flood) {
  int32_t n = 0;
  for (int32_t live : Flood.Queue)
    for (int k = 0; k < 3; ++k) {
      const size_t i = static_cast<size_t>(live);
      const int32_t j = Table.Across[i][static_cast<size_t>(k)];
      if (j <= static_cast<int32_t>(i)) continue;
      const bool flipsDiffer = ((Flood.State[i] ^ Flood.State[static_cast<size_t>(j)]) & TOrientationFlood::kTurn) != 0;
      if (((Table.SameWay[i] >> k) & 1) != flipsDiffer) ++n;
    }
  return n;
}

// Turns the facets over; the edges (when built) follow, and the normals are
// computed anew: the facet normal from the new winding, the corner normals
// around every corner of a turned facet.
void TurnFacets(TSysModel* Model, const std::vector<TSysFacet*>& Turning) {
  for (TSysFacet* f : Turning) Model->RemoveFacetEdges(f);
  for (TSysFacet* f : Turning) {
    f->Flip();
    RecalcFacetNormal(f);
  }
  for (TSysFacet* f : Turning) Model->AddFacetEdges(f);
  const float cosCrease = CreaseCosine(*Model);
  TScopedMarks<TSysVertex> corners(wfMark80);
  for (TSysFacet* f : Turning)
    for (TSysVertex* c : f->Vertex) corners.MarkOnce(c);
  for (TSysVertex* c : corners.Items) CalcVertexCornerNormalsByAngle(c, cosCrease);
}

}  // namespace

bool cleanup::FixFacetOrientationWith(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, int32_t& Found,
                                      int32_t& Removed, TSideTable* Given) {
  Found = 0;
  Removed = 0;
  // Only when some sides disagree is the mesh flooded, over the table.
  const bool early = CountOnly && !ContinueAfterFirst;
  TSideTable own;
  TSideTable& table = Given && Given->Valid ? *Given : own;
  if (&table == &own && !early) own.Number(Model);
  if (!FindDisagreements(Model, table, own, early, Found)) return false;
  if (early) return true;

  TOrientationFlood flood;
  FloodPieces(Model, table, flood);
  std::vector<TSysFacet*> turning;
  for (int32_t i : flood.Queue)
    if (flood.State[static_cast<size_t>(i)] & TOrientationFlood::kTurn)
      turning.push_back(table.Facets[static_cast<size_t>(i)]);
  Found = static_cast<int32_t>(turning.size());
  if (flood.CannotOrient) Found += CountStillDisagreeing(table, flood);
  if (CountOnly) return true;
  TurnFacets(Model, turning);
  Removed = static_cast<int32_t>(turning.size());
  return true;
}

namespace {

// The facets around V outside its first closed fan (in the order of V's
// list), none when no fan closes. A facet listed twice (V on two of its
// corners) is marked on all its entries at once.
class TFanWalk {
 public:
  void Outside(const TSysVertex* V, std::vector<TSysFacet*>& Out) {
    Out.clear();
    ReadFan(V, fan_);
    if (fan_.empty()) return;
    inFan_.assign(fan_.size(), 0);
    bool repeated = false;
    for (const TFanEntry& e : fan_) repeated = repeated || HasRepeatedCorner(e.Facet);
    auto mark = [&](size_t i) {
      inFan_[i] = 1;
      if (repeated)
        for (size_t j = 0; j < fan_.size(); ++j)
          if (fan_[j].Facet == fan_[i].Facet) inFan_[j] = 1;
    };
    bool closed = false;
    for (size_t start = 0; start < fan_.size() && !closed; ++start) {
      if (inFan_[start]) continue;
      mark(start);
      TSysVertex* b = fan_[start].After;
      TSysVertex* t = fan_[start].Before;
      // Round the vertex across the side V-t, each step searching the
      // unmarked facets after the walk's first one.
      for (bool stepped = b != t && t != V; stepped && !closed;) {
        stepped = false;
        for (size_t i = start + 1; i < fan_.size(); ++i) {
          if (inFan_[i] || fan_[i].After != t) continue;
          mark(i);
          t = fan_[i].Before;
          closed = t == b;
          stepped = true;
          break;
        }
      }
    }
    if (!closed) return;
    for (size_t i = 0; i < fan_.size(); ++i)
      if (!inFan_[i] && std::find(Out.begin(), Out.end(), fan_[i].Facet) == Out.end()) Out.push_back(fan_[i].Facet);
  }

 private:
  std::vector<TFanEntry> fan_;
  std::vector<uint8_t> inFan_;
};

}  // namespace

bool RemoveNonManifoldVertexFans(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, int32_t& Found,
                                 int32_t& Removed) {
  Found = 0;
  Removed = 0;
  TFanWalk walk;
  std::vector<TSysFacet*> outside;
  // Where a vertex has a single fan nothing happens, also after facets
  // around it went. So the vertices with something to do are found first,
  // each from the first facet of its list and so in the order of the facet
  // list, whose memory the walk then reads front to back; only they are
  // walked again, in the order of the vertex ring.
  std::vector<TSysVertex*> acting;
  for (TSysFacet* f : Model->Facets)
    for (int k = 0; k < 3; ++k) {
      TSysVertex* v = f->Vertex[k];
      if (FirstFacetOf(v) != f || f->IndexOfVertex(v) != k) continue;
      walk.Outside(v, outside);
      if (outside.empty()) continue;
      if (CountOnly && !ContinueAfterFirst) {
        Found = 1;
        return true;
      }
      acting.push_back(v);
    }
  if (acting.empty()) return false;

  // Deleting at one vertex changes the fans of another only through a facet
  // they share; without such a facet their order does not matter.
  bool interact = false;
  {
    std::vector<std::pair<TSysFacet*, size_t>> owned;
    for (size_t i = 0; i < acting.size(); ++i)
      for (TSysFacet* g : FacetsOf(acting[i])) owned.emplace_back(g, i);
    std::sort(owned.begin(), owned.end());
    for (size_t i = 1; i < owned.size() && !interact; ++i)
      interact = owned[i].first == owned[i - 1].first && owned[i].second != owned[i - 1].second;
  }
  if (interact) {
    TScopedMarks<TSysVertex> marks(wfMark80);
    for (TSysVertex* v : acting) marks.Mark(v);
    acting.clear();
    for (TSysVertex* v : Model->Vertices) {
      if (marks.Marked(v)) acting.push_back(v);
    }
  }

  // Corners of deleted facets; those left without facets go at the end, so
  // that no vertex still to be walked is freed.
  std::vector<TSysVertex*> orphans;
  for (TSysVertex* v : acting) {
    walk.Outside(v, outside);
    for (TSysFacet* g : outside) {
      ++Found;
      if (CountOnly) continue;
      for (TSysVertex* c : g->Vertex)
        if (c != v) orphans.push_back(c);
      Model->DeleteFacet(g, /*DeleteIsolatedVertices=*/false);
      ++Removed;
    }
  }
  std::sort(orphans.begin(), orphans.end());
  orphans.erase(std::unique(orphans.begin(), orphans.end()), orphans.end());
  for (TSysVertex* c : orphans)
    if (HasFacetLinks(c) && FacetCountOf(c) == 0) Model->DeleteVertex(c, /*DeleteIsolated=*/false);
  return Found > 0;
}
