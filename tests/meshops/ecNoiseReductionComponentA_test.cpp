// Point-cloud noise reduction: small clusters removed or coloured, the
// least-squares leverage ratings (against a direct hat-matrix computation,
// and for the singular fits of one, two and collinear neighbours), and
// models with facets, which keep their vertices.

#include "meshops/ecNoiseReductionComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "meshops/PlaneFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"

namespace {

// A 10 x 10 patch, a pair of points and a single point, far apart.
void MakeCloudWithStrays(TSysModel& m) {
  planefix::MakePatch(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 10, 0.1f);
  m.AddVertex({5, 5, 5});
  m.AddVertex({5.1f, 5, 5});
  m.AddVertex({-5, 0, 0});
}

TEST(NoiseReduction, RegionGrowing) {
  struct TCase {
    int32_t ClusterSize;
    bool Remove;
    int32_t Left;
    int32_t Red;
  } cases[] = {{0, true, 103, 0}, {1, true, 103, 0}, {2, true, 102, 0}, {3, true, 100, 0}, {3, false, 103, 3}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(testing::Message() << t.ClusterSize << (t.Remove ? " removing" : " colouring"));
    TSysModel m;
    MakeCloudWithStrays(m);
    TecNoiseReductionComponentA c;
    c.NoiseReductionMethod = nrRegionGrow;
    c.MaxPointClusterDist = 0.15f;
    c.MaxNoiseClusterSize = t.ClusterSize;
    c.RemoveNoise = t.Remove;
    c.OModel = &m;
    TGauge gauge;
    c.ProgressGauge = &gauge;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_EQ(gauge.GetProgress(), 100);
    EXPECT_EQ(m.Vertices.Count, t.Left);
    int32_t red = 0;
    for (TSysVertex* v : m.Vertices) {
      red += v->VertexColor == 255 ? 1 : 0;
      EXPECT_TRUE(v->Tag == 100 || v->Tag == 2 || v->Tag == 1) << v->Tag;
    }
    EXPECT_EQ(red, t.Red);
    // A second run finds the same clusters.
    ASSERT_EQ(c.Execute(), 0);
    EXPECT_EQ(m.Vertices.Count, t.Left);
  }
}

// k * H_ii from the normal equations of z = a x + b y + c.
double DirectLeverage(const std::vector<TVector3f>& p, size_t i) {
  double m[3][3] = {};
  for (const TVector3f& q : p) {
    const double r[3] = {q.X, q.Y, 1};
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) m[a][b] += r[a] * r[b];
  }
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  double inv[3][3];
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      const int r0 = (b + 1) % 3, r1 = (b + 2) % 3, c0 = (a + 1) % 3, c1 = (a + 2) % 3;
      inv[a][b] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
    }
  const double r[3] = {p[i].X, p[i].Y, 1};
  double h = 0;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) h += r[a] * inv[a][b] * r[b];
  return double(p.size()) * h;
}

TEST(NoiseReduction, LeverageRatings) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<TVector3f> p;
  for (int k = 0; k < 12; ++k) p.push_back({u(rng), u(rng), u(rng)});
  for (size_t i = 0; i < p.size(); ++i)
    EXPECT_NEAR(PlaneFitLeverage(p.data(), int32_t(p.size()), int32_t(i)), DirectLeverage(p, i), 1e-6);
  // Singular fits: the leverage of the pseudo-inverse, within [0, k].
  const std::vector<TVector3f> one{{1, 2, 3}}, two{{0, 0, 0}, {1, 1, 0}},
      line{{0, 0, 0}, {1, 2, 0}, {2, 4, 1}, {3, 6, 0}, {4, 8, 2}};
  EXPECT_DOUBLE_EQ(PlaneFitLeverage(one.data(), 1, 0), 1);
  EXPECT_NEAR(PlaneFitLeverage(two.data(), 2, 1), 2, 1e-9);
  // A line fit through five evenly spaced points: 1 + 5 d^2 / sum d^2.
  EXPECT_NEAR(PlaneFitLeverage(line.data(), 5, 0), 1 + 5 * 4.0 / 10, 1e-9);
  EXPECT_NEAR(PlaneFitLeverage(line.data(), 5, 2), 1, 1e-9);
}

TEST(NoiseReduction, LeastSquaresRatesAndRemoves) {
  for (bool remove : {false, true}) {
    TSysModel m;
    MakeCloudWithStrays(m);
    TecNoiseReductionComponentA c;
    c.NoiseReductionMethod = nrLSE;
    c.LSENeighbourhoodRadius = 0.25f;
    c.LSEThreshold = 2.5f;
    c.RemoveNoise = remove;
    c.OModel = &m;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    int32_t high = 0;
    for (TSysVertex* v : m.Vertices) {
      EXPECT_GE(v->Value, 0);
      EXPECT_LE(v->Value, 21);
      high += v->Value > 2.5f ? 1 : 0;
    }
    // The patch's corners pull their fits hardest.
    if (remove)
      EXPECT_EQ(high, 0);
    else
      EXPECT_GE(high, 4);
    EXPECT_EQ(m.Vertices.Count < 103, remove);
  }
}

TEST(NoiseReduction, ModelWithFacetsKeepsItsVertices) {
  TSysModel m;
  meshfix::MakeSphere(m, 1);
  const int32_t vertices = m.Vertices.Count;
  TecNoiseReductionComponentA c;
  c.MaxPointClusterDist = 0.01f;
  c.MaxNoiseClusterSize = 5;
  c.RemoveNoise = true;
  c.OModel = &m;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "Noise can only be removed from a point cloud: the model has facets");
  EXPECT_EQ(m.Vertices.Count, vertices);
  // Colouring deletes nothing and runs.
  c.RemoveNoise = false;
  EXPECT_EQ(c.Execute(), 0);
  EXPECT_EQ(m.Vertices.Count, vertices);
  TecNoiseReductionComponentA none;
  EXPECT_EQ(none.Execute(), -1);
  EXPECT_EQ(none.MessageText, "OModel = nil");
}

}  // namespace
