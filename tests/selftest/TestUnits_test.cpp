// The utility and PLY units on the generated data, and that data itself as
// outside tools and the model loader read it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "formats/lyFileFormatUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Registry.h"
#include "selftest/SelfTestFixtures.h"
#include "selftest/TestSuiteDataUnit.h"
#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyTestFileFormatUnit.h"
#include "selftest/lyTestUtilUnit.h"
#include "selftest/lyUnitTestUnit.h"
#include "support/RunCommand.h"

namespace {

using ::testing::Each;
using ::testing::Eq;

class SelfTestUnits : public ::testing::Test {
 protected:
  void SetUp() override { WriteTestSuiteData(env_.dir.File("data")); }

  TSelfTestEnvironment env_;
};

TEST_F(SelfTestUnits, UtilityAndPlyUnitsPassTheirNineteenResults) {
  TTestSuiteRunner runner;
  runner.RegisterAllUnitTests();
  // The utility and PLY units' slots.
  runner.SetPref(3, 1);
  runner.SetPref(7, 1);
  TRecordingUnitTestOutput out;
  {
    TUnitTest t(&out);
    t.ShowCases = true;
    t.ShowFailedOnly = false;
    runner.RunActiveUnits(t);
    EXPECT_EQ(t.TotalCases, 19);
    EXPECT_EQ(t.PassCount, 19);
    EXPECT_EQ(t.FailCount, 0);
    EXPECT_EQ(t.Progress(), 101);
  }
  // Every result line passed, and the counts matched what the units declare.
  for (const std::string& line : out.Lines) {
    EXPECT_EQ(line.find("FAILED"), std::string::npos) << line;
    EXPECT_EQ(line.find("Warning: Cases"), std::string::npos) << line;
    EXPECT_EQ(line.find("Warning: Total"), std::string::npos) << line;
  }
  EXPECT_EQ(out.Lines.front(), "File: <lyTestUtilUnit>");
  EXPECT_EQ(out.Lines[2], "        OK    : lyUtilUnit [Faculty]");
  // The values went to the machine-wide store of the test, not the user's.
  TRegistry machine(TRegistryRoot::rrLocalMachine);
  ASSERT_TRUE(machine.OpenKeyReadOnly("SOFTWARE\\Test"));
  EXPECT_EQ(machine.ReadString("val"), "43");
  TRegistry user(TRegistryRoot::rrCurrentUser);
  EXPECT_FALSE(user.KeyExists("SOFTWARE\\Test"));
}

TEST_F(SelfTestUnits, RegistryChecksFailWithoutAWritableStore) {
  // A file where the store's folder should be: nothing can be written.
  std::ofstream(env_.dir.File("blocked")) << "x";
  SetMachineRegistryFolder(env_.dir.File("blocked") + "/machine");
  TRecordingUnitTestOutput out;
  TUnitTest t(&out);
  t.ShowFiles = false;
  RunTestUtil(t);
  EXPECT_EQ(t.CaseCount, 13);
  EXPECT_EQ(t.FailCount, 6);
  EXPECT_THAT(out.Lines, Each(Eq("FAILED: lyUtilUnit [Registry]")));
}

TEST_F(SelfTestUnits, SavedPlyIsReadByOpen3DAndMeshlab) {
  TUnitTest t(nullptr);
  RunTestFileFormat(t);
  ASSERT_EQ(t.PassCount, 6);
  const std::string saved = TestPlyFolder() + "temp.ply";
  TSysModel model;
  ASSERT_EQ(LoadPLY(saved, &model, nullptr), 1);
  const int32_t vertices = model.Vertices.Count;
  ASSERT_GT(vertices, 500);
  const std::string open3d = testsupport::RunCommand(
      "/usr/bin/python3 -c \"import sys, open3d as o3d; m = o3d.io.read_triangle_mesh(sys.argv[1]); "
      "print(len(m.vertices))\" '" +
      saved + "'");
  if (open3d.empty()) {
    ADD_FAILURE() << "Debian's python3-open3d did not run";
  } else {
    EXPECT_EQ(open3d, std::to_string(vertices) + "\n");
  }
  const std::string converted = env_.dir.File("meshlab.ply");
  testsupport::RunCommand("xvfb-run -a meshlabserver -i '" + saved + "' -o '" + converted + "'");
  TSysModel theirs;
  ASSERT_EQ(LoadPLY(converted, &theirs, nullptr), 1) << "meshlabserver wrote nothing";
  EXPECT_EQ(theirs.Vertices.Count, vertices);
}

TEST_F(SelfTestUnits, GeneratedFilesLoadAsTheUnitsExpect) {
  // The three PLY body variants, each a closed mesh.
  for (const char* name : {"test.ply", "skin0.ply", "bun_zipper_res3.ply"}) {
    SCOPED_TRACE(name);
    TSysModel m;
    ASSERT_EQ(LoadPLY(TestPlyFolder() + name, &m, nullptr), 1);
    EXPECT_EQ(m.Facets.Count, 2 * (m.Vertices.Count - 2));
  }
  // The first test model has its 17 points in list order.
  TSysModel slab;
  slab.LoadFromFile(TestModelFolder() + "test_fig00.stl", nullptr, 0, 100, true);
  ASSERT_EQ(slab.Vertices.Count, 17);
  TSysVertex* v = slab.Vertices.First;
  for (int32_t i = 0; i < 17; ++i, v = v->Next) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v->X, kTestFig00Points[i][0]);
    EXPECT_EQ(v->Y, kTestFig00Points[i][1]);
    EXPECT_EQ(v->Z, kTestFig00Points[i][2]);
  }
  EXPECT_TRUE(std::filesystem::is_directory(CavityTreeFolder()));
}

}  // namespace
