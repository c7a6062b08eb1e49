// The result collector: its lines, counts, progress and warnings, and its
// options file.

#include "selftest/lyUnitTestUnit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/lyMatrixUnit.h"
#include "selftest/SelfTestFixtures.h"
#include "support/RunCommand.h"

namespace {

using ::testing::ElementsAreArray;
using ::testing::MatchesRegex;

// A heap block the memory cases keep across two calls.
std::unique_ptr<char[]>& CollectorTestBlock() {
  // The static lives until the program ends, so a block taken in one table case is still held when
  // the next case starts, until a reset or another KeepBlock frees it.
  static std::unique_ptr<char[]> block;
  return block;
}

void KeepBlock(size_t bytes) {
  // The new block is allocated before reset frees the old one, so a call with a block already held
  // moves the heap by the difference of the two sizes. bytes must be at least 1, since the last
  // write goes to index bytes - 1.
  CollectorTestBlock().reset(new char[bytes]);
  // Written, so that the allocation is not left out.
  CollectorTestBlock()[0] = 1;
  CollectorTestBlock()[bytes - 1] = 1;
}

// One row of the table: Run works on a fresh collector, the other fields are what must be found
// afterwards. The expected CaseCount has no field of its own, as it is Passed + Failed.
struct TCollectorCase {
  const char* Name;
  std::function<void(TUnitTest&)> Run;
  // Regular expressions, one per line written.
  std::vector<std::string> Lines;
  int32_t Passed;
  int32_t Failed;
  int32_t Progress;  // -1: not looked at
};

const std::vector<TCollectorCase>& CollectorCases() {
  // The rows run in table order and the memory rows share one block, so moving a row changes what
  // is held when the others start.
  static const std::vector<TCollectorCase> cases = {
      {"failed line without indent",
       [](TUnitTest& t) {
         // ShowFiles is on by default and alone gives four blanks, so it goes off here to bring
         // the indent down to zero.
         t.ShowFiles = false;
         t.SetCase("c");
         t.SetSubCase("s");
         t.Check(false);
       },
       {"FAILED: c \\[s\\]"},
       0,
       1,
       -1},
      {"one show flag, four blanks",
       [](TUnitTest& t) {
         t.SetCase("c");
         t.Check(false);
       },
       {"    FAILED: c"},
       0,
       1,
       -1},
      {"three show flags, twelve blanks",
       [](TUnitTest& t) {
         // The indent is four blanks per flag set among ShowFiles, ShowCases and ShowSubCases: the
         // case name stands at 4, the subcase at 8 and the result at 12.
         t.ShowCases = t.ShowSubCases = true;
         t.SetCase("c");
         t.SetSubCase("s");
         t.Check(false);
       },
       {"    c", "        s", "            FAILED: c \\[s\\]"},
       0,
       1,
       -1},
      {"unit line with files shown",
       [](TUnitTest& t) {
         t.BeginUnit("lyUnit", 1);
         t.Check(true);
       },
       {"File: <lyUnit>"},
       1,
       0,
       -1},
      {"passed lines shown when not failed only",
       [](TUnitTest& t) {
         t.ShowFiles = false;
         t.ShowFailedOnly = false;
         t.SetCase("c");
         t.Check(true);
         t.Check(false);
       },
       {"OK    : c", "FAILED: c"},
       1,
       1,
       -1},
      {"reference mode: no lines, failures pass",
       [](TUnitTest& t) {
         t.ShowFailedOnly = false;
         // Reference mode counts a failed check as passed, so false and true give 2 passed and 0
         // failed. It also silences the result lines, although ShowFailedOnly is off.
         t.CreateRef = true;
         t.SetCase("c");
         t.Check(false);
         t.Check(true);
       },
       {},
       2,
       0,
       -1},
      {"progress at half the total, half down to even",
       [](TUnitTest& t) {
         // The progress rows fit 101 * results / TotalCases, rounded half to even: 101 * 1 / 2 =
         // 50.5 gives 50.
         t.TotalCases = 2;
         t.Check(true);
       },
       {},
       1,
       0,
       50},
      {"progress at a half up to even",
       [](TUnitTest& t) {
         // 101 * 3 / 202 = 1.5 goes up to 2. With 50.5 going down to 50 in the row before, this
         // tells rounding to even from rounding halves in one direction.
         t.TotalCases = 202;
         for (int i = 0; i < 3; ++i) t.Check(true);
       },
       {},
       3,
       0,
       2},
      {"progress past 100 when more results than declared",
       [](TUnitTest& t) {
         // There is no cap at the top: 101 * 2 / 1 = 202.
         t.TotalCases = 1;
         t.Check(true);
         t.Check(true);
       },
       {},
       2,
       0,
       202},
      {"text split at carriage returns only",
       [](TUnitTest& t) { t.AddText("a\rb\r\r"); },
       {"            a", "            b", "            "},
       0,
       0,
       -1},
      {"line feeds are characters, the rest is a line",
       [](TUnitTest& t) { t.AddText("a\nb\rc"); },
       {"            a\nb", "            c"},
       0,
       0,
       -1},
      {"case-count warning at the next unit",
       [](TUnitTest& t) {
         t.ShowFiles = false;
         t.ShowCases = true;
         t.BeginUnit("one", 3);
         t.Check(true);
         // The check for unit "one" is made when the next unit begins: one result against the
         // three declared gives 1<>3.
         t.BeginUnit("two", 0);
       },
       {"    Warning: Cases 1<>3"},
       1,
       0,
       -1},
      {"no case-count warning without cases shown",
       [](TUnitTest& t) {
         t.ShowFiles = false;
         t.BeginUnit("one", 3);
         t.BeginUnit("two", 0);
       },
       {},
       0,
       0,
       -1},
      {"memory warning after a leak inside a unit",
       [](TUnitTest& t) {
         // The block goes before the baseline is taken. If an older block were freed inside the
         // unit instead, it would offset the growth that the warning has to report.
         CollectorTestBlock().reset();
         t.HeapBaseline = static_cast<uint32_t>(AllocatedHeapBytes());
         t.ShowFiles = false;
         t.BeginUnit("one", 0);
         // Above the allocator's per-thread cache sizes (1032 bytes): a
         // cached chunk counts as in use already, and its reuse would not
         // move the count.
         KeepBlock(2000);
         t.BeginUnit("two", 0);
       },
       {"    Warning: memleak of 20[0-9][0-9] \\[bytes\\]"},
       0,
       0,
       -1},
      {"no memory warning when the unit freed its memory",
       [](TUnitTest& t) {
         t.ShowFiles = false;
         t.BeginUnit("one", 0);
         // Beyond the sizes the C library keeps in its per-thread cache
         // after a free, which its statistics count as allocated.
         KeepBlock(4000);
         // KeepBlock has already replaced the 2000 bytes left by the row before, so after this
         // reset the heap is no larger than at the start of the unit.
         CollectorTestBlock().reset();
         t.BeginUnit("two", 0);
       },
       {},
       0,
       0,
       -1},
      {"no memory warning for a shrinking heap",
       [](TUnitTest& t) {
         t.ShowFiles = false;
         KeepBlock(5000);
         // The baseline includes the 5000 bytes that the unit then frees. HeapBaseline is
         // unsigned, so a plain unsigned difference would wrap round to a huge leak; the row
         // expects no line.
         t.HeapBaseline = static_cast<uint32_t>(AllocatedHeapBytes());
         t.BeginUnit("one", 0);
         CollectorTestBlock().reset();
         t.BeginUnit("two", 0);
       },
       {},
       0,
       0,
       -1},
  };
  return cases;
}

TEST(UnitTestCollector, LinesCountsAndProgressOfEachCase) {
  TSelfTestEnvironment env;
  for (const TCollectorCase& c : CollectorCases()) {
    SCOPED_TRACE(c.Name);
    TRecordingUnitTestOutput out;
    // Declared after out, so it is destroyed first and its closing warnings still have a list to
    // go to. They come after the comparisons below, which is why the table does not name them.
    TUnitTest t(&out);
    c.Run(t);
    std::vector<::testing::Matcher<const std::string&>> lines;
    for (const std::string& re : c.Lines) lines.push_back(MatchesRegex(re));
    // Number and order must match as well as the text, so an empty Lines means that nothing at all
    // was written.
    EXPECT_THAT(out.Lines, ElementsAreArray(lines));
    EXPECT_EQ(t.PassCount, c.Passed);
    EXPECT_EQ(t.FailCount, c.Failed);
    EXPECT_EQ(t.CaseCount, c.Passed + c.Failed);
    if (c.Progress >= 0) {
      EXPECT_EQ(t.Progress(), c.Progress);
      EXPECT_EQ(out.Progress, c.Progress);
    }
    EXPECT_TRUE(env.messages.Requests().empty());
  }
}

TEST(UnitTestCollector, ClosingWarningsAndReset) {
  TSelfTestEnvironment env;
  TRecordingUnitTestOutput out;
  {
    TUnitTest t(&out);
    EXPECT_EQ(out.Clears, 1);
    EXPECT_EQ(t.TotalCases, -1);
    EXPECT_EQ(t.CaseText, "Empty");
    EXPECT_EQ(t.SubCaseText, "Empty");
    t.ShowFiles = false;
    t.ShowCases = true;
    t.TotalCases = 4;
    // One result against 2 declared for the unit and 4 for the run: the end of this scope destroys
    // the collector, which then writes both warnings, the unit's first.
    t.BeginUnit("one", 2);
    t.Check(true);
  }
  // The unit's and the run's counts.
  EXPECT_THAT(out.Lines, ElementsAreArray({"    Warning: Cases 1<>2", "    Warning: Total cases 1<>4"}));

  TUnitTest t(&out);
  // These flags are set against their defaults, so that the checks after Reset show them really
  // going back.
  t.FailAtOnce = t.ShowCases = t.CreateRef = t.AnswerYesAll = true;
  t.ShowFailedOnly = false;
  t.Check(true);
  t.Reset();
  EXPECT_TRUE(out.Lines.empty());
  EXPECT_EQ(out.Progress, 0);
  EXPECT_EQ(t.CaseCount + t.PassCount + t.FailCount, 0);
  EXPECT_EQ(t.StatusWord(), "OK");
  EXPECT_FALSE(t.FailAtOnce || t.ShowCases || t.ShowSubCases || t.CreateRef || t.PauseAfterTreeLoad || t.AnswerYesAll);
  EXPECT_TRUE(t.ShowFiles && t.ShowFailedOnly && t.VerboseTest);
  t.Check(false);
  EXPECT_EQ(t.StatusWord(), "FAILED");
}

TEST(UnitTestCollector, FailAtOnceShowsTheLineAndGoesOnAfterCancel) {
  TSelfTestEnvironment env;
  env.messages.ScriptAnswer(mrCancel);
  TRecordingUnitTestOutput out;
  TUnitTest t(&out);
  t.FailAtOnce = true;
  t.SetCase("c");
  t.SetSubCase("s");
  t.Check(true);
  // Both failures ask, although the first answer is Cancel, and the passed check before them does
  // not.
  t.Check(false);
  t.Check(false);
  ASSERT_EQ(env.messages.Count(), 2u);
  const TMessageRequest first = env.messages.Requests()[0];
  // The message has the bare line, without the four blanks that ShowFiles gives it in the list.
  EXPECT_EQ(first.Text, "FAILED: c [s]");
  EXPECT_EQ(first.Caption, "UnitTest Test case failure");
  EXPECT_EQ(first.Buttons, static_cast<TMsgDlgButtons>(mbOK | mbCancel));
  EXPECT_EQ(t.FailCount, 2);
}

TEST(UnitTestOptions, WrittenFileLoadsBackAndNumpyReadsIt) {
  TSelfTestEnvironment env;
  const std::string file = env.dir.File("unittest.ini");
  TUnitTest written(nullptr);
  written.FailAtOnce = written.ShowCases = written.CreateRef = written.AnswerYesAll = true;
  written.ShowFiles = written.VerboseTest = false;
  ASSERT_TRUE(written.SaveOptions(file));

  TUnitTest read(nullptr);
  ASSERT_TRUE(read.LoadOptions(file));
  // Neighbouring rows differ, so a flag written or read one row off shows up. ShowSubCases,
  // ShowFailedOnly and PauseAfterTreeLoad keep their defaults to make up the pattern.
  const bool expected[] = {true, false, true, false, true, false, true, false, true};
  const bool got[] = {read.FailAtOnce,  read.ShowFiles, read.ShowCases,          read.ShowSubCases, read.ShowFailedOnly,
                      read.VerboseTest, read.CreateRef, read.PauseAfterTreeLoad, read.AnswerYesAll};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(got[i], expected[i]) << "row " << i;
  EXPECT_TRUE(env.messages.Requests().empty());

  std::ifstream in(file);
  std::string magic;
  std::getline(in, magic);
  // The file's lines end in carriage return and line feed; getline takes off only the line feed.
  EXPECT_EQ(magic, "% TMatrixMagic 1.0 Ascii\r");
  const std::string numbers = testsupport::RunCommand(
      "/usr/bin/python3 -c \"import sys, numpy as np; v = np.loadtxt(sys.argv[1], comments='%'); "
      "print(v.shape[0], ''.join(str(int(x)) for x in v))\" '" +
      file + "'");
  // Twenty values: the nine flags in the order above, then eleven zeros.
  EXPECT_EQ(numbers, "20 10101010100000000000\n");
}

TEST(UnitTestOptions, UnreadableFileShowsTheMessageAndKeepsTheFlags) {
  TSelfTestEnvironment env;
  const std::string damaged = env.dir.File("damaged.ini");
  // The header announces X(20,1), but a single value follows.
  std::ofstream(damaged) << "% TMatrixMagic 1.0 Ascii\r\n% TMatrix.Save\r\n%   X(20,1)\r\n1 \r\n";
  const std::string tooShort = env.dir.File("short.ini");
  {
    // A well-formed matrix file, but with three values it cannot hold the nine flags.
    TMatrix m(3, 1);
    m.Fill(1);
    m.SaveToFile(tooShort, true);
  }
  for (const std::string& file : {env.dir.File("missing.ini"), damaged, tooShort}) {
    SCOPED_TRACE(file);
    env.messages.Clear();
    TUnitTest t(nullptr);
    // ShowCases is off by default, so finding it on shows that a failed load does not reset the
    // flags. FailAtOnce is the first row, and both files hold a 1 there, so finding it off shows
    // that nothing was taken over in part.
    t.ShowCases = true;
    EXPECT_FALSE(t.LoadOptions(file));
    ASSERT_EQ(env.messages.Count(), 1u);
    EXPECT_EQ(env.messages.LastText(), "TestUnit: could not load file<" + file + ">");
    EXPECT_EQ(env.messages.Requests()[0].Caption, "Error");
    EXPECT_TRUE(t.ShowCases);
    EXPECT_FALSE(t.FailAtOnce);
  }
}

}  // namespace
