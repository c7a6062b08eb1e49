// Measuring and walking along control polygons, chaining pieces, smoothing,
// and moving control points onto a model's surface or plane section.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"

// Measures distances along a spline's control points, finds the point at a given length or steps
// on from one, searches and edits lists of splines, and moves control points onto a mesh or a
// plane cut. The walks run over straight segments between neighbouring vertices and report the
// vertex that starts the segment reached. Chaining compares end points by squared distance, turns
// pieces round where needed and reorders the caller's list in place. Smoothing can call the
// projection after each round, and projection and texture lookup share one closest-facet search.
float SplineLengthToVertex(const TSysSpline& Spline, const TSysVertex* V) {
  double length = 0;
  // A null V, or one that is not on the spline, gives the length up to the last vertex. The
  // closing segment of a closed spline is not counted.
  for (const TSysVertex* v = Spline.FirstPoint; v && v != V && v->Next; v = v->Next)
    length += VectorDistance3f(v->Position(), v->Next->Position());
  return static_cast<float>(length);
}

// V receives the vertex that starts the segment holding P. The result is false when an open spline
// cannot supply the length; P is then clamped to the nearer end.
bool SplinePointAtLengthEx(const TSysSpline& Spline, TVector3f& P, TSysVertex*& V, float Length) {
  TSysVertex* first = Spline.FirstPoint;
  if (!first) {
    P = {0, 0, 0};
    V = nullptr;
    return false;
  }
  const bool closed = Spline.GetClosed();
  if (closed) {
    // Walking round a closed spline again and again comes to the same
    // place as the remainder of one round; a round of no length to the start.
    const float total = SplineLength(Spline);
    if (total <= 0) {
      P = first->Position();
      V = first;
      return true;
    }
    if (Length < 0) {
      // With a total of 10, a Length of -3 stays -3 here and becomes 7 below, while -10 gives zero
      // and so ends at the start.
      Length = std::fmod(Length, total);
      if (Length < 0) Length += total;
    } else if (Length > total) {
      // Whole rounds forward end at the closing segment's end, as the walk
      // would, not at the start.
      Length = std::fmod(Length, total);
      if (Length == 0) Length = total;
    }
  }
  if (Length == 0 || (Length < 0 && !closed)) {
    P = first->Position();
    V = first;
    return Length == 0;
  }
  double along = 0;
  for (TSysVertex* s = first; s->Next; s = s->Next) {
    const double b = along;
    along += VectorDistance3f(s->Position(), s->Next->Position());
    // The test includes equality, so a length that ends exactly on a vertex reports the segment
    // before it, with V one vertex behind P.
    if (Length <= along) {
      const TVector3f a = s->Position();
      // A segment of almost no length would make the division below blow up, so its start point is
      // taken as it is.
      P = along - b <= 1e-6 ? a
                            : VectorAdd3f(a, VectorScale3f(VectorSub3f(s->Next->Position(), a),
                                                           static_cast<float>((Length - b) / (along - b))));
      V = s;
      return true;
    }
  }
  TSysVertex* last = Spline.LastPoint;
  V = last;
  if (!closed) {
    P = last->Position();
    return false;
  }
  // What is left lies on the closing segment from last back to first. On a unit square a Length of
  // 3.5 leaves 0.5 after three sides, which is halfway home. The ratio is capped at 1 because the
  // total and this sum may round differently.
  const TVector3f l = last->Position();
  const float e = VectorDistance3f(first->Position(), l);
  const float over = static_cast<float>(Length - along);
  P = e > 0 ? VectorAdd3f(l, VectorScale3f(VectorSub3f(first->Position(), l), std::min(over / e, 1.0f)))
            : first->Position();
  return true;
}

bool SplinePointAtLength(const TSysSpline& Spline, TVector3f& P, float Length) {
  TSysVertex* v;
  return SplinePointAtLengthEx(Spline, P, v, Length);
}

// P must lie on the segment that starts at V; both are moved on together. A Distance of zero or
// less moves nothing and returns true, with Next merely looked up.
bool AdvanceAlongSpline(const TSysSpline& Spline, TVector3f& P, TSysVertex*& V, float Distance, TSysVertex*& Next) {
  Next = V ? Spline.NextPoint(V) : nullptr;
  float remaining = Distance;
  bool result = true;
  // The remaining distance when the walk last passed the first point: a
  // closed spline of no length would otherwise be walked round for ever.
  float atLastWrap = std::numeric_limits<float>::infinity();
  while (remaining > 0) {
    Next = V ? Spline.NextPoint(V) : nullptr;
    // The spline ends before the distance is used up: P and V stay at the last vertex reached.
    if (!Next) return false;
    // Measured from P rather than from V, so the first step uses up just the rest of the current
    // segment.
    const float a = VectorDistance3f(P, Next->Position());
    if (remaining > a) {
      V = Next;
      P = Next->Position();
      remaining -= a;
      if (V == Spline.FirstPoint) {
        result = false;
        // A round that used up no distance brings the same remainder back here, and that ends the
        // walk.
        if (remaining >= atLastWrap) return false;
        atLastWrap = remaining;
      }
      continue;
    }
    // Here a is at least remaining, which is above zero, so the division is sound. Landing exactly
    // on Next leaves V at the segment's start.
    P = VectorAdd3f(P, VectorScale3f(VectorSub3f(Next->Position(), P), remaining / a));
    return true;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Nearest and farthest points, bounds

float NearestSplineVertexSqrDistance(const TSysSpline& Spline, const TVector3f& P) {
  // This is a squared distance, so vertices more than 1000 units away, or an empty spline, give
  // 1000000.
  float best = 1000000;
  for (const TSysVertex* v : Spline.Points()) best = std::min(best, VectorSqrDistance3f(P, v->Position()));
  return best;
}

TSysVertex* NearestSplineVertex(const TVector3f& P, const TSysSpline& Spline) {
  // Starting from the first point means a spline with points gives a vertex even if none lies
  // within the limit; an empty one gives null.
  TSysVertex* nearest = Spline.FirstPoint;
  float best = 1000000;
  for (TSysVertex* v : Spline.Points()) {
    const float d = VectorDistance3f(P, v->Position());
    if (d < best) {
      best = d;
      nearest = v;
    }
  }
  return nearest;
}

// Returns the squared distance, or 0 with a null V for an empty spline.
float FarthestSplineVertex(const TSysSpline& Spline, const TVector3f& P, TSysVertex*& V) {
  V = nullptr;
  float best = 0;
  for (TSysVertex* v : Spline.Points()) {
    const float d = VectorSqrDistance3f(P, v->Position());
    // The null test lets the first vertex in even when it coincides with P, where the distance
    // would not exceed 0.
    if (!V || d > best) {
      best = d;
      V = v;
    }
  }
  return best;
}

void SplineBounds(const TSysSpline& Spline, float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ,
                  float& MaxZ) {
  // An empty spline leaves these values as they are, so its minimum comes out above its maximum.
  TVector3f lo{10000, 10000, 10000}, hi{-10000, -10000, -10000};
  for (const TSysVertex* v : Spline.Points())
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], v->Position()[a]);
      hi[a] = std::max(hi[a], v->Position()[a]);
    }
  MinX = lo.X, MinY = lo.Y, MinZ = lo.Z;
  MaxX = hi.X, MaxY = hi.Y, MaxZ = hi.Z;
}

void SplineListBounds(const TSysSplineList& List, float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ,
                      float& MaxZ) {
  // The list's own bounds start wider (100000); what lies within 10000 is
  // the same either way.
  List.GetBounds(MinX, MaxX, MinY, MaxY, MinZ, MaxZ);
  MinX = std::min(MinX, 10000.0f), MinY = std::min(MinY, 10000.0f), MinZ = std::min(MinZ, 10000.0f);
  MaxX = std::max(MaxX, -10000.0f), MaxY = std::max(MaxY, -10000.0f), MaxZ = std::max(MaxZ, -10000.0f);
}

// Candidates must be shorter than 10000; if none is, the result is null and Length stays 10000.
// The earlier spline wins a tie.
TSysSpline* ShortestSpline(TSysSplineList& List, float& Length) {
  TSysSpline* shortest = nullptr;
  Length = 10000;
  for (TSysSpline* s : List) {
    const float l = s->GetLength();
    if (l < Length) {
      Length = l;
      shortest = s;
    }
  }
  return shortest;
}

// Tolerance is compared with squared distances. A spline counts once even if both its ends are
// near, and one whose own end is P counts itself.
int32_t CountSplinesWithEndNear(const TSysSplineList& List, const TVector3f& P, float Tolerance) {
  int32_t count = 0;
  for (const TSysSpline* s : List)
    if (s->FirstPoint && (VectorSqrDistance3f(P, s->FirstPoint->Position()) < Tolerance ||
                          VectorSqrDistance3f(P, s->LastPoint->Position()) < Tolerance))
      ++count;
  return count;
}

// ---------------------------------------------------------------------------
// Editing

void AppendSplineList(TSysSplineList& Target, TSysSplineList& Source, bool Move) {
  // Copying a list into itself would append to the very list being walked.
  if (&Target == &Source) return;
  if (Move) {
    Target.AddList(Source);
    return;
  }
  for (const TSysSpline* s : Source) Target.Add(TSysSpline::CreateCopy(*s, /*CopyModel=*/false));
}

namespace {

// A squared distance: ends up to 0.1 units apart count as meeting.
constexpr float kChainTolerance = 0.01f;

bool Near(const TVector3f& A, const TVector3f& B) { return VectorSqrDistance3f(A, B) <= kChainTolerance; }

void ReverseSpline(TSysSpline& S) {
  S.Reverse();
  S.Invalidate();
}

// The piece a chain starts with: one whose first end no other piece meets,
// else one whose last end none meets (turned round); on a ring the first
// piece, turned so that its end leads on to the second.
TSysSpline* ChainStart(const TSysSplineList& List) {
  for (TSysSpline* s : List) {
    if (!s->FirstPoint) continue;
    // The count includes s itself, so 1 means that no other piece meets this end.
    if (CountSplinesWithEndNear(List, s->FirstPoint->Position(), kChainTolerance) < 2) return s;
    if (CountSplinesWithEndNear(List, s->LastPoint->Position(), kChainTolerance) <= 1) {
      ReverseSpline(*s);
      return s;
    }
  }
  TSysSpline* first = List.FirstSpline;
  TSysSpline* second = first->NextSpline;
  // With two pieces in a ring both ends meet the other piece, so the direction does not matter.
  // The count test also keeps a null second from being read when there is one piece.
  if (List.SplineCount > 2 && first->FirstPoint && second->FirstPoint) {
    const TVector3f p = first->FirstPoint->Position();
    if (Near(p, second->FirstPoint->Position()) || Near(p, second->LastPoint->Position())) ReverseSpline(*first);
  }
  return first;
}

}  // namespace

// Returns true when every piece joined into one run. Pieces may be turned round and reordered even
// when it returns false.
bool ChainSplines(TSysSplineList& List, bool& Closed) {
  Closed = false;
  if (!List.FirstSpline) return false;
  if (List.SplineCount == 1 && List.FirstSpline->GetClosed()) {
    Closed = true;
    return true;
  }
  TSysSplineList chain;
  TSysSpline* start = ChainStart(List);
  if (!start->FirstPoint) return false;
  List.Remove(start);
  chain.Add(start);
  // The start of the chain stays fixed while its end moves with each piece added; the chain closes
  // when the two meet.
  const TVector3f from = start->FirstPoint->Position();
  TVector3f to = start->LastPoint->Position();
  // A ring that closes early stops the loop with pieces left over, and the result is then false.
  while (List.FirstSpline && !Near(from, to)) {
    TSysSpline* next = nullptr;
    for (TSysSpline* s : List) {
      if (!s->FirstPoint) continue;
      if (Near(s->FirstPoint->Position(), to)) {
        next = s;
        break;
      }
      if (Near(s->LastPoint->Position(), to)) {
        // This piece meets the chain with its last end, so it is turned to make its first end the
        // joint and its last end the new chain end.
        ReverseSpline(*s);
        next = s;
        break;
      }
    }
    if (!next) break;
    List.Remove(next);
    chain.Add(next);
    to = next->LastPoint->Position();
  }
  // Must be read before the pieces are put back, since the list is no longer empty afterwards.
  const bool chained = List.FirstSpline == nullptr;
  // The chained pieces go back in chain order, ahead of any left over, so
  // that none is lost.
  TSysSplineList rest;
  // Emptying the list into rest first is what lets the chain go in at the front.
  rest.AddList(List);
  List.AddList(chain);
  List.AddList(rest);
  if (chained) Closed = Near(from, to);
  return chained;
}

void SmoothSpline(TSysSpline& Spline, int32_t Iterations, TSysModel* Model, float Factor) {
  if (Spline.PointCount < 3) return;
  const bool closed = Spline.GetClosed();
  // Moves b toward the midpoint of its neighbours by Factor. With neighbours at 0 and 4, b at 10
  // and a Factor of 0.5, b goes to 6. Positions change in place, so a later vertex sees its
  // predecessor already moved.
  auto smooth = [&](TSysVertex* a, TSysVertex* b, TSysVertex* c) {
    const TVector3f mid = VectorScale3f(VectorAdd3f(a->Position(), c->Position()), 0.5f);
    b->SetPosition(VectorAdd3f(b->Position(), VectorScale3f(VectorSub3f(mid, b->Position()), Factor)));
  };
  for (int32_t round = 0; round < Iterations; ++round) {
    if (closed) {
      for (TSysVertex* b : Spline.Points())
        smooth(b->Prev ? b->Prev : Spline.LastPoint, b, b->Next ? b->Next : Spline.FirstPoint);
    } else {
      // The two ends of an open spline stay fixed. The check for three points above guarantees
      // that the second vertex exists and has a successor.
      for (TSysVertex* b = Spline.FirstPoint->Next; b->Next; b = b->Next) smooth(b->Prev, b, b->Next);
    }
    // Smoothing draws points off the surface, so they are put back before the next round builds on
    // them.
    if (Model) ProjectSplineOntoModel(Spline, *Model);
  }
  Spline.Invalidate();
}

void SmoothSplineList(TSysSplineList& List, int32_t Iterations, TSysModel* Model, float Factor) {
  for (TSysSpline* s : List) SmoothSpline(*s, Iterations, Model, Factor);
}

namespace {

TSysFacet* ClosestFacet(const TVector3f& P, TSysModel& Model, TVector3f& Q) {
  // Q falls back to P itself, so callers have a usable point even when null is returned.
  Q = P;
  TSysFacet* facet = nullptr;
  if (!Model.Facets.First) return nullptr;
  TFacetSearchCubeAbstract* cube = Model.Facets.GetSearchCube();
  if (!cube) return nullptr;
  TVector3f q;
  cube->FindClosest(P, facet, q, 1e20f);
  if (facet) Q = q;
  return facet;
}

}  // namespace

void ClosestPointOnModel(const TVector3f& P, TSysModel& Model, TVector3f& Q) { ClosestFacet(P, Model, Q); }

void ClosestTextureCoordinate(const TVector3f& P, TSysModel& Model, TVector2f& UV, TVector3f& Q) {
  UV = {0, 0};
  const TSysFacet* f = ClosestFacet(P, Model, Q);
  if (!f || !f->GetTexCoords()) return;
  const TSysTexture& t = *f->GetTexCoords();
  // Blends the corner coordinates by inverse distance from Q. Distances of 1, 1 and 2 give weights
  // 1, 1 and 0.5, so a U of 1 at the second corner alone yields 1 / 2.5 = 0.4.
  double w = 0, u = 0, v = 0;
  for (int i = 0; i < 3; ++i) {
    const double d = VectorDistance3f(Q, f->Vertex[i]->Position());
    // On a corner the weight would grow without bound, so that corner's coordinate is taken
    // directly.
    if (d < 1e-7) {
      UV = t.UV[i];
      return;
    }
    w += 1 / d;
    u += t.UV[i].X / d;
    v += t.UV[i].Y / d;
  }
  UV = {static_cast<float>(u / w), static_cast<float>(v / w)};
}

void ProjectSplineOntoModel(TSysSpline& Spline, TSysModel& Model) {
  for (TSysVertex* v : Spline.Points()) {
    TVector3f q;
    ClosestPointOnModel(v->Position(), Model, q);
    // The vertex ends up this small step beside the closest point rather than exactly on it.
    v->SetPosition(VectorAdd3f(q, {0.0001f, 0.0001f, 0.0001f}));
  }
  Spline.Invalidate();
}

void ProjectSplinesOntoModel(TSysSplineList& List, TSysModel& Model) {
  for (TSysSpline* s : List) ProjectSplineOntoModel(*s, Model);
}

void SnapSplineToPlaneSection(TSysSpline& Spline, TSysModel& Model, const TVector3f& PlanePoint,
                              const TVector3f& PlaneNormal) {
  // The sides are decided per corner here rather than kept in a vertex flag:
  // the model's flags (0x40 is the core's boundary mark) stay untouched.
  struct TCut {
    TVector3f A, B;
  };
  // The cut segments are gathered once, before any control point moves, and then searched for each
  // of them.
  std::vector<TCut> cuts;
  for (const TSysFacet* f : Model.Facets) {
    const int32_t s0 = PlaneSide(f->Vertex[0]->Position(), PlanePoint, PlaneNormal);
    // Three corners on the same side mean the plane does not pass through the facet.
    if (s0 == PlaneSide(f->Vertex[1]->Position(), PlanePoint, PlaneNormal) &&
        s0 == PlaneSide(f->Vertex[2]->Position(), PlanePoint, PlaneNormal))
      continue;
    TCut cut;
    if (FacetPlaneCrossing(f, PlanePoint, PlaneNormal, cut.B, cut.A)) cuts.push_back(cut);
  }
  for (TSysVertex* v : Spline.Points()) {
    const TVector3f p = v->Position();
    // Also a squared limit: a control point about 1000 units or more from every cut keeps its
    // position, as it does when there are no cuts.
    float best = 999999;
    TVector3f nearest = p;
    for (const TCut& c : cuts) {
      TVector3f q;
      ProjectPointOnSegment(c.A, c.B, p, q);
      const float d = VectorSqrDistance3f(p, q);
      if (d < best) {
        best = d;
        nearest = q;
      }
    }
    v->SetPosition(nearest);
  }
  Spline.Invalidate();
}
