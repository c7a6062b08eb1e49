/*
 * Runs the conjugate gradient minimizer on functions whose minima are known. Each evaluator
 * supplies a value and a gradient; the minimizer takes a pointer to it and a start point, its
 * limits are set as fields, and Minimize leaves the outcome in Parameters, MinimumValue and
 * Iteration.
 */
#include "scanproc/quality/voConjugatedGradientMethodUnit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The minimum is 0 at (1, 1), at the end of a curved valley. At the start (-1.2, 1) the value is
// 19.36 + 4.84 = 24.2 and the gradient is (-215.6, -88). Calls are counted, and sizesOk stays
// false once any call has had a wrong length.
class Rosenbrock : public TConjugatedGradientEvaluationClass {
 public:
  int32_t values = 0, gradients = 0;
  bool sizesOk = true;
  double Value(const TParameterVector& p) override {
    ++values;
    sizesOk = sizesOk && p.size() == 2;
    return 100 * std::pow(p[1] - p[0] * p[0], 2) + std::pow(1 - p[0], 2);
  }
  void Gradient(const TParameterVector& p, TParameterVector& g) override {
    ++gradients;
    sizesOk = sizesOk && p.size() == 2 && g.size() == 2;
    g[0] = -400 * p[0] * (p[1] - p[0] * p[0]) - 2 * (1 - p[0]);
    g[1] = 200 * (p[1] - p[0] * p[0]);
  }
};

// 0.5 x^T A x - b^T x with A = diag(1..10), b_i = 0.5 i - 2.
class Quadratic : public TConjugatedGradientEvaluationClass {
 public:
  double Value(const TParameterVector& p) override {
    double f = 0;
    for (size_t i = 0; i < p.size(); ++i) f += 0.5 * double(i + 1) * p[i] * p[i] - (0.5 * double(i) - 2) * p[i];
    return f;
  }
  // Each component depends on its own parameter only and vanishes at (0.5 i - 2) / (i + 1): -2 for
  // i = 0, 0 for i = 4, 0.25 for i = 9. g must arrive with the length of p.
  void Gradient(const TParameterVector& p, TParameterVector& g) override {
    for (size_t i = 0; i < p.size(); ++i) g[i] = double(i + 1) * p[i] - (0.5 * double(i) - 2);
  }
};

class Constant : public TConjugatedGradientEvaluationClass {
 public:
  double Value(const TParameterVector&) override { return 3.0; }
  // Zeroes the gradient while keeping the length it was given.
  void Gradient(const TParameterVector&, TParameterVector& g) override { g.assign(g.size(), 0.0); }
};

}  // namespace

TEST(ConjugatedGradientMethod, RosenbrockReachesScipyMinimum) {
  Rosenbrock f;
  TvoConjugatedGradientMethod cg(&f, {-1.2, 1.0});
  cg.Tolerance = 1e-15;
  cg.MaxIterations = 2000;
  cg.Minimize();
  ASSERT_EQ(cg.Parameters.size(), 2u);
  // scipy.optimize.minimize(rosen, [-1.2, 1], method="CG"): (1.00000001, 1.0)
  EXPECT_NEAR(cg.Parameters[0], 1.0, 1e-6);
  EXPECT_NEAR(cg.Parameters[1], 1.0, 1e-6);
  EXPECT_LT(cg.MinimumValue, 1e-12);
  EXPECT_TRUE(f.sizesOk);
}

TEST(ConjugatedGradientMethod, TenParameterQuadraticReachesScipyMinimum) {
  Quadratic f;
  TvoConjugatedGradientMethod cg(&f, TParameterVector(10, 0.0));
  cg.Tolerance = 1e-14;
  cg.Minimize();
  // scipy's CG result from zeros; the exact minimum is b_i / (i + 1).
  const double scipy[10] = {-2.0,       -0.75000001, -0.33333333, -0.125,     0.0,
                            0.08333333, 0.14285715,  0.18750075,  0.22222222, 0.25};
  ASSERT_EQ(cg.Parameters.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(cg.Parameters[i], (0.5 * i - 2) / (i + 1), 1e-6) << i;
    EXPECT_NEAR(cg.Parameters[i], scipy[i], 1e-6) << i;
  }
  // At the minimum the value is minus half the sum of b_i squared over (i + 1), here -7.056 / 2.
  EXPECT_NEAR(cg.MinimumValue, -3.52802579364853, 1e-9);
}

TEST(ConjugatedGradientMethod, ZeroIterationsLeavesStartAndEvaluatesOnce) {
  Rosenbrock f;
  TvoConjugatedGradientMethod cg(&f, {-1.2, 1.0});
  cg.MaxIterations = 0;
  cg.Minimize();
  EXPECT_EQ(cg.Parameters, (TParameterVector{-1.2, 1.0}));
  // Without an iteration MinimumValue is 0, not the 24.2 that the function has at the start point.
  EXPECT_EQ(cg.MinimumValue, 0.0);
  EXPECT_EQ(cg.Iteration, 0);
  // The one value and one gradient are evaluated even when no iteration is allowed.
  EXPECT_EQ(f.values, 1);
  EXPECT_EQ(f.gradients, 1);
}

TEST(ConjugatedGradientMethod, IterationLimitReturnsPointReached) {
  Rosenbrock f;
  TvoConjugatedGradientMethod cg(&f, {-1.2, 1.0});
  cg.MaxIterations = 3;
  cg.Minimize();
  EXPECT_EQ(cg.Iteration, 3);
  ASSERT_EQ(cg.Parameters.size(), 2u);
  EXPECT_LT(f.Value(cg.Parameters), f.Value({-1.2, 1.0}));
  // Still clearly away from the minimum, so it was the limit that ended the run and not
  // convergence.
  EXPECT_GT(std::fabs(cg.Parameters[0] - 1.0), 1e-3);
}

TEST(ConjugatedGradientMethod, ConstantFunctionStopsWithPointUnmoved) {
  Constant f;
  TvoConjugatedGradientMethod cg(&f, {0.5, -2.0, 7.0});
  cg.Minimize();
  EXPECT_EQ(cg.Parameters, (TParameterVector{0.5, -2.0, 7.0}));
  EXPECT_EQ(cg.MinimumValue, 3.0);
  // A zero gradient ends the run within the first iteration, which is counted, and MinimumValue
  // holds the function's value by then.
  EXPECT_EQ(cg.Iteration, 1);
}
