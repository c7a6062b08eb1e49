#include "scanproc/registration/puMixedRegisterComponentA.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bench/ImpressionShape.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puUtilUnit.h"
#include "scanproc/registration/RegistrationFixtures.h"

namespace {

// The output holds Input moved by Matrix.
void ExpectMovedBy(const TSysModel& output, const TSysModel& input, const TMatrix4x4f& m) {
  ASSERT_EQ(output.Vertices.Count, input.Vertices.Count);
  const TSysVertex* o = output.Vertices.First;
  for (const TSysVertex* v : input.Vertices) {
    const TVector3f p = PointTransform4x4f(v->Position(), m);
    ASSERT_NEAR(VectorDistance3f(o->Position(), p), 0, 1e-4);
    o = o->Next;
  }
}

TEST(TpuMixedRegisterComponentA, RefusesWithoutOutputOrTemplate) {
  TSysModel input, output, templ;
  input.AddVertex({1, 2, 3});
  struct TCase {
    TSysModel *Output, *Template;
  };
  for (const TCase t : {TCase{nullptr, &templ}, TCase{&output, nullptr}}) {
    TpuMixedRegisterComponentA c;
    c.IModel = &input;
    c.OModel = t.Output;
    c.TemplateModel = t.Template;
    EXPECT_EQ(c.Execute(), -1);
    EXPECT_EQ(c.MessageText, "OModel = nil, OR missing template");
  }
  // The copy into the output comes first.
  EXPECT_EQ(output.Vertices.Count, 1);
}

class TpuMixedRegisterComponentARBF : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two scanned impressions: open at their wide end, the input turned
    // about the impression's axis and moved.
    benchscan::MakeImpression(templ, 40, 48, true);
    input.Assign(templ);
    pose = regtest::RigidTransform({1, 0.2f, 0}, 50, {1, -2, 1});
    regtest::MoveWithNoise(input, pose, 0);
  }
  TSysModel templ, input;
  TMatrix4x4f pose{};
};

TEST_F(TpuMixedRegisterComponentARBF, CutsWhereNoNormalIsGivenAndKeepsTheNormals) {
  const TVector3f given = VectorNormalize3f(VectorRotate4x4f({1, 0, 0}, pose));
  struct TCase {
    TVector3f Source;
    TRegisterTransformType Type;
  };
  // The second kind lies above the RBF kinds: it takes the same path.
  for (const TCase t : {TCase{{0, 0, 0}, trtRBFStandard}, TCase{given, trtICP}}) {
    SCOPED_TRACE(int(t.Type));
    TSysModel output;
    TpuMixedRegisterComponentA c;
    c.IModel = &input;
    c.OModel = &output;
    c.TemplateModel = &templ;
    c.TransformType = t.Type;
    c.SourcePlaneNormal = t.Source;
    const int32_t templateFacets = templ.Facets.Count;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    // The template's opening faces +X; its cut normal is found, the given
    // one kept as it was.
    EXPECT_GT(c.DestinationPlaneNormal.X, 0.95f);
    if (VectorLength3f(t.Source) > 0)
      EXPECT_EQ(VectorDistance3f(c.SourcePlaneNormal, given), 0);
    else
      EXPECT_GT(VectorDot3f(c.SourcePlaneNormal, given), 0.95f);
    // The output is the input moved by Matrix, which undoes the pose; the
    // template is not cut itself.
    ExpectMovedBy(output, input, c.Matrix);
    const regtest::TPoseError e = regtest::PoseError(c.Matrix, regtest::RigidInverse(pose));
    EXPECT_LT(e.Degrees, 5);
    EXPECT_LT(e.Shift, 1);
    EXPECT_GT(c.Error, 0);
    EXPECT_EQ(templ.Facets.Count, templateFacets);
    EXPECT_EQ(templ.Boundaries.Count, 0);
    // Run again: the normals found are the axes now, nothing is cut again.
    const TVector3f source = c.SourcePlaneNormal, destination = c.DestinationPlaneNormal;
    ASSERT_EQ(c.Execute(), 0);
    EXPECT_EQ(VectorDistance3f(c.SourcePlaneNormal, source), 0);
    EXPECT_EQ(VectorDistance3f(c.DestinationPlaneNormal, destination), 0);
  }
}

TEST(TpuMixedRegisterComponentA, ClosedModelsHaveNoCutAndNoTiltLimit) {
  // Without an opening the cuts find no plane: the normals stay zero, and
  // with no axis the tilt limit does not hold back a pose whose axis is
  // turned by 90 degrees.
  TSysModel templ, input, output;
  benchscan::MakeImpression(templ);
  input.Assign(templ);
  const TMatrix4x4f pose = regtest::RigidTransform({0, 0, 1}, 90, {0, 0, 0});
  regtest::MoveWithNoise(input, pose, 0);
  TpuMixedRegisterComponentA c;
  c.IModel = &input;
  c.OModel = &output;
  c.TemplateModel = &templ;
  c.TransformType = trtRBFStandard;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(VectorLength3f(c.SourcePlaneNormal), 0);
  EXPECT_EQ(VectorLength3f(c.DestinationPlaneNormal), 0);
  EXPECT_LT(regtest::PoseError(c.Matrix, regtest::RigidInverse(pose)).Degrees, 5);
  ExpectMovedBy(output, input, c.Matrix);
}

TEST(TpuMixedRegisterComponentA, PointMatchingMovesTheSourcePointWithTheModel) {
  TSysModel templ, input, output;
  regtest::MakeTorus(templ, 160, 64, true);
  regtest::MakeTorus(input, 160, 64, true);
  const TMatrix4x4f pose = regtest::RigidTransform({0, 1, 1}, 10, {0, 2, -1});
  regtest::MoveWithNoise(input, regtest::RigidInverse(pose), 0);
  TSysVertex *picked = input.Vertices.First, *target = templ.Vertices.First;
  for (int i = 0; i < 3000; ++i) picked = picked->Next, target = target->Next;
  TpuMixedRegisterComponentA c;
  c.IModel = &input;
  c.OModel = &output;
  c.TemplateModel = &templ;
  c.SourcePoint = picked->Position();
  c.DestinationPoint = target->Position();
  c.ICPLoops = 10;
  c.DrawSteps = false;
  const TVector3f before = c.SourcePoint;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_LT(regtest::PoseError(c.Matrix, pose).Degrees, 0.2);
  EXPECT_EQ(VectorDistance3f(c.SourcePoint, PointTransform4x4f(before, c.Matrix)), 0);
  EXPECT_LT(VectorDistance3f(c.SourcePoint, c.DestinationPoint), 0.05);
  ExpectMovedBy(output, input, c.Matrix);
  // The match vectors of the last matching, copied into a list that held others.
  ASSERT_FALSE(c.MatchVectors.empty());
  std::vector<std::unique_ptr<TpuVector>> list;
  list.push_back(std::make_unique<TpuVector>(TVector3f{9, 9, 9}, TVector3f{9, 9, 9}));
  c.CopyMatchVectors(list);
  ASSERT_EQ(list.size(), c.MatchVectors.size());
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_NE(list[i].get(), c.MatchVectors[i].get());
    EXPECT_EQ(VectorDistance3f(list[i]->FromPoint, c.MatchVectors[i]->FromPoint), 0);
    EXPECT_EQ(VectorDistance3f(list[i]->ToPoint, c.MatchVectors[i]->ToPoint), 0);
  }
}

}  // namespace
