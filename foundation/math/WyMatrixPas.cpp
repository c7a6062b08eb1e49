/*
 * Inverts small matrices by writing the matrix and an identity side by side into a work buffer and
 * eliminating there. The input is overwritten only at the end, when the right half is copied back.
 */
#include "foundation/math/WyMatrixPas.h"

#include <algorithm>
#include <array>
#include <vector>

#include "native/WyMatrix.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace {

// Signs are checked before the casts, because a negative int32_t would become a huge size_t.
size_t Count(int32_t rows, int32_t cols) {
  if (rows < 0 || cols < 0)
    throw EInvalidArgument("Matrix size " + IntToStr(rows) + " x " + IntToStr(cols) + " is negative");
  return static_cast<size_t>(rows) * static_cast<size_t>(cols);
}

}  // namespace

int32_t AugmentAndEliminate(int32_t rows, int32_t cols, std::span<const float> a, std::span<float> m) {
  size_t n = Count(rows, cols);
  if (a.size() < n || m.size() < 2 * n)
    throw EInvalidArgument("Matrix arrays are too short for " + IntToStr(rows) + " x " + IntToStr(cols));
  size_t width = 2 * static_cast<size_t>(cols);
  for (size_t r = 0; r < static_cast<size_t>(rows); ++r) {
    std::copy_n(a.begin() + static_cast<ptrdiff_t>(r * cols), cols, m.begin() + static_cast<ptrdiff_t>(r * width));
    for (size_t j = 0; j < static_cast<size_t>(cols); ++j) m[r * width + cols + j] = (j == r) ? 1.0f : 0.0f;
  }
  return WyMatrixNumGaussEliminationSingle(rows, 2 * cols, m.data());
}

void InvertSmallMatrix(int32_t rows, int32_t cols, std::span<float> a) {
  size_t n = Count(rows, cols);
  if (a.size() < n) throw EInvalidArgument("Matrix array is too short for " + IntToStr(rows) + " x " + IntToStr(cols));
  // The usual systems (up to 10 x 10) fit the fixed buffer and allocate
  // nothing; larger ones get a buffer of their size instead of overrunning it.
  std::array<float, 201> fixed;
  std::vector<float> large;
  std::span<float> m(fixed);
  // A 10 x 10 matrix needs 200 values and fits; 11 x 11 needs 242. The vector is resized before
  // the span is taken, since resizing could move its storage.
  if (2 * n > fixed.size()) {
    large.resize(2 * n);
    m = large;
  }
  AugmentAndEliminate(rows, cols, a, m);
  // Row r of the buffer starts at 2 * r * cols and its right half cols later: with 3 columns, row
  // 1 is read from index 9.
  for (size_t r = 0; r < static_cast<size_t>(rows); ++r)
    for (size_t i = 0; i < static_cast<size_t>(cols); ++i) a[r * cols + i] = m[(2 * r + 1) * cols + i];
}
