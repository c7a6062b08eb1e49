// The offset chain: the surface is rebuilt from thinned points even at a
// zero offset, a uniform offset moves it outwards by the distance, the
// output alone serves as input, and a missing model fails with the step.
#include <gtest/gtest.h>

#include <cmath>

#include "editing/OperationFixtures.h"
#include "meshops/wyOffsetComponentA.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// The mean and the largest deviation of the vertices' distances from the
// origin.
void RadiusStats(TSysModel& m, double& mean, double& spread) {
  double sum = 0, lo = 1e9, hi = -1e9;
  for (TSysVertex* v : m.Vertices) {
    const double r = std::sqrt(v->X * v->X + v->Y * v->Y + v->Z * v->Z);
    sum += r;
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  mean = sum / m.Vertices.Count;
  spread = hi - lo;
}

}  // namespace

TEST(OffsetChainComponentTest, UniformOffsetAndTheOutputAsItsOwnInput) {
  TSysModel sphere;
  opfix::MakeNoisySphere(sphere, 48, 24, 10.0f, 0.0f);
  struct TCase {
    float Offset;
    bool UseInput;
  } cases[] = {{1.0f, true}, {0.0f, false}};
  double means[2] = {};
  for (int i = 0; i < 2; ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.Offset);
    TSysModel out;
    if (!c.UseInput) out.Assign(sphere);
    TwyOffsetComponentA chain;
    chain.IModel = c.UseInput ? &sphere : nullptr;
    chain.OModel = &out;
    chain.Offset = c.Offset;
    chain.TrianglesAfter = 1500;
    chain.CloseHoles = true;
    ASSERT_EQ(chain.Execute(), 0) << chain.MessageText;
    EXPECT_EQ(chain.IModel, c.UseInput ? &sphere : nullptr);
    // A new mesh, not the old one moved.
    EXPECT_NE(out.Vertices.Count, sphere.Vertices.Count);
    EXPECT_GT(out.Facets.Count, 1000);
    double spread = 0;
    RadiusStats(out, means[i], spread);
    // The new points lie on the old facets' chords and are smoothed
    // towards them, a little inside the vertices' sphere.
    EXPECT_NEAR(means[i], 10.0 + c.Offset, 0.15);
    EXPECT_LT(spread, 0.3);
  }
  EXPECT_NEAR(means[0] - means[1], 1.0, 0.05);
}

TEST(OffsetChainComponentTest, HalvingTheBudgetWidensTheSpacingBySqrtTwo) {
  TSysModel sphere;
  opfix::MakeNoisySphere(sphere, 48, 24, 10.0f, 0.0f);
  float spacing[2] = {};
  for (int i = 0; i < 2; ++i) {
    TSysModel out;
    TwyOffsetComponentA chain;
    chain.IModel = &sphere;
    chain.OModel = &out;
    chain.Smoothing = false;
    chain.TrianglesAfter = i == 0 ? 2000 : 1000;
    ASSERT_EQ(chain.Execute(), 0) << chain.MessageText;
    spacing[i] = chain.PointDistance;
  }
  EXPECT_NEAR(spacing[1] / spacing[0], std::sqrt(2.0f), 1e-4);
}

TEST(OffsetChainComponentTest, WithoutAnyModelTheOffsetStepFails) {
  TwyOffsetComponentA chain;
  EXPECT_EQ(chain.Execute(), -1);
  EXPECT_EQ(chain.MessageText, "cannot rebuild kuOffsetComponentA1");
}
