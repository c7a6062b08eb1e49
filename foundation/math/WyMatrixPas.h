#pragma once
// Small dense systems in single precision on top of the matrix library's
// elimination (native/WyMatrix.h): arrays stored row by row.

#include <cstdint>
#include <span>

// M := [A | E] (Rows x 2 Cols, row by row; E has ones at (j, j)), then the
// library's Gauss-Jordan elimination of M; answers its result. A must hold
// Rows * Cols values and M at least 2 * Rows * Cols, else EInvalidArgument.
int32_t AugmentAndEliminate(int32_t rows, int32_t cols, std::span<const float> a, std::span<float> m);

// A := A^-1 for a non-singular square A (Rows x Cols values, row by row):
// the right half of every row of the eliminated [A | E] is copied back.
// Raises EInvalidArgument when A holds fewer than Rows * Cols values.
void InvertSmallMatrix(int32_t rows, int32_t cols, std::span<float> a);
