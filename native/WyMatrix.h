#pragma once
// The matrix library: single-precision matrix arithmetic on plain arrays,
// stored row by row (element (r, c) of a matrix with Cols columns at index
// r * Cols + c). The program links it; its three entry points keep C names.
//
// Arrays must hold the counts given; results go to separate arrays.

#include <cstdint>

extern "C" {

// Gauss-Jordan elimination of M (Rows x Cols) in place, with partial pivoting
// over the first Rows columns. For an augmented matrix [A | I] of a
// non-singular square A (Rows x 2 Rows) the right half holds A^-1 afterwards.
// Answers 0, or 1 when the left Rows x Rows block is singular (the columns
// without pivot are then left as the elimination reached them).
int32_t WyMatrixNumGaussEliminationSingle(int32_t rows, int32_t cols, float* m);

// Product := A * B, with A RowsA x ColsA, B ColsA x ColsB, Product RowsA x ColsB.
void WyMatrixNumMultSingle(int32_t rowsA, int32_t colsA, const float* a, int32_t colsB, const float* b, float* product);

// B (Cols x Rows) := the transpose of A (Rows x Cols).
void WyMatrixNumTransposeSingle(int32_t rows, int32_t cols, const float* a, float* b);
}
