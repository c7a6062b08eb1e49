#include "foundation/math/ijConjugateGradientUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A as a dense symmetric matrix, row by row; counts the products.
class TDense : public TijConjugatedGradientEvaluation {
 public:
  TDense(std::vector<std::vector<double>> a, TDataVector b, TDataVector x0) : a_(std::move(a)) {
    RightHandSide = std::move(b);
    StartVector = std::move(x0);
  }
  void Apply(const TDataVector& x, TDataVector& ax) override {
    ++products;
    for (size_t i = 0; i < a_.size(); ++i) {
      ax[i] = 0;
      for (size_t j = 0; j < x.size(); ++j) ax[i] += a_[i][j] * x[j];
    }
  }
  int products = 0;

 private:
  std::vector<std::vector<double>> a_;
};

TEST(ConjugateGradient, DiagonalSystemInTwoIterations) {
  TDense e({{2, 0}, {0, 4}}, {2, 4}, {0, 0});
  TDataVector x;
  SolveConjugateGradient(e, x, 100, 0);
  ASSERT_EQ(x.size(), 2u);
  EXPECT_NEAR(x[0], 1, 1e-14);
  EXPECT_NEAR(x[1], 1, 1e-14);
  EXPECT_EQ(e.products, 3);  // the start residual and two iterations
}

TEST(ConjugateGradient, SolvesALaplacian) {
  const size_t n = 30;
  std::vector<std::vector<double>> a(n, std::vector<double>(n, 0));
  TDataVector solution(n), b(n, 0);
  for (size_t i = 0; i < n; ++i) {
    a[i][i] = 2.5;
    if (i > 0) a[i][i - 1] = -1;
    if (i + 1 < n) a[i][i + 1] = -1;
    solution[i] = std::sin(0.3 * i);
  }
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) b[i] += a[i][j] * solution[j];
  TDense e(a, b, TDataVector(n, 0));
  TDataVector x;
  SolveConjugateGradient(e, x, 100, 1e-12);
  // The iteration ends once the residual's sum of squares is at most 1e-8;
  // with the smallest eigenvalue above 0.5 the error stays below 2e-4.
  for (size_t i = 0; i < n; ++i) EXPECT_NEAR(x[i], solution[i], 2e-4);
  EXPECT_LT(e.products, 40);
}

TEST(ConjugateGradient, StoppingRules) {
  // Already solved: no iteration.
  TDense solved({{2, 0}, {0, 4}}, {2, 4}, {1, 1});
  TDataVector x;
  SolveConjugateGradient(solved, x, 100, 0);
  EXPECT_EQ(x, (TDataVector{1, 1}));
  EXPECT_EQ(solved.products, 1);

  TDense none({{2, 0}, {0, 4}}, {2, 4}, {0.5, 0.25});
  SolveConjugateGradient(none, x, 0, 0);
  EXPECT_EQ(x, (TDataVector{0.5, 0.25}));

  // After one iteration on diag(1, 1.1) the residual is about (0.048, -0.048):
  // its root mean square is below 0.1 while its sum of squares is far above
  // 1e-8, so Tolerance 0.1 ends the work there and 0.01 does not.
  TDense loose({{1, 0}, {0, 1.1}}, {1, 1}, {0, 0});
  SolveConjugateGradient(loose, x, 100, 0.1);
  EXPECT_EQ(loose.products, 2);
  EXPECT_NEAR(x[0], 2 / 2.1, 1e-15);
  SolveConjugateGradient(loose, x, 100, 0.01);
  EXPECT_EQ(loose.products, 5);
  EXPECT_NEAR(x[1], 1 / 1.1, 1e-14);
}

}  // namespace
