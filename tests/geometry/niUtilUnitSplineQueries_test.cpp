// Point projections, nearest points on control polygons (beside shapely's
// project), ray distances and plane crossings of splines.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <random>
#include <vector>

#include "foundation/math/VectorExpect.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/PythonCheck.h"

namespace {

void SetPoints(TSysSpline& s, std::initializer_list<TVector3f> points, bool closed = false) {
  for (const TVector3f& p : points) s.AddPoint(p);
  s.SetClosed(closed);
}

// Walks Next without testing for the end, so index must be below the number of points; 0 gives
// FirstPoint itself.
TSysVertex* PointAt(const TSysSpline& s, int index) {
  TSysVertex* v = s.FirstPoint;
  while (index-- > 0) v = v->Next;
  return v;
}

TEST(SplineProjections, SegmentLineAndPlaneFeet) {
  struct Case {
    TVector3f p, q;
    const char* what;
  } cases[] = {
      {{5, 1, 0}, {2, 0, 0}, "beyond B"},
      {{-1, 1, 0}, {0, 0, 0}, "before A"},
      {{0.5f, 3, 4}, {0.5f, 0, 0}, "between the ends"},
  };
  // Both versions must give the same foot; the Ex version also hands back the squared distances to
  // the foot, to A and to B. For the last case, (0.5, 3, 4), these are 9 + 16 = 25, 25.25 and
  // 27.25.
  for (const Case& c : cases) {
    TVector3f q;
    ProjectPointOnSegment({0, 0, 0}, {2, 0, 0}, c.p, q);
    EXPECT_TRUE(Near3(q, c.q)) << c.what;
    float dq, da, db;
    ProjectPointOnSegmentEx({0, 0, 0}, {2, 0, 0}, c.p, dq, da, db, q);
    EXPECT_TRUE(Near3(q, c.q)) << c.what;
    EXPECT_FLOAT_EQ(dq, VectorSqrDistance3f(c.p, c.q)) << c.what;
    EXPECT_FLOAT_EQ(da, VectorSqrDistance3f(c.p, {0, 0, 0})) << c.what;
    EXPECT_FLOAT_EQ(db, VectorSqrDistance3f(c.p, {2, 0, 0})) << c.what;
  }
  TVector3f q;
  float dq, da, db;
  // A and B coincide, so the segment has no direction; the foot must be the common point, at
  // squared distance 3 * 3 = 9.
  ProjectPointOnSegmentEx({1, 1, 1}, {1, 1, 1}, {1, 1, 4}, dq, da, db, q);
  EXPECT_TRUE(Near3(q, {1, 1, 1}));
  EXPECT_EQ(dq, 9);
  EXPECT_EQ(db, 9);

  // The second argument is a direction and need not have unit length: the parameter is (-3 * 3) /
  // 9 = -1, which leads from y = 1 back to y = -2. A line has no ends, so the negative parameter
  // is not clamped.
  ProjectPointOnLine({1, 1, 0}, {0, 3, 0}, {4, -2, 5}, q);
  EXPECT_TRUE(Near3(q, {1, -2, 0}));
  ProjectPointOntoPlane({1, 2, 3}, {0, 0, 1}, {0, 0, 1}, q);
  EXPECT_TRUE(Near3(q, {1, 2, 1}));
  TVector3d qd;
  // The normal comes before the point on the plane here: the plane is y = -1, through (0, -1, 0).
  // Swapping the two would give y = 1.
  ProjectPointOntoPlane3d({1, 2, 3}, {0, 1, 0}, {0, -1, 0}, qd);
  EXPECT_TRUE(Near3(qd, {1, -1, 3}));
  // The long normal is used once unit and once as it stands.
  ProjectPointOntoPlaneN({1, 2, 3}, {0, 0, 1}, {0, 0, 2}, q);
  // The distance to the plane z = 1 along the unit normal is 2; stepping back 2 times (0, 0, 2)
  // goes from z = 3 to -1, past the plane. A foot on the plane therefore needs a unit normal.
  EXPECT_TRUE(Near3(q, {1, 2, -1}));
}

TEST(ClosestPointOnSpline, SegmentsClosingSideTiesAndStartValues) {
  TSysSpline square;
  SetPoints(square, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, /*closed=*/true);
  TSysVertex* v = nullptr;
  float dist, length;
  TVector3f q;
  // Just outside the closing side (0,1)-(0,0).
  ClosestPointOnSplineEx(square, {-0.1f, 0.4f, 0}, v, dist, length, q);
  // v is the vertex where the nearest segment starts, so the closing side is reported by
  // LastPoint.
  EXPECT_EQ(v, square.LastPoint);
  EXPECT_TRUE(Near3(q, {0, 0.4f, 0}));
  EXPECT_NEAR(dist, 0.1f, 1e-6f);
  // Arc length from FirstPoint: three whole sides plus the stretch from y = 1 down to 0.4 give
  // 3.6.
  EXPECT_NEAR(length, 3.6f, 1e-6f);
  // Equally near sides 0 and 1 (the corner (1, 0)): the later one wins.
  ClosestPointOnSplineEx(square, {2, -1, 0}, v, dist, length, q);
  EXPECT_EQ(v, PointAt(square, 1));
  EXPECT_NEAR(length, 1, 1e-6f);
  // Open, the closing side is no candidate.
  square.SetClosed(/*Value=*/false);
  ClosestPointOnSplineEx(square, {-0.1f, 0.4f, 0}, v, dist, length, q);
  EXPECT_EQ(v, PointAt(square, 0));
  EXPECT_TRUE(Near3(q, {0, 0, 0}));
  // Farther than sqrt(100000) from every segment: the start values stay.
  ClosestPointOnSplineEx(square, {0, 0, 400}, v, dist, length, q);
  // The start value is compared with squared distances: 400 * 400 = 160000 exceeds 100000, so no
  // segment replaces it. The first point comes back with length 0, and dist is not the real
  // distance.
  EXPECT_EQ(v, square.FirstPoint);
  EXPECT_TRUE(Near3(q, {0, 0, 0}));
  EXPECT_EQ(length, 0);
  EXPECT_FLOAT_EQ(dist, std::sqrt(100000.0f));

  TSysSpline empty, one;
  ClosestPointOnSplineEx(empty, {1, 2, 3}, v, dist, length, q);
  EXPECT_EQ(v, nullptr);
  // Without points the start value comes back as it is, with no root taken, unlike the 316.2 of
  // the far query above.
  EXPECT_EQ(dist, 100000);
  SetPoints(one, {{1, 2, 0}});
  ClosestPointOnSplineEx(one, {1, 2, 3}, v, dist, length, q);
  EXPECT_EQ(v, one.FirstPoint);
  EXPECT_EQ(dist, 3);
  EXPECT_TRUE(Near3(q, {1, 2, 0}));

  TSysSplineList list;
  TSysSpline* spline = nullptr;
  ClosestPointOnSplineList(list, {1, 1, 1}, spline, v, dist, q);
  EXPECT_EQ(spline, nullptr);
  EXPECT_EQ(dist, 100000);
  auto* a = new TSysSpline();
  SetPoints(*a, {{0, 0, 0}, {10, 0, 0}});
  auto* b = new TSysSpline();
  SetPoints(*b, {{0, 5, 0}, {10, 5, 0}});
  list.Add(new TSysSpline());  // no points, no segment start
  list.Add(a);
  list.Add(b);
  ClosestPointOnSplineList(list, {3, 4, 0}, spline, v, dist, q, length);
  EXPECT_EQ(spline, b);
  EXPECT_EQ(v, b->FirstPoint);
  EXPECT_FLOAT_EQ(dist, 1);
  EXPECT_FLOAT_EQ(length, 3);
  // Both splines are 2.5 away. Between splines the earlier one keeps its place, while between
  // segments of one spline the later one takes it, as the corner query above shows.
  ClosestPointOnSplineList(list, {3, 2.5f, 0}, spline, v, dist, q);
  EXPECT_EQ(spline, a) << "the first of equal ones";
}

TEST(ClosestPointOnSpline, AgreesWithShapelyProject) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<float> u(-10, 10);
  constexpr int kSplines = 40, kPoints = 7, kQueries = 10;
  std::vector<double> input;
  std::vector<TSysSpline*> splines;
  std::vector<TVector3f> queries;
  for (int s = 0; s < kSplines; ++s) {
    auto* spline = new TSysSpline();
    const bool closed = s % 2 == 1;
    for (int i = 0; i < kPoints; ++i) {
      spline->AddPoint({u(rng), u(rng), 0});
      input.push_back(spline->LastPoint->X);
      input.push_back(spline->LastPoint->Y);
    }
    spline->SetClosed(closed);
    // One row per spline: 14 coordinates, this flag as 0 or 1, then 20 query coordinates, 35
    // numbers in all. The reshape in the script depends on that order.
    input.push_back(closed);
    for (int k = 0; k < kQueries; ++k) {
      queries.push_back({u(rng), u(rng), 0});
      input.push_back(queries.back().X);
      input.push_back(queries.back().Y);
    }
    splines.push_back(spline);
  }
  TTempDir dir;
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, R"(
import sys, numpy as np
from shapely.geometry import LineString, Point
d = np.loadtxt(sys.argv[1]).reshape(-1, 7 * 2 + 1 + 10 * 2)
for row in d:
    pts = list(row[:14].reshape(-1, 2))
    if row[14]:
        pts.append(pts[0])
    line = LineString(pts)
    for q in row[15:].reshape(-1, 2):
        s = line.project(Point(q))
        x = line.interpolate(s)
        print(s, x.x, x.y, line.distance(Point(q)))
)",
                                                                input);
  ASSERT_EQ(ref.size(), size_t(kSplines * kQueries * 4));
  for (int s = 0; s < kSplines; ++s)
    for (int k = 0; k < kQueries; ++k) {
      const double* r = &ref[size_t((s * kQueries + k) * 4)];
      TSysVertex* v;
      float dist, length;
      TVector3f q;
      ClosestPointOnSplineEx(*splines[size_t(s)], queries[size_t(s * kQueries + k)], v, dist, length, q);
      EXPECT_NEAR(dist, r[3], 1e-4) << "spline " << s << " query " << k;
      // Where two segments are about as near, the nearest points may differ.
      if (std::fabs(length - r[0]) > 1e-3) {
        // The lengths differ, so the reference foot must be as far from the query as ours; that
        // accepts a tie and still catches a wrong segment.
        EXPECT_NEAR(VectorDistance3f(queries[size_t(s * kQueries + k)], {float(r[1]), float(r[2]), 0}), dist, 1e-4);
        continue;
      }
      EXPECT_NEAR(q.X, r[1], 1e-4);
      EXPECT_NEAR(q.Y, r[2], 1e-4);
      TVector3f q2;
      ClosestPointOnSpline(*splines[size_t(s)], queries[size_t(s * kQueries + k)], q2);
      EXPECT_TRUE(Near3(q2, q));
    }
  for (TSysSpline* s : splines) delete s;
}

TEST(SplineRayDistance, SegmentsPointsAndLists) {
  TVector3f q;
  // A segment crossing under the ray line x = 0, z = 2 (along y).
  EXPECT_NEAR(SegmentRayDistance({-1, 0, 0}, {1, 0, 0}, {0, -5, 2}, {0, 1, 0}, q), 2, 1e-6f);
  EXPECT_TRUE(Near3(q, {0, 0, 0}));
  // Its nearest point beyond B is clamped to B, before A to A.
  EXPECT_NEAR(SegmentRayDistance({1, 0, 0}, {3, 0, 0}, {0, -5, 2}, {0, 1, 0}, q), std::sqrt(5.0f), 1e-6f);
  // The two lines come nearest at x = 0, outside the segment's range of 1 to 3, so A is taken, 1
  // off in x and 2 in z: sqrt(5).
  EXPECT_TRUE(Near3(q, {1, 0, 0}));
  EXPECT_NEAR(SegmentRayDistance({-3, 0, 0}, {-1, 0, 0}, {0, -5, 2}, {0, 1, 0}, q), std::sqrt(5.0f), 1e-6f);
  EXPECT_TRUE(Near3(q, {-1, 0, 0}));
  // Parallel: A.
  EXPECT_NEAR(SegmentRayDistance({1, 0, 0}, {1, 4, 0}, {0, 0, 0}, {0, 1, 0}, q), 1, 1e-6f);
  EXPECT_TRUE(Near3(q, {1, 0, 0}));

  TSysSpline s;
  SetPoints(s, {{-1, 0, 0}, {1, 0, 0}, {1, 0, 5}});
  EXPECT_NEAR(SplineRayDistance(s, {0, -5, 2}, {0, 1, 0}, q), 1, 1e-6f);
  EXPECT_TRUE(Near3(q, {1, 0, 2}));
  EXPECT_NEAR(SplineVerticesRayDistance(s, {0, -5, 2}, {0, 1, 0}), std::sqrt(5.0f), 1e-6f);
  EXPECT_NEAR(FarthestSplineVertexFromRay(s, {0, -5, 2}, {0, 1, 0}), std::sqrt(10.0f), 1e-6f);
  // A closed spline's closing segment counts: (1,0,5)-(-1,0,0) passes at
  // x = 0.2, z = 3.
  s.SetClosed(/*Value=*/true);
  EXPECT_LT(SplineRayDistance(s, {0, -5, 3}, {0, 1, 0}, q), 0.2f);
  TSysSpline empty;
  EXPECT_EQ(SplineRayDistance(empty, {0, 0, 0}, {0, 1, 0}, q), 1000000);
  // The search for the largest distance reports -1, which no distance can be, so it means no
  // vertices; the search for the nearest reports 1000000.
  EXPECT_EQ(FarthestSplineVertexFromRay(empty, {0, 0, 0}, {0, 1, 0}), -1);
  TSysSpline single;
  SetPoints(single, {{3, 0, 0}});
  EXPECT_NEAR(SplineRayDistance(single, {0, 0, 0}, {0, 1, 0}, q), 3, 1e-6f);

  TSysSplineList list;
  auto* far = new TSysSpline();
  SetPoints(*far, {{10, 0, 0}, {10, 0, 1}});
  auto* near = new TSysSpline();
  SetPoints(*near, {{2, 0, 0}, {2, 0, 1}});
  list.Add(far);
  list.Add(near);
  float dist = 0;
  EXPECT_EQ(NearestSplineToRay(list, {0, 0, 0}, {0, 1, 0}, dist), near);
  EXPECT_FLOAT_EQ(dist, 2);
  EXPECT_FLOAT_EQ(SplineListRayDistance(list, {0, 0, 0}, {0, 1, 0}, q), 2);
  TSysSplineList none;
  EXPECT_EQ(NearestSplineToRay(none, {0, 0, 0}, {0, 1, 0}, dist), nullptr);
  // dist held 2 from the call above, so an empty list does write it, with 100000 rather than the
  // 1000000 of a single empty spline.
  EXPECT_EQ(dist, 100000);
}

TEST(NearestAxisPlaneHit, FromInsideAndMissing) {
  float t = 0;
  // t counts in multiples of the direction, not in length: from x = 1 to the plane x = 4 in steps
  // of 2 is 3 / 2 = 1.5. The plane x = 0 lies behind, at t = -0.5, and is left out.
  EXPECT_TRUE(NearestAxisPlaneHit({1, 1, 1}, {2, 0, 0}, {0, 0, 0}, {4, 3, 3}, t));
  EXPECT_FLOAT_EQ(t, 1.5f);
  EXPECT_TRUE(NearestAxisPlaneHit({1, 1, 1}, {1, 1, 0}, {0, 0, 0}, {4, 1.5f, 3}, t));
  EXPECT_FLOAT_EQ(t, 0.5f);
  EXPECT_FALSE(NearestAxisPlaneHit({5, 5, 5}, {1, 0, 0}, {0, 0, 0}, {4, 3, 3}, t));
  EXPECT_FALSE(NearestAxisPlaneHit({1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {4, 3, 3}, t));
}

// Copies the points out before FreePointList releases the list, since the caller of
// SplinePlaneIntersections has to free it.
std::vector<TVector3f> Crossings(const TSysSpline& s, const TVector3f& q, const TVector3f& n) {
  TList* list = SplinePlaneIntersections(s, q, n);
  std::vector<TVector3f> out;
  for (int32_t i = 0; i < list->Count(); ++i) {
    TVector3f p;
    PointListItem(*list, i, p);
    out.push_back(p);
  }
  FreePointList(list);
  return out;
}

TEST(SplinePlaneCrossings, FirstCrossingAndAllOfThem) {
  TSysSpline zigzag;
  SetPoints(zigzag, {{0, 1, 0}, {1, -1, 0}, {2, 1, 0}, {3, -1, 0}});
  TVector3f p;
  float length = 0;
  TSysVertex* v = nullptr;
  ASSERT_TRUE(FirstSplinePlaneCrossing(zigzag, {0, 0, 0}, {0, 1, 0}, p, length, v));
  EXPECT_TRUE(Near3(p, {0.5f, 0, 0}));
  EXPECT_NEAR(length, std::sqrt(5.0f) / 2, 1e-6f);
  // v is the end of the crossed segment here, not its start as in the nearest-point queries.
  EXPECT_EQ(v, PointAt(zigzag, 1));
  const std::vector<TVector3f> all = Crossings(zigzag, {0, 0, 0}, {0, 1, 0});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(Near3(all[0], {0.5f, 0, 0}));
  EXPECT_TRUE(Near3(all[1], {1.5f, 0, 0}));
  EXPECT_TRUE(Near3(all[2], {2.5f, 0, 0}));

  // Touching the plane at a vertex and going back: both sides never seen.
  TSysSpline touch;
  SetPoints(touch, {{0, 1, 0}, {1, 0, 0}, {2, 1, 0}});
  EXPECT_FALSE(FirstSplinePlaneCrossing(touch, {0, 0, 0}, {0, 1, 0}, p, length, v));
  EXPECT_TRUE(Crossings(touch, {0, 0, 0}, {0, 1, 0}).empty());
  TSysSpline single;
  SetPoints(single, {{0, 1, 0}});
  EXPECT_FALSE(FirstSplinePlaneCrossing(single, {0, 0, 0}, {0, 1, 0}, p, length, v));
  EXPECT_TRUE(Crossings(single, {0, 0, 0}, {0, 1, 0}).empty());

  // A closed circle crossing the plane: exactly two, the closing segment's
  // crossing included.
  TSysSpline circle;
  // The half step keeps every vertex off the plane: they sit at 5, 15 and so on up to 355 degrees.
  // The crossings fall between 175 and 185 degrees and, on the closing segment, between 355 and 5,
  // at x = -cos 5 and cos 5 degrees.
  for (int i = 0; i < 36; ++i) {
    const double a = 2 * M_PI * (i + 0.5) / 36;
    circle.AddPoint({float(std::cos(a)), float(std::sin(a)), 0});
  }
  circle.SetClosed(/*Value=*/true);
  const std::vector<TVector3f> two = Crossings(circle, {0, 0, 0}, {0, 1, 0});
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NEAR(two[0].X, -std::cos(M_PI / 36), 1e-5);
  EXPECT_NEAR(two[1].X, std::cos(M_PI / 36), 1e-5);
  // Through the plane at a vertex: that vertex, once.
  TSysSpline through;
  SetPoints(through, {{0, 1, 0}, {1, 0, 0}, {2, -1, 0}, {3, -2, 0}});
  const std::vector<TVector3f> once = Crossings(through, {0, 0, 0}, {0, 1, 0});
  // The vertex on the plane ends one segment and starts the next; counting it for both would give
  // two entries.
  ASSERT_EQ(once.size(), 1u);
  EXPECT_TRUE(Near3(once[0], {1, 0, 0}));
}

}  // namespace
