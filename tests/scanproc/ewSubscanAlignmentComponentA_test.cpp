// Sub-scan alignment: simulator scans whose views carry known pose errors
// (free and through the axes), the sub-scan tables, the stereo rule, the
// grouping by links and a failed run that leaves the points alone.

#include "scanproc/ewSubscanAlignmentComponentA.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanproc/ScanLineFixtures.h"
#include "scanproc/SimulatorScanFixtures.h"
#include "scanproc/kuTriangulateNeighbourComponentA.h"
#include "support/TempDir.h"

namespace {

constexpr double kSubscanAlignmentComponentARadius = 12;
constexpr double kSubscanAlignmentComponentANoise = 0.01;
constexpr double kDeg = std::numbers::pi / 180;

using TError = std::array<double, 6>;  // degrees about X, Y, Z, then mm

// The injected view errors, by the simulator's step index (views 1 to 8).
const std::map<int, TError> kViewErrors = {
    {2, {0.05, -0.04, 0.06, 0.02, -0.015, 0.01}},   {3, {-0.06, 0.03, 0.02, -0.01, 0.02, 0.015}},
    {4, {0.02, 0.06, -0.05, 0.015, 0.01, -0.02}},   {5, {-0.03, -0.05, 0.04, -0.02, -0.01, 0.01}},
    {6, {0.04, 0.02, -0.03, 0.01, 0.02, 0.02}},     {7, {-0.02, -0.03, -0.06, 0.02, -0.02, -0.01}},
    {8, {0.06, -0.02, 0.03, -0.015, 0.015, -0.015}}};

TMatrix4x4d ErrorMatrix(int view) {
  auto it = kViewErrors.find(view);
  const TError e = it == kViewErrors.end() ? TError{} : it->second;
  TMatrix4x4d m = EulerToMatrix4x4d(e[0] * kDeg, e[1] * kDeg, e[2] * kDeg);
  m[0].W = e[3];
  m[1].W = e[4];
  m[2].W = e[5];
  return m;
}

TVector3d Apply(const TMatrix4x4d& m, const TVector3d& p) {
  const TVector4d q = VectorTransform4x4d({p.X, p.Y, p.Z, 1}, m);
  return {q.X, q.Y, q.Z};
}

// The angle of the rotation part of M, degrees.
double RotationAngleDeg(const TMatrix4x4d& m) {
  const double trace = m[0].X + m[1].Y + m[2].Z;
  return std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0)) / kDeg;
}

std::string ViewErrorOptions() {
  std::string s;
  for (const auto& [view, e] : kViewErrors) {
    s += " --view-error " + std::to_string(view) + ":";
    for (size_t i = 0; i < e.size(); ++i) s += (i ? "," : "") + std::to_string(e[i]);
  }
  return s;
}

// The number (the simulator's view) of every sub-scan index.
int ViewOf(const TewSubscanAlignmentComponentA& c, int32_t k) { return c.SubscanNumbers[static_cast<size_t>(k)]; }

std::vector<TVector3f> PositionsOf(const TSysModel& m) {
  std::vector<TVector3f> p;
  for (TSysVertex* v : m.Vertices) p.push_back(v->Position());
  return p;
}

void ExpectPositions(const TSysModel& m, const std::vector<TVector3f>& p) {
  size_t i = 0;
  for (TSysVertex* v : m.Vertices) {
    ASSERT_LT(i, p.size());
    ASSERT_TRUE(v->X == p[i].X && v->Y == p[i].Y && v->Z == p[i].Z) << "point " << i << " moved";
    ++i;
  }
  EXPECT_EQ(i, p.size());
}

// The largest distance between two transforms over the points of sub-scan K.
double Spread(const TSysModel& m, const std::vector<TVector3f>& before, int32_t k, const TMatrix4x4d& a,
              const TMatrix4x4d& b) {
  double worst = 0;
  size_t i = 0;
  for (TSysVertex* v : m.Vertices) {
    if (v->Tag == k) {
      const TVector3d p = Vector3fTo3d(before[i]);
      worst = std::max(worst, VectorLength3d(VectorSub3d(Apply(a, p), Apply(b, p))));
    }
    ++i;
  }
  return worst;
}

double AngleBetween(const TMatrix4x4d& a, const TMatrix4x4d& b) {
  TMatrix4x4d inverse = a;
  MatrixInvert4x4d(inverse);
  return RotationAngleDeg(MatrixMultiply4x4d(inverse, b));
}

// Scans of the same object with and without errors: the meshed sub-scans
// are chords of the surface, which biases every fit by up to about 0.01 mm
// and 0.02 degrees. The error-free scan measures that bias, so that the
// injected errors are checked to 0.01 mm and 0.01 degrees beside it.
struct TScanPair {
  TTempDir Dir;
  std::string Plain, Faulty, Output;
  explicit TScanPair(const std::string& options) {
    Plain = Dir.Path().string() + "/plain";
    Faulty = Dir.Path().string() + "/faulty";
    Output = scantest::RunSimulatorScans({Plain, Faulty}, kSubscanAlignmentComponentARadius,
                                         kSubscanAlignmentComponentANoise, true, {"", options});
  }
};

TEST(SubscanAlignment, FreeAlignmentRecoversInjectedViewErrors) {
  TScanPair scans(ViewErrorOptions());
  TSysModel plain, model;
  ASSERT_TRUE(scantest::LoadScanPoints(scans.Plain + "/points.txt", plain)) << scans.Output;
  ASSERT_TRUE(scantest::LoadScanPoints(scans.Faulty + "/points.txt", model)) << scans.Output;
  ASSERT_GT(model.Vertices.Count, 5000) << scans.Output;
  const std::vector<TVector3f> before = PositionsOf(model);

  TewSubscanAlignmentComponentA bias;
  bias.CalibrationFile = scans.Plain + "/Calibration.xml";
  bias.OModel = &plain;
  ASSERT_EQ(bias.Execute(), 0) << bias.MessageText;
  TewSubscanAlignmentComponentA c;
  c.CalibrationFile = scans.Faulty + "/Calibration.xml";
  c.OModel = &model;
  TGauge gauge;
  c.ProgressGauge = &gauge;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(gauge.GetProgress(), 100);
  ASSERT_EQ(c.SubscanCount, 8);
  ASSERT_EQ(c.GroupCount, 1);
  EXPECT_EQ(c.SubscanSlots[0], -1) << "index 0 is the largest sub-scan and the reference";
  ASSERT_EQ(ViewOf(c, 0), 1) << "the test expects the view without error as the reference";
  ASSERT_EQ(bias.SubscanNumbers, c.SubscanNumbers);
  EXPECT_GT(c.InitialRMS, 2 * kSubscanAlignmentComponentANoise);
  EXPECT_LT(c.FinalRMS, 1.2 * kSubscanAlignmentComponentANoise) << "the overlaps agree to the noise level";

  // A point measured as E_v p is corrected to p: the correction is E_v^-1,
  // after the method's own bias B_v (from the error-free scan), B_v E_v^-1.
  for (int32_t k = 1; k < c.SubscanCount; ++k) {
    TMatrix4x4d inverse = ErrorMatrix(ViewOf(c, k));
    ASSERT_TRUE(MatrixInvert4x4d(inverse));
    const TMatrix4x4d found = c.SubscanTransform(k);
    const TMatrix4x4d expected = MatrixMultiply4x4d(bias.SubscanTransform(k), inverse);
    EXPECT_LT(AngleBetween(found, expected), 0.01) << "view " << ViewOf(c, k);
    EXPECT_LT(Spread(model, before, k, found, expected), 0.01) << "view " << ViewOf(c, k);
    EXPECT_LT(AngleBetween(found, inverse), 0.03) << "view " << ViewOf(c, k);
    EXPECT_LT(Spread(model, before, k, found, inverse), 0.02) << "view " << ViewOf(c, k);
    size_t i = 0;
    for (TSysVertex* v : model.Vertices) {
      if (v->Tag == k) {
        ASSERT_LT(VectorLength3d(VectorSub3d(Vector3fTo3d(v->Position()), Apply(found, Vector3fTo3d(before[i])))),
                  1e-4);
      }
      ++i;
    }
  }

  // One sub-scan alone is left exactly as it was, by both methods.
  TSysModel single;
  for (TSysVertex* v : model.Vertices)
    if (SubscanOf(*ExtendedScanDataOf(v)) == 3) single.AddVertexCopy(*v);
  const std::vector<TVector3f> alone = PositionsOf(single);
  for (bool axisBased : {false, true}) {
    TewSubscanAlignmentComponentA one;
    one.CalibrationFile = scans.Faulty + "/Calibration.xml";
    one.OModel = &single;
    one.AxisBasedAlignment = axisBased;
    ASSERT_EQ(one.Execute(), 0) << one.MessageText;
    EXPECT_EQ(one.SubscanCount, 1);
    EXPECT_EQ(one.PairCount, 0);
    EXPECT_GT(one.Subscans.GetModel(0)->Facets.Count, 1000) << "the sub-scan was meshed";
    ExpectPositions(single, alone);
  }

  // A run that fails once the fit is done leaves every point where it was.
  class TFailingGauge : public TGauge {
   public:
    void SetProgress(int32_t value) override {
      TGauge::SetProgress(value);
      if (value >= 95) throw Exception("gauge gone");
    }
  } failing;
  TSysModel again;
  ASSERT_TRUE(scantest::LoadScanPoints(scans.Faulty + "/points.txt", again));
  for (bool axisBased : {false, true}) {
    TewSubscanAlignmentComponentA f;
    f.CalibrationFile = scans.Faulty + "/Calibration.xml";
    f.OModel = &again;
    f.AxisBasedAlignment = axisBased;
    f.ProgressGauge = &failing;
    EXPECT_EQ(f.Execute(), -1);
    EXPECT_EQ(f.MessageText, "gauge gone");
    ExpectPositions(again, before);
  }
}

TEST(SubscanAlignment, AxisBasedAlignmentRecoversRotationAndSwingOffsets) {
  // Degrees: rotation past the reported angle, swing.
  const std::map<int, std::array<double, 2>> errors = {{2, {0.05, 0.04}},  {3, {-0.04, -0.05}}, {4, {0.03, 0.06}},
                                                       {5, {-0.06, 0.02}}, {6, {0.02, -0.04}},  {7, {0.06, -0.03}},
                                                       {8, {-0.03, 0.05}}};
  std::string options;
  for (const auto& [view, e] : errors)
    options += " --axis-error " + std::to_string(view) + ":" + std::to_string(e[0]) + "," + std::to_string(e[1]);
  TScanPair scans(options);
  // The fitted pose of every view, degrees past the reported one.
  auto align = [&](const std::string& work, std::map<int, std::array<double, 2>>& found) {
    TSysModel model;
    ASSERT_TRUE(scantest::LoadScanPoints(work + "/points.txt", model)) << scans.Output;
    std::map<int, float> nominal;
    for (TSysVertex* v : model.Vertices)
      nominal[SubscanOf(*ExtendedScanDataOf(v))] = ExtendedScanDataOf(v)->AuxVector.X;
    TewSubscanAlignmentComponentA c;
    c.CalibrationFile = work + "/Calibration.xml";
    c.OModel = &model;
    c.AxisBasedAlignment = true;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    ASSERT_EQ(c.SubscanCount, 8);
    ASSERT_EQ(c.GroupCount, 1);
    ASSERT_EQ(ViewOf(c, 0), 1) << "the test expects the view without error as the reference";
    EXPECT_LT(c.FinalRMS, 1.2 * kSubscanAlignmentComponentANoise);
    for (TSysVertex* v : model.Vertices) {
      const TExtendedScanData& d = *ExtendedScanDataOf(v);
      const int view = SubscanOf(d);
      const std::array<double, 2> pose = {(d.AuxVector.X - nominal[view]) / kDeg, d.AuxVector.Z / kDeg};
      if (!found.count(view)) found[view] = pose;
      ASSERT_EQ(found[view], pose) << "every point of a view carries the view's pose";
    }
  };
  std::map<int, std::array<double, 2>> bias, found;
  align(scans.Plain, bias);
  align(scans.Faulty, found);
  ASSERT_EQ(found.size(), 8u);
  for (const auto& [view, pose] : found) {
    auto it = errors.find(view);
    const std::array<double, 2> e = it == errors.end() ? std::array<double, 2>{} : it->second;
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(pose[i] - bias[view][i], e[i], 0.01) << "view " << view << (i ? " swing" : " rotation");
      EXPECT_NEAR(pose[i], e[i], 0.03) << "view " << view << (i ? " swing" : " rotation");
    }
  }
}

// Points of one sub-scan on a small grid with extended scan data.
void AddGridSubscan(TSysModel& m, int16_t subscan, float rotation, int32_t lines, int32_t perLine, float quality,
                    float x0 = 0) {
  for (int32_t l = 0; l < lines; ++l)
    for (int32_t k = 0; k < perLine; ++k) {
      TSysVertex* v = m.AddVertex({x0 + 0.5f * static_cast<float>(l), 0.5f * static_cast<float>(k), 0});
      v->SetExtendedScanData({0, 0, 1}, {rotation, 0.5f * static_cast<float>(l), 0}, 0, 3, subscan,
                             static_cast<int16_t>(l), quality);
    }
}

TEST(SubscanAlignment, StereoRuleNeedsFiftyStereoPoints) {
  TSysModel model;
  AddGridSubscan(model, 4, 0, 7, 7, 30);  // 49 stereo points
  AddGridSubscan(model, 4, 0, 3, 10, 20, 10);
  AddGridSubscan(model, 9, 1, 10, 5, 30, 20);  // 50 stereo points
  AddGridSubscan(model, 9, 1, 3, 10, 20, 30);
  TewSubscanAlignmentComponentA c;
  c.OModel = &model;
  c.IsNeighbourhoodTriangualted = true;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  ASSERT_EQ(c.SubscanCount, 2);
  // Sub-scan 4 counts all its 79 points and is the larger one: index 0.
  EXPECT_EQ(c.SubscanNumbers, (std::vector<int32_t>{4, 9}));
  EXPECT_EQ(c.SubscanUseAllPoints, (std::vector<bool>{true, false}));
  EXPECT_EQ(c.SubscanPointCounts, (std::vector<int32_t>{79, 50}));
  EXPECT_EQ(c.Subscans.GetModel(0)->Vertices.Count, 79);
  EXPECT_EQ(c.Subscans.GetModel(1)->Vertices.Count, 50);
  EXPECT_EQ(c.PairCount, 0) << "untriangulated sub-scans form no pairs";

  c.OnlyUseStereoPoints = false;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(c.SubscanPointCounts, (std::vector<int32_t>{80, 79}));
  EXPECT_EQ(c.SubscanNumbers, (std::vector<int32_t>{9, 4}));
}

TEST(SubscanAlignment, SamplingStepsFollowPointsPerSubscan) {
  TSysModel model;
  AddGridSubscan(model, 0, 0, 50, 50, 30);
  AddGridSubscan(model, 1, 1, 20, 20, 30);
  TewSubscanAlignmentComponentA c;
  c.OModel = &model;
  c.IsNeighbourhoodTriangualted = true;
  c.PointsPerSubscan = 300;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(c.SubscanSteps, (std::vector<int32_t>{8, 1}));
  c.AllPoints = true;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(c.SubscanSteps, (std::vector<int32_t>{1, 1}));
}

TEST(SubscanAlignment, UnnumberedPointsGetSubscanAndLineNumbers) {
  TSysModel model;
  // Rotations 0, 0.5, then 0 again: the third run joins the first sub-scan
  // and its line counter starts again.
  for (float rotation : {0.0f, 0.5f, 0.0f})
    for (int32_t l = 0; l < 3; ++l)
      for (int32_t k = 0; k < 4; ++k) {
        TSysVertex* v = model.AddVertex({static_cast<float>(l), static_cast<float>(k), rotation});
        v->SetExtendedScanData({0, 0, 1}, {rotation, 0.5f * static_cast<float>(l), 0}, 0, 3, -1, -1, 30);
      }
  TewSubscanAlignmentComponentA c;
  c.OModel = &model;
  c.IsNeighbourhoodTriangualted = true;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  std::vector<int32_t> subscans, lines;
  for (TSysVertex* v : model.Vertices) {
    subscans.push_back(SubscanOf(*ExtendedScanDataOf(v)));
    lines.push_back(ScanLineOf(*ExtendedScanDataOf(v)));
  }
  for (size_t i = 0; i < subscans.size(); ++i) {
    EXPECT_EQ(subscans[i], (i / 12 == 1) ? 1 : 0) << i;
    EXPECT_EQ(lines[i], static_cast<int32_t>((i % 12) / 4)) << i;
  }
  EXPECT_EQ(c.SubscanCount, 2);
}

TEST(SubscanAlignment, MoreThanTwoHundredSubscans) {
  TSysModel model;
  constexpr int32_t kSubscans = 230;
  for (int32_t s = 0; s < kSubscans; ++s)
    for (int32_t l = 0; l < 2; ++l)
      for (int32_t k = 0; k < 6; ++k) {
        TSysVertex* v = model.AddVertex({static_cast<float>(l), static_cast<float>(k), static_cast<float>(s)});
        v->SetExtendedScanData({0, 0, 1}, {0.02f * static_cast<float>(s), static_cast<float>(l), 0}, 0, 3, -1, -1, 30);
      }
  TewSubscanAlignmentComponentA c;
  c.OModel = &model;
  c.IsNeighbourhoodTriangualted = true;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(c.SubscanCount, kSubscans);
  EXPECT_EQ(c.GroupCount, kSubscans);
  EXPECT_EQ(c.Subscans.Count(), kSubscans);
  EXPECT_EQ(SubscanOf(*ExtendedScanDataOf(model.Vertices.LastVertex())), kSubscans - 1);
}

TEST(SubscanAlignment, GroupsJoinAboveTwentyLinks) {
  struct TCase {
    const char* Name;
    int32_t N;
    std::vector<int64_t> Links;
    std::vector<std::vector<int32_t>> Groups;
  };
  const std::vector<TCase> cases = {
      {"20 links stay apart", 2, {0, 20, 0, 0}, {{0}, {1}}},
      {"21 links join", 2, {0, 21, 0, 0}, {{0, 1}}},
      {"both directions count", 2, {0, 10, 11, 0}, {{0, 1}}},
      {"two sets linked by 18 pairs", 4, {0, 30, 2, 0, 30, 0, 0, 7, 1, 0, 0, 40, 0, 8, 40, 0}, {{0, 1}, {2, 3}}},
      {"links add up after a join", 3, {0, 50, 12, 0, 0, 9, 0, 0, 0}, {{0, 1, 2}}},
      {"a later pair joins alone", 3, {0, 0, 0, 0, 0, 25, 0, 0, 0}, {{0}, {1, 2}}},
  };
  for (const TCase& t : cases) EXPECT_EQ(GroupSubscansByLinks(t.Links, t.N), t.Groups) << t.Name;
}

TEST(SubscanAlignment, EmptyAndInvalidInput) {
  TewSubscanAlignmentComponentA c;
  EXPECT_EQ(c.Execute(), 0);
  TSysModel empty;
  c.OModel = &empty;
  EXPECT_EQ(c.Execute(), 1);
  EXPECT_EQ(c.MessageText, "output model is nil");
  TSysModel model;
  AddGridSubscan(model, 0, 0, 3, 3, 30);
  model.AddVertex({1, 2, 3});
  c.OModel = &model;
  try {
    c.Execute();
    FAIL() << "expected an exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Failed to aligne subscans. No extended scan data assigned to points.");
  }
}

}  // namespace

namespace {

TEST(SubscanAlignment, TriangulateSubscansLeavesTheSmoothedPoints) {
  std::unique_ptr<TkuCalibrationComponentA> calibration = scantest::MakeCalibration();
  TSysModel input, output;
  scantest::AddLinearSweep(input, *calibration, 10, 40, 7);
  scantest::AddLinearSweep(input, *calibration, 8, 30, 3, 0.5, false, {}, 0.25);
  TewSubscanAlignmentComponentA c;
  c.Calibration = calibration.get();
  c.OModel = &output;
  EXPECT_EQ(c.TriangulateSubscans(2), 1) << "no input model";
  EXPECT_EQ(c.MessageText, "output model is nil");
  c.IModel = &input;
  const int32_t last = c.TriangulateSubscans(2);
  ASSERT_EQ(c.SubscanCount, 2);
  EXPECT_EQ(c.SubscanNumbers, (std::vector<int32_t>{7, 3}));
  EXPECT_EQ(output.Facets.Count, 0);
  EXPECT_EQ(output.Vertices.Count, 400 + 240);
  EXPECT_EQ(last, 240);
  for (TSysVertex* v : output.Vertices) EXPECT_EQ(v->Flags & 1u, 0u);

  // A component that has run keeps its table: a sub-scan it does not know
  // goes to sub-scan 0.
  scantest::AddLinearSweep(input, *calibration, 4, 20, 11, 0.5, false, {}, 0.3);
  c.TriangulateSubscans(1);
  EXPECT_EQ(c.SubscanCount, 2);
  EXPECT_EQ(c.Subscans.GetModel(0)->Vertices.Count, 400 + 80);
}

}  // namespace

namespace {

// A wavy sheet y = f(x, z) meshed on a grid, shifted by (dx, dz).
void AddWavySheet(TSysModel& m, float dx, float dz) {
  std::vector<TSysVertex*> v;
  constexpr int32_t n = 14;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      const float x = dx + 0.5f * static_cast<float>(i), z = dz + 0.5f * static_cast<float>(j);
      TSysVertex* p = m.AddVertex({x, 0.8f * std::sin(0.9f * x) * std::cos(0.6f * z) + 0.1f * x, z});
      p->SetExtendedScanData({0, 1, 0}, {0.3f, 0, 0.01f}, 0, 3, 0, static_cast<int16_t>(i), 30);
      v.push_back(p);
    }
  for (int32_t i = 0; i + 1 < n; ++i)
    for (int32_t j = 0; j + 1 < n; ++j) {
      TSysVertex* a = v[static_cast<size_t>(i * n + j)];
      TSysVertex* b = v[static_cast<size_t>(i * n + j + 1)];
      TSysVertex* c = v[static_cast<size_t>((i + 1) * n + j)];
      TSysVertex* d = v[static_cast<size_t>((i + 1) * n + j + 1)];
      m.AddFacet(a, b, d);
      m.AddFacet(a, d, c);
    }
}

// The analytic Jacobian against central differences of the residuals.
void ExpectDerivativesMatch(TLMEvaluationClass& eval, const TParameterVector& a) {
  const size_t n = static_cast<size_t>(eval.DataCount), m = a.size();
  TResiduals r(n);
  TdResid_da j(n, std::vector<double>(m, 0.0));
  eval.ComputeResidualsAndDerivatives(a, r, j);
  int32_t compared = 0, off = 0;
  for (size_t k = 0; k < m; ++k) {
    TParameterVector up = a, down = a;
    // The surfaces are singles: a step far above their rounding.
    up[k] += 1e-4;
    down[k] -= 1e-4;
    TResiduals ru(n), rd(n);
    eval.ComputeResiduals(up, ru);
    eval.ComputeResiduals(down, rd);
    for (size_t i = 0; i < n; ++i) {
      if (r[i] == 0) continue;
      const double numeric = (ru[i] - rd[i]) / 2e-4;
      ++compared;
      if (std::fabs(numeric - j[i][k]) > 1e-2 * (0.1 + std::fabs(numeric))) {
        if (off < 5) ADD_FAILURE() << "residual " << i << " parameter " << k << ": " << j[i][k] << " vs " << numeric;
        ++off;
      }
    }
  }
  EXPECT_GT(compared, 100);
  // A pair whose nearest facet changes within the step may differ.
  EXPECT_LE(off, compared / 100) << off << " of " << compared << " derivatives differ";
}

TEST(SubscanAlignment, AnalyticDerivativesMatchDifferences) {
  TSysModelCoreListOwner subscans;
  TSysModel& a = *subscans.AddNew();
  TSysModel& b = *subscans.AddNew();
  AddWavySheet(a, 0, 0);
  AddWavySheet(b, 0.13f, 0.21f);
  std::vector<TSubscanPair> pairs;
  for (int32_t i = 0; i < 2; ++i)
    for (TSysVertex* v : subscans.GetModel(i)->Vertices) {
      const TVector3f p = v->Position();
      if (p.X > 1 && p.X < 6 && p.Z > 1 && p.Z < 6) pairs.push_back({p, {0.3f, 0, 0.01f, 0}, i, 1 - i, 0, nullptr});
    }
  const std::vector<int32_t> groups = {0, 0}, slots = {-1, 0};
  TEvalSubscanAlignment free(subscans, pairs, groups, 1, slots, 0.5);
  ExpectDerivativesMatch(free, {0.004, -0.003, 0.002, 0.01, -0.02, 0.015});

  std::unique_ptr<TkuCalibrationComponentA> calibration = scantest::MakeCalibration();
  const std::vector<float> rotations = {0.3f, 0.3f};
  const TParameterVector initial = {0.3, 0.01, 0.01};
  TEvalSubscanAlignmentAxisBased axis(subscans, pairs, groups, 1, slots, 0.5, *calibration, 0, rotations, initial);
  axis.Prepare();
  ExpectDerivativesMatch(axis, {0.3005, 0.0108, 0.0095});
}

}  // namespace

namespace {

// A scanned wavy surface without the simulator: in the laser plane at
// linear position L the surface lies at distance R(theta, L) from the laser
// origin, so sweeps with other lines and fan angles sample the same surface.
double WavyDistance(double theta, double linear) {
  return 200 + 1.5 * std::sin(40 * theta) * std::cos(0.3 * linear) + 0.6 * std::cos(25 * theta + 0.2 * linear);
}

// Adds a linear sweep of that surface: Lines lines 0.25 apart from linear
// position L0, Points points 0.00125 rad (0.25) apart from Theta0. Answers the
// true positions; the points are stored moved by Error about their centroid.
std::vector<TVector3d> AddWavySweep(TSysModel& m, TkuCalibrationComponentA& c, int32_t lines, int32_t points,
                                    int16_t subscan, double l0, double theta0, const TError& error) {
  const scantest::TLaserFrame f = scantest::LaserFrameOf(c);
  std::vector<TSysVertex*> added;
  std::vector<TVector3d> truth;
  TVector3d centroid{};
  for (int32_t l = 0; l < lines; ++l)
    for (int32_t k = 0; k < points; ++k) {
      const double linear = l0 + 0.25 * l, theta = theta0 + 0.00125 * k;
      const TScanAxisPosition pos{0, static_cast<float>(linear), 0, 0};
      added.push_back(scantest::AddScanPoint(m, c, scantest::FanPoint(f, theta, WavyDistance(theta, linear)), pos,
                                             static_cast<int16_t>(l), subscan, 30, 3));
      truth.push_back(Vector3fTo3d(added.back()->Position()));
      centroid = VectorAdd3d(centroid, truth.back());
    }
  centroid = VectorScale3d(centroid, 1.0 / static_cast<double>(truth.size()));
  TMatrix4x4d e = EulerToMatrix4x4d(error[0] * kDeg, error[1] * kDeg, error[2] * kDeg);
  for (size_t i = 0; i < added.size(); ++i) {
    const TVector3d q = VectorAdd3d(Apply(e, VectorSub3d(truth[i], centroid)), centroid);
    added[i]->SetPosition(Vector3dTo3f(VectorAdd3d(q, {error[3], error[4], error[5]})));
  }
  return truth;
}

TEST(SubscanAlignment, TwoSetsOfSubscansAreAlignedApart) {
  // Two sets far apart on the fan, each of a larger and a smaller sweep
  // whose lines and fan angles fall between the larger one's. The smaller
  // sweeps carry known errors; nothing links the sets. The same scan
  // without errors measures the fit's own bias (the meshed sweeps are
  // chords of the surface).
  std::unique_ptr<TkuCalibrationComponentA> calibration = scantest::MakeCalibration();
  const TError none{}, errorB = {0.03, -0.04, 0.05, 0.02, -0.015, 0.01},
                       errorD = {-0.05, 0.02, 0.03, -0.01, 0.02, 0.015};
  std::vector<std::vector<TVector3d>> truth;
  auto scan = [&](TSysModel& m, const TError& b, const TError& d) {
    truth.clear();
    truth.push_back(AddWavySweep(m, *calibration, 80, 80, 0, 0, 0.2, none));
    truth.push_back(AddWavySweep(m, *calibration, 68, 68, 1, 2.625, 0.2131, b));
    truth.push_back(AddWavySweep(m, *calibration, 79, 80, 2, 0, 0.5, none));
    truth.push_back(AddWavySweep(m, *calibration, 66, 68, 3, 2.625, 0.5131, d));
  };
  TSysModel plain, model;
  scan(plain, none, none);
  scan(model, errorB, errorD);
  const std::vector<TVector3f> before = PositionsOf(model);
  TewSubscanAlignmentComponentA bias, c;
  for (auto [component, m] : {std::pair{&bias, &plain}, {&c, &model}}) {
    component->Calibration = calibration.get();
    component->OModel = m;
    ASSERT_EQ(component->Execute(), 0) << component->MessageText;
    ASSERT_EQ(component->SubscanCount, 4);
    EXPECT_EQ(component->SubscanNumbers, (std::vector<int32_t>{0, 1, 2, 3}));
    ASSERT_EQ(component->GroupCount, 2);
    EXPECT_EQ(component->SubscanGroups, (std::vector<int32_t>{0, 0, 1, 1}));
    EXPECT_EQ(component->SubscanSlots, (std::vector<int32_t>{-1, 0, -2, 1}));
    EXPECT_GT(component->PairCount, 1000);
  }
  EXPECT_GT(c.InitialRMS, 0.01);
  EXPECT_LT(c.FinalRMS, bias.FinalRMS + 0.0005) << "the overlaps agree as well as without errors";

  // The references stay exactly; the others come back to where the
  // error-free scan puts them, and near their true place.
  std::vector<double> offBias(4, 0), offTruth(4, 0);
  std::vector<size_t> at(4, 0);
  size_t i = 0;
  for (TSysVertex *v = model.Vertices.First, *w = plain.Vertices.First; v != nullptr;
       v = model.Vertices.NextOf(v), w = plain.Vertices.NextOf(w), ++i) {
    const size_t k = static_cast<size_t>(SubscanOf(*ExtendedScanDataOf(v)));
    if (k == 0 || k == 2) {
      ASSERT_TRUE(v->X == before[i].X && v->Y == before[i].Y && v->Z == before[i].Z) << "reference point " << i;
    }
    const TVector3d p = Vector3fTo3d(v->Position());
    offBias[k] = std::max(offBias[k], VectorLength3d(VectorSub3d(p, Vector3fTo3d(w->Position()))));
    offTruth[k] = std::max(offTruth[k], VectorLength3d(VectorSub3d(p, truth[k][at[k]++])));
  }
  for (auto [k, e] : {std::pair<int32_t, TError>{1, errorB}, {3, errorD}}) {
    const size_t sk = static_cast<size_t>(k);
    EXPECT_LT(offBias[sk], 0.002) << "sub-scan " << k;
    EXPECT_LT(offTruth[sk], 0.01) << "sub-scan " << k;
    // The correction undoes the injected rotation after the bias's own.
    const TMatrix4x4d injected = EulerToMatrix4x4d(e[0] * kDeg, e[1] * kDeg, e[2] * kDeg);
    EXPECT_LT(AngleBetween(bias.SubscanTransform(k), MatrixMultiply4x4d(c.SubscanTransform(k), injected)), 0.01)
        << "sub-scan " << k;
  }
}

// The scan given as the output too: both entries read the points before
// the output changes, and give what they give into a model of their own.
TEST(SubscanAlignment, InputAlsoGivenAsTheOutputIsWorkedInPlace) {
  std::unique_ptr<TkuCalibrationComponentA> calibration = scantest::MakeCalibration();
  TSysModel scan;
  AddWavySweep(scan, *calibration, 40, 40, 0, 0, 0.2, TError{});
  AddWavySweep(scan, *calibration, 34, 34, 1, 2.625, 0.2131, {0.03, -0.04, 0.05, 0.02, -0.015, 0.01});
  for (bool triangulate : {false, true}) {
    SCOPED_TRACE(triangulate ? "TriangulateSubscans" : "Execute");
    auto run = [&](TSysModel& input, TSysModel& output) {
      TewSubscanAlignmentComponentA c;
      c.Calibration = calibration.get();
      c.IModel = &input;
      c.OModel = &output;
      if (triangulate) {
        c.TriangulateSubscans(1);
      } else {
        EXPECT_EQ(c.Execute(), 0) << c.MessageText;
        EXPECT_GT(c.PairCount, 100);
      }
    };
    TSysModel copy, apart, same;
    copy.Assign(scan);
    run(copy, apart);
    same.Assign(scan);
    run(same, same);
    ASSERT_GT(apart.Vertices.Count, 0);
    ExpectPositions(same, PositionsOf(apart));
  }
}

}  // namespace
