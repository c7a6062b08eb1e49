#include "scanproc/registration/lyICPUnit.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <functional>
#include <random>
#include <sstream>

#include "foundation/math/lyMatrixUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/puUtilUnit.h"
#include "platform/Exceptions.h"
#include "scanproc/registration/RegistrationFixtures.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

using regtest::PoseError;
using regtest::RigidInverse;
using regtest::RigidTransform;

TMatrix RandomPoints(std::mt19937& rng, int n, double flatness) {
  std::uniform_real_distribution<double> u(-10, 10);
  TMatrix m(3, n);
  for (int i = 0; i < n; ++i) {
    m.SetValue(0, i, u(rng));
    m.SetValue(1, i, u(rng));
    m.SetValue(2, i, u(rng) * flatness);
  }
  return m;
}

TMatrix Rotated(const TMatrix& p, const TMatrix4x4f& r, std::mt19937& rng, double noise) {
  std::normal_distribution<double> g(0, noise > 0 ? noise : 1);
  TMatrix w(3, p.Cols());
  for (int i = 0; i < p.Cols(); ++i)
    for (int k = 0; k < 3; ++k)
      w.SetValue(
          k, i,
          r[k].X * p.GetValue(0, i) + r[k].Y * p.GetValue(1, i) + r[k].Z * p.GetValue(2, i) + (noise > 0 ? g(rng) : 0));
  return w;
}

double Det3(const TMatrix& r) { return r.SubMatrix(0, 0, 3, 3)->Determinant(); }

TEST(ProcrustesRotation, AgreesWithScipyAlignVectors) {
  std::mt19937 rng(5);
  TTempDir dir;
  // Per set: n, then U's columns, then W's columns; scipy prints R row by row.
  std::vector<double> input;
  std::vector<std::unique_ptr<TMatrix>> ours;
  const struct {
    int N;
    double Flatness, Noise, Degrees;
  } sets[] = {{10, 1, 0, 30}, {25, 1, 0.5, 100}, {40, 0.2, 0.3, 170}, {6, 1, 3, 60}};
  for (const auto& s : sets) {
    const TMatrix u = RandomPoints(rng, s.N, s.Flatness);
    const TMatrix w = Rotated(u, RigidTransform({1, 2, 3}, s.Degrees, {0, 0, 0}), rng, s.Noise);
    ours.push_back(ProcrustesRotation(u, w));
    EXPECT_NEAR(Det3(*ours.back()), 1.0, 1e-12);
    input.push_back(s.N);
    for (const TMatrix* m : {&u, &w})
      for (int i = 0; i < s.N; ++i)
        for (int k = 0; k < 3; ++k) input.push_back(m->GetValue(k, i));
  }
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
from scipy.spatial.transform import Rotation
while pos < len(data):
    n = int(num())
    u = np.array([[num(), num(), num()] for _ in range(n)])
    w = np.array([[num(), num(), num()] for _ in range(n)])
    r, _ = Rotation.align_vectors(w, u)
    for v in r.as_matrix().reshape(-1):
        print(repr(float(v)))
)";
  const std::vector<double> theirs = testsupport::RunPythonNumbers(dir, script, input);
  ASSERT_EQ(theirs.size(), ours.size() * 9);
  for (size_t k = 0; k < ours.size(); ++k)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(ours[k]->GetValue(i, j), theirs[k * 9 + i * 3 + j], 1e-9) << k;
}

TEST(ProcrustesRotation, IsARotationOnFlatAndMirroredSets) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 20; ++trial) {
    // Flat sets, and a set whose best orthogonal fit is a mirror (W = U with
    // z negated): the answer must still be a proper rotation.
    const TMatrix u = RandomPoints(rng, 12, trial % 2 == 0 ? 0.0 : 1.0);
    TMatrix w = Rotated(u, RigidTransform({0, 1, 0}, 40, {0, 0, 0}), rng, trial % 2 == 0 ? 0.1 : 0.0);
    if (trial % 2 == 1)
      for (int i = 0; i < w.Cols(); ++i) w.SetValue(2, i, -w.GetValue(2, i));
    EXPECT_NEAR(Det3(*ProcrustesRotation(u, w)), 1.0, 1e-12) << trial;
  }
}

TEST(lyICPUnit, SharedSteps) {
  // Pivot schedule: pass pairs 0, 7, 14 ... rotate about the origin.
  const TpuBoundBox3f box(-1, 2, -3, 4, -5, 6);
  const TVector3f expected[7] = {{0, 0, 0}, {-3, 0, 0}, {0, -5, 0}, {0, 0, -7}, {0, 0, 0}, {0, -2, 0}, {0, 0, -4}};
  for (int pass = 0; pass < 16; ++pass) {
    TVector3f t{9, 9, 9};
    const bool shifted = RotationCentre(pass, box, t);
    const int b = pass / 2 % 7;
    EXPECT_EQ(shifted, b != 0) << pass;
    EXPECT_EQ(t.X, expected[b].X) << pass;
    EXPECT_EQ(t.Y, expected[b].Y) << pass;
    EXPECT_EQ(t.Z, expected[b].Z) << pass;
  }
  // Sampling step: 50 falling over the passes, never fewer than 100 samples.
  EXPECT_EQ(SampleStep(99, 0, 10), 1);
  EXPECT_EQ(SampleStep(100000, 0, 10), 50);
  EXPECT_EQ(SampleStep(100000, 9, 10), 35);
  EXPECT_EQ(SampleStep(4000, 0, 10), 1);
  EXPECT_EQ(SampleStep(5000, 0, 10), 50);

  // Trimming starts after 30 % of the passes, and never with an offset.
  EXPECT_EQ(TrimFraction(3, 10, 0), 1.0);
  EXPECT_DOUBLE_EQ(TrimFraction(8, 10, 0), 0.8);
  EXPECT_EQ(TrimFraction(8, 10, 0.5), 1.0);
  EXPECT_EQ(TrimFraction(8, 10, -0.5), 1.0);
  // Trimming keeps the pairs strictly below the distance at floor(n * f).
  TMatrix s(3, 5), q(3, 5), u, w;
  const std::vector<double> d = {0.5, 0.1, 0.4, 0.2, 0.3};
  for (int i = 0; i < 5; ++i) s.SetValue(0, i, i);
  TrimMatchPairs(d, s, q, u, w, 0.6);
  ASSERT_EQ(u.Cols(), 3);
  EXPECT_EQ(u.GetValue(0, 0), 1);
  EXPECT_EQ(u.GetValue(0, 1), 3);
  EXPECT_EQ(u.GetValue(0, 2), 4);
  TrimMatchPairs(d, s, q, u, w, 1.0);
  EXPECT_EQ(u.Cols(), 5);

  double total = 0, max = 0;
  TMatrix a(3, 2), b(3, 2);
  b.SetValue(0, 0, 3);
  b.SetValue(1, 1, 4);
  EXPECT_DOUBLE_EQ(MatchStatistics(a, b, total, max), 12.5);
  EXPECT_DOUBLE_EQ(total, 7);
  EXPECT_DOUBLE_EQ(max, 4);
  std::unique_ptr<TMatrix> v = MeanDifference(b, a);
  EXPECT_DOUBLE_EQ(v->GetValue(0, 0), 1.5);
  EXPECT_DOUBLE_EQ(v->GetValue(0, 1), 2);
  EXPECT_DOUBLE_EQ(v->GetValue(0, 3), 1);
  ApplyTransform(a, *v);
  EXPECT_DOUBLE_EQ(a.GetValue(1, 1), 2);
}

// A closed surface that no rigid motion maps onto itself: every pose of the
// table is recovered within the tolerances, where the torus below slides.
TEST(RegisterModelICP, RecoversKnownPosesOfABumpySphere) {
  TSysModel fixed;
  regtest::MakeBumpySphere(fixed, 60, 120);
  for (double noise : {0.0, 0.02})
    for (const regtest::TPoseCase& c : regtest::kPoseCases) {
      const TMatrix4x4f pose = RigidTransform(c.Axis, c.Degrees, c.Shift);
      TSysModel moving;
      regtest::MakeBumpySphere(moving, 60, 120);
      regtest::MoveWithNoise(moving, RigidInverse(pose), noise);
      TMatrix4x4f m = IdentityMatrix4x4f;
      EXPECT_GE(RegisterModelICP(&fixed, &moving, 1500, 0, 0, m, false, false, false, nullptr), 0);
      const regtest::TPoseError err = PoseError(m, pose);
      EXPECT_LT(err.Degrees, regtest::DegreeTolerance(noise)) << c.Degrees << " deg, noise " << noise;
      EXPECT_LT(err.Shift, regtest::ShiftTolerance(noise)) << c.Degrees << " deg, noise " << noise;
    }
}

// Enough samples per pass for the searches to go to worker threads: the
// transform and the error are those of one thread to the last bit.
TEST(RegisterModelICP, SameResultOnOneOrFourThreads) {
  TSysModel fixed;
  regtest::MakeBumpySphere(fixed, 120, 240);
  const TMatrix4x4f pose = RigidTransform({1, 2, 1}, 5, {1.2, -1.2, 1});
  auto run = [&](int threads, TMatrix4x4f& m) {
    TSysModel moving;
    regtest::MakeBumpySphere(moving, 120, 240);
    regtest::MoveWithNoise(moving, RigidInverse(pose), 0.02);
    omp_set_num_threads(threads);
    m = IdentityMatrix4x4f;
    return RegisterModelICP(&fixed, &moving, 60, 0, 0, m, false, false, false, nullptr);
  };
  const int before = omp_get_max_threads();
  TMatrix4x4f one, four;
  const double e1 = run(1, one), e4 = run(4, four);
  omp_set_num_threads(before);
  EXPECT_GT(e1, 0);
  EXPECT_EQ(e1, e4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(one[i][j], four[i][j]) << i << " " << j;
  EXPECT_FALSE(MatrixEquals4x4f(one, IdentityMatrix4x4f));
}

TEST(RegisterModelICP, RecoversKnownPoses) {
  TSysModel fixed;
  regtest::MakeTorus(fixed, 160, 64, true);
  for (double noise : {0.0, 0.02})
    for (const regtest::TPoseCase& c : regtest::kPoseCases) {
      const TMatrix4x4f pose = RigidTransform(c.Axis, c.Degrees, c.Shift);
      TSysModel moving;
      regtest::MakeTorus(moving, 160, 64, true);
      regtest::MoveWithNoise(moving, RigidInverse(pose), noise);
      const TVector3f before = moving.Vertices.First->Position();
      TMatrix4x4f m = IdentityMatrix4x4f;
      int updates = 0;
      const double saved = lyicp::DisplayUpdatePeriod;
      lyicp::DisplayUpdatePeriod = 0;
      const double e = RegisterModelICP(&fixed, &moving, 1500, 0, 0, m, false, false, false, [&] { ++updates; });
      lyicp::DisplayUpdatePeriod = saved;
      EXPECT_GE(e, 0);
      const regtest::TPoseError err = PoseError(m, pose);
      // Point-to-point passes slide slowly along the torus's tube: the 10
      // and 15 degree poses are still a fraction of a degree away after
      // 1500 passes.
      const bool slides = c.Degrees == 10 || c.Degrees == 15;
      EXPECT_LT(err.Degrees, slides ? 1.0 : regtest::DegreeTolerance(noise)) << c.Degrees << " deg, noise " << noise;
      EXPECT_LT(err.Shift, slides ? 0.05 : regtest::ShiftTolerance(noise)) << c.Degrees << " deg, noise " << noise;
      // The display moved the model; it ends where it started.
      EXPECT_GT(updates, 0);
      const TVector3f after = moving.Vertices.First->Position();
      EXPECT_EQ(after.X, before.X);
      EXPECT_EQ(after.Y, before.Y);
      EXPECT_EQ(after.Z, before.Z);
    }
}

}  // namespace

namespace {

TEST(RegisterPointsICP, RecoversAMovedPointCopy) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> u(-15, 15);
  std::vector<TVector3f> reference, moving;
  const TMatrix4x4f pose = RigidTransform({1, 2, 0}, 4, {0.8f, -0.5f, 0.3f});
  const TMatrix4x4f back = RigidInverse(pose);
  for (int i = 0; i < 80; ++i) {
    reference.push_back({u(rng), u(rng), u(rng)});
    moving.push_back(PointTransform4x4f(reference.back(), back));
  }
  TMatrix4x4f m = IdentityMatrix4x4f;
  EXPECT_LT(RegisterPointsICP(reference, moving, 400, 1e-7, 0, m, false, nullptr), 1e-3);
  const regtest::TPoseError e = PoseError(m, pose);
  EXPECT_LT(e.Degrees, 0.05);
  EXPECT_LT(e.Shift, 0.01);
  TMatrix4x4f untouched = IdentityMatrix4x4f;
  untouched[0].W = 7;
  EXPECT_EQ(RegisterPointsICP({}, moving, 10, 0, 0, untouched, false, nullptr), -1);
  EXPECT_EQ(RegisterPointsICP(reference, moving, 0, 0, 0, untouched, false, nullptr), -1);
  EXPECT_EQ(untouched[0].W, 7);
}

TEST(RegisterSplinesICP, RecoversAMovedPlanarSplineCopy) {
  // A bumpy closed curve in the XY plane, the moved copy turned about Z.
  TSysSplineList reference, moving;
  auto* r = new TSysSpline();
  auto* s = new TSysSpline();
  const TMatrix4x4f pose = RigidTransform({0, 0, 1}, 5, {1.0f, -0.7f, 0});
  const TMatrix4x4f back = RigidInverse(pose);
  for (int i = 0; i < 200; ++i) {
    const double a = 2 * regtest::kPi * i / 200;
    const double rad = 20 + 3 * std::sin(3 * a) + std::cos(5 * a);
    const TVector3f p{static_cast<float>(rad * std::cos(a) * 1.4), static_cast<float>(rad * std::sin(a)), 0};
    r->AddPoint(p);
    if (i % 5 == 0) s->AddPoint(PointTransform4x4f(p, back))->Flags |= 1;
  }
  reference.Add(r);
  moving.Add(s);
  TMatrix4x4f m = IdentityMatrix4x4f;
  int calls = 0;
  RegisterSplinesICP(moving, reference, 400, 1e-6, m, [&](int32_t) { ++calls; });
  EXPECT_GT(calls, 0);
  EXPECT_EQ(m[2].Z, 1.0f);
  const regtest::TPoseError e = PoseError(m, pose);
  EXPECT_LT(e.Degrees, 0.05);
  EXPECT_LT(e.Shift, 0.01);
}

// Runs that cannot measure a fit refuse with a message and leave M as it
// was: reference splines without a point (every target would be the
// origin), and a pass whose trimming keeps no pair because every distance
// is the same (a mean over nothing would read as 0, a perfect fit).
TEST(lyICPUnit, RunsWithoutPairsToMeasureAreRefused) {
  TSysSplineList moving, empty, pointless;
  auto* s = new TSysSpline();
  for (int i = 0; i < 10; ++i) s->AddPoint({5.0f + i, 3, 1})->Flags |= 1;
  moving.Add(s);
  pointless.Add(new TSysSpline());
  // Six points two away from the one reference point, their centroid on it:
  // the translation step does not move them, and the first trimming pass
  // (pass 1 of 3) finds every distance equal to its threshold.
  const std::vector<TVector3f> around = {{2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0, -2, 0}, {0, 0, 2}, {0, 0, -2}};
  const std::vector<TVector3f> centre = {{0, 0, 0}};
  const struct {
    const char* Name;
    std::function<void(TMatrix4x4f&)> Run;
    const char* Message;
  } cases[] = {
      {"no reference spline", [&](TMatrix4x4f& m) { RegisterSplinesICP(moving, empty, 20, 1e-6, m, {}); },
       "The reference splines hold no point to register onto."},
      {"a reference spline without points",
       [&](TMatrix4x4f& m) { RegisterSplinesICP(moving, pointless, 20, 1e-6, m, {}); },
       "The reference splines hold no point to register onto."},
      {"every pair trimmed", [&](TMatrix4x4f& m) { RegisterPointsICP(centre, around, 3, 0, 0, m, false, nullptr); },
       "The trimming of the pairs left none to register: their distances are all alike."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMatrix4x4f m = IdentityMatrix4x4f;
    m[0].W = 7;
    try {
      c.Run(m);
      ADD_FAILURE() << "not refused";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
    EXPECT_EQ(m[0].W, 7);
  }
}

}  // namespace
