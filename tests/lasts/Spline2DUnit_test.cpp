// The planar control-point spline: the three-point example, agreement with
// scipy's natural cubic spline, the point limit and the degenerate cases.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "lasts/Spline2DUnit.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

TEST(TSpline2D, ThreePointsNaturalEnds) {
  TSpline2D s;
  s.AddPoint(2, 0);
  s.AddPoint(0, 0);
  s.AddPoint(1, 1);
  s.Prepare();
  ASSERT_EQ(s.Count(), 3);
  EXPECT_EQ(s.GetPoint(0)->X, 0);
  EXPECT_EQ(s.GetPoint(2)->X, 2);
  EXPECT_EQ(s.GetPoint(3), nullptr);
  EXPECT_EQ(s.MinX(), 0);
  EXPECT_EQ(s.MaxX(), 2);
  EXPECT_FLOAT_EQ(s.Evaluate(1), 1);
  EXPECT_FLOAT_EQ(s.Evaluate(0.5f), 0.6875f);
  EXPECT_FLOAT_EQ(s.Evaluate(1.5f), 0.6875f);
  // Second differences at the ends vanish (to the cubic's third-order term).
  const float h = 1e-2f;
  for (float x : {0.0f, 2.0f}) {
    const float a = x == 0 ? x : x - 2 * h;
    const float second = (s.Evaluate(a) - 2 * s.Evaluate(a + h) + s.Evaluate(a + 2 * h)) / (h * h);
    EXPECT_NEAR(second, 0, 0.1f) << x;
  }
}

TEST(TSpline2D, AgreesWithScipyNaturalCubicSpline) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dx(0.2f, 2.0f), dy(-3.0f, 3.0f);
  TSpline2D s;
  std::vector<double> input;
  std::vector<float> xs, ys;
  float x = -5;
  for (int i = 0; i < 20; ++i) {
    x += dx(rng);
    xs.push_back(x);
    ys.push_back(dy(rng));
  }
  // Added out of order: the spline sorts them.
  for (int i = 19; i >= 0; --i) s.AddPoint(xs[size_t(i)], ys[size_t(i)]);
  s.Prepare();
  for (int i = 0; i < 20; ++i) {
    input.push_back(xs[size_t(i)]);
    input.push_back(ys[size_t(i)]);
  }
  std::vector<double> at;
  for (int k = 0; k <= 400; ++k) at.push_back(xs.front() - 0.5 + (xs.back() - xs.front() + 1.0) * k / 400);
  input.insert(input.end(), at.begin(), at.end());
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
from scipy.interpolate import CubicSpline
x = [0.0] * 20
y = [0.0] * 20
for i in range(20):
    x[i] = num()
    y[i] = num()
cs = CubicSpline(x, y, bc_type="natural", extrapolate=True)
while pos < len(data):
    print(repr(float(cs(num()))))
)";
  TTempDir dir;
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, script, input);
  ASSERT_EQ(ref.size(), at.size());
  for (size_t k = 0; k < at.size(); ++k) EXPECT_NEAR(s.Evaluate(float(at[k])), ref[k], 1e-4) << at[k];
}

TEST(TSpline2D, LimitsAndDegenerateCases) {
  TSpline2D s;
  EXPECT_EQ(s.MinX(), 0);
  EXPECT_EQ(s.MaxX(), 0);
  s.Prepare();
  EXPECT_EQ(s.Evaluate(1), 0);
  s.AddPoint(3, 5);
  s.Prepare();
  EXPECT_EQ(s.Evaluate(3), 0);  // one point
  s.Clear();
  EXPECT_EQ(s.Count(), 0);
  for (int i = 0; i < 101; ++i) s.AddPoint(float(i), float(i % 2));
  EXPECT_EQ(s.Count(), 100);
  EXPECT_EQ(s.MaxX(), 99);  // the 101st is ignored

  // Equal X: the later point goes first in the list, the first one held
  // in the list order is kept by the coefficients, and the curve stays finite.
  TSpline2D e;
  e.AddPoint(0, 0);
  e.AddPoint(1, 1);
  e.AddPoint(1, 3);
  e.AddPoint(2, 0);
  ASSERT_EQ(e.Count(), 4);
  EXPECT_EQ(e.GetPoint(1)->Y, 3);
  e.Prepare();
  for (float x = -1; x <= 3; x += 0.125f) EXPECT_TRUE(std::isfinite(e.Evaluate(x))) << x;
  EXPECT_FLOAT_EQ(e.Evaluate(1), 3);
}

}  // namespace
