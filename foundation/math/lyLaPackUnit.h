#pragma once
// Decompositions and solvers on TMatrix through LAPACK (double precision).
//
// Integer results are LAPACK's info codes unless said otherwise: 0 success,
// negative an illegal argument, positive a numerical failure. They are
// returned, never raised. Sizes are the caller's duty: A must be square for
// the eigen decomposition and the solvers, B must have A.Rows rows.

#include <cstdint>
#include <memory>

class TMatrix;

// A = U S VT for A (m x n): U becomes m x Min(m, n), S n x n with the singular
// values (descending) on its diagonal, VT n x n. A's elements are destroyed.
int32_t LapackSVD(TMatrix& a, TMatrix& u, TMatrix& s, TMatrix& vt);

// Eigenvalues and right eigenvectors of the square A (n x n): Values becomes
// n x 1 with the real parts, Vectors n x n in LAPACK's column layout (a
// complex pair j, j + 1 keeps the real and imaginary parts of its vector in
// columns j and j + 1). When ImagValues is given it receives the imaginary
// parts (n x 1); without it they are dropped and a complex pair is no
// failure (the real eigenpairs, such as a turn's axis, stay valid). A's
// elements are destroyed. Answers LAPACK's info.
int32_t LapackEigen(TMatrix& a, TMatrix& values, TMatrix& vectors, TMatrix* imagValues = nullptr);

// X := V S+ U^T B, the least-squares solution of A X = B through the singular
// values (those at or below 1e-13 are dropped). Answers 1 when it solved the
// system; -1 when the decomposition succeeded but the smallest singular value
// is not above 1e-10 times the largest (X then holds V); -1 - |info| when the
// decomposition itself failed (X is then no solution). A's elements are
// destroyed.
int32_t LapackSolveLeastSquares(TMatrix& a, const TMatrix& b, TMatrix& x);

// A X = B for a symmetric A of which only the upper triangle is read. X is
// created when empty, else resized, and receives B's content after the call,
// the solution when the result is 0. A and B are overwritten.
int32_t LapackSolveSymmetric(TMatrix& a, TMatrix& b, std::unique_ptr<TMatrix>& x);
int32_t LapackSolveSymmetric(TMatrix& a, TMatrix& b, TMatrix& x);

// A X = B through the LU factors of A. When the factorisation fails its info
// is returned at once and X and B are untouched; otherwise X is created or
// resized to n x B.Cols and receives the solution. A holds the factors and B
// the solution afterwards.
int32_t LapackSolve(TMatrix& a, TMatrix& b, std::unique_ptr<TMatrix>& x);
int32_t LapackSolve(TMatrix& a, TMatrix& b, TMatrix& x);

// Replaces the lower triangle of the symmetric positive-definite A with the
// lower triangle of its inverse (through its Cholesky factor); the upper
// triangle is not used. When the factorisation fails its info is returned and
// no inverse is formed.
int32_t LapackInvertSPD(TMatrix& a);

// Inverse := (A^T A + Lambda I)^-1, as TMatrix::RegularizedNormalInverse
// answers it, into the caller's matrix; throws EMathError when the matrix is
// not positive definite.
void RegularizedNormalInverseTo(const TMatrix& A, double Lambda, TMatrix& Inverse);
