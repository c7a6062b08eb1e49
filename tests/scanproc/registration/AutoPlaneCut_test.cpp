// The mixed registration without the editing features' automatic plane cut:
// a model it would cut at its opening makes it fail with the reason, and
// models whose cut-plane normals are given need no cut.

#include <gtest/gtest.h>

#include "bench/ImpressionShape.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanproc/registration/AutoPlaneCutUnit.h"
#include "scanproc/registration/puMixedRegisterComponentA.h"

namespace {

TEST(AutoPlaneCut, WithoutItTheRegistrationThatCutsFailsSayingSo) {
  RegisterAutoPlaneCut({});
  TSysModel templ, input, output;
  benchscan::MakeImpression(templ, 40, 48, true);
  input.Assign(templ);
  TpuMixedRegisterComponentA c;
  c.IModel = &input;
  c.OModel = &output;
  c.TemplateModel = &templ;
  c.TransformType = trtRBFStandard;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "No automatic plane cut is built in: the model cannot be cut at its opening");
  // Given normals: nothing to cut.
  c.SourcePlaneNormal = c.DestinationPlaneNormal = {0, 0, 1};
  EXPECT_EQ(c.Execute(), 0) << c.MessageText;
}

}  // namespace
