// The warp component's refusals, its display settings and the affine fit of
// an exact map; the warp against numpy runs in the feature's tests.

#include "meshops/puWarpComponentA.h"

#include <gtest/gtest.h>

#include "HoleFixtures.h"
#include "model/core/kuSysCoreUnit.h"

// Runs the warp through its public fields, then checks the affine fit by itself. Models and the
// pair count are set before Execute, and the outcome is read back from the return code,
// MessageText and MorphReady. The fit is static, so its test needs only two matching point arrays.
TEST(TpuWarpComponentA, RefusalsAndDisplaySettings) {
  TSysModel sphere, cloud, empty, output;
  holefix::MakeRoundSphere(sphere, 1, 10.0f);
  cloud.AddVertex({1, 2, 3});
  const struct {
    const char* What;
    TSysModel* Output;
    TSysModel* Target;
    int32_t Result;
    const char* Message;
  } cases[] = {
      {"no output", nullptr, &sphere, -1, "OModel = nil, OR DModel=nil"},
      {"no target", &output, nullptr, -1, "OModel = nil, OR DModel=nil"},
      {"a point cloud to warp", &cloud, &sphere, 1, "cannot operate on point clouds"},
      {"a target without vertices", &output, &empty, 1, "cannot operate on point clouds"},
  };
  for (const auto& c : cases) {
    // Refilled with facets so that the last case can be refused only for its empty target.
    output.Assign(sphere);
    TpuWarpComponentA warp;
    warp.OModel = c.Output;
    warp.TargetModel = c.Target;
    EXPECT_EQ(warp.Execute(), c.Result) << c.What;
    EXPECT_EQ(warp.MessageText, c.Message) << c.What;
    EXPECT_FALSE(warp.MorphReady) << c.What;
  }
  // Fewer than four pairs: the input's copy, shown with its edges over the
  // see-through target.
  TSysModel target;
  // A separate copy, since the run changes the target's transparency and the sphere is also the
  // input.
  target.Assign(sphere);
  TpuWarpComponentA warp;
  warp.IModel = &sphere;
  warp.OModel = &output;
  warp.TargetModel = &target;
  warp.GuideCount = 3;
  EXPECT_EQ(warp.Execute(), 0);
  EXPECT_EQ(output.Vertices.Count, sphere.Vertices.Count);
  EXPECT_EQ(output.DisplayFlags & 2, 2);
  EXPECT_EQ(target.TransparencyLevel, 120);
  EXPECT_FALSE(warp.MorphReady);
}

TEST(TpuWarpComponentA, AnExactMapIsFoundAgainAndASingularSetRaises) {
  // x' = 2x + z + 1, y' = y - 3, z' = -x + 0.5z.
  const auto map = [](const TVector3f& p) { return TVector3f{2 * p.X + p.Z + 1, p.Y - 3, -p.X + 0.5f * p.Z}; };
  // The first four points are not coplanar and settle all twelve coefficients; the fifth, mapped
  // to (4, 0, -2.5), agrees with them.
  const TVector3f sources[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 3, -1}};
  TVector3f targets[5];
  for (int i = 0; i < 5; ++i) targets[i] = map(sources[i]);
  const TMatrix4x4f t = TpuWarpComponentA::AffineFit(sources, targets, 5);
  // Each row yields one output coordinate, with the translation in W: row 0 reads 2x + z + 1.
  const float expected[4][4] = {{2, 0, 1, 1}, {0, 1, 0, -3}, {-1, 0, 0.5f, 0}, {0, 0, 0, 1}};
  for (int r = 0; r < 4; ++r) {
    EXPECT_NEAR(t[r].X, expected[r][0], 1e-5) << r;
    EXPECT_NEAR(t[r].Y, expected[r][1], 1e-5) << r;
    EXPECT_NEAR(t[r].Z, expected[r][2], 1e-5) << r;
    EXPECT_NEAR(t[r].W, expected[r][3], 1e-5) << r;
  }
  // Four pairs are enough by count, but all have z = 0, so nothing determines the z coefficients.
  const TVector3f flat[] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
  EXPECT_THROW(TpuWarpComponentA::AffineFit(flat, flat, 4), EZeroDivide);
}
