// Measuring, resampling, joining, splitting, offsetting, thinning and
// scaling control polygons.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

#include "foundation/math/VectorExpect.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/SplineFixtures.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "support/PythonCheck.h"

namespace {

::testing::AssertionResult HasPoints(const TSysSpline& s, const std::vector<TVector3f>& want) {
  std::vector<TVector3f> got;
  // Walks the Next links by hand, so that the links themselves are under test. The last point's
  // Next is null for closed splines too, which ends the loop.
  for (const TSysVertex* v = s.FirstPoint; v; v = v->Next) got.push_back(v->Position());
  // PointCount is held against the points actually linked, so an edit that relinks points without
  // updating the count fails here.
  if (got.size() != want.size() || int32_t(got.size()) != s.PointCount)
    return ::testing::AssertionFailure() << got.size() << " points (count " << s.PointCount << "), expected "
                                         << want.size();
  for (size_t k = 0; k < got.size(); ++k)
    if (!Near3(got[k], want[k], 1e-5)) return ::testing::AssertionFailure() << "point " << k;
  return ::testing::AssertionSuccess();
}

TEST(SplineMeasures, PlanesPairsDeviationsAndSelection) {
  const std::unique_ptr<TSysSpline> s = NewSpline({{0, 0, 0}, {1, 0, 3}, {1, 1, -1}, {0, 1, 1}});
  TSysVertex* v = nullptr;
  // The plane is z = 1 and the points are 1, 2, 2 and 0 away from it, so the last one wins. For a
  // spline without points the result is 100000 and the vertex is set to null.
  EXPECT_FLOAT_EQ(NearestControlPointToPlane(*s, {0, 0, 1}, {0, 0, 1}, v), 0);
  EXPECT_EQ(v, s->LastPoint);
  EXPECT_EQ(NearestControlPointToPlane(TSysSpline(), {0, 0, 0}, {0, 0, 1}, v), 100000);
  EXPECT_EQ(v, nullptr);

  // The crossings at x = 0.5 (y = 0) and x = 0.5 (y = 1) of the closed square.
  const std::unique_ptr<TSysSpline> square = NewSpline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, /*closed=*/true);
  TVector3f x;
  // The plane x = 0.5 meets the square at y = 0 and y = 1. The reference point at y = 2 is nearer
  // to the second. A plane that misses the spline, as x = 5 does below, throws.
  NearestSplinePlaneCrossing(*square, {0.5f, 0, 0}, {1, 0, 0}, {0.5f, 2, 0}, x);
  EXPECT_TRUE(Near3(x, {0.5f, 1, 0}));
  EXPECT_THROW(NearestSplinePlaneCrossing(*square, {5, 0, 0}, {1, 0, 0}, {0, 0, 0}, x), Exception);

  // Both diagonals are equally long: the first pair stays.
  TSysVertex *a, *b;
  SplineFarthestPointPair(*square, a, b);
  EXPECT_EQ(a, square->FirstPoint);
  EXPECT_EQ(b, square->FirstPoint->Next->Next);
  const std::unique_ptr<TSysSpline> one = NewSpline({{1, 2, 3}});
  SplineFarthestPointPair(*one, a, b);
  EXPECT_EQ(a, one->FirstPoint);
  EXPECT_EQ(b, one->FirstPoint);
  SplineFarthestPointPair(TSysSpline(), a, b);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);

  TSysSplineList target;
  target.Add(NewSpline({{0, 0, 0}, {10, 0, 0}}).release());
  TSysSplineList list;
  list.Add(NewSpline({{1, 1, 0}, {2, 2, 0}, {3, 0, 3}}).release());
  // The points lie 1, 2 and 3 away from the target on the x axis, hence the squares 1, 4 and 9 and
  // the largest distance 3. MaxDistanceToSpline measures from the points of its second argument;
  // the other way round, the target's end at x = 10 would give about 7.6.
  EXPECT_FLOAT_EQ(SplineListSquaredDeviation(list, target, false), 1 + 4 + 9);
  EXPECT_FLOAT_EQ(MaxDistanceToSpline(*target.FirstSpline, *list.FirstSpline), 3);
  EXPECT_EQ(MaxDistanceToSpline(*target.FirstSpline, TSysSpline()), 0);

  // Bit 1 of Flags marks a point as selected. With the last argument true just that point counts,
  // giving 2 * 2 = 4. Toggling then leaves the other two of the three selected.
  list.FirstSpline->FirstPoint->Next->Flags |= 1;
  EXPECT_EQ(CountSelectedSplinePoints(list), 1);
  EXPECT_FLOAT_EQ(SplineSquaredDeviation(*list.FirstSpline, target, true), 4);
  ToggleSplinePointSelection(list);
  EXPECT_EQ(CountSelectedControlPoints(*list.FirstSpline), 2);
}

TEST(ResampleSplineByStep, StepsAlongThePolygon) {
  struct Case {
    float step;
    std::vector<TVector3f> want;
  };
  // The polygon is 3 long. Steps of 0.75 reach the lengths 0.75, 1.5, 2.25 and 3, and 1.5 lies 0.5
  // past the corner, at (1, 0.5). A step longer than the polygon leaves the two ends, and the tiny
  // step of 1e-7 leaves the points as they were.
  const Case cases[] = {
      {1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 0}}},
      // Round the corner the step is measured along the polygon.
      {0.75f, {{0, 0, 0}, {0.75f, 0, 0}, {1, 0.5f, 0}, {1, 1.25f, 0}, {1, 2, 0}}},
      {10, {{0, 0, 0}, {1, 2, 0}}},
      {1e-7f, {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}},
  };
  for (const Case& c : cases) {
    // The spline is closed, yet the expected points stop at (1, 2, 0): the closing segment is not
    // resampled, and the closed flag stays set.
    std::unique_ptr<TSysSpline> s = NewSpline({{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}, /*closed=*/true);
    ResampleSplineByStep(*s, c.step);
    EXPECT_TRUE(HasPoints(*s, c.want)) << c.step;
    EXPECT_TRUE(s->GetClosed());
  }
}

TEST(ConnectOpenSplines, JoinsNearEndsAndClosesLoops) {
  // The two starts are 0.5 apart, so a gap of 1 joins them and a gap of 0.4 leaves both splines
  // alone.
  for (float gap : {1.0f, 0.4f}) {
    TSysSplineList list;
    // Start faces start: the first spline is turned round.
    list.Add(NewSpline({{-1, 0, 0}, {-2, 0, 0}}).release());
    list.Add(NewSpline({{-0.5f, 0, 0}, {3, 0, 0}}).release());
    ConnectOpenSplines(list, gap);
    if (gap < 0.5f) {
      EXPECT_EQ(list.SplineCount, 2);
      continue;
    }
    ASSERT_EQ(list.SplineCount, 1);
    EXPECT_TRUE(HasPoints(*list.FirstSpline, {{-2, 0, 0}, {-1, 0, 0}, {-0.5f, 0, 0}, {3, 0, 0}}));
  }
  TSysSplineList list;
  // This spline's own ends are 0.2 apart, within the gap of 0.3, so it is closed and keeps its
  // four points. The third spline starts 0.1 from a corner of the second, but that one is closed
  // already and takes no part in joining.
  list.Add(NewSpline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 0.2f, 0}}).release());
  list.Add(NewSpline({{5, 5, 0}, {6, 6, 0}}, /*closed=*/true).release());
  list.Add(NewSpline({{5.1f, 5, 0}, {9, 9, 0}}).release());
  ConnectOpenSplines(list, 0.3f);
  ASSERT_EQ(list.SplineCount, 3);
  EXPECT_TRUE(list.FirstSpline->GetClosed());
  EXPECT_EQ(list.FirstSpline->PointCount, 4);
  EXPECT_EQ(list.LastSpline->PointCount, 2);
}

TEST(SplitSplineAtPoint, ClosedOpensThereOpenGivesARest) {
  std::unique_ptr<TSysSpline> closed = NewSpline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, /*closed=*/true);
  TSysSpline* rest = nullptr;
  // The nearest place on the outline is (2, 1), inside the second edge. The spline is opened there
  // and has the new point at both ends, 4 + 2 = 6 points, so no rest is left over.
  SplitSplineAtPoint(*closed, {2.5f, 1, 0}, rest);
  EXPECT_EQ(rest, nullptr);
  EXPECT_FALSE(closed->GetClosed());
  EXPECT_TRUE(HasPoints(*closed, {{2, 1, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}, {2, 1, 0}}));

  std::unique_ptr<TSysSpline> open = NewSpline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  open->Name = "edge";
  SplitSplineAtPoint(*open, {1.5f, 1, 0}, rest);
  // The rest is a new spline that belongs to the caller. The pointer is used again for the next
  // split, so the owner takes over each result in turn.
  std::unique_ptr<TSysSpline> restOwner(rest);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rest->Name, "edge");
  EXPECT_TRUE(HasPoints(*open, {{0, 0, 0}, {1, 0, 0}, {1.5f, 0, 0}}));
  EXPECT_TRUE(HasPoints(*rest, {{1.5f, 0, 0}, {2, 0, 0}}));

  // Beyond the end the nearest place is the last point. The spline stays whole, and the rest holds
  // just that point.
  SplitSplineAtPoint(*open, {9, 0, 0}, rest);
  restOwner.reset(rest);
  EXPECT_TRUE(HasPoints(*open, {{0, 0, 0}, {1, 0, 0}, {1.5f, 0, 0}}));
  ASSERT_NE(rest, nullptr);
  EXPECT_TRUE(HasPoints(*rest, {{1.5f, 0, 0}}));

  // No points: nothing to split, no rest.
  TSysSpline empty;
  // Preset to something other than null, so that the null found below shows that the call wrote
  // it.
  rest = &empty;
  SplitSplineAtPoint(empty, {0, 0, 0}, rest);
  EXPECT_EQ(rest, nullptr);
  EXPECT_EQ(empty.PointCount, 0);
}

TEST(OffsetSplineSideways, MovesAcrossTheNeighboursChord) {
  const std::unique_ptr<TSysSpline> square = NewSpline({{0, 0, 5}, {2, 0, 5}, {2, 2, 5}, {0, 2, 5}}, /*closed=*/true);
  // The corner (0, 0) has its neighbours at (2, 0) and (0, 2). Moving it by 1 square to the line
  // between them shifts x and y by sqrt(0.5) each. The reference point picks the side, and its
  // height of 0 leaves the spline's 5 as it is.
  const float d = std::sqrt(0.5f);
  for (bool toward : {false, true}) {
    const std::unique_ptr<TSysSpline> out(OffsetSplineSideways(*square, {1, 1, 0}, toward, 1));
    EXPECT_TRUE(out->GetClosed());
    const float s = toward ? d : -d;
    EXPECT_TRUE(HasPoints(*out, {{s, s, 5}, {2 - s, s, 5}, {2 - s, 2 - s, 5}, {s, 2 - s, 5}})) << toward;
  }
  // An open end's chord runs from the point itself; coinciding neighbours
  // give no point.
  const std::unique_ptr<TSysSpline> open = NewSpline({{0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {0, 0, 1}});
  const std::unique_ptr<TSysSpline> out(OffsetSplineSideways(*open, {1, 5, 0}, /*TowardRef=*/true, 1));
  EXPECT_TRUE(HasPoints(*out, {{0, 1, 0}, {0, 1, 0}}));
}

// Each offset point of a convex outline lies on shapely's round-joined
// buffer: at the offset from its corner, inside the wedge of the corner's
// edge normals.
TEST(OffsetSplineSideways, ConvexOutlineLiesOnShapelysBuffer) {
  std::mt19937 rng(3163);
  std::uniform_real_distribution<float> angle(0, 2 * float(M_PI)), radius(1, 4), offset(0.1f, 1);
  constexpr int kCases = 20;
  std::vector<double> input;
  size_t points = 0;
  for (int i = 0; i < kCases; ++i) {
    std::vector<float> angles(size_t(3 + i % 9));
    for (float& a : angles) a = angle(rng);
    // In order of angle the points on the circle form a convex outline; unsorted, it would cross
    // itself.
    std::sort(angles.begin(), angles.end());
    const float r = radius(rng), d = offset(rng);
    auto s = std::make_unique<TSysSpline>();
    for (float a : angles) s->AddPoint({r * std::cos(a), r * std::sin(a), 0});
    s->SetClosed(/*Value=*/true);
    TVector3f centre;
    s->GetCenter(centre);
    const std::unique_ptr<TSysSpline> out(OffsetSplineSideways(*s, centre, /*TowardRef=*/false, d));
    input.push_back(double(angles.size()));
    input.push_back(d);
    for (const TSysVertex* v : s->Points()) input.insert(input.end(), {v->X, v->Y});
    // The offset outline may have fewer points than the source, so its own count is sent, and the
    // script prints one distance for each of them.
    input.push_back(out->PointCount);
    for (const TSysVertex* v : out->Points()) input.insert(input.end(), {v->X, v->Y});
    points += size_t(out->PointCount);
  }
  TTempDir dir;
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, R"(
import sys
import numpy as np
from shapely.geometry import Polygon, Point
data = list(np.loadtxt(sys.argv[1]).reshape(-1))
pos = 0
while pos < len(data):
    n, d = int(data[pos]), data[pos + 1]
    pts = [(data[pos + 2 + 2 * k], data[pos + 3 + 2 * k]) for k in range(n)]
    pos += 2 + 2 * n
    m = int(data[pos])
    ring = Polygon(pts).buffer(d, 256).exterior
    for k in range(m):
        print(ring.distance(Point(data[pos + 1 + 2 * k], data[pos + 2 + 2 * k])))
    pos += 1 + 2 * m
)",
                                                                input);
  ASSERT_EQ(ref.size(), points);
  // The script's buffer draws its arcs as chords, 256 to a quarter turn. For offsets up to 1 they
  // stray by about 5e-6 from the true arc, well within this bound.
  for (size_t k = 0; k < ref.size(); ++k) EXPECT_LT(ref[k], 1e-4) << "point " << k;
}

TEST(ReduceSplinePoints, DropsTheFlattestPointsFirst) {
  struct Case {
    const char* name;
    std::unique_ptr<TSysSpline> spline;
    int32_t count;
    std::vector<TVector3f> want;
  };
  // In "closed" the point (1, 0, 0) lies straight between its neighbours and goes first. A count
  // below two changes nothing. For "large" want is empty, and the loop below then checks the
  // number of points alone.
  Case cases[] = {
      {"straight", NewSpline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}), 2, {{0, 0, 0}, {4, 0, 0}}},
      {"bump",
       NewSpline({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 0, 0}, {4, 0, 0}}),
       3,
       {{0, 0, 0}, {2, 1, 0}, {4, 0, 0}}},
      // Deviations far above 10000 still pick a point each round.
      {"large",
       NewSpline({{0, 0, 0}, {1000, 1000, 0}, {2000, 0, 0}, {3000, 1000, 0}, {4000, 0, 0}, {5000, 999, 0}}),
       3,
       {}},
      {"closed",
       NewSpline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, /*closed=*/true),
       4,
       {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
      {"below two", NewSpline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), 1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
  };
  for (Case& c : cases) {
    ReduceSplinePoints(*c.spline, c.count);
    if (c.want.empty()) {
      EXPECT_EQ(c.spline->PointCount, c.count) << c.name;
    } else {
      EXPECT_TRUE(HasPoints(*c.spline, c.want)) << c.name;
    }
    // Whatever the reduction did, bit 0x40 must be clear on the points that remain.
    for (const TSysVertex* v : c.spline->Points()) EXPECT_EQ(v->Flags & 0x40, 0u) << c.name;
  }
}

TEST(SplineTransforms, ScaleMirrorAndRandomShift) {
  TSysSplineList list;
  list.Add(NewSpline({{1, 2, 3}, {-1, 0, 2}}).release());
  list.Add(NewSpline({{0, 1, 0}}).release());
  // The factors apply to x, y and z in turn: (1, 2, 3) becomes (2, -2, 1.5). Mirroring afterwards
  // turns the sign of x alone.
  ScaleSplinesXYZ(list, 2, -1, 0.5f);
  EXPECT_TRUE(HasPoints(*list.FirstSpline, {{2, -2, 1.5f}, {-2, 0, 1}}));
  MirrorSplinesX(list);
  EXPECT_TRUE(HasPoints(*list.FirstSpline, {{-2, -2, 1.5f}, {2, 0, 1}}));
  TranslateSplinesRandomly(list, 3);
  // The shift is random, so it is worked out from the last spline, whose point stood at (0, -1,
  // 0). It must be 3 long, and the first spline must have moved by the same vector.
  const TVector3f shift = VectorSub3f(list.LastSpline->FirstPoint->Position(), {0, -1, 0});
  EXPECT_NEAR(VectorLength3f(shift), 3, 1e-5);
  EXPECT_TRUE(HasPoints(*list.FirstSpline, {VectorAdd3f({-2, -2, 1.5f}, shift), VectorAdd3f({2, 0, 1}, shift)}));
}

}  // namespace
