// Crease chains and rolling-ball contact points.

#include "geometry/CreaseChainUnit.h"

#include <cmath>
#include <numbers>

#include "foundation/math/wyLineUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/SysLinksGuard.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/wySearchUnit.h"

namespace {

// A crease walk can fall into a loop that does not pass through its start; this cap is what ends
// it.
constexpr int32_t kMaxChain = 10000;
constexpr float kOnVertex = 1e-5f;
// A length along the side, since CutSide measures t from a unit direction. Without it, rounding
// could let a section slip between two sides that meet at a corner.
constexpr float kSideSlack = 1e-6f;

// The dot product of the normals of F and the facet across its side A-B;
// false when the side has no other facet.
bool SideBend(const TSysFacet* f, TSysVertex* a, TSysVertex* b, float& dot) {
  const auto* across = FindNeighbourFacet(f, a, b);
  if (across == nullptr) return false;
  // Flat neighbours give 1, perpendicular ones 0 and a folded-back pair -1, so a smaller value
  // means a sharper side. The callers' limits are upper bounds for this reason.
  dot = VectorDot3f(f->Normal, across->Facet->Normal);
  return true;
}

// The sharpest side (below Limit, which it lowers) over the facets around V.
void SharpestSideAround(TSysVertex* v, float& limit, TSysVertex*& s, TSysVertex*& e) {
  // This covers the sides opposite V as well as those that meet there. S and E stay untouched when
  // nothing beats the limit, and they follow the facet's corner order, which sets the direction of
  // the later walk.
  for (TSysFacet* f : FacetsOf(v))
    for (int32_t i = 0; i < 3; ++i) {
      float d;
      if (SideBend(f, f->Vertex[i], f->Vertex[(i + 1) % 3], d) && d < limit) {
        limit = d;
        s = f->Vertex[i];
        e = f->Vertex[(i + 1) % 3];
      }
    }
}

// Among the sides from Cur to its next corner K in each of Cur's facets
// (K not Avoid), the K of the sharpest side below Limit; nil when none.
TSysVertex* SharpestNext(TSysVertex* cur, const TSysVertex* avoid, float limit) {
  TSysVertex* best = nullptr;
  for (TSysFacet* f : FacetsOf(cur)) {
    // Only the side that leaves Cur in the facet's corner order is tried. Where neighbours are
    // wound alike, the side arriving at Cur is the leaving side of the adjacent facet, so it gets
    // its turn there.
    const int32_t i = f->IndexOfVertex(cur);
    if (i > 2) continue;
    TSysVertex* k = f->Vertex[(i + 1) % 3];
    float d;
    if (k == avoid || !SideBend(f, cur, k, d)) continue;
    if (d < limit) {
      limit = d;
      best = k;
    }
  }
  return best;
}

TSysVertex* NearestVertexWithin(TSysModel& model, const TVector3f& p, float sqrLimit) {
  TSysVertex* nearest = nullptr;
  // The limit is a squared distance and the comparison is strict: with 100, a vertex exactly 10
  // away is not taken.
  float best = sqrLimit;
  for (TSysVertex* v : model.Vertices) {
    const float d = VectorSqrDistance3f(v->Position(), p);
    if (d < best) {
      best = d;
      nearest = v;
    }
  }
  return nearest;
}

// The crossing of the line P1 + t unit(P2 - P1) with the plane when it lies
// on the segment (with a little slack at both ends).
bool CutSide(const TVector3f& p1, const TVector3f& p2, const TVector3f& n, const TVector3f& o, TVector3f& x) {
  const float len = VectorDistance3f(p1, p2);
  const TVector3f d = VectorNormalize3f(VectorSub3f(p2, p1));
  float t;
  if (!LinePlaneIntersectParam3f(p1, d, o, n, t)) return false;
  if (!(t > -kSideSlack && t < len + kSideSlack)) return false;
  x = VectorAdd3f(p1, VectorScale3f(d, t));
  return true;
}

float Tangent(const TVector3f& v, const TVector3f& x1, const TVector3f& x2, float radius) {
  // Half the opening angle at V and the radius form a right triangle, whose other leg is the
  // distance from V to the contact. Radius 2 gives 2 / tan 45° = 2 between perpendicular faces and
  // 2 / tan 30° = 3.46 at 60 degrees. The clamp keeps a cosine rounded past 1 from making acos
  // return NaN.
  const float c = VectorDot3f(VectorNormalize3f(VectorSub3f(x2, v)), VectorNormalize3f(VectorSub3f(x1, v)));
  const double w = std::acos(std::clamp(static_cast<double>(c), -1.0, 1.0));
  return static_cast<float>(radius / std::tan(w / 2));
}

// X moved towards Toward by Back.
TVector3f MovedBack(const TVector3f& x, const TVector3f& toward, float back) {
  return VectorAdd3f(x, VectorScale3f(VectorNormalize3f(VectorSub3f(toward, x)), back));
}

// One side of the section at the ball's vertex while it walks outward.
struct TSectionSide {
  TSysFacet* F = nullptr;
  TSysVertex* A = nullptr;
  TSysVertex* B = nullptr;
  TVector3f X{};
  // The crossing before X, or the ball's vertex at the start. The contact is interpolated from X
  // back towards it.
  TVector3f Before{};
  bool Found = false;
};

TVector3d Projected(const TVector3d& d, const TVector3d& n) {
  const TVector3d p = VectorSub3d(d, VectorScale3d(n, VectorDot3d(d, n)));
  return VectorNormalize3d(p);
}

TVector3d ToDouble(const TVector3f& v) { return {v.X, v.Y, v.Z}; }

// The length of the chain step P-V along one face, lengthened or shortened
// where the chain turns within the face by the tangent of the turn times T.
double FaceLength(const TVector3d& din, const TVector3d& dseg, const TVector3d& dout, const TVector3d& n, double l,
                  double t, bool reversed) {
  // The sign tells which way the chain turns about N. The second face holds the step in the
  // opposite corner order, so its sign is swapped: where the two normals are close, a turn that
  // lengthens one face's path shortens the other's.
  auto sign = [&](const TVector3d& cross) {
    const double dot = VectorDot3d(VectorNormalize3d(cross), n);
    if (!reversed) return dot > 0 ? 1.0 : -1.0;
    return dot >= 0 ? -1.0 : 1.0;
  };
  double length = l;
  const double cin = VectorDot3d(din, dseg);
  // A cosine of 0.99995 is a turn of about 0.57 degrees; smaller turns count as straight. A 30
  // degree turn with T = 2 changes the length by 0.577 * 2 = 1.15.
  if (cin < 0.99995) length += sign(VectorCross3d(dseg, din)) * std::tan(std::acos(std::clamp(cin, -1.0, 1.0))) * t;
  const double cout = VectorDot3d(dseg, dout);
  if (cout < 0.99995) length += sign(VectorCross3d(dout, dseg)) * std::tan(std::acos(std::clamp(cout, -1.0, 1.0))) * t;
  return length;
}

// Makes a chain a ring for a walk and gives it back its shape afterwards.
class TCircularForWalk {
 public:
  explicit TCircularForWalk(TSysEdgeVertexPtrList& chain) : chain_(chain), was_(chain.Circular) {
    chain.SetCircular(/*Value=*/true);
  }
  // Restoring in the destructor covers early returns too. The chain must outlive this object,
  // which holds only a reference.
  ~TCircularForWalk() { chain_.SetCircular(was_); }
  TCircularForWalk(const TCircularForWalk&) = delete;
  TCircularForWalk& operator=(const TCircularForWalk&) = delete;

 private:
  TSysEdgeVertexPtrList& chain_;
  bool was_;
};

TVector3fClass* NewPoint(const TVector3f& p) {
  auto* c = new TVector3fClass();
  c->X = p.X;
  c->Y = p.Y;
  c->Z = p.Z;
  return c;
}

}  // namespace

void TraceCreaseChain(TSysModel& Model, const TVector3f& P, const TVector3f& Q, TSysEdgeVertexPtrList& Chain,
                      float Angle) {
  Chain.Clear();
  if (Model.Facets.Count == 0) return;
  TBorrowedVertexFacetLinks links(Model);
  // An Angle of 30 gives 0.866: a side belongs to the crease when the dot product of its two
  // normals is below that.
  const float cosLimit = static_cast<float>(std::cos(Angle * std::numbers::pi / 180));
  float limit = cosLimit;
  TSysVertex* s = nullptr;
  TSysVertex* e = nullptr;
  if (VectorSqrLength3f(Q) < 0.01f) {
    TSysVertex* v0 = NearestVertexWithin(Model, P, 100);
    if (v0 == nullptr) return;
    SharpestSideAround(v0, limit, s, e);
  } else {
    TSysFacet* hit = nullptr;
    TVector3f x;
    const TVector3f dir = VectorSub3f(Q, P);
    Model.Facets.GetSearchCube()->IntersectSegment(P, dir, hit, x);
    // The cube's ray goes on beyond Q; the pick is the segment.
    if (hit == nullptr || VectorDistance3f(P, x) > VectorLength3f(dir)) return;
    // The limit carries over from corner to corner, so S-E ends up as the sharpest side around the
    // whole facet and not just around its last corner.
    for (TSysVertex* c : hit->Vertex) SharpestSideAround(c, limit, s, e);
  }
  if (s == nullptr) return;
  Chain.Add(s);
  TSysVertex* prev = s;
  TSysVertex* cur = e;
  while (cur != nullptr && cur != s) {
    Chain.Add(cur);
    if (Chain.Count > kMaxChain) {
      Chain.Clear();
      return;
    }
    // Passing Prev keeps the walk from turning straight back. The limit is the angle's own and not
    // the one lowered by the pick; otherwise the walk would stop at the first side less sharp than
    // the picked one.
    TSysVertex* next = SharpestNext(cur, prev, cosLimit);
    prev = cur;
    cur = next;
  }
  // A closed walk over s, a, b is stored as s, a, b, s. A walk that ran out of sharp sides has Cur
  // nil here and keeps its vertices without the repeat.
  if (cur == s) Chain.Add(s);
  Chain.SetCircular(/*Value=*/true);
}

bool MapPointsToVertexChain(TSysModel& Model, const TList& Points, TSysEdgeVertexPtrList& Chain) {
  Chain.Clear();
  if (Points.Count() < 3) return false;
  const bool wasCircular = Chain.Circular;
  TBorrowedVertexFacetLinks links(Model);
  TSearch3D search;
  if (search.BuildForVertices(Model, /*SelectedOnly=*/false) == 0)
    for (void* item : Points) {
      const auto* p = static_cast<const TVector3fClass*>(item);
      TSysVertex* v = nullptr;
      const float d = search.FindClosestVertex({p->X, p->Y, p->Z}, 1, v);
      // A point that is not on a vertex is dropped and does not fail the call. Written as a
      // negation, the test drops a NaN distance too.
      if (v == nullptr || !(d < kOnVertex)) continue;
      if (Chain.Count > 0 && Chain.LastNode()->Vertex == v) continue;
      Chain.Add(v);
    }
  // The walk needs the ring; the caller's setting comes back at the end.
  Chain.SetCircular(/*Value=*/true);
  if (Chain.Count > 2) {
    TSysVertexPtr* node = Chain.First;
    // The count is taken before bridging and the next node is read before inserting, so the loop
    // visits the original pairs only, including the one from last to first, and does not test
    // inserted vertices again.
    const int32_t pairs = Chain.Count;
    for (int32_t i = 0; i < pairs; ++i) {
      TSysVertexPtr* nextNode = node->Next;
      TSysVertex* w = nextNode->Vertex;
      if (!VerticesShareFacet(w, node->Vertex)) {
        TSysVertex* r = node->Vertex;
        const TSysVertex* left = node->Prev->Vertex;
        Chain.Cursor = node;
        bool reached = false;
        // The step that arrives at W uses up one of the four, so a successful bridge inserts at
        // most three vertices. If the fourth step finds another vertex, the gap counts as not
        // bridged.
        for (int32_t step = 0; step < 4 && !reached; ++step) {
          // A limit of 0 accepts only sides whose normals are more than 90 degrees apart, which is
          // stricter than a typical angle given to TraceCreaseChain.
          TSysVertex* k = SharpestNext(r, left, 0.0f);
          if (k == nullptr) break;
          if (k == w) {
            reached = true;
            break;
          }
          Chain.InsertAfterCursor(k);
          Chain.Cursor = Chain.Cursor->Next;
          left = r;
          r = k;
        }
        if (!reached) {
          Chain.Clear();
          Chain.SetCircular(wasCircular);
          return false;
        }
      }
      node = nextNode;
    }
  }
  Chain.SetCircular(wasCircular);
  return true;
}

bool WalkSectionAcrossFacet(TSysFacet*& F, TSysVertex*& A, TSysVertex*& B, TVector3f& X, const TVector3f& N,
                            const TVector3f& O) {
  if (F == nullptr || A == nullptr) return false;
  // A crossing on a corner has no single facet across it, so it is turned into the vertex form: A
  // is the corner and B is nil. This can happen before a false result; F and X change only on
  // success.
  if (VectorDistance3f(X, A->Position()) < kOnVertex) {
    B = nullptr;
  } else if (B != nullptr && VectorDistance3f(X, B->Position()) < kOnVertex) {
    A = B;
    B = nullptr;
  }
  if (B != nullptr) {
    TSysFacet *f1, *f2;
    // F is one of the two facets on the side A-B, so the other is the one to enter. At the rim of
    // an open mesh there is no other and the section ends.
    GetCommonFacets(A, B, f1, f2);
    TSysFacet* h = f1 == F ? f2 : f1;
    if (h == nullptr || h == F) return false;
    const int32_t k = h->IndexOfVertex(A);
    if (k > 2) return false;
    // The side just crossed is passed over by its ends, not by its place in
    // H: a neighbour turned the other way holds it first, and taking it again
    // would send the walk back and forth across it for ever.
    for (int32_t j = 0; j < 3; ++j) {
      TSysVertex* p1 = h->Vertex[(k + j) % 3];
      TSysVertex* p2 = h->Vertex[(k + j + 1) % 3];
      if ((p1 == A && p2 == B) || (p1 == B && p2 == A)) continue;
      TVector3f x;
      if (CutSide(p1->Position(), p2->Position(), N, O, x)) {
        X = x;
        F = h;
        A = p1;
        B = p2;
        return true;
      }
    }
    return false;
  }
  // From a vertex the section leaves a facet through the side opposite that vertex, so only this
  // side is cut. F is passed over, or the walk would go back where it came from.
  for (TSysFacet* h : FacetsOf(A)) {
    if (h == F) continue;
    const int32_t k = h->IndexOfVertex(A);
    if (k > 2) continue;
    TSysVertex* p1 = h->Vertex[(k + 1) % 3];
    TSysVertex* p2 = h->Vertex[(k + 2) % 3];
    const float len = VectorDistance3f(p1->Position(), p2->Position());
    const TVector3f d = VectorNormalize3f(VectorSub3f(p2->Position(), p1->Position()));
    float t;
    if (!LinePlaneIntersectParam3f(p1->Position(), d, O, N, t) || !(t > -kSideSlack)) return false;
    if (t < len + kSideSlack) {
      X = VectorAdd3f(p1->Position(), VectorScale3f(d, t));
      F = h;
      A = p1;
      B = p2;
      return true;
    }
  }
  return false;
}

bool RollingBallContacts(TSysVertex* V, TVector3f& Side2Point, TVector3f& Side1Point, float Radius,
                         const TVector3f& N) {
  if (V == nullptr || !HasFacetLinks(V)) return false;
  const TVector3f o = V->Position();
  TSectionSide side[2];  // side[0] is side 1, side[1] side 2
  for (TSysFacet* f : FacetsOf(V)) {
    const int32_t i = f->IndexOfVertex(V);
    if (i > 2) continue;
    TSysVertex* p1 = f->Vertex[(i + 1) % 3];
    TSysVertex* p2 = f->Vertex[(i + 2) % 3];
    TVector3f x;
    if (!CutSide(p1->Position(), p2->Position(), N, o, x)) continue;
    // The section runs along the cross product of N and the facet's normal, so S is plus or minus
    // the sine of the angle between them. Its sign picks the side of the crease; facets whose
    // normal is within 30 degrees of the crease direction are left out.
    const float s = VectorDot3f(VectorCross3f(N, f->Normal), VectorNormalize3f(VectorSub3f(x, o)));
    if (s < -0.5f || s > 0.5f) {
      TSectionSide& c = side[s < 0 ? 0 : 1];
      c = {f, p1, p2, x, o, true};
    }
  }
  if (!side[0].Found || !side[1].Found) return false;
  float r = Tangent(o, side[0].X, side[1].X, Radius);
  // The tangent length stays below 6 radii while the faces open by more than about 18.9 degrees.
  // The negated test refuses NaN as well.
  if (!(r < 6 * Radius)) return false;
  float d[2] = {VectorDistance3f(side[0].X, o), VectorDistance3f(side[1].X, o)};
  // Each side walks outward until its crossing is at least R from V. Moving a crossing changes the
  // opening angle and with it R, so both sides are tested again until neither has to move.
  for (;;) {
    bool moved = false;
    for (int32_t k = 0; k < 2; ++k) {
      if (!(d[k] < r)) continue;
      TSectionSide& c = side[k];
      const TVector3f before = c.X;
      if (!WalkSectionAcrossFacet(c.F, c.A, c.B, c.X, N, o)) return false;
      const float nd = VectorDistance3f(c.X, o);
      // A section that turns back towards the crease does not reach the ball.
      if (nd < d[k]) return false;
      c.Before = before;
      d[k] = nd;
      moved = true;
    }
    if (!moved) break;
    r = Tangent(o, side[0].X, side[1].X, Radius);
    if (!(r <= 6 * Radius)) return false;
  }
  // With the crossing 5 from V and R = 3.5, the contact is 1.5 back from it. The two results are
  // written only here, so a false result leaves the caller's points as they were.
  Side1Point = MovedBack(side[0].X, side[0].Before, d[0] - r);
  Side2Point = MovedBack(side[1].X, side[1].Before, d[1] - r);
  return true;
}

bool SampleRoundingContacts(TSysModel& Model, TSysEdgeVertexPtrList& Chain, TList& EdgePoints, float Radius,
                            float MaxStep, TList& Side2Points, TList& Side1Points, float Factor) {
  if (Chain.Count <= 2 || Chain.First == nullptr) return false;
  TBorrowedVertexFacetLinks links(Model);
  // The loop reads Prev->Prev at the first node and Next at the last, which exist only while the
  // chain is a ring.
  TCircularForWalk ring(Chain);
  double sum = 0;
  TSysVertexPtr* node = Chain.First;
  for (int32_t i = 0; i < Chain.Count; ++i, node = node->Next) {
    TSysVertex* p = node->Prev->Vertex;
    TSysVertex* v = node->Vertex;
    TSysVertex* w = node->Next->Vertex;
    const double l = VectorDistance3f(p->Position(), v->Position());
    double step = l;
    TSysFacet *f1, *f2;
    GetCommonFacets(p, v, f1, f2);
    if (f1 != nullptr && f2 != nullptr && l > 1e-4) {
      auto holdsPV = [&](const TSysFacet* f) {
        const int32_t k = f->IndexOfVertex(p);
        return k < 3 && f->Vertex[(k + 1) % 3] == v;
      };
      TSysFacet* fa = holdsPV(f1) ? f1 : holdsPV(f2) ? f2 : nullptr;
      if (fa == nullptr) break;
      TSysFacet* fb = fa == f1 ? f2 : f1;
      // The angle between the faces: equal normals give 180 degrees, perpendicular ones 90. T is
      // the tangent length for that angle, and its cap matters for narrow edges, where it would
      // grow without bound.
      const double e = std::acos(std::clamp(-static_cast<double>(VectorDot3f(fa->Normal, fb->Normal)), -1.0, 1.0));
      const double t = std::min(static_cast<double>(Radius) / std::tan(e / 2), static_cast<double>(Factor) * Radius);
      const TVector3d pp = ToDouble(p->Position()), vp = ToDouble(v->Position());
      const TVector3d din0 = VectorSub3d(pp, ToDouble(node->Prev->Prev->Vertex->Position()));
      const TVector3d dseg = VectorNormalize3d(VectorSub3d(vp, pp));
      const TVector3d dout0 = VectorSub3d(ToDouble(w->Position()), vp);
      double lengths[2];
      int32_t j = 0;
      for (TSysFacet* face : {fa, fb}) {
        const TVector3d n = ToDouble(face->Normal);
        lengths[j] = FaceLength(Projected(din0, n), dseg, Projected(dout0, n), n, l, t, face == fb);
        ++j;
      }
      // The longer face path counts, held between a fifth and five times the edge length: with L =
      // 1, paths of -0.3 and 0.1 give 0.2. The sum therefore grows even where the sharp turns make
      // both paths negative.
      step = std::max(std::min(std::max(lengths[1], lengths[0]), 5 * l), 0.2 * l);
    }
    sum += step;
    // With MaxStep 5 and steps of 2, vertex 0 is sampled, then the sums 2, 4, 6 make vertex 3 the
    // next.
    if (i == 0 || sum > MaxStep) {
      TVector3f side2, side1;
      const TVector3f dir = VectorNormalize3f(VectorSub3f(w->Position(), p->Position()));
      if (RollingBallContacts(v, side2, side1, Radius, dir)) {
        // The three lists grow together, so the entries of one call match by position.
        Side1Points.Add(NewPoint(side1));
        Side2Points.Add(NewPoint(side2));
        EdgePoints.Add(NewPoint(v->Position()));
      }
      // The sum restarts even when no contacts were found; that sample is skipped and not retried
      // at the next vertex.
      sum = 0;
    }
  }
  return true;
}
