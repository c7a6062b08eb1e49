/*
 * Reduces, multiplies and transposes row-major matrices in the caller's arrays. The three entry
 * points are independent, keep no state and share only the index helper; elimination and product
 * calculate in double and round when they store.
 */
#include "native/WyMatrix.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// Widens before multiplying, so that a large matrix does not overflow 32 bits.
size_t At(int32_t r, int32_t c, int32_t cols) {
  return static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c);
}

}  // namespace

extern "C" int32_t WyMatrixNumGaussEliminationSingle(int32_t rows, int32_t cols, float* m) {
  if (rows <= 0 || cols <= 0) return 0;
  // Work in double so that the inverse of a small system loses no more than
  // the final rounding to single.
  // Small systems (the usual callers) need no allocation.
  size_t count = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  // Holds an augmented 11 x 22 system (242 values); 12 x 24 (288) goes to the heap.
  double local[256];
  std::vector<double> heap;
  double* w = local;
  if (count > std::size(local)) {
    heap.resize(count);
    w = heap.data();
  }
  for (size_t i = 0; i < count; ++i) w[i] = m[i];
  int32_t result = 0;
  int32_t pivotColumns = rows < cols ? rows : cols;
  for (int32_t k = 0; k < pivotColumns; ++k) {
    int32_t p = k;
    double best = std::fabs(w[At(k, k, cols)]);
    for (int32_t r = k + 1; r < rows; ++r) {
      double v = std::fabs(w[At(r, k, cols)]);
      if (v > best) {
        best = v;
        p = r;
      }
    }
    // Negated so that a NaN pivot is refused too. Only an exact zero counts as singular, not a
    // tiny pivot.
    if (!(best > 0.0)) {
      result = 1;
      continue;
    }
    if (p != k)
      for (int32_t c = 0; c < cols; ++c) std::swap(w[At(k, c, cols)], w[At(p, c, cols)]);
    // Copied first, because the loop overwrites this element with 1 when c reaches k.
    double pivot = w[At(k, k, cols)];
    for (int32_t c = 0; c < cols; ++c) w[At(k, c, cols)] /= pivot;
    // Clears the column above the pivot as well as below, so no back-substitution follows.
    for (int32_t r = 0; r < rows; ++r) {
      if (r == k) continue;
      double f = w[At(r, k, cols)];
      if (f == 0.0) continue;
      for (int32_t c = 0; c < cols; ++c) w[At(r, c, cols)] -= f * w[At(k, c, cols)];
    }
  }
  for (size_t i = 0; i < count; ++i) m[i] = static_cast<float>(w[i]);
  return result;
}

extern "C" void WyMatrixNumMultSingle(int32_t rowsA, int32_t colsA, const float* a, int32_t colsB, const float* b,
                                      float* product) {
  for (int32_t r = 0; r < rowsA; ++r)
    for (int32_t c = 0; c < colsB; ++c) {
      double s = 0.0;
      for (int32_t k = 0; k < colsA; ++k)
        s += static_cast<double>(a[At(r, k, colsA)]) * static_cast<double>(b[At(k, c, colsB)]);
      product[At(r, c, colsB)] = static_cast<float>(s);
    }
}

extern "C" void WyMatrixNumTransposeSingle(int32_t rows, int32_t cols, const float* a, float* b) {
  // In a 2 x 3 matrix, element (0, 2) moves from index 2 to index 4.
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) b[At(c, r, rows)] = a[At(r, c, cols)];
}
