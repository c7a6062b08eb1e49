// Planar point sets, point removal, matrix statistics and the small maps;
// polygons against shapely, hulls against scipy.spatial.ConvexHull and the
// covariance against numpy, all of Debian's python3.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "foundation/math/VectorExpect.h"
#include "foundation/math/lyMatrixUnit.h"
#include "geometry/GeometryFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Registry.h"
#include "support/PythonCheck.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Exercises planar geometry helpers, point removal, matrix statistics and small lookup functions,
// partly with hand-worked values and partly against references that Python computes during the
// run. For those, a test draws its input from a generator with a fixed seed, flattens it into one
// list of doubles, gives that list to a script and walks the flat answer by index. The sizes are
// written out again inside each script, so a C++ constant and its script must change together. The
// locale tests work through environment variables, which belong to the whole process and are
// therefore cleared again after use.
const std::vector<TVector2f> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// A simple polygon: N points at random radii around a centre, by angle.
std::vector<TVector2f> StarPolygon(std::mt19937& rng, int n) {
  std::uniform_real_distribution<float> r(1, 4), c(-3, 3);
  // Braced initialisers run from left to right, so X takes the first draw and Y the second; the
  // seed alone fixes the polygon.
  const TVector2f centre{c(rng), c(rng)};
  std::vector<TVector2f> p;
  for (int i = 0; i < n; ++i) {
    // The last angle stops one step short of a full turn, so the first corner is not repeated.
    // With n = 9 the step is 40 degrees, and rising angles make the polygon counter-clockwise.
    const double a = 2 * std::numbers::pi * i / n;
    const float radius = r(rng);
    p.push_back({centre.X + radius * float(std::cos(a)), centre.Y + radius * float(std::sin(a))});
  }
  return p;
}

TEST(PlanarSets, AreaAndContainmentOfTheUnitSquare) {
  EXPECT_FLOAT_EQ(PolygonSignedArea2D(kSquare, 4), 1);
  // Walking the same corners backwards flips the sign of the area but not its size.
  const std::vector<TVector2f> clockwise(kSquare.rbegin(), kSquare.rend());
  EXPECT_FLOAT_EQ(PolygonSignedArea2D(clockwise, 4), -1);
  EXPECT_FLOAT_EQ(PolygonSignedArea2D(kSquare, 9), 1);  // a count past the array is cut to it
  EXPECT_EQ(PolygonSignedArea2D(kSquare, 0), 0);
  EXPECT_TRUE(PointInPolygon2D({0.5f, 0}, kSquare, 4));   // bottom edge: inside
  EXPECT_FALSE(PointInPolygon2D({0.5f, 1}, kSquare, 4));  // top edge: outside
  EXPECT_TRUE(PointInPolygon2D({0.5f, 0.5f}, kSquare, 4));
  EXPECT_FALSE(PointInPolygon2D({1.5f, 0.5f}, kSquare, 4));
  // With a count of 0 there is no polygon, so even the centre that was inside above is now
  // outside.
  EXPECT_FALSE(PointInPolygon2D({0.5f, 0.5f}, kSquare, 0));
  TVector2f m;
  MidPoint2D({0, 0}, {2, 4}, m);
  EXPECT_TRUE(Near2(m, {1, 2}));
}

TEST(PlanarSets, PolygonsAgreeWithShapely) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> q(-7, 7);
  constexpr int kPolygons = 20, kSides = 9, kQueries = 40;
  std::vector<std::vector<TVector2f>> polys;
  std::vector<std::vector<TVector2f>> queries;
  std::vector<double> input;
  for (int i = 0; i < kPolygons; ++i) {
    polys.push_back(StarPolygon(rng, kSides));
    // Odd polygons are turned clockwise, so both signs of the area and both directions of the
    // containment walk are compared.
    if (i % 2) std::reverse(polys.back().begin(), polys.back().end());
    for (const TVector2f& p : polys.back()) input.insert(input.end(), {p.X, p.Y});
    queries.emplace_back();
    // The centre lies within 3 of the origin and radii stay below 4, so queries from -7 to 7 span
    // the whole reach of a polygon and fall both inside and outside.
    for (int k = 0; k < kQueries; ++k) {
      queries.back().push_back({q(rng), q(rng)});
      input.insert(input.end(), {queries.back().back().X, queries.back().back().Y});
    }
  }
  TTempDir dir;
  // Each row holds 9 corners followed by 40 queries. The answer has 41 numbers per polygon: the
  // signed area, then one 0 or 1 per query.
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, R"(
import sys, numpy as np
from shapely.geometry import Polygon, Point, LinearRing
from shapely.algorithms.cga import signed_area
d = np.loadtxt(sys.argv[1]).reshape(-1, 9 + 40, 2)
for r in d:
    poly = Polygon(r[:9])
    print(signed_area(LinearRing(r[:9])), *[1 if poly.contains(Point(p)) else 0 for p in r[9:]])
)",
                                                                input);
  // 20 polygons times 41 numbers make 820. The check must stop the test, because the loop below
  // indexes through a raw pointer.
  ASSERT_EQ(ref.size(), size_t(kPolygons) * (1 + kQueries));
  for (int i = 0; i < kPolygons; ++i) {
    const double* r = &ref[size_t(i) * (1 + kQueries)];
    EXPECT_NEAR(PolygonSignedArea2D(polys[size_t(i)], kSides), r[0], 1e-4 * std::fabs(r[0]));
    // Shapely's contains leaves the boundary out, while PointInPolygon2D counts a bottom edge in.
    // Random points practically never land on an edge, so the answers can be compared without a
    // margin.
    for (int k = 0; k < kQueries; ++k)
      EXPECT_EQ(PointInPolygon2D(queries[size_t(i)][size_t(k)], polys[size_t(i)], kSides), r[1 + k] == 1)
          << "polygon " << i << ", point " << k;
  }
}

TEST(PlanarSets, TrianglesTurnsAndAngles) {
  struct Case {
    TVector2f a, b, c, p;
    float tol;
    bool inside;
  } cases[] = {
      {{0, 0}, {2, 0}, {0, 2}, {0.5f, 0.5f}, 0, true},
      {{0, 0}, {2, 0}, {0, 2}, {1.5f, 1.5f}, 0, false},
      {{0, 0}, {2, 0}, {0, 2}, {1.05f, 1}, 0.05f, true},  // within the tolerance of the hypotenuse
      {{0, 0}, {2, 0}, {0, 2}, {-0.1f, 0.5f}, 0.01f, false},
      {{0, 0}, {0, 2}, {2, 0}, {0.5f, 0.5f}, 0, true},  // A-B vertical: only t along A-C is tested
      {{0, 0}, {0, 2}, {2, 0}, {3, 0.5f}, 0, false},
      {{0, 0}, {4, 4}, {2, 2}, {1, 1}, 0.1f, true},  // no area: t from the tolerance rule, then s
      {{0, 0}, {4, 4}, {2, 2}, {9, 1}, 0.1f, false},
  };
  // In the third case x + y = 2.05 against a limit of 2, so the point passes the hypotenuse by
  // 0.025 as a fraction and by about 0.035 as a distance, both below 0.05. In the fourth, x = -0.1
  // is well beyond a tolerance of 0.01.
  for (const Case& c : cases)
    EXPECT_EQ(PointInTriangle2D(c.a, c.b, c.c, c.p, c.tol), c.inside) << c.p.X << " " << c.p.Y;
  // The turn is judged by the cross product of the two steps: (1, 0) then (0, -1) gives -1,
  // clockwise. Three points in a row give 0, which does not count as clockwise.
  EXPECT_TRUE(IsClockwiseTurn2D({0, 1}, {1, 1}, {1, 0}));
  EXPECT_FALSE(IsClockwiseTurn2D({0, 0}, {1, 0}, {1, 1}));
  EXPECT_FALSE(IsClockwiseTurn2D({0, 0}, {1, 0}, {2, 0}));
  TPointAndAngle x, y;
  x.Angle = 1;
  y.Angle = 2;
  EXPECT_EQ(CompareAngles(x, y), -1);
  EXPECT_EQ(CompareAngles(y, x), 1);
  EXPECT_EQ(CompareAngles(x, x), 0);
}

TEST(PlanarSets, HullEdgeCases) {
  int32_t count;
  std::vector<TVector2f> hull;
  // A square with its centre and a point on its bottom side.
  const std::vector<TVector2f> pts = {{2, 2}, {1, 1}, {0, 2}, {1, 0}, {2, 0}, {0, 0}};
  // The centre (1, 1) and the point (1, 0) within the bottom side must both go, leaving 4 of 6
  // points.
  ConvexHull2D(pts, 6, count, hull);
  ASSERT_EQ(count, 4);
  const std::vector<TVector2f> want = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  // The order is part of the contract: start at the lowest point, the leftmost of equals, and go
  // counter-clockwise.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near2(hull[size_t(i)], want[size_t(i)])) << i;
  // Fewer than three usable directions: the usable points, never a read past
  // the list.
  const float nan = std::nanf("");
  // Duplicates collapse to one point, points on a line shrink to the two ends, and points with a
  // NaN in either coordinate are dropped before the hull is built.
  struct Case {
    std::vector<TVector2f> in;
    std::vector<TVector2f> out;
  } cases[] = {
      {{}, {}},
      {{{3, 4}}, {{3, 4}}},
      {{{3, 4}, {3, 4}}, {{3, 4}}},
      {{{3, 4}, {1, 1}}, {{1, 1}, {3, 4}}},
      {{{0, 0}, {2, 0}, {1, 0}}, {{0, 0}, {2, 0}}},
      {{{nan, 0}, {5, 5}, {1, nan}}, {{5, 5}}},
  };
  for (const Case& c : cases) {
    // count and hull still hold the previous case's result here, so each call has to replace them
    // completely.
    ConvexHull2D(c.in, int32_t(c.in.size()), count, hull);
    ASSERT_EQ(count, int32_t(c.out.size()));
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_TRUE(Near2(hull[i], c.out[i]));
  }
}

TEST(PlanarSets, HullAgreesWithScipy) {
  std::mt19937 rng(29);
  std::normal_distribution<float> g(0, 5);
  constexpr int kSets = 12, kPoints = 60;
  std::vector<std::vector<TVector2f>> sets;
  std::vector<double> input;
  for (int s = 0; s < kSets; ++s) {
    sets.emplace_back();
    for (int i = 0; i < kPoints; ++i) {
      // The factor stretches X by 1, 2 or 3 depending on the set, giving round as well as
      // elongated clouds.
      sets.back().push_back({g(rng) * (1 + s % 3), g(rng)});
      input.insert(input.end(), {sets.back().back().X, sets.back().back().Y});
    }
  }
  TTempDir dir;
  // Scipy's starting vertex is not the one ConvexHull2D uses, so the script rotates the list to
  // begin at the lowest, then leftmost point. Rows differ in length: a count n, then 2n
  // coordinates.
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, R"(
import sys, numpy as np
from scipy.spatial import ConvexHull
d = np.loadtxt(sys.argv[1]).reshape(-1, 60, 2)
for p in d:
    v = list(ConvexHull(p).vertices)  # counter-clockwise in 2-D
    start = min(range(len(v)), key=lambda i: (p[v[i]][1], p[v[i]][0]))
    v = v[start:] + v[:start]
    print(len(v), *np.array([p[i] for i in v]).ravel())
)",
                                                                input);
  size_t at = 0;
  for (int s = 0; s < kSets; ++s) {
    ASSERT_LT(at, ref.size());
    const size_t n = size_t(ref[at++]);
    int32_t count;
    std::vector<TVector2f> hull;
    ConvexHull2D(sets[size_t(s)], kPoints, count, hull);
    // A different count must end the test, since the loop below reads n entries of hull.
    ASSERT_EQ(size_t(count), n) << "set " << s;
    for (size_t i = 0; i < n; ++i) {
      EXPECT_TRUE(Near2(hull[i], {float(ref[at + 2 * i]), float(ref[at + 2 * i + 1])}, 1e-6)) << s << " " << i;
    }
    // Skips this set's coordinates so that the cursor stands on the next set's count.
    at += 2 * n;
  }
}

TEST(PointRemoval, HolderCylinder) {
  TSysModel m;
  geomfix::MakeGrid(m, 6, 6);  // in z = 0, x and y 0..6
  m.AddVertex({0.5f, -3, 0.5f});
  m.AddVertex({0.5f, 9, 0.5f});
  const int32_t before = m.Vertices.Count;
  // Radius 1.6 around the y axis up to y = 2: x^2 + z^2 < 2.56 for x = 0, 1.
  RemoveVerticesInCylinder(m, 2, 1.6f);
  // The grid loses x = 0 and 1 at y = 0, 1 and 2, six vertices. The loose one at y = -3 goes too,
  // since 0.25 + 0.25 < 2.56 and the cylinder has no lower end; its twin at y = 9 stays because it
  // is above 2.
  EXPECT_EQ(m.Vertices.Count, before - 2 * 3 - 1);
  for (TSysVertex* v : m.Vertices) EXPECT_FALSE(v->Y <= 2 && v->X * v->X + v->Z * v->Z < 2.56f) << v->X << " " << v->Y;
  TSysModel empty;
  RemoveVerticesInCylinder(empty, 2, 1);
}

TEST(PointRemoval, PointsOnTheSurfaceGoRimPointsStay) {
  TSysModel model;
  geomfix::MakeGrid(model, 10, 10);  // an open patch 10 x 10 in z = 0
  TSysVertexList points;
  struct Case {
    TVector3f p;
    bool stays;
  } cases[] = {
      {{5.3f, 5.6f, 0.2f}, false},  // above the inside
      {{4, 3, -0.3f}, false},       // below an inner vertex
      {{6.5f, 4, 0.3f}, false},     // near an inner edge
      {{-0.3f, 5.5f, 0.1f}, true},  // beside the open rim
      {{10.2f, 10.3f, 0}, true},    // beside a rim corner
      {{-0.02f, 5.5f, 0}, false},   // very close to the rim
      {{5, 5, 0.7f}, true},         // farther than Distance
      {{40, 40, 40}, true},         // no facet in reach at all
  };
  for (const Case& c : cases) points.Add(c.p);
  // Being within 0.5 is not enough to be removed: (-0.3, 5.5, 0.1) is about 0.32 from the patch
  // yet stays, because the nearest place on it is the open rim.
  RemovePointsNearModel(points, model, 0.5f);
  std::vector<TVector3f> left;
  for (TSysVertex* v : points) left.push_back(v->Position());
  // Survivors keep their order, so one index walks them beside the cases; the final comparison of
  // k catches a point that stayed but should have gone.
  size_t k = 0;
  for (const Case& c : cases) {
    if (!c.stays) continue;
    ASSERT_LT(k, left.size());
    EXPECT_TRUE(Near3(left[k++], c.p)) << c.p.X << " " << c.p.Y << " " << c.p.Z;
  }
  EXPECT_EQ(k, left.size());
  // A model with a vertex but no facets has no surface, so nothing is removed even at a distance
  // of 100.
  TSysModel cloud;
  cloud.AddVertex({0, 0, 0});
  RemovePointsNearModel(points, cloud, 100);
  EXPECT_EQ(points.Count, int32_t(left.size()));
}

TEST(MatrixStatistics, AgreeWithNumpy) {
  std::mt19937 rng(2);
  std::normal_distribution<double> g(3, 2);
  TMatrix data(25, 4);
  std::vector<double> input;
  for (int32_t r = 0; r < 25; ++r)
    for (int32_t c = 0; c < 4; ++c) {
      // Each column gets its own scale, and column 2 also rises with the row number, so mixed-up
      // rows or columns would show.
      data.SetValue(r, c, g(rng) * (c + 1) + r * (c == 2));
      input.push_back(data.GetValue(r, c));
    }
  TTempDir dir;
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, R"(
import sys, numpy as np
d = np.loadtxt(sys.argv[1]).reshape(25, 4)
print(*d.mean(axis=0), *np.cov(d.T, ddof=1).ravel())
)",
                                                                input);
  ASSERT_EQ(ref.size(), 20u);
  // means starts with a wrong shape on purpose: the call must resize it to one row per data
  // column.
  TMatrix means(7, 7), cov;
  CovarianceMatrix(data, means, cov);
  ASSERT_EQ(means.Rows(), 4);
  ASSERT_EQ(means.Cols(), 1);
  ASSERT_EQ(cov.Rows(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(means.GetValue(i, 0), ref[size_t(i)], 1e-12);
    // The first four reference numbers are the means, so entry (1, 2) of the covariance is found
    // at 4 + 4 + 2 = 10.
    for (int32_t j = 0; j < 4; ++j) EXPECT_NEAR(cov.GetValue(i, j), ref[4 + size_t(i * 4 + j)], 1e-10);
  }
  TMatrix a(3, 1), b(2, 1), c;
  a.SetValue(0, 0, 1), a.SetValue(1, 0, 2), a.SetValue(2, 0, 3);
  b.SetValue(0, 0, -1), b.SetValue(1, 0, 4);
  // Entry (r, c) is a[r] * b[c], so (2, 1) is 3 * 4 = 12 and the result has 3 rows and 2 columns.
  OuterProductColumns(a, b, c);
  ASSERT_EQ(c.Rows(), 3);
  ASSERT_EQ(c.Cols(), 2);
  EXPECT_EQ(c.GetValue(2, 1), 12);
  EXPECT_EQ(c.GetValue(1, 0), -2);
}

class MetricLocale : public ::testing::Test {
 protected:
  // Every test gets a new fixture and with it a new temporary folder, so a setting written by one
  // test does not reach the next or the user's own configuration.
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", dir_.File("user").c_str(), 1); }
  void TearDown() override {
    ::unsetenv("LC_MEASUREMENT");
    ::unsetenv("LC_ALL");
  }
  TTempDir dir_;
};

TEST_F(MetricLocale, SettingWinsOverTheLocale) {
  ::setenv("LC_ALL", "C", 1);
  EXPECT_TRUE(IsMetricLocale());  // nothing set: the C locale measures in metres
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Control Panel\\International", true));
  // The C locale stays active throughout, so the change to inches can only come from this value;
  // once it is deleted, the locale decides again.
  reg.WriteString("iMeasure", "1");
  EXPECT_FALSE(IsMetricLocale());
  reg.WriteString("iMeasure", "0");
  EXPECT_TRUE(IsMetricLocale());
  reg.DeleteValue("iMeasure");
  EXPECT_TRUE(IsMetricLocale());
}

TEST_F(MetricLocale, UnitedStatesLocaleMeasuresInInches) {
  // A locale that says no more than the US one does about measurement is
  // compiled into the test's folder, so the test does not depend on the
  // locales a machine installed (nor waits for a whole one to compile).
  const std::string folder = dir_.File("locales");
  // (A name without a slash would go into the system's locale archive.)
  testsupport::RunCommand(
      "mkdir -p '" + folder + "' && printf 'LC_MEASUREMENT\\nmeasurement 2\\nEND LC_MEASUREMENT\\n' > '" + folder +
      "/us' && localedef -c -f ANSI_X3.4-1968 -i '" + folder + "/us' '" + folder + "/en_US' >/dev/null");
  ::setenv("LOCPATH", folder.c_str(), 1);
  ::unsetenv("LC_ALL");
  ::setenv("LC_MEASUREMENT", "en_US", 1);
#if defined(__SANITIZE_ADDRESS__)
  // The C library keeps a copy of LOCPATH's search list per lookup.
  __lsan_disable();
#endif
  // The answers are stored first and judged later, when the leak checker is on again and LOCPATH
  // is gone.
  const bool us = IsMetricLocale();
  ::setenv("LC_MEASUREMENT", "C", 1);
  // The same process must now answer differently, so the result may not be remembered from the
  // first call.
  const bool c = IsMetricLocale();
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  ::unsetenv("LOCPATH");
  EXPECT_FALSE(us);
  EXPECT_TRUE(c);
}

TEST(SmallMaps, PointQualityAndSliders) {
  const int32_t values[] = {0, 5, 10, 20, 30, 31};
  for (int32_t i = 0; i <= 5; ++i) EXPECT_EQ(PointQualityIndexToValue(i), values[i]);
  // The way back stops at index 4: the value 31 of index 5 is refused, as the loop over bad values
  // checks.
  for (int32_t i = 0; i <= 4; ++i) EXPECT_EQ(PointQualityValueToIndex(values[i]), i);
  for (int32_t bad : {-1, 6}) EXPECT_THROW(PointQualityIndexToValue(bad), Exception);
  for (int32_t bad : {31, 1, -5}) try {
      PointQualityValueToIndex(bad);
      FAIL() << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Unknow point quality for visualisation!");
    }
  struct Case {
    float position, want;
  } cases[] = {{0, 10}, {25, 20}, {50, 30}, {75, 40}, {100, 50}};
  // Position 25 of 0..100 gives 10 + 40 * 25 / 100 = 20.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(TwoSegmentLinearMap(10, 50, 0, 100, c.position), c.want) << c.position;
  // A range of zero width would divide by zero; the lower output value is returned instead.
  EXPECT_EQ(TwoSegmentLinearMap(10, 50, 7, 7, 3), 10);
}

}  // namespace
