/*
 * Fits TijRBFModel to small point sets and checks the result against scipy, against central
 * differences and against the model's own other ways of evaluating. A test sets the options, adds
 * its points, calls Build and only then evaluates or reads the centres, data points and weights.
 * RandomSample gives seeded data, so a failure repeats with the same points, and Scipy passes that
 * data to a Python process through text files. Tests that make each point a centre look at the
 * kernels and the solve; the others look at removed duplicates, the choice of centres and
 * refinement.
 */
#include "foundation/math/ijRBFModelUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "support/TempDir.h"

namespace {

// Parallel arrays: Values[i] is the value at Points[i], so both must grow together.
struct TSample {
  std::vector<TVector3f> Points;
  std::vector<float> Values;
};

// Points lie in the cube from 0 to 10. The value is smooth but not linear, so the kernel part of a
// fit has work to do that the linear part cannot: at z = 10 the last term is -0.1 * 100 / 10 = -1,
// at z = 5 only -0.25.
TSample RandomSample(int n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0, 10);
  TSample s;
  for (int i = 0; i < n; ++i) {
    const TVector3f p{u(rng), u(rng), u(rng)};
    s.Points.push_back(p);
    s.Values.push_back(std::sin(p.X / 3) + 0.2f * p.Y - 0.1f * p.Z * p.Z / 10);
  }
  return s;
}

// Every sample point a centre, with the kernel's default smoothing.
void FitAllPoints(TijRBFModel& m, const TSample& s, uint8_t kernel) {
  m.UseAllPoints = true;
  m.Kernel = kernel;
  for (size_t i = 0; i < s.Points.size(); ++i) m.AddDataPoint(s.Points[i], s.Values[i]);
  m.Build();
}

// scipy's RBFInterpolator (degree 1) over the same data, at Queries.
std::vector<double> Scipy(const TSample& s, const std::vector<TVector3f>& queries, const char* kernel,
                          double smoothing) {
  // Both files live in this directory, so it must stay in scope until the answers have been read
  // back.
  TTempDir dir;
  const std::string in = dir.File("data.txt"), out = dir.File("values.txt");
  {
    // The inner block closes the stream, which flushes it; otherwise Python could read a file that
    // is cut short.
    std::ofstream f(in);
    // Nine significant digits bring any float back unchanged, so scipy fits the very numbers the
    // model was given.
    f.precision(9);
    // The script splits the file into words and finds its way by these two counts: 4 words for
    // each data point from word 2 on, then 3 for each query.
    f << s.Points.size() << " " << queries.size() << "\n";
    for (size_t i = 0; i < s.Points.size(); ++i)
      f << s.Points[i].X << " " << s.Points[i].Y << " " << s.Points[i].Z << " " << s.Values[i] << "\n";
    for (const TVector3f& q : queries) f << q.X << " " << q.Y << " " << q.Z << "\n";
  }
  // The script sits in double quotes for the shell, so it may use single quotes only. to_string
  // writes six decimals, which turns a smoothing of 0.1f into 0.100000.
  const std::string command =
      std::string(
          "/usr/bin/python3 -c \"import numpy as np,sys; from scipy.interpolate import RBFInterpolator; "
          "w=open(sys.argv[1]).read().split(); n,m=int(w[0]),int(w[1]); "
          "d=np.array(w[2:2+4*n],float).reshape(n,4); q=np.array(w[2+4*n:],float).reshape(m,3); "
          "r=RBFInterpolator(d[:,:3],d[:,3],kernel='") +
      kernel + "',smoothing=" + std::to_string(smoothing) +
      ",degree=1)(q); open(sys.argv[2],'w').write(' '.join(repr(float(x)) for x in r))\" '" + in + "' '" + out + "'";
  // A function that returns a value cannot use ASSERT. If the command fails, the vector comes back
  // short or empty and the caller's size check stops the test.
  EXPECT_EQ(std::system(command.c_str()), 0) << "needs Debian's python3-scipy";
  std::ifstream f(out);
  std::vector<double> values;
  double v;
  while (f >> v) values.push_back(v);
  return values;
}

TEST(ijRBFModel, AllPointsMatchScipy) {
  const TSample s = RandomSample(80, 1);
  std::mt19937 rng(2);
  // Wider than the data by 1 on each side, so some queries can fall outside the cube and compare
  // extrapolation too.
  std::uniform_real_distribution<float> u(-1, 11);
  std::vector<TVector3f> queries;
  for (int i = 0; i < 40; ++i) queries.push_back({u(rng), u(rng), u(rng)});
  struct TCase {
    uint8_t Kernel;
    float Smoothing;
    const char* Scipy;
  };
  for (const TCase& c : {TCase{0, 0.1f, "linear"}, TCase{0, 0.0f, "linear"}, TCase{2, 0.0f, "thin_plate_spline"}}) {
    SCOPED_TRACE(c.Scipy);
    TijRBFModel m;
    m.UseAllPoints = true;
    m.Kernel = c.Kernel;
    m.Smoothing = c.Smoothing;
    for (size_t i = 0; i < s.Points.size(); ++i) m.AddDataPoint(s.Points[i], s.Values[i]);
    m.Build();
    EXPECT_EQ(m.CentreCount, 80);
    // 80 kernel weights and 4 for the linear part: a constant and one each for x, y and z.
    // CentreCoords holds 3 floats a centre, hence 240.
    EXPECT_EQ(m.Weights.size(), 84u);
    EXPECT_EQ(m.CentreCoords.size(), 240u);
    const std::vector<double> want = Scipy(s, queries, c.Scipy, c.Smoothing);
    ASSERT_EQ(want.size(), queries.size());
    for (size_t i = 0; i < queries.size(); ++i) {
      // Absolute near zero and relative for large values: a wanted value of 4 allows 2e-3 * 5 =
      // 0.01.
      EXPECT_NEAR(m.EvaluateAt(queries[i]), want[i], 2e-3 * (1 + std::fabs(want[i])));
      float v;
      TVector3f g;
      m.EvaluateWithGradient(queries[i], v, g);
      EXPECT_FLOAT_EQ(v, m.EvaluateAt(queries[i]));
    }
    // Only without smoothing must the surface pass through the data; with 0.1 it may miss the
    // points.
    if (c.Smoothing == 0) {
      // An interpolant: the data values at the data points.
      for (size_t i = 0; i < s.Points.size(); i += 7) EXPECT_NEAR(m.EvaluateAt(s.Points[i]), s.Values[i], 2e-3);
    }
  }
}

// The gradients of all three kernels against central differences.
TEST(ijRBFModel, GradientsAreTheValuesSlopes) {
  const TSample s = RandomSample(40, 3);
  for (uint8_t kernel : {0, 1, 2}) {
    SCOPED_TRACE(int(kernel));
    TijRBFModel m;
    FitAllPoints(m, s, kernel);
    // The third point lies outside the data cube, where the gradient must hold as well.
    for (const TVector3f& p : {TVector3f{2.3f, 4.1f, 6.7f}, TVector3f{8.2f, 1.4f, 3.3f}, TVector3f{-3, 12, 5}}) {
      float v;
      TVector3f g;
      m.EvaluateWithGradient(p, v, g);
      EXPECT_NEAR(v, m.EvaluateAt(p), 1e-4 * (1 + std::fabs(v)));
      // The difference of two rounded values is divided by 2h, so a wider step damps their
      // rounding: by 0.1 for kernel 1 and by 0.02 for the others.
      const float h = kernel == 1 ? 0.05f : 0.01f;
      for (int a = 0; a < 3; ++a) {
        TVector3f lo = p, hi = p;
        lo[a] -= h;
        hi[a] += h;
        // Widened before the subtraction, so that the difference itself is not rounded to float.
        const double slope = (double(m.EvaluateAt(hi)) - m.EvaluateAt(lo)) / (2 * h);
        EXPECT_NEAR(g[a], slope, 2e-2 * (1 + std::fabs(slope))) << "axis " << a;
      }
    }
  }
}

// Points evaluated together give each point's own values bit for bit: 11
// points (not a whole number of lanes), one on a centre (no gradient term
// there), for each kernel, with and without gradients.
TEST(ijRBFModel, ManyPointsAtOnceGiveTheSinglePointValues) {
  const TSample s = RandomSample(30, 5);
  std::mt19937 rng(6);
  std::uniform_real_distribution<float> u(-2, 12);
  std::vector<float> xyz;
  // Fifteen: eight at once, four at once and three one by one, each with a
  // point on a centre.
  for (int i = 0; i < 15; ++i) {
    // Points 6, 9 and 13 fall into the group of eight, the group of four and the single ones. They
    // sit on centres 1, 4 and 3 of the sample, by i % 5.
    const TVector3f p = i == 6 || i == 9 || i == 13 ? s.Points[size_t(i % 5)] : TVector3f{u(rng), u(rng), u(rng)};
    xyz.insert(xyz.end(), {p.X, p.Y, p.Z});
  }
  for (uint8_t kernel : {0, 1, 2}) {
    SCOPED_TRACE(int(kernel));
    TijRBFModel m;
    FitAllPoints(m, s, kernel);
    std::vector<float> values(15), gradients(45), plain(15);
    // Coordinates and gradients are packed as x, y, z, so point k starts at 3 * k and 15 points
    // need 45 floats. A null gradient pointer asks for values alone.
    m.EvaluateMany(xyz.data(), 15, values.data(), gradients.data());
    m.EvaluateMany(xyz.data(), 15, plain.data(), nullptr);
    for (size_t k = 0; k < 15; ++k) {
      const TVector3f p{xyz[3 * k], xyz[3 * k + 1], xyz[3 * k + 2]};
      float v;
      TVector3f g;
      m.EvaluateWithGradient(p, v, g);
      // EXPECT_EQ, not a tolerance: a grouped path that adds its terms in another order could
      // differ in the last bit and would fail here.
      EXPECT_EQ(values[k], v) << k;
      EXPECT_EQ(plain[k], m.EvaluateAt(p)) << k;
      for (int a = 0; a < 3; ++a) EXPECT_EQ(gradients[3 * k + size_t(a)], g[a]) << k << " axis " << a;
    }
  }
}

TEST(ijRBFModel, DuplicatesGoTheFirstStays) {
  TijRBFModel m;
  m.AddDataPoint({1, 1, 1}, 0);
  m.AddDataPoint({1.02f, 1, 1}, 1);  // the three within 0.05 of each other
  m.AddDataPoint({1.04f, 1, 1}, 2);
  m.AddDataPoint({1.07f, 1, 1}, 3);  // near the removed ones only
  m.AddDataPoint({5, 1, 1}, 4);
  m.AddDataPoint({1, 5, 1}, 5);
  m.AddDataPoint({1, 1, 5}, 6);
  m.AddDataPoint({5, 5, 5}, 7);
  m.Build();
  // Eight went in and two went out. The point at 1.07 is only 0.03 from the removed 1.04 but 0.07
  // from the kept 1.00, so it stays and becomes entry 1.
  ASSERT_EQ(m.DataPoints.size(), 6u);
  EXPECT_EQ(m.DataPoints[0]->Value, 0);
  EXPECT_EQ(m.DataPoints[1]->Value, 3) << "removed points do not count";
  EXPECT_EQ(m.DataPoints[2]->Value, 4);
  // ResidualTolerance -1: one solve, residuals untouched.
  for (const auto& d : m.DataPoints) EXPECT_EQ(d->Residual, -1);
}

TEST(ijRBFModel, CentreSelection) {
  // 3000 points 3 apart, all accepted; room for 1000: every third.
  TijRBFModel m;
  // Below the smallest gap in the grid: the shift in x is at most 0.06, so neighbours are at least
  // 2.94 apart and none is turned down.
  m.MinCentreSpacing = 2.5f;
  // Whole divisions lay the points on a grid.
  for (int i = 0; i < 3000; ++i)
    // NOLINTNEXTLINE(bugprone-integer-division)
    m.AddDataPoint({float(i % 15) * 3 + 0.01f * float(i % 7), float(i / 15 % 20) * 3, float(i / 300) * 3},
                   0.01f * float(i % 11));
  m.Build();
  ASSERT_EQ(m.Centres.size(), 1000u);
  // A sparse check of 11 centres from 0 to 970. Centre k must be data point 3k, and its neighbour
  // 3k + 1 must not be marked.
  for (size_t k = 0; k < m.Centres.size(); k += 97) {
    EXPECT_EQ(m.Centres[k]->X, m.DataPoints[3 * k]->X);
    EXPECT_EQ(m.Centres[k]->Y, m.DataPoints[3 * k]->Y);
    EXPECT_EQ(m.Centres[k]->Z, m.DataPoints[3 * k]->Z);
    EXPECT_TRUE(m.DataPoints[3 * k]->IsCentre);
    EXPECT_FALSE(m.DataPoints[3 * k + 1]->IsCentre);
  }
  // Fewer accepted than room: every accepted point; points nearer than the
  // spacing to an accepted one are not.
  TijRBFModel few;
  few.MinCentreSpacing = 2.5f;
  // Points two apart in i differ by 2 in x and 1 in y, a distance of 2.24, which is under 2.5;
  // three apart they differ by 3 in x alone. So 0, 3, 6 up to 27 are accepted, ten in all.
  for (int i = 0; i < 30; ++i) few.AddDataPoint({float(i), float(i % 4) * 0.5f, float(i % 2)}, float(i));
  few.Build();
  ASSERT_EQ(few.Centres.size(), 10u);
  for (size_t k = 0; k < 10; ++k) EXPECT_EQ(few.Centres[k]->X, float(3 * k));
}

TEST(ijRBFModel, RefinementAddsCentresWhereTheFitMisses) {
  TijRBFModel m;
  m.MinCentreSpacing = 3;
  m.ResidualTolerance = 0.05f;
  m.Smoothing = 0.05f;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0, 20);
  for (int i = 0; i < 600; ++i) {
    const TVector3f p{u(rng), u(rng), u(rng)};
    m.AddDataPoint(p, std::sin(p.X) * std::cos(p.Y / 2));
  }
  m.Build();
  size_t centres = 0;
  float worst = 0;
  for (const auto& d : m.DataPoints) {
    // Centres are only counted; the residual checks below are for the other points.
    if (d->IsCentre) {
      ++centres;
      continue;
    }
    ASSERT_GE(d->Residual, 0) << "every other point was evaluated";
    // The stored residual must belong to the final weights. One kept from an earlier pass would
    // differ from a new evaluation.
    EXPECT_NEAR(d->Residual, std::fabs(m.EvaluateAt({d->X, d->Y, d->Z}) - d->Value), 1e-5);
    worst = std::max(worst, d->Residual);
  }
  EXPECT_EQ(centres, m.Centres.size());
  EXPECT_GT(m.Centres.size(), 80u) << "passes added centres";

  // A pass that starts with MaxCentres centres adds none and solves again.
  TijRBFModel full;
  full.MaxCentres = 20;
  // So small a tolerance calls for more centres after the first solve, which makes the limit of 20
  // the thing that stops them.
  full.ResidualTolerance = 1e-6f;
  for (const auto& d : m.DataPoints) full.AddDataPoint({d->X, d->Y, d->Z}, d->Value);
  full.Build();
  EXPECT_EQ(full.Centres.size(), 20u);
  EXPECT_EQ(full.CentreCount, 20);
}

TEST(ijRBFModel, KernelTwoSkipsACentreAtThePoint) {
  TijRBFModel m;
  m.UseAllPoints = true;
  m.Kernel = 2;
  m.Smoothing = 0;
  const TSample s = RandomSample(20, 9);
  for (size_t i = 0; i < s.Points.size(); ++i) m.AddDataPoint(s.Points[i], s.Values[i]);
  m.Build();
  float v;
  TVector3f g;
  // Point 4 is itself a centre, at distance 0, where the logarithm is infinite: 0 times that gives
  // NaN unless the term is left out. With no smoothing the value must still be the data value.
  m.EvaluateWithGradient(s.Points[4], v, g);
  EXPECT_TRUE(std::isfinite(v) && std::isfinite(g.X) && std::isfinite(g.Y) && std::isfinite(g.Z));
  EXPECT_NEAR(v, s.Values[4], 1e-3);
}

TEST(ijRBFModel, AFailedSolveIsRaised) {
  // Coincident centres with the thin-plate kernel: ln 0 in the system.
  TijRBFModel coincident;
  coincident.UseAllPoints = true;
  coincident.Kernel = 2;
  for (const TVector3f& p : {TVector3f{0, 0, 0}, TVector3f{0, 0, 0}, TVector3f{1, 0, 0}, TVector3f{0, 1, 1}})
    coincident.AddDataPoint(p, 1);
  // Only Build stands inside the check, so adding a coincident point must itself succeed.
  EXPECT_THROW(coincident.Build(), EMathError);
  // Centres in one plane give no z coefficient: a singular system.
  TijRBFModel flat;
  flat.UseAllPoints = true;
  flat.Smoothing = 0;
  // NOLINTNEXTLINE(bugprone-integer-division): a 4 by 3 grid
  for (int i = 0; i < 12; ++i) flat.AddDataPoint({float(i % 4), float(i / 4), 2}, float(i));
  // With z = 2 at each point the z column of the linear part is twice the constant column, so no
  // unique coefficients exist.
  EXPECT_THROW(flat.Build(), EMathError);
  EXPECT_EQ(flat.CentreCount, 0) << "no weights from the failed solve";
}

}  // namespace
