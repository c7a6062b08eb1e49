/*
 * Cleans a vent path by editing the caller's list and its vertices in place. SmoothPathPoints
 * alternates the removal of close points with the straightening of bends, because shifting a
 * vertex can shorten the gaps beside it and a removal can sharpen a bend. Gaps are compared as
 * squares, which saves the roots.
 */
#include "hearing/features/VentPathPointsUnit.h"

#include <cmath>
#include <vector>

#include "foundation/math/wyAngleUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"

namespace {

constexpr int32_t kMaxPasses = 10001;

float SqrGap(const TVentPathPoints& Points, int32_t I) {
  return VectorSqrDistance3f(Points.Get(I)->Position(), Points.Get(I + 1)->Position());
}

// The coordinates of every point in order, to tell whether a round moved any.
std::vector<float> Positions(const TVentPathPoints& Points) {
  std::vector<float> p;
  p.reserve(3 * static_cast<size_t>(Points.Count()));
  for (TSysVertex* v : Points) p.insert(p.end(), {v->X, v->Y, v->Z});
  return p;
}

}  // namespace

bool RemoveClosePathPoints(TVentPathPoints& Points, float MinDist) {
  // A negative MinDist would turn positive when squared, so it becomes 0, and then no gap is short
  // enough to remove a point.
  const float minSqr = MinDist > 0 ? MinDist * MinDist : 0;
  bool removed = false;
  for (;;) {
    const int32_t n = Points.Count();
    // The rule reads the points on both sides of the gap (i - 1 and i + 2).
    if (n < 5) return removed;
    // With n = 7 the gaps 2-3 and 3-4 are examined. Together with the choice below, this keeps the
    // first two points and the last one in the list.
    const int32_t last = n < 6 ? 2 : n - 4;
    int32_t best = 2;
    float bestSqr = SqrGap(Points, 2);
    for (int32_t i = 3; i <= last; ++i) {
      const float d = SqrGap(Points, i);
      if (d < bestSqr) bestSqr = d, best = i;
    }
    // The negated test also ends the loop when the gap is not a number.
    if (!(bestSqr < minSqr)) return removed;
    Points.Delete(SqrGap(Points, best + 1) < SqrGap(Points, best - 1) ? best + 1 : best);
    removed = true;
  }
}

bool SmoothSharpPathPoints(TVentPathPoints& Points, float Factor, float AngleDeg) {
  const float c = AngleDeg * static_cast<float>(M_PI) / 180.0f;
  const auto pi = static_cast<float>(M_PI);
  bool moved = false;
  for (int32_t pass = 0; pass < kMaxPasses; ++pass) {
    bool found = false;
    for (int32_t i = 1; i + 1 < Points.Count(); ++i) {
      const TVector3f p = Points.Get(i)->Position();
      const TVector3f prev = Points.Get(i - 1)->Position();
      const TVector3f next = Points.Get(i + 1)->Position();
      // Straight on gives pi and a right-angled corner pi / 2, so an AngleDeg of 30 moves points
      // whose angle is below 150 degrees.
      const float a = VectorAngle3f(VectorNormalize3f(VectorSub3f(prev, p)), VectorNormalize3f(VectorSub3f(next, p)));
      if (a < pi - c || a > pi + c) {
        const TVector3f m = VectorMidpoint3f(prev, next);
        // With neighbours (-1,0,0) and (1,0,0), a Factor of 0.5 takes (0,1,0) to (0,0.5,0) and
        // opens the angle from 90 to about 127 degrees.
        Points.Get(i)->SetPosition(VectorAdd3f(p, VectorScale3f(VectorSub3f(m, p), Factor)));
        found = true;
        // The move also changes the angles at both neighbours, so the next pass starts again from
        // the first inner point.
        break;
      }
    }
    if (!found) break;
    moved = true;
  }
  return moved;
}

bool SmoothPathPoints(TVentPathPoints& Points, float MinDist, float Factor, float AngleDeg) {
  bool changed = false;
  for (int32_t round = 0; round < kMaxPasses; ++round) {
    const std::vector<float> before = Positions(Points);
    const bool removed = RemoveClosePathPoints(Points, MinDist);
    const bool smoothed = SmoothSharpPathPoints(Points, Factor, AngleDeg);
    if (!removed && !smoothed) break;
    changed = true;
    // A bend that a pass "moves" by nothing stays as sharp in every round.
    if (!removed && Positions(Points) == before) break;
  }
  return changed;
}

float MaxPathDistanceToModel(const TVentPathPoints& Points, TSysModel* Model) {
  float result = 0;
  if (Points.Count() < 3 || Model == nullptr) return result;
  TFacetSearchCubeAbstract* cube = Model->Facets.GetSearchCube();
  if (cube == nullptr) return result;
  for (int32_t i = 1; i + 1 < Points.Count(); ++i) {
    TSysFacet* facet = nullptr;
    TVector3f q{};
    const float d = cube->FindClosest(Points.Get(i)->Position(), facet, q, 1e20f);
    if (facet != nullptr && d > result) result = d;
  }
  return result;
}

void PointTowards(const TVector3f& A, const TVector3f& B, TVector3f& P, float Dist) {
  const TVector3f ab = VectorSub3f(B, A);
  const float d = VectorLength3f(ab);
  const float t = d <= 0.000001f ? d : Dist / d;
  // From (0,0,0) towards (4,0,0), Dist 1 gives t = 0.25 and P = (1,0,0); t is not clamped, so Dist
  // 6 lands beyond B.
  P = VectorAdd3f(A, VectorScale3f(ab, t));
}
