/*
 * Takes one registration operation through its exits and a single pass on a torus turned by 3
 * degrees and shifted by 0.5. The object is reused, so settings carry over from step to step and
 * their order matters.
 */
#include "scanproc/registration/ICPRegistrationOperation.h"

#include <gtest/gtest.h>

#include "model/core/kuSysCoreUnit.h"
#include "scanproc/registration/RegistrationFixtures.h"

namespace {

TEST(TICPRegistrationOperation, RegistersWithoutMovingTheOutput) {
  TSysModel fixed, moving, out;
  regtest::MakeTorus(fixed, 80, 32, true);
  regtest::MakeTorus(moving, 80, 32, true);
  regtest::MoveWithNoise(moving, regtest::RigidTransform({1, 0, 0}, 3, {0.5f, 0, 0}), 0);
  TICPRegistrationOperation op;
  op.ReferenceModel = &fixed;
  op.OModel = &out;
  op.ShowProgress = false;
  // Without input model nothing is computed.
  EXPECT_EQ(op.Execute(), 0);
  EXPECT_EQ(op.GetFinalError(), 0);

  // One pass is a translation step only.
  op.IModel = &moving;
  op.Iterations = 1;
  ASSERT_EQ(op.Execute(), 0);
  EXPECT_GE(op.GetFinalError(), 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(op.Matrix[i][j], i == j ? 1.0f : 0.0f);
  EXPECT_NE(op.Matrix[0].W, 0.0f);
  // The output keeps the moving model's coordinates; the motion found is reported in Matrix alone.
  EXPECT_EQ(out.Vertices.First->X, moving.Vertices.First->X);

  op.ReferenceModel = nullptr;
  EXPECT_EQ(op.Execute(), -1);
  EXPECT_FALSE(op.MessageText.empty());
  // ReferenceModel is still null, so this message shows that a missing OModel is reported first.
  op.OModel = nullptr;
  EXPECT_EQ(op.Execute(), -1);
  EXPECT_EQ(op.MessageText, "OModel = nil");
}

}  // namespace
