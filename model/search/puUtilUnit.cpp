/*
 * Clips lines and segments to boxes, times intervals, thins pointer lists, splits strings, and
 * computes distances, crossings and packed colours. The three clipping methods share one path:
 * ClipRange finds the parameter range inside the box, then PointAt turns its ends into points.
 * Much of the geometry widens single-precision input to double, works there and narrows the result
 * at the end. The stop watch keeps its start count and running total between calls, so Start must
 * precede the interval that Stop or Pause measures. The remaining routines keep no results from
 * one call to the next, and they report degenerate input through special return values or fallback
 * points.
 */
#include "model/search/puUtilUnit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "platform/NumberText.h"
#include "platform/Rounding.h"

// ---------------------------------------------------------------------------
// Box clipping

namespace {

// The parameter range [T0, T1] of the line P + t D inside the closed box
// [Min, Max] of N dimensions, by slabs: every axis along which the line
// moves narrows the range; along an axis where it stands still (|D| <= 1e-6)
// the line must lie within the bounds. Working per axis rather than per face
// keeps crossings through edges and corners, which belong to two or three
// faces at once, from being lost or counted twice.
template <int N>
bool ClipRange(const float* min, const float* max, const double* p, const double* d, double& t0, double& t1) {
  t0 = -std::numeric_limits<double>::infinity();
  t1 = std::numeric_limits<double>::infinity();
  bool moves = false;
  for (int a = 0; a < N; ++a) {
    // Written as a negation so that a NaN bound is rejected along with an inverted box.
    if (!(min[a] <= max[a])) return false;
    if (!(std::fabs(d[a]) > 1e-6)) {
      if (!(min[a] <= p[a] && p[a] <= max[a])) return false;
      continue;
    }
    moves = true;
    // The two crossings come in bound order, not travel order: with bounds 0 and 10, P = 5 and D =
    // -1 they are 5 and -5, and the swap makes the range -5 to 5.
    double ta = (min[a] - p[a]) / d[a], tb = (max[a] - p[a]) / d[a];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
  }
  // Without a moving axis the range would still be infinite and PointAt would have no finite
  // parameter to work with. Equality is allowed, so a line touching a corner yields a single
  // point.
  return moves && t0 <= t1;
}

// P + t D, kept on the box where rounding would leave it a hair outside.
template <int N>
void PointAt(const float* min, const float* max, const double* p, const double* d, double t, float* out) {
  // The clamp follows the narrowing to float, since that rounding can itself push a coordinate
  // past the bound. std::clamp needs min <= max, which ClipRange has already established.
  for (int a = 0; a < N; ++a) out[a] = std::clamp(static_cast<float>(p[a] + t * d[a]), min[a], max[a]);
}

}  // namespace

// P and D are copied to doubles before either output is written, so Entry or Exit may be the same
// variable as P or D.
bool TpuBoundBox3f::ClipLine(const TVector3f& p, const TVector3f& d, TVector3f& entry, TVector3f& exit) const {
  const float min[3] = {MinX, MinY, MinZ}, max[3] = {MaxX, MaxY, MaxZ};
  const double pd[3] = {p.X, p.Y, p.Z}, dd[3] = {d.X, d.Y, d.Z};
  double t0, t1;
  if (!ClipRange<3>(min, max, pd, dd, t0, t1)) return false;
  float a[3], b[3];
  PointAt<3>(min, max, pd, dd, t0, a);
  PointAt<3>(min, max, pd, dd, t1, b);
  entry = {a[0], a[1], a[2]};
  exit = {b[0], b[1], b[2]};
  return true;
}

bool TpuBoundBox2f::ClipLine(const TVector2f& p, const TVector2f& d, TVector2f& entry, TVector2f& exit) const {
  const float min[2] = {MinX, MinY}, max[2] = {MaxX, MaxY};
  const double pd[2] = {p.X, p.Y}, dd[2] = {d.X, d.Y};
  double t0, t1;
  if (!ClipRange<2>(min, max, pd, dd, t0, t1)) return false;
  float a[2], b[2];
  PointAt<2>(min, max, pd, dd, t0, a);
  PointAt<2>(min, max, pd, dd, t1, b);
  entry = {a[0], a[1]};
  exit = {b[0], b[1]};
  return true;
}

bool TpuBoundBox2f::ClipSegment(const TVector2f& p1, const TVector2f& p2, TVector2f& a, TVector2f& b) const {
  // A box is convex, so two ends inside mean the whole segment is inside. This also accepts a
  // zero-length segment in the box, which ClipRange would refuse because nothing moves.
  if (Contains(p1) && Contains(p2)) {
    a = p1;
    b = p2;
    return true;
  }
  // The line's chord, cut back to the segment itself: t from 0 at P1 to 1 at
  // P2.
  const float min[2] = {MinX, MinY}, max[2] = {MaxX, MaxY};
  // D is the full difference, not a unit vector. In a box from 0 to 10, P1 = (-5, 5) and P2 = (5,
  // 5) give D = (10, 0) and a range of 0.5 to 1.5, cut to 0.5 to 1: A = (0, 5) and B = P2.
  const double pd[2] = {p1.X, p1.Y}, dd[2] = {double(p2.X) - p1.X, double(p2.Y) - p1.Y};
  double t0, t1;
  if (!ClipRange<2>(min, max, pd, dd, t0, t1)) return false;
  t0 = std::max(t0, 0.0);
  t1 = std::min(t1, 1.0);
  // The line meets the box only before P1 or beyond P2: a range of 1.5 to 2 becomes 1.5 to 1.
  if (t0 > t1) return false;
  float pa[2], pb[2];
  PointAt<2>(min, max, pd, dd, t0, pa);
  PointAt<2>(min, max, pd, dd, t1, pb);
  // The exact comparison works because the cut above stores exactly 0 or 1. An end inside the box
  // is then returned unchanged instead of being recomputed with rounding.
  a = t0 == 0 ? p1 : TVector2f{pa[0], pa[1]};
  b = t1 == 1 ? p2 : TVector2f{pb[0], pb[1]};
  return true;
}

// ---------------------------------------------------------------------------
// Stop watch

TpuStopWatch::TpuStopWatch() : Frequency(1'000'000'000), StartCount(ReadCounter()) {}

// The unit must match Frequency. While the base constructor runs, its call reaches this version
// even for a derived class, so an override with another unit has to set Frequency and StartCount
// afresh.
int64_t TpuStopWatch::ReadCounter() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// TotalTicks is left alone, which is what lets Resume share this code and carry on a total built
// up by Pause.
void TpuStopWatch::Start() {
  StartCount = ReadCounter();
  Running = true;
}

float TpuStopWatch::Stop() {
  // StartCount stays put, so a second Stop measures from the same start. The division is done in
  // double and only the quotient is narrowed.
  float seconds = static_cast<float>(IntervalTicks() / static_cast<double>(Frequency));
  Running = false;
  return seconds;
}

void TpuStopWatch::StopText(std::string& text) { text = "Time " + FormatFixed(Stop(), 6) + " "; }

void TpuStopWatch::ElapsedText(std::string& text) {
  float seconds = static_cast<float>(IntervalTicks() / static_cast<double>(Frequency));
  // For 125.4 seconds this gives 2 minutes, and the remaining 5.4 rounds to 5.
  double minutes = std::floor(seconds / 60.0);
  int32_t rest = RoundToIntClamped(static_cast<float>(seconds - 60 * minutes));
  text = "Min. " + IntToStr(static_cast<int64_t>(minutes)) + "\r\nSec. " + IntToStr(rest);
}

int64_t TpuStopWatch::Pause() {
  int64_t raw = ReadCounter() - StartCount;
  // Only the total loses the overhead: a raw interval of 1000 adds 994.2 and still returns 1000.
  // StartCount does not move, so Resume must come before the next Pause or the same stretch is
  // added again.
  TotalTicks += static_cast<double>(raw) - Overhead;
  Running = false;
  return raw;
}

// ---------------------------------------------------------------------------
// Rounding

void RoundVector3i(const TVector3f& v, TVector3i& r) {
  for (int i = 0; i < 3; ++i) r[i] = WrapToInt32(RoundHalfAway(v[i]));
}

// ---------------------------------------------------------------------------
// Lists and strings

void SortUniquePointers(TList& list) {
  // Each pointer is kept where it was first met. Sorting by address would
  // make the order (and so every tie broken by it, in cuts and booleans)
  // depend on where the allocator happened to put the items, which differs
  // from run to run; the order items are met in follows the cells and the
  // order they were entered, which the input alone decides.
  void** items = list.List();
  const int32_t count = list.Count();
  if (count < 2) return;
  int32_t kept = 0;
  // Short lists are compared directly with the pointers kept so far, at most 496 comparisons for
  // 32 items, and need no buffers. A B A C becomes A B C.
  if (count <= 32) {
    for (int32_t i = 0; i < count; ++i) {
      void* p = items[i];
      bool repeat = false;
      for (int32_t j = 0; j < kept && !repeat; ++j) repeat = items[j] == p;
      if (!repeat) items[kept++] = p;
    }
  } else {
    // The buffers hold on to their capacity between calls, one set per thread; their contents are
    // rewritten each time.
    thread_local std::vector<std::pair<void*, int32_t>> order;
    thread_local std::vector<uint8_t> first;
    order.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) order[size_t(i)] = {items[i], i};
    // Pairs sort by address, then by position, so each address group starts with its earliest
    // occurrence. With A below B, the list B A B A sorts to A1 A3 B0 B2; positions 1 and 0 are
    // marked, and the result is B A.
    std::sort(order.begin(), order.end());
    first.assign(size_t(count), 0);
    for (size_t i = 0; i < order.size(); ++i)
      if (i == 0 || order[i].first != order[i - 1].first) first[size_t(order[i].second)] = 1;
    // Compacting in place is sound because kept never exceeds i, so no unread item is overwritten.
    for (int32_t i = 0; i < count; ++i)
      if (first[size_t(i)]) items[kept++] = items[i];
  }
  // The repeats left at the end are cleared first, so dropping them notifies
  // nothing.
  std::fill(items + kept, items + count, nullptr);
  list.SetCount(kept);
}

void NextToken(std::string& s, const std::string& sep, std::string& token) {
  // The cast matters in the loop below: where char is signed, bytes above 127 are negative and
  // would be skipped as blanks.
  size_t start = 0;
  while (start < s.size() && static_cast<unsigned char>(s[start]) <= ' ') ++start;
  s.erase(0, start);
  // An empty separator would be found at position 0 and consume nothing, so a caller looping until
  // S is empty would never finish; it is treated as not found instead.
  size_t at = sep.empty() ? std::string::npos : s.find(sep);
  if (at == std::string::npos) {
    token = s;
    s.clear();
    return;
  }
  // Blanks before the separator stay in the token: " a ;b" split at ";" gives "a " and leaves "b".
  // A leading separator gives an empty token.
  token = s.substr(0, at);
  s.erase(0, at + sep.size());
}

// ---------------------------------------------------------------------------
// Distances

float PointLineDistance(const TVector3f& p, const TVector3f& a, const TVector3f& b) {
  const TVector3d ad = Vector3fTo3d(a), e = VectorSub3d(Vector3fTo3d(b), ad);
  const double len = VectorLength3d(e);
  if (len <= 1e-6) return -1;
  // The cross product's length is the area of a parallelogram on base E, so dividing by the base
  // leaves the height. For A = (0, 0, 0), B = (2, 0, 0), P = (5, 3, 0) that is 6 / 2 = 3, although
  // P lies beyond B.
  return static_cast<float>(VectorLength3d(VectorCross3d(e, VectorSub3d(Vector3fTo3d(p), ad))) / len);
}

namespace {

// AF and BF are the ends in the caller's own type, so a result at an end is exactly that end.
template <class V>
V ClosestOnSegment(const TVector3d& p, const TVector3d& a, const TVector3d& b, const V& af, const V& bf) {
  const TVector3d e = VectorSub3d(b, a);
  const double l = VectorSqrLength3d(e);
  if (l <= 1e-5) return af;
  // For A = (0, 0, 0), B = (10, 0, 0) and P = (3, 4, 0), T is 30 / 100 = 0.3 and the nearest point
  // is (3, 0, 0).
  const double t = VectorDot3d(VectorSub3d(p, a), e) / l;
  if (t <= 0) return af;
  if (t >= 1) return bf;
  const TVector3d r = VectorAdd3d(a, VectorScale3d(e, t));
  return {static_cast<decltype(af.X)>(r.X), static_cast<decltype(af.X)>(r.Y), static_cast<decltype(af.X)>(r.Z)};
}

}  // namespace

// R is written before the distance is taken, so it must not be the same variable as P. The
// distance is to the rounded R the caller receives.
float ClosestPointOnSegment(const TVector3f& p, const TVector3f& a, const TVector3f& b, TVector3f& r) {
  r = ClosestOnSegment(Vector3fTo3d(p), Vector3fTo3d(a), Vector3fTo3d(b), a, b);
  return VectorDistance3f(r, p);
}

double ClosestPointOnSegmentD(const TVector3d& p, const TVector3d& a, const TVector3d& b, TVector3d& r) {
  r = ClosestOnSegment(p, a, b, a, b);
  return VectorDistance3d(r, p);
}

namespace {

template <class V>
bool PointOnSegmentTolOf(const V& P, const V& A, const V& B, double Tol) {
  // Along an axis on which the segment barely extends the parameter means
  // nothing; the point must then stay within the segment's reach there.
  double t[3];
  int32_t along = 0;
  for (int k = 0; k < 3; ++k) {
    const double d = double(B[k]) - A[k], p = double(P[k]) - A[k];
    // Tol is a length here but a fraction of the segment in the parameter tests below. With A at
    // the origin, B = (10, 0, 0), P = (5, 0.05, 0) and Tol 0.1, X gives 0.5 and Y passes on reach
    // alone.
    if (std::fabs(d) > Tol)
      t[along++] = p / d;
    else if (std::fabs(p) > std::fabs(d) + Tol)
      return false;
  }
  // All pairs are compared because closeness does not carry over: with Tol 0.1, 0.09 and -0.09
  // both agree with 0 but not with each other.
  for (int i = 0; i < along; ++i)
    for (int j = i + 1; j < along; ++j)
      if (std::fabs(t[i] - t[j]) >= Tol) return false;
  return along == 0 || (-Tol < t[0] && t[0] < 1 + Tol);
}

}  // namespace

bool PointOnSegmentTol(const TVector3f& P, const TVector3f& A, const TVector3f& B, float Tol) {
  return PointOnSegmentTolOf(P, A, B, Tol);
}

bool PointOnSegmentTol(const TVector3d& P, const TVector3d& A, const TVector3d& B, double Tol) {
  return PointOnSegmentTolOf(P, A, B, Tol);
}

void LineSphereIntersection(const TVector3f& P, const TVector3f& D, const TVector3f& C, TVector3f& X, float R) {
  // Sets the miss answer first. X is written before P, D and C are read, so it must be a variable
  // of its own.
  X = {-1000, -1000, -1000};
  const TVector3d p = Vector3fTo3d(P), d = Vector3fTo3d(D), e = VectorSub3d(p, Vector3fTo3d(C));
  const double l = 2 * VectorDot3d(d, e);
  // The callers' directions are unit vectors, so |D| stands for |D|^2.
  const double a = std::sqrt(VectorDot3d(d, d));
  const double disc = l * l - 4 * a * (VectorDot3d(e, e) - double(R) * R);
  if (disc < 0 || a <= 0) return;
  const double t1 = (-l + std::sqrt(disc)) / (2 * a), t2 = (-l - std::sqrt(disc)) / (2 * a);
  // Nearer counts in both directions, so the crossing may lie behind P; on a tie the one along +D
  // wins. From P = (-5, 0, 0) along +X to a unit sphere at the origin, the parameters are 6 and 4,
  // giving X = (-1, 0, 0).
  const double t = std::fabs(t1) <= std::fabs(t2) ? t1 : t2;
  X = Vector3dTo3f(VectorAdd3d(p, VectorScale3d(d, t)));
}

// ---------------------------------------------------------------------------
// Triangles and planes

float TriangleArea(const TVector3f& t0, const TVector3f& t1, const TVector3f& t2) {
  const TVector3f a = VectorSub3f(t1, t0), b = VectorSub3f(t2, t0);
  const float x = a.Y * b.Z - a.Z * b.Y, y = a.Z * b.X - a.X * b.Z, z = a.X * b.Y - a.Y * b.X;
  return 0.5f * std::sqrt(x * x + y * y + z * z);
}

void PlaneOffsetVector(const TVector3f& p, const TVector3f& t0, const TVector3f& t1, const TVector3f& t2,
                       TVector3f& v) {
  TVector3f raw;
  TriangleNormalRaw(t0, t1, t2, raw);
  const TVector3f n = VectorNormalize3f(raw);
  // N enters twice, so the winding of the triangle does not affect the result, and P - V is the
  // foot of P on the plane.
  v = VectorScale3f(n, VectorDot3f(VectorSub3f(p, t0), n));
}

float CosAngleAt(const TVector3f& p1, const TVector3f& apex, const TVector3f& p2) {
  const TVector3d c = Vector3fTo3d(apex);
  const TVector3d a = VectorSub3d(Vector3fTo3d(p1), c), b = VectorSub3d(Vector3fTo3d(p2), c);
  const double la = VectorLength3d(a), lb = VectorLength3d(b);
  // The 0 returned here looks the same as a right angle to the caller.
  if (la < 1e-6 || lb < 1e-6) return 0;
  return static_cast<float>(VectorDot3d(a, b) / (la * lb));
}

void AnyPerpendicular(const TVector3f& v, TVector3f& n) {
  // The chosen axis is never parallel to a nonzero V: V = (0, 1, 0) takes the Z axis and yields
  // (-1, 0, 0). V must not be zero, as the cross product would vanish.
  const TVector3f axis = std::fabs(v.Z) >= std::fabs(v.Y) ? TVector3f{0, 1, 0} : TVector3f{0, 0, 1};
  n = VectorNormalize3f(VectorCross3f(axis, v));
}

void TriangleFrameMatrix(const TVector3f& t0, const TVector3f& t1, const TVector3f& t2, TMatrix4x4f& m) {
  TVector3f raw;
  TriangleNormalRaw(t0, t1, t2, raw);
  const TVector3f x = VectorNormalize3f(VectorSub3f(t1, t0));
  const TVector3f z = VectorNormalize3f(raw);
  const TVector3f y = VectorNormalize3f(VectorCross3f(z, x));
  const TVector3f rows[3] = {x, y, z};
  m = IdentityMatrix4x4f;
  for (int i = 0; i < 3; ++i) {
    // The W term moves T0 to the origin; the fourth row stays that of the identity. With the
    // normal on +Z, the triangle comes out counter-clockwise in the first two coordinates, the
    // order PointInTriangle2D expects.
    m[i] = {rows[i].X, rows[i].Y, rows[i].Z, -VectorDot3f(rows[i], t0)};
  }
}

int32_t IntersectSegmentTriangle(const TVector3f& p, const TVector3f& q, const TVector3f& t0, const TVector3f& t1,
                                 const TVector3f& t2, TVector3f& x, double tol) {
  const TVector3d a = Vector3fTo3d(t0), b = Vector3fTo3d(t1), c = Vector3fTo3d(t2);
  const TVector3d pd = Vector3fTo3d(p), qd = Vector3fTo3d(q);
  // The corner opposite the shortest edge is the origin of the frame.
  const double e01 = VectorSqrDistance3d(a, b), e12 = VectorSqrDistance3d(b, c), e20 = VectorSqrDistance3d(c, a);
  TVector3d v, e1, e2;
  // In each branch E1 and E2 are ordered so that N points the same way as (T1 - T0) x (T2 - T0).
  // Ties that match neither test fall to T0.
  if (e20 < e01 && e20 <= e12) {
    v = b, e1 = VectorSub3d(a, b), e2 = VectorSub3d(c, b);
  } else if (e01 < e12 && e01 <= e20) {
    v = c, e1 = VectorSub3d(b, c), e2 = VectorSub3d(a, c);
  } else {
    v = a, e1 = VectorSub3d(c, a), e2 = VectorSub3d(b, a);
  }
  const TVector3d n = VectorCross3d(e2, e1);
  const TVector3d pq = VectorSub3d(qd, pd);
  const double o = VectorDot3d(n, pq);
  const double np = VectorDot3d(n, VectorSub3d(v, pd));
  // Too parallel to divide by O. The product is negative only when P and Q lie on opposite sides
  // of the plane.
  if (!(std::fabs(o) > 1e-6)) return np * VectorDot3d(n, VectorSub3d(v, qd)) < 0 ? -1 : 0;
  const double s = np / o;
  // Both ends are excluded, and Tol does not widen this test: a segment that merely ends on the
  // plane does not cross.
  if (!(s > 0 && s < 1)) return 0;
  const TVector3d xd = VectorAdd3d(pd, VectorScale3d(pq, s));
  // X is set before the inside test, so it holds the plane crossing even on some 0 answers; use it
  // only on 1.
  x = Vector3dTo3f(xd);
  const TVector3d e2n = VectorCross3d(e2, n);
  const double den = VectorDot3d(e1, e2n);
  if (!(std::fabs(den) > 1e-6)) return 0;
  const TVector3d rel = VectorSub3d(xd, v);
  // E2N lies in the plane at right angles to E2, so the dot product removes the E2 share and
  // leaves the weight of E1.
  const double w = VectorDot3d(e2n, rel) / den;
  int k = 0;
  for (int i = 1; i < 3; ++i)
    if (std::fabs(e2[i]) > std::fabs(e2[k])) k = i;
  double u2 = -2;
  // Solved on the axis where E2 is largest, for the best-conditioned division. With E1 = (4, 0,
  // 0), E2 = (4, 2, 0) and Rel = (3, 1, 0), W is 0.25 and U2 is (3 - 1) / 4 = 0.5; their sum 0.75
  // is inside.
  if (std::fabs(e2[k]) > 1e-6) u2 = (rel[k] - w * e1[k]) / e2[k];
  return w > -tol && w < 1 + tol && u2 > -tol && u2 < 1 + tol && w + u2 < 1 + 2 * tol ? 1 : 0;
}

namespace {

// Strictly inside [min(a, b) + tol, max(a, b) - tol].
bool InsideShrunk(double v, double a, double b, double tol) {
  // A range no longer than twice tol accepts nothing.
  return v > std::min(a, b) + tol && v < std::max(a, b) - tol;
}

}  // namespace

bool IntersectSegments2D(const TVector2f& p1, const TVector2f& p2, const TVector2f& q1, const TVector2f& q2,
                         TVector2f& x, double tol) {
  const bool pVertical = std::fabs(double(p2.X) - p1.X) <= 1e-6;
  const bool qVertical = std::fabs(double(q2.X) - q1.X) <= 1e-6;
  auto slope = [](const TVector2f& a, const TVector2f& b) { return (double(b.Y) - a.Y) / (double(b.X) - a.X); };
  if (!pVertical && !qVertical) {
    const double m1 = slope(p1, p2), m2 = slope(q1, q2);
    // Parallel segments report no crossing, even when they overlap on one line.
    if (std::fabs(m1 - m2) <= 1e-6) return false;
    // Equates the two line equations. (0, 0)-(4, 4) and (0, 4)-(4, 0) have slopes 1 and -1, so cx
    // = 4 / 2 = 2 and X = (2, 2).
    const double cx = ((q1.Y - m2 * q1.X) - (p1.Y - m1 * p1.X)) / (m1 - m2);
    x = {static_cast<float>(cx), static_cast<float>(p1.Y + m1 * (cx - p1.X))};
    return InsideShrunk(cx, p1.X, p2.X, tol) && InsideShrunk(cx, q1.X, q2.X, tol);
  }
  if (pVertical && qVertical) return false;
  // One vertical segment V, one sloped segment S.
  const TVector2f &v1 = pVertical ? p1 : q1, &v2 = pVertical ? p2 : q2;
  const TVector2f &s1 = pVertical ? q1 : p1, &s2 = pVertical ? q2 : p2;
  // Once the vertical's X is within the sloped segment's range, the point computed below is on
  // that segment, and only the vertical's Y range is left to test.
  if (!InsideShrunk(v1.X, s1.X, s2.X, tol)) return false;
  const double y = s1.Y + slope(s1, s2) * (double(v1.X) - s1.X);
  x = {v1.X, static_cast<float>(y)};
  return InsideShrunk(y, v1.Y, v2.Y, tol);
}

bool PointInTriangle2D(const TVector2f& p, const TVector2f& t0, const TVector2f& t1, const TVector2f& t2) {
  auto leftOf = [&](const TVector2f& s, const TVector2f& e) {
    // Twice the signed area of S, E, P; zero counts, so edges and corners are inside. For S = (0,
    // 0), E = (4, 0), P = (1, 1) it is 4.
    return (double(e.X) - s.X) * (double(p.Y) - s.Y) - (double(e.Y) - s.Y) * (double(p.X) - s.X) >= 0;
  };
  return leftOf(t0, t1) && leftOf(t1, t2) && leftOf(t2, t0);
}

// ---------------------------------------------------------------------------
// Colours

int32_t Vector3fToColor(const TVector3f& v) {
  // (1, 0.5, 0) gives 255, 128 (127.5 goes to the even neighbour) and 0, packed as 0xFF8000.
  const int64_t r = RoundHalfEven(255.0 * v.X), g = RoundHalfEven(255.0 * v.Y), b = RoundHalfEven(255.0 * v.Z);
  // Wrapping arithmetic: a colour read from a file may be far outside 0..1.
  const uint64_t packed =
      static_cast<uint64_t>(r) * 65536u + static_cast<uint64_t>(g) * 256u + static_cast<uint64_t>(b);
  // The sum is formed unsigned because signed overflow would be undefined; only its low 32 bits
  // survive.
  return WrapToInt32(static_cast<int64_t>(packed));
}
