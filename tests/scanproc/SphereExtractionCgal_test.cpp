// The sphere extraction beside CGAL's efficient RANSAC on the same gauge.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "foundation/math/wyMath3DUnit.h"
#include "scanproc/CgalSpheres.h"
#include "scanproc/SphereFixtures.h"
#include "scanproc/quality/ewCylinderExtractionUnit.h"

TEST(SphereExtractionCgal, SameSpheresAsEfficientRansac) {
  std::mt19937 rng(7);
  TSysModel m;
  const TVector3f centres[2] = {{-20, 0, 0}, {20, 5, -3}};
  const float radii[2] = {10.0f, 8.0f};
  for (int k = 0; k < 2; ++k) spherefix::AddSpherePoints(m, centres[k], radii[k], 600, 0.05f, rng);
  spherefix::AddScattered(m, 300, 40.0f, rng);

  // CGAL needs normals: the true radial ones for the sphere points (which
  // gives it the centres almost exactly), random ones for the rest.
  std::vector<cgalspheres::TPointWithNormal> points;
  std::normal_distribution<double> g(0, 1);
  int i = 0;
  for (const TSysVertex* v : m.Vertices) {
    TVector3f n{float(g(rng)), float(g(rng)), float(g(rng))};
    if (i < 1200) n = VectorSub3f(v->Position(), centres[i / 600]);
    n = VectorNormalize3f(n);
    points.push_back({{v->X, v->Y, v->Z}, {n.X, n.Y, n.Z}});
    ++i;
  }
  CGAL::Random cgalRandom(3);
  CGAL::get_default_random() = cgalRandom;
  const auto theirs = cgalspheres::Detect(points, 0.1, 3.0, 500);
  ASSERT_EQ(theirs.size(), 2u);

  TewSphereExtraction ours(&m);
  ours.Random.seed(11);
  ours.Extract();
  ASSERT_EQ(ours.Spheres.size(), 2u);
  for (const auto& t : theirs) {
    const TVector3f c{float(t.X), float(t.Y), float(t.Z)};
    const TewSphere* match = nullptr;
    for (const auto& s : ours.Spheres)
      if (VectorLength3f(VectorSub3f(s->Centre, c)) < 1) match = s.get();
    ASSERT_TRUE(match);
    EXPECT_LT(VectorLength3f(VectorSub3f(match->Centre, c)), 0.02f);
    // CGAL keeps the radius of its best candidate, which the refit of ours
    // improves on: ours is to be no farther from the true radius.
    const size_t k = VectorLength3f(VectorSub3f(c, centres[0])) < 1 ? 0 : 1;
    EXPECT_NEAR(match->Radius, radii[k], 0.02);
    EXPECT_LE(std::fabs(match->Radius - radii[k]), std::fabs(t.Radius - radii[k]) + 1e-3);
  }
}
