// B-spline fits: the curve fit against an independent least-squares solution
// with fixed ends (numpy over scipy's B-spline basis), the parameter and knot
// rules, the refused inputs, and the grid fit's error at its own points.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "formats/niSysObjectBSplineSurfaceUnit.h"
#include "formats/qeSysObjectUnit.h"
#include "formats/qeSysObjectUnitSurfaceFit.h"
#include "platform/Gauge.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

// Samples a helix-like curve whose parameter step grows with k, since t = 0.17k + 0.002k². The
// points are therefore unevenly spaced, which gives the parameter and knot rules something to act
// on. Point 0 is (10, 0, 0).
std::vector<TVector3f> Helix(int32_t Count) {
  std::vector<TVector3f> q;
  for (int32_t k = 0; k < Count; ++k) {
    const float t = 0.17f * k + 0.002f * k * k;
    q.push_back({10 * std::cos(t), 7 * std::sin(t), 1.5f * t});
  }
  return q;
}

// N is the highest control point index, not the count: N = 3 asks for four control points. Degree,
// points and count have to be set before Fit, which reads them from the object. The caller owns
// the result.
std::unique_ptr<TSysObjectBSplineCurveFit> FitOf(const std::vector<TVector3f>& Q, int32_t Degree, int32_t N,
                                                 bool Average) {
  auto f = std::make_unique<TSysObjectBSplineCurveFit>();
  f->Degree = Degree;
  f->DataPoints = Q;
  f->DataCount = static_cast<int32_t>(Q.size());
  f->Fit(N, Average);
  return f;
}

TEST(BSplineCurveFit, ControlPointsEqualNumpyLeastSquaresWithFixedEnds) {
  TTempDir dir;
  for (bool average : {false, true}) {
    // Both knot rules run against the same reference, because the script receives the knots and
    // parameters that Fit chose and checks only the linear solution.
    SCOPED_TRACE(average);
    const std::vector<TVector3f> q = Helix(40);
    TSysObjectBSplineCurveFit f;
    f.Degree = 3;
    f.DataPoints = q;
    f.DataCount = 40;
    f.Fit(9, average);
    ASSERT_EQ(f.ControlPointCount, 10);
    // The script reads one flat stream of numbers, so this order must match its num() calls:
    // degree, knot count, point count, knots, parameters, then x, y, z for each point.
    std::vector<double> in = {3, double(f.Knots.size()), double(q.size())};
    in.insert(in.end(), f.Knots.begin(), f.Knots.end());
    in.insert(in.end(), f.Parameters.begin(), f.Parameters.end());
    for (const TVector3f& p : q) in.insert(in.end(), {p.X, p.Y, p.Z});
    // The script sets the first and last control points to the end data points and moves their
    // share to the right-hand side. It then solves the 8 inner control points from the 38 inner
    // data rows.
    const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
from scipy.interpolate import BSpline
k = int(num()); nk = int(num()); m1 = int(num())
t = np.array([num() for _ in range(nk)])
u = np.array([num() for _ in range(m1)])
Q = np.array([num() for _ in range(3 * m1)]).reshape(m1, 3)
B = BSpline.design_matrix(u, t, k).toarray()
n1 = nk - k - 1
P = np.zeros((n1, 3)); P[0] = Q[0]; P[-1] = Q[-1]
R = Q[1:-1] - np.outer(B[1:-1, 0], Q[0]) - np.outer(B[1:-1, -1], Q[-1])
P[1:-1] = np.linalg.lstsq(B[1:-1, 1:-1], R, rcond=None)[0]
for p in P:
    print(*p)
)";
    const std::vector<double> out = testsupport::RunPythonNumbers(dir, script, in);
    // Ten control points of three coordinates make 30 numbers. The size is asserted first because
    // the loop below indexes out without further checks.
    ASSERT_EQ(out.size(), 30u);
    for (int32_t i = 0; i < 10; ++i) {
      EXPECT_NEAR(f.ControlPoints[i].X, out[3 * i], 1e-4) << i;
      EXPECT_NEAR(f.ControlPoints[i].Y, out[3 * i + 1], 1e-4) << i;
      EXPECT_NEAR(f.ControlPoints[i].Z, out[3 * i + 2], 1e-4) << i;
    }
    // The ends are the data's exactly.
    EXPECT_EQ(f.ControlPoints[0].X, q[0].X);
    EXPECT_EQ(f.ControlPoints[9].Z, q[39].Z);
    // Ten control points of degree 3 need 14 knots. Four at each end leave the six at indices 4 to
    // 9, so threefold knots give two distinct inner values and three polynomial pieces.
    if (average) {
      // Interior knots 4 .. 9 in two groups of three.
      EXPECT_EQ(f.Knots[4], f.Knots[6]);
      EXPECT_EQ(f.Knots[7], f.Knots[9]);
      EXPECT_LT(f.Knots[6], f.Knots[7]);
    }
  }
}

TEST(BSplineCurveFit, ParameterSpreadAndASingleBezierPiece) {
  // Both gaps of 0.0004 must come out as about 0.001, which moves the second parameter to 0.001
  // and the third to 0.002. The last one has to stay exactly 1.
  std::vector<float> t = {0, 0.0004f, 0.0008f, 1};
  SpreadParameters(t, 3);
  EXPECT_NEAR(t[1], 0.001f, 2e-6);
  EXPECT_NEAR(t[2], 0.002f, 4e-6);
  EXPECT_EQ(t[3], 1.0f);

  const std::vector<TVector3f> q = Helix(12);
  // Four control points at degree 3 use up all eight knots at the two ends, so no inner knot is
  // left and the curve is a single Bezier piece.
  const auto fit = FitOf(q, 3, 3, /*Average=*/false);
  const TSysObjectBSplineCurveFit& f = *fit;
  EXPECT_EQ(f.Knots, (std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1}));
  TVector3f a{}, b{};
  // At the ends of a clamped curve only one basis function is non-zero, so the values are compared
  // exactly rather than within a tolerance.
  f.Evaluate(a, 0.0f);
  f.Evaluate(b, 1.0f);
  EXPECT_EQ(a.X, q[0].X);
  EXPECT_EQ(b.Y, q[11].Y);
  EXPECT_EQ(f.LastDataIndex, 11);
}

TEST(BSplineCurveFit, RefusesWhatItCannotFitAndLeavesNoControlPoints) {
  struct Case {
    std::vector<TVector3f> Points;
    int32_t Degree, N;
    const char* Text;
  };
  // Each row breaks one precondition. In the first, N = 6 means seven control points for five data
  // points; in the third, N = 2 means three where degree 3 needs at least four.
  const Case cases[] = {
      {Helix(5), 3, 6, "5 points are too few for 7 control points"},
      {std::vector<TVector3f>(8, TVector3f{1, 2, 3}), 3, 4, "the points coincide"},
      {Helix(8), 3, 2, "3 control points are too few for degree 3"},
      {Helix(8), 0, 2, "degree 0 is not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TSysObjectBSplineCurveFit f;
    // Loads a valid degree 1 curve first. Without it the emptiness checks after the failure would
    // pass even if Fit left old control points and knots in place.
    f.SetCurve(1, {0, 0, 1, 1}, {{0, 0, 0}, {1, 1, 1}});
    f.Degree = c.Degree;
    f.DataPoints = c.Points;
    f.DataCount = static_cast<int32_t>(c.Points.size());
    // A plain try block is used because the text matters as well as the type: it shows that the
    // intended check refused the input and not another one.
    try {
      f.Fit(c.N, /*AverageKnots=*/false);
      FAIL() << "fitted";
    } catch (const EBSplineError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Text), std::string::npos) << e.what();
    }
    EXPECT_EQ(f.ControlPointCount, 0);
    EXPECT_TRUE(f.ControlPoints.empty());
    EXPECT_TRUE(f.Knots.empty());
  }
  // A control point whose basis function has no parameter in its support.
  EXPECT_THROW(
      FitBSplineControlPoints(Helix(6), {0, 0.1f, 0.2f, 0.3f, 0.35f, 1}, {0, 0, 0, 0, 0.5f, 0.6f, 1, 1, 1, 1}, 3),
      EBSplineError);
}

// A smooth surface sampled on a grid whose rows are spaced unevenly, each
// row differently.
std::vector<TVector3f> SampledGrid(int32_t W, int32_t H) {
  // Stored row by row, so point (i, j) is at i + j * W. W and H must be at least 2 because of the
  // divisions by W - 1 and H - 1. The exponent runs from 1 in the first row to 1.6 in the last:
  // halfway along, x is 20 in the first row and about 13.2 in the last.
  std::vector<TVector3f> g;
  for (int32_t j = 0; j < H; ++j)
    for (int32_t i = 0; i < W; ++i) {
      const float s = float(i) / float(W - 1);
      const float x = 40 * std::pow(s, 1.0f + 0.6f * float(j) / float(H - 1));
      const float y = 30 * float(j) / float(H - 1);
      g.push_back({x, y, 5 * std::sin(x / 13) * std::cos(y / 11)});
    }
  return g;
}

// Returns the largest distance between a grid point and the surface at that point's own fitted
// parameters. This is not the distance to the nearest surface point, so a shift along the surface
// counts as error too.
double GridError(const std::vector<TVector3f>& Grid, int32_t W, int32_t H, const TBSplineGridFit& F, int32_t DegreeU,
                 int32_t DegreeV) {
  double worst = 0;
  TNurbsDerivPointArray skl;
  for (int32_t j = 0; j < H; ++j)
    for (int32_t i = 0; i < W; ++i) {
      // Derivative order 0 asks for the position alone, which is read from skl[0][0].
      BSplineSurfaceDerivatives(F.KnotsU, DegreeU, F.CountU, F.KnotsV, DegreeV, F.CountV, F.ControlPoints, 0,
                                F.ParametersU[i], F.ParametersV[j], skl);
      const TVector3f& p = skl[0][0];
      const TVector3f& q = Grid[i + j * W];
      worst = std::max(worst, std::hypot(double(p.X) - q.X, double(p.Y) - q.Y, double(p.Z) - q.Z));
    }
  return worst;
}

TEST(BSplineGridFit, StaysWithinTheSamplingErrorAtTheGridPoints) {
  const int32_t W = 41, H = 31;
  const std::vector<TVector3f> grid = SampledGrid(W, H);
  TGauge gauge;
  TBSplineGridFit fit;
  FitBSplineGrid(grid, W, H, 3, 3, /*AverageU=*/false, /*AverageV=*/false, 8, 6, &gauge, 10, 90, fit);
  // Without averaged knots the count is segments plus degree: 8 + 3 = 11 in U and 6 + 3 = 9 in V.
  // The gauge was given the range 10 to 90 and must end at its upper limit.
  EXPECT_EQ(fit.CountU, 11);
  EXPECT_EQ(fit.CountV, 9);
  EXPECT_EQ(gauge.GetProgress(), 90);
  const double error = GridError(grid, W, H, fit, 3, 3);
  // The rows' uneven spacing differs from the averaged parameters: the fit
  // cannot be exact, but stays within 1 % of the amplitude.
  EXPECT_LT(error, 0.05) << "a smooth surface of amplitude 5 over 40 x 30";

  // The same grid with every row fitted with its own parameters and knots:
  // the control points then belong to other knot vectors than the surface's.
  TBSplineGridFit own = fit;
  // Holds the result of the row pass: CountU control points for each of the H data rows, with U
  // innermost as in the grid. The column pass then reduces H to CountV.
  std::vector<TVector3f> middle(static_cast<size_t>(fit.CountU) * H);
  for (int32_t r = 0; r < H; ++r) {
    const auto row = FitOf(std::vector<TVector3f>(grid.begin() + r * W, grid.begin() + (r + 1) * W), 3, fit.CountU - 1,
                           /*Average=*/false);
    for (int32_t i = 0; i < fit.CountU; ++i) middle[i + r * fit.CountU] = row->ControlPoints[i];
  }
  for (int32_t i = 0; i < fit.CountU; ++i) {
    std::vector<TVector3f> column;
    for (int32_t r = 0; r < H; ++r) column.push_back(middle[i + r * fit.CountU]);
    const auto c = FitOf(column, 3, fit.CountV - 1, /*Average=*/false);
    // Only the control points are replaced. own keeps the knots and parameters copied from fit, so
    // GridError evaluates these points on knots they were not computed for.
    for (int32_t j = 0; j < fit.CountV; ++j) own.ControlPoints[i + j * fit.CountU] = c->ControlPoints[j];
  }
  const double before = GridError(grid, W, H, own, 3, 3);
  RecordProperty("GridErrorOwnRowKnots", std::to_string(before));
  RecordProperty("GridErrorSurfaceKnots", std::to_string(error));
  // Requires a factor of five, so the test would notice if the grid fit stopped sharing one set of
  // parameters and knots among its rows.
  EXPECT_GT(before, 5 * error) << "own row knots " << before << ", surface knots " << error;

  // Averaged knots give segments times degree plus one, 4 * 3 + 1 = 13, while V gives 3 + 2 = 5.
  // The call also covers a null gauge and an output object that already holds a fit.
  FitBSplineGrid(grid, W, H, 3, 2, /*AverageU=*/true, /*AverageV=*/false, 4, 3, nullptr, 0, 100, fit);
  EXPECT_EQ(fit.CountU, 13) << "4 segments of degree 3 with averaged knots";
  EXPECT_EQ(fit.CountV, 5);
}

TEST(BSplineGridFit, RefusesGridsWithoutLength) {
  // Twelve equal points fill a 4 x 3 grid but have no length to derive parameters from. The second
  // call claims 4 x 4, which would need 16 points.
  const std::vector<TVector3f> flat(12, TVector3f{1, 1, 1});
  TBSplineGridFit fit;
  EXPECT_THROW(FitBSplineGrid(flat, 4, 3, 1, 1, false, false, 2, 1, nullptr, 0, 100, fit), EBSplineError);
  EXPECT_TRUE(fit.ControlPoints.empty());
  EXPECT_THROW(FitBSplineGrid(flat, 4, 4, 1, 1, false, false, 2, 1, nullptr, 0, 100, fit), EBSplineError)
      << "the grid holds fewer points than its size";
}

}  // namespace

namespace {

TEST(BSplineSurfaceFit, FitsItsGridAndIsLeftEmptyWhenRefused) {
  const int32_t W = 21, H = 16;
  TSysObjectBSplineSurfaceFit s;
  s.DegreeU = s.DegreeV = 3;
  s.FirstU = s.FirstV = 0;
  s.LastU = s.LastV = 1;
  s.GridWidth = W;
  s.GridHeight = H;
  s.DataGrid = SampledGrid(W, H);
  s.Fit(/*AverageU=*/false, /*AverageV=*/false, 5, 4, nullptr, 0, 100);
  EXPECT_EQ(s.CountU, 8);
  EXPECT_EQ(s.LastColumn, W - 1);
  EXPECT_LT(s.GridFitError(), 0.05);
  TVector3f p{};
  s.Evaluate(p, 0.0f, 0.0f);
  EXPECT_EQ(p.X, s.GetPoint(0, 0).X) << "the fit keeps the corners";
  // The last point of row 0 has x = 40, so 80 shows that scaling reaches the data grid as well as
  // the fitted surface.
  s.Scale(2);
  EXPECT_EQ(s.GetPoint(W - 1, 0).X, 80.0f);

  // Refits an object that already holds a good fit. The refusal must reset the count and the
  // control points instead of leaving the earlier surface behind.
  s.DataGrid.assign(W * H, TVector3f{1, 1, 1});
  EXPECT_THROW(s.Fit(false, false, 5, 4, nullptr, 0, 100), EBSplineError);
  EXPECT_EQ(s.CountU, 0);
  EXPECT_TRUE(s.ControlPoints.empty());
}

}  // namespace
