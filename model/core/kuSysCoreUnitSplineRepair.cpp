// Repair and thinning of a spline's control points: kinks, spikes, loops, a
// sideways offset within a plane, and the refinement that keeps only the
// points a tolerance needs. The walks use NextPoint and PrevPoint, so a
// closed spline wraps and an open one ends at its ends.

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/operations/kuMeshCleanUpUnit.h"

namespace {

// Marks the control points that Simplify has decided to keep.
constexpr uint32_t kKept = 0x40;

TVector3f P(const TSysVertex* V) { return V->Position(); }

// Rounding can push the dot product of two parallel unit vectors just above 1, and the root of the
// small negative rest would be NaN.
double SafeSqrt(double V) { return V > 0 ? std::sqrt(V) : 0.0; }

}  // namespace

void TSysSpline::RemoveKinks(float Threshold) {
  if (PointCount < 4) return;
  TSysVertex* v = FirstPoint;
  // Every step either advances or removes a point; the bound only guards
  // against a chain that was broken from outside.
  int64_t steps = 4 * int64_t(PointCount) + 16;
  while (steps-- > 0) {
    TSysVertex* v1 = NextPoint(v);
    TSysVertex* v2 = NextPoint(v1);
    TSysVertex* v3 = NextPoint(v2);
    if (!v1 || !v2 || !v3) break;
    const float l1 = VectorDistance3f(P(v1), P(v));
    const float l2 = VectorDistance3f(P(v2), P(v1));
    const float l3 = VectorDistance3f(P(v3), P(v2));
    // Segments this short have no reliable direction, so such a window is passed over.
    if (l1 > 0.001f && l2 > 0.001f && l3 > 0.001f) {
      const TVector3f u1 = VectorNormalize3f(VectorSub3f(P(v1), P(v)));
      const TVector3f u2 = VectorNormalize3f(VectorSub3f(P(v2), P(v1)));
      const TVector3f u3 = VectorNormalize3f(VectorSub3f(P(v3), P(v2)));
      const double m = std::min(l1, l3);
      // The score is high when the outer segments run the same way and a short middle one cuts
      // across them. Three unit segments forming a right-angled step give 0.5 * 1 * 0.5 = 0.25; a
      // middle segment of length 3 lowers that to 0.125.
      const double k = (m / (l2 + m)) * 0.5 * (1 + VectorDot3f(u1, u3)) * SafeSqrt(0.5 * (1 - VectorDot3f(u1, u2))) *
                       SafeSqrt(0.5 * (1 - VectorDot3f(u2, u3)));
      if (k > Threshold) {
        if (v1 == v) break;
        // RemoveVertex only unlinks the point, so it has to be freed here.
        RemoveVertex(v1);
        delete v1;
        // Undoes the advance below, so the same v is tested again with its new neighbours.
        if (v != FirstPoint) v = PrevPoint(v);
      }
    }
    v = NextPoint(v);
    if (v == FirstPoint || v == nullptr || PointCount <= 3) break;
  }
}

void TSysSpline::RemoveSpikes(bool Remove, float AngleDeg) {
  // For 30 degrees t is about 0.866, and a point goes when the directions around it have a dot
  // product below -0.866, meaning the path turns back by more than 150 degrees.
  const double t = std::cos(AngleDeg * std::numbers::pi / 180.0);
  TSysVertex* v = FirstPoint;
  int64_t steps = 4 * int64_t(PointCount) + 16;
  while (PointCount > 6 && v && steps-- > 0) {
    TSysVertex* v1 = NextPoint(v);
    TSysVertex* v2 = NextPoint(v1);
    if (!v1 || !v2) break;
    const TVector3f u1 = VectorNormalize3f(VectorSub3f(P(v1), P(v)));
    const TVector3f u2 = VectorNormalize3f(VectorSub3f(P(v2), P(v1)));
    if (Remove && VectorDot3f(u1, u2) < -t && v1 != v) {
      RemoveVertex(v1);
      delete v1;
      // The removal has changed the corner at v, so the walk steps back to where that corner is
      // tested.
      if (v->Prev) v = v->Prev;
    } else {
      // Uses the plain link, so the walk ends at the last point instead of going round a closed
      // spline.
      v = v->Next;
    }
  }
}

void TSysSpline::RemoveLoops(float Tolerance) {
  if (PointCount < 5) return;
  TVector3f mean;
  GetCenter(mean);
  TSysVertex* s = nullptr;
  float best = 1e6f;
  // The search for crossings starts at the point nearest the centre.
  for (TSysVertex* x : Points())
    if (float d = VectorSqrDistance3f(P(x), mean); d < best) {
      best = d;
      s = x;
    }
  if (s == nullptr) return;

  // The length of the chain from A along NextPoint up to B; infinite when B
  // cannot be reached (past the end of an open spline).
  auto chainLength = [&](TSysVertex* a, TSysVertex* b) {
    double length = 0;
    for (int32_t i = 0; a != b; ++i) {
      TSysVertex* n = NextPoint(a);
      if (n == nullptr || i > PointCount) return std::numeric_limits<double>::infinity();
      length += VectorDistance3f(P(a), P(n));
      a = n;
    }
    return length;
  };
  // Removes A through B along NextPoint; answers the point after the run.
  auto removeRun = [&](TSysVertex* a, TSysVertex* b) {
    std::vector<TSysVertex*> run;
    for (TSysVertex* x = a; x; x = NextPoint(x)) {
      run.push_back(x);
      if (x == b || static_cast<int32_t>(run.size()) >= PointCount) break;
    }
    // Has to be read before the removal breaks the links.
    TSysVertex* after = NextPoint(run.back());
    for (TSysVertex* x : run) {
      // When the run is the whole chain, the point after it is one of those being freed.
      if (x == after) after = nullptr;
      RemoveVertex(x);
      delete x;
    }
    return after;
  };

  TSysVertex* v = s;
  int32_t i = 0;
  while (PointCount > 4 && i < PointCount) {
    ++i;
    TSysVertex* f = nullptr;
    TSysVertex* vn = NextPoint(v);
    // Ends the search before the segments next to v's own, which touch it or nearly do without
    // forming a loop.
    TSysVertex* stop = PrevPoint(PrevPoint(v));
    int32_t guard = 0;
    for (TSysVertex* x = NextPoint(vn); x && x != stop && guard < PointCount; x = NextPoint(x), ++guard) {
      TSysVertex* xn = NextPoint(x);
      if (vn == nullptr || xn == nullptr) break;
      // A later crossing replaces an earlier one, so f ends as the farthest along the chain.
      if (SegmentsNearlyCross(P(v), P(vn), P(x), P(xn), Tolerance, 0.05f)) f = x;
    }
    if (f == nullptr) {
      v = NextPoint(v);
      if (v == nullptr) break;
      continue;
    }
    TSysVertex* fn = NextPoint(f);
    const double l1 = chainLength(vn, fn);
    const double l2 = chainLength(fn, vn);
    bool sDeleted = false;
    TSysVertex* after;
    auto runHolds = [&](TSysVertex* a, TSysVertex* b, TSysVertex* x) {
      for (TSysVertex* y = a; y; y = NextPoint(y)) {
        if (y == x) return true;
        if (y == b) return false;
      }
      return false;
    };
    // The shorter side of the crossing is dropped. On a closed spline with 12 one way and 3 the
    // other, fn through v go. On an open one l2 is infinite, so the piece between the crossing
    // segments goes.
    if (l1 >= l2 && std::isfinite(l2)) {
      // Must be asked before removeRun, which frees the points compared here.
      sDeleted = runHolds(fn, v, s);
      after = removeRun(fn, v);
    } else {
      sDeleted = runHolds(vn, f, s);
      after = removeRun(vn, f);
    }
    if (sDeleted) s = after ? after : FirstPoint;
    if (s == nullptr) break;
    v = s;
    // A removal can change what crosses, so the count starts over; the loop ends after a full
    // round that finds nothing.
    i = 0;
  }
}

void TSysSpline::OffsetInPlane(const TVector3f& Normal, float Distance) {
  if (PointCount < 3) return;
  std::vector<TSysVertex*> points;
  for (TSysVertex* x : Points()) points.push_back(x);
  // Positions are copied first, so that each offset is worked out from neighbours that have not
  // moved yet.
  std::vector<TVector3f> pos;
  for (TSysVertex* x : points) pos.push_back(P(x));
  const size_t n = pos.size();
  TVector3f previous{};
  for (size_t k = 0; k < n; ++k) {
    // The chain is taken as closed: the ends are each other's neighbours.
    const TVector3f& a = pos[(k + n - 1) % n];
    const TVector3f& b = pos[(k + 1) % n];
    const TVector3f& p = pos[k];
    // The sideways direction is square to the line between the two neighbours. With Normal +z and
    // a path running along +x it is +y, so a Distance of 2 moves the point by 2 in y.
    TVector3f d = VectorCross3f(Normal, VectorSub3f(b, a));
    const float side = VectorDot3f(Normal, VectorCross3f(d, VectorSub3f(b, p)));
    if (k == 0 ? side >= 0 : side > 0) d = VectorNegate3f(d);
    TVector3f offset;
    // Neighbours that coincide give no direction. The last good offset is used again; the first
    // point has none before it and moves towards the origin.
    if (VectorSqrLength3f(d) <= 1e-6f) {
      offset = k == 0 ? VectorScale3f(VectorNormalize3f(VectorNegate3f(p)), Distance) : previous;
    } else {
      offset = VectorScale3f(VectorNormalize3f(d), Distance);
      previous = offset;
    }
    points[k]->SetPosition(VectorAdd3f(p, offset));
  }
  Invalidate();
  // Offsetting can fold tight corners into small steps, which are removed here.
  RemoveKinks(0.2f);
}

void TSysSpline::Simplify(float MaxSegmentLength, float Tolerance) {
  if (PointCount < 4) return;
  // Clears the kept bit, so marks from an earlier run do not count.
  for (TSysVertex* x : Points()) x->Flags &= 0x3F;
  if (!Closed) {
    FirstPoint->Flags |= kKept;
    LastPoint->Flags |= kKept;
  } else {
    // A closed spline has no ends to hold, so the sharpest corner in each of three equal runs is
    // kept instead. Ten points give runs of three, and the tenth is not looked at. A straight run
    // keeps its first point.
    const int32_t run = PointCount / 3;
    TSysVertex* x = FirstPoint;
    for (int r = 0; r < 3; ++r) {
      TSysVertex* keep = x;
      float sharpest = 1.0f;
      for (int32_t j = 0; j < run; ++j, x = NextPoint(x)) {
        const TVector3f in = VectorNormalize3f(VectorSub3f(P(x), P(PrevPoint(x))));
        const TVector3f out = VectorNormalize3f(VectorSub3f(P(NextPoint(x)), P(x)));
        if (float dot = VectorDot3f(in, out); dot < sharpest) {
          sharpest = dot;
          keep = x;
        }
      }
      keep->Flags |= kKept;
    }
  }
  const bool wasClosed = Closed;
  // Wrapping lets the pass treat the last kept point like any other.
  Closed = true;
  auto keptCount = [&] {
    int32_t c = 0;
    for (TSysVertex* x : Points()) c += (x->Flags & kKept) ? 1 : 0;
    return c;
  };
  bool keptAny = true;
  // Each pass splits a stretch between kept points at most once; points marked now bound the
  // stretches of the next pass.
  while (keptAny && keptCount() < PointCount) {
    keptAny = false;
    std::vector<TSysVertex*> kept;
    for (TSysVertex* x : Points())
      if (x->Flags & kKept) kept.push_back(x);
    for (size_t k = 0; k < kept.size(); ++k) {
      TSysVertex* a = kept[k];
      TSysVertex* b = kept[(k + 1) % kept.size()];
      const TVector3f dir = VectorNormalize3f(VectorSub3f(P(b), P(a)));
      TSysVertex* far = nullptr;
      // Starting below zero lets a point exactly on the line be chosen, so a long straight stretch
      // can still be split for MaxSegmentLength.
      float farDistance = -1;
      for (TSysVertex* x = NextPoint(a); x && x != b && x != a; x = NextPoint(x)) {
        // With a unit dir this is the distance from the line through a and b: for a (0,0), b
        // (10,0) and x (4,3) it is 3.
        const float d = VectorLength3f(VectorCross3f(dir, VectorSub3f(P(x), P(a))));
        if (d > farDistance) {
          farDistance = d;
          far = x;
        }
      }
      if (far && (farDistance > Tolerance || VectorDistance3f(P(b), P(a)) > MaxSegmentLength)) {
        far->Flags |= kKept;
        keptAny = true;
      }
    }
  }
  for (TSysVertex* x : Points())
    if ((x->Flags & kKept) == 0) DeleteVertex(x);
  // Must be reached on every way out, or an open spline would stay closed.
  Closed = wasClosed;
  Invalidate();
}

// The limit is close to the largest float, so in practice the tolerance alone decides what is
// kept.
void TSysSpline::SimplifyTolerance(float Tolerance) { Simplify(3.4e38f, Tolerance); }
