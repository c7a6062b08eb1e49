/*
 * Checks matrix inversion by elimination, both in place and through the augmented matrix, against
 * known inverses or by multiplying back. Buffers that are too short must raise EInvalidArgument.
 */
#include "foundation/math/WyMatrixPas.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Exceptions.h"

namespace {

TEST(WyMatrixPas, InvertSmallMatrix) {
  struct Case {
    int32_t n;
    std::vector<float> a, inverse;
  } cases[] = {
      {2, {2, 0, 0, 4}, {0.5f, 0, 0, 0.25f}},
      {1, {4}, {0.25f}},
      {2, {1, 2, 3, 4}, {-2, 1, 1.5f, -0.5f}},
  };
  for (auto& c : cases) {
    InvertSmallMatrix(c.n, c.n, c.a);
    for (size_t i = 0; i < c.a.size(); ++i) EXPECT_NEAR(c.a[i], c.inverse[i], 1e-6f) << c.n << " " << i;
  }
}

TEST(WyMatrixPas, AugmentAndEliminateReducesTheAugmentedMatrix) {
  const float a[4] = {1, 2, 3, 4};
  // Two rows of four: the matrix beside an identity. The -1 filling shows that the call sets every
  // value itself; afterwards the left half is the identity and the right half the inverse.
  std::vector<float> m(8, -1.0f);
  EXPECT_EQ(AugmentAndEliminate(2, 2, a, m), 0);
  const float expected[8] = {1, 0, -2, 1, 0, 1, 1.5f, -0.5f};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;
  std::vector<float> shortM(7);
  EXPECT_THROW(AugmentAndEliminate(2, 2, a, shortM), EInvalidArgument);
}

// 2 * 11 * 11 values no longer fit the fixed working buffer of 201 singles.
TEST(WyMatrixPas, LargerSystemsGetTheirOwnBuffer) {
  // 11 is the first size that does not fit: 242 values, against 200 for n = 10.
  const int32_t n = 11;
  std::vector<float> a(n * n, 0.0f);
  for (int32_t i = 0; i < n; ++i) {
    a[i * n + i] = 2.0f;
    if (i + 1 < n) a[i * n + i + 1] = 1.0f;
  }
  // The inversion overwrites a, so the product check needs this copy.
  std::vector<float> original = a;
  InvertSmallMatrix(n, n, a);
  for (int32_t r = 0; r < n; ++r)
    for (int32_t c = 0; c < n; ++c) {
      double s = 0;
      for (int32_t k = 0; k < n; ++k) s += original[r * n + k] * a[k * n + c];
      EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-5) << r << "," << c;
    }
  std::vector<float> tooShort(3);
  EXPECT_THROW(InvertSmallMatrix(2, 2, tooShort), EInvalidArgument);
}

}  // namespace
