// Measuring, resampling, joining, splitting, offsetting, thinning and
// scaling control polygons.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "platform/PointerList.h"

namespace {

// Measures control polygons against planes, points, boundaries and other splines, and reshapes
// them in place. The deviation measures look from control points to the nearest point on the
// target's segments, so they sample one side only and are not symmetric. The editing functions
// work directly on the linked vertices: they unlink, move, insert or delete them, so the steps
// that read old points must come before the steps that drop them. Where splines are joined, one of
// them is deleted, and where one is split or offset, the caller receives a new spline to own.
constexpr uint32_t kDropMark = wfMark40;

// The function pointer admits only lambdas without captures, so the operand travels separately in
// a.
void MovePoints(TSysSplineList& List, TVector3f (*f)(const TVector3f&, const TVector3f&), const TVector3f& a) {
  for (TSysSpline* s : List) {
    for (TSysVertex* v : s->Points()) v->SetPosition(f(v->Position(), a));
    s->Invalidate();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Measuring

float NearestControlPointToPlane(const TSysSpline& Spline, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                                 TSysVertex*& Vertex) {
  Vertex = nullptr;
  // The search starts at 100000, so an empty spline, or one whose points are all at least that far
  // away, leaves Vertex null and returns 100000. On a tie the earlier point stays.
  float best = 100000;
  for (TSysVertex* v : Spline.Points()) {
    const float d = std::fabs(PointPlaneDistance3f(v->Position(), PlaneNormal, PlanePoint));
    if (d < best) {
      best = d;
      Vertex = v;
    }
  }
  return best;
}

void NearestSplinePlaneCrossing(const TSysSpline& Spline, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                                const TVector3f& RefPoint, TVector3f& X) {
  // FreePointList as the deleter releases the points along with the list, also when the exception
  // below is thrown.
  std::unique_ptr<TList, void (*)(TList*)> points(SplinePlaneIntersections(Spline, PlanePoint, PlaneNormal),
                                                  FreePointList);
  if (points->Count() == 0) throw Exception("No spline/plane intersections found");
  // Starting from infinity lets the first crossing at a finite distance win, however far it is
  // from RefPoint.
  float best = std::numeric_limits<float>::infinity();
  for (int32_t i = 0; i < points->Count(); ++i) {
    TVector3f p;
    PointListItem(*points, i, p);
    const float d = VectorSqrDistance3f(p, RefPoint);
    if (d < best) {
      best = d;
      X = p;
    }
  }
}

// Compares each point with itself and the points after it, so the work grows with the square of
// the count: 4 points take 10 comparisons. Starting at -1 lets a distance of 0 win, so a spline of
// one point gives A == B, and an empty one leaves both null.
void SplineFarthestPointPair(const TSysSpline& Spline, TSysVertex*& A, TSysVertex*& B) {
  A = B = nullptr;
  float best = -1;
  for (TSysVertex* a : Spline.Points())
    for (TSysVertex* b = a; b; b = b->Next) {
      const float d = VectorSqrDistance3f(a->Position(), b->Position());
      if (d > best) {
        best = d;
        A = a;
        B = b;
      }
    }
}

float SplineSquaredDeviation(const TSysSpline& Spline, const TSysSplineList& Target, bool SelectedOnly) {
  double sum = 0;
  for (const TSysVertex* v : Spline.Points()) {
    if (SelectedOnly && !(v->Flags & vfSelected)) continue;
    TSysSpline* s;
    TSysVertex* segment;
    float dist;
    TVector3f q;
    // An empty Target reports a distance of 100000, so each counted point then adds 1e10 to the
    // sum rather than nothing.
    ClosestPointOnSplineList(Target, v->Position(), s, segment, dist, q);
    sum += double(dist) * dist;
  }
  return static_cast<float>(sum);
}

float SplineListSquaredDeviation(const TSysSplineList& List, const TSysSplineList& Target, bool SelectedOnly) {
  double sum = 0;
  for (const TSysSpline* s : List) sum += SplineSquaredDeviation(*s, Target, SelectedOnly);
  return static_cast<float>(sum);
}

// Only the control points of Spline are measured, against the segments of Curve. Parts of Curve
// that run far away from Spline do not raise the result, so swapping the arguments can change it.
// An empty Spline gives 0.
float MaxDistanceToSpline(const TSysSpline& Curve, const TSysSpline& Spline) {
  float worst = 0;
  for (const TSysVertex* v : Spline.Points()) {
    TSysVertex* segment;
    float dist, length;
    TVector3f q;
    ClosestPointOnSplineEx(Curve, v->Position(), segment, dist, length, q);
    worst = std::max(worst, dist);
  }
  return worst;
}

TSysEdgeVertexPtrList* NearestBoundaryToSpline(const TSysBoundaryList& Boundaries, const TSysSpline& Spline,
                                               float& Distance) {
  Distance = 1000000;
  TSysEdgeVertexPtrList* best = nullptr;
  for (TSysEdgeVertexPtrList* loop : Boundaries) {
    // The loop is turned into a temporary spline just for measuring; the pointer returned at the
    // end still belongs to Boundaries and must not be deleted by the caller.
    const std::unique_ptr<TSysSpline> curve(BoundaryToSpline(*loop));
    const float d = MaxDistanceToSpline(*curve, Spline);
    if (d < Distance) {
      Distance = d;
      best = loop;
    }
  }
  return best;
}

int32_t CountSelectedControlPoints(const TSysSpline& Spline) {
  int32_t n = 0;
  for (const TSysVertex* v : Spline.Points()) n += (v->Flags & vfSelected) ? 1 : 0;
  return n;
}

int32_t CountSelectedSplinePoints(const TSysSplineList& List) {
  int32_t n = 0;
  for (const TSysSpline* s : List) n += CountSelectedControlPoints(*s);
  return n;
}

void ToggleSplinePointSelection(TSysSplineList& List) {
  for (TSysSpline* s : List)
    for (TSysVertex* v : s->Points()) v->Flags ^= vfSelected;
}

// ---------------------------------------------------------------------------
// Editing

void ResampleSplineByStep(TSysSpline& Spline, float Step) {
  // Written as a negated comparison so that a NaN step is turned away too, along with zero and
  // negative ones.
  if (Spline.PointCount < 2 || !(Step >= 1e-6f)) return;
  TSysSpline samples;
  // The walk runs in double so that a step far below the coordinates' own
  // resolution still moves on.
  TVector3d cur = Vector3fTo3d(Spline.FirstPoint->Position());
  // Length walked since the last sample. It carries over corners, so samples are spaced along the
  // polygon and not per segment: points at 0, 3 and 5 on a line with Step 2 give 0, 2, 4 and 5,
  // and the corner at 3 is gone.
  double acc = 0;
  samples.AddPoint(Spline.FirstPoint->Position());
  for (const TSysVertex* v = Spline.FirstPoint->Next; v;) {
    const TVector3d p = Vector3fTo3d(v->Position());
    const double seg = VectorLength3d(VectorSub3d(p, cur));
    // The slack keeps a segment that ends right on a step from yielding a sample at its end. A
    // line of length 4 with Step 2 thus gives 0, 2 and then the last point 4 once, not twice.
    if (Step + 1e-6 >= acc + seg) {
      cur = p;
      acc += seg;
      v = v->Next;
    } else {
      cur = VectorAdd3d(cur, VectorScale3d(VectorSub3d(p, cur), (Step - acc) / seg));
      samples.AddPoint(Vector3dTo3f(cur));
      acc = 0;
    }
  }
  // The old last point has to be read before the loop below deletes the old vertices.
  samples.AddPoint(Spline.LastPoint->Position());
  while (Spline.FirstPoint) Spline.DeleteVertex(Spline.FirstPoint);
  AppendSplineVertices(Spline, samples, /*Move=*/true);
  Spline.Invalidate();
}

// Joins greedily, one join per round. Every join changes or deletes a spline whose ends were
// collected, so the ends are gathered afresh after it. The rounds come to an end because each one
// either closes an open spline or merges two into one.
void ConnectOpenSplines(TSysSplineList& List, float MaxGap) {
  for (bool changed = true; changed;) {
    changed = false;
    std::vector<TConnectOpenSplines> ends;
    for (TSysSpline* s : List) {
      if (s->GetClosed() || s->FirstPoint == nullptr) continue;
      ends.push_back({s, true, s->FirstPoint->Position(), 0});
      ends.push_back({s, false, s->LastPoint->Position(), 0});
    }
    // A second copy, because it is sorted anew for every P while the outer loop is still walking
    // the first.
    std::vector<TConnectOpenSplines> others = ends;
    for (const TConnectOpenSplines& p : ends) {
      for (TConnectOpenSplines& q : others) q.Distance = VectorDistance3f(q.EndPosition, p.EndPosition);
      // The stable sort keeps list order among equally distant ends, so the same input joins the
      // same way each time.
      std::stable_sort(others.begin(), others.end(), [](const TConnectOpenSplines& a, const TConnectOpenSplines& b) {
        return a.Distance < b.Distance;
      });
      for (const TConnectOpenSplines& q : others) {
        if (q.Distance > MaxGap) break;
        // An end is at distance 0 from itself and would otherwise always be its own partner. The
        // other end of the same spline is allowed and closes it.
        if (q.Spline == p.Spline && q.IsStart == p.IsStart) continue;
        if (q.Spline == p.Spline) {
          p.Spline->SetClosed(/*Value=*/true);
        } else {
          // P's end goes last and Q's first, so the chain runs on through
          // the gap.
          if (p.IsStart) p.Spline->Reverse();
          // If the two starts meet, P was reversed above and Q stays as it is; if the two ends
          // meet, only Q is reversed.
          if (!q.IsStart) q.Spline->Reverse();
          AppendSplineVertices(*p.Spline, *q.Spline, /*Move=*/true);
          // By now the vertices belong to P, so Q is an empty shell; it leaves the list before it
          // is deleted so that no dangling pointer stays behind.
          List.Remove(q.Spline);
          delete q.Spline;
        }
        changed = true;
        break;
      }
      if (changed) break;
    }
  }
}

void SplitSplineAtPoint(TSysSpline& Spline, const TVector3f& P, TSysSpline*& Rest) {
  Rest = nullptr;
  if (Spline.FirstPoint == nullptr) return;
  TSysVertex* v;
  float dist, length;
  TVector3f x;
  ClosestPointOnSplineEx(Spline, P, v, dist, length, x);
  auto at = [&](const TSysVertex* c) { return c && VectorDistance3f(x, c->Position()) < 1e-6f; };
  TSysVertex* next = Spline.NextPoint(v);
  // An existing point within 1e-6 is reused, which avoids a segment of almost no length. The
  // following point is tested as well because the nearest spot may be the far end of the segment
  // that starts at V.
  TSysVertex* split = at(v)                   ? v
                      : at(next)              ? next
                      : at(Spline.FirstPoint) ? Spline.FirstPoint
                                              : Spline.InsertPointAfter(v, x);
  // A closed spline stays in one piece and Rest stays null. Its points are rotated until the split
  // point leads, then that position is repeated at the end: A B C D split at C becomes the open
  // chain C D A B C.
  if (Spline.GetClosed()) {
    while (Spline.FirstPoint != split) {
      TSysVertex* first = Spline.FirstPoint;
      Spline.UnlinkVertex(first);
      Spline.AddVertex(first);
    }
    Spline.AddPoint(split->Position());
    Spline.SetClosed(/*Value=*/false);
  } else {
    // An open spline gives its tail to Rest, which the caller owns, and both pieces hold the split
    // position: A B C D split at B leaves A B and B C D. A split at the last point makes a Rest of
    // one point.
    Rest = new TSysSpline();
    Rest->AssignProperties(Spline);
    Rest->AddPoint(split->Position());
    while (TSysVertex* after = split->Next) {
      Spline.UnlinkVertex(after);
      Rest->AddVertex(after);
    }
  }
  Spline.Invalidate();
}

TSysSpline* OffsetSplineSideways(const TSysSpline& Spline, const TVector3f& RefPoint, bool TowardRef, float Distance) {
  auto result = std::make_unique<TSysSpline>();
  result->SetClosed(Spline.GetClosed());
  const bool closed = Spline.GetClosed();
  auto flat = [](const TSysVertex* v) { return TVector3f{v->X, v->Y, 0}; };
  for (const TSysVertex* v : Spline.Points()) {
    const TSysVertex* prev = v->Prev ? v->Prev : closed ? Spline.LastPoint : v;
    const TSysVertex* next = v->Next ? v->Next : closed ? Spline.FirstPoint : v;
    const TVector3f d = VectorSub3f(flat(next), flat(prev));
    // A point whose neighbours coincide in xy has no direction there and is left out, so the
    // result can have fewer points than Spline.
    if (VectorLength3f(d) <= 1e-6f) continue;
    TVector3f s = VectorCross3f(d, {0, 0, 1});
    if (VectorLength3f(s) <= 1e-6f) continue;
    s = VectorNormalize3f(s);
    // The cross product points to the right of travel: direction (1,0,0) gives (0,-1,0). For a
    // point at the origin with RefPoint (0,5,0) and TowardRef set, the dot product is -5, so the
    // side flips to (0,1,0). The side is chosen per point, and z is left unchanged.
    if ((VectorDot3f(VectorSub3f(RefPoint, v->Position()), s) > 0) != TowardRef) s = VectorScale3f(s, -1);
    result->AddPoint(VectorAdd3f(v->Position(), VectorScale3f(s, Distance)));
  }
  return result.release();
}

void ReduceSplinePoints(TSysSpline& Spline, int32_t Count) {
  if (Count < 2) return;
  // Marks left on the vertices from elsewhere would make points vanish that were never chosen
  // here.
  for (TSysVertex* v : Spline.Points()) v->Flags &= ~kDropMark;
  const bool closed = Spline.GetClosed();
  auto forward = [&](const TSysVertex* v) { return v->Next ? v->Next : Spline.FirstPoint; };
  std::vector<TSysVertex*> kept;
  for (int32_t marked = 0; marked < Spline.PointCount - Count; ++marked) {
    kept.clear();
    for (TSysVertex* v : Spline.Points())
      if (!(v->Flags & kDropMark)) kept.push_back(v);
    const size_t n = kept.size();
    // In an open spline the two ends are never the middle of a triple, so they survive. The
    // subtraction cannot wrap: a round runs only while more than Count points remain, so n is at
    // least 3.
    const size_t triples = closed ? n : n - 2;
    // Infinity, not a finite start: with deviations beyond any finite start
    // the same point would be marked again and the loop would never end.
    double best = std::numeric_limits<double>::infinity();
    TSysVertex* drop = nullptr;
    // A closed spline's walk starts at its last kept point when that is its
    // last point, so the first triple is the one round the start.
    const size_t start = closed && !(Spline.LastPoint->Flags & kDropMark) ? n - 1 : 0;
    for (size_t k = 0; k < triples; ++k) {
      const size_t ia = (start + k) % n;
      const TSysVertex* a = kept[ia];
      TSysVertex* b = kept[(ia + 1) % n];
      const TSysVertex* e = kept[(ia + 2) % n];
      const TVector3f ae = VectorSub3f(e->Position(), a->Position());
      const float len = VectorLength3f(ae);
      double deviation = 0;
      // When a and e coincide there is no line to measure from; the deviation stays 0, which makes
      // the point between them a first choice for dropping.
      if (len > 1e-6f) {
        const TVector3f dir = VectorScale3f(ae, 1 / len);
        // Walks the original points between a and e, including those already marked, so the error
        // is measured against the original polygon and does not creep up from round to round.
        for (const TSysVertex* m = forward(a); m != e; m = forward(m))
          deviation = std::max<double>(deviation, PointLineSqrDistance3f(m->Position(), a->Position(), dir));
      }
      if (deviation < best) {
        best = deviation;
        drop = b;
      }
    }
    // If every deviation overflows to infinity, nothing beats the start value; marking a point
    // anyway keeps the count of rounds and marks equal.
    if (drop == nullptr) drop = kept.front();
    drop->Flags |= kDropMark;
  }
  // Deletion waits until here because the deviation walk needs the dropped points still linked,
  // and the round count relies on an unchanged PointCount.
  for (TSysVertex* v : Spline.Points())
    if (v->Flags & kDropMark) Spline.DeleteVertex(v);
  Spline.Invalidate();
}

void ScaleSplineXYZ(TSysSpline& Spline, float SX, float SY, float SZ) {
  // Scales about the origin, so a spline away from it also moves.
  for (TSysVertex* v : Spline.Points()) v->SetPosition({v->X * SX, v->Y * SY, v->Z * SZ});
  Spline.Invalidate();
}

void ScaleSplinesXYZ(TSysSplineList& List, float SX, float SY, float SZ) {
  for (TSysSpline* s : List) ScaleSplineXYZ(*s, SX, SY, SZ);
}

void MirrorSplinesX(TSysSplineList& List) {
  // The order of the points is kept, so a counter-clockwise outline in xy comes out clockwise.
  MovePoints(List, [](const TVector3f& p, const TVector3f&) { return TVector3f{-p.X, p.Y, p.Z}; }, {});
}

void TranslateSplinesRandomly(TSysSplineList& List, float Length) {
  // Seeded from the clock, so the shift differs between runs and cannot be reproduced.
  std::mt19937 rng(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::uniform_real_distribution<float> u(0, 1);
  TVector3f d;
  d.X = u(rng) - 0.5f;
  d.Y = u(rng) - 0.5f;
  d.Z = u(rng) - 0.5f;
  // A zero vector has no direction to normalize, so z steps in.
  if (d.X == 0 && d.Y == 0 && d.Z == 0) d = {0, 0, 1};
  d = VectorScale3f(VectorNormalize3f(d), Length);
  // One shift serves the whole list, which keeps the splines' positions relative to each other.
  MovePoints(
      List, [](const TVector3f& p, const TVector3f& a) { return VectorAdd3f(p, a); }, d);
}
