/*
 * Checks circle and sphere construction, sphere extraction, point assignment and sphere refinement
 * against synthetic points whose true centres and radii are known. Fixtures fill a TSysModel, a
 * TewSphereExtraction built on that model finds the spheres, and AssignPointsToSpheres then works
 * from the extraction's results, so Extract runs before it. RefineSphere is exercised on its own
 * with a point list and a rough starting guess. Generators and extractions that must find spheres
 * are given fixed seeds, because the tolerances are checked against one particular run.
 */
#include "scanproc/quality/ewCylinderExtractionUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "scanproc/SphereFixtures.h"

namespace {

using spherefix::AddScattered;
using spherefix::AddSpherePoints;

TVector3f operator+(const TVector3f& a, const TVector3f& b) { return VectorAdd3f(a, b); }
TVector3f operator-(const TVector3f& a, const TVector3f& b) { return VectorSub3f(a, b); }

}  // namespace

TEST(SphereExtraction, CircleAndSphereThroughPoints) {
  const auto circle = CircleThroughThreePoints({3, 0, 1}, {0, 3, 1}, {-3, 0, 1});
  EXPECT_NEAR(circle->Radius, 3.0f, 1e-5f);
  EXPECT_NEAR(VectorLength3f(circle->Centre - TVector3f{0, 0, 1}), 0.0f, 1e-5f);
  // The axis may point either way along Z, so only its magnitude is checked.
  EXPECT_NEAR(std::fabs(circle->Axis.Z), 1.0f, 1e-6f);

  const TVector3f c{1, -2, 3};
  const auto sphere = SphereThroughFourPoints(c + TVector3f{5, 0, 0}, c + TVector3f{0, 5, 0}, c + TVector3f{0, 0, -5},
                                              c + TVector3f{-3, 4, 0});
  EXPECT_NEAR(sphere->Radius, 5.0f, 1e-4f);
  EXPECT_NEAR(VectorLength3f(sphere->Centre - c), 0.0f, 1e-4f);
  // The distance is signed: 6 from the centre gives 6 - 5 = 1 outside, and the centre itself gives
  // 0 - 5 = -5.
  EXPECT_NEAR(SphereDistance(c + TVector3f{0, 0, 6}, *sphere), 1.0f, 1e-4f);
  EXPECT_NEAR(SphereDistance(c, *sphere), -5.0f, 1e-4f);

  // Collinear points give no sphere that any point lies near.
  const auto flat = SphereThroughFourPoints({0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {2, 0, 0});
  // Written as a negated "less than" so that a NaN distance passes as well as a large one;
  // EXPECT_GE would reject NaN.
  EXPECT_FALSE(std::fabs(SphereDistance({0, 0, 0}, *flat)) < 0.5f);
}

TEST(SphereExtraction, TwoGaugeSpheresAmongScatterAndASmallCluster) {
  std::mt19937 rng(7);
  TSysModel m;
  const TVector3f c1{-20, 0, 0}, c2{20, 5, -3};
  AddSpherePoints(m, c1, 10.0f, 600, 0.05f, rng);
  AddSpherePoints(m, c2, 8.0f, 600, 0.05f, rng);
  AddScattered(m, 300, 40.0f, rng);
  // A third cluster too small to be a sphere.
  AddSpherePoints(m, {0, 30, 0}, 6.0f, 300, 0.05f, rng);

  TewSphereExtraction ex(&m);
  ex.Random.seed(11);
  ex.Extract();
  ASSERT_EQ(ex.Spheres.size(), 2u);
  ASSERT_EQ(ex.PointLists.size(), 2u);
  // The order of the found spheres is not assumed. The true centres lie about 40 apart, so a
  // distance below 1 settles which one came first.
  const bool firstIsOne = VectorLength3f(ex.Spheres[0]->Centre - c1) < 1;
  const TewSphere& s1 = *ex.Spheres[firstIsOne ? 0 : 1];
  const TewSphere& s2 = *ex.Spheres[firstIsOne ? 1 : 0];
  EXPECT_LT(VectorLength3f(s1.Centre - c1), 0.02f);
  EXPECT_LT(VectorLength3f(s2.Centre - c2), 0.02f);
  EXPECT_NEAR(s1.Radius, 10.0f, 0.02f);
  EXPECT_NEAR(s2.Radius, 8.0f, 0.02f);
  EXPECT_LT(s1.Error, 0.01f);

  int flagged = 0;
  for (const TSysVertex* v : m.Vertices) flagged += (v->Flags & 0x04) != 0;
  // Equality holds only if every listed point carries flag 0x04, no other point does, and no point
  // sits in both lists.
  EXPECT_EQ(flagged, int(ex.PointLists[0].size() + ex.PointLists[1].size()));
  // All 600 points of the sphere must be taken, with room for fewer than 40 scattered points that
  // happen to lie near its surface.
  EXPECT_GE(ex.PointLists[0].size(), 600u);
  EXPECT_LT(ex.PointLists[0].size(), 640u);

  int32_t count = 0;
  std::vector<int32_t> counts;
  AssignPointsToSpheres(ex, &m.Vertices, count, counts, 0.5f);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_GE(counts[0], 600);
  EXPECT_GE(counts[1], 600);
  EXPECT_EQ(count, counts[0] + counts[1]);
}

TEST(SphereExtraction, PointInTwoBandsBelongsToFirstAndGetsNoTag) {
  std::mt19937 rng(3);
  TSysModel m;
  // With centres at x = -6 and 6, the point (0, 8, 0) is sqrt(36 + 64) = 10 from both, exactly the
  // radius.
  AddSpherePoints(m, {-6, 0, 0}, 10.0f, 900, 0.02f, rng);
  AddSpherePoints(m, {6, 0, 0}, 10.0f, 900, 0.02f, rng);
  // On the circle where the two spheres meet: within both bands.
  TSysVertex* shared = m.Vertices.Add({0, 8, 0});

  TewSphereExtraction ex(&m);
  ex.MinPoints = 500;
  ex.Random.seed(5);
  ex.Extract();
  ASSERT_EQ(ex.Spheres.size(), 2u);
  int inLists = 0;
  for (size_t k = 0; k < 2; ++k)
    for (const TSysVertex* v : ex.PointLists[k])
      if (v == shared) {
        EXPECT_EQ(k, 0u);
        ++inLists;
      }
  EXPECT_EQ(inLists, 1);

  // Values that assignment must overwrite; without them the checks below could pass on leftovers.
  shared->Tag = 99;
  shared->VertexColor = 0xFFFFFF;
  int32_t count = 0;
  std::vector<int32_t> counts;
  AssignPointsToSpheres(ex, &m.Vertices, count, counts, 0.5f);
  EXPECT_EQ(shared->Tag, -1);
  EXPECT_EQ(shared->VertexColor, 0u);
  // Strictly less, because the shared point is left out of the count.
  EXPECT_LT(count, int32_t(m.Vertices.Count));
}

TEST(SphereExtraction, TooFewPointsAndEmptyAssignment) {
  std::mt19937 rng(1);
  TSysModel m;
  // All points lie on one sphere, so only their number can keep it from being found.
  AddSpherePoints(m, {0, 0, 0}, 5.0f, 499, 0.01f, rng);
  TewSphereExtraction ex(&m);
  ex.Extract();
  EXPECT_TRUE(ex.Spheres.empty());

  TSysVertexList empty;
  int32_t count = 0;
  std::vector<int32_t> counts;
  try {
    AssignPointsToSpheres(ex, &empty, count, counts, 0.5f);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "No points in the spheres.");
  }
  EXPECT_THROW(AssignPointsToSpheres(ex, nullptr, count, counts, 0.5f), Exception);
}

TEST(SphereExtraction, RefineSphereFitsNoisyPoints) {
  std::mt19937 rng(2);
  TSysModel m;
  AddSpherePoints(m, {1, 2, 3}, 7.0f, 800, 0.05f, rng);
  TewSpherePointList points;
  for (TSysVertex* v : m.Vertices) points.push_back(v);
  TewSphereExtraction ex(&m);
  // The guess is off by 0.2 to 0.3 in each coordinate and in the radius; RefineSphere overwrites
  // both variables with the fit.
  TVector3f c{1.3f, 1.8f, 3.2f};
  float r = 6.7f;
  const double e = ex.RefineSphere(points, c, r);
  EXPECT_LT(VectorLength3f(c - TVector3f{1, 2, 3}), 0.01f);
  EXPECT_NEAR(r, 7.0f, 0.01f);
  EXPECT_LT(e, 0.05 * 0.05);
}
