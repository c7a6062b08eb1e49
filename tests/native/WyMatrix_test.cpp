/*
 * Checks matrix routines on row-major float arrays: elimination on a matrix extended by the
 * identity, its report of a singular matrix, the product and the transpose.
 */
#include "native/WyMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

TEST(WyMatrix, EliminationOfAugmentedMatrixInverts) {
  const int n = 6;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<float> a(n * n), m(n * 2 * n, 0.0f);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      // Adding 3 puts the diagonal between 2 and 4 while the other entries stay within -1 to 1, so
      // each row's largest entry is on the diagonal.
      a[r * n + c] = u(rng) + (r == c ? 3.0f : 0.0f);
      // Elimination works in place on m, so a keeps the original values for the product check at
      // the end.
      m[r * 2 * n + c] = a[r * n + c];
      m[r * 2 * n + n + c] = (r == c) ? 1.0f : 0.0f;
    }
  EXPECT_EQ(WyMatrixNumGaussEliminationSingle(n, 2 * n, m.data()), 0);
  std::vector<float> inverse(n * n), product(n * n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      EXPECT_NEAR(m[r * 2 * n + c], r == c ? 1.0f : 0.0f, 1e-6f);
      // Once the left half has become the identity, the right half holds the inverse.
      inverse[r * n + c] = m[r * 2 * n + n + c];
    }
  WyMatrixNumMultSingle(n, n, a.data(), n, inverse.data(), product.data());
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) EXPECT_NEAR(product[r * n + c], r == c ? 1.0f : 0.0f, 1e-5f);
}

TEST(WyMatrix, SingularEliminationIsReported) {
  // In the left half the second row is twice the first. Subtracting it leaves 4 - 2 * 2 = 0, so
  // there is no second pivot and the result is 1.
  float m[8] = {1, 2, 1, 0, 2, 4, 0, 1};
  EXPECT_EQ(WyMatrixNumGaussEliminationSingle(2, 4, m), 1);
}

TEST(WyMatrix, ProductAndTransposeAreRowByRow) {
  const float a[6] = {1, 2, 3, 4, 5, 6};     // 2 x 3
  const float b[6] = {7, 8, 9, 10, 11, 12};  // 3 x 2
  float p[4] = {};
  WyMatrixNumMultSingle(2, 3, a, 2, b, p);
  // The first entry is 1 * 7 + 2 * 9 + 3 * 11 = 58.
  EXPECT_EQ(std::vector<float>(p, p + 4), (std::vector<float>{58, 64, 139, 154}));
  float t[6] = {};
  WyMatrixNumTransposeSingle(2, 3, a, t);
  EXPECT_EQ(std::vector<float>(t, t + 6), (std::vector<float>{1, 4, 2, 5, 3, 6}));
}

}  // namespace
