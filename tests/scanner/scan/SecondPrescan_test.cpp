// The second prescan without a window: its script for each dental object
// against the same geometry worked out in numpy from the simulator's
// calibration, the rotation offset, the principal-axis direction, the
// failures, the selection box, and the wait for a calibration the server
// has not sent yet.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/persistence/XMLUtilUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/lyPCAUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "scanner/DentalSelectionSupport.h"
#include "scanner/ScanSessionSupport.h"
#include "scanner/scan/ScanSessionUnit.h"
#include "support/PythonCheck.h"
#include "support/ScanServerPeers.h"
#include "support/TempDir.h"

namespace {

using dentaltest::TDentalWorkflow;
using sessiontest::ReadFile;

constexpr double kDegree = std::numbers::pi / 180;

class SecondPrescan : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dentaltest::SimulatorCalibration().empty());
    ::setenv("WB_PROGRAM_DIR", (dir_.Path().string() + "/").c_str(), 1);
    session_.SetOutputModel(&cloud_);
    session_.Workflow = &workflow_;
    session_.Controls.ApplicationType = 4;
    ASSERT_TRUE(dentaltest::LoadSimulatorCalibration(session_));
    session_.Planner().AxisMin[1] = -20;
    session_.Planner().AxisMax[1] = 20;
  }
  void TearDown() override { ::unsetenv("WB_PROGRAM_DIR"); }
  std::string Script() const { return ReadFile(dir_.File("LastMPSequenceFile.txt")); }

  // A long, bent strip of points in the XZ plane, its axis 35 degrees off
  // Z, with its centre at negative Z, all marked; and unmarked points far
  // off that must not count.
  void MarkStrip() {
    const double a = 35 * kDegree;
    for (int i = 0; i <= 60; ++i)
      for (int j = 0; j <= 8; ++j) {
        const double u = -22 + 44.0 * i / 60, w = -3 + 6.0 * j / 8;
        const double x = 6 + u * std::sin(a) + w * std::cos(a), z = -4 + u * std::cos(a) - w * std::sin(a);
        const double y = 8 + 0.02 * u * u + 0.5 * std::sin(w);
        cloud_.AddVertex({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)})->Flags |= 1;
      }
    for (int i = 0; i < 20; ++i) cloud_.AddVertex({40.0f + i, 0, 40});
  }

  TTempDir dir_;
  TRecordingMessageSink messages_;
  TScopedMessageSink sinkGuard_{messages_};
  TSysModel cloud_;
  TDentalWorkflow workflow_;
  TScanSession session_;
};

TEST(SecondPrescanRotation, OffsetIsTheWholeTurnInDegrees) {
  const struct {
    double turn;
    int32_t offset;
  } cases[] = {{370.5, 10}, {-10.5, 349}, {0.0, 0}, {359.9, 359}, {720.3, 0}, {-360.5, 359}, {45.2, 45}, {-0.2, 359}};
  for (const auto& c : cases) {
    const float start = 0.25f;
    const float end = static_cast<float>(0.25 + c.turn * kDegree);
    EXPECT_EQ(SecondPrescanRotationOffset(start, end), c.offset) << c.turn;
  }
}

TEST(SecondPrescanRotation, PhiOfThePrincipalAxis) {
  const struct {
    uint8_t kind;
    TVector3f axis, centre;
    double phi;
  } cases[] = {
      {3, {1, 0, 0}, {0, 0, 5}, -90},
      {3, {-1, 0, 0}, {0, 0, 5}, 90},
      {6, {0.9999f, 0, 0.0009f}, {0, 0, 0}, -90},
      // atan(-0.5 / 0.866) = -30 degrees.
      {3, {0.5f, 0, 0.866f}, {0, 0, 1}, -30},
      {3, {0.5f, 0, 0.866f}, {0, 0, -1}, 150},
      {5, {0.5f, 0, -0.866f}, {0, 0, 1}, 30},
      {6, {0.5f, 0, 0.866f}, {0, 0, -1}, -30},
      {6, {0.5f, 0, -0.866f}, {0, 0, 1}, 210},
      // Rounded to the nearest degree, not cut.
      {6, {static_cast<float>(-std::sin(22.6 * kDegree)), 0, static_cast<float>(std::cos(22.6 * kDegree))}, {}, 23},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(SecondPrescanPhi(c.kind, c.axis, c.centre), c.phi) << int(c.kind);
}

// The script numbers in the order numpy prints them: the diameter, then per
// view the laser position (view 0), the two rotations, the linear range and
// the eight image coordinates.
std::vector<double> ScriptNumbers(const std::string& script, std::vector<std::string>& keys) {
  std::vector<double> numbers;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string first, key;
    words >> first;
    if (first == "CylinderDiameter") {
      words >> key;
      keys.push_back(first);
    } else if (first == "DEFINE" && words >> key && key != "PELVARAVERSION") {
      keys.push_back(key);
    } else {
      continue;
    }
    for (double v; words >> v;) numbers.push_back(v);
  }
  return numbers;
}

constexpr const char* kNumpyScript = R"(
kind = int(num()); offset = num(); lo = num(); hi = num()
C = np.array([num(), num(), num()]); f = num(); px = num(); W = num(); H = num()
sign = np.array([num(), num(), num()])
n = int(num()); P = np.array([[num(), num(), num()] for _ in range(n)])
centre = P.mean(axis=0)
w, V = np.linalg.eigh(np.cov(P.T))
a = V[:, np.argmax(w)]
if a @ sign < 0: a = -a
ax, az = a[0], a[2]
g = np.hypot(ax, az)
def turn(p, s, c):
    return np.array([c * p[0] + s * p[2], p[1], -s * p[0] + c * p[2]])
s, c = -ax / g, az / g
Q = np.array([turn(p, s, c) for p in P])
l, h = Q.min(axis=0), Q.max(axis=0)
frame = [[l[0], l[1], l[2]], [h[0], l[1], l[2]], [h[0], h[1], h[2]], [l[0], l[1], h[2]]]
corners = [turn(np.array(q), -s, c) for q in frame]
r = max(np.hypot(q[0], q[2]) for q in corners)
out = [2 * r + 2]
if abs(az) < 0.001:
    phi = -90 if ax > 0 else 90
else:
    phi = float(np.round(np.degrees(np.arctan(-ax / az))))
    keep = {3: centre[2] > 0, 5: centre[2] > 0, 6: az > 0}.get(kind, True)
    if not keep: phi += 180
def base(t):
    if kind in (3, 5): return phi + [240, 270, 300, 420, 450, 480][t]
    if kind == 6: return phi + 270 + 72 * t if t < 5 else phi + 450
    if kind == 4: return [0, 120, 240, 60, 180, 300][t]
    return 72 * t
Ez = -C / np.linalg.norm(C)
Ex = np.cross([0, 1, 0], Ez); Ex /= np.linalg.norm(Ex)
Ey = np.cross(Ez, Ex)
def pixel(p):
    d = p - C
    z = d @ Ez
    return [W / 2 + f * (d @ Ex) / z / px, H / 2 + f * (d @ Ey) / z / px]
ylo, yhi = corners[0][1], corners[2][1]
for t in range(6):
    A = np.radians(base(t))
    R = [turn(q, np.sin(A), np.cos(A)) for q in corners]
    # Laser 0 is the plane x = 0 and the axis carries the object along +x.
    T = [-q[0] for q in R]
    S = [q + t_ * np.array([1.0, 0, 0]) for q, t_ in zip(R, T)]
    near = S[int(np.argmin([q[2] for q in S]))]; far = S[int(np.argmax([q[2] for q in S]))]
    start, end = max(min(T), lo + 0.2), min(max(T), hi - 0.2)
    if t == 0: out.append((start + end) / 2)
    out += [base(t) - 3 + offset, base(t) + offset, start, end]
    for q in ([near[0], ylo, near[2]], [near[0], yhi, near[2]], [far[0], yhi, far[2]], [far[0], ylo, far[2]]):
        out += pixel(np.array(q))
print(" ".join("%.6f" % v for v in out))
)";

TEST_F(SecondPrescan, ScriptOfEachObjectMatchesNumpy) {
  MarkStrip();
  // The last scan turned the table 370.5 degrees: the views are given 10
  // degrees on.
  dentaltest::DeliverScanFinished(session_, 0.3f, static_cast<float>(0.3 + 370.5 * kDegree));
  TSysModel marked;
  for (const TSysVertex* v : cloud_.Vertices)
    if ((v->Flags & 1) != 0) marked.AddVertexCopy(*v);
  TVector3f centre, eigen;
  TPCAAxes axes;
  CalcPCA(marked, centre, axes, eigen);
  const char* sequences[] = {"Second bridge prescan.txt", "Second cast prescan.txt", "Second bite prescan.txt",
                             "Second impression prescan LowRes.txt", "Second impression prescan.txt"};
  for (uint8_t kind = 3; kind <= 7; ++kind) {
    SCOPED_TRACE(int(kind));
    workflow_.Kind = kind;
    std::remove(dir_.File("LastMPSequenceFile.txt").c_str());
    session_.SendSecondPrescan();
    const std::string script = Script();
    EXPECT_EQ(dentaltest::LastInclude(script), std::string("include server\\teeth\\swing\\") + sequences[kind - 3]);
    EXPECT_NE(script.find("\r\n// Second prescan, linear axis limits are based on user selections\r\n"),
              std::string::npos);
    EXPECT_NE(script.find("\r\ndefine LINEAR_SPEED 100\r\ninclude "), std::string::npos);
    std::vector<std::string> keys;
    const std::vector<double> got = ScriptNumbers(script, keys);
    std::vector<std::string> expectedKeys = {"CylinderDiameter", "LASERADJUSTPOSITION"};
    for (int t = 0; t < 6; ++t)
      for (const char* key : {"ROTATEAXISBEFORE", "ROTATEAXISSTART", "LINEARAXISSTART", "LINEARAXISEND"})
        expectedKeys.push_back(key + std::to_string(t));
    for (int t = 0; t < 6; ++t)
      expectedKeys.insert(expectedKeys.begin() + 2 + 5 * t + 4, "BOUNDINGBOX0" + std::to_string(t));
    EXPECT_EQ(keys, expectedKeys);

    std::vector<double> input = {double(kind), 10,        -20,
                                 20,           -130,      0,
                                 220,          20,        0.006,
                                 1280,         1024,      axes[0].X,
                                 axes[0].Y,    axes[0].Z, double(marked.Vertices.Count)};
    for (const TSysVertex* v : marked.Vertices) input.insert(input.end(), {v->X, v->Y, v->Z});
    const std::vector<double> want =
        testsupport::RunPythonNumbers(dir_, std::string(testsupport::kPythonNumberReader) + kNumpyScript, input);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.0101) << "number " << i;
    // The strip is longer than the clamped range: some view travels the
    // whole of it.
    EXPECT_NE(script.find(" 19.80\r\n"), std::string::npos);
    EXPECT_NE(script.find(" -19.80\r\n"), std::string::npos);
    EXPECT_TRUE(session_.GetSelectionDone());
  }
  EXPECT_EQ(messages_.Count(), 0u) << messages_.LastText();
  // The box the prescan computed holds the marked points.
  session_.MarkVerticesInSelectionBox(/*inside=*/true);
  int32_t inside = 0;
  for (const TSysVertex* v : cloud_.Vertices) inside += (v->Flags & 1) != 0 ? 1 : 0;
  EXPECT_GT(inside, marked.Vertices.Count * 9 / 10);
  EXPECT_LT(inside, marked.Vertices.Count);
}

TEST_F(SecondPrescan, FailuresSendNothing) {
  MarkStrip();
  workflow_.Kind = 8;
  try {
    session_.SendSecondPrescan();
    ADD_FAILURE() << "kind 8 was sent";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Failed to perform second dental scan. Undefined dental object.");
  }
  EXPECT_FALSE(FileExists(dir_.File("LastMPSequenceFile.txt")));
  // A low-resolution impression needs the selection stored before it.
  workflow_.Kind = 6;
  try {
    session_.SendStartScript();
    ADD_FAILURE() << "kind 6 started without its selection";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Failed to start low res scan. No selection");
  }
  EXPECT_FALSE(FileExists(dir_.File("LastMPSequenceFile.txt")));
  // Nothing marked: no box, no script.
  cloud_.Vertices.AndFlags(~1u);
  workflow_.Kind = 3;
  session_.SendSecondPrescan();
  EXPECT_FALSE(session_.HasSelectionBox());
  EXPECT_FALSE(FileExists(dir_.File("LastMPSequenceFile.txt")));
}

TEST_F(SecondPrescan, SelectionBoxEdgesCountAsOutside) {
  // A square of side 10 from (0, 0, 0), turned about Y: 30 degrees for the
  // frame, 0 where points can lie exactly on its edges.
  const struct {
    double turn;
    double u, w;
    bool inside;
  } points[] = {{30, 0.5, 0.5, true},   {30, 0.01, 0.99, true}, {30, -0.2, 0.5, false}, {30, 0.5, 1.3, false},
                {30, 1.01, 0.5, false}, {0, 0.5, 0.5, true},    {0, 0.5, 0, false},     {0, 1, 0.5, false},
                {0, 0, 0, false},       {0, 0.5, 1, false},     {0, 0, 0.5, false},     {0, 1, 1, false}};
  for (double turn : {30.0, 0.0}) {
    SCOPED_TRACE(turn);
    const double a = turn * kDegree;
    const TVector3f e1{static_cast<float>(10 * std::cos(a)), 0, static_cast<float>(-10 * std::sin(a))};
    const TVector3f e2{static_cast<float>(10 * std::sin(a)), 0, static_cast<float>(10 * std::cos(a))};
    session_.SetSelectionBox({TVector3f{0, 0, 0}, e1, TVector3f{e1.X + e2.X, 5, e1.Z + e2.Z}, e2});
    cloud_.Clear();
    std::vector<bool> expected;
    for (const auto& p : points) {
      if (p.turn != turn) continue;
      // The height does not matter.
      cloud_.AddVertex({static_cast<float>(p.u * e1.X + p.w * e2.X), 100, static_cast<float>(p.u * e1.Z + p.w * e2.Z)});
      expected.push_back(p.inside);
    }
    for (bool inside : {true, false}) {
      cloud_.Vertices.OrFlags(inside ? 0u : 1u);
      session_.MarkVerticesInSelectionBox(inside);
      size_t i = 0;
      for (const TSysVertex* v : cloud_.Vertices) {
        EXPECT_EQ((v->Flags & 1) != 0, expected[i] == inside) << i << (inside ? " inside" : " outside");
        ++i;
      }
    }
  }
}

// With "Selection" on an adaptive pass waits for the operator's region;
// the end of the scan keeps to the box the second prescan computed, the
// points outside it marked and, when asked, deleted.
TEST_F(SecondPrescan, AdaptivePassAndTheScansEndKeepToTheBox) {
  std::vector<bool> tools;
  session_.OnSelectionTools = [&tools](bool visible) { tools.push_back(visible); };
  session_.Controls.CheckBoxMotionPlanning = true;
  session_.Controls.CheckBoxSelection = true;
  session_.SetScanState(4);
  EXPECT_EQ(session_.RunAdaptiveIteration(), 0);
  EXPECT_EQ(tools, std::vector<bool>{true});
  EXPECT_FALSE(FileExists(dir_.File("LastMPSequenceFile.txt")));

  // The operator's region.
  MarkStrip();

  workflow_.Kind = 4;
  session_.SendSecondPrescan();
  ASSERT_TRUE(session_.GetSelectionDone());
  session_.MarkVerticesInSelectionBox(/*inside=*/true);
  int32_t inside = 0;
  for (const TSysVertex* v : cloud_.Vertices) inside += (v->Flags & 1) != 0 ? 1 : 0;
  ASSERT_GT(inside, 0);
  ASSERT_LT(inside, cloud_.Vertices.Count - 20);  // the far points and some edge ones lie outside
  session_.Controls.ChBoxRemoveSelectedVertices = true;
  session_.FinishScan(1);
  EXPECT_EQ(cloud_.Vertices.Count, inside);
  for (const TSysVertex* v : cloud_.Vertices) EXPECT_EQ(v->Flags & 1, 0u);
  EXPECT_EQ(messages_.Count(), 0u) << messages_.LastText();
}

// With no calibration yet the second prescan polls the server; the answer
// sends it, also when the scanner information's own poll came in between.
TEST_F(SecondPrescan, WaitsForTheCalibration) {
  testsupport::TBareScanServer server;
  ASSERT_GT(server.Port, 0);
  session_.Planner().Calibration().Invalidate();
  ASSERT_FALSE(session_.Planner().GetValidCalibration());
  session_.Controls.Edit_IPaddress = "127.0.0.1";
  session_.Controls.Port = server.Port;
  workflow_.Kind = 4;
  session_.Start();
  ASSERT_TRUE(server.Accept(5000));
  const auto received = [&] {
    const std::vector<uint8_t> bytes = server.Received();
    return std::string(bytes.begin(), bytes.end());
  };
  ASSERT_TRUE(sessiontest::Pump(
      session_, [&] { return received().find("include Server") != std::string::npos; }, 30));
  MarkStrip();
  session_.SendSecondPrescan();
  EXPECT_TRUE(session_.GetSecondPrescanWaiting());
  // The poll (type 19, flag 0) went out and nothing else.
  const size_t before = received().size();
  EXPECT_EQ(received().substr(before - 5), std::string("\x13\0\0\0\0", 5));
  // The scan's start empties the cloud meanwhile: the marks taken at the
  // wait still count.
  cloud_.Clear();
  testsupport::TMessageBytes info;
  info.U32(25).U8(0).Zeros(3).U32(3);
  for (float v : {10.0f, 6000.0f, 10.0f, -1000.0f, -20.0f, -30.0f, 1000.0f, 20.0f, 30.0f}) info.F32(v);
  info.U32(1000).Text("3.4.4").Zeros(15);
  const std::string& calibration = dentaltest::SimulatorCalibration();
  testsupport::TMessageBytes answer;
  answer.U32(20).U32(static_cast<uint32_t>(calibration.size())).Text(calibration);
  server.Write(info.Bytes);
  server.Write(answer.Bytes);
  ASSERT_TRUE(sessiontest::Pump(
      session_, [&] { return received().find("Second cast prescan.txt") != std::string::npos; }, 30));
  EXPECT_FALSE(session_.GetSecondPrescanWaiting());
  const std::string sent = received().substr(before);
  EXPECT_NE(sent.find("DEFINE ROTATEAXISSTART5 300.00"), std::string::npos);
  EXPECT_EQ(messages_.Count(), 0u) << messages_.LastText();
}

}  // namespace
