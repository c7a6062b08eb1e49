// The stress-loop pose generator, the collision unit and the native mesh
// library unit on the generated data.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/util/FileUtils.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/puMiscUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/puCollisionBaseComponentARecords.h"
#include "model/operations/zeVarOdiUnit.h"
#include "model/search/puUtilUnit.h"
#include "platform/Registry.h"
#include "selftest/SelfTestFixtures.h"
#include "selftest/TestSuiteCommandLine.h"
#include "selftest/TestSuiteDataUnit.h"
#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyTestCppLibUnit.h"
#include "selftest/lyUnitTestUnit.h"
#include "selftest/lyUtilUnit.h"
#include "selftest/puCollisionTestUnit.h"
#include "support/RunCommand.h"
#include "support/TestPaths.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// A closed box from (-1, 0, 0) to (1, 2, 1), twelve facets.
void StressLoopBox(TSysModel& m) {
  const float lo[3] = {-1, 0, 0}, hi[3] = {1, 2, 1};
  TSysVertex* v[8];
  for (int32_t i = 0; i < 8; ++i)
    v[i] = m.AddVertex({(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]});
  const int32_t f[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                            {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (const auto& c : f) m.AddFacet(v[c[0]], v[c[1]], v[c[2]]);
}

// The largest distance between the live model's vertices and Copy's moved
// by the generator's pose in doubles.
double StressLoopDrift(const lyTStressLoopTransform& loop, const TSysModel& live) {
  double worst = 0;
  const TSysVertex* a = loop.Copy->Vertices.First;
  const TSysVertex* b = live.Vertices.First;
  for (int32_t n = 0; n < live.Vertices.Count; ++n, a = a->Next, b = b->Next) {
    const double p[3] = {a->X, a->Y, a->Z}, q[3] = {b->X, b->Y, b->Z};
    for (int32_t r = 0; r < 3; ++r) {
      double x = loop.M->GetValue(r, 3);
      for (int32_t c = 0; c < 3; ++c) x += loop.M->GetValue(r, c) * p[c];
      worst = std::max(worst, std::fabs(x - q[r]));
    }
  }
  return worst;
}

TEST(StressLoopTransform, SweepsTheBoxWithTranslationsAndEndsOnTheCopy) {
  TSysModel live;
  StressLoopBox(live);
  lyTStressLoopTransform loop(0, live);
  EXPECT_EQ(loop.MaxUndoSteps, 200);
  EXPECT_EQ(loop.RotationStep, 0.25351);
  EXPECT_EQ(loop.StepDivisor, 10);
  loop.RotationStep = 0;
  loop.StepDivisor = 4;
  loop.Reset();
  EXPECT_EQ(loop.Step[0], 0.5);
  EXPECT_EQ(loop.Step[1], 0.5);
  EXPECT_EQ(loop.Step[2], 0.25);
  std::vector<std::array<float, 3>> poses;
  TMatrix4x4f pose;
  while (loop.Next(live, pose)) {
    ASSERT_LT(poses.size(), 1000u) << "no end";
    for (int32_t r = 0; r < 3; ++r)
      for (int32_t c = 0; c < 3; ++c) ASSERT_EQ(pose[r][c], r == c ? 1.0f : 0.0f) << "a pure translation";
    poses.push_back({pose[0][3], pose[1][3], pose[2][3]});
    // The live model is Copy in that pose.
    EXPECT_EQ(live.Vertices.First->X, loop.Copy->Vertices.First->X + pose[0][3]);
  }
  // z sweeps 0 to 1 and back a step at a time, y steps once at each end of
  // z, x once at each end of y; the pose whose advance leaves the box in x
  // is not one of them: five rows in the first column, four in each of the
  // four others, five levels in the first row and four in every other.
  ASSERT_EQ(poses.size(), 5u + 20u * 4u - 1u);
  EXPECT_EQ(poses[0], (std::array<float, 3>{-1, 0, 0}));
  EXPECT_EQ(poses[4], (std::array<float, 3>{-1, 0, 1}));
  EXPECT_EQ(poses[5], (std::array<float, 3>{-1, 0.5f, 0.75f}));
  for (size_t i = 1; i < poses.size(); ++i) {
    SCOPED_TRACE(i);
    const std::array<float, 3>& a = poses[i - 1];
    const std::array<float, 3>& b = poses[i];
    EXPECT_EQ(std::fabs(b[2] - a[2]), 0.25f);
    // The first pose starts at the low end of z without turning there.
    const bool zTurned = a[2] == 1 || (a[2] == 0 && i > 1);
    EXPECT_EQ(std::fabs(b[1] - a[1]), zTurned ? 0.5f : 0.0f);
    EXPECT_TRUE(b[0] == a[0] || b[0] == a[0] + 0.5f);
    EXPECT_TRUE(b[0] == a[0] || a[1] == 0 || a[1] == 2) << "x steps at an end of y";
  }
  EXPECT_EQ(poses.back()[0], 1.0f);
  EXPECT_TRUE(ModelsEqual(live, *loop.Copy, nullptr, 0));
}

TEST(StressLoopTransform, StepsTheAnglesLikeAnOdometerUntilTheFirstPassesPi) {
  TSysModel live;
  StressLoopBox(live);
  lyTStressLoopTransform loop(0, live);
  loop.RotationStep = 1.5;
  loop.StepDivisor = 1;
  loop.Reset();
  struct TAngles {
    double A0, A1, A2;
  };
  std::vector<TAngles> seen;
  TMatrix4x4f pose;
  int32_t poses = 0;
  while (loop.Next(live, pose)) {
    ASSERT_LT(++poses, 100000) << "no end";
    if (seen.empty() || seen.back().A2 != loop.A[2]) seen.push_back({loop.A[0], loop.A[1], loop.A[2]});
  }
  ASSERT_GE(seen.size(), 3u);
  // A2 steps at every turn of x; A1 only when A2 has passed the next odd
  // multiple of pi, A0 only when A1 has.
  int32_t d = 1, e = 1;
  for (size_t i = 1; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(seen[i].A2 - seen[i - 1].A2, 1.5);
    const bool a1Steps = seen[i].A1 != seen[i - 1].A1;
    EXPECT_EQ(a1Steps, d * std::numbers::pi < seen[i - 1].A2);
    if (a1Steps) {
      d += 2;
      const bool a0Steps = seen[i].A0 != seen[i - 1].A0;
      EXPECT_EQ(a0Steps, e * std::numbers::pi < seen[i - 1].A1);
      if (a0Steps) e += 2;
    } else {
      EXPECT_EQ(seen[i].A0, seen[i - 1].A0);
    }
  }
  EXPECT_GT(loop.A[0], std::numbers::pi);
  EXPECT_LE(seen.back().A0, std::numbers::pi) << "the last pose taken had A0 within pi";
  EXPECT_TRUE(ModelsEqual(live, *loop.Copy, nullptr, 0));
}

TEST(StressLoopTransform, BoxOfAModelWithoutFacetsKeepsItsStartValues) {
  TSysModel points;
  points.AddVertex({1, 2, 3});
  lyTStressLoopTransform loop(0, points);
  loop.RotationStep = 0;
  loop.Reset();
  EXPECT_EQ(loop.Box->MaxX, -1000000);
  EXPECT_EQ(loop.Box->MaxZ, -1000000);
  EXPECT_EQ(loop.Box->MinY, 1000000);
  TMatrix4x4f pose;
  EXPECT_FALSE(loop.Next(points, pose));
  EXPECT_TRUE(ModelsEqual(points, *loop.Copy, nullptr, 0));
}

TEST(StressLoopTransform, RestoringTheCopyKeepsDriftSmall) {
  TSysModel live;
  StressLoopBox(live);
  lyTStressLoopTransform loop(0, live);
  TMatrix4x4f pose;
  double before = 0;
  for (int32_t n = 1; n <= 201; ++n) {
    ASSERT_TRUE(loop.Next(live, pose));
    before = StressLoopDrift(loop, live);
  }
  EXPECT_EQ(loop.Count, 201);
  ASSERT_TRUE(loop.Next(live, pose));
  EXPECT_EQ(loop.Count, 0) << "restored from the copy";
  EXPECT_LT(StressLoopDrift(loop, live), 1e-5);
  EXPECT_LT(before, 1e-3);
  // Other modes give identity poses and keep the model.
  lyTStressLoopTransform still(7, live);
  ASSERT_TRUE(still.Next(live, pose));
  EXPECT_EQ(pose[0][3], 0);
  EXPECT_TRUE(ModelsEqual(live, *still.Copy, nullptr, 0));
}

TEST(StressLoopTransform, RandomPosesAreRigidAndUndoneBeforeTheNext) {
  TSysModel live;
  StressLoopBox(live);
  lyTStressLoopTransform loop(1, live);
  TMatrix4x4f pose;
  for (int32_t n = 0; n < 20; ++n) {
    ASSERT_TRUE(loop.Next(live, pose));
    EXPECT_LT(StressLoopDrift(loop, live), 1e-5);
    // Rows of the rotation part of unit length and at right angles.
    for (int32_t r = 0; r < 3; ++r)
      for (int32_t q = 0; q < 3; ++q) {
        double dot = 0;
        for (int32_t c = 0; c < 3; ++c) dot += double(pose[r][c]) * pose[q][c];
        EXPECT_NEAR(dot, r == q ? 1 : 0, 1e-6);
      }
  }
}

class GeometryUnits : public ::testing::Test {
 protected:
  void SetUp() override { WriteTestSuiteData(env_.dir.File("data")); }

  // Runs the unit of Slot alone; the failed lines without their indent.
  std::set<std::string> RunSlot(int32_t slot, TUnitTest& t) {
    TTestSuiteRunner runner;
    runner.RegisterAllUnitTests();
    runner.SetPref(slot + 1, 1);
    runner.RunActiveUnits(t);
    std::set<std::string> failed;
    for (const std::string& line : out_.Lines)
      if (line.find("FAILED:") != std::string::npos) failed.insert(line.substr(line.find("FAILED:")));
    return failed;
  }
  void SetSetting(const std::string& name, const std::string& value) {
    TRegistry user(TRegistryRoot::rrCurrentUser);
    ASSERT_TRUE(user.OpenKey("SOFTWARE\\Quorin", true));
    user.WriteString(name, value);
  }

  TSelfTestEnvironment env_;
  TRecordingUnitTestOutput out_;
};

TEST_F(GeometryUnits, SegmentConfigurationsRecordTheirResultCounts) {
  const struct {
    TVector2d A1, A2, B1, B2;
    bool Crossing;
    int32_t Results;
  } cases[] = {{{0, 0}, {1, 1}, {0, 1}, {1, 0}, true, 51}, {{-4, 4}, {8, 4}, {2, -2}, {4, 2}, false, 23}};
  for (const auto& c : cases) {
    TUnitTest t(nullptr);
    TVector2d p{}, q{};
    EXPECT_EQ(TestLineIntersect(t, "x", 2, c.Crossing, c.Crossing, 0, p, q, c.A1, c.A2, c.B1, c.B2), c.Crossing);
    EXPECT_EQ(t.CaseCount, c.Results);
    EXPECT_EQ(t.FailCount, 0);
  }
}

TEST_F(GeometryUnits, CollisionUnitFailsOnlyWhereItsExpectationsCannotHold) {
  std::set<std::string> failed;
  {
    TUnitTest t(&out_);
    t.ShowCases = true;
    t.VerboseTest = false;
    failed = RunSlot(5, t);
    // 652 line results (the two touching configurations record the 26 of
    // a configuration without a crossing) and 11 facet results.
    EXPECT_EQ(t.CaseCount, 663);
    // Ten in each touching configuration: its second call form in all
    // eight calls, its result and one coordinate of its point.
    EXPECT_EQ(t.FailCount, 21);
  }
  EXPECT_THAT(out_.Lines, Contains("    Warning: Cases 663<>708"));
  std::ifstream file(testsupport::SourcePath("tests/data/selftest/expected-failures.txt"));
  std::stringstream text;
  text << file.rdbuf();
  const std::vector<std::string> listed = ParseExpectedFailures(text.str());
  const std::set<std::string> known(listed.begin(), listed.end());
  for (const std::string& line : failed) EXPECT_TRUE(known.contains(line)) << "not listed: " << line;
  for (const std::string& line : known) {
    if (line.find(": puUtilUnit ") != std::string::npos) {
      EXPECT_TRUE(failed.contains(line)) << "passes: " << line;
    }
  }
  for (const std::string& line : failed)
    EXPECT_TRUE(line.find("HZ 2") != std::string::npos || line.find("2 points moved little") != std::string::npos)
        << line;
}

TEST_F(GeometryUnits, IntersectionChainFailsOnASegmentLongerThanMaxLen) {
  TpuFacetIntersectList list;
  const TVector3d ends[][2] = {{{0, 0, 0}, {1, 0, 0}}, {{5, 0, 0}, {6, 0, 0}}, {{1, 0, 0}, {1, 9, 0}}};
  for (const auto& e : ends) {
    auto* r = new TpuFacetIntersect();
    r->StartPoint = e[0];
    r->EndPoint = e[1];
    list.Add(r);
  }
  EXPECT_TRUE(VerifyIntersectionChain(list, 10));
  EXPECT_EQ(env_.messages.Count(), 0u);
  // The walk reaches the long segment (the nearest start to (1, 0, 0)) and
  // says so once.
  EXPECT_FALSE(VerifyIntersectionChain(list, 5));
  ASSERT_EQ(env_.messages.Count(), 1u);
  EXPECT_EQ(env_.messages.Requests()[0].Text, "Aahhhh");
  EXPECT_EQ(env_.messages.Requests()[0].Caption, "");
  TpuFacetIntersectList empty;
  EXPECT_TRUE(VerifyIntersectionChain(empty, 0));
}

TEST_F(GeometryUnits, FacetPairsAgreeWithCgalsExactTest) {
  const char* tool = testsupport::ToolPath("cgal_facet_cross");
  ASSERT_NE(std::string(tool), "");
  // F1's corners after each subcase of the unit, then its result there.
  const TVector3f f2[3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  const struct {
    TVector3f F1[3];
    bool PartExpects;
  } cases[] = {
      {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, false},
      {{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}, false},
      {{{1e-6f, 0, 0}, {0, 1, 0}, {1, 0, 0}}, false},
      {{{0, 0, 0.1f}, {0, 1, -0.1f}, {1, 0, 0}}, false},
      {{{0, 0, 0.1f}, {0, 1.00001f, -0.1f}, {1.00002f, 0, 0.1f}}, true},
      {{{1, 0, 0}, {1, 1, 0}, {2, 0, 0}}, false},
      {{{1e-6f, 0, 0}, {1e-6f, 1, 0}, {1.000001f, 0, 0}}, false},
      {{{0.15f, 0, -1}, {0.15f, 1, -1}, {0.15f, 0, 1}}, true},
      {{{0.25f, 0, -1}, {0.25f, 1, -1}, {0.25f, 0, 1}}, true},
      {{{0.5f, 0, -1}, {0.5f, 1.0001f, -1}, {0.5f, 0, 1}}, true},
      {{{0.5f, 0, -1}, {0.5f, 1, -1}, {0.5f, 0, 1}}, true},
  };
  std::string input;
  std::vector<bool> ours;
  for (const auto& c : cases) {
    TSysModel m;
    TSysVertex* a[3];
    TSysVertex* b[3];
    for (int32_t i = 0; i < 3; ++i) a[i] = m.AddVertex(c.F1[i]);
    for (int32_t i = 0; i < 3; ++i) b[i] = m.AddVertex(f2[i]);
    TpuFacetIntersect record;
    record.FacetA = m.AddFacet(a[0], a[1], a[2]);
    record.FacetB = m.AddFacet(b[0], b[1], b[2]);
    m.RecalcNormals(nullptr, true, false);
    ours.push_back(record.Compute());
    char buffer[64];
    for (const TVector3f* corners : {c.F1, f2})
      for (int32_t i = 0; i < 3; ++i) {
        std::snprintf(buffer, sizeof buffer, "%.9g %.9g %.9g ", corners[i].X, corners[i].Y, corners[i].Z);
        input += buffer;
      }
    input += "\n";
  }
  const std::string in = env_.dir.File("pairs.txt");
  std::ofstream(in) << input;
  std::istringstream answers(testsupport::RunCommand(std::string(tool) + " < '" + in + "'"));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    int32_t touch = -1, cross = -1, coplanar = -1;
    ASSERT_TRUE(answers >> touch >> cross >> coplanar);
    // Facets in one plane that overlap share inner points, but no side of
    // one crosses the other's plane: no crossing for the collision search.
    if (coplanar == 1) {
      EXPECT_FALSE(ours[i]);
    } else {
      EXPECT_EQ(ours[i], cross == 1) << "our crossing test against CGAL's exact one";
    }
    // Only the pair whose facets cross from a shared corner differs from
    // what the unit expects (listed with its reason).
    EXPECT_EQ(ours[i] == cases[i].PartExpects, i != 3);
  }
}

TEST_F(GeometryUnits, VerboseCollisionPassEndsAtItsLimitWithPassingStressChecks) {
  SetSetting("CollisionStressPasses", "1");
  SetSetting("CollisionStressSeconds", "300");
  {
    TUnitTest t(&out_);
    t.ShowCases = true;
    t.ShowFailedOnly = false;
    RunSlot(5, t);
    EXPECT_EQ(t.CaseCount, 666);
  }
  for (const char* c :
       {"puCollisionComponentA [test_fig01]", "puCavityComponentB [cmAND] ", "puCavityComponentB [cmOR] "})
    EXPECT_THAT(out_.Lines, Contains("        OK    : " + std::string(c))) << c;
  EXPECT_THAT(out_.Lines, Contains("            Stress test ended after its pass limit, 1 of 1 passes done"));
  EXPECT_EQ(env_.messages.Count(), 0u) << "no segment longer than MaxLen";
}

TEST_F(GeometryUnits, VerboseCollisionPassStopsAtItsTimeBudget) {
  SetSetting("CollisionStressSeconds", "0");
  {
    TUnitTest t(&out_);
    t.ShowFiles = false;
    RunSlot(5, t);
    EXPECT_EQ(t.CaseCount, 663) << "no stress check recorded";
  }
  EXPECT_THAT(out_.Lines, Contains("            Stress test stopped: time budget of 0 s used up, 0 of 1 passes done"));
  EXPECT_EQ(ReadCollisionStressLimits().Passes, 1);
  SetSetting("CollisionStressPasses", "x");
  EXPECT_EQ(ReadCollisionStressLimits().Passes, 1) << "an unreadable setting keeps the default";
}

TEST_F(GeometryUnits, NativeLibraryUnitPassesAndTimesBothSides) {
  {
    TUnitTest t(&out_);
    t.VerboseTest = false;
    t.ShowCases = true;
    EXPECT_TRUE(RunSlot(8, t).empty());
    EXPECT_EQ(t.CaseCount, 13);
    EXPECT_EQ(t.PassCount, 13);
  }
  for (const std::string& line : out_.Lines) EXPECT_EQ(line.find("Warning: Cases"), std::string::npos) << line;
  out_.Lines.clear();
  {
    TUnitTest t(&out_);
    t.VerboseTest = true;
    EXPECT_TRUE(RunSlot(8, t).empty());
    // 111 results and one for each of the 1000 scan points: the two
    // searches agree on every vertex.
    EXPECT_EQ(t.CaseCount, 1111);
  }
  for (const char* text :
       {"            cubeV.AddModelVertices ", "            zeVarOdi_SearchCube_Create_FacetCube_ ",
        "            SearchCube results vertex search ", "            SearchCube results facet search ",
        "            Translate and Transform resultsTranslation", "            Time: "})
    EXPECT_TRUE(std::any_of(out_.Lines.begin(), out_.Lines.end(), [&](const std::string& l) {
      return l.rfind(text, 0) == 0;
    })) << text;
}

TEST_F(GeometryUnits, NativeLibraryUnitEndsTheRunWithoutTheLibrary) {
  UnloadNativeMeshLibrary();
  ::setenv("WB_PROGRAM_DIR", env_.dir.File("program").c_str(), 1);
  {
    TUnitTest t(&out_);
    RunSlot(8, t);
    EXPECT_EQ(t.FailCount, 1);
  }
  ::unsetenv("WB_PROGRAM_DIR");
  UnloadNativeMeshLibrary();
  std::vector<std::string> texts;
  for (const TMessageRequest& r : env_.messages.Requests()) texts.push_back(r.Text);
  EXPECT_THAT(texts, testing::ElementsAre("Error: lyCppUnit.DLL could not be loaded", "Caught exception...aborting!"));
  EXPECT_THAT(out_.Lines, Contains(HasSubstr("Caught exception...aborting!")));
}

}  // namespace
