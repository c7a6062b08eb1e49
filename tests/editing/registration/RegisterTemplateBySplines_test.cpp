#include "scanproc/registration/RegisterTemplateBySplinesUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "scanproc/registration/RegistrationFixtures.h"
#include "scanproc/registration/TemplateFixtures.h"
#include "support/TempDir.h"

namespace {

// Keeps the range of positions it was set to.
class TRangeGauge : public TGauge {
 public:
  void SetProgress(int32_t value) override {
    Low = std::min(Low, value);
    High = std::max(High, value);
    TGauge::SetProgress(value);
  }
  int32_t Low = 1 << 30, High = -(1 << 30);
};

// The template, written to a file as the routine reads it.
class RegisterTemplateBySplinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    templtest::MakeTemplate(templ);
    Save();
  }
  void Save() {
    file = dir.File("template.wrl");
    templ.SaveToVRML(file, "Template", 0, 100, nullptr);
    stamp = std::filesystem::last_write_time(file);
  }
  TTempDir dir;
  TSysModel templ;
  std::string file;
  std::filesystem::file_time_type stamp;
};

TEST_F(RegisterTemplateBySplinesTest, RefinedTransformCarriesTheScanOntoTheTemplate) {
  TSysModel scan, before;
  const TMatrix4x4f pose = regtest::RigidTransform({0.3f, 1, 0.2f}, 10, {3, 0, 0});
  templtest::MakeScan(scan, pose);
  before.Assign(scan);
  TMatrix4x4f m{};
  RegisterTemplateBySplines(scan, file, false, 1000000, nullptr, 0, 100, m);

  // Against the scan's true pose, and against the template vertex for
  // vertex (which adds the deformation, up to 0.02 mm).
  const TMatrix4x4f truth = regtest::RigidInverse(pose);
  double sumPose = 0, sumTemplate = 0;
  const TSysVertex* t = templ.Vertices.First;
  for (const TSysVertex* v : before.Vertices) {
    const TVector3f p = PointTransform4x4f(v->Position(), m);
    sumPose += std::pow(VectorDistance3f(p, PointTransform4x4f(v->Position(), truth)), 2);
    sumTemplate += std::pow(VectorDistance3f(p, t->Position()), 2);
    t = t->Next;
  }
  const double n = before.Vertices.Count;
  // Measured: 0.033 mm from the pose, 0.024 mm from the template.
  EXPECT_LT(std::sqrt(sumPose / n), 0.05);
  EXPECT_LT(std::sqrt(sumTemplate / n), 0.05);
  // The three design splines close the list, which ends hidden.
  ASSERT_GE(scan.Splines->SplineCount, 3);
  const TSysSpline* s = scan.Splines->LastSpline;
  for (const char* name : {"RegisterCutBottom", "RegisterCutTop", "CenterLineDot"}) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Name, name);
    s = s->PrevSpline;
  }
  EXPECT_FALSE(scan.Splines->Visible);
  // A budget above the facet count does not reduce.
  EXPECT_GT(scan.Facets.Count, 2000);
  EXPECT_EQ(std::filesystem::last_write_time(file), stamp);
}

TEST_F(RegisterTemplateBySplinesTest, RightEarScanFitsTheMirroredTemplateWithinTheBudget) {
  TSysModel scan, before;
  const TMatrix4x4f pose = regtest::RigidTransform({1, 0.2f, 0.4f}, 6, {-2, 1, 0});
  templtest::MakeScan(scan, IdentityMatrix4x4f);
  MirrorModelX(scan);
  regtest::MoveWithNoise(scan, pose, 0);
  before.Assign(scan);
  TMatrix4x4f m{};
  TRangeGauge gauge;
  RegisterTemplateBySplines(scan, file, true, 1500, &gauge, 20, 60, m);
  EXPECT_EQ(gauge.Low, 20);
  EXPECT_EQ(gauge.High, 60);
  EXPECT_EQ(gauge.GetProgress(), 60);
  // M carries the scan onto the mirrored template: the template's vertices
  // mirrored, that is.
  double sum = 0;
  const TSysVertex* t = templ.Vertices.First;
  for (const TSysVertex* v : before.Vertices) {
    const TVector3f mirrored{-t->X, t->Y, t->Z};
    sum += std::pow(VectorDistance3f(PointTransform4x4f(v->Position(), m), mirrored), 2);
    t = t->Next;
  }
  EXPECT_LT(std::sqrt(sum / before.Vertices.Count), 0.05);
  EXPECT_LE(scan.Facets.Count, 1500);
  EXPECT_EQ(std::filesystem::last_write_time(file), stamp);
}

TEST_F(RegisterTemplateBySplinesTest, MissingRegisterCutFailsAfterTheCopy) {
  TSysModel scan;
  TSysSpline* cut = templ.Splines->FindByName("RegisterCutTop");
  templ.Splines->Remove(cut);
  TSysSpline::FreeSpline(cut);
  Save();
  templtest::MakeScan(scan, IdentityMatrix4x4f);
  TMatrix4x4f m{};
  try {
    RegisterTemplateBySplines(scan, file, false, 1000000, nullptr, 0, 100, m);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Template Spline RegisterCutTop was not found on template model");
  }
  // The template copy had already given the scan its splines.
  EXPECT_NE(scan.Splines->FindByName("CenterLineDot"), nullptr);
  EXPECT_TRUE(scan.Splines->Visible);
}

}  // namespace
