// Spline, ray and point-list helpers of the spline and plane tools.

#include <cmath>

#include "foundation/math/wyLineUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/ijPointReductionUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

// Answers small geometric questions about splines and vertex lists, and makes the edits that rest
// on them. The searches share one pattern: walk the points, compare distances (mostly squared,
// through this helper) with a best value that starts at a fixed limit, and keep the first of
// equals. A candidate at or beyond that limit is therefore never chosen. The edits relink the
// spline's own vertices, so pointers into a spline may be stale after a trim.
float PlaneSectionUnitSplinesSqrDistance(const TVector3f& a, const TVector3f& b) { return VectorSqrDistance3f(a, b); }

}  // namespace

float NearestClosedSplinePlaneCrossing(const TVector3f& From, const TVector3f& Q, const TVector3f& N,
                                       TSysVertex*& NewVertex, TSysVertex*& NearEnd, const TSysSpline& Spline) {
  NewVertex = nullptr;
  float best = 999999;
  bool found = false;
  TVector3f crossing{};
  for (TSysVertex* s : Spline.Points()) {
    // The last point is joined to the first; a spline of one point has no segment and ends the
    // loop.
    TSysVertex* t = s->Next ? s->Next : Spline.FirstPoint;
    if (t == s) break;
    // Uses the same side rule as the sections, so a vertex on the plane counts as positive and a
    // segment lying in the plane is no crossing.
    if (PlaneSide(s->Position(), Q, N) == PlaneSide(t->Position(), Q, N)) continue;
    TVector3f x;
    // The intersection refuses a crossing at the segment's start: that is a
    // point on the plane, so the end nearer to the plane is the crossing.
    if (!SegmentPlaneIntersect3f(s->Position(), t->Position(), Q, N, x))
      x = std::fabs(VectorDot3f(VectorSub3f(s->Position(), Q), N)) <=
                  std::fabs(VectorDot3f(VectorSub3f(t->Position(), Q), N))
              ? s->Position()
              : t->Position();
    const float d = std::sqrt(PlaneSectionUnitSplinesSqrDistance(x, From));
    if (d < best) {
      best = d;
      crossing = x;
      found = true;
      NearEnd =
          PlaneSectionUnitSplinesSqrDistance(s->Position(), x) <= PlaneSectionUnitSplinesSqrDistance(t->Position(), x)
              ? s
              : t;
    }
  }
  // Allocated once, after the search, so crossings that were beaten leave nothing to free. NearEnd
  // keeps the caller's value when nothing was found.
  if (found) NewVertex = new TSysVertex(crossing);
  return best;
}

void ProjectOntoSplineNeighbourhood(const TVector3f& P, const TSysVertex* V, TVector3f& X) {
  const TSysVertex* neighbour = V->Next;
  // At an end of the spline the only neighbour is taken; at equal distances the next point wins.
  if (V->Prev && (neighbour == nullptr || PlaneSectionUnitSplinesSqrDistance(V->Prev->Position(), P) <
                                              PlaneSectionUnitSplinesSqrDistance(neighbour->Position(), P)))
    neighbour = V->Prev;
  // A lone point has no direction, so it is the answer itself.
  if (neighbour == nullptr) {
    X = V->Position();
    return;
  }
  // The line is not cut off at the two points, so X may lie beyond either of them.
  ProjectPointOntoLine(P, V->Position(), VectorNormalize3f(VectorSub3f(neighbour->Position(), V->Position())), X);
}

void InsertIntoSplineNear(TSysVertex* NewVertex, TSysVertex* Near, TSysSpline& Spline) {
  const TVector3f p = NewVertex->Position();
  // With the previous point at x = 0 and Near at 10, a new point at 7 (49 against 100) goes
  // between them, and one at 13 (169) goes after Near.
  if (Near->Prev) {
    // After the previous point instead when the new point lies no farther
    // from it than Near does.
    if (PlaneSectionUnitSplinesSqrDistance(Near->Prev->Position(), Near->Position()) >=
        PlaneSectionUnitSplinesSqrDistance(p, Near->Prev->Position()))
      Near = Near->Prev;
    Spline.InsertVertexAfter(Near, NewVertex);
  } else if (Near->Next == nullptr) {
    Spline.AddVertex(NewVertex);
  } else if (PlaneSectionUnitSplinesSqrDistance(Near->Next->Position(), Near->Position()) <=
             PlaneSectionUnitSplinesSqrDistance(Near->Next->Position(), p)) {
    // Near is the first point here. With Near at x = 0 and its next at 10, a new point at -2 (144
    // against 100) becomes the new first, while one at 4 (36) goes after Near.
    Spline.InsertVertexFirst(NewVertex);
  } else {
    Spline.InsertVertexAfter(Near, NewVertex);
  }
}

TSysVertex* SplineExtremeX(const TSysSpline& Spline, bool Max) {
  TSysVertex* extreme = nullptr;
  // Nil also results when no X lies on the inner side of this start value.
  float best = Max ? -999999.0f : 999999.0f;
  for (TSysVertex* v : Spline.Points())
    if (Max ? v->X > best : v->X < best) {
      best = v->X;
      extreme = v;
    }
  return extreme;
}

void TrimSplineAtNearest(TSysSpline& Spline, const TSysVertex* V) {
  if (Spline.FirstPoint == nullptr || V == nullptr) return;
  // Copied before anything is freed. V may be a control point itself, and is then among the points
  // deleted.
  const TVector3f p = V->Position();
  // The walk starts at the end farther from V, so that the points after the nearest one are those
  // to cut. With points at x = 0, 10, 20, 30 and V at 19 it runs forwards, finds 20 and removes 20
  // and 30; with V at 11 it runs backwards and removes 10 and 0.
  const bool forwards = PlaneSectionUnitSplinesSqrDistance(Spline.LastPoint->Position(), p) <=
                        PlaneSectionUnitSplinesSqrDistance(Spline.FirstPoint->Position(), p);
  TSysVertex* nearest = nullptr;
  // Compared with squared distances: when no point lies within about 1000 of V, nothing is
  // removed.
  float best = 999999;
  for (TSysVertex* v = forwards ? Spline.FirstPoint : Spline.LastPoint; v; v = forwards ? v->Next : v->Prev) {
    const float d = PlaneSectionUnitSplinesSqrDistance(v->Position(), p);
    if (d < best) {
      best = d;
      nearest = v;
    }
  }
  while (nearest) {
    // Read before the removal, as the links are gone once the vertex is deleted.
    TSysVertex* next = forwards ? nearest->Next : nearest->Prev;
    Spline.RemoveVertex(nearest);
    delete nearest;
    nearest = next;
  }
}

void FarthestPoint(const TList& List, const TVector3f& P, TSysVertex*& V) {
  // The test is strict, so V also stays unchanged when every vertex lies exactly on P.
  float best = 0;
  for (void* item : List) {
    auto* v = static_cast<TSysVertex*>(item);
    const float d = PlaneSectionUnitSplinesSqrDistance(v->Position(), P);
    if (d > best) {
      best = d;
      V = v;
    }
  }
}

void NearestToSquaredDistance(const TList& List, const TVector3f& P, TSysVertex*& V, float MinDist, float Target) {
  float best = 999999;
  for (void* item : List) {
    auto* v = static_cast<TSysVertex*>(item);
    const float d = PlaneSectionUnitSplinesSqrDistance(v->Position(), P);
    // MinDist is a plain distance, Target a squared one. With MinDist 2 and Target 25, vertices at
    // distances 1, 4 and 6 give 1 (skipped), 16 (off by 9) and 36 (off by 11), so the one at 4 is
    // taken.
    if (d < MinDist * MinDist) continue;
    if (std::fabs(d - Target) < best) {
      best = std::fabs(d - Target);
      V = v;
    }
  }
}

void NearestRingVertex(const TVector3f& P, const TSysVertexList& Ring, TVector3f& Position) {
  // The caller can't tell this fallback from a ring vertex lying at the origin.
  Position = {0, 0, 0};
  float best = 99999.0f * 99999.0f;
  for (const TSysVertex* v : Ring) {
    const float d = PlaneSectionUnitSplinesSqrDistance(v->Position(), P);
    if (d < best) {
      best = d;
      Position = v->Position();
    }
  }
}
