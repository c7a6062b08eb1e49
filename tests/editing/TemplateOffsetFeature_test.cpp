// The template-offset feature in its two registration modes: the template
// file registered by its splines (then decimated and refined to the target),
// and the reference and canal registration followed by the post-processing;
// and how each fails.

#include <gtest/gtest.h>

#include <string>

#include "editing/OTemplateOffsetFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"
#include "scanproc/registration/EarReferenceFixtures.h"
#include "scanproc/registration/RegisterTemplateBySplinesUnit.h"
#include "scanproc/registration/RegistrationFixtures.h"
#include "scanproc/registration/TemplateFixtures.h"
#include "support/TempDir.h"

namespace {

// Registers scans that were moved by a known rigid pose and checks that the feature finds the
// inverse of that pose, then checks facet counts and splines of the offset result. TOffsetRun ties
// a scan and an output to one feature; the feature is its last member, so it is destroyed before
// the models it was given. The file names set on the feature choose the way: a template file gives
// mode 2, a reference with a canal file gives mode 1. Files, scan and settings must be ready
// before Rebuild.
struct TOffsetRun {
  TSysModel scan, output;
  TOTemplateOffsetFeature feature;
  TOffsetRun() {
    feature.SetInputModel(&scan);
    feature.SetOutputModel(&output);
    feature.EarSide = haSide_Left;
  }
};

class TemplateFileMode : public ::testing::Test {
 protected:
  // The template is written to disk because the feature takes it by file name. The mode is
  // asserted here since a fatal failure in SetUp keeps the test body from running.
  void SetUp() override {
    templtest::MakeTemplate(templ);
    file = dir.File("template.wrl");
    templ.SaveToVRML(file, "Template", 0, 100, nullptr);
    templtest::MakeScan(run.scan, pose);
    run.feature.SetTemplateFileName(file);
    ASSERT_EQ(run.feature.GetMode(), 2);
  }
  TTempDir dir;
  TSysModel templ;
  std::string file;
  // The scan is placed with this pose, so a correct registration is its inverse.
  const TMatrix4x4f pose = regtest::RigidTransform({0.3f, 1, 0.2f}, 10, {3, 0, 0});
  TOffsetRun run;
};

TEST_F(TemplateFileMode, RegistersTheTemplateAndComesBackToAboutTheTarget) {
  // One refinement splits a facet in four, so a target of 2000 means decimating to about 500
  // first: 4 * 500 = 2000.
  run.feature.ReductionValue = 2000;
  run.feature.Rebuild();
  ASSERT_TRUE(run.feature.GetRebuildSucceeded());
  EXPECT_EQ(run.feature.Result, 0);
  // The registration carries the scan into the template's frame.
  const regtest::TPoseError e = regtest::PoseError(run.feature.TemplateRegistration[0], regtest::RigidInverse(pose));
  EXPECT_LT(e.Degrees, 1);
  EXPECT_LT(e.Shift, 0.2);
  // This mode registers in a single step, which leaves the second matrix at identity.
  EXPECT_TRUE(MatrixEquals4x4f(run.feature.TemplateRegistration[1], IdentityMatrix4x4f));
  // A quarter of the target refined once: at most the target, not far below.
  EXPECT_LE(run.output.Facets.Count, 2000);
  EXPECT_GT(run.output.Facets.Count, 1600);
  // The scan has no splines of its own, so this one was brought in by the template; the splines
  // arrive hidden.
  EXPECT_NE(run.output.Splines->FindByName("CenterLineDot"), nullptr);
  EXPECT_FALSE(run.output.Splines->Visible);
  // The input is not touched.
  EXPECT_EQ(run.scan.Splines->SplineCount, 0);
}

TEST_F(TemplateFileMode, NoReductionDecimatesToTheCurrentCountBeforeRefining) {
  run.feature.Rebuild();
  ASSERT_TRUE(run.feature.GetRebuildSucceeded());
  // Nothing was decimated, and refining split every facet in four.
  TSysModel offsetOnly;
  // The registration is repeated on a separate copy of the scan to learn the facet count before
  // refining, which the feature's output no longer shows.
  offsetOnly.Assign(run.scan);
  TMatrix4x4f m{};
  RegisterTemplateBySplines(offsetOnly, file, false, 0, nullptr, 0, 100, m);
  EXPECT_EQ(run.output.Facets.Count, 4 * offsetOnly.Facets.Count);
}

TEST_F(TemplateFileMode, AMissingTemplateSplineFailsTheRebuildWithItsMessage) {
  // The sink is declared before the scope that installs it, so it is still alive when the scope
  // ends.
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TSysSpline* cut = templ.Splines->FindByName("RegisterCutBottom");
  // The spline leaves the list before it is freed, so that saving the template does not walk over
  // a dead entry.
  templ.Splines->Remove(cut);
  TSysSpline::FreeSpline(cut);
  // The file is overwritten under the name the feature already holds, so the rebuild has to read
  // it afresh to notice the missing spline.
  templ.SaveToVRML(file, "Template", 0, 100, nullptr);
  run.feature.Rebuild();
  EXPECT_FALSE(run.feature.GetRebuildSucceeded());
  EXPECT_EQ(run.feature.Result, -1);
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_EQ(sink.LastText(),
            "Unable to offset the model: Template Spline RegisterCutBottom was not found on template model");
}

TEST(TemplateOffsetFeature, ReferenceAndCanalRegistrationOffsetsWithinTheBudgetAndCarriesTheSplines) {
  TTempDir dir;
  const std::string reference = dir.File("reference.wrl"), canal = dir.File("canal.stl");
  eartest::WriteReferences(reference, canal);
  const TMatrix4x4f pose = regtest::RigidTransform({0.2f, 0.5f, 1}, 8, {2, -1, 1});
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right ? "right ear" : "left ear");
    // A new run for each ear keeps registration results and output of the left side out of the
    // right one.
    TOffsetRun run;
    eartest::MakeScan(run.scan, right, pose);
    run.feature.EarSide = right ? haSide_Right : haSide_Left;
    run.feature.SetReferenceModel(reference);
    run.feature.SetCanalModel(canal);
    ASSERT_EQ(run.feature.GetMode(), 1);
    // The cut is computed from the same side and pose as the scan, so its axis and rim point are
    // in the scan's coordinates.
    const eartest::TScanCut cut = eartest::ScanCut(right, pose);
    run.feature.CutNormal = cut.Axis;
    run.feature.CutPoint = cut.RimPoint;
    run.feature.CutDirection = cut.Axis;
    run.feature.OffsetValue = 0.3f;
    run.feature.ReductionValue = 3000;
    run.feature.Rebuild();
    ASSERT_TRUE(run.feature.GetRebuildSucceeded());
    EXPECT_EQ(run.feature.Result, 0);
    // Registration takes two steps here, and only their product, the second on the left, undoes
    // the pose.
    const TMatrix4x4f total =
        MatrixMultiply4x4f(run.feature.TemplateRegistration[1], run.feature.TemplateRegistration[0]);
    EXPECT_LT(regtest::PoseError(total, regtest::RigidInverse(pose)).Degrees, 1.5);
    // An identity would mean that the second step changed nothing, as in the template-file mode.
    EXPECT_FALSE(MatrixEquals4x4f(run.feature.TemplateRegistration[1], IdentityMatrix4x4f));
    // The lower bound rules out a result that meets the budget of 3000 merely by having lost most
    // of its surface.
    EXPECT_GT(run.output.Facets.Count, 1000);
    EXPECT_LE(run.output.Facets.Count, 3000);
    // The reference's splines came along.
    EXPECT_NE(run.output.Splines->FindByName("Ring"), nullptr);
  }
}

}  // namespace
