#include "foundation/math/ijOptimizationUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "platform/Gauge.h"
#include "support/RecordingGauge.h"

namespace {

// y = A exp(-k t) + c sampled at t = 0, 0.25, ..., 5.
class TExponential : public TLMEvaluationClass {
 public:
  TExponential() {
    for (int i = 0; i <= 20; ++i) {
      double t = 0.25 * i;
      t_.push_back(t);
      y_.push_back(5 * std::exp(-0.7 * t) + 1);
    }
    DataCount = static_cast<int32_t>(t_.size());
    Sigma.assign(t_.size(), 1.0);
  }
  void ComputeResiduals(const TParameterVector& p, TResiduals& r) override {
    for (size_t j = 0; j < t_.size(); ++j) r[j] = p[0] * std::exp(-p[1] * t_[j]) + p[2] - y_[j];
  }
  void ComputeResidualsAndDerivatives(const TParameterVector& p, TResiduals& r, TdResid_da& d) override {
    ComputeResiduals(p, r);
    for (size_t j = 0; j < t_.size(); ++j) {
      double e = std::exp(-p[1] * t_[j]);
      d[j] = {e, -p[0] * t_[j] * e, 1.0};
    }
  }

 private:
  std::vector<double> t_, y_;
};

// Distances of noisy points from a circle (cx, cy, r).
class TCircle : public TLMEvaluationClass {
 public:
  TCircle() {
    const double noise[12] = {0.01, -0.02, 0.015, 0.0, -0.01, 0.02, -0.015, 0.005, 0.01, -0.005, 0.0, -0.01};
    for (int i = 0; i < 12; ++i) {
      double a = 2 * M_PI * i / 12 + 0.1;
      double rr = 3 + noise[i];
      x_.push_back(2 + rr * std::cos(a));
      y_.push_back(-1 + rr * std::sin(a));
    }
    DataCount = 12;
    Sigma.assign(12, 0.01);
  }
  void ComputeResiduals(const TParameterVector& p, TResiduals& r) override {
    for (size_t j = 0; j < x_.size(); ++j) r[j] = std::hypot(x_[j] - p[0], y_[j] - p[1]) - p[2];
  }

 private:
  std::vector<double> x_, y_;
};

// Residuals from a function; counts the evaluations.
class TFunctional : public TLMEvaluationClass {
 public:
  TFunctional(int32_t n, std::function<void(const TParameterVector&, TResiduals&)> f) : f_(std::move(f)) {
    DataCount = n;
    Sigma.assign(static_cast<size_t>(n), 1.0);
  }
  void ComputeResiduals(const TParameterVector& p, TResiduals& r) override {
    ++calls;
    f_(p, r);
  }
  int calls = 0;
  std::function<void(const TParameterVector&, TResiduals&)> f_;
};

TEST(LevenbergMarquardt, FitsAnExponentialFromAPoorStart) {
  struct Mode {
    bool analytic;
    uint8_t mode;
  } modes[] = {{false, 0}, {false, 1}, {false, 2}, {true, 1}};
  for (const Mode& m : modes) {
    TExponential e;
    TijOptimization opt(&e, {1, 0.1, 0});
    opt.AnalyticDerivatives = m.analytic;
    opt.DerivativeMode = m.mode;
    opt.DerivativeStep = 1e-4;
    TParameterVector p = opt.Optimize();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NEAR(p[0], 5, 1e-5) << int(m.mode) << m.analytic;
    EXPECT_NEAR(p[1], 0.7, 1e-5) << int(m.mode) << m.analytic;
    EXPECT_NEAR(p[2], 1, 1e-5) << int(m.mode) << m.analytic;
    EXPECT_LT(opt.RMS, 1e-6);
    EXPECT_NEAR(opt.RMS, std::sqrt(opt.ChiSquare / 21), 1e-15);
    EXPECT_EQ(opt.ParameterHistory[0], (TParameterVector{1, 0.1, 0}));
    EXPECT_TRUE(opt.EqualWeights);
    EXPECT_EQ(opt.StdDevs.size(), 3u);
  }
}

TEST(LevenbergMarquardt, FitsACircle) {
  TCircle c;
  TijOptimization opt(&c, {0, 0, 1});
  opt.DerivativeStep = 1e-5;
  TParameterVector p = opt.Optimize();
  EXPECT_NEAR(p[0], 2, 0.01);
  EXPECT_NEAR(p[1], -1, 0.01);
  EXPECT_NEAR(p[2], 3, 0.01);
  EXPECT_LT(opt.RMS, 0.02);
  // Twelve points with sigma 0.01: about 0.01 / sqrt(6) for the centre and
  // 0.01 / sqrt(12) for the radius.
  ASSERT_EQ(opt.StdDevs.size(), 3u);
  EXPECT_NEAR(opt.StdDevs[0], 0.01 / std::sqrt(6.0), 2e-4);
  EXPECT_NEAR(opt.StdDevs[1], 0.01 / std::sqrt(6.0), 2e-4);
  EXPECT_NEAR(opt.StdDevs[2], 0.01 / std::sqrt(12.0), 2e-4);
}

// Two unrelated fits as one: every row moves only its own three of the six
// parameters. The normal equations fall apart into the two fits' own, so the
// joint fit must find each fit's parameters and standard deviations.
TEST(LevenbergMarquardt, RowsThatMoveSomeParametersOnly) {
  TCircle circle;
  TExponential exponential;
  TFunctional joint(33, [&](const TParameterVector& p, TResiduals& r) {
    TResiduals a(12), b(21);
    circle.ComputeResiduals({p[0], p[1], p[2]}, a);
    exponential.ComputeResiduals({p[3], p[4], p[5]}, b);
    std::copy(a.begin(), a.end(), r.begin());
    std::copy(b.begin(), b.end(), r.begin() + 12);
  });
  joint.Sigma.assign(33, 1.0);
  std::fill(joint.Sigma.begin(), joint.Sigma.begin() + 12, 0.01);
  TijOptimization together(&joint, {0, 0, 1, 1, 0.1, 0});
  together.DerivativeStep = 1e-5;
  together.MaxIterations = 200;
  const TParameterVector p = together.Optimize();
  TijOptimization alone(&circle, {0, 0, 1});
  alone.DerivativeStep = 1e-5;
  alone.MaxIterations = 200;
  const TParameterVector q = alone.Optimize();
  ASSERT_EQ(p.size(), 6u);
  ASSERT_EQ(together.StdDevs.size(), 6u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(p[i], q[i], 1e-7) << i;
    EXPECT_NEAR(together.StdDevs[i], alone.StdDevs[i], 1e-9) << i;
  }
  EXPECT_NEAR(p[3], 5, 1e-5);
  EXPECT_NEAR(p[4], 0.7, 1e-5);
  EXPECT_NEAR(p[5], 1, 1e-5);
}

// Two measurements of one value, 0 with sigma 1 and 3 with sigma 2: the
// weighted mean is 0.75 / 1.25 = 0.6 with standard deviation sqrt(1 / 1.25).
TEST(LevenbergMarquardt, WeightsBySigma) {
  TFunctional f(2, [](const TParameterVector& p, TResiduals& r) {
    r[0] = p[0] - 0;
    r[1] = p[0] - 3;
  });
  f.Sigma = {1, 2};
  TijOptimization opt(&f, {10});
  TParameterVector p = opt.Optimize();
  EXPECT_FALSE(opt.EqualWeights);
  EXPECT_NEAR(p[0], 0.6, 1e-7);
  EXPECT_NEAR(opt.StdDevs[0], std::sqrt(1 / 1.25), 1e-9);
  EXPECT_NEAR(opt.ChiSquare, 0.36 + 2.4 * 2.4, 1e-6);  // unweighted

  // Equal sigmas of 2: the mean 1.5 with standard deviation 2 / sqrt(2).
  f.Sigma = {2, 2};
  p = opt.Optimize();
  EXPECT_TRUE(opt.EqualWeights);
  EXPECT_NEAR(p[0], 1.5, 1e-7);
  EXPECT_NEAR(opt.StdDevs[0], std::sqrt(2.0), 1e-9);
}

// Starting at the exact solution of a line fit: the first iteration counts
// as an improvement (from 1.7e308), every later one does not.
TEST(LevenbergMarquardt, StoppingRules) {
  auto line = [](const TParameterVector& p, TResiduals& r) {
    for (int i = 0; i < 5; ++i) r[static_cast<size_t>(i)] = p[0] + p[1] * i - (2 + 3 * i);
  };
  struct Case {
    int32_t maxIterations, maxNoImprovement, iterations;
  } cases[] = {{100, 6, 8}, {100, 0, 2}, {1, 6, 1}, {5, 6, 5}};
  for (const Case& c : cases) {
    TFunctional f(5, line);
    TijOptimization opt(&f, {2, 3});
    opt.MaxIterations = c.maxIterations;
    opt.MaxNoImprovement = c.maxNoImprovement;
    TParameterVector p = opt.Optimize();
    EXPECT_EQ(opt.Iteration, c.iterations) << c.maxIterations << " " << c.maxNoImprovement;
    EXPECT_EQ(p, (TParameterVector{2, 3}));
    EXPECT_EQ(opt.RMS, 0);
    EXPECT_GT(opt.RelativeImprovement, 1e300);
    EXPECT_EQ(opt.ParameterHistory.size(), static_cast<size_t>(c.maxIterations));
  }
}

TEST(LevenbergMarquardt, ReportsProgressOnItsRange) {
  auto line = [](const TParameterVector& p, TResiduals& r) {
    for (int i = 0; i < 5; ++i) r[static_cast<size_t>(i)] = p[0] + p[1] * i - (2 + 3 * i);
  };
  TFunctional f(5, line);
  TRecordingGauge gauge;
  TijOptimization opt(&f, {2, 3});
  opt.Gauge = &gauge;
  opt.ProgressEnd = 100;
  opt.MaxIterations = 8;
  opt.Optimize();
  ASSERT_EQ(opt.Iteration, 8);
  // 5 + 90 k / 8 rounded halves to even: 16.25, 27.5, 38.75, 50, 61.25, 72.5, 83.75, 95.
  EXPECT_EQ(gauge.positions, (std::vector<int32_t>{0, 5, 16, 28, 39, 50, 61, 72, 84, 95, 100}));

  // A sub-range of a shared gauge; an inverted range stays at its start.
  gauge.positions.clear();
  opt.ProgressStart = 200;
  opt.ProgressEnd = 300;
  opt.MaxIterations = 1;
  opt.Optimize();
  EXPECT_EQ(gauge.positions, (std::vector<int32_t>{200, 205, 295, 300}));
  gauge.positions.clear();
  opt.ProgressEnd = 100;
  opt.Optimize();
  EXPECT_EQ(gauge.positions, (std::vector<int32_t>{200, 200, 200, 200}));
}

// A fit that cannot be done is reported, and nothing of an earlier
// successful run stays behind as if it were this run's result.
TEST(LevenbergMarquardt, FailuresRaiseAndClearTheStatistics) {
  bool dead = false, flag = false, throws = false;
  TFunctional f(4, [&](const TParameterVector& p, TResiduals& r) {
    for (int i = 0; i < 4; ++i) r[static_cast<size_t>(i)] = p[0] + (dead ? 0 : p[1]) * i - (1 + 2 * i);
    if (throws) throw EInvalidOperation("no data");
  });
  TijOptimization opt(&f, {0, 0});
  opt.Optimize();
  ASSERT_EQ(opt.StdDevs.size(), 2u);
  ASSERT_TRUE(std::isfinite(opt.RMS));

  dead = true;  // no residual depends on the second parameter
  try {
    opt.Optimize();
    ADD_FAILURE() << "singular fit returned";
  } catch (const EOptimizationError& e) {
    EXPECT_EQ(e.Message(), "Singular matrix encountered during optimization. The covariance of parameter 2 is zero.");
  }
  EXPECT_TRUE(std::isnan(opt.RMS));
  EXPECT_TRUE(std::isnan(opt.ChiSquare));
  EXPECT_TRUE(opt.StdDevs.empty());

  dead = false;
  f.f_ = [&](const TParameterVector& p, TResiduals& r) {
    r.assign(4, p[0]);
    flag = f.calls > 3;
    f.ErrorFlag = flag;
  };
  try {
    opt.Optimize();
    ADD_FAILURE() << "error flag ignored";
  } catch (const EOptimizationError& e) {
    EXPECT_EQ(e.Message(), "Error during optimization");
  }

  f.f_ = [&](const TParameterVector&, TResiduals&) { throw EInvalidOperation("no data"); };
  EXPECT_THROW(opt.Optimize(), EInvalidOperation);
  EXPECT_TRUE(opt.StdDevs.empty());

  // A matrix of NaN has no pivot at all.
  f.f_ = [](const TParameterVector&, TResiduals& r) { r.assign(4, std::numeric_limits<double>::quiet_NaN()); };
  f.ErrorFlag = false;
  TijOptimization nan(&f, {1});
  try {
    nan.Optimize();
    ADD_FAILURE() << "NaN fit returned";
  } catch (const EOptimizationError& e) {
    EXPECT_EQ(e.Message(), "pause 1 in GAUSSJ - singular matrix");
  }
}

}  // namespace
