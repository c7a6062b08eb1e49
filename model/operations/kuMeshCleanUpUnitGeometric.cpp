// The clean-up passes that judge facets by their shape (short sides,
// slivers, folds, long sides).
//
// Passes that sweep repeatedly look again, after the first sweep, only at
// the facets that may have changed their verdict: those marked 0x40 because
// a repair changed them or a repair of theirs was refused. A facet that kept
// its corners keeps its verdict, so this gives what full sweeps give, at the
// cost of one pass over the list per sweep. 0x80 marks a facet counted.

#include <cmath>
#include <vector>

#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuUtilUnitCore.h"
#include "model/operations/MeshCleanUpSupport.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Rounding.h"

using namespace cleanup;

namespace {

constexpr uint32_t kLookAgain = wfMark40;
constexpr uint32_t kCounted = wfMark80;
constexpr uint32_t kShortEdgeColour = 0xFFFF00;
constexpr uint32_t kSliverColour = 0x000080;
constexpr uint32_t kFlippedColour = 0x808080;
constexpr uint32_t kFoldColour = 0x000083;

TSysFacet* NeighbourAcross(const TSysFacet* F, TSysVertex* A, TSysVertex* B) {
  const auto* node = FindNeighbourFacet(F, A, B);
  return node ? node->Facet : nullptr;
}

bool OnlyEdgeFacets(const TSysVertex* V, const TSysFacet* f1, const TSysFacet* f2) {
  for (TSysFacet* f : FacetsOf(V))
    if (f != f1 && f != f2) return false;
  return true;
}

// One edge collapse through the model. Only the side's own facets leave the
// list, so the walk's next facet is moved off them beforehand. Watched are
// vertices the caller goes on with: each is set to nil when it went with
// the side's facets.
struct TCollapse {
  bool Done = false;
  int32_t FacetsRemoved = 0;
};

TCollapse Collapse(TSysModel* Model, TSysVertex* Keep, TSysVertex* Remove, const TVector3f& P, bool Force,
                   TSysFacet*& Next, TSysVertex** Watched = nullptr, int WatchedCount = 0) {
  TCollapse c;
  if (!HasFacetLinks(Keep) || !HasFacetLinks(Remove)) return c;
  TSysFacet *f1 = nullptr, *f2 = nullptr;
  // The side's facets are looked up only when they are needed: for watched
  // vertices, or when the walk's next facet may be one of them.
  TSysFacet* after = Next;
  if (WatchedCount > 0 || (Next && Next->HasVertex(Keep) && Next->HasVertex(Remove))) {
    Model->Facets.GetEdgeFacets(Keep, Remove, f1, f2);
    after = FirstFacetNotIn(Next, f1, f2);
  }
  // A vertex whose facets are all the side's own goes with them; the kept
  // end stays when the removed end brings other facets over.
  bool stays[2] = {false, false};
  for (int i = 0; i < WatchedCount; ++i) {
    TSysVertex* w = Watched[i];
    if (w == nullptr || w == Remove || !HasFacetLinks(w)) continue;
    stays[i] = !OnlyEdgeFacets(w, f1, f2) || (w == Keep && !OnlyEdgeFacets(Remove, f1, f2));
  }
  const int32_t before = Model->Facets.Count;
  int32_t result = -1;
  Model->ContractEdge(Keep, Remove, P, result, nullptr, /*DeleteIsolated=*/true, Force);
  if (result != 0) return c;
  c.Done = true;
  c.FacetsRemoved = before - Model->Facets.Count;
  Next = after;
  for (int i = 0; i < WatchedCount; ++i)
    if (!stays[i]) Watched[i] = nullptr;
  return c;
}

// Marks for another look every facet that shares a corner with a facet of V.
void MarkAround(TSweepMarks& Marks, TSysVertex* V) {
  if (V == nullptr) return;
  for (TSysFacet* f : FacetsOf(V))
    for (TSysVertex* c : f->Vertex)
      for (TSysFacet* g : FacetsOf(c)) Marks.Set(g, kLookAgain);
}

// A facet met again in a later sweep is counted only the first time.
void CountOnce(TSweepMarks& Marks, TSysFacet* F, int32_t& Found) {
  if (F->Flags & kCounted) return;
  Marks.Set(F, kCounted);
  ++Found;
}

// The squared distance of P from the line through A and B (from A when
// they coincide).
double SqrDistanceFromLine(const TVector3f& P, const TVector3f& A, const TVector3f& B) {
  TVector3d a = Vector3fTo3d(A);
  TVector3d e = VectorSub3d(Vector3fTo3d(B), a);
  TVector3d d = VectorSub3d(Vector3fTo3d(P), a);
  double ee = VectorDot3d(e, e);
  if (ee == 0) return VectorDot3d(d, d);
  TVector3d c = VectorCross3d(e, d);
  return VectorDot3d(c, c) / ee;
}

}  // namespace

bool CollapseShortEdges(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, float MinLength, int32_t& Found,
                        int32_t& Removed, bool SelectedOnly, float MaxAngle) {
  Found = 0;
  Removed = 0;
  float cosLimit;
  const bool normalTest = NormalTestLimit(MaxAngle, cosLimit);
  TSysListWalk walk(Model->Facets);
  for (TSysFacet* f : walk) {
    if (SelectedOnly && (f->Flags & vfSelected) == 0) continue;
    for (int k = 0; k < 3; ++k) {
      TSysVertex* a = f->Vertex[k];
      TSysVertex* b = f->Vertex[(k + 1) % 3];
      if (VectorDistance3f(a->Position(), b->Position()) >= MinLength) continue;
      ++Found;
      f->SetColor(kShortEdgeColour);
      if (CountOnly) {
        if (!ContinueAfterFirst) return true;
        continue;
      }
      const TVector3f tries[3] = {VectorMidpoint3f(a->Position(), b->Position()), a->Position(), b->Position()};
      TCollapse done;
      for (const TVector3f& p : tries) {
        if (normalTest && CollapseTurnsNormals(a, b, p, cosLimit)) continue;
        done = Collapse(Model, a, b, p, /*Force=*/false, walk.Next);
        if (done.Done) break;
      }
      if (done.Done) {
        Removed += done.FacetsRemoved;
        break;
      }
    }
  }
  return Found > 0;
}

bool RemoveSliverFacets(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, float MaxHeight, int32_t& Found,
                        int32_t& Removed, bool SelectedOnly, float MaxAngle) {
  Found = 0;
  Removed = 0;
  TSysListWalk walk(Model->Facets);
  TFacetDeleteHelper helper(walk.Next);
  TFacetRemovingHook hook(Model, helper);
  if (!CountOnly) Model->Facets.FreeSearchCube();
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  TSweepMarks marks(Model, kLookAgain | kCounted);
  float cosLimit;
  const bool normalTest = NormalTestLimit(MaxAngle, cosLimit);
  const double h2 = static_cast<double>(MaxHeight) * MaxHeight;
  bool result = false;
  bool changed = true;
  for (bool first = true; changed; first = false) {
    changed = false;
    for (TSysFacet* f : walk) {
      if (!marks.Visit(f, first, kLookAgain) || (SelectedOnly && (f->Flags & vfSelected) == 0)) continue;
      int e = 0;
      {
        TSysVertex *p, *q;
        LongestEdge(f, p, q);
        e = f->IndexOfVertex(p);
      }
      TSysVertex* a = f->Vertex[e];
      TSysVertex* b = f->Vertex[(e + 1) % 3];
      TSysVertex* t = f->Vertex[(e + 2) % 3];
      if (SqrDistanceFromLine(t->Position(), a->Position(), b->Position()) >= h2) continue;
      result = true;
      CountOnce(marks, f, Found);
      f->SetColor(kSliverColour);
      if (CountOnly) {
        if (!ContinueAfterFirst) return true;
        continue;
      }
      TSysFacet* g = NeighbourAcross(f, a, b);
      if (g == nullptr) {
        Model->DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
        ++Removed;
        changed = true;
        continue;
      }
      // A flip where both old ends stay well clear of the new diagonal and
      // that diagonal is not a side already.
      TSysVertex* u = ThirdCorner(g, a, b);
      if (u && u != t && SqrDistanceFromLine(b->Position(), t->Position(), u->Position()) > 2.25 * h2 &&
          SqrDistanceFromLine(a->Position(), t->Position(), u->Position()) > 2.25 * h2 && !VerticesShareFacet(u, t)) {
        Model->RemoveFacetEdges(f);
        Model->RemoveFacetEdges(g);
        FlipEdge(f, g, a, b);
        Model->AddFacetEdges(f);
        Model->AddFacetEdges(g);
        f->SetColor(kFlippedColour);
        ++Removed;
        marks.Set(f, kLookAgain);
        marks.Set(g, kLookAgain);
        continue;
      }
      // Collapse a short side, the shorter first, towards the end with more
      // facets.
      std::pair<TSysVertex*, TSysVertex*> sides[2] = {{b, t}, {t, a}};
      if (!(VectorSqrDistance3f(t->Position(), a->Position()) > VectorSqrDistance3f(b->Position(), t->Position())))
        std::swap(sides[0], sides[1]);
      bool done = false;
      TSysVertex* kept = nullptr;
      for (const auto& side : sides) {
        TSysVertex* x = side.first;
        TSysVertex* y = side.second;
        auto attempt = [&](const TVector3f& p) {
          if (normalTest && CollapseTurnsNormals(x, y, p, cosLimit)) return false;
          kept = x;
          return Collapse(Model, x, y, p, /*Force=*/false, walk.Next, &kept, 1).Done;
        };
        const TVector3f px = x->Position(), py = y->Position();
        done = (FacetCountOf(x) >= FacetCountOf(y) && attempt(px)) || attempt(py);
        if (done) break;
      }
      if (done) {
        ++Removed;
        changed = true;
        MarkAround(marks, kept);
      } else {
        // Refused for now; a repair nearby may allow it in a later sweep.
        marks.Set(f, kLookAgain);
      }
    }
  }
  return result;
}

bool RemoveFoldedFacets(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, float FoldAngle, int32_t& Found,
                        int32_t& Removed, bool SelectedOnly) {
  Found = 0;
  Removed = 0;
  const float negCos = -static_cast<float>(std::cos(FoldAngle * 3.14159265358979323846 / 180.0));
  TSweepMarks marks(Model, kLookAgain | kCounted);
  bool result = false;
  bool changed = true;
  for (int sweep = 0; sweep < 10 && changed; ++sweep) {
    changed = false;
    TSysListWalk walk(Model->Facets);
    for (TSysFacet* f : walk) {
      if (!marks.Visit(f, sweep == 0, kLookAgain) || (SelectedOnly && (f->Flags & vfSelected) == 0)) continue;
      bool linked = true;
      for (TSysVertex* c : f->Vertex) linked = linked && FacetCountOf(c) > 0;
      if (!linked) continue;
      bool folded = false, done = false;
      for (int k = 0; k < 3 && !done; ++k) {
        TSysVertex* a = f->Vertex[k];
        TSysVertex* b = f->Vertex[(k + 1) % 3];
        TSysVertex* t = f->Vertex[(k + 2) % 3];
        TSysFacet* n = NeighbourAcross(f, a, b);
        if (n == nullptr || FacetArea(f) <= 1e-4f || FacetArea(n) <= 1e-4f) continue;
        TVector3f nf, nn;
        CalcFacetNormal(f, nf);
        CalcFacetNormal(n, nn);
        if (VectorDot3f(nf, nn) >= negCos) continue;
        result = true;
        folded = true;
        CountOnce(marks, f, Found);
        f->SetColor(kFoldColour);
        if (CountOnly) {
          if (!ContinueAfterFirst) break;
          continue;
        }
        struct TTry {
          TSysVertex *Keep, *Remove, *At;
        };
        const TTry tries[4] = {{a, b, a}, {a, b, b}, {a, t, a}, {b, t, b}};
        for (int i = 0; i < 4 && !done; ++i) {
          TSysVertex* watched[2] = {tries[i].Keep, b};
          if (!Collapse(Model, tries[i].Keep, tries[i].Remove, tries[i].At->Position(), /*Force=*/true, walk.Next,
                        watched, 2)
                   .Done)
            continue;
          done = true;
          if (i >= 2 && watched[1])
            for (TSysFacet* g : FacetsOf(watched[1])) RecalcFacetNormal(g);
          MarkAround(marks, watched[0]);
          MarkAround(marks, watched[1]);
        }
      }
      if (done) {
        ++Removed;
        changed = true;
      } else if (folded && !CountOnly) {
        marks.Set(f, kLookAgain);
      }
    }
  }
  return result;
}

int32_t SmoothRazorBladeVertices(TSysModel* Model, bool Repair, float Tolerance) {
  if (!Model) return 0;
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  // Normals from the corners, so that stale stored normals do not decide.
  const auto normalOf = [](const TSysFacet* f, TVector3f& n) {
    const TVector3f& p0 = f->Vertex[0]->Position();
    n = VectorCross3f(VectorSub3f(f->Vertex[1]->Position(), p0), VectorSub3f(f->Vertex[2]->Position(), p0));
    const float length = VectorLength3f(n);
    if (!(length > 1e-12f)) return false;
    n = VectorScale3f(n, 1.0f / length);
    return true;
  };
  int32_t count = 0;
  TSysVertexPtrList neighbours;
  for (TSysVertex* v : Model->Vertices) {
    TVector3f n0{};
    bool haveFirst = false, folded = false, blade = true;
    for (TSysFacet* f : FacetsOf(v)) {
      TVector3f n;
      if (!normalOf(f, n)) continue;
      if (!haveFirst) {
        n0 = n;
        haveFirst = true;
        continue;
      }
      const float d = VectorDot3f(n, n0);
      if (d < Tolerance - 1) {
        folded = true;
      } else if (!(d > 1 - Tolerance)) {
        blade = false;
        break;
      }
    }
    if (!haveFirst || !folded || !blade) continue;
    v->Flags |= vfSelected;
    ++count;
    if (!Repair) continue;
    GetNeighbourVertices(v, neighbours);
    if (neighbours.Count == 0) continue;
    TVector3d sum{};
    for (TSysVertex* w : neighbours) sum = VectorAdd3d(sum, Vector3fTo3d(w->Position()));
    v->SetPosition(Vector3dTo3f(VectorScale3d(sum, 1.0 / neighbours.Count)));
    for (TSysFacet* f : FacetsOf(v)) RecalcFacetNormal(f);
  }
  if (Repair && count > 0) Model->VerticesMoved();
  return count;
}

void SplitLongEdges(TSysModel* Model, float MaxLength) {
  if (MaxLength < 0.1f) return;
  TSweepMarks marks(Model, kLookAgain);
  // A facet that a split changed or made is looked at in the next sweep.
  TFacetEventHook hook(Model->OnFacetAdded, [&marks](TSysFacet* f) { marks.Set(f, kLookAgain); });
  bool split = true;
  for (bool first = true; split; first = false) {
    split = false;
    for (TSysFacet* f : Model->Facets) {
      if (!marks.Visit(f, first, kLookAgain)) continue;
      TSysVertex *a, *b;
      if (LongestEdge(f, a, b) <= MaxLength) continue;
      if (TSysVertex* v =
              Model->SplitEdge(a, b, VectorMidpoint3f(a->Position(), b->Position()), /*UpdateNormals=*/false)) {
        v->Flags |= vfSelected;
        split = true;
      }
    }
  }
  for (TSysFacet* f : Model->Facets)
    for (TSysVertex* c : f->Vertex)
      if (c->Flags & vfSelected) f->Flags |= vfSelected;
}

void SplitLongFlaggedEdges(TSysModel* Model, uint8_t Flags, float MaxLength) {
  if (MaxLength < 0.01f) return;
  const float limit = MaxLength * MaxLength;
  for (TSysFacet* f : Model->Facets) {
    if ((f->Flags & Flags) == 0) continue;
    const TSysRef<TSysVertex>* c = f->Vertex;
    float d01 = VectorSqrDistance3f(c[0]->Position(), c[1]->Position());
    float d12 = VectorSqrDistance3f(c[1]->Position(), c[2]->Position());
    float d20 = VectorSqrDistance3f(c[2]->Position(), c[0]->Position());
    int side = d12 > d01 ? 1 : 0;
    float longest = side == 1 ? d12 : d01;
    if (d20 > longest) {
      side = 2;
      longest = d20;
    }
    if (longest <= limit) continue;
    TSysVertex* x = c[side];
    TSysVertex* y = c[(side + 1) % 3];
    TSysVertex* v = Model->SplitEdge(x, y, VectorMidpoint3f(x->Position(), y->Position()), /*UpdateNormals=*/false);
    if (v == nullptr) continue;
    v->VertexColor = x->VertexColor;
    v->Value = (x->Value + y->Value) / 2;
    v->Tag = static_cast<int32_t>(RoundHalfEven((static_cast<double>(x->Tag) + y->Tag) / 2));
    v->Flags |= Flags;
    for (TSysFacet* g : FacetsOf(v)) {
      g->Flags |= Flags;
      for (TSysVertex* corner : g->Vertex) corner->Flags |= Flags;
    }
  }
}
