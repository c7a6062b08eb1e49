// The measurement definitions: the evaluator over a table of expressions
// with their values or messages (operators grouping from the left, division
// by zero refused, numbers read with "." under a decimal-comma locale), the
// defaults and the readers, and definition files read by hand.

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/util/FileUtils.h"
#include "lasts/LastMeasurementDefinitionsUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "platform/Registry.h"
#include "support/ErrorText.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The full default table with only SHOESIZE replaced, so the formulas that name it have a number
// to work on. The size is passed as text, since the table stores text.
TniLastMeasurementDefinitions DefaultsAtSize(const char* size) {
  TniLastMeasurementDefinitions d;
  d.SetDefaults();
  d.SetValue("SHOESIZE", size);
  return d;
}

// The value as text, or the message raised.
std::string Outcome(const std::string& text, const TniLastMeasurementDefinitions* defs) {
  // The value stays empty when evaluation throws, and ErrorOf then supplies the message; "(no
  // error)" is its answer when nothing was thrown.
  std::string value;
  const std::string error = ErrorOf([&] { value = std::to_string(EvaluateExpression(text, defs)); });
  return error == "(no error)" ? value : error;
}

// Same six-decimal text as Outcome gives, so Num(156) is "156.000000" and values and messages can
// share one column of expected strings.
std::string Num(float v) { return std::to_string(v); }

// An identifier's value must itself be a plain number and is not evaluated again: SHANKLENGTH
// holds a formula, so naming it fails and the message quotes that formula. Blanks, CR and LF are
// skipped, but a tab is an invalid character. Lower-case identifiers find upper-case keys.
TEST(LastMeasurementDefinitions, EvaluatorCases) {
  TniLastMeasurementDefinitions d = DefaultsAtSize("40");
  // With SIZE defined, the case SIZE2 gets past its identifier, which ends before the digit, and
  // fails on the 2 left over.
  d.SetValue("SIZE", "7");
  const struct {
    const char* Text;
    std::string Expected;
  } cases[] = {
      {"(SHOESIZE-1)*4.0", Num(156)},
      {"SHOESIZE*7-20", Num(260)},
      {"(SHOESIZE-1)*1.5/2", Num(29.25f)},
      // Left grouping.
      {"10-4-3", Num(3)},
      {"8/4/2", Num(1)},
      {"10-4+3", Num(9)},
      {"2*3-4*5+6", Num(-8)},
      {"-(2+3)*2", Num(-10)},
      {"--3", Num(3)},
      {"2*-3", Num(-6)},
      {" \r\n ( ( 1 ) ) ", Num(1)},
      {"shoesize", Num(40)},
      {".5", Num(0.5f)},
      {"   ", "Unable to evaluate empty expression"},
      {"", "Unable to evaluate empty expression"},
      {"2 3", "Characters after end of expression"},
      {"2,5", "Invalid character"},
      {"2\t+3", "Invalid character"},
      {"(1+2", "Missing \")\""},
      {"((1+2)", "Missing \")\""},
      {"SIZE2", "Characters after end of expression"},
      {"SHANKLENGTH", "'(SHOESIZE-1)*4.0' is not a valid floating point value"},
      {"NOSUCHKEY+1", "Unable to evaluate identifier NOSUCHKEY"},
      {"2+", "Unable to evaluate identifier "},
      {"2*)", "Unable to evaluate identifier )"},
      {"1.2.3", "'1.2.3' is not a valid floating point value"},
      {"1/0", "Division by zero"},
      {"1/(SHOESIZE-40)", "Division by zero"},
      {"1)", "Characters after end of expression"},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.Text, &d), c.Expected) << c.Text;
  // Without a table every identifier fails; numbers still work.
  EXPECT_EQ(Outcome("SHOESIZE", nullptr), "Unable to evaluate identifier SHOESIZE");
  EXPECT_EQ(Outcome("2*3", nullptr), Num(6));
}

// User-written text of any depth is evaluated without recursion: deep
// nesting and long chains of signs give values or the evaluator's messages.
TEST(LastMeasurementDefinitions, DeepNestingNeitherCrashesNorRecurses) {
  // Deep enough that a stack frame per level would be likely to exhaust the stack. The number is
  // even, so this many minus signs cancel out and one more gives -2.
  const int depth = 200000;
  const std::string open(depth, '('), close(depth, ')');
  EXPECT_EQ(Outcome(open + "2" + close, nullptr), Num(2));
  EXPECT_EQ(Outcome(open + "2", nullptr), "Missing \")\"");
  EXPECT_EQ(Outcome(std::string(depth, '-') + "2", nullptr), Num(2));
  EXPECT_EQ(Outcome(std::string(depth + 1, '-') + "2", nullptr), Num(-2));
  EXPECT_EQ(Outcome(std::string(depth, '-'), nullptr), "Unable to evaluate identifier ");
}

// The defaults give the same values whichever way operators group: the
// deliberate change to left grouping moves none of them.
TEST(LastMeasurementDefinitions, DefaultsAndReaders) {
  TniLastMeasurementDefinitions d = DefaultsAtSize("40");
  // The order is part of the contract, because the shipped file is compared with the defaults
  // index by index. The assertion ends the test before a shorter table could be indexed.
  ASSERT_EQ(d.Names.Count(), 19);
  EXPECT_EQ(d.Names[0], "LAST_MEASURE_BOTTOMLENGTH");
  EXPECT_EQ(d.Names[11], "LAST_MEASURE_INSTEPGIRTH");
  EXPECT_EQ(d.Names[12], "GIRTHANGLE");
  EXPECT_EQ(d.Names[17], "JOINTGIRTH_VERTICAL_OFFSET");
  // A reader evaluates the formula stored under its key, here (40-1)*4.0 = 156, whereas naming
  // SHANKLENGTH inside an expression fails.
  EXPECT_FLOAT_EQ(GetShankLength(&d), 156);
  EXPECT_FLOAT_EQ(GetJointGirthLowerInstepDistance(&d), (40 - 1) * 1.5f / 2);
  EXPECT_FLOAT_EQ(GetLowerInstepInstepDistance(&d), 29.25f);
  EXPECT_FLOAT_EQ(GetToeHeightDistance(&d), 260);
  EXPECT_FLOAT_EQ(GetJointGirthVerticalOffset(&d), 5);
  EXPECT_FLOAT_EQ(GetShoeSize(&d), 40);
  EXPECT_FLOAT_EQ(GetGirthAngle(&d), 62.5f);
  EXPECT_FLOAT_EQ(GetLastScalingFactor(&d), 5);
  // Scaling factor and optical distance fall back to a built-in number without a table; girth
  // angle and shoe size raise instead.
  EXPECT_FLOAT_EQ(GetLastScalingFactor(nullptr), 5);
  EXPECT_FLOAT_EQ(GetOpticalSymDist(&d), 15);
  EXPECT_FLOAT_EQ(GetOpticalSymDist(nullptr), 15);
  d.SetValue("OPTICAL_SYMDIST", "SHOESIZE/4");
  EXPECT_FLOAT_EQ(GetOpticalSymDist(&d), 10);
  d.SetValue("LASTSCALINGFACTOR", "2.5");
  EXPECT_FLOAT_EQ(GetLastScalingFactor(&d), 2.5f);

  const std::string noAngle = "Error: Unable to find GIRTHANGLE in the measurement definitions";
  EXPECT_EQ(ErrorOf([] { GetGirthAngle(nullptr); }), noAngle);
  // An empty value, a negative number and a formula with a negative result (2-3 = -1) all raise
  // the same message as a missing table.
  for (const char* value : {"", "-1", "2-3"}) {
    d.SetValue("GIRTHANGLE", value);
    EXPECT_EQ(ErrorOf([&] { GetGirthAngle(&d); }), noAngle) << value;
  }
  // Zero is the smallest angle accepted.
  d.SetValue("GIRTHANGLE", "0");
  EXPECT_FLOAT_EQ(GetGirthAngle(&d), 0);

  TniLastMeasurementDefinitions empty;
  // A missing key reads as empty text, so the message comes from the evaluator and does not name
  // the key.
  EXPECT_EQ(ErrorOf([&] { GetShankLength(&empty); }), "Unable to evaluate empty expression");
  EXPECT_EQ(ErrorOf([] { GetShoeSize(nullptr); }), "Unable to evaluate empty expression");

  EXPECT_FLOAT_EQ(ConvertShoeSize(1, 5), 38);
  EXPECT_NEAR(ConvertShoeSize(1, 7), 40.5435f, 1e-4f);
  // Codes 0 and 2 return the size unchanged, while code 1 above converts it.
  EXPECT_FLOAT_EQ(ConvertShoeSize(0, 7), 7);
  EXPECT_FLOAT_EQ(ConvertShoeSize(2, 7), 7);
}

// Under a German locale (decimal comma), numbers in expressions and values
// still read with ".", and the locale is left as it was.
TEST(LastMeasurementDefinitions, GermanLocaleLeavesNumbersAlone) {
  TTempDir dir;
  const std::string folder = dir.File("locales");
  // The locale is built in the temporary folder, so the test does not rely on the machine having
  // it installed. A failed build shows up later as switched being false.
  testsupport::RunCommand("mkdir -p '" + folder + "' && localedef -c -i de_DE -f UTF-8 '" + folder +
                          "/de_DE.UTF-8' >/dev/null 2>&1");
  ::setenv("LOCPATH", folder.c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
  // Memory allocated from here until the matching enable call is left out of the leak report,
  // which covers what loading the locale keeps.
  __lsan_disable();
#endif
  const bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  // Copied into a string at once, because a later setlocale or localeconv call may overwrite what
  // localeconv points to.
  const std::string separator = std::localeconv()->decimal_point;
  TniLastMeasurementDefinitions d = DefaultsAtSize("40.5");
  const float shank = EvaluateExpression("(SHOESIZE-1)*4.0", &d);
  const std::string comma = Outcome("2,5", &d);
  const std::string after = std::localeconv()->decimal_point;
  // The locale belongs to the whole process, so it is restored before the first assertion: a
  // failing ASSERT returns at once and would leave later tests under the German one.
  std::setlocale(LC_ALL, "C");
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  ::unsetenv("LOCPATH");
  ASSERT_TRUE(switched);
  EXPECT_EQ(separator, ",");
  // (40.5-1)*4.0 = 158; a reading of the size that stopped at the dot would give 156.
  EXPECT_EQ(shank, 158.0f);
  EXPECT_EQ(comma, "Invalid character");
  EXPECT_EQ(after, ",");
}

TEST(LastMeasurementDefinitions, FilesReadByTheTableRules) {
  TTempDir dir;
  const std::string file = dir.File("measurements.ini");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(file) << "# a comment\n"
                         "x\n"
                         "no equals sign here\n"
                         "  SHOESIZE = 41 \n"
                         "BASE=(%SHOESIZE%-1)\n"
                         "LATER=%SHANKLENGTH%*2\n"
                         "SHANKLENGTH=%BASE%*4.0\n"
                         "shanklength=99\n"
                         "LONE=1%2\n"
                         "GIRTHANGLE=62.5\n"
                         "LAST_MEASURE_JOINTGIRTH=N\n";
  TniLastMeasurementDefinitions d;
  // Filled first so that the count below proves that loading replaces the table.
  d.SetDefaults();
  d.LoadFromFile(file);
  // %KEY% is replaced while lines are read from the top, so LATER, which stands before
  // SHANKLENGTH, gets nothing for it and keeps "*2". An unpaired % drops the rest of the value, so
  // 1%2 becomes 1. Of two keys differing only in case the first wins, so 99 is ignored. Lines
  // without an equals sign are skipped, and blanks around key and value are trimmed.
  const std::vector<std::pair<std::string, std::string>> expected = {{"SHOESIZE", "41"},
                                                                     {"BASE", "(41-1)"},
                                                                     {"LATER", "*2"},
                                                                     {"SHANKLENGTH", "(41-1)*4.0"},
                                                                     {"LONE", "1"},
                                                                     {"GIRTHANGLE", "62.5"},
                                                                     {"LAST_MEASURE_JOINTGIRTH", "N"}};
  ASSERT_EQ(d.Names.Count(), int32_t(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(d.Names[int32_t(i)], expected[i].first);
    EXPECT_EQ(d.Values[int32_t(i)], expected[i].second);
  }
  EXPECT_FLOAT_EQ(GetShankLength(&d), 160);
  EXPECT_EQ(d.Lookup("shanklength"), "(41-1)*4.0");
  // No defaults were merged in.
  EXPECT_FALSE(d.IsPresent("LAST_MEASURE_BOTTOMLENGTH"));

  // The switch holds N and still yields its measure: the letter does not turn it off.
  TniLastMeasures m(&d);
  ASSERT_EQ(m.Count(), 1);
  // Starts at a number that neither lookup should give, so both the 0 for a hit and the -1 for a
  // miss must have been written by FindByKind.
  int32_t index = 7;
  ASSERT_NE(m.FindByKind(1, index), nullptr);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(m.FindByKind(3, index), nullptr);
  EXPECT_EQ(index, -1);

  // A failed load leaves the table empty; the earlier entries do not survive it.
  EXPECT_THROW(d.LoadFromFile(dir.File("missing.ini")), EInOutError);
  EXPECT_EQ(d.Names.Count(), 0);
}

// The shipped file holds the defaults, and grading's file is the user's
// copy of it unless the setting names another.
TEST(LastMeasurementDefinitions, ShippedFileHoldsTheDefaults) {
  TniLastMeasurementDefinitions shipped, defaults;
  shipped.LoadFromFile(std::string(testsupport::SourceDir()) + "/lasts/measurements.ini");
  defaults.SetDefaults();
  ASSERT_EQ(shipped.Names.Count(), defaults.Names.Count());
  for (int32_t i = 0; i < defaults.Names.Count(); ++i) {
    // Formulas are compared as text, so a rewritten one with the same result would fail too.
    EXPECT_EQ(shipped.Names[i], defaults.Names[i]);
    EXPECT_EQ(shipped.Values[i], defaults.Values[i]);
  }

  TTempDir dir;
  const std::string program = dir.File("program"), config = dir.File("config");
  // Only the program folder is made here. Both environment variables point into the temporary
  // folder, which keeps the test away from the user's own settings.
  std::filesystem::create_directories(program);
  std::filesystem::copy_file(std::string(testsupport::SourceDir()) + "/lasts/measurements.ini",
                             program + "/measurements.ini");
  ::setenv("WB_PROGRAM_DIR", program.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const std::string own = GradingDefinitionsFileName();
  EXPECT_EQ(own, UserSettingsFolder() + "measurements.ini");
  TniLastMeasurementDefinitions copied;
  // Loading raises for a missing file, so this also proves that asking for the name put the copy
  // in place.
  copied.LoadFromFile(own);
  EXPECT_EQ(copied.Names.Count(), defaults.Names.Count());
  {
    // The inner scope destroys the registry object before the setting is read back.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorin", true));
    reg.WriteString("LastMeasurementDefinitionsFile", dir.File("lab.ini"));
  }
  // lab.ini is never created: a name from the setting is returned without the file having to
  // exist.
  EXPECT_EQ(GradingDefinitionsFileName(), dir.File("lab.ini"));
  ::unsetenv("WB_PROGRAM_DIR");
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
