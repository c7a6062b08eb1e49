// The G-code to motion-controller converter: the program's texts for the
// cases of moves, runs, incision comments and failures, garbage input, and
// its positions read back by the motion-program reader and by python.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/voMotionProgramUnit.h"
#include "platform/Reflection.h"
#include "production/voCreateXYSlicesComponentA.h"
#include "production/voGCodeGeneratorComponentA.h"
#include "production/voGtoDMCComponentA.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"
#include "tests/production/MillingFixtures.h"

namespace {

// The nine lines expected at the top of a converted program, also when the conversion itself
// fails. GtoDMCConvertText compares them and strips them, so the expected bodies below start after
// them. The lines from CS on come back word for word in a body when an incision ends, so a change
// here also touches that case.
const std::vector<std::string> kGtoDMCHeader = {"REM Quorin GtoDMC file conversion 1.1",
                                                "CS",
                                                "LM XYZ",
                                                "VS 25000",
                                                "VA 150000",
                                                "VD 150000",
                                                "SP  25000, 25000, 25000",
                                                "AC  5000, 50000, 50000",
                                                "DC  5000, 50000, 50000"};

// Binary mode keeps CR LF as written, which the line splitting and the byte-for-byte comparisons
// rely on. A file that cannot be opened gives an empty string, not an error.
std::string GtoDMCReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void GtoDMCWrite(const std::string& file, const std::string& text) {
  // The unnamed stream is closed at the end of this statement, so the text is on disk before a
  // converter opens the file. An older file of that name is replaced.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Splits at CR LF only: a lone CR or LF stays inside its line and shows up in a comparison. Empty
// lines are kept, since an N word can end a line that holds nothing yet.
std::vector<std::string> GtoDMCLines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out.push_back(line);
      line.clear();
      ++i;
    } else {
      line += text[i];
    }
  }
  // Text after the last CR LF still counts as a line, so an unended last line is not lost from the
  // comparison.
  if (!line.empty()) out.push_back(line);
  return out;
}

// What one conversion left behind: the result of Execute, its message and the written program
// without its header.
struct TGtoDMCRun {
  int32_t Result;
  std::string Message;
  std::vector<std::string> Body;  // the lines after the header
};

// Converts one G-code text with a fresh component, so that no axis position or open run passes
// from one text to the next. in.nc and out.dmc in dir are reused by each call.
TGtoDMCRun GtoDMCConvertText(const TTempDir& dir, const std::string& gcode, bool vectorMotion = true,
                             bool relative = false) {
  TvoGtoDMCComponentA c;
  c.GFileName = dir.File("in.nc");
  c.DMCFileName = dir.File("out.dmc");
  c.OverWriteDMC = true;
  c.VectorMotion = vectorMotion;
  c.RelativeMoves = relative;
  // With an old out.dmc in place Execute would return 1 and note the overwriting, which would hide
  // the result 0 the cases expect.
  std::remove(c.DMCFileName.c_str());
  GtoDMCWrite(c.GFileName, gcode);
  // A braced list is evaluated from left to right, so Execute has run before MessageText is read.
  // In a plain function call that order would not be given.
  TGtoDMCRun run{c.Execute(), c.MessageText, {}};
  std::vector<std::string> lines = GtoDMCLines(GtoDMCReadText(c.DMCFileName));
  // An EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
  // function that returns one. The loop below stays within the lines that exist.
  EXPECT_GE(lines.size(), kGtoDMCHeader.size());
  for (size_t i = 0; i < lines.size(); ++i)
    if (i < kGtoDMCHeader.size())
      EXPECT_EQ(lines[i], kGtoDMCHeader[i]);
    else
      run.Body.push_back(lines[i]);
  return run;
}

// The three moves that make every axis known: radius 10, angle 90, height 1.
const std::string kGtoDMCKnown = "N1 X10\r\nN2 Y90\r\nN3 Z1\r\n";
// The controller's fields are height, radius and turn, the first two negated: X10 gives -10 x 1000
// = -10000 in the second field, Y90 gives 90 x 225300 / 360 = 56325 in the third, Z1 gives -1000
// in the first. The moves are point moves although vector motion is on, with the full speed for
// all three axes.
const std::vector<std::string> kGtoDMCKnownLines = {"SP 25000, 25000, 25000", "PA , -10000",  "BG Y", "AM",
                                                    "SP 25000, 25000, 25000", "PA , , 56325", "BG Z", "AM",
                                                    "SP 25000, 25000, 25000", "PA -1000",     "BG X", "AM"};

// Puts the lines of the three known moves before a case's own, matching a G-code text that starts
// with kGtoDMCKnown.
std::vector<std::string> GtoDMCKnownThen(std::vector<std::string> tail) {
  std::vector<std::string> all = kGtoDMCKnownLines;
  all.insert(all.end(), tail.begin(), tail.end());
  return all;
}

// The first line moves all three axes at once, so a single point move makes them known and the
// second line can already be a vector segment. LI holds differences: the radius going from 12 to
// 11 gives -11000 + 12000 = 1000.
TEST(GtoDMCComponentTest, ExampleFirstMoveThenVectorSegment) {
  TTempDir dir;
  const TGtoDMCRun run =
      GtoDMCConvertText(dir, "(Program)\r\nN000001 X 12.00000 Y 90.00000 Z  3.00000\r\nN000002 X 11 Y 100\r\n");
  EXPECT_EQ(run.Result, 0);
  EXPECT_EQ(run.Message, "");
  // 225300 / 360 x 10 = 6258.33 ticks of turn; the run stays open at the end.
  const std::vector<std::string> expected = {"SP 25000, 25000, 25000", "PA -3000, -12000, 56325", "BG XYZ", "AM",
                                             "LI , 1000, 6258"};
  EXPECT_EQ(run.Body, expected);
}

// One row of the table below. The two switches come last with the component's usual values, so a
// row names them only when it needs others.
struct TGtoDMCCase {
  const char* Name;
  std::string GCode;
  std::vector<std::string> Body;
  int32_t Result;
  const char* Message;
  bool VectorMotion = true;
  bool Relative = false;
};

TEST(GtoDMCComponentTest, CasesOfMovesRunsCommentsAndFailures) {
  // Written at the incision's start comment: the vector mode is ended, here even with no segment
  // before it, and the point moves get their own speed and accelerations.
  const std::string incisionTexts[] = {"LE", "AMS", "SP 25000, 25000, 25000", "AC 256000, 256000, 256000",
                                       "DC 256000, 256000, 256000"};
  std::vector<std::string> incision(std::begin(incisionTexts), std::end(incisionTexts));
  const TGtoDMCCase cases[] = {
      {"three vector segments start the run after the third, a height move closes it",
       kGtoDMCKnown + "N4 X11 Y91\r\nN5 X12 Y92\r\nN6 X13 Y93 Z2\r\nN7 Z3\r\n",
       GtoDMCKnownThen({"LI , -1000, 626", "LI , -1000, 626", "LI -1000, -1000, 626", "BGS", "LE", "AMS", "SP 25000",
                        "PA -3000", "BG X", "AM"}),
       0, ""},
      {"a two-segment run gets its BGS when it closes", kGtoDMCKnown + "N4 X11 Y91\r\nN5 X12 Y92\r\nN6 Z2\r\n",
       GtoDMCKnownThen(
           {"LI , -1000, 626", "LI , -1000, 626", "BGS", "LE", "AMS", "SP 25000", "PA -2000", "BG X", "AM"}),
       0, ""},
      {"a one-segment run too", kGtoDMCKnown + "N4 X11 Y91\r\nN5 Z2\r\n",
       GtoDMCKnownThen({"LI , -1000, 626", "BGS", "LE", "AMS", "SP 25000", "PA -2000", "BG X", "AM"}), 0, ""},
      {"a repeated position writes nothing; speeds follow the longest way, never below MinSpeed",
       kGtoDMCKnown + "N4 X10 Y90 Z1\r\nN5 X10.0001\r\nN6 Z1.5 X11\r\nN7 Y90.1 Z101\r\n",
       GtoDMCKnownThen({"SP 12500, 25000", "PA -1500, -11000", "BG XY", "AM", "SP 25000, , 100", "PA -101000, , 56388",
                        "BG XZ", "AM"}),
       0, ""},
      {"incision comments in any case, vector moves resume after its end",
       kGtoDMCKnown + "(incision start)\r\nN4 X11 Y91\r\n(Incision End)\r\nN5 X12 Y92\r\n",
       [&] {
         std::vector<std::string> b = GtoDMCKnownThen(incision);
         // The radius has the longest way, 1000 ticks, and gets 25000. The turn gets 25000 x
         // 625.83 / 1000 = 15646, taken from the unrounded ticks, as 626 would give 15650. From
         // the second AMS on the lines belong to the incision's end, which sets the vector mode up
         // again before the next LI.
         for (const char* t : {"SP , 25000, 15646", "PA , -11000, 56951", "BG YZ", "AM", "AMS", "CS", "LM XYZ",
                               "VS 25000", "VA 150000", "VD 150000", "SP  25000, 25000, 25000",
                               "AC  5000, 50000, 50000", "DC  5000, 50000, 50000", "LI , -1000, 626"})
           b.push_back(t);
         return b;
       }(),
       0, ""},
      {"without vector motion the incision mode stays on",
       kGtoDMCKnown + "(INCISION START)\r\n(INCISION END)\r\nN4 X11 Y91\r\n",
       [&] {
         std::vector<std::string> b = GtoDMCKnownThen(incision);
         // The end comment writes nothing here, so the move that follows is still a point move.
         for (const char* t : {"SP , 25000, 15646", "PA , -11000, 56951", "BG YZ", "AM"}) b.push_back(t);
         return b;
       }(),
       0, "", false},
      {"a blank after the parenthesis is no incision comment", kGtoDMCKnown + "( INCISION START)\r\nN4 X11 Y91\r\n",
       GtoDMCKnownThen({"LI , -1000, 626"}), 0, ""},
      {"relative moves once all three axes moved together",
       "N1 X10 Y90 Z1\r\nN2 Y91\r\nN3 X11 Z2\r\n",
       {"SP 25000, 25000, 25000", "PA -1000, -10000, 56325", "BG XYZ", "AM", "SP 25000, 25000, 25000", "PR , , 626",
        "BG Z", "AM", "SP 25000, 25000, 25000", "PA -2000, -11000", "BG XY", "AM"},
       0,
       "",
       true,
       true},
      {"lower-case letters are unknown commands",
       "N7 X10\r\nx11\r\n",
       {"SP 25000, 25000, 25000", "PA , -10000", "BG Y", "AM"},
       -1,
       "error reading g-code file (line 7): unknown command x"},
      {"letters for a number",
       "X1 Yabc Z3\r\n",
       {"SP 25000, 25000, 25000", "PA , -1000", "BG Y", "AM"},
       -1,
       "error reading g-code file: float expected"},
      {"an unreadable line number", "N1.5\r\n", {}, -1, "error reading g-code file: integer expected"},
      {"F, S and G words stay on the line the next N ends",
       "N1 F100.5 S7 G1\r\nN2 M2\r\n",
       {"SP 100,100,100 SP ,,,7 LM XYZ "},
       0,
       ""},
      {"an unknown G and M function let the conversion go on; the last failure is reported",
       "N3 G2\r\nN4 M3 X1\r\n",
       {"", "SP 25000, 25000, 25000", "PA , -1000", "BG Y", "AM"},
       -1,
       "error reading g-code file (line 4): unknown miscellaneous function"},
      {"binary bytes are named by their code",
       std::string("N2 \x01", 4),
       {},
       -1,
       "error reading g-code file (line 2): unknown command #1"},
      {"a number too large for the controller",
       "N1 X3e6\r\n",
       {},
       -1,
       "error reading g-code file (line 1): float expected"},
      {"infinity is no number", "N1 Zinf\r\n", {}, -1, "error reading g-code file (line 1): float expected"},
      {"an empty file gives the header only", "", {}, 0, ""},
  };
  TTempDir dir;
  // The checks are EXPECTs, so one wrong row still shows its body, result and message together and
  // the later rows run too.
  for (const TGtoDMCCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TGtoDMCRun run = GtoDMCConvertText(dir, c.GCode, c.VectorMotion, c.Relative);
    EXPECT_EQ(run.Body, c.Body);
    EXPECT_EQ(run.Result, c.Result);
    EXPECT_EQ(run.Message, c.Message);
  }
}

TEST(GtoDMCComponentTest, NameFailuresLeaveTheProgramAndOverwriteIsNoted) {
  TTempDir dir;
  TvoGtoDMCComponentA c;
  GtoDMCWrite(dir.File("in.nc"), "N1 X1 Y2 Z3\r\n");
  GtoDMCWrite(dir.File("old.dmc"), "old program\r\n");
  // NONE and OLD in the messages stand for the paths, which are known only once the temporary
  // folder exists; the loop puts them in.
  struct {
    std::string G, D;
    const char* Message;
  } failures[] = {
      {"", dir.File("old.dmc"), "no g-code file specified"},
      {dir.File("none.nc"), dir.File("old.dmc"), "specified g-code file NONE does not exist"},
      {dir.File("in.nc"), "", "no dmc-code file specified"},
      {dir.File("in.nc"), dir.File("old.dmc"), "specified dmc-code file OLD already exists"},
  };
  // OverWriteDMC still has its default, false, which the last row depends on. The old program is
  // read again after each failure, since a converter that opened its output too early would have
  // emptied it.
  for (auto& f : failures) {
    c.GFileName = f.G;
    c.DMCFileName = f.D;
    EXPECT_EQ(c.Execute(), -1);
    std::string message = f.Message;
    if (const size_t at = message.find("NONE"); at != std::string::npos) message.replace(at, 4, f.G);
    if (const size_t at = message.find("OLD"); at != std::string::npos) message.replace(at, 3, f.D);
    EXPECT_EQ(c.MessageText, message);
    EXPECT_EQ(GtoDMCReadText(dir.File("old.dmc")), "old program\r\n");
  }
  c.GFileName = dir.File("in.nc");
  c.DMCFileName = dir.File("new.dmc");
  c.OverWriteDMC = true;
  EXPECT_EQ(c.Execute(), 0);
  EXPECT_EQ(c.MessageText, "");
  const std::string first = GtoDMCReadText(c.DMCFileName);
  // The same component converts the same file again. Only the result and the note may differ:
  // equal bytes show that positions and the open run start afresh with each Execute.
  EXPECT_EQ(c.Execute(), 1);
  EXPECT_EQ(c.MessageText, "specified dmc-code file " + c.DMCFileName + " overwritten");
  EXPECT_EQ(GtoDMCReadText(c.DMCFileName), first);
  // A failure after the note replaces it.
  GtoDMCWrite(c.GFileName, "N1 X?\r\n");
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "error reading g-code file (line 1): float expected");
}

TEST(GtoDMCComponentTest, GarbageNeverCrashes) {
  TTempDir dir;
  // A 100 kB comment line is skipped; a 100 kB number is no float.
  const std::string longComment = "(" + std::string(100000, 'c') + ")\r\nN1 X1 Y2 Z3\r\n";
  // Four lines are SP, PA, BG and AM of the one move after the comment.
  const TGtoDMCRun comment = GtoDMCConvertText(dir, longComment);
  EXPECT_EQ(comment.Result, 0);
  EXPECT_EQ(comment.Body.size(), 4u);
  const TGtoDMCRun number = GtoDMCConvertText(dir, "N1 X" + std::string(100000, '7') + "\r\n");
  EXPECT_EQ(number.Result, -1);
  EXPECT_EQ(number.Message, "error reading g-code file (line 1): float expected");
  // The fixed seed gives the same noise in each run, so a failure can be repeated. The bytes are
  // taken with % because the results of the standard distributions differ between libraries.
  std::mt19937 random(251);
  for (int k = 0; k < 50; ++k) {
    // The length is 1 to 400, and the bytes may include zero and line ends.
    std::string noise(1 + random() % 400, '\0');
    for (char& ch : noise) ch = static_cast<char>(random() % 256);
    // Every second text starts with a valid move, so the noise is also met with all axes known.
    if (k % 2) noise = "N1 X1 Y2 Z3 " + noise;
    const TGtoDMCRun run = GtoDMCConvertText(dir, noise);
    // Result 1 is not allowed, as the helper removes the old output before each conversion.
    EXPECT_TRUE(run.Result == 0 || (run.Result == -1 && run.Message.rfind("error reading g-code file", 0) == 0))
        << run.Result << " " << run.Message;
  }
}

TEST(GtoDMCComponentTest, PropertiesAndSetterRules) {
  const TClassInfo& info = TvoGtoDMCComponentA::StaticClassInfo();
  const char* names[] = {"GFileName",   "DMCFileName",   "OverWriteDMC", "TicksPerRotation", "TicksXAxis",
                         "TicksYAxis",  "MaxSpeed",      "MinSpeed",     "YAxisSign",        "VectorSpeed",
                         "VectorAccel", "RelativeMoves", "VectorMotion", "MinVectorLength"};
  // The component's own properties follow the inherited ones, so a property added to the base
  // class does not break the indices here.
  const size_t inherited = TOperationComponent::StaticClassInfo().PropertyCount();
  ASSERT_EQ(info.PropertyCount(), inherited + 14);
  for (size_t i = 0; i < 14; ++i) EXPECT_EQ(info.Properties()[inherited + i]->Name, names[i]);
  TvoGtoDMCComponentA c;
  EXPECT_TRUE(c.CanExecute());
  EXPECT_FALSE(c.OverWriteDMC);
  EXPECT_TRUE(c.VectorMotion);
  // Each setter gets a value outside its range on a fresh component. The numbers read back below
  // are those the conversions above work with, such as 225300 ticks a turn and the lowest speed of
  // 100.
  c.SetTicksPerRotation(0);
  c.SetTicksXAxis(-1);
  c.SetTicksYAxis(0);
  c.SetMaxSpeed(0);
  c.SetMinSpeed(-5);
  c.SetYAxisSign(2);
  c.SetVectorSpeed(0);
  c.SetVectorAccel(-1);
  c.SetMinVectorLength(-0.5f);
  EXPECT_EQ(c.GetTicksPerRotation(), 225300);
  EXPECT_EQ(c.GetTicksXAxis(), 1000);
  EXPECT_EQ(c.GetTicksYAxis(), 1000);
  EXPECT_EQ(c.GetMaxSpeed(), 25000);
  EXPECT_EQ(c.GetMinSpeed(), 100);
  EXPECT_EQ(c.GetYAxisSign(), -1);
  EXPECT_EQ(c.GetVectorSpeed(), 25000);
  EXPECT_EQ(c.GetVectorAccel(), 150000);
  EXPECT_EQ(c.GetMinVectorLength(), 1);
  // The sign accepts 1 but not 2, and the vector length accepts 0, which the ticks and speeds
  // refuse.
  c.SetYAxisSign(1);
  c.SetMinVectorLength(0);
  EXPECT_EQ(c.GetYAxisSign(), 1);
  EXPECT_EQ(c.GetMinVectorLength(), 0);
}

// The radius, angle and height of every motion line of our G-code (words
// carry over from line to line).
std::vector<std::array<double, 3>> GtoDMCGCodePositions(const std::string& text) {
  std::vector<std::array<double, 3>> out;
  // Kept outside the loop, so an axis a line leaves out keeps its last value, as within a layer
  // where Z is not written.
  std::array<double, 3> p{0, 0, 0};
  for (const std::string& line : GtoDMCLines(text)) {
    if (line.empty() || line[0] != 'N') continue;
    std::istringstream words(line.substr(line.find(' ')));
    for (std::string w; words >> w;) {
      const int axis = w[0] == 'X' ? 0 : w[0] == 'Y' ? 1 : 2;
      std::string number = w.substr(1);
      // The numbers are padded to a width: in "Y  0.00000" the letter stands alone and the number
      // is the next word, while a wide number follows its letter directly.
      if (number.empty()) words >> number;
      p[axis] = std::stod(number);
    }
    out.push_back(p);
  }
  return out;
}

// A second reader that shares no code with the converter. PA sets an axis, PR and LI add to it,
// and an empty field leaves it as it was. It prints height, radius and turn in ticks after each
// such line. The caller puts the assignment of DMC in front.
constexpr const char* kGtoDMCPythonAccumulate = R"(
import re
axes = [0.0, 0.0, 0.0]
for line in open(DMC, newline=''):
    line = line.rstrip('\r\n')
    code = line[:2]
    if code not in ('PA', 'PR', 'LI'):
        continue
    fields = line[2:].split(',')
    for k, f in enumerate(fields[:3]):
        f = f.strip()
        if f:
            axes[k] = float(f) if code == 'PA' else axes[k] + float(f)
    print(axes[0], axes[1], axes[2])
)";

TEST(GtoDMCComponentTest, CylinderProgramReadBackByTwoReaders) {
  TTempDir dir;
  TSysModel cylinder, out;
  millfix::MakeCylinder(cylinder, 10, 0, 4);
  TvoCreateXYSlicesComponentA slices;
  slices.IModel = &cylinder;
  slices.OModel = &out;
  ASSERT_EQ(slices.Execute(), 0) << slices.MessageText;
  TvoGCodeGeneratorComponentA gcode;
  gcode.XYSlices = &slices;
  gcode.FileName = dir.File("cylinder.nc");
  ASSERT_EQ(gcode.Execute(), 0) << gcode.MessageText;

  TvoGtoDMCComponentA c;
  c.GFileName = gcode.FileName;
  c.DMCFileName = dir.File("cylinder.dmc");
  c.SetTicksPerRotation(85750);  // as the milling form passes it
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  const std::vector<std::string> program = GtoDMCLines(GtoDMCReadText(c.DMCFileName));

  // The runs: BGS right after the third LI, every run closed by a point
  // move with BGS, LE and AMS (or left open at the end).
  int runs = 0, segments = -1;
  bool started = false;
  for (size_t i = 0; i < program.size(); ++i) {
    const std::string& l = program[i];
    if (l.rfind("LI ", 0) == 0) {
      // segments is -1 while no run is open, so the first LI after a closed run counts a new one.
      if (segments < 0) ++runs, segments = 0, started = false;
      ++segments;
      if (segments == 3) {
        ASSERT_LT(i + 1, program.size());
        EXPECT_EQ(program[i + 1], "BGS") << "line " << i;
      }
    } else if (l == "BGS") {
      started = true;
    } else if (l == "LE") {
      // A run of one or two segments must have had its BGS before the LE. An LE with no run open
      // is accepted.
      EXPECT_TRUE(segments < 0 || started) << "line " << i;
      ASSERT_LT(i + 1, program.size());
      EXPECT_EQ(program[i + 1], "AMS");
      segments = -1;
    }
  }
  // Without a run the checks in the loop would have passed without testing anything.
  EXPECT_GT(runs, 0);

  // Expected ticks of every G-code position; moves that round to the
  // position before write nothing.
  std::vector<std::array<double, 3>> expected, raw;
  for (const auto& g : GtoDMCGCodePositions(GtoDMCReadText(gcode.FileName))) {
    const std::array<double, 3> t{std::nearbyint(-1000 * g[2]), std::nearbyint(-1000 * g[0]),
                                  std::nearbyint(85750.0 / 360 * g[1])};
    // raw grows together with expected, so the same index gives a position's rounded ticks and its
    // G-code values. Only neighbours are compared: a position that returns later is written again.
    if (expected.empty() || t != expected.back()) expected.push_back(t), raw.push_back(g);
  }

  const std::unique_ptr<TMotionProgramPath> path = ReadMotionProgram(c.DMCFileName);
  ASSERT_EQ(path->Slices.size(), 1u);
  std::vector<TVector3f> points;
  for (const TvoSliceVertex* v : *path->Slices[0]) points.push_back(v->Position);
  ASSERT_EQ(points.size(), expected.size());
  // Within one tick of the G-code's radius, angle and height.
  for (size_t i = 0; i < points.size(); ++i) {
    const double radius = raw[i][0], height = raw[i][2];
    const double turn = raw[i][1] * 3.14159265358979323846 / 180;
    EXPECT_NEAR(std::hypot(points[i].X, points[i].Y), radius, 1e-3 + 1e-5) << i;
    EXPECT_NEAR(points[i].Z, height, 1e-3 + 1e-5) << i;
    // atan2 stays within half a turn while the G-code angle keeps growing from layer to layer, so
    // the difference is taken modulo a full turn: 370 and 10 degrees count as equal.
    EXPECT_NEAR(std::remainder(std::atan2(points[i].Y, points[i].X) - turn, 2 * 3.14159265358979323846), 0,
                2 * 3.14159265358979323846 / 85750 + 1e-4)
        << i;
  }
  // The path goes into a raw Python string, so backslashes in it are not read as escapes.
  const std::string script = "DMC = r'''" + c.DMCFileName + "'''\n" + kGtoDMCPythonAccumulate;
  const std::vector<double> python = testsupport::RunPythonNumbers(dir, script, {0});
  ASSERT_EQ(python.size(), 3 * expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      const double g[3] = {-1000 * raw[i][2], -1000 * raw[i][0], 85750.0 / 360 * raw[i][1]};
      // Measured against the unrounded ticks, so rounding must not add up along the LI lines. One
      // degree is 85750 / 360 = 238.19 ticks here; steps of one degree each written as 238 would
      // be 1.17 ticks off after six and fail.
      EXPECT_NEAR(python[3 * i + k], g[k], 1) << i << " " << k;
    }
}

}  // namespace
