// The ear channel without a window: tracing a bent tube from a click on its
// cap follows the tube's arc (numpy measures the distance), stays within
// the step budget, finds the long axis of an elliptical section as the up
// vector; the degenerate traces leave empty lists; the electronics are
// placed in the channel's frame, pushed clear of the wall (CGAL agrees) and
// dropped within their tilt limits; the fill operations hand their rays and
// points to the linked features.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "hearing/shell/OExtractChannelFixtures.h"
#include "hearing/shell/OExtractChannelUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/OffsetFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/PythonCheck.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

// A click on the entry cap, a little off its centre: the cap lies in y = 0
// and faces -y, so the trace heads +y.
void ExtractChannelTraceTube(TOExtractChannel& c, TSysModel& m) {
  c.TraceFromStart(m, {0.3f, 0, 0.2f}, {0, 1, 0}, 0, 0);
}

double ExtractChannelDegrees(double radians) { return radians * 180.0 / M_PI; }

// |arccos(a . r) - 90| in degrees.
double ExtractChannelTilt(const TVector3f& a, const TVector3f& r) {
  const double c = std::clamp(double(VectorDot3f(VectorNormalize3f(a), VectorNormalize3f(r))), -1.0, 1.0);
  return std::fabs(ExtractChannelDegrees(std::acos(c)) - 90);
}

class TExtractChannelRecordingTransform : public TExtractChannelTransformLink {
 public:
  TMatrix4x4f M = IdentityMatrix4x4f;
  int Sets = 0;
  TMatrix4x4f GetTransformMatrix() override { return M; }
  void SetTransformMatrix(const TMatrix4x4f& A) override {
    M = A;
    ++Sets;
  }
};

struct TExtractChannelRay {
  TVector3f Origin, Direction;
};

class TExtractChannelRecordingFill : public TExtractChannelSplineCutLink,
                                     public TExtractChannelFilletLink,
                                     public TExtractChannelShapeBoolLink,
                                     public TExtractChannelVentLink {
 public:
  std::vector<TExtractChannelRay> Rays;
  int Clears = 0, Finishes = 0;
  TSysModel* Reference = nullptr;
  void ClearPoints() override {
    Rays.clear();
    ++Clears;
  }
  void AddRayPoint(const TVector3f& O, const TVector3f& D) override { Rays.push_back({O, D}); }
  void FinishPoints() override { ++Finishes; }
  void ClearSelection() override {
    Rays.clear();
    ++Clears;
  }
  void AddClosestPoint(const TVector3f& O, const TVector3f& D) override { Rays.push_back({O, D}); }
  void SetControlPointRay(const TVector3f& O, const TVector3f& D) override { Rays = {{O, D}}; }
  TSysModel* ReferenceModel() override { return Reference; }
  void ClearMarkers() override {
    Rays.clear();
    ++Clears;
  }
  void AddMarker(const TVector3f& O, const TVector3f& D) override { Rays.push_back({O, D}); }
};

void ExtractChannelExpectNear(const TVector3f& a, const TVector3f& b, float tol, const std::string& what) {
  EXPECT_NEAR(a.X, b.X, tol) << what;
  EXPECT_NEAR(a.Y, b.Y, tol) << what;
  EXPECT_NEAR(a.Z, b.Z, tol) << what;
}

}  // namespace

TEST(OExtractChannel, ATraceFromTheCapFollowsTheArcOfABentTube) {
  extractchannelfix::TTube tube;  // radius 3, along an arc of radius 25 over 1.6 radians: 40 mm
  tube.Angle = 1.6;
  const auto m = extractchannelfix::MakeTube(tube);
  TOExtractChannel c;
  ExtractChannelTraceTube(c, *m);
  ASSERT_TRUE(c.IsTraced());
  const size_t n = c.ChannelSamples.size();
  ASSERT_EQ(n, 301u) << "300 steps of 0.1 mm";
  EXPECT_EQ(c.SampleDirections.size(), n);
  ASSERT_EQ(c.FilteredCentres.size(), n - 19) << "a box filter of width 20";
  EXPECT_EQ(c.FilteredDirections.size(), c.FilteredCentres.size() + 1);
  // numpy measures each filtered centre's distance from the arc.
  std::vector<double> input{tube.R};
  for (const TVector3f& p : c.FilteredCentres) input.insert(input.end(), {p.X, p.Y, p.Z});
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
R = num()
pts = np.array(data[1:]).reshape(-1, 3)
rho = np.hypot(pts[:, 0] - R, pts[:, 1])
d = np.hypot(rho - R, pts[:, 2])
print(d.max())
)";
  TTempDir dir;
  const std::vector<double> worst = testsupport::RunPythonNumbers(dir, script, input);
  ASSERT_EQ(worst.size(), 1u);
  EXPECT_LT(worst[0], 0.1) << "every filtered centre within 0.1 mm of the arc";
  // Every filtered slice stays in the body and within the maximum radius:
  // the end is the last filtered step, the start the first one.
  EXPECT_EQ(c.ClampToFiltered(c.GetEndStep()), int32_t(c.FilteredCentres.size()) - 1);
  EXPECT_EQ(c.GetStartStep(), 0);
  // The channel points: the start centre at 0 %, the step before the end at
  // 100 %; the nearest step to a filtered centre is that step.
  TVector3f p, d;
  c.GetChannelPoint(0, p, d);
  ExtractChannelExpectNear(p, c.FilteredCentres[0], 0, "0 % is the start step");
  c.GetChannelPoint(100, p, d);
  const int32_t e = std::min(int32_t(c.FilteredCentres.size()) - 1, c.GetEndStep());
  ExtractChannelExpectNear(p, c.FilteredCentres[size_t(e - 1)], 0, "100 % is the step before the end");
  EXPECT_NEAR(VectorLength3f(d), 1, 1e-5);
  c.SetStartStep(10);
  c.GetChannelPoint(0, p, d);
  ExtractChannelExpectNear(p, c.FilteredCentres[10], 0, "0 % follows the start step");
  c.GetChannelPoint(100.5f, p, d);
  ExtractChannelExpectNear(p, {0, 0, 0}, 0, "beyond 100 % gives the origin");
  ExtractChannelExpectNear(d, {0, 1, 0}, 0, "and +y");
  EXPECT_EQ(c.NearestChannelStep(c.FilteredCentres[57]), 57);
  EXPECT_EQ(c.NearestChannelStep(c.FilteredCentres[3]), 10) << "held to the start step";
}

TEST(OExtractChannel, ATraceEndsWhereItsSlicesLeaveTheBody) {
  extractchannelfix::TTube tube;  // 25 mm, shorter than the trace
  const auto m = extractchannelfix::MakeTube(tube);
  TOExtractChannel c;
  ExtractChannelTraceTube(c, *m);
  // The slice normal lags behind the bend, so tilted slices still meet the
  // body a little beyond the far cap; then the slices miss and tracing
  // stops short of its budget.
  const size_t n = c.ChannelSamples.size();
  EXPECT_GT(n, 250u);
  EXPECT_LT(n, 290u);
  const TVector3f capCentre = tube.Centre(tube.Angle), capNormal = tube.Tangent(tube.Angle);
  EXPECT_LT(VectorDot3f(VectorSub3f(c.ChannelSamples.back(), capCentre), capNormal), 2.5f)
      << "the last sample near the far cap";
  // Filtered centres of samples wholly before the cap follow the arc.
  size_t before = 0;
  for (size_t i = 0; i < c.FilteredCentres.size(); ++i, ++before) {
    if (VectorDot3f(VectorSub3f(c.ChannelSamples[i + 19], capCentre), capNormal) > -0.5f) break;
    EXPECT_LT(tube.DistanceFromArc(c.FilteredCentres[i]), 0.1) << i;
  }
  EXPECT_GT(before, 220u);
  EXPECT_EQ(c.ClampToFiltered(c.GetEndStep()), int32_t(c.FilteredCentres.size()) - 1);
}

TEST(OExtractChannel, TheDefaultBudgetKeepsTheTraceWithin30Millimetres) {
  extractchannelfix::TTube tube;
  tube.Angle = 1.6;  // 40 mm, longer than the trace
  const auto m = extractchannelfix::MakeTube(tube);
  TOExtractChannel c;
  ExtractChannelTraceTube(c, *m);
  ASSERT_EQ(c.ChannelSamples.size(), 301u);
  double path = 0;
  for (size_t i = 0; i < c.ChannelSamples.size(); ++i) {
    EXPECT_LE(VectorDistance3f(c.ChannelSamples[i], c.TraceStartPoint), 30.1f + 1e-3f) << i;
    if (i) path += VectorDistance3f(c.ChannelSamples[i - 1], c.ChannelSamples[i]);
  }
  EXPECT_LT(path, 30.6) << "the samples' path stays near the slice point's 30.1 mm";
}

TEST(OExtractChannel, TheUpVectorIsTheLongAxisOfAnEllipticalSection) {
  extractchannelfix::TTube tube;
  tube.Angle = 1.6;
  tube.A = 4;  // long axis in the arc's plane, along its normal
  tube.B = 2.5;
  const auto m = extractchannelfix::MakeTube(tube);
  for (const bool flip : {false, true}) {
    TOExtractChannel c;
    c.Settings.FlipUpDownVector = flip;
    ExtractChannelTraceTube(c, *m);
    ASSERT_FALSE(c.FilteredCentres.empty());
    const TVector3f end = c.FilteredCentres[size_t(c.ClampToFiltered(c.GetEndStep()))];
    const double t = std::atan2(double(end.Y), tube.R - double(end.X));
    // The part beyond the end step lies toward the bend's centre, along
    // the normal: the up vector points there, or away when flipped.
    const float along = VectorDot3f(VectorNormalize3f(c.ChannelUpVector), tube.Normal(t));
    EXPECT_GT(flip ? -along : along, 0.99f) << (flip ? "flipped" : "as found");
  }
}

TEST(OExtractChannel, DegenerateTracesLeaveEmptyListsAndKeepTheUpVector) {
  const auto m = extractchannelfix::MakeTube(extractchannelfix::TTube{});
  {
    // Pointing away from the body: the first slice misses.
    TOExtractChannel c;
    c.ChannelUpVector = {0, 0, 7};
    c.TraceFromStart(*m, {0, -1, 0}, {0, -1, 0}, 0, 0);
    EXPECT_TRUE(c.ChannelSamples.empty());
    EXPECT_TRUE(c.FilteredCentres.empty());
    EXPECT_TRUE(c.FilteredDirections.empty());
    EXPECT_EQ(c.GetEndStep(), 0) << "end step -1 held to 0";
    ExtractChannelExpectNear(c.ChannelUpVector, {0, 0, 7}, 0, "no filtered step: the up vector stays");
    TVector3f p, d;
    c.GetChannelPoint(50, p, d);
    ExtractChannelExpectNear(d, {0, 1, 0}, 0, "no channel point");
  }
  {
    // Eleven samples, fewer than the filter's twenty.
    TOExtractChannel c;
    c.Settings.NumberSteps = 10;
    c.ChannelUpVector = {0, 0, 7};
    ExtractChannelTraceTube(c, *m);
    EXPECT_EQ(c.ChannelSamples.size(), 11u);
    EXPECT_TRUE(c.FilteredCentres.empty());
    EXPECT_TRUE(c.FilteredDirections.empty());
    EXPECT_EQ(c.GetEndStep(), 10) << "the end search only sets the end step";
    ExtractChannelExpectNear(c.ChannelUpVector, {0, 0, 7}, 0, "the up vector keeps its value");
  }
}

TEST(OExtractChannel, FilterDirectionsPointBackAndCoverEveryStep) {
  struct TCase {
    int Samples, Width, K;
    size_t Centres, Directions;
  };
  const TCase cases[] = {
      {40, 20, 16, 21, 22},  // K + 1 copies of the first, the last once more
      {30, 20, 16, 11, 1},   // m <= K: one direction for the channel
      {20, 20, 16, 1, 1},    // one centre: the reverse of the tracing direction
      {19, 20, 16, 0, 0},
  };
  for (const TCase& t : cases) {
    TOExtractChannel c;
    c.Settings.FilterWidth = t.Width;
    c.Settings.NumSamplesDirectionRefine = t.K;
    for (int i = 0; i < t.Samples; ++i) {
      c.ChannelSamples.push_back({0, 0.1f * float(i), 0});
      c.SampleDirections.push_back({0, 1, 0});
    }
    c.FilterChannel();
    EXPECT_EQ(c.FilteredCentres.size(), t.Centres) << t.Samples;
    ASSERT_EQ(c.FilteredDirections.size(), t.Directions) << t.Samples;
    for (const TVector3f& d : c.FilteredDirections) ExtractChannelExpectNear(d, {0, -1, 0}, 1e-5f, "toward the start");
    if (t.Centres) {
      EXPECT_NEAR(c.FilteredCentres[0].Y, 0.1f * float(t.Width - 1) / 2, 1e-5f);
    }
  }
}

TEST(OExtractChannel, ReslicingPutsASampleAtEachFilteredStep) {
  extractchannelfix::TTube tube;
  tube.Angle = 1.6;
  const auto m = extractchannelfix::MakeTube(tube);
  TOExtractChannel c;
  ExtractChannelTraceTube(c, *m);
  const size_t filtered = c.FilteredCentres.size();
  c.ResliceChannel(*m);
  EXPECT_EQ(c.ChannelSamples.size(), filtered);
  EXPECT_EQ(c.SampleDirections.size(), filtered);
  for (const TVector3f& s : c.ChannelSamples) EXPECT_LT(tube.DistanceFromArc(s), 0.1);
}

// ---------------------------------------------------------------------------
// Placement

TEST(OExtractChannel, InitialPlacementTakesTheChannelFrameAtTheEndStep) {
  extractchannelfix::TTube tube;
  tube.Angle = 1.6;
  tube.A = 4;
  tube.B = 2.5;
  const auto m = extractchannelfix::MakeTube(tube);
  TOExtractChannel c;
  TExtractChannelRecordingTransform t;
  EXPECT_FALSE(c.InitialPlacement(m.get())) << "no trace";
  ExtractChannelTraceTube(c, *m);
  c.ElectronicTransformation = &t;
  ASSERT_TRUE(c.InitialPlacement(m.get()));
  EXPECT_EQ(t.Sets, 1);
  const int32_t i = c.ClampToFiltered(c.GetEndStep());
  const TVector3f e = c.FilteredDirections[size_t(i)], end = c.FilteredCentres[size_t(i)];
  std::vector<double> input;
  for (const TVector3f& v : {c.ChannelUpVector, e, end}) input.insert(input.end(), {v.X, v.Y, v.Z});
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
up = np.array(data[0:3]); e = np.array(data[3:6]); E = np.array(data[6:9])
ax = -up; ay = -e; az = np.cross(ax, ay); ax = np.cross(ay, az)
M = np.eye(4); M[:3, 0] = ax; M[:3, 1] = ay; M[:3, 2] = az; M[:3, 3] = E
print(' '.join(repr(float(x)) for x in M.reshape(-1)))
)";
  TTempDir dir;
  const std::vector<double> want = testsupport::RunPythonNumbers(dir, script, input);
  ASSERT_EQ(want.size(), 16u);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(t.M[r][k], want[size_t(4 * r + k)], 1e-5) << r << ' ' << k;
}

namespace {

// A box in the electronics' own frame: x -1 .. X1, y -2 .. 0, z -1 .. 1.
std::unique_ptr<TSysModel> ExtractChannelElectronicsBox(float x1) {
  auto m = std::make_unique<TSysModel>();
  offsetfix::MakeGridCube(*m, 4, 1, [&](const TVector3f& p) {
    return TVector3f{-1 + (p.X + 1) * (x1 + 1) / 2, -2 + (p.Y + 1), p.Z};
  });
  m->BuildVertexFacetLinks(true);
  m->RecalcNormals(nullptr, true, true);
  return m;
}

std::string ExtractChannelCgalMeet(TSysModel& a, TSysModel& b) {
  const std::string tool = testsupport::ToolPath("cgal_soups_meet");
  if (tool.empty()) return "";
  TTempDir dir;
  holefix::WriteOff(a, dir.File("a.off"));
  holefix::WriteOff(b, dir.File("b.off"));
  return testsupport::RunCommand(tool + " '" + dir.File("a.off") + "' '" + dir.File("b.off") + "'");
}

}  // namespace

TEST(OExtractChannel, MoveClearPushesABoxOutOfTheWallAndStopsWhenClear) {
  extractchannelfix::TTube tube;
  tube.Angle = 1.6;
  const auto shell = extractchannelfix::MakeTube(tube);
  TOExtractChannel c;
  EXPECT_EQ(c.MoveClear(50, 0), 0) << "no electronic transformation: nothing";
  ExtractChannelTraceTube(c, *shell);
  TExtractChannelRecordingTransform t;
  c.ElectronicTransformation = &t;
  const auto box = ExtractChannelElectronicsBox(2.95f);  // its +x face cuts through the wall
  c.ElectronicModel = box.get();
  c.InnerShellModel = shell.get();
  ASSERT_TRUE(c.InitialPlacement(shell.get()));
  c.PrepareCollision();
  TVector3f push, centre;
  ASSERT_TRUE(c.CollisionPush(t.M, push, centre)) << "the placed box overlaps the wall";
  const int32_t moves = c.MoveClear(50, 0);
  EXPECT_GT(moves, 0);
  EXPECT_LT(moves, 50) << "clear before the iterations ran out";
  EXPECT_EQ(t.Sets, 1 + moves);
  EXPECT_FALSE(c.CollisionPush(t.M, push, centre));
  EXPECT_EQ(c.MoveClear(50, 0), 0) << "already clear: the first iteration stops";
  // CGAL's exact triangle test on the moved test model and the shell.
  TSysModel moved;
  moved.Assign(*c.CollisionModel(1));
  moved.TransformBy(t.M, false);
  const std::string meet = ExtractChannelCgalMeet(moved, *shell);
  if (meet.empty()) GTEST_SKIP() << "CGAL reference not built";
  EXPECT_EQ(meet.substr(0, 1), "0");
  c.FreeCollisionCopies();
}

TEST(OExtractChannel, DropKeepsTheTiltWithinItsLimits) {
  extractchannelfix::TTube tube;
  tube.Angle = 1.6;
  const auto shell = extractchannelfix::MakeTube(tube);
  struct TCase {
    const char* Name;
    bool Channel;
    double UD, LR;  // degrees of the start tilt about the electronics' Z and -X
    int Iterations;
  };
  // One tilt is corrected at once; both together settle within a few
  // iterations, each correction leaving a little of the other's tilt.
  const TCase cases[] = {
      {"lock: up/down", false, 40, 0, 1},      {"lock: left/right", false, 0, -35, 1},
      {"lock: both", false, 30, 30, 4},        {"channel: up/down", true, -40, 0, 1},
      {"channel: left/right", true, 0, 50, 1}, {"channel: within", true, 5, 5, 1},
      {"channel: both", true, -30, 40, 4},
  };
  // One trace for every case: the drop changes only the transform.
  TOExtractChannel c;
  c.Settings.ElectronicMaxUDTilt = 10;
  c.Settings.ElectronicMaxLRTilt = 15;
  ExtractChannelTraceTube(c, *shell);
  for (const TCase& k : cases) {
    TExtractChannelRecordingTransform t;
    c.ElectronicTransformation = &t;
    ASSERT_TRUE(c.InitialPlacement(shell.get()));
    c.ResetLock();
    // Tilted in its own axes after the lock was taken.
    const TVector3f z = VectorRotate4x4f({0, 0, 1}, t.M), mx = VectorRotate4x4f({-1, 0, 0}, t.M);
    TMatrix4x4f m = t.M;
    const TMatrix4x4f r1 = AxisAngleMatrix4x4f(z, float(-k.UD * M_PI / 180));  // right-handed by +UD
    const TMatrix4x4f r2 = AxisAngleMatrix4x4f(mx, float(-k.LR * M_PI / 180));
    const TVector3f origin{m[0].W, m[1].W, m[2].W};
    m = MatrixMultiply4x4f(r2, MatrixMultiply4x4f(r1, m));
    m[0].W = origin.X;
    m[1].W = origin.Y;
    m[2].W = origin.Z;
    t.M = m;
    c.Drop(k.Iterations, k.Channel, 0);
    const TVector3f here{t.M[0].W, t.M[1].W, t.M[2].W};
    const TVector3f ref = k.Channel ? VectorNegate3f(c.DirectionAt(c.NearestChannelStep(here)))
                                    : VectorRotate4x4f({0, 1, 0}, c.LockTransform);
    EXPECT_LE(ExtractChannelTilt(VectorRotate4x4f({-1, 0, 0}, t.M), ref), 10.01) << k.Name;
    EXPECT_LE(ExtractChannelTilt(VectorRotate4x4f({0, 0, 1}, t.M), ref), 15.01) << k.Name;
    const float moved = VectorDistance3f(here, origin);
    EXPECT_NEAR(moved, 0.05f * float(k.Iterations), 1e-3f) << k.Name << ": free steps of 0.05";
  }
}

// ---------------------------------------------------------------------------
// Fill operations

TEST(OExtractChannel, TheFillOperationsHandTheirRaysToTheLinks) {
  extractchannelfix::TTube tube;
  tube.Angle = 1.6;
  const auto shell = extractchannelfix::MakeTube(tube);
  TOExtractChannel c;
  TExtractChannelRecordingTransform t;
  TExtractChannelRecordingFill fill;
  fill.Reference = shell.get();
  // Nothing without a trace, whatever is linked.
  c.ElectronicTransformation = &t;
  c.SplineCut = &fill;
  c.Fillet = &fill;
  c.ShapeBool = &fill;
  c.Vent = &fill;
  EXPECT_FALSE(c.AutoFillSplineCut());
  EXPECT_FALSE(c.AutoFillFillet());
  EXPECT_FALSE(c.AutoFillShapeBool());
  EXPECT_FALSE(c.AutoFillVent(*shell));
  EXPECT_EQ(fill.Clears, 0);
  ExtractChannelTraceTube(c, *shell);
  ASSERT_TRUE(c.InitialPlacement(shell.get()));

  // The spline cut: eleven rays from the electronics' origin, v turned by
  // 30 degrees about y each time, in the electronics' frame (numpy).
  ASSERT_TRUE(c.AutoFillSplineCut());
  ASSERT_EQ(fill.Rays.size(), 11u);
  EXPECT_EQ(fill.Finishes, 1);
  {
    std::vector<double> input;
    for (int r = 0; r < 3; ++r) input.insert(input.end(), {t.M[r].X, t.M[r].Y, t.M[r].Z});
    const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
M = np.array(data[0:9]).reshape(3, 3)
a = np.radians(30.0); c, s = np.cos(a), np.sin(a)
R = np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])
v = np.array([0.0, -1.0, 3.0]); v /= np.linalg.norm(v)
out = []
for i in range(11):
    v = R @ v
    out.extend(M @ v)
print(' '.join(repr(float(x)) for x in out))
)";
    TTempDir dir;
    const std::vector<double> want = testsupport::RunPythonNumbers(dir, script, input);
    ASSERT_EQ(want.size(), 33u);
    for (size_t i = 0; i < 11; ++i) {
      ExtractChannelExpectNear(fill.Rays[i].Origin, {t.M[0].W, t.M[1].W, t.M[2].W}, 0, "from the origin");
      ExtractChannelExpectNear(fill.Rays[i].Direction,
                               {float(want[3 * i]), float(want[3 * i + 1]), float(want[3 * i + 2])}, 1e-5f,
                               "ray " + std::to_string(i));
    }
  }

  // The fillet: three points 10 mm out from the start centre, 120 degrees
  // apart about the channel direction, each shot back at the centre.
  const int32_t si = c.ClampToFiltered(c.GetStartStep());
  const TVector3f s = c.FilteredCentres[size_t(si)], d = VectorNormalize3f(c.DirectionAt(si));
  ASSERT_TRUE(c.AutoFillFillet());
  ASSERT_EQ(fill.Rays.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const TVector3f p = VectorNegate3f(fill.Rays[i].Direction);
    EXPECT_NEAR(VectorDot3f(p, d), 0, 1e-5f);
    ExtractChannelExpectNear(fill.Rays[i].Origin, VectorAdd3f(s, VectorScale3f(p, 10)), 1e-4f, "10 mm out");
    const TVector3f q = VectorNegate3f(fill.Rays[(i + 1) % 3].Direction);
    EXPECT_NEAR(ExtractChannelDegrees(std::acos(VectorDot3f(p, q))), 120, 1e-3);
  }

  // The transducer exit: one ray from 50 mm out along the channel.
  ASSERT_TRUE(c.AutoFillShapeBool());
  ASSERT_EQ(fill.Rays.size(), 1u);
  ExtractChannelExpectNear(fill.Rays[0].Origin, VectorAdd3f(s, VectorScale3f(d, 50)), 1e-4f, "S + 50 d");
  ExtractChannelExpectNear(fill.Rays[0].Direction, VectorNegate3f(d), 1e-6f, "along -d");

  // The vent: at most 31 markers by the slab walk and the last one.
  const size_t samples = c.ChannelSamples.size();
  ASSERT_TRUE(c.AutoFillVent(*shell));
  ASSERT_GE(fill.Rays.size(), 1u);
  EXPECT_LE(fill.Rays.size(), 32u);
  EXPECT_EQ(c.ChannelSamples.size(), samples + fill.Rays.size() - 1) << "each walked marker is also a sample";
  ExtractChannelExpectNear(fill.Rays.back().Direction, VectorNegate3f(d), 1e-6f, "the last marker along -d");

  // Each needs its own link.
  TOExtractChannel bare;
  ExtractChannelTraceTube(bare, *shell);
  EXPECT_FALSE(bare.AutoFillSplineCut());
  EXPECT_FALSE(bare.AutoFillFillet());
  EXPECT_FALSE(bare.AutoFillShapeBool());
  EXPECT_FALSE(bare.AutoFillVent(*shell));
  fill.Reference = nullptr;
  EXPECT_FALSE(c.AutoFillVent(*shell)) << "no reference model";
}
