// The registration table, the selection vector and its file, the run over
// the active units, and the command-line run's verdict.

#include "selftest/TestSuiteRunnerUnit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "selftest/SelfTestFixtures.h"
#include "selftest/TestSuiteCommandLine.h"
#include "selftest/TestSuiteDataUnit.h"
#include "selftest/lyUnitTestUnit.h"
#include "support/RunCommand.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The units are free functions that receive only the collector, so they note their calls in this
// shared list. It outlives a single test: clear it before each run whose calls are checked.
std::vector<std::string>& RunnerTestLog() {
  static std::vector<std::string> log;
  return log;
}

// Declares two results and records two, so it never causes a count warning in a short run.
void RunnerTestUnitA(TUnitTest& t) {
  RunnerTestLog().push_back("A");
  t.BeginUnit("unitA", 2);
  t.SetCase("A");
  t.Check(true);
  t.Check(true);
}
// Throws after BeginUnit but before any check, so its "File:" line is already out when the runner
// catches the exception.
void RunnerTestThrowing(TUnitTest& t) {
  RunnerTestLog().push_back("throw");
  t.BeginUnit("unitT", 1);
  throw std::runtime_error("broken unit");
}
// The two counts differ so that a test can tell from TotalCases which mode the runner asked for.
int32_t RunnerTestCasesA(bool verbose) { return verbose ? 5 : 2; }
int32_t RunnerTestCasesT(bool) { return 1; }
void RunnerTestNameA(bool, std::string& name) { name = "A"; }
void RunnerTestNameT(bool, std::string& name) { name = "T"; }

TEST(TestSuiteRunner, BuiltInSlotsHoldTheUtilityAndPlyUnits) {
  TTestSuiteRunner runner;
  // Registered first on purpose: the nine slots below do not include it, which shows that
  // RegisterAllUnitTests replaces what was there.
  runner.RegisterUnitTest(RunnerTestUnitA, RunnerTestCasesA, RunnerTestNameA);
  runner.RegisterAllUnitTests();
  ASSERT_EQ(runner.UnitCount(), 9);
  std::vector<std::string> names;
  for (int32_t slot = 0; slot < runner.UnitCount(); ++slot) names.push_back(runner.UnitDisplayName(slot, false));
  EXPECT_THAT(names, ElementsAre("TMatrix", "LaPack", "lyUtilUnit", "lyPCAUnit", "lyICPUnit", "puCollision",
                                 "FileFormat", "", "zeVarOdiUnit"));
  TUnitTestEntry entry;
  ASSERT_TRUE(runner.GetUnitEntry(2, entry));
  EXPECT_EQ(entry.CasesFunc(false), 13);
  ASSERT_TRUE(runner.GetUnitEntry(6, entry));
  EXPECT_EQ(entry.CasesFunc(true), 6);
  // Slot 7 is a placeholder that keeps the later slot numbers in place; the lookup succeeds but
  // gives an empty entry with an empty name.
  ASSERT_TRUE(runner.GetUnitEntry(7, entry));
  EXPECT_TRUE(entry.Empty());
  // Slots run from 0 to 8, so 9 is the first index out of range.
  EXPECT_FALSE(runner.GetUnitEntry(9, entry));
  // An empty slot never runs, whatever the selection says.
  runner.SetPref(0, 1);
  EXPECT_FALSE(runner.IsActive(7));
  EXPECT_TRUE(runner.IsActive(2));
}

TEST(TestSuiteRunner, PrefsFileLoadsBackAndNumpyReadsIt) {
  TSelfTestEnvironment env;
  const std::string file = env.dir.File("unittest_prefs.ini");
  TTestSuiteRunner written;
  written.SetPref(3, 1);
  // The last valid entry; the vector holds 1024 values, 0 to 1023.
  written.SetPref(1023, 1);
  written.SetPref(1024, 1);  // outside: ignored
  written.SavePrefs(file);
  TTestSuiteRunner read;
  read.LoadPrefs(file);
  EXPECT_TRUE(env.messages.Requests().empty());
  EXPECT_EQ(read.GetPref(3), 1);
  EXPECT_EQ(read.GetPref(1023), 1);
  EXPECT_EQ(read.GetPref(0), 0);
  // Reading outside the vector gives 0 rather than an error.
  EXPECT_EQ(read.GetPref(-1), 0);
  std::ifstream in(file);
  std::string magic;
  std::getline(in, magic);
  // getline removes only the line feed, so the carriage return left here shows that the header
  // ends in both.
  EXPECT_EQ(magic, "% TMatrixMagic 1.0 Ascii\r");
  // A sum of 2 together with ones at 3 and 1023 proves that all other entries are 0 and that the
  // write to 1024 landed nowhere.
  EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"import sys, numpy as np; v = np.loadtxt(sys.argv[1], "
                                    "comments='%'); print(v.shape, int(v.sum()), int(v[3]), int(v[1023]))\" '" +
                                    file + "'"),
            "(1024,) 2 1 1\n");
}

TEST(TestSuiteRunner, MissingPrefsFileRunsNothing) {
  TSelfTestEnvironment env;
  TTestSuiteRunner runner;
  runner.RegisterAllUnitTests();
  // Selects everything before the load, so that the empty run below shows a failed load clearing
  // the selection instead of keeping the old one.
  runner.SetPref(0, 1);
  const std::string file = env.dir.File("none.ini");
  runner.LoadPrefs(file);
  EXPECT_EQ(env.messages.LastText(), "Could not load testsuite preference file <" + file + ">");
  TRecordingUnitTestOutput out;
  TUnitTest t(&out);
  int32_t repaints = 0;
  runner.RunActiveUnits(t, [&repaints] { ++repaints; });
  EXPECT_EQ(t.TotalCases, 0);
  EXPECT_EQ(t.StatusWord(), "OK");
  // The counts cannot be negative, so a zero sum means that each is zero.
  EXPECT_EQ(t.CaseCount + t.PassCount + t.FailCount, 0);
  EXPECT_TRUE(out.Lines.empty());
  // After every slot, run or not.
  EXPECT_EQ(repaints, 9);
}

TEST(TestSuiteRunner, ExceptionInAUnitEndsTheRunWithOneFailure) {
  TSelfTestEnvironment env;
  RunnerTestLog().clear();
  TTestSuiteRunner runner;
  runner.RegisterUnitTest(RunnerTestUnitA, RunnerTestCasesA, RunnerTestNameA);
  runner.RegisterEmptySlot();
  runner.RegisterUnitTest(RunnerTestThrowing, RunnerTestCasesT, RunnerTestNameT);
  // A second unitA behind the throwing one: a run that went on after the exception would log
  // another "A".
  runner.RegisterUnitTest(RunnerTestUnitA, RunnerTestCasesA, RunnerTestNameA);
  runner.SetPref(0, 1);
  TRecordingUnitTestOutput out;
  TUnitTest t(&out);
  t.VerboseTest = false;
  runner.RunActiveUnits(t);
  EXPECT_THAT(RunnerTestLog(), ElementsAre("A", "throw"));
  // The total comes from the declared counts of all active slots before the run, so it includes
  // the last unit, which never starts. The empty slot adds nothing.
  EXPECT_EQ(t.TotalCases, 2 + 1 + 2);
  EXPECT_EQ(env.messages.LastText(), "Caught exception...aborting!");
  EXPECT_EQ(env.messages.Requests().back().Caption, "Error");
  EXPECT_EQ(t.PassCount, 2);
  EXPECT_EQ(t.FailCount, 1);
  // No text follows "FAILED: " because the throwing unit set no case, and the "A" of the unit
  // before is not carried over.
  EXPECT_THAT(out.Lines, ElementsAre("File: <unitA>", "File: <unitT>", "            Caught exception...aborting!",
                                     "    FAILED: "));
}

TEST(TestSuiteRunner, ReferenceModeAsksFirstAndRunsOnlyAfterYes) {
  TSelfTestEnvironment env;
  TTestSuiteRunner runner;
  runner.RegisterUnitTest(RunnerTestUnitA, RunnerTestCasesA, RunnerTestNameA);
  // Entry 1 selects slot 0, the only unit registered.
  runner.SetPref(1, 1);
  for (int32_t answer : {static_cast<int32_t>(mrCancel), static_cast<int32_t>(mrYes)}) {
    SCOPED_TRACE(answer);
    RunnerTestLog().clear();
    env.messages.Clear();
    // Queues the reply to the question, so the run does not wait for a user.
    env.messages.ScriptAnswer(answer);
    TUnitTest t(nullptr);
    t.CreateRef = true;
    runner.RunActiveUnits(t);
    ASSERT_EQ(env.messages.Count(), 1u);
    EXPECT_THAT(env.messages.LastText(), HasSubstr("Are you sure that you want to overwrite existing files?"));
    EXPECT_EQ(env.messages.Requests()[0].Buttons, static_cast<TMsgDlgButtons>(mbYes | mbCancel));
    EXPECT_EQ(RunnerTestLog().size(), answer == mrYes ? 1u : 0u);
    // After Cancel the total still has its start value -1, so the runner asks before it counts.
    // After Yes it is 5, the verbose count, as VerboseTest keeps its default here.
    EXPECT_EQ(t.TotalCases, answer == mrYes ? 5 : -1);
  }
}

TEST(TestSuiteCommand, ExpectedFailuresFileListsLinesWithReasons) {
  // Text from # on is dropped, then blanks and the carriage return are trimmed, and lines left
  // empty are skipped.
  EXPECT_THAT(ParseExpectedFailures("# header\n\nFAILED: a [b] # slow machine\r\n  FAILED: c  \n"),
              ElementsAre("FAILED: a [b]", "FAILED: c"));
}

// The verdict on the generated data, with an expected-failures file of the
// test's own.
struct TCommandCase {
  const char* Name;
  std::vector<std::string> Arguments;
  const char* Expected;  // nullptr: no file
  // When true, no data is written at all, so the file checks fail.
  bool RemoveData;
  // The command's exit code: 0 when the failures match the list, 1 when they do not.
  int Result;
  const char* LastLine;
};

TEST(TestSuiteCommand, PassesOnlyWhenTheFailuresAreTheListedOnes) {
  // The comparison works both ways: a listed line that does not fail also gives 1, as in the
  // [Elapsed] case. It goes by distinct lines, not by number: four failures are covered by the two
  // listed ones. Unit names match in any letter case, and a number is taken as a slot.
  const TCommandCase cases[] = {
      {"all units pass", {"--units", "lyUtilUnit,FileFormat"}, nullptr, false, 0, "19 passed, 0 failed"},
      {"one unit by name", {"--units", "fileformat"}, nullptr, false, 0, "6 passed, 0 failed"},
      {"one unit by slot", {"--units", "2"}, "# none\n", false, 0, "13 passed, 0 failed"},
      {"a listed line passes",
       {"--units", "2"},
       "FAILED: lyUtilUnit [Elapsed] # fast machine\n",
       false,
       1,
       "13 passed, 0 failed"},
      {"failures without a file", {"--units", "FileFormat"}, nullptr, true, 1, "0 passed, 4 failed"},
      {"every failure listed",
       {"--units", "FileFormat"},
       "FAILED: lyFileFormatUnit Ply files [Load] # no data\nFAILED: lyFileFormatUnit Ply files [Save] # no data\n",
       true,
       0,
       "0 passed, 4 failed"},
      {"one failure not listed",
       {"--units", "FileFormat"},
       "FAILED: lyFileFormatUnit Ply files [Load] # no data\n",
       true,
       1,
       "0 passed, 4 failed"},
  };
  for (const TCommandCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSelfTestEnvironment env;
    if (!c.RemoveData) WriteTestSuiteData(env.dir.File("data"));
    std::vector<std::string> args = {"--test-suite"};
    args.insert(args.end(), c.Arguments.begin(), c.Arguments.end());
    if (c.Expected != nullptr) {
      // The temporary stream closes at the end of this statement, so the file is complete before
      // the command reads it.
      std::ofstream(env.dir.File("expected.txt")) << c.Expected;
      args.push_back("--expected-failures");
      args.push_back(env.dir.File("expected.txt"));
    }
    std::ostringstream out, err;
    EXPECT_EQ(RunTestSuiteCommand(args, out, err), c.Result) << out.str() << err.str();
    const std::string text = out.str();
    // The search starts at size - 2 to step over the final newline. For "a\nb\n", of size 4, it
    // starts at 2 and finds 1, and the text from 2 on is "b\n". With a single line, npos + 1 wraps
    // to 0 and the whole text is taken.
    const size_t last = text.rfind('\n', text.size() - 2);
    EXPECT_EQ(text.substr(last + 1), std::string(c.LastLine) + "\n") << text;
    EXPECT_THAT(text, HasSubstr("Unittest status: "));
  }
}

TEST(TestSuiteCommand, BadOptionsAndUnknownUnitsAreRefused) {
  TSelfTestEnvironment env;
  // In order: an option without its value, an unknown unit name, a slot out of range, an unknown
  // option and a list file that does not exist.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--test-suite", "--units"},
                                               {"--test-suite", "--units", "CavityTrees"},
                                               {"--test-suite", "--units", "99"},
                                               {"--test-suite", "--frobnicate"},
                                               {"--test-suite", "--expected-failures", env.dir.File("missing.txt")}}) {
    std::ostringstream out, err;
    // Code 2 keeps a refused command line apart from 1, a run whose failures do not match the
    // list.
    EXPECT_EQ(RunTestSuiteCommand(args, out, err), 2) << args.back();
    EXPECT_FALSE(err.str().empty());
  }
}

}  // namespace
