// The milling G-code writer: its file read by LinuxCNC's rs274 and its end
// points recomputed by numpy from the layers, the incision's plunges, every
// failure of the writer, and the settings' rules.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/voSliceUnit.h"
#include "platform/Exceptions.h"
#include "platform/Reflection.h"
#include "production/voCreateXYSlicesComponentA.h"
#include "production/voGCodeGeneratorComponentA.h"
#include "support/GCodeReader.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"
#include "tests/production/MillingFixtures.h"

namespace {

// A contour as the slice component leaves it: counter-clockwise from +x,
// a vertex every 5 degrees (so on the four half-axes and at 355), the
// radius waving a little about Radius.
TvoSlice* WavyContour(float radius, float z, float wave) {
  auto* s = new TvoSlice();
  s->Closed = true;
  for (int i = 0; i < 72; ++i) {
    const double a = i * 5 * 3.14159265358979323846 / 180;
    const double r = radius + wave * std::sin(3 * a);
    float x = float(r * std::cos(a)), y = float(r * std::sin(a));
    if (i % 18 == 0) (i % 36 == 0 ? y : x) = 0;
    s->Append(new TvoSliceVertex({x, y, z}));
  }
  return s;
}

// Fills the component's corrected layers: one contour per layer, the
// radius shrinking by 0.2 a layer from Radius, 0.5 apart from z = 0.
void FillLayers(TvoCreateXYSlicesComponentA& c, int layers, float radius, int slicesInLayer = -1, int slices = 2) {
  c.GetCorrectedSlices()->Clear();
  for (int k = 0; k < layers; ++k) {
    auto layer = std::make_unique<TvoSliceLayer>();
    layer->Add(WavyContour(radius - 0.2f * k, 0.5f * k, 0.3f));
    if (k == slicesInLayer)
      for (int extra = 1; extra < slices; ++extra) layer->Add(WavyContour(1, 0.5f * k, 0));
    c.GetCorrectedSlices()->Add(std::move(layer));
  }
}

std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
    if (end == std::string::npos) break;
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

struct TWords {
  bool HasX = false, HasY = false, HasZ = false;
  double X = 0, Y = 0, Z = 0;
};

// The words of a motion line of our own format (a value wider than its
// nine characters pushes the next word on).
TWords WordsOf(const std::string& line) {
  TWords w;
  std::istringstream words(line.substr(line.find(' ')));
  for (std::string letter; words >> letter;) {
    double v = 0;
    if (letter.size() > 1)
      v = std::stod(letter.substr(1));
    else
      words >> v;
    switch (letter[0]) {
      case 'X':
        w.HasX = true, w.X = v;
        break;
      case 'Y':
        w.HasY = true, w.Y = v;
        break;
      case 'Z':
        w.HasZ = true, w.Z = v;
        break;
      default:
        ADD_FAILURE() << line;
    }
  }
  return w;
}

std::vector<std::string> MotionLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (!l.empty() && l[0] == 'N') out.push_back(l);
  return out;
}

// The tool path the layers give, worked out by numpy on its own: radius,
// continuous angle and height of every motion, the blends at the layer
// changes and the closing line included (axes left out keep their value).
constexpr const char* kGCodePathScript = R"(
turn = int(num())
layers = read_layers()
def ang(p):
    a = np.degrees(np.arccos(np.clip(p[0] / np.hypot(p[0], p[1]), -1, 1)))
    return 360 - a if p[1] < 0 else a
def at_angle(c, x):
    n = len(c)
    for i in range(n):
        a, b = c[i], c[(i + 1) % n]
        fa = ang(a); fb = ang(c[0]) + 360 if i == n - 1 else ang(b)
        if i == n - 1 or fa <= x <= fb:
            return a + (b - a) * abs(x - fa) / abs(fb - fa)
out = []
for k, c in enumerate(layers):
    rev = (k + turn) * 360
    for j, p in enumerate(c):
        l, t, g = np.hypot(p[0], p[1]), ang(p), p[2]
        if not out:
            out.append((l, t + rev, g)); continue
        z = out[-1][2]
        if k + 1 < len(layers) and t > 350:
            q = at_angle(layers[k + 1], t); f = np.sin((360 - t) * np.pi / 20) / 2 + 0.5
            out.append((f * l + (1 - f) * np.hypot(q[0], q[1]), f * (t + rev) + (1 - f) * (rev + ang(q)), f * g + (1 - f) * q[2]))
        elif k >= 1 and t < 10:
            q = at_angle(layers[k - 1], t); f = np.sin(t * np.pi / 20) / 2 + 0.5
            out.append((f * l + (1 - f) * np.hypot(q[0], q[1]), f * (t + rev) + (1 - f) * (rev + ang(q)), f * g + (1 - f) * q[2]))
        else:
            out.append((l, t + rev, z))
d = layers[-1][0]
out.append((np.hypot(d[0], d[1]), ang(d) + (len(layers) + turn) * 360, out[-1][2]))
for o in out:
    print(o[0], o[1], o[2])
)";

// The motion lines of a file written without incision (Lines, a program
// name first) against numpy's path of the layers, and read by rs274.
void ExpectPathOfLayers(const TvoCreateXYSlicesComponentA& slices, const std::vector<std::string>& lines) {
  TTempDir dir;
  std::vector<double> input{0};
  const std::vector<double> layers = millfix::LayerNumbers(*slices.GetCorrectedSlices());
  input.insert(input.end(), layers.begin(), layers.end());
  const std::vector<std::string> motions = MotionLines(lines);
  const std::vector<double> path = testsupport::RunPythonNumbers(dir, millfix::LayerScript(kGCodePathScript), input);
  ASSERT_EQ(path.size(), 3 * motions.size());
  for (size_t i = 0; i < motions.size(); ++i) {
    const TWords w = WordsOf(motions[i]);
    if (w.HasX) {
      EXPECT_NEAR(w.X, path[3 * i], 1e-5) << motions[i];
    }
    if (w.HasY) {
      EXPECT_NEAR(w.Y, path[3 * i + 1], 1e-5) << motions[i];
    }
    if (w.HasZ) {
      EXPECT_NEAR(w.Z, path[3 * i + 2], 1e-5) << motions[i];
    }
  }

  // rs274 rejects the nested parentheses of the program-name line (the
  // dialect's own converter reads it), so the copy it reads leaves it out.
  std::string program = "G90 G1 F100\r\n";
  for (size_t i = 1; i < lines.size(); ++i) program += lines[i] + "\r\n";
  program += "M2\r\n";
  const testsupport::TRs274Result read = testsupport::RunRs274(dir, program);
  if (!read.Ran) GTEST_SKIP() << "LinuxCNC's rs274 is not here (scripts/install-deps unpacks it)";
  EXPECT_EQ(read.ExitCode, 0) << read.Output;
  std::vector<testsupport::TFeedLine> numbered;
  for (const testsupport::TFeedLine& l : read.Feeds)
    if (l.Number >= 0) numbered.push_back(l);
  ASSERT_EQ(numbered.size(), motions.size()) << read.Output;
  for (size_t i = 0; i < numbered.size(); ++i) {
    SCOPED_TRACE(motions[i]);
    EXPECT_EQ(numbered[i].Number, long(i + 1));
    // rs274 prints four decimals.
    EXPECT_NEAR(numbered[i].X, path[3 * i], 1e-4 + 5e-5);
    EXPECT_NEAR(numbered[i].Y, path[3 * i + 1], 1e-4 + 5e-5);
    EXPECT_NEAR(numbered[i].Z, path[3 * i + 2], 1e-4 + 5e-5);
  }
}

}  // namespace

// Without incision: the file's header and motion lines as rs274 reads them,
// end point by end point against numpy's path.
TEST(GCodeGeneratorComponentTest, FileReadByRs274MatchesNumpyPath) {
  TTempDir dir;
  TvoCreateXYSlicesComponentA slices;
  FillLayers(slices, 4, 12);
  TvoGCodeGeneratorComponentA gcode;
  gcode.XYSlices = &slices;
  gcode.FileName = dir.File("fine.nc");
  gcode.ProgramName = "Program for Motor 1 (fine)";
  ASSERT_EQ(gcode.Execute(), 0) << gcode.MessageText;
  EXPECT_EQ(gcode.MessageText, "");

  const std::vector<std::string> lines = Lines(ReadText(gcode.FileName));
  ASSERT_GT(lines.size(), 4u * 72);
  EXPECT_EQ(lines[0], "(Program for Motor 1 (fine))");
  EXPECT_EQ(lines[1].rfind("(Date: ", 0), 0u);
  EXPECT_NE(lines[1].find(", time: "), std::string::npos);
  EXPECT_EQ(lines[2], "N000001 X 12.00000 Y  0.00000 Z  0.00000");
  // Within the layer the height stays.
  EXPECT_FALSE(WordsOf(lines[3]).HasZ);
  EXPECT_TRUE(WordsOf(lines[3]).HasX && WordsOf(lines[3]).HasY);
  const std::vector<std::string> motions = MotionLines(lines);
  EXPECT_EQ(motions.size(), 4u * 72 + 1);
  const TWords last = WordsOf(motions.back());
  EXPECT_FALSE(last.HasZ);
  EXPECT_NEAR(last.X, 12 - 0.6, 1e-5);
  EXPECT_NEAR(last.Y, 4 * 360, 1e-5);
  // At 355 degrees in layer 0: F = sin(5 pi / 20) / 2 + 0.5 of its own point.
  const TWords at355 = WordsOf(motions[71]);
  const double f = std::sin(5 * 3.14159265358979323846 / 20) / 2 + 0.5;
  EXPECT_NEAR(f, 0.8536, 1e-4);
  EXPECT_NEAR(at355.Z, (1 - f) * 0.5, 1e-5);
  EXPECT_NEAR(at355.Y, 355, 1e-4);

  ExpectPathOfLayers(slices, lines);
}

// The same for the layers the slice component cuts from the offset of a
// cylinder (radius 10, z 0 to 4) up to the default cap at z = 4.
TEST(GCodeGeneratorComponentTest, CylinderLayersReadByRs274) {
  TTempDir dir;
  TSysModel cylinder, out;
  millfix::MakeCylinder(cylinder, 10, 0, 4);
  TvoCreateXYSlicesComponentA slices;
  slices.IModel = &cylinder;
  slices.OModel = &out;
  ASSERT_EQ(slices.Execute(), 0) << slices.MessageText;
  ASSERT_EQ(slices.GetCorrectedSlices()->Count(), 9);
  TvoGCodeGeneratorComponentA gcode;
  gcode.XYSlices = &slices;
  gcode.FileName = dir.File("cylinder.nc");
  ASSERT_EQ(gcode.Execute(), 0) << gcode.MessageText;
  std::vector<std::string> lines = Lines(ReadText(gcode.FileName));
  // Read as if a program name came first.
  lines.insert(lines.begin(), "(Cylinder)");
  ExpectPathOfLayers(slices, lines);
}

// The incision: four plunges through every layer at 0, 90, 180 and 270
// degrees with the depths X, Y, X, Y, then the milling one turn later.
TEST(GCodeGeneratorComponentTest, IncisionPlungesAndTheMillingOneTurnLater) {
  TTempDir dir;
  TvoCreateXYSlicesComponentA slices;
  FillLayers(slices, 3, 12);
  TvoGCodeGeneratorComponentA plain, cut;
  for (TvoGCodeGeneratorComponentA* g : {&plain, &cut}) {
    g->XYSlices = &slices;
    g->FileName = dir.File(g == &plain ? "plain.nc" : "cut.nc");
  }
  cut.PerformIncision = true;
  cut.SetIncisionDepthX(7);
  cut.SetIncisionDepthY(8);
  cut.SetIncisionMargin(0.5f);
  ASSERT_EQ(plain.Execute(), 0) << plain.MessageText;
  ASSERT_EQ(cut.Execute(), 0) << cut.MessageText;

  const std::vector<std::string> lines = Lines(ReadText(cut.FileName));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("(Date: ", 0), 0u) << "no program-name line without a name";
  EXPECT_EQ(lines[1], "(Incision Start)");
  size_t end = 0;
  while (end < lines.size() && lines[end] != "(Incision End)") ++end;
  ASSERT_LT(end, lines.size());
  const std::vector<std::string> incision = MotionLines({lines.begin() + 2, lines.begin() + long(end)});
  // Per plunge: out, angle and height, approach, plunge, two lines per
  // further layer, back; then out and the return to 360 at layer 0.
  ASSERT_EQ(incision.size(), 4u * (4 + 2 * 2 + 1) + 2);
  const double depths[4] = {7, 8, 7, 8}, angles[4] = {0, 90, 180, 270};
  const double clearance = 12.3 + 0.5;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const size_t at = size_t(i) * 9;
    EXPECT_EQ(WordsOf(incision[at]).X, clearance);
    EXPECT_NEAR(WordsOf(incision[at + 1]).Y, angles[i], 1e-5);
    EXPECT_EQ(WordsOf(incision[at + 2]).HasZ, i == 0);
    const TWords plunge = WordsOf(incision[at + 3]);
    EXPECT_EQ(plunge.X, depths[i]);
    EXPECT_NEAR(plunge.Y, angles[i], 1e-5);
    for (int k = 1; k <= 2; ++k) {
      const TWords over = WordsOf(incision[at + 2 + 2 * size_t(k)]), down = WordsOf(incision[at + 3 + 2 * size_t(k)]);
      EXPECT_NEAR(over.Z, 0.5 * k, 1e-6);
      EXPECT_NEAR(over.Y, angles[i], 1e-5);
      EXPECT_EQ(down.X, depths[i]);
    }
    const TWords back = WordsOf(incision[at + 8]);
    EXPECT_EQ(back.X, depths[i]);
    EXPECT_EQ(back.Z, 0);
  }
  EXPECT_EQ(WordsOf(incision[36]).X, clearance);
  EXPECT_EQ(WordsOf(incision[37]).Y, 360);
  EXPECT_EQ(WordsOf(incision[37]).Z, 0);

  // The milling section: the same lines, every Y one turn later, numbered on.
  const std::vector<std::string> milling = MotionLines({lines.begin() + long(end) + 1, lines.end()});
  const std::vector<std::string> reference = MotionLines(Lines(ReadText(plain.FileName)));
  ASSERT_EQ(milling.size(), reference.size());
  EXPECT_EQ(milling[0].substr(0, 7), "N000039");
  for (size_t i = 0; i < milling.size(); ++i) {
    const TWords a = WordsOf(milling[i]), b = WordsOf(reference[i]);
    EXPECT_EQ(a.HasY, b.HasY);
    EXPECT_NEAR(a.Y, b.Y + 360, 1e-5);
    EXPECT_EQ(a.X, b.X);
    EXPECT_EQ(a.Z, b.Z);
  }
}

// Every failure of the writer: its message and result, and what the file
// holds.
TEST(GCodeGeneratorComponentTest, Failures) {
  TTempDir dir;
  TvoCreateXYSlicesComponentA slices;
  TvoGCodeGeneratorComponentA g;
  g.FileName = dir.File("out.nc");
  EXPECT_EQ(g.Execute(), -1);
  EXPECT_EQ(g.MessageText, "XYSlices = nil");
  g.XYSlices = &slices;
  g.FileName.clear();
  EXPECT_EQ(g.Execute(), -1);
  EXPECT_EQ(g.MessageText, "no file name specified");
  EXPECT_FALSE(std::ifstream(dir.File("out.nc")).good());

  g.FileName = dir.File("out.nc");
  {
    SCOPED_TRACE("a layer of two slices: written up to it");
    FillLayers(slices, 3, 12, /*slicesInLayer=*/1);
    EXPECT_EQ(g.Execute(), -1);
    EXPECT_EQ(g.MessageText, "multiple slices in same layer not supported");
    const std::vector<std::string> motions = MotionLines(Lines(ReadText(g.FileName)));
    ASSERT_EQ(motions.size(), 72u);
    EXPECT_LT(WordsOf(motions.back()).Y, 360);
  }
  {
    SCOPED_TRACE("incision with a first layer of two slices");
    FillLayers(slices, 3, 12, /*slicesInLayer=*/0);
    g.PerformIncision = true;
    EXPECT_EQ(g.Execute(), -1);
    EXPECT_EQ(g.MessageText, "multiple slices in same layer not supported");
    const std::vector<std::string> lines = Lines(ReadText(g.FileName));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "(Incision Start)");
    EXPECT_EQ(lines[2], "(Incision End)");
  }
  {
    SCOPED_TRACE("closer than the minimum radius: a warning, the file complete");
    g.PerformIncision = false;
    // 4.9 + 1.5 = 6.4 is the minimum radius; the top layer reaches 6.3.
    FillLayers(slices, 3, 7);
    EXPECT_EQ(g.Execute(), 1);
    EXPECT_EQ(g.MessageText, "to close to the center line");
    EXPECT_EQ(MotionLines(Lines(ReadText(g.FileName))).size(), 3u * 72 + 1);
  }
  {
    SCOPED_TRACE("closer than the minimum radius in the incision: no milling section, a failure");
    FillLayers(slices, 3, 6.5f);
    g.PerformIncision = true;
    EXPECT_EQ(g.Execute(), -1);
    EXPECT_EQ(g.MessageText.rfind("to close to the center line", 0), 0u);
    EXPECT_NE(g.MessageText.find("the milling section was not written"), std::string::npos);
    const std::vector<std::string> lines = Lines(ReadText(g.FileName));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "(Incision End)");
  }
  {
    SCOPED_TRACE("a file that cannot be made");
    g.FileName = dir.File("no such folder/out.nc");
    try {
      g.Execute();
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find("no such folder/out.nc"), std::string::npos) << e.what();
    }
  }
}

TEST(GCodeGeneratorComponentTest, PropertiesAndSetterRules) {
  const TClassInfo& info = TvoGCodeGeneratorComponentA::StaticClassInfo();
  const char* names[] = {"ProgramName",    "FileName",         "XYSlices",         "FeedRate",
                         "SpindleSpeed",   "TicksPerRotation", "DistanceToCenter", "PerformIncision",
                         "IncisionDepthX", "IncisionDepthY",   "IncisionMargin"};
  const size_t inherited = TOperationComponent::StaticClassInfo().PropertyCount();
  ASSERT_EQ(info.PropertyCount(), inherited + 11);
  for (size_t i = 0; i < 11; ++i) EXPECT_EQ(info.Properties()[inherited + i]->Name, names[i]);

  TvoGCodeGeneratorComponentA g;
  EXPECT_EQ(g.GetDistanceToCenter(), 4.9f);
  g.SetDistanceToCenter(0);
  EXPECT_EQ(g.GetDistanceToCenter(), 0.1f);
  g.SetDistanceToCenter(5);
  g.SetIncisionDepthX(3);
  EXPECT_EQ(g.GetIncisionDepthX(), 5);
  g.SetIncisionDepthY(5);
  EXPECT_EQ(g.GetIncisionDepthY(), 5);
  g.SetIncisionDepthY(6);
  EXPECT_EQ(g.GetIncisionDepthY(), 6);
  g.SetIncisionMargin(-1);
  EXPECT_EQ(g.GetIncisionMargin(), 0);
  g.SetFeedRate(0);
  g.SetSpindleSpeed(-2);
  g.SetTicksPerRotation(1e-5f);
  EXPECT_EQ(g.GetFeedRate(), 10);
  EXPECT_EQ(g.GetSpindleSpeed(), 10);
  EXPECT_EQ(g.GetTicksPerRotation(), 360);
}
