/*
 * Turns a command line into one run of the test suite and reduces its outcome to an exit code.
 * Options are parsed first, then the expected-failures file is read and unit names are resolved to
 * slots, so a mistake in any of them returns 2 before a unit runs. During the run the collector
 * sends its lines to a stream output, which prints them and keeps the failed ones. Those are
 * finally compared, as exact text, with the expected lines.
 */
#include "selftest/TestSuiteCommandLine.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>

#include "platform/MessageSink.h"
#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyUnitTestUnit.h"

namespace {

// The collector's lines on a stream; the failed result lines are kept for
// the comparison with the expected ones.
class TStreamUnitTestOutput : public IUnitTestOutput {
 public:
  explicit TStreamUnitTestOutput(std::ostream& out) : out_(out) {}
  // Does nothing, so failures gathered so far survive a clear by the collector.
  void Clear() override {}
  // A line counts as failed only if "FAILED:" is its first text after leading spaces. It is stored
  // without that indent, because expected lines are trimmed too and the two must match exactly.
  void AddLine(const std::string& line) override {
    out_ << line << '\n';
    const size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos && line.compare(start, 7, "FAILED:") == 0) Failed.insert(line.substr(start));
  }
  void RepaintLines() override { out_.flush(); }
  void SetProgress(int32_t /*position*/) override {}

  std::set<std::string> Failed;

 private:
  std::ostream& out_;
};

std::string TrimSuiteText(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

std::string LowerSuiteText(std::string s) {
  // The unsigned char parameter matters: passing a negative char to tolower is undefined.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The slot a name of LIST stands for; -1 when none.
int32_t SuiteSlotOf(const TTestSuiteRunner& runner, const std::string& name) {
  bool digits = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
  // At most four digits reach stoi, so it cannot overflow; a longer number is looked up as a
  // display name instead.
  if (digits && name.size() < 5) {
    const int32_t slot = std::stoi(name);
    return runner.UnitDisplayName(slot, false).empty() ? -1 : slot;
  }
  for (int32_t slot = 0; slot < runner.UnitCount(); ++slot) {
    const std::string display = runner.UnitDisplayName(slot, false);
    if (!display.empty() && LowerSuiteText(display) == LowerSuiteText(name)) return slot;
  }
  return -1;
}

}  // namespace

bool AsksForTestSuite(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), "--test-suite") != arguments.end();
}

std::vector<std::string> ParseExpectedFailures(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t reason = line.find(" # ");
    // The reason is cut before trimming, so "FAILED: x # known" leaves "FAILED: x", and an
    // indented "  # note" shrinks to blanks and is skipped. A "#" without a space on both sides
    // stays part of the line.
    if (reason != std::string::npos) line.erase(reason);
    line = TrimSuiteText(line);
    if (line.empty() || line[0] == '#') continue;
    lines.push_back(line);
  }
  return lines;
}

int RunTestSuiteCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  bool verbose = false;
  std::string units;
  std::string expectedFile;
  bool haveExpected = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--test-suite") continue;
    if (a == "--verbose") {
      // An option given last, without a value, falls through to the error branch. When an option
      // is repeated, the last value wins.
      verbose = true;
    } else if ((a == "--units" || a == "--expected-failures") && i + 1 < arguments.size()) {
      (a == "--units" ? units : expectedFile) = arguments[++i];
      if (a == "--expected-failures") haveExpected = true;
    } else {
      err << "--test-suite: unknown or incomplete option \"" << a << "\"\n";
      return 2;
    }
  }

  std::vector<std::string> expected;
  if (haveExpected) {
    // Binary mode may leave carriage returns in the text; the parser's trimming removes them.
    std::ifstream file(expectedFile, std::ios::binary);
    if (!file) {
      err << "--test-suite: cannot read the expected-failures file \"" << expectedFile << "\"\n";
      return 2;
    }
    std::stringstream text;
    text << file.rdbuf();
    expected = ParseExpectedFailures(text.str());
  }

  TTestSuiteRunner runner;
  runner.RegisterAllUnitTests();
  if (units.empty()) {
    // Preference 0 selects all units, which is why a single unit's preference is its slot plus one
    // below. An empty LIST also ends up here.
    runner.SetPref(0, 1);
  } else {
    std::istringstream list(units);
    for (std::string name; std::getline(list, name, ',');) {
      name = TrimSuiteText(name);
      if (name.empty()) continue;
      const int32_t slot = SuiteSlotOf(runner, name);
      if (slot < 0) {
        err << "--test-suite: no unit \"" << name << "\" in this build; the units are:";
        for (int32_t s = 0; s < runner.UnitCount(); ++s)
          if (!runner.UnitDisplayName(s, false).empty()) err << ' ' << runner.UnitDisplayName(s, false);
        err << '\n';
        return 2;
      }
      runner.SetPref(slot + 1, 1);
    }
  }

  // Nobody answers: every question gets its most cautious button.
  TConsoleMessageSink console;
  TScopedMessageSink scopedConsole(console);
  TStreamUnitTestOutput output(out);
  int32_t passed = 0;
  int32_t failed = 0;
  {
    // The collector lives only in this block, so its counts are copied out for the summary line.
    TUnitTest collector(&output);
    collector.VerboseTest = verbose;
    collector.ShowCases = true;
    runner.RunActiveUnits(collector);
    out << "Unittest status: " << collector.StatusWord() << "    "
        << "   All:" << collector.CaseCount << "   OK:" << collector.PassCount << "   Failed:" << collector.FailCount
        << '\n';
    passed = collector.PassCount;
    failed = collector.FailCount;
  }
  out << passed << " passed, " << failed << " failed\n";

  // As sets, repeated lines count once and order is irrelevant. With A and B listed and B and C
  // failing, C is reported as unexpected and A as not failing, and the result is 1.
  const std::set<std::string> known(expected.begin(), expected.end());
  int result = 0;
  for (const std::string& line : output.Failed)
    if (!known.contains(line)) {
      err << "Unexpected failure: " << line << '\n';
      result = 1;
    }
  // Listed lines of units left out by --units also count as not failing here, so a partial run
  // needs a matching list.
  for (const std::string& line : known)
    if (!output.Failed.contains(line)) {
      err << "Expected failure did not fail: " << line << '\n';
      result = 1;
    }
  // A failure without a result line of its own cannot be listed.
  if (failed > 0 && output.Failed.empty()) result = 1;
  return result;
}
