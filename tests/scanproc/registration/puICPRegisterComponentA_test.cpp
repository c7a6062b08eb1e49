#include "scanproc/registration/puICPRegisterComponentA.h"

#include <gtest/gtest.h>

#include "model/core/kuSysCoreUnit.h"
#include "scanproc/registration/RegistrationFixtures.h"

namespace {

using regtest::MakeTorus;
using regtest::MoveWithNoise;
using regtest::PoseError;
using regtest::RigidInverse;
using regtest::RigidTransform;

TEST(TpuICPRegisterComponentA, RecoversKnownPoses) {
  TSysModel fixed;
  MakeTorus(fixed, 160, 64, true);
  for (double noise : {0.0, 0.02})
    for (const regtest::TPoseCase& c : regtest::kPoseCases) {
      const TMatrix4x4f pose = RigidTransform(c.Axis, c.Degrees, c.Shift);
      TSysModel moving;
      MakeTorus(moving, 160, 64, true);
      MoveWithNoise(moving, RigidInverse(pose), noise);
      TSysModel out;
      TpuICPRegisterComponentA icp;
      icp.IModel = &moving;
      icp.OModel = &out;
      icp.DestinationModel = &fixed;
      icp.Iterations = 40;
      ASSERT_EQ(icp.Execute(), 0) << icp.MessageText;
      const regtest::TPoseError e = PoseError(icp.Matrix, pose);
      EXPECT_LT(e.Degrees, regtest::DegreeTolerance(noise)) << c.Degrees << " deg, noise " << noise;
      EXPECT_LT(e.Shift, regtest::ShiftTolerance(noise)) << c.Degrees << " deg, noise " << noise;
    }
}

}  // namespace
