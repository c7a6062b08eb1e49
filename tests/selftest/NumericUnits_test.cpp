// The matrix, decomposition, principal-axes and registration units of the
// suite on the generated data: their counts, where they fail, and the matrix
// files they write as numpy reads them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/math/lyMatrixUnit.h"
#include "selftest/SelfTestFixtures.h"
#include "selftest/TestSuiteDataUnit.h"
#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyTestICPUnit.h"
#include "selftest/lyTestLaPackUnit.h"
#include "selftest/lyTestMatrixUnit.h"
#include "selftest/lyTestPCAUnit.h"
#include "selftest/lyUnitTestUnit.h"
#include "support/RunCommand.h"

namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::Not;

// Each test gets its own freshly written data set in a temporary folder, so a test may change or
// delete data files without disturbing the others.
class SelfTestNumericUnits : public ::testing::Test {
 protected:
  // This must be the same "data" folder that TSelfTestEnvironment puts in WB_DATA_ROOT; the units
  // look for their files under that root.
  void SetUp() override { WriteTestSuiteData(env_.dir.File("data")); }

  // The failed lines of one unit's run (all results counted on T).
  static std::vector<std::string> FailedLines(const TRecordingUnitTestOutput& out) {
    std::vector<std::string> failed;
    // The lines keep their four-space indent, so exact comparisons have to include it.
    for (const std::string& line : out.Lines)
      if (line.find("FAILED") != std::string::npos) failed.push_back(line);
    return failed;
  }

  TSelfTestEnvironment env_;
};

TEST_F(SelfTestNumericUnits, EachUnitRecordsItsDeclaredResultsWithoutAFailure) {
  const struct {
    TUnitTestRunProc Run;
    TUnitTestCasesFunc Cases;
    int32_t Expected;
  } kNumericUnitRuns[] = {
      {RunTestMatrix, TestMatrixCases, 661},
      {RunTestLaPack, TestLaPackCases, 104},
      {RunTestPCA, TestPCACases, 45},
      {RunTestICP, TestICPCases, 29},
  };
  // Each expected number is checked twice, against what the unit declares and against what it
  // records. A check added to a unit therefore changes its declared count and this table together.
  for (const auto& u : kNumericUnitRuns) {
    SCOPED_TRACE(u.Expected);
    TRecordingUnitTestOutput out;
    TUnitTest t(&out);
    t.VerboseTest = false;
    t.ShowCases = true;
    t.ShowFailedOnly = false;
    u.Run(t);
    EXPECT_EQ(u.Cases(false), u.Expected);
    EXPECT_EQ(t.CaseCount, u.Expected);
    EXPECT_EQ(t.PassCount, u.Expected);
    EXPECT_THAT(FailedLines(out), ElementsAre());
    // Adds a "Warning: Cases a<>b" line when the recorded count a differs from the declared count
    // b, so no such line may appear here.
    t.CheckUnitCases();
    EXPECT_THAT(out.Lines, Not(Contains(HasSubstr("Warning: Cases"))));
  }
}

TEST_F(SelfTestNumericUnits, SubcaseTextsFollowTheUnitsTables) {
  TRecordingUnitTestOutput out;
  TUnitTest t(&out);
  t.ShowFailedOnly = false;
  t.VerboseTest = false;
  RunTestLaPack(t);
  // The identity's eigen checks come under the SVD file's subcase.
  int32_t svd5 = 0;
  // The comparison yields 0 or 1, so the sum counts the lines that match exactly, indent included.
  for (const std::string& line : out.Lines) svd5 += line == "    OK    : lyLaPackUnit [LaPack Svd 5 (matlab)]";
  EXPECT_EQ(svd5, 8 + 11);
  // Drops the LaPack lines, so that the next search sees the registration unit's output alone.
  out.Clear();
  RunTestICP(t);
  EXPECT_THAT(out.Lines, Contains("    OK    : lyICPUnit Helperfunctions [Tranlate 1]"));
}

TEST_F(SelfTestNumericUnits, VerboseRegistrationRunRecordsItsMainPartAgainstTheDeclaredCount) {
  TRecordingUnitTestOutput out;
  {
    TUnitTest t(&out);
    t.VerboseTest = true;
    t.ShowCases = true;
    RunTestICP(t);
    EXPECT_EQ(TestICPCases(true), 30);
    // The short run records 29 results, so the verbose one adds 16, while the declared count rises
    // by one to 30. That difference is what the warning line below reports.
    EXPECT_EQ(t.CaseCount, 45);
    t.CheckUnitCases();
  }
  EXPECT_THAT(out.Lines, Contains("    Warning: Cases 45<>30"));
  // The building blocks still all pass; only the main part may fail.
  for (const std::string& line : FailedLines(out)) EXPECT_THAT(line, HasSubstr("lyICPUnit Main unit [ICP ")) << line;
}

TEST_F(SelfTestNumericUnits, AWrongStoredValueFailsExactlyItsCheck) {
  const struct {
    const char* Folder;
    const char* File;
    TUnitTestRunProc Run;
    const char* Failed;
  } kNumericWrongValues[] = {
      {"TestData", "test_matrix_covariance_c_1.m", RunTestMatrix, "FAILED: TMatrix test Etc [TMatrix test covar 6]"},
      {"TestData", "test_matrix_covariance_c_2.m", RunTestMatrix, "FAILED: TMatrix test Etc [TMatrix test covar 7]"},
      {"TestModels", "test_fig00.m", RunTestMatrix, "FAILED: TMatrix test Etc [TMatrix test mean 1]"},
      {"TestData", "test_lapack_svd_s_5.m", RunTestLaPack, "FAILED: lyLaPackUnit [LaPack Svd 5 (matlab)]"},
  };
  for (const auto& c : kNumericWrongValues) {
    SCOPED_TRACE(c.File);
    // Writes the whole data set again, which undoes the value changed in the round before;
    // otherwise failures would add up from case to case.
    WriteTestSuiteData(env_.dir.File("data"));
    const std::string name = env_.dir.File("data") + "/UnitTest/" + c.Folder + "/" + c.File;
    TMatrix m;
    ASSERT_TRUE(m.LoadFromFile(name));
    // Only element (0, 0) moves, by 1, far beyond rounding, so exactly the one check that depends
    // on it should fail.
    m.SetValue(0, 0, m.GetValue(0, 0) + 1);
    m.SaveToFile(name, true);
    TRecordingUnitTestOutput out;
    TUnitTest t(&out);
    c.Run(t);
    EXPECT_EQ(t.FailCount, 1);
    EXPECT_THAT(FailedLines(out), ElementsAre(std::string("    ") + c.Failed));
  }
}

TEST_F(SelfTestNumericUnits, AMissingModelEndsTheRunFromThePrincipalAxes) {
  // The principal-axes unit reads this model second, after one model has passed.
  std::filesystem::remove(TestModelFolder() + "test_fig01.stl");
  TTestSuiteRunner runner;
  runner.RegisterAllUnitTests();
  runner.SetPref(0, 1);
  TRecordingUnitTestOutput out;
  TUnitTest t(&out);
  runner.RunActiveUnits(t);
  EXPECT_EQ(env_.messages.LastText(), "Caught exception...aborting!");
  EXPECT_THAT(out.Lines, Contains(HasSubstr("Caught exception...aborting!")));
  // The first model's 15 results, then the failed result of the abort; the
  // units behind it did not run.
  EXPECT_EQ(t.CaseCount, 661 + 104 + 13 + 15 + 1);
  EXPECT_THAT(out.Lines, Not(Contains("File: <lyICPUnit>")));
}

TEST_F(SelfTestNumericUnits, NumpyReadsTheMatrixFilesOfTheSaveLoadCase) {
  TUnitTest t(nullptr);
  // Run for the temp.m it leaves behind; the collector counts results even without an output.
  RunTestMatrix(t);
  ASSERT_EQ(t.FailCount, 0);
  // The case ends with the 10 x 21 identity in binary form.
  const std::string binary = TestDataFolder() + "temp.m";
  // The header ends at the first carriage return, and its fourth to sixth words are the form, the
  // rows and the columns. The rest must be exactly 10 * 21 = 210 little-endian doubles, 1680
  // bytes, row by row, or reshape raises and nothing is printed.
  const std::string read = testsupport::RunCommand(
      "/usr/bin/python3 -c \"import sys, numpy as np; b = open(sys.argv[1], 'rb').read(); "
      "h, _, rest = b.partition(b'\\r'); w = h.split(); r, c = int(w[4]), int(w[5]); "
      "m = np.frombuffer(rest, '<f8').reshape(r, c); print(w[3].decode(), r, c, (m == np.eye(r, c)).all())\" '" +
      binary + "'");
  EXPECT_EQ(read, "Binary 10 21 True\n");
  // The text form as the case writes A3.
  TMatrix a3(3, 3);
  const double rows[3][3] = {{1, 2, -3}, {14, 15, 16}, {27, 28, 29}};
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 3; ++j) a3.SetValue(i, j, rows[i][j]);
  const std::string text = env_.dir.File("a3.m");
  a3.SaveToFile(text, true);
  // loadtxt skips the header as a % comment. The cast to int truncates, so a value written
  // slightly below 28 would show up as 27.
  EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"import sys, numpy as np; "
                                    "print(np.loadtxt(sys.argv[1], comments='%').astype(int).tolist())\" '" +
                                    text + "'"),
            "[[1, 2, -3], [14, 15, 16], [27, 28, 29]]\n");
}

}  // namespace
