/*
 * Readies the curve pieces held in facet lists for cutting. Each pass gathers the facets that have
 * a list, then edits their pieces in place. A piece's edge number is negative when that end lies
 * inside the facet, and the passes steer by that sign. The Flags byte is shared scratch space:
 * checking, ordering and dropping each reset it, so marks last only until the next such pass.
 * Joining and merging compare list neighbours, so they rely on the chain order being right
 * already.
 */
#include "model/core/FacetCurveSegmentUnit.h"

#include <algorithm>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/puCollisionBaseComponentARecords.h"
#include "model/search/puUtilUnit.h"

namespace {

using TSegments = TpuFacetIntersectList;

constexpr uint8_t kChainEndsInside = 1;
constexpr uint8_t kStartOffSide = 2;
constexpr uint8_t kEndOffSide = 4;

// The index wraps, so side K runs from corner K to corner K + 1 and side 2 ends at corner 0.
TVector3f Corner(const TSysFacet* F, int32_t K) { return F->Vertex[K % 3]->Position(); }

int32_t& Side(TpuFacetIntersect* S, int32_t End) { return End == 0 ? S->StartEdge : S->EndEdge; }

// Takes the piece out of its facets' lists and frees it.
void RemoveSegment(TpuFacetIntersect* S) {
  for (TSysFacet* f : {S->FacetA, S->FacetB}) {
    if (!f) continue;
    if (TSegments* list = FacetIntersections(f)) list->Extract(S);
    // When both facets are the same, its list has already given up the piece.
    if (S->FacetB == S->FacetA) break;
  }
  delete S;
}

using TFacets = std::vector<TSysFacet*>;

TFacets ListFacets(TSysModel* Model) {
  TFacets facets;
  // A null model gives no facets, so every pass then does nothing and the checks answer true.
  if (Model)
    for (TSysFacet* f : Model->Facets)
      if (FacetIntersections(f)) facets.push_back(f);
  return facets;
}

// A pass may free a list (or a piece of another facet's list), so each
// facet's list is looked up as it comes.
template <class Body>
void ForEachList(const TFacets& Facets, Body body) {
  for (TSysFacet* f : Facets)
    if (TSegments* list = FacetIntersections(f)) body(f, *list);
}

// The facet side (0..2) whose line lies nearest to P; an earlier side keeps
// a tie.
int32_t NearestSide(const TSysFacet* F, const TVector3f& P) {
  int32_t best = 0;
  float bestDist = 0;
  for (int32_t k = 0; k < 3; ++k) {
    const TVector3f a = Corner(F, k);
    const float d = PointLineSqrDistance3f(P, a, VectorNormalize3f(VectorSub3f(Corner(F, k + 1), a)));
    if (k == 0 || d < bestDist) {
      best = k;
      bestDist = d;
    }
  }
  return best;
}

// The first unmarked piece from position 0 whose start lies within 0.01 of
// P; -1 when none.
int32_t FindFollower(const TSegments& List, const TVector3d& P) {
  for (int32_t i = 0; i < List.Count(); ++i) {
    const TpuFacetIntersect* s = List.GetItem(i);
    // Marked pieces are passed over, so a piece already in a chain, the current one included,
    // cannot be taken again. The first match wins, not the nearest.
    if (s->Flags == 0 && VectorSqrDistance3d(s->StartPoint, P) < 1e-4) return i;
  }
  return -1;
}

// Each round takes the first unmarked piece starting on a side as head (mark 1) and pulls
// followers (mark 2) in behind it until one ends on a side. A round marks at least its head, so
// the loop ends. Pieces that no chain reaches keep mark 0, which the caller reads.
void OrderChains(TSegments& List) {
  for (;;) {
    int32_t start = -1;
    for (int32_t i = 0; i < List.Count() && start < 0; ++i)
      if (List.GetItem(i)->Flags == 0 && List.GetItem(i)->StartEdge >= 0) start = i;
    if (start < 0) return;
    TpuFacetIntersect* current = List.GetItem(start);
    current->Flags = 1;
    int32_t at = start;
    while (current->EndEdge < 0) {
      const int32_t next = FindFollower(List, current->EndPoint);
      // A chain that stops inside the facet stays as it is.
      if (next < 0) break;
      TpuFacetIntersect* follower = List.GetItem(next);
      follower->Flags = 2;
      // Taking a follower from before the current piece shifts that piece down by one: with at 3
      // and next 1 it slides to 2, so the follower goes to 3. With next 5 nothing shifts and it
      // goes to 4.
      const int32_t to = next > at ? at + 1 : at;
      if (next != to) List.MoveItem(next, to);
      at = to;
      current = follower;
    }
  }
}

bool CheckFacetCurveSegmentsIn(const TFacets& Facets) {
  bool ok = true;
  ForEachList(Facets, [&](TSysFacet* f, TSegments& list) {
    for (int32_t i = list.Count() - 1; i >= 0; --i) {
      TpuFacetIntersect* s = list.GetItem(i);
      s->Flags = 0;
      // Only the outer ends of the list are judged here, as inner pieces may meet inside the
      // facet. A lone piece is both first and last.
      if ((i == list.Count() - 1 && s->EndEdge < 0) || (i == 0 && s->StartEdge < 0)) {
        s->Flags |= kChainEndsInside;
        ok = false;
      }
      for (int32_t e = 0; e < 2; ++e) {
        const int32_t side = Side(s, e);
        if (side < 0) continue;
        // The ends are kept in doubles and tested so: rounded to singles, a
        // point on a short side misses a tolerance of 1e-8 (and even 1e-6).
        const double tol = e == 0 ? 1e-6 : 1e-8;
        const TVector3d p = e == 0 ? s->StartPoint : s->EndPoint;
        if (!PointOnSegmentTol(p, Vector3fTo3d(Corner(f, side)), Vector3fTo3d(Corner(f, side + 1)), tol)) {
          s->Flags |= e == 0 ? kStartOffSide : kEndOffSide;
          ok = false;
        }
      }
    }
  });
  return ok;
}

void OrderFacetCurveSegmentsIn(const TFacets& Facets) {
  ForEachList(Facets, [&](TSysFacet* f, TSegments& list) {
    if (list.Count() == 0) return;
    for (int32_t i = 0; i < list.Count(); ++i) list.GetItem(i)->Flags = 0;
    // A list that begins and ends on sides is taken to be in order; only its marks are cleared.
    if (list.Last()->EndEdge >= 0 && list.First()->StartEdge >= 0) return;
    if (list.Count() == 1) {
      TpuFacetIntersect* s = list.First();
      for (int32_t e = 0; e < 2; ++e) {
        if (Side(s, e) >= 0) continue;
        s->Flags = 4;
        Side(s, e) = NearestSide(f, s->GetEndPoint(e));
      }
      return;
    }
    OrderChains(list);
    for (int32_t i = list.Count() - 1; i >= 0; --i) {
      TpuFacetIntersect* s = list.GetItem(i);
      if (s->Flags == 0 && VectorSqrDistance3d(s->StartPoint, s->EndPoint) < 1e-4) RemoveSegment(s);
    }
  });
}

bool JoinFacetCurveSegmentsIn(const TFacets& Facets) {
  bool none = true;
  ForEachList(Facets, [&](TSysFacet*, TSegments& list) {
    for (int32_t i = list.Count() - 1; i >= 1; --i) {
      TpuFacetIntersect* r = list.GetItem(i - 1);
      TpuFacetIntersect* q = list.GetItem(i);
      if (r->EndEdge >= 0 || q->StartEdge >= 0) continue;
      if (VectorSqrDistance3d(r->EndPoint, q->StartPoint) <= 1e-8) continue;
      // A gap of 0.0002 squares to 4e-8 and is closed; one of 0.00005 gives 2.5e-9 and stays.
      r->EndPoint = q->StartPoint;
      q->Flags = 10;
      none = false;
    }
  });
  return none;
}

void MergeShortFacetCurveSegmentsIn(const TFacets& Facets) {
  ForEachList(Facets, [&](TSysFacet*, TSegments& list) {
    // Short pieces.
    for (int32_t i = list.Count() - 1; i >= 0; --i) {
      if (i >= list.Count()) continue;
      TpuFacetIntersect* q = list.GetItem(i);
      const TVector3d dq = VectorSub3d(q->EndPoint, q->StartPoint);
      if (VectorSqrLength3d(dq) >= 2.5e-5) continue;
      TpuFacetIntersect* r = i > 0 ? list.GetItem(i - 1) : nullptr;
      TpuFacetIntersect* s = i + 1 < list.Count() ? list.GetItem(i + 1) : nullptr;
      // The value -1 means that no neighbour may take the piece, either because there is none or
      // because that end lies on a side. If both stay at -1 the piece is kept, however short.
      double bp = -1, bn = -1;
      if (r && q->StartEdge < 0) bp = VectorDot3d(dq, VectorSub3d(r->EndPoint, r->StartPoint));
      if (s && q->EndEdge < 0) bn = VectorDot3d(dq, VectorSub3d(s->EndPoint, s->StartPoint));
      if (std::max(bp, bn) <= -0.999999) continue;
      // The larger product picks the neighbour running more along the piece; the products are not
      // normalised, so a longer neighbour weighs more. A tie goes to the following piece. The
      // winner is above -1 here, so its pointer is not null.
      if (bn < bp) {
        r->EndPoint = q->EndPoint;
        r->EndEdge = q->EndEdge;
        RemoveSegment(q);
      } else {
        q->EndPoint = s->EndPoint;
        q->EndEdge = s->EndEdge;
        RemoveSegment(s);
        ++i;  // q once more, now reaching s's end
      }
    }
    // Collinear pairs.
    for (int32_t i = list.Count() - 1; i >= 1; --i) {
      if (i >= list.Count()) continue;
      TpuFacetIntersect* r = list.GetItem(i - 1);
      TpuFacetIntersect* q = list.GetItem(i);
      // A piece starting on a side begins a new chain and must not be merged into the one before
      // it.
      if (q->StartEdge >= 0) continue;
      const TVector3d d = VectorNormalize3d(VectorSub3d(q->EndPoint, r->StartPoint));
      // Tests how far the joint lies from the line that would replace both pieces. From (0,0,0)
      // over (1,0.003,0) to (2,0,0) the joint is 0.003 off, or 9e-6 squared, and is dropped; at
      // 0.006 off it stays.
      if (PointLineSqrDistance3d(r->EndPoint, r->StartPoint, d) >= 2.5e-5) continue;
      r->EndPoint = q->EndPoint;
      r->EndEdge = q->EndEdge;
      RemoveSegment(q);
    }
  });
}

}  // namespace

bool CheckFacetCurveSegments(TSysModel* Model) { return CheckFacetCurveSegmentsIn(ListFacets(Model)); }

void OrderFacetCurveSegments(TSysModel* Model) { OrderFacetCurveSegmentsIn(ListFacets(Model)); }

bool JoinFacetCurveSegments(TSysModel* Model) { return JoinFacetCurveSegmentsIn(ListFacets(Model)); }

void MergeShortFacetCurveSegments(TSysModel* Model) { MergeShortFacetCurveSegmentsIn(ListFacets(Model)); }

void PrepareFacetCurveSegments(TSysModel* Model) {
  const TFacets facets = ListFacets(Model);
  CheckFacetCurveSegmentsIn(facets);
  OrderFacetCurveSegmentsIn(facets);
  JoinFacetCurveSegmentsIn(facets);
  MergeShortFacetCurveSegmentsIn(facets);
}

// Marking is finished in all lists before anything is freed, since a piece can stand in two lists.
// Only the sign of the products counts, so N need not have unit length, and an end exactly on the
// plane does not condemn its piece.
void RemoveFacetCurveSegmentsInFront(TSysModel* Model, const TVector3f& N, const TVector3f& O) {
  const TFacets facets = ListFacets(Model);
  const TVector3d n = Vector3fTo3d(N), o = Vector3fTo3d(O);
  ForEachList(facets, [&](TSysFacet*, TSegments& list) {
    for (int32_t i = list.Count() - 1; i >= 0; --i) list.GetItem(i)->Flags = 1;
  });
  ForEachList(facets, [&](TSysFacet*, TSegments& list) {
    for (int32_t i = list.Count() - 1; i >= 0; --i) {
      TpuFacetIntersect* s = list.GetItem(i);
      if (VectorDot3d(VectorSub3d(s->StartPoint, o), n) > 0 || VectorDot3d(VectorSub3d(s->EndPoint, o), n) > 0)
        s->Flags = 0;
    }
  });
  ForEachList(facets, [&](TSysFacet*, TSegments& list) {
    for (int32_t i = list.Count() - 1; i >= 0; --i) {
      if (i >= list.Count()) continue;
      TpuFacetIntersect* s = list.GetItem(i);
      if (s->Flags == 0) RemoveSegment(s);
    }
  });
  // This needs its own walk, because removing a piece can also empty the list of a facet visited
  // earlier. The facet's pointer is cleared before the list is freed, so it never points at freed
  // memory.
  ForEachList(facets, [&](TSysFacet* f, TSegments& list) {
    if (list.Count() > 0) return;
    f->SetTraceData(nullptr);
    delete &list;
  });
}
