/*
 * Runs TvoDownhillSimplex on functions with known minima and on inputs where it must stop before
 * its first step. TFunction passes a lambda to the simplex as its evaluation object and records
 * the calls and the parameter count. The simplex is given its address, so each TFunction is
 * declared first and outlives the search. Limits are set before Minimize, and results are read
 * after it.
 */
#include "foundation/math/voDownhillSimplexUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

class TFunction : public TSimplexEvaluationClass {
 public:
  explicit TFunction(std::function<double(const TParameterVector&)> f) : f_(std::move(f)) {}
  double Evaluate(const TParameterVector& p) override {
    ++calls;
    dimensions = p.size();
    return f_(p);
  }
  int calls = 0;
  size_t dimensions = 0;

 private:
  std::function<double(const TParameterVector&)> f_;
};

double Rosenbrock(const TParameterVector& p) {
  return 100 * (p[1] - p[0] * p[0]) * (p[1] - p[0] * p[0]) + (1 - p[0]) * (1 - p[0]);
}

TEST(DownhillSimplex, MinimisesRosenbrock) {
  TFunction f(Rosenbrock);
  TvoDownhillSimplex s(&f, 0.5, {-1.2, 1.0});
  s.MaxIterations = 5000;
  s.Minimize();
  ASSERT_EQ(s.BestParameters.size(), 2u);
  EXPECT_NEAR(s.BestParameters[0], 1.0, 1e-4);
  // Along the valley p1 = p0 * p0, so near 1 an error in p0 appears doubled in p1; hence twice the
  // tolerance.
  EXPECT_NEAR(s.BestParameters[1], 1.0, 2e-4);
  EXPECT_LT(s.BestValue, 1e-8f);
  EXPECT_EQ(s.ResultVertices.size(), 3u);
  EXPECT_EQ(f.dimensions, 2u);

  // Shifted to a minimum of 1 the relative spread can fall below the
  // tolerance, which ends the search before the iteration limit.
  TFunction shifted([](const TParameterVector& p) { return Rosenbrock(p) + 1; });
  TvoDownhillSimplex t(&shifted, 0.5, {-1.2, 1.0});
  t.Tolerance = 1e-10;
  t.MaxIterations = 5000;
  t.Minimize();
  EXPECT_LT(t.Iterations, t.MaxIterations);
  EXPECT_NEAR(t.BestParameters[0], 1.0, 1e-3);
  EXPECT_NEAR(t.BestParameters[1], 1.0, 2e-3);
}

TEST(DownhillSimplex, QuadraticFromTheDefaults) {
  TFunction f([](const TParameterVector& p) { return (p[0] - 1) * (p[0] - 1) + (p[1] + 2) * (p[1] + 2); });
  TvoDownhillSimplex s(&f, 1.0, {0, 0});
  s.Minimize();
  EXPECT_NEAR(s.BestParameters[0], 1, 1e-3);
  EXPECT_NEAR(s.BestParameters[1], -2, 1e-3);
  EXPECT_NEAR(s.BestValue, 0, 1e-6);

  // One dimension: two vertices, and pbar is the other vertex.
  TFunction g([](const TParameterVector& p) { return std::exp(p[0]) - 2 * p[0]; });
  TvoDownhillSimplex line(&g, 0.25, {0});
  line.Minimize();
  // The derivative exp(x) - 2 is 0 at ln 2, about 0.693.
  EXPECT_NEAR(line.BestParameters[0], std::log(2.0), 2e-3);
}

TEST(DownhillSimplex, StopsBeforeSearching) {
  // Zero everywhere: the relative spread is NaN after the first ranking.
  TFunction zero([](const TParameterVector&) { return 0.0; });
  TvoDownhillSimplex a(&zero, 1, {4, 5});
  a.Minimize();
  EXPECT_EQ(a.Iterations, 0);
  // Two parameters need three vertices; ranking them takes one call each and no further point is
  // tried.
  EXPECT_EQ(zero.calls, 3);
  EXPECT_EQ(a.BestParameters, (TParameterVector{4, 5}));  // equal values: the lowest vertex number

  TFunction f([](const TParameterVector& p) { return p[0] * p[0] + p[1] * p[1]; });
  TvoDownhillSimplex b(&f, {{3, 0}, {1, 1}, {0, 2}});
  b.MaxIterations = 0;
  b.Minimize();
  EXPECT_EQ(b.Iterations, 0);
  EXPECT_EQ(b.ResultVertices, b.Vertices);
  // The vertices have the values 9, 2 and 4. Even with no iterations allowed they are ranked, so
  // the second is reported.
  EXPECT_EQ(b.BestParameters, (TParameterVector{1, 1}));
  EXPECT_EQ(b.BestValue, 2.0f);
}

}  // namespace
