#include "scanproc/registration/puRegisterComponentA.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanproc/registration/RegistrationFixtures.h"

namespace {

using regtest::kPi;

// The angle of a sweep entry, from its matrix (a turn about -Z by minus the angle).
double SweepDegrees(const TMatrix4x4f& r) {
  double a = std::atan2(double(r[1].X), double(r[0].X)) * 180 / kPi;
  return a < -1e-3 ? a + 360 : a;
}

// Sets up R to move Moving onto Fixed into Out, from the same spot (vertex
// number K, away from the borders) picked on both.
void PickSameSpot(TpuRegisterComponentA& r, TSysModel& moving, TSysModel& fixed, TSysModel& out, int k,
                  TSysVertex*& picked, TSysVertex*& target) {
  picked = moving.Vertices.First;
  target = fixed.Vertices.First;
  for (int i = 0; i < k; ++i) {
    picked = picked->Next;
    target = target->Next;
  }
  r.IModel = &moving;
  r.OModel = &out;
  r.DestinationModel = &fixed;
  r.SourcePoint = picked->Position();
  r.DestinationPoint = target->Position();
}

TEST(TpuRegisterComponentA, RotationTableOfTheSweep) {
  TpuRegisterComponentA c;
  EXPECT_EQ(c.BuildRotationTable(), 11);
  ASSERT_EQ(c.Rotations.size(), 16u);
  for (int s = 0; s < 12; ++s) EXPECT_NEAR(SweepDegrees(c.Rotations[s]), s * 30.0, 1e-4) << s;
  c.AngleStep = 25;
  EXPECT_EQ(c.BuildRotationTable(), 13);
  for (int s = 0; s < 14; ++s) EXPECT_NEAR(SweepDegrees(c.Rotations[s]), s * 180.0 / 7, 1e-4) << s;
}

TEST(TpuRegisterComponentA, TrackBestTrialPointsRefinementsAtBestAndSecond) {
  TpuRegisterComponentA c;
  c.BuildRotationTable();
  const TMatrix4x4f t = IdentityMatrix4x4f;
  c.TrackBestTrial(2, 5.0, t);   // best at 60
  c.TrackBestTrial(7, 3.0, t);   // new best at 210, 60 becomes second
  c.TrackBestTrial(4, 4.0, t);   // second at 120, replacing 60
  c.TrackBestTrial(9, 4.0, t);   // equal to the second best: nothing
  c.TrackBestTrial(13, 1.0, t);  // a refinement trial: best, slots unchanged
  EXPECT_NEAR(SweepDegrees(c.Rotations[12]), 132, 1e-3);
  EXPECT_NEAR(SweepDegrees(c.Rotations[13]), 108, 1e-3);
  EXPECT_NEAR(SweepDegrees(c.Rotations[14]), 222, 1e-3);
  EXPECT_NEAR(SweepDegrees(c.Rotations[15]), 198, 1e-3);
  EXPECT_EQ(c.BestError, 1.0);
  EXPECT_EQ(c.SecondError, 3.0);
}

TEST(TpuRegisterComponentA, RecoversKnownPosesFromPickedPoints) {
  TSysModel fixed;
  regtest::MakeTorus(fixed, 160, 64, true);
  for (double noise : {0.0, 0.02})
    for (const regtest::TPoseCase& c : regtest::kPoseCases) {
      const TMatrix4x4f pose = regtest::RigidTransform(c.Axis, c.Degrees, c.Shift);
      TSysModel moving;
      regtest::MakeTorus(moving, 160, 64, true);
      regtest::MoveWithNoise(moving, regtest::RigidInverse(pose), noise);
      TSysModel out;
      TpuRegisterComponentA r;
      TSysVertex *picked, *target;
      PickSameSpot(r, moving, fixed, out, 3000, picked, target);
      // The whole model in the rough stage: a patch of the tube turned half
      // round its normal looks much like itself.
      r.Radius = 0;
      r.Iterations = 40;
      ASSERT_EQ(r.Execute(), 0) << r.MessageText;
      const regtest::TPoseError e = regtest::PoseError(r.Matrix, pose);
      EXPECT_LT(e.Degrees, regtest::DegreeTolerance(noise)) << c.Degrees << " deg, noise " << noise;
      EXPECT_LT(e.Shift, regtest::ShiftTolerance(noise)) << c.Degrees << " deg, noise " << noise;
      // The output was moved onto the destination, the input kept.
      const TVector3f moved = PointTransform4x4f(picked->Position(), r.Matrix);
      EXPECT_NEAR(VectorDistance3f(out.Vertices.First->Position(),
                                   PointTransform4x4f(moving.Vertices.First->Position(), r.Matrix)),
                  0, 1e-3);
      EXPECT_LT(VectorDistance3f(moved, target->Position()), 0.1);
    }
}

TEST(TpuRegisterComponentA, WithoutPickedPointsStartsFromIdentity) {
  TSysModel fixed, moving, out;
  regtest::MakeTorus(fixed, 80, 32, true);
  regtest::MakeTorus(moving, 80, 32, true);
  TpuRegisterComponentA r;
  r.IModel = &moving;
  r.OModel = &out;
  r.DestinationModel = &fixed;
  r.SourcePoint = {0, 0, 0};
  r.DestinationPoint = {5, 5, 5};
  r.Iterations = 0;
  int steps = 0;
  r.DrawSteps = true;
  r.OnStep = [&] { ++steps; };
  ASSERT_EQ(r.Execute(), 0);
  EXPECT_EQ(steps, 0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(r.Matrix[i][j], IdentityMatrix4x4f[i][j]);
  EXPECT_EQ(out.Vertices.Count, moving.Vertices.Count);
  EXPECT_EQ(out.Vertices.First->X, moving.Vertices.First->X);
}

TEST(TpuRegisterComponentA, FailureTexts) {
  TSysModel a, cloud;
  regtest::MakeTorus(a, 20, 10);
  cloud.AddVertex({1, 2, 3});
  TpuRegisterComponentA r;
  r.OModel = &a;
  EXPECT_EQ(r.Execute(), -1);
  EXPECT_EQ(r.MessageText, "OModel = nil, OR DModel=nil");
  r.DestinationModel = &a;
  r.IModel = &cloud;
  EXPECT_EQ(r.Execute(), 1);
  EXPECT_EQ(r.MessageText, "cannot operate on point clouds");
}

}  // namespace

namespace {

TEST(TpuRegisterComponentA, DrawsOnlyRefinementTrialsAndFinePasses) {
  TSysModel fixed, moving, out;
  regtest::MakeTorus(fixed, 80, 32, true);
  regtest::MakeTorus(moving, 80, 32, true);
  regtest::MoveWithNoise(moving, regtest::RigidTransform({1, 0, 0}, 3, {0.5f, 0, 0}), 0);
  for (int32_t passes : {0, 3}) {
    TpuRegisterComponentA r;
    TSysVertex *picked, *target;
    PickSameSpot(r, moving, fixed, out, 500, picked, target);
    r.Iterations = passes;
    r.DrawSteps = true;
    int steps = 0;
    r.OnStep = [&] { ++steps; };
    ASSERT_EQ(r.Execute(), 0) << r.MessageText;
    EXPECT_EQ(steps, 4 + passes);
    // The output shows the result, the input stays where it was.
    EXPECT_NEAR(VectorDistance3f(out.Vertices.First->Position(),
                                 PointTransform4x4f(moving.Vertices.First->Position(), r.Matrix)),
                0, 1e-3);
  }
}

}  // namespace
