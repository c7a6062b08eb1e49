// Untangling, zigzag removal, corner softening and ray crossings of slice
// contours in the xy-plane.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/voSliceUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/curves/voUtilPrivate.h"
#include "platform/PointerList.h"

namespace {

// Repairs slice contours in place and finds where lines cross them. OffsetInPlane ties the repairs
// together: it moves the vertices, then runs RemoveZigzags, SoftenSharpCorners and, on request,
// UntangleSliceInPlane. The repairs step along the contour with Succ, which leads from Last to
// First even when the slice is open. Both untanglers test segment pairs with SegmentCrossing2D and
// then reverse a stretch or delete it. AddAxisCrossings inserts vertices instead, and the three
// line-crossing functions share one visitor, differing in which parameters they keep and where
// they put them.
TvoSliceVertex* Succ(const TvoSlice& s, const TvoSliceVertex* v) { return v->Next ? v->Next : s.First; }

// The chain V, A, ..., W, X becomes V, W, ..., A, X.
void ReverseChainStretch(TvoSlice& s, TvoSliceVertex* a, TvoSliceVertex* w) {
  // Both outer neighbours are read before the swaps overwrite the links. A must come before W in
  // the chain, or be W itself, since the walk does not wrap past Last.
  TvoSliceVertex* before = a->Prev;
  TvoSliceVertex* after = w->Next;
  for (TvoSliceVertex* v = a; v != after;) {
    TvoSliceVertex* next = v->Next;
    std::swap(v->Next, v->Prev);
    v = next;
  }
  // The swaps leave the two ends of the stretch pointing at the wrong outer neighbours, so these
  // are joined by hand, with First or Last updated when the stretch touches an end of the chain.
  w->Prev = before;
  if (before)
    before->Next = w;
  else
    s.First = w;
  a->Next = after;
  if (after)
    after->Prev = a;
  else
    s.Last = a;
}

void DeleteVertex(TvoSlice& s, TvoSliceVertex* v) {
  s.Unlink(v);
  delete v;
}

// Sums all three components, z included, and in double, so the fold and corner tests below work
// for contours in any plane.
double Dot2(const TVector3f& a, const TVector3f& b) {
  return double(a.X) * b.X + double(a.Y) * b.Y + double(a.Z) * b.Z;
}

}  // namespace

float SegmentCrossing2D(const TVector3f& A, const TVector3f& B, const TVector3f& C, const TVector3f& D) {
  const double rx = double(B.X) - A.X, ry = double(B.Y) - A.Y;
  const double sx = double(D.X) - C.X, sy = double(D.Y) - C.Y;
  const double den = rx * sy - ry * sx;
  if (std::fabs(den) <= 1e-6) return -1;
  const double qx = double(C.X) - A.X, qy = double(C.Y) - A.Y;
  // Solves A + t(B - A) = C + u(D - C) by cross products. For A (0, 0), B (4, 0), C (1, -1), D (1,
  // 1), den is 8, t is 2/8 = 0.25 and u is 4/8 = 0.5, so 0.25 is returned. Ends count as
  // crossings, since t and u may be exactly 0 or 1.
  const double t = (qx * sy - qy * sx) / den, u = (qx * ry - qy * rx) / den;
  if (t < 0 || t > 1 || u < 0 || u > 1) return -1;
  return static_cast<float>(t);
}

void UntangleSlice(TvoSlice& Slice) {
  if (!Slice.Closed || Slice.First == nullptr) return;
  // Each proper repair shortens the contour; crossings that only touch may
  // not, so the repairs are bounded to keep degenerate input from cycling.
  int64_t budget = int64_t(Slice.Count) * Slice.Count + 16;
  TvoSliceVertex* v = Slice.First;
  do {
    TvoSliceVertex* a = Succ(Slice, v);
    // Starts two segments on, because neighbouring segments share a vertex and would always seem
    // to cross; the break below leaves out the neighbour on the other side for the same reason.
    for (TvoSliceVertex* w = a->Next; w && w != Slice.First;) {
      TvoSliceVertex* x = Succ(Slice, w);
      if (x == v) break;
      if (budget > 0 && SegmentCrossing2D(v->Position, a->Position, w->Position, x->Position) >= 0) {
        --budget;
        // Replaces the segments V-A and W-X by V-W and A-X. The closed chain (0, 0), (2, 2), (2,
        // 0), (0, 2) crosses itself and becomes the square (0, 0), (2, 0), (2, 2), (0, 2). V now
        // has a new segment, so its search starts over.
        ReverseChainStretch(Slice, a, w);
        a = Succ(Slice, v);
        w = a->Next;
      } else {
        w = w->Next;
      }
    }
    v = a;
  } while (v != Slice.First);
}

void UntangleSliceInPlane(const TVector3f& PlanePoint, const TVector3f& PlaneNormal, TvoSlice& Slice,
                          bool ReverseStretch) {
  if (!Slice.Closed || Slice.First == nullptr) return;
  const TVector3f n = VectorNormalize3f(PlaneNormal);
  TVector3f x = VectorCross3f({1, 0, 0}, n);
  // When the normal is nearly parallel to the x axis, the cross product almost vanishes and has no
  // usable direction; the y axis then takes its place.
  if (VectorDot3f(x, x) <= 1e-4f) x = VectorCross3f({0, 1, 0}, n);
  x = VectorNormalize3f(x);
  const TVector3f y = VectorCross3f(n, x);
  TMatrix4x4f m;
  InverseMatrixFromAxes(x, y, n, m, PlanePoint);
  // Positions are transformed only for the crossing test; the vertices keep their model
  // coordinates.
  auto at = [&](const TvoSliceVertex* v) { return PointTransform4x4f(v->Position, m); };
  int64_t budget = int64_t(Slice.Count) * Slice.Count + 16;
  TvoSliceVertex* v = Slice.First;
  do {
    TvoSliceVertex* a = Succ(Slice, v);
    // Count is checked again at each step because cutting out a loop shrinks the slice while it is
    // being walked.
    for (TvoSliceVertex* w = a->Next; w && w != Slice.First && w != v && Slice.Count > 3;) {
      TvoSliceVertex* xv = Succ(Slice, w);
      if (xv == v) break;
      if (budget > 0 && SegmentCrossing2D(at(v), at(a), at(w), at(xv)) >= 0) {
        --budget;
        if (ReverseStretch) {
          ReverseChainStretch(Slice, a, w);
        } else {
          // Unlinking keeps First and Last right, also when the loop ran to
          // the end of the chain or began at its start.
          for (TvoSliceVertex* r = a; r != xv;) {
            // The successor is fetched before the vertex is freed. Succ wraps, so the walk reaches
            // xv even when W is the last vertex and xv the first.
            TvoSliceVertex* next = Succ(Slice, r);
            DeleteVertex(Slice, r);
            r = next;
          }
        }
        // The old A may have been freed or moved to the far end of the stretch, so both A and W
        // are taken afresh from V.
        a = Succ(Slice, v);
        w = a->Next;
      } else {
        w = w->Next;
      }
    }
    v = a;
  } while (v != Slice.First && Slice.Count > 3);
}

void UntangleLayer(TvoSliceLayer& Layer) {
  for (TvoSlice* s : Layer) UntangleSlice(*s);
}

void RemoveZigzags(TvoSlice& Slice) {
  if (Slice.Count < 4) return;
  for (TvoSliceVertex* v = Slice.First; v && Slice.Count > 3;) {
    TvoSliceVertex* b = Succ(Slice, v);
    TvoSliceVertex* c = Succ(Slice, b);
    TvoSliceVertex* d = Succ(Slice, c);
    const TVector3f vb = VectorSub3f(b->Position, v->Position), bc = VectorSub3f(c->Position, b->Position),
                    cd = VectorSub3f(d->Position, c->Position);
    // A negative dot product means a turn of more than 90 degrees. Two in a row form a zigzag,
    // whose middle segment shrinks to its midpoint: points at x = 0, 10, 4, 12 become 0, 7, 12.
    if (Dot2(vb, bc) < 0 && Dot2(bc, cd) < 0) {
      b->Position = VectorScale3f(VectorAdd3f(b->Position, c->Position), 0.5f);
      DeleteVertex(Slice, c);
      // Stays on the same vertex, as the merged point may form another zigzag with what follows.
      continue;
    }
    v = v->Next;
    if (v == Slice.First) break;
  }
}

void SoftenSharpCorners(TvoSlice& Slice, double MinCos) {
  // A cosine of 1 or more is never reached by a bent corner and the pull
  // would go on for ever.
  MinCos = std::min(MinCos, 0.999999);
  auto shortSeg = [](const TvoSliceVertex* p, const TvoSliceVertex* q) {
    // Compares squares, so a segment of 0.01 or less counts as short.
    return VectorSqrDistance3f(p->Position, q->Position) <= 1e-4f;
  };
  auto turnCos = [](const TvoSliceVertex* a, const TvoSliceVertex* b, const TvoSliceVertex* c) {
    return Dot2(VectorNormalize3f(VectorSub3f(b->Position, a->Position)),
                VectorNormalize3f(VectorSub3f(c->Position, b->Position)));
  };
  // Moving or deleting a vertex also changes the turns at its neighbours, so sweeps repeat until
  // one changes nothing or six vertices are left.
  for (bool changed = true; changed && Slice.Count > 6;) {
    changed = false;
    for (TvoSliceVertex* a = Slice.First; a && Slice.Count > 6; a = a->Next) {
      TvoSliceVertex* b = Succ(Slice, a);
      TvoSliceVertex* c = Succ(Slice, b);
      bool remove = shortSeg(a, b) || shortSeg(b, c);
      while (!remove && turnCos(a, b, c) < MinCos) {
        const TVector3f mid = VectorScale3f(VectorAdd3f(a->Position, c->Position), 0.5f);
        // Each pull covers a tenth of the way to the midpoint. The right angle (0, 0), (1, 1), (2,
        // 0) has cosine 0; its height shrinks by the factor 0.9 per pull and passes a MinCos of
        // 0.9 after 14 pulls.
        b->Position = VectorAdd3f(b->Position, VectorScale3f(VectorSub3f(mid, b->Position), 0.1f));
        changed = true;
        remove = shortSeg(a, b) || shortSeg(b, c);
      }
      if (remove) {
        if (b == a) break;
        DeleteVertex(Slice, b);
        changed = true;
      }
    }
  }
}

namespace {

// Inserts after V the point where V-S crosses the axis plane (coordinate
// Axis = 0), with that coordinate exactly 0.
TvoSliceVertex* InsertAxisCrossing(TvoSlice& s, TvoSliceVertex* v, const TvoSliceVertex* succ, int axis) {
  const float a = axis == 0 ? v->Position.X : v->Position.Y, b = axis == 0 ? succ->Position.X : succ->Position.Y;
  // The callers pass a pair with differing signs, so the divisor is not zero: coordinates 3 and -1
  // give t = 3/4.
  const double t = double(a) / (double(a) - b);
  TVector3f p = VectorAdd3f(v->Position, VectorScale3f(VectorSub3f(succ->Position, v->Position), float(t)));
  (axis == 0 ? p.X : p.Y) = 0;
  auto* node = new TvoSliceVertex(p);
  // Linked by hand, so Last and Count have to be kept up here as well. For the closing pair V is
  // the last vertex and the new node becomes Last.
  node->Prev = v;
  node->Next = v->Next;
  if (v->Next)
    v->Next->Prev = node;
  else
    s.Last = node;
  v->Next = node;
  ++s.Count;
  return node;
}

// From Start on (without wrapping), the first vertex whose sign of the
// Sign coordinate differs from its successor's while both lie on the Side
// of the other axis; nil when none.
TvoSliceVertex* FindAxisPair(TvoSliceVertex* start, int sign, bool positiveSide) {
  auto c = [](const TvoSliceVertex* v, int axis) { return axis == 0 ? v->Position.X : v->Position.Y; };
  const int other = 1 - sign;
  for (TvoSliceVertex* v = start; v && v->Next; v = v->Next) {
    const TvoSliceVertex* n = v->Next;
    const bool onSide = positiveSide ? c(v, other) > 0 && c(n, other) > 0 : c(v, other) < 0 && c(n, other) < 0;
    // Zero counts as positive here, while the side test is strict, so a pair touching the other
    // axis is passed over.
    if (onSide && (c(v, sign) >= 0) != (c(n, sign) >= 0)) return v;
  }
  return nullptr;
}

}  // namespace

void AddAxisCrossings(TvoSliceLayer& Layer) {
  for (TvoSlice* s : Layer) {
    if (s->Count <= 5) continue;
    const TvoSliceVertex* q = s->First;
    // Looks a little over a quarter of the contour ahead: 3 steps for 8 vertices. Evenly spread
    // around the z axis that is 135 degrees, less than half a turn, so the sign of the cross
    // product below tells the direction.
    for (int k = 0; k < s->Count / 4 + 1; ++k) q = Succ(*s, q);
    const TVector3f p0 = s->First->Position;
    if (double(p0.X) * q->Position.Y - double(p0.Y) * q->Position.X < 0) s->Reverse();

    // +x: looked for round the whole contour, the closing pair included.
    TvoSliceVertex* v = s->First;
    TvoSliceVertex* found = nullptr;
    for (int k = 0; k < s->Count && !found; ++k, v = Succ(*s, v)) {
      const TvoSliceVertex* n = Succ(*s, v);
      if (v->Position.X > 0 && n->Position.X > 0 && (v->Position.Y >= 0) != (n->Position.Y >= 0)) found = v;
    }
    // Without a +x crossing no vertices are inserted, but the slice may already have been
    // reversed.
    if (!found) continue;
    TvoSliceVertex* start = InsertAxisCrossing(*s, found, Succ(*s, found), 1);
    // Moves leading vertices to the end until the crossing comes first. This only shifts the
    // starting point of the closed contour, and lets the searches below run forward without
    // wrapping.
    while (s->First != start) {
      TvoSliceVertex* first = s->First;
      s->Unlink(first);
      s->Append(first);
    }
    // +y, -x and -y follow in turn along the counter-clockwise chain.
    const struct {
      int sign;
      bool positive;
    } steps[] = {{0, true}, {1, false}, {0, false}};
    for (const auto& step : steps) {
      TvoSliceVertex* pair = FindAxisPair(start, step.sign, step.positive);
      // Each search starts at the crossing found before it, so when one is missing the later axes
      // are not tried.
      if (!pair) break;
      start = InsertAxisCrossing(*s, pair, pair->Next, step.sign);
    }
  }
}

namespace {

// Calls Crossing(m) for every segment of the slice (the closing one of a
// closed slice too) that the line RayPoint + m RayDirection crosses in xy
// within the segment's ends, in segment order.
template <class Visit>
void VisitLineCrossings2D(const TVector3f& RayPoint, const TVector3f& RayDirection, const TvoSlice& Slice,
                          Visit&& Crossing) {
  auto segment = [&](const TVector3f& p, const TVector3f& q) {
    const double ex = double(q.X) - p.X, ey = double(q.Y) - p.Y;
    // The determinant is not normalised, so the parallel limit depends on the lengths of both the
    // direction and the segment.
    const double den = double(RayDirection.X) * ey - double(RayDirection.Y) * ex;
    if (std::fabs(den) <= 1e-6) return;
    const double wx = double(p.X) - RayPoint.X, wy = double(p.Y) - RayPoint.Y;
    // Here m runs along the line and f along the segment. From (0, 0) in direction (2, 0), the
    // segment (4, -1) to (4, 1) gives den 4, m = 8/4 = 2 and f = 2/4 = 0.5; m counts in lengths of
    // RayDirection, so the distance is 4.
    const double m = (wx * ey - wy * ex) / den;
    const double f = (wx * RayDirection.Y - wy * RayDirection.X) / den;
    // Both ends are included, so a line through a shared vertex can report it once for each of the
    // two segments.
    if (f < 0 || f > 1) return;
    Crossing(static_cast<float>(m));
  };
  for (const TvoSliceVertex* v = Slice.First; v && v->Next; v = v->Next) segment(v->Position, v->Next->Position);
  // A closed slice with a single vertex has no closing segment.
  if (Slice.Closed && Slice.First && Slice.First != Slice.Last) segment(Slice.Last->Position, Slice.First->Position);
}

}  // namespace

TList* RayCrossingsOfSlice(const TVector3f& RayPoint, const TVector3f& RayDirection, const TvoSlice& Slice) {
  auto result = std::make_unique<TList>();
  VisitLineCrossings2D(RayPoint, RayDirection, Slice, [&](float m) {
    if (m >= 0) result->Add(new TvoSingleClass(m));
  });
  return result.release();
}

TList* IntersectLineWithSlice2D(const TVector3f& P, const TVector3f& Dir, const TvoSlice& Slice) {
  auto result = std::make_unique<TList>();
  VisitLineCrossings2D(P, Dir, Slice, [&](float t) { result->Add(new TvoSingleClass(t)); });
  return result.release();
}

void LineCrossingsOfSlice2D(const TVector3f& P, const TVector3f& Dir, const TvoSlice& Slice,
                            std::vector<float>& Parameters) {
  // Adds behind what Parameters already holds; the caller clears it when a fresh result is wanted.
  VisitLineCrossings2D(P, Dir, Slice, [&](float t) { Parameters.push_back(t); });
}

void TvoSlice::OffsetInPlane(const TVector3f& PlanePoint, const TVector3f& PlaneNormal, float Distance, bool Untangle) {
  if (!Closed || Count <= 2) return;
  const TVector3f& n = PlaneNormal;
  // Offsets are worked out for the whole contour before any vertex moves; otherwise each direction
  // would depend on a neighbour that had already shifted.
  std::vector<TVector3f> offsets;
  std::vector<bool> found;
  for (const TvoSliceVertex* v : *this) {
    const TvoSliceVertex* pred = v->Prev ? v->Prev : Last;
    const TvoSliceVertex* succ = v->Next ? v->Next : First;
    // The direction is perpendicular to the chord between the two neighbours and has length
    // Distance. At corner (0, 0) between (0, 10) and (10, 0), with normal +z and Distance 1, the
    // vertex moves by (0.707, 0.707).
    TVector3f d = VectorCross3f(n, VectorSub3f(succ->Position, pred->Position));
    const TVector3f e = VectorSub3f(succ->Position, v->Position);
    // Within the plane this has the opposite sign to the dot product of chord and outgoing
    // segment, so it turns positive when that segment runs back against the chord, as at a sharp
    // spike.
    const float side = VectorDot3f(n, VectorCross3f(d, e));
    if (v == First ? side >= 0 : side > 0) d = VectorScale3f(d, -1);
    // The chord vanishes when both neighbours coincide, and a zero vector has no direction to
    // normalise.
    found.push_back(VectorDot3f(d, d) > 1e-6f);
    offsets.push_back(found.back() ? VectorScale3f(VectorNormalize3f(d), Distance) : TVector3f{});
  }
  // A degenerate vertex takes the offset before it; one at the start takes
  // the first offset found anywhere.
  TVector3f last{};
  for (size_t k = 0; k < offsets.size(); ++k)
    if (found[k]) {
      last = offsets[k];
      break;
    }
  size_t k = 0;
  for (TvoSliceVertex* v : *this) {
    if (found[k]) last = offsets[k];
    v->Position = VectorAdd3f(v->Position, last);
    ++k;
  }
  // Folds go first, then corners turning by more than about 26 degrees (cosine 0.9) are softened,
  // and loops are cut from the result. Slices of six or fewer vertices pass the softening
  // unchanged.
  RemoveZigzags(*this);
  SoftenSharpCorners(*this, 0.9);
  if (Untangle) UntangleSliceInPlane(PlanePoint, PlaneNormal, *this, /*ReverseStretch=*/false);
}
