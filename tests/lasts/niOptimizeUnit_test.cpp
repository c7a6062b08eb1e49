// The pattern search: a bowl's minimum, the steps of each pass, the
// evaluation limit, a constant cost and the missing callback.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "lasts/niOptimizeUnit.h"
#include "platform/Exceptions.h"

namespace {

// The values an optimiser starts with before a caller sets any. SetDimension sizes Values and
// Steps together, so it comes before either is filled.
TEST(TniOptimize, DefaultsAndDimension) {
  TniOptimize o;
  EXPECT_EQ(o.MaxEvaluations, 10);
  EXPECT_EQ(o.EvaluationCount, 0);
  EXPECT_EQ(o.Passes, 1);
  EXPECT_EQ(o.Divisor, 4);
  EXPECT_EQ(o.Dimension, 0);
  o.SetDimension(3);
  EXPECT_EQ(o.Values.size(), 3u);
  EXPECT_EQ(o.Steps.size(), 3u);
}

TEST(TniOptimize, BowlMinimumWithinTheLastStep) {
  // The standard alignment's settings on a bowl about (1.3, -0.7, 0.05).
  TniOptimize o;
  o.SetDimension(3);
  o.Steps = {0.5f, 0.5f, 0.01f};
  o.MaxEvaluations = 5000;
  o.Passes = 4;
  o.Divisor = 5;
  const float c[3] = {1.3f, -0.7f, 0.05f};
  int32_t lastNumber = 0, highIndex = -1;
  // The callback gets the trial values, the highest index (2 for three values) and a number that
  // starts at 1 and runs on through all four passes without a gap.
  o.OnEvaluate = [&](const std::vector<float>& v, int32_t high, int32_t number) {
    highIndex = high;
    EXPECT_EQ(number, lastNumber + 1);
    lastNumber = number;
    float s = 0;
    // The third value moves in much finer steps, so its error weighs 100 times: 0.01 off there
    // costs as much as 0.1 off in either of the others.
    for (int i = 0; i < 3; ++i) s += (v[size_t(i)] - c[i]) * (v[size_t(i)] - c[i]) * (i == 2 ? 100.0f : 1.0f);
    return s;
  };
  const float best = o.Optimize();
  EXPECT_EQ(highIndex, 2);
  EXPECT_EQ(o.EvaluationCount, lastNumber);
  // Optimize divides Steps in place, so the bound is the last pass's width: 0.5 / 625 = 0.0008 for
  // the first two values.
  for (int i = 0; i < 3; ++i) EXPECT_LE(std::fabs(o.Values[size_t(i)] - c[i]), o.Steps[size_t(i)]) << i;
  EXPECT_LT(best, 1e-3f);
}

TEST(TniOptimize, EachPassDividesTheSteps) {
  TniOptimize o;
  o.SetDimension(2);
  o.Steps = {1.0f, 2.0f};
  o.Passes = 4;
  o.Divisor = 5;
  o.MaxEvaluations = 1000000;
  std::set<float> seen;
  o.OnEvaluate = [&](const std::vector<float>& v, int32_t, int32_t) {
    // The set keeps each distinct width once, so its size tells how many widths were used, one for
    // each pass.
    seen.insert(o.Steps[0]);
    EXPECT_FLOAT_EQ(o.Steps[1], 2 * o.Steps[0]);
    return (v[0] - 0.3f) * (v[0] - 0.3f) + (v[1] + 0.2f) * (v[1] + 0.2f);
  };
  o.Optimize();
  ASSERT_EQ(seen.size(), 4u);
  // A set sorts upwards, so reading it from the back gives the passes in order. The first pass
  // already runs at 1 / 5, not at the full step of 1.
  auto it = seen.rbegin();
  for (float expected : {1.0f / 5, 1.0f / 25, 1.0f / 125, 1.0f / 625}) EXPECT_FLOAT_EQ(*it++, expected);
}

TEST(TniOptimize, NoEvaluationsLeftKeepsTheStart) {
  TniOptimize o;
  o.SetDimension(2);
  o.Values = {3, 4};
  o.Steps = {1, 1};
  o.MaxEvaluations = 0;
  o.Passes = 3;
  o.OnEvaluate = [](const std::vector<float>& v, int32_t, int32_t) { return v[0] * v[0] + v[1] * v[1]; };
  EXPECT_FLOAT_EQ(o.Optimize(), 25);
  // Even with a limit of 0 each pass evaluates its start once, so three passes make three calls,
  // each costing 9 + 16 = 25.
  EXPECT_EQ(o.EvaluationCount, 3);
  EXPECT_EQ(o.Values, (std::vector<float>{3, 4}));

  // With no passes nothing is evaluated: the result is 0, not the cost of the start, and the count
  // left by the run above is reset.
  o.Passes = 0;
  EXPECT_EQ(o.Optimize(), 0);
  EXPECT_EQ(o.EvaluationCount, 0);
}

TEST(TniOptimize, ConstantCostEnds) {
  for (int32_t dim : {1, 3}) {
    TniOptimize o;
    o.SetDimension(dim);
    for (float& s : o.Steps) s = 1;
    o.MaxEvaluations = 200;
    o.Passes = 2;
    // A flat cost never gets worse, so a search that goes on until the cost rises has only the
    // limit to end it.
    o.OnEvaluate = [](const std::vector<float>&, int32_t, int32_t) { return 1.0f; };
    EXPECT_FLOAT_EQ(o.Optimize(), 1.0f);
    // Past the limit each open line search runs one more step, which
    // evaluates each lower level once: at most dim + 1 per level.
    EXPECT_LE(o.EvaluationCount, o.Passes * (o.MaxEvaluations + (dim + 1) * (dim + 1))) << dim;
  }
}

TEST(TniOptimize, WithoutCallbackRaises) {
  TniOptimize o;
  o.SetDimension(1);
  try {
    o.Optimize();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Optimize function not set");
  }
}

}  // namespace
