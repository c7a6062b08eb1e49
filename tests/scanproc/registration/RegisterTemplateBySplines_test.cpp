/*
 * Registers a deformed, moved scan to a template read from a VRML file, once with all design
 * splines present and once with a register cut removed. The first test measures how well the
 * returned matrix carries the original scan onto the template and which splines the scan ends up
 * with. The second pins down the error text and the state the scan is left in when the call
 * throws.
 */
#include "scanproc/registration/RegisterTemplateBySplinesUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "scanproc/registration/RegistrationFixtures.h"
#include "scanproc/registration/TemplateFixtures.h"
#include "support/TempDir.h"

namespace {

std::string SaveTemplate(const TTempDir& dir, TSysModel& templ) {
  const std::string file = dir.File("template.wrl");
  templ.SaveToVRML(file, "Template", 0, 100, nullptr);
  return file;
}

TEST(RegisterTemplateBySplines, RefinedTransformCarriesTheScanOntoTheTemplate) {
  TTempDir dir;
  TSysModel templ, scan, before;
  templtest::MakeTemplate(templ);
  const std::string file = SaveTemplate(dir, templ);
  // Taken before the call, so that the comparison at the end shows the template file was not
  // written again.
  const auto stamp = std::filesystem::last_write_time(file);
  const TMatrix4x4f pose = regtest::RigidTransform({0.3f, 1, 0.2f}, 10, {3, 0, 0});
  templtest::MakeScan(scan, pose);
  // The registration changes the scan itself, so the error is measured on a copy of its untouched
  // vertices.
  before.Assign(scan);
  TMatrix4x4f m{};
  RegisterTemplateBySplines(scan, file, false, 1000000, nullptr, 0, 100, m);

  double sum = 0;
  // The scan was made from the template vertex for vertex, so walking both lists in step pairs
  // each vertex with its true partner and needs no closest-point search.
  const TSysVertex* t = templ.Vertices.First;
  for (const TSysVertex* v : before.Vertices) {
    sum += std::pow(VectorDistance3f(PointTransform4x4f(v->Position(), m), t->Position()), 2);
    t = t->Next;
  }
  std::printf("scan onto template %.4f mm RMS\n", std::sqrt(sum / before.Vertices.Count));
  EXPECT_LT(std::sqrt(sum / before.Vertices.Count), 0.1);
  // The three design splines close the list, which ends hidden.
  ASSERT_GE(scan.Splines->SplineCount, 3);
  // Walked from the end, so the names appear in reverse: in the list CenterLineDot comes first and
  // RegisterCutBottom last.
  const TSysSpline* s = scan.Splines->LastSpline;
  for (const char* name : {"RegisterCutBottom", "RegisterCutTop", "CenterLineDot"}) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Name, name);
    s = s->PrevSpline;
  }
  EXPECT_FALSE(scan.Splines->Visible);
  EXPECT_GT(scan.Facets.Count, 0);
  EXPECT_EQ(std::filesystem::last_write_time(file), stamp);
}

TEST(RegisterTemplateBySplines, MissingRegisterCutFailsAfterTheCopy) {
  TTempDir dir;
  TSysModel templ, scan;
  templtest::MakeTemplate(templ);
  TSysSpline* cut = templ.Splines->FindByName("RegisterCutTop");
  // The spline is unlinked from the template's list before it is freed, and both happen before
  // saving, so the file lacks this cut.
  templ.Splines->Remove(cut);
  TSysSpline::FreeSpline(cut);
  const std::string file = SaveTemplate(dir, templ);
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
  // The call threw before the list was hidden, unlike in the successful run.
  EXPECT_TRUE(scan.Splines->Visible);
}

}  // namespace
