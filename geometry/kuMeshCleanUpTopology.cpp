// The topological clean-up passes: repeated corners, duplicate and
// non-manifold facets on a side, inconsistent winding, and vertices where
// several closed fans meet.

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/MeshCleanUpSupport.h"
#include "geometry/kuMeshCleanUpUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"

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
  for (TSysFacet* g : *A->Facets) {
    if (g == F || g == found || !g->HasVertex(B)) continue;
    if (found) return nullptr;
    found = g;
  }
  return found;
}

// Whether G runs the side from A to B, as the facet it was found from does:
// then the two windings disagree.
bool RunsSameWay(const TSysFacet* G, const TSysVertex* A, const TSysVertex* B) {
  int k = G->IndexOfVertex(A);
  return k < 3 && G->Vertex[(k + 1) % 3] == B;
}

bool HasRepeatedCorner(const TSysFacet* f) {
  return f->Vertex[0] == f->Vertex[1] || f->Vertex[1] == f->Vertex[2] || f->Vertex[0] == f->Vertex[2];
}

}  // namespace

bool RemoveFacetsWithRepeatedVertex(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, int32_t& Found,
                                    int32_t& Removed) {
  Found = 0;
  Removed = 0;
  TSysFacet* f = Model->Facets.First;
  while (f) {
    TSysFacet* next = f->Next;
    if (HasRepeatedCorner(f)) {
      ++Found;
      if (CountOnly) {
        if (!ContinueAfterFirst) return true;
      } else {
        Model->DeleteFacet(f, true);
        ++Removed;
      }
    }
    f = next;
  }
  return Found > 0;
}

bool RemoveNonManifoldEdgeFacets(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, int32_t& Found,
                                 int32_t& Removed) {
  Found = 0;
  Removed = 0;
  TSysFacet* next = nullptr;
  TFacetDeleteHelper helper(next);
  TFacetRemovingHook hook(Model, helper);
  std::vector<TSysFacet*> l, l2, l3;

  for (TSysFacet* f = Model->Facets.First; f; f = next) {
    next = f->Next;
    bool currentGone = false;
    auto remove = [&](size_t i) {
      TSysFacet* g = l[i];
      if (g == f) currentGone = true;
      l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
      Model->DeleteFacet(g, true);
    };
    for (int k = 0; k < 3 && !currentGone; ++k) {
      TSysVertex* a = f->Vertex[k];
      TSysVertex* b = f->Vertex[(k + 1) % 3];
      CollectEdgeFacets(a, b, l);
      // Duplicates: the later of two facets over the same three vertices.
      for (size_t i = 0; i + 1 < l.size(); ++i)
        for (size_t j = i + 1; j < l.size();) {
          if (!SameVertexSet(l[i], l[j])) {
            ++j;
            continue;
          }
          ++Found;
          if (CountOnly) {
            ++j;
          } else {
            remove(j);
            ++Removed;
          }
        }
      if (CountOnly && !ContinueAfterFirst && Found > 0) return true;
      if (l.size() <= 2) continue;
      if (CountOnly) {
        ++Found;
        if (!ContinueAfterFirst) return true;
        continue;
      }
      // Fins: facets whose two other sides are open hang on this side only.
      for (size_t i = 0; i < l.size() && l.size() > 2;) {
        TSysFacet* g = l[i];
        TSysVertex* t = ThirdCorner(g, a, b);
        if (t) {
          CollectEdgeFacets(t, a, l2);
          CollectEdgeFacets(t, b, l3);
        }
        if (t && l2.size() == 1 && l3.size() == 1) {
          remove(i);
          ++Found;
          ++Removed;
        } else {
          ++i;
        }
      }
      // Of what is left, the pair whose normals agree best stays.
      if (l.size() > 2) {
        size_t bi = 0, bj = 1;
        float best = -2;
        for (size_t i = 0; i + 1 < l.size(); ++i)
          for (size_t j = i + 1; j < l.size(); ++j) {
            float d = VectorDot3f(l[i]->Normal, l[j]->Normal);
            if (d > best) {
              best = d;
              bi = i;
              bj = j;
            }
          }
        TSysFacet* keep1 = l[bi];
        TSysFacet* keep2 = l[bj];
        for (size_t i = 0; i < l.size();) {
          if (l[i] == keep1 || l[i] == keep2) {
            ++i;
            continue;
          }
          remove(i);
          ++Found;
          ++Removed;
        }
      }
    }
  }
  return Found > 0;
}

bool FixFacetOrientation(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, int32_t& Found,
                         int32_t& Removed) {
  Found = 0;
  Removed = 0;
  // Finding out whether anything disagrees is cheap; only then is the mesh
  // flooded.
  bool any = false;
  for (TSysFacet* f = Model->Facets.First; f; f = f->Next) {
    if (HasRepeatedCorner(f)) continue;
    for (int k = 0; k < 3; ++k) {
      TSysVertex* a = f->Vertex[k];
      TSysVertex* b = f->Vertex[(k + 1) % 3];
      TSysFacet* g = SoleNeighbour(f, a, b);
      if (g == nullptr || HasRepeatedCorner(g) || !RunsSameWay(g, a, b)) continue;
      f->Color = kOrientationDisagrees;
      any = true;
      if (CountOnly && !ContinueAfterFirst) {
        Found = 1;
        return true;
      }
    }
  }
  if (!any) return false;

  // Flood each part from its first facet over the sides with exactly two
  // facets. 0x40: reached; 0x80: to be turned relative to the part's first
  // facet, and after the vote, to be turned.
  constexpr uint32_t kReached = kMark40;
  constexpr uint32_t kTurn = kMark80;
  TFacetMarks marks(Model, kReached | kTurn);
  std::vector<TSysFacet*> order;
  order.reserve(static_cast<size_t>(Model->Facets.Count));
  bool cannotOrient = false;
  for (TSysFacet* seed = Model->Facets.First; seed; seed = seed->Next) {
    if (seed->Flags & kReached) continue;
    const size_t begin = order.size();
    seed->Flags |= kReached;
    order.push_back(seed);
    size_t turned = 0;
    for (size_t i = begin; i < order.size(); ++i) {
      TSysFacet* f = order[i];
      if (HasRepeatedCorner(f)) continue;
      const bool fTurns = (f->Flags & kTurn) != 0;
      if (fTurns) ++turned;
      for (int k = 0; k < 3; ++k) {
        TSysVertex* a = f->Vertex[k];
        TSysVertex* b = f->Vertex[(k + 1) % 3];
        TSysFacet* g = SoleNeighbour(f, a, b);
        if (g == nullptr || HasRepeatedCorner(g)) continue;
        const bool gTurns = fTurns != RunsSameWay(g, a, b);
        if ((g->Flags & kReached) == 0) {
          g->Flags |= kReached | (gTurns ? kTurn : 0);
          order.push_back(g);
        } else if (((g->Flags & kTurn) != 0) != gTurns) {
          cannotOrient = true;
        }
      }
    }
    // The part keeps the winding most of its facets have; on a tie, that
    // of its first facet.
    if (2 * turned > order.size() - begin)
      for (size_t i = begin; i < order.size(); ++i) order[i]->Flags ^= kTurn;
  }

  std::vector<TSysFacet*> turning;
  for (TSysFacet* f : order)
    if (f->Flags & kTurn) turning.push_back(f);
  Found = static_cast<int32_t>(turning.size());
  if (cannotOrient) {
    // Sides that would still disagree, each counted once.
    for (TSysFacet* f : order) {
      if (HasRepeatedCorner(f)) continue;
      for (int k = 0; k < 3; ++k) {
        TSysVertex* a = f->Vertex[k];
        TSysVertex* b = f->Vertex[(k + 1) % 3];
        TSysFacet* g = SoleNeighbour(f, a, b);
        if (g == nullptr || HasRepeatedCorner(g) || !std::less<TSysFacet*>()(f, g)) continue;
        bool disagree = RunsSameWay(g, a, b) != (((f->Flags ^ g->Flags) & kTurn) != 0);
        if (disagree) ++Found;
      }
    }
  }
  if (CountOnly) return true;

  // Turn them over; the edges (when built) follow, and the normals are
  // computed anew: the facet normal from the new winding, the corner
  // normals around every corner of a turned facet.
  for (TSysFacet* f : turning) Model->RemoveFacetEdges(f);
  for (TSysFacet* f : turning) {
    f->Flip();
    RecalcFacetNormal(f);
  }
  for (TSysFacet* f : turning) Model->AddFacetEdges(f);
  Removed = static_cast<int32_t>(turning.size());

  const float cosCrease = static_cast<float>(std::cos(Model->SmoothAngle * 3.14159265358979323846 / 180.0));
  TListedMarks<TSysVertex> corners(kMark80);
  for (TSysFacet* f : turning)
    for (TSysVertex* c : f->Vertex)
      if (!corners.Marked(c)) corners.Mark(c);
  for (TSysVertex* c : corners.Items) CalcVertexCornerNormalsByAngle(c, cosCrease);
  return true;
}

bool RemoveNonManifoldVertexFans(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, int32_t& Found,
                                 int32_t& Removed) {
  Found = 0;
  Removed = 0;
  constexpr uint32_t kInFan = kMark40;
  TFacetMarks marks(Model, kInFan);
  // Corners of deleted facets; those left without facets go once the walk
  // over the vertex ring is done, so that the walk never meets a freed one.
  std::vector<TSysVertex*> orphans;
  std::vector<TSysFacet*> outside;
  bool stop = false;

  TSysVertex* v = Model->Vertices.First;
  for (int32_t n = Model->Vertices.Count; n > 0 && v && !stop; --n, v = v->Next) {
    TSysFacetPtrList* facets = v->Facets;
    if (facets == nullptr || facets->Count == 0) continue;
    bool closed = false;
    for (TSysFacetPtr* start = facets->First; start && !closed;) {
      while (start && (start->Facet->Flags & kInFan)) start = start->Next;
      if (start == nullptr) break;
      TSysFacet* f = start->Facet;
      f->Flags |= kInFan;
      int k = f->IndexOfVertex(v);
      TSysVertex* b = f->Vertex[(k + 1) % 3];
      TSysVertex* t = f->Vertex[(k + 2) % 3];
      // Round the vertex across the side v-t, each step searching the
      // unmarked facets after the walk's first one.
      for (bool stepped = b != t && t != v; stepped && !closed;) {
        stepped = false;
        for (TSysFacetPtr* p = start->Next; p; p = p->Next) {
          TSysFacet* g = p->Facet;
          if (g->Flags & kInFan) continue;
          int j = g->IndexOfVertex(v);
          if (j > 2 || g->Vertex[(j + 1) % 3] != t) continue;
          g->Flags |= kInFan;
          t = g->Vertex[(j + 2) % 3];
          closed = t == b;
          stepped = true;
          break;
        }
      }
      start = start->Next;
    }
    if (closed) {
      outside.clear();
      for (TSysFacet* g : *facets)
        if ((g->Flags & kInFan) == 0 && std::find(outside.begin(), outside.end(), g) == outside.end())
          outside.push_back(g);
      for (TSysFacet* g : outside) {
        ++Found;
        if (CountOnly) {
          if (!ContinueAfterFirst) {
            stop = true;
            break;
          }
          continue;
        }
        for (TSysVertex* c : g->Vertex)
          if (c != v) orphans.push_back(c);
        Model->DeleteFacet(g, false);
        ++Removed;
      }
    }
    for (TSysFacet* g : *facets) g->Flags &= ~kInFan;
  }

  std::sort(orphans.begin(), orphans.end());
  orphans.erase(std::unique(orphans.begin(), orphans.end()), orphans.end());
  for (TSysVertex* c : orphans)
    if (c->Facets && c->Facets->Count == 0) Model->DeleteVertex(c, false);
  return Found > 0;
}
