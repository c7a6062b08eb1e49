/*
 * Tests and hulls point sets in the plane, thins out vertices and points by position, computes
 * column statistics of matrices and converts settings. The polygon test and the hull cut their
 * count to the array in the same way. The hull sorts its candidates by angle around a pivot and
 * then scans them with a stack, dropping those at which the path turns clockwise. The covariance
 * needs the column means first and returns them as well. Both quality conversions read one table.
 */
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cmath>

#include "foundation/math/lyMatrixUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/wySearchUnit.h"
#include "platform/Registry.h"
#include "platform/Rounding.h"

namespace {

// With four points a Count of 10 becomes 4 and a Count of -1 becomes 0, so the loops below never
// index outside the array.
int32_t UsableCount(std::span<const TVector2f> Points, int32_t Count) {
  return std::clamp<int64_t>(Count, 0, int64_t(Points.size()));
}

float Cross2(const TVector2f& A, const TVector2f& B) { return A.X * B.Y - A.Y * B.X; }

bool Finite(const TVector2f& P) { return std::isfinite(P.X) && std::isfinite(P.Y); }

const char* kUnknownQuality = "Unknow point quality for visualisation!";
constexpr int32_t kQualityValues[6] = {0, 5, 10, 20, 30, 31};

}  // namespace

void MidPoint(const TVector3f& A, const TVector3f& B, TVector3f& M) { M = VectorMidpoint3f(A, B); }

void MidPoint2D(const TVector2f& A, const TVector2f& B, TVector2f& M) { M = {(A.X + B.X) * 0.5f, (A.Y + B.Y) * 0.5f}; }

bool PointInPolygon2D(const TVector2f& P, std::span<const TVector2f> Points, int32_t Count) {
  const int32_t n = UsableCount(Points, Count);
  bool inside = false;
  for (int32_t i = 0; i < n; ++i) {
    const TVector2f& a = Points[size_t(i)];
    const TVector2f& b = Points[size_t((i + 1) % n)];
    if (!((a.Y <= P.Y && P.Y < b.Y) || (b.Y < P.Y && P.Y <= a.Y))) continue;
    if (a.X > P.X && b.X > P.X) {
      inside = !inside;
    } else if (!(a.X < P.X && b.X < P.X) && std::fabs(a.Y - b.Y) > 1e-6f) {
      // Ordering the ends by X makes the crossing independent of the edge's direction. For the
      // edge (0,0)-(2,4) and P.Y = 1 it lies at x = 0.5, so a P with X = 0.25 has it on its right
      // and toggles.
      const TVector2f& lo = a.X <= b.X ? a : b;
      const TVector2f& hi = a.X <= b.X ? b : a;
      const double x = lo.X + (double(P.Y) - lo.Y) * (double(hi.X) - lo.X) / (double(hi.Y) - lo.Y);
      if (P.X < x) inside = !inside;
    }
  }
  return inside;
}

bool PointInTriangle2D(const TVector2f& A, const TVector2f& B, const TVector2f& C, const TVector2f& P,
                       float Tolerance) {
  const float e = Tolerance;
  const TVector2f ab = VectorSub2f(B, A), ac = VectorSub2f(C, A), ap = VectorSub2f(P, A);
  if (std::fabs(ab.X) < 1e-4f) {
    const float t = std::fabs(ac.X) <= 1e-4f ? (ap.X >= e ? 10000.0f : 0.0f) : ap.X / ac.X;
    return -e <= t && t <= 1 + e;
  }
  // Writes P - A as s (B - A) + t (C - A); the cross product with ab removes the s part and leaves
  // t. For A (0,0), B (4,0), C (0,4), P (1,1): d = 16, c = 4, t = 0.25, then s = 0.25, and s + t =
  // 0.5 lies inside.
  const float d = Cross2(ab, ac), c = Cross2(ab, ap);
  const float t = std::fabs(d) <= 1e-4f ? (c >= e ? 10000.0f : 0.0f) : c / d;
  if (!(-e <= t && t <= 1 + e)) return false;
  const float s = (ap.X - ac.X * t) / ab.X;
  return s >= -e && s + t <= 1 + e;
}

// Both arms point away from B. For (0,0), (1,0), (1,-1) they are (-1,0) and (0,-1) with cross
// product 1, a clockwise turn. A straight path gives 0 and does not count as a turn.
bool IsClockwiseTurn2D(const TVector2f& A, const TVector2f& B, const TVector2f& C) {
  return Cross2(VectorNormalize2f(VectorSub2f(A, B)), VectorNormalize2f(VectorSub2f(C, B))) > 0;
}

int32_t CompareAngles(const TPointAndAngle& X, const TPointAndAngle& Y) {
  return X.Angle < Y.Angle ? -1 : X.Angle > Y.Angle ? 1 : 0;
}

void ConvexHull2D(std::span<const TVector2f> Points, int32_t Count, int32_t& HullCount, std::vector<TVector2f>& Hull) {
  Hull.clear();
  HullCount = 0;
  std::vector<TVector2f> pts;
  for (int32_t i = 0; i < UsableCount(Points, Count); ++i)
    if (Finite(Points[size_t(i)])) pts.push_back(Points[size_t(i)]);
  if (pts.empty()) return;
  size_t pivot = 0;
  for (size_t i = 1; i < pts.size(); ++i)
    if (pts[i].Y < pts[pivot].Y || (pts[i].Y == pts[pivot].Y && pts[i].X < pts[pivot].X)) pivot = i;
  const TVector2f p0 = pts[pivot];
  std::vector<TPointAndAngle> sorted(1);
  sorted[0].Point = p0;
  // Real angles lie between 0 and pi, so -1 keeps the pivot at the front of the sort.
  sorted[0].Angle = -1;
  for (const TVector2f& p : pts) {
    // A copy of the pivot has no direction, so it is dropped.
    if (p.X == p0.X && p.Y == p0.Y) continue;
    TPointAndAngle a;
    a.Point = p;
    // No point lies below the pivot, so the x component of the direction alone determines the
    // angle. The clamp catches rounding just past 1, where acos would give NaN and upset the sort.
    a.Angle = std::acos(std::clamp(VectorNormalize2f(VectorSub2f(p, p0)).X, -1.0f, 1.0f));
    sorted.push_back(a);
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TPointAndAngle& x, const TPointAndAngle& y) { return CompareAngles(x, y) < 0; });
  // Of a run of equal angles the point farthest from the pivot stays.
  std::vector<TVector2f> candidates;
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (!candidates.empty() && i > 0 && sorted[i].Angle == sorted[i - 1].Angle) {
      if (VectorSqrDistance2f(sorted[i].Point, p0) > VectorSqrDistance2f(candidates.back(), p0))
        candidates.back() = sorted[i].Point;
      continue;
    }
    candidates.push_back(sorted[i].Point);
  }
  // Take the corners (0,0), (2,0), (2,2), (0,2) and the inner point (1,1.5): it is pushed after
  // (2,2), but (0,2) then makes a clockwise turn at it and pops it. The pivot and the first
  // candidate are never popped. Points in the middle of a straight side may stay, as they make no
  // turn.
  for (const TVector2f& p : candidates) {
    while (Hull.size() > 2 && IsClockwiseTurn2D(Hull[Hull.size() - 2], Hull.back(), p)) Hull.pop_back();
    Hull.push_back(p);
  }
  HullCount = static_cast<int32_t>(Hull.size());
}

void RemoveVerticesInCylinder(TSysModel& Model, float MaxY, float Radius) {
  if (Model.Vertices.Count == 0) return;
  Model.BuildVertexFacetLinks(/*UsePool=*/false);
  const float r2 = Radius * Radius;
  for (TSysVertex* v : Model.Vertices)
    if (v->Y <= MaxY && v->X * v->X + v->Z * v->Z < r2) Model.DeleteVertex(v, /*DeleteIsolated=*/false);
}

void RemovePointsNearModel(TSysVertexList& Points, TSysModel& Model, float Distance) {
  if (Model.Facets.Count == 0) return;
  if (!Model.LinksBuilt) Model.BuildVertexFacetLinks(/*UsePool=*/false);
  TSearch3D search;
  if (search.BuildForFacets(Model, /*SelectedOnly=*/false, nullptr, 0, 0) != 0) return;
  // Twice Distance, rounded, plus one: 1.5 gives 4. The upper clamp keeps the added one within 32
  // bits.
  const int32_t reach = static_cast<int32_t>(std::clamp<int64_t>(RoundHalfEven(2.0 * Distance), 0, 1 << 30)) + 1;
  for (TSysVertex* v : Points) {
    TSysFacet* f = nullptr;
    // The sign is dropped, so points on either side of the surface are treated alike.
    const float b = std::fabs(search.FindClosestFacet(v->Position(), reach, f));
    // A point with no facet in reach lies off the model.
    if (f && b < Distance) {
      bool onRim = false;
      // Describes the search just made, so it must be read before the next query. Values 1 to 3
      // name a corner and 4 to 6 a side; 6 is the side from corner 2 back to corner 0.
      const int32_t region = search.LastRegion;
      if (region >= 1 && region <= 3) onRim = VertexHasBoundaryEdge(f->Vertex[region - 1]);
      if (region >= 4 && region <= 6)
        onRim = ClassifyEdge(f->Vertex[region - 4], f->Vertex[(region - 3) % 3]) == ecBoundary;
      // With Distance 2 a point 1.5 away goes if it faces the interior, while one facing the rim
      // goes only below 0.2.
      if (b < 0.1f * Distance || !onRim) Points.Delete(v);
    }
  }
}

void MatrixColumnMeans(const TMatrix& Data, TMatrix& Means) {
  Means.SetSize(Data.Cols(), 1);
  for (int32_t c = 0; c < Data.Cols(); ++c) {
    double s = 0;
    for (int32_t r = 0; r < Data.Rows(); ++r) s += Data.GetValue(r, c);
    // One row per column of Data; without samples the mean is 0 rather than a division by zero.
    Means.SetValue(c, 0, Data.Rows() > 0 ? s / Data.Rows() : 0.0);
  }
}

void OuterProductColumns(const TMatrix& A, const TMatrix& B, TMatrix& C) {
  C.SetSize(A.Rows(), B.Rows());
  for (int32_t i = 0; i < A.Rows(); ++i)
    for (int32_t j = 0; j < B.Rows(); ++j) C.SetValue(i, j, A.GetValue(i, 0) * B.GetValue(j, 0));
}

void CovarianceMatrix(const TMatrix& Data, TMatrix& Means, TMatrix& Cov) {
  MatrixColumnMeans(Data, Means);
  const int32_t n = Data.Cols();
  Cov.SetSize(n, n);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      double s = 0;
      for (int32_t r = 0; r < Data.Rows(); ++r)
        s += (Data.GetValue(r, i) - Means.GetValue(i, 0)) * (Data.GetValue(r, j) - Means.GetValue(j, 0));
      // The samples 1, 2, 6 have mean 3 and squared deviations 4 + 1 + 9 = 14, giving 14 / 2 = 7.
      Cov.SetValue(i, j, s / (Data.Rows() - 1.0));
    }
}

bool IsMetricLocale() {
  TRegistry reg;
  if (reg.OpenKeyReadOnly("Control Panel\\International") && reg.ValueExists("iMeasure"))
    return reg.ReadString("iMeasure") != "1";
  // The environment's measurement locale, read without touching the
  // process's own locale (numbers are always written with ".").
  locale_t loc = newlocale(LC_MEASUREMENT_MASK, "", static_cast<locale_t>(0));
  // Without a usable locale the answer is metric.
  if (loc == static_cast<locale_t>(0)) return true;
  const char* m = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, loc);
  // The answer must be taken before freelocale, since m points into the locale's data.
  const bool metric = !(m && m[0] == 2);
  freelocale(loc);
  return metric;
}

int32_t PointQualityIndexToValue(int32_t Index) {
  if (Index < 0 || Index > 5) throw Exception(kUnknownQuality);
  return kQualityValues[Index];
}

int32_t PointQualityValueToIndex(int32_t Value) {
  // Stops before the last entry, so 31 raises although index 5 yields it.
  for (int32_t i = 0; i < 5; ++i)
    if (kQualityValues[i] == Value) return i;
  throw Exception(kUnknownQuality);
}

float TwoSegmentLinearMap(float V0, float V1, float Min, float Max, float Position) {
  // m is midway between V0 and V1, so both halves have the same slope and rounding h in the test
  // below only picks the formula. For V0 = 10, V1 = 30 and a range of 8, h is 4 and m is 20:
  // position 2 gives 15 and position 6 gives 25.
  const float h = (Max - Min) / 2, m = (V0 + V1) / 2;
  if (h == 0) return V0;
  if (float(RoundHalfEven(h)) >= Position) return V0 + (Position / h) * (m - V0);
  return m + (V1 - m) * (Position - h) / h;
}
