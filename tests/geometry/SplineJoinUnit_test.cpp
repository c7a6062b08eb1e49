// Joining curves: the anchored plane fit, the nearest plane crossing with
// its segment end, trimming a curve back to a point and inserting a point
// into the segment it lies in.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/SplineJoinUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

void Fill(TSysSpline& s, const std::vector<TVector3f>& pts, bool closed = false) {
  for (const TVector3f& p : pts) s.AddPoint(p);
  s.SetClosed(closed);
}

std::vector<float> Xs(const TSysSpline& s) {
  std::vector<float> out;
  for (TSysVertex* v : s.Points()) out.push_back(v->X);
  return out;
}

TEST(FitPlaneThroughPoint, TiltedPlaneAndFailures) {
  const TVector3f anchor{1, 2, 3};
  std::vector<TVector3f> pts;
  for (int i = -2; i <= 2; ++i)
    for (int j = -1; j <= 2; ++j) {
      const float x = float(i), y = float(j) * 0.7f;
      pts.push_back({anchor.X + x, anchor.Y + y, anchor.Z + 0.5f * x - 0.25f * y});
    }
  TVector3f n{9, 9, 9};
  ASSERT_EQ(FitPlaneThroughPoint(pts, anchor, n), 0);
  const TVector3f expected = VectorNormalize3f({0.5f, -0.25f, -1});
  EXPECT_NEAR(n.X, expected.X, 1e-5f);
  EXPECT_NEAR(n.Y, expected.Y, 1e-5f);
  EXPECT_NEAR(n.Z, expected.Z, 1e-5f);
  // The plane is forced through the anchor: points of a parallel plane off
  // it tilt the fit, points on one line through it leave it open.
  const std::vector<TVector3f> line{{2, 3, 3}, {3, 4, 3}, {5, 6, 4}};
  n = {9, 9, 9};
  EXPECT_EQ(FitPlaneThroughPoint(line, anchor, n), -1);
  EXPECT_EQ(n.X, 9);
  EXPECT_EQ(FitPlaneThroughPoint({}, anchor, n), -1);
  EXPECT_EQ(FitPlaneThroughPoint({anchor, anchor}, anchor, n), -1);
}

TEST(NearestCrossingOnSpline, NearestCrossingAndItsSegmentEnd) {
  TSysSpline s;
  // Crosses x = 0 at (0, 0.25, 0) between the first two points and at
  // (0, 2.25, 0) between the third and fourth.
  Fill(s, {{-1, 0, 0}, {3, 1, 0}, {0.5f, 2, 0}, {-1.5f, 3, 0}});
  TSysVertex *x = nullptr, *end = nullptr;
  float d = NearestCrossingOnSpline({0, 2.5f, 0}, {1, 0, 0}, s, x, end);
  ASSERT_NE(x, nullptr);
  EXPECT_NEAR(x->X, 0, 1e-6f);
  EXPECT_NEAR(x->Y, 2.25f, 1e-6f);
  EXPECT_NEAR(d, 0.25f, 1e-6f);
  EXPECT_EQ(end, s.FirstPoint->Next->Next);  // (0.5, 2) is nearer than (-1.5, 3)
  EXPECT_FALSE(s.Contains(x));
  delete x;

  d = NearestCrossingOnSpline({0, 0.4f, 0}, {1, 0, 0}, s, x, end);
  EXPECT_NEAR(x->Y, 0.25f, 1e-6f);
  EXPECT_NEAR(d, 0.15f, 1e-6f);
  EXPECT_EQ(end, s.FirstPoint);
  delete x;

  // No crossing; the closing segment of a closed spline counts.
  d = NearestCrossingOnSpline({5, 0, 0}, {1, 0, 0}, s, x, end);
  EXPECT_EQ(d, 999999);
  EXPECT_EQ(x, nullptr);
  EXPECT_EQ(end, nullptr);
  TSysSpline c;
  Fill(c, {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {-1, 1, 0}}, true);
  d = NearestCrossingOnSpline({0, 0, 0}, {1, 0, 0}, c, x, end);
  ASSERT_NE(x, nullptr);
  EXPECT_NEAR(x->Y, 0.5f, 1e-6f);  // on the closing segment (-1, 1) - (1, 0)
  delete x;
}

TEST(TrimSplineAtPoint, FromTheNearerEnd) {
  TSysSpline s;
  Fill(s, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  TrimSplineAtPoint(s, {0.9f, 0.5f, 0});
  EXPECT_EQ(Xs(s), (std::vector<float>{2, 3, 4}));
  TrimSplineAtPoint(s, {3.2f, 0, 0});
  EXPECT_EQ(Xs(s), (std::vector<float>{2}));
  TSysSpline empty;
  TrimSplineAtPoint(empty, {0, 0, 0});
  EXPECT_EQ(empty.PointCount, 0);
}

TEST(InsertPointIntoSpline, GoesIntoTheNearerSegment) {
  struct TCase {
    bool Closed;
    int Near;
    TVector3f P;
    std::vector<float> Expected;
  };
  const std::vector<TCase> cases{
      {false, 1, {1.5f, 0.1f, 0}, {0, 1, 1.5f, 2, 3}},  // after
      {false, 2, {1.5f, 0.1f, 0}, {0, 1, 1.5f, 2, 3}},  // before
      {false, 0, {-0.5f, 0, 0}, {0, -0.5f, 1, 2, 3}},   // the first point has one segment: after it
      {false, 3, {3.5f, 0, 0}, {0, 1, 2, 3.5f, 3}},     // the last likewise: before it
      {true, 0, {1.5f, -0.6f, 0}, {0, 1, 2, 3, 1.5f}},  // on the closing segment
      {true, 3, {1.5f, -0.6f, 0}, {0, 1, 2, 3, 1.5f}},  // the same from its other end
  };
  for (const TCase& c : cases) {
    TSysSpline s;
    // A closed one returns from (3, 0, 0) under the x axis, via y = -1.
    Fill(s, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, c.Closed);
    if (c.Closed)
      for (TSysVertex* v : s.Points()) v->Y = (v->X == 1 || v->X == 2) ? 0.5f : 0;
    TSysVertex* nearV = s.FirstPoint;
    for (int i = 0; i < c.Near; ++i) nearV = nearV->Next;
    InsertPointIntoSpline(new TSysVertex(c.P), nearV, s);
    EXPECT_EQ(Xs(s), c.Expected) << c.Near << " " << c.Closed;
  }
}

}  // namespace
