#include "foundation/math/lyLaPackUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "foundation/math/lyLaPackBinding.h"
#include "foundation/math/lyMatrixUnit.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

// LAPACK reports an illegal argument through this routine. The library's own
// version ends the process; ours returns, so the routine hands its negative
// info code back to the caller. It lives beside the wrappers so that every
// program using them (and the binding, which calls them) links it.
// NOLINTNEXTLINE(readability-identifier-naming): the library calls it by this name
extern "C" void xerbla_(const char* /*name*/, const int32_t* /*info*/, size_t /*nameLength*/) {}

int32_t LapackSVD(TMatrix& a, TMatrix& u, TMatrix& s, TMatrix& vt) {
  int32_t m = a.Rows(), n = a.Cols(), k = std::min(m, n);
  int32_t lwork = std::max({1, 3 * k + std::max(m, n), 5 * k});
  std::vector<double> work(static_cast<size_t>(lwork));
  std::vector<double> values(static_cast<size_t>(std::max(k, 1)));
  u.SetSize(m, k);
  s.SetSize(n, n);
  s.Fill(0.0);
  vt.SetSize(n, n);
  int32_t info = 0;
  dgesvd_("S", "A", &m, &n, a.GetData().data(), &m, values.data(), u.GetData().data(), &m, vt.GetData().data(), &n,
          work.data(), &lwork, &info, 1, 1);
  for (int32_t i = 0; i < k; ++i) s.SetValue(i, i, values[static_cast<size_t>(i)]);
  return info;
}

int32_t LapackEigen(TMatrix& a, TMatrix& values, TMatrix& vectors, TMatrix* imagValues) {
  int32_t n = a.Rows();
  int32_t lwork = std::max(1, 4 * n);
  int32_t one = 1;
  std::vector<double> work(static_cast<size_t>(lwork));
  std::vector<double> wr(static_cast<size_t>(std::max(n, 1))), wi(wr.size());
  double unusedLeft = 0.0;
  values.SetSize(n, 1);
  vectors.SetSize(n, n);
  int32_t info = 0;
  dgeev_("N", "V", &n, a.GetData().data(), &n, wr.data(), wi.data(), &unusedLeft, &one, vectors.GetData().data(), &n,
         work.data(), &lwork, &info, 1, 1);
  for (int32_t i = 0; i < n; ++i) values.SetValue(i, 0, wr[static_cast<size_t>(i)]);
  if (imagValues) {
    imagValues->SetSize(n, 1);
    for (int32_t i = 0; i < n; ++i) imagValues->SetValue(i, 0, wi[static_cast<size_t>(i)]);
  }
  return info;
}

int32_t LapackSolveLeastSquares(TMatrix& a, const TMatrix& b, TMatrix& x) {
  int32_t n = a.Cols();
  TMatrix u(a.Rows(), n), s(n, n);
  int32_t info = LapackSVD(a, u, s, x);
  u.Transpose();
  s.Transpose();
  x.Transpose();  // x now holds V
  double smin = std::numeric_limits<double>::infinity();
  double smax = -std::numeric_limits<double>::infinity();
  for (int32_t i = 0; i < n; ++i) {
    smin = std::min(smin, s.GetValue(i, i));
    smax = std::max(smax, s.GetValue(i, i));
  }
  // A failed decomposition must never read as a solution, so its code stays
  // apart from 1 and from the -1 of an ill-conditioned system.
  if (info != 0) return -1 - std::abs(info);
  if (!(smax > 0.0 && std::fabs(smin / smax) > 1e-10)) return -1;
  for (int32_t i = 0; i < n; ++i) {
    double v = s.GetValue(i, i);
    s.SetValue(i, i, std::fabs(v) <= 1e-13 ? 0.0 : 1.0 / v);
  }
  x.Multiply(s);
  x.Multiply(u);  // u holds U^T since its transposition
  x.Multiply(b);
  return 1;
}

namespace {

void CopyInto(std::unique_ptr<TMatrix>& x, const TMatrix& source) {
  if (!x) x = std::make_unique<TMatrix>();
  x->CopyFrom(source);
}

}  // namespace

int32_t LapackSolveSymmetric(TMatrix& a, TMatrix& b, std::unique_ptr<TMatrix>& x) {
  int32_t n = a.Rows(), nrhs = b.Cols();
  int32_t lwork = std::max(1, 128 * n);
  std::vector<int32_t> pivots(static_cast<size_t>(std::max(n, 1)));
  std::vector<double> work(static_cast<size_t>(lwork));
  int32_t info = 0;
  dsysv_("U", &n, &nrhs, a.GetData().data(), &n, pivots.data(), b.GetData().data(), &n, work.data(), &lwork, &info, 1);
  CopyInto(x, b);
  return info;
}

int32_t LapackSolveSymmetric(TMatrix& a, TMatrix& b, TMatrix& x) {
  std::unique_ptr<TMatrix> result = std::make_unique<TMatrix>();
  int32_t info = LapackSolveSymmetric(a, b, result);
  x.Exchange(*result);
  return info;
}

int32_t LapackSolve(TMatrix& a, TMatrix& b, std::unique_ptr<TMatrix>& x) {
  int32_t n = a.Rows(), nrhs = b.Cols();
  std::vector<int32_t> pivots(static_cast<size_t>(std::max(n, 1)));
  int32_t info = 0;
  dgetrf_(&n, &n, a.GetData().data(), &n, pivots.data(), &info);
  if (info != 0) return info;
  dgetrs_("N", &n, &nrhs, a.GetData().data(), &n, pivots.data(), b.GetData().data(), &n, &info, 1);
  CopyInto(x, b);
  return info;
}

int32_t LapackSolve(TMatrix& a, TMatrix& b, TMatrix& x) {
  std::unique_ptr<TMatrix> result;
  int32_t info = LapackSolve(a, b, result);
  if (result) x.Exchange(*result);
  return info;
}

int32_t LapackInvertSPD(TMatrix& a) {
  int32_t n = a.Rows();
  int32_t info = 0;
  dpotrf_("L", &n, a.GetData().data(), &n, &info, 1);
  if (info != 0) return info;
  dpotri_("L", &n, a.GetData().data(), &n, &info, 1);
  return info;
}

namespace {

// Small symmetric positive definite inverses, as LAPACK's dpotrf and dpotri
// (lower triangle, column-major, leading dimension Ld) compute them below
// their block size, where they run the unblocked and recursive code: the
// same operations in the same order, so the results agree bit for bit, but
// without the calls, which cost more than the arithmetic of a 5 x 5 fit.
// Answers LAPACK's info.
constexpr int32_t kDirectInverseLimit = 16;

// The routines below take their sizes as template arguments too (0: the
// run-time value), so the five-column fits get loops the compiler lays out
// for their size; the operations and their order are those of the general
// code, and with contraction off so are the bits.

int32_t CholeskyLowerOne(double* a) {
  if (a[0] <= 0.0 || std::isnan(a[0])) return 1;
  a[0] = std::sqrt(a[0]);
  return 0;
}

// dpotrf2: the leading N1 = N / 2 columns, then the trailing block updated
// by them and factored in turn.
template <int32_t FixedN, int32_t FixedLd>
int32_t CholeskyLowerRecursive(double* a, int32_t RunN, int32_t RunLd) {
  if constexpr (FixedN == 1) {
    return CholeskyLowerOne(a);
  } else {
    const int32_t n = FixedN != 0 ? FixedN : RunN;
    const int32_t ld = FixedLd != 0 ? FixedLd : RunLd;
    if (FixedN == 0 && n == 1) return CholeskyLowerOne(a);
    const int32_t n1 = n / 2, n2 = n - n1;
    if (int32_t info = CholeskyLowerRecursive<FixedN / 2, FixedLd>(a, n1, ld); info != 0) return info;
    auto at = [=](int32_t i, int32_t j) -> double& { return a[i + static_cast<size_t>(j) * ld]; };
    // A21 := A21 inv(L11^T) (dtrsm, right side, lower, transposed).
    for (int32_t k = 0; k < n1; ++k) {
      const double reciprocal = 1.0 / at(k, k);
      for (int32_t i = 0; i < n2; ++i) at(n1 + i, k) = reciprocal * at(n1 + i, k);
      for (int32_t j = k + 1; j < n1; ++j) {
        const double l = at(j, k);
        if (l == 0.0) continue;
        for (int32_t i = 0; i < n2; ++i) at(n1 + i, j) = at(n1 + i, j) - l * at(n1 + i, k);
      }
    }
    // A22 := A22 - A21 A21^T, lower triangle (dsyrk).
    for (int32_t j = 0; j < n2; ++j)
      for (int32_t l = 0; l < n1; ++l) {
        if (at(n1 + j, l) == 0.0) continue;
        const double t = -at(n1 + j, l);
        for (int32_t i = j; i < n2; ++i) at(n1 + i, n1 + j) = at(n1 + i, n1 + j) + t * at(n1 + i, l);
      }
    if (int32_t info = CholeskyLowerRecursive<FixedN - FixedN / 2, FixedLd>(&at(n1, n1), n2, ld); info != 0)
      return info + n1;
    return 0;
  }
}

template <int32_t FixedN>
int32_t InvertSpdLowerDirect(double* a, int32_t RunN) {
  const int32_t n = FixedN != 0 ? FixedN : RunN;
  if (int32_t info = CholeskyLowerRecursive<FixedN, FixedN>(a, n, n); info != 0) return info;
  auto at = [=](int32_t i, int32_t j) -> double& { return a[i + static_cast<size_t>(j) * n]; };
  // dtrtri: a zero on the diagonal is singular.
  for (int32_t i = 0; i < n; ++i)
    if (at(i, i) == 0.0) return i + 1;
  // dtrti2: columns from the last, each by dtrmv with the inverted block
  // below it and dscal.
  for (int32_t j = n - 1; j >= 0; --j) {
    at(j, j) = 1.0 / at(j, j);
    const double ajj = -at(j, j);
    if (j == n - 1) continue;
    for (int32_t c = n - 1; c > j; --c) {
      const double t = at(c, j);
      if (t == 0.0) continue;
      for (int32_t i = n - 1; i > c; --i) at(i, j) = at(i, j) + t * at(i, c);
      at(c, j) = at(c, j) * at(c, c);
    }
    for (int32_t i = j + 1; i < n; ++i) at(i, j) = ajj * at(i, j);
  }
  // dlauu2: L^T L, row by row: ddot for the diagonal, dgemv for the rest.
  for (int32_t i = 0; i < n; ++i) {
    const double aii = at(i, i);
    if (i == n - 1) {
      for (int32_t j = 0; j <= i; ++j) at(i, j) = aii * at(i, j);
      break;
    }
    double dot = 0;
    for (int32_t k = i; k < n; ++k) dot = dot + at(k, i) * at(k, i);
    at(i, i) = dot;
    for (int32_t j = 0; j < i; ++j) {
      if (aii == 0.0)
        at(i, j) = 0.0;
      else if (aii != 1.0)
        at(i, j) = aii * at(i, j);
      double t = 0;
      for (int32_t k = i + 1; k < n; ++k) t = t + at(k, j) * at(k, i);
      at(i, j) = at(i, j) + t;
    }
  }
  return 0;
}

// The lower triangle of A^T A + Lambda I into the zeroed M (n x n).
template <int32_t FixedN>
void RegularizedNormalLower(const TMatrix& A, double Lambda, int32_t RunN, double* m) {
  const int32_t n = FixedN != 0 ? FixedN : RunN;
  const int32_t rows = A.Rows();
  const double* x = A.GetData().data();
  auto at = [=](int32_t i, int32_t j) -> double& { return m[static_cast<size_t>(i) + static_cast<size_t>(j) * n]; };
  auto in = [x, rows](int32_t i, int32_t j) { return x[static_cast<size_t>(i) + static_cast<size_t>(j) * rows]; };
  // Each element's products are summed in row order from M's zero, as a
  // row-by-row update would, but in a register and down the columns.
  for (int32_t j = 0; j < n; ++j)
    for (int32_t k = j; k < n; ++k) {
      double sum = at(k, j);
      for (int32_t i = 0; i < rows; ++i) sum += in(i, k) * in(i, j);
      at(k, j) = sum;
    }
  for (int32_t j = 0; j < n; ++j) at(j, j) += Lambda;
}

}  // namespace

void RegularizedNormalInverseTo(const TMatrix& A, double Lambda, TMatrix& Inverse) {
  const int32_t n = A.Cols();
  // Same-shaped storage is reused, so a caller looping over fits of one
  // width allocates nothing.
  Inverse.SetSizeZeroed(n, n);
  if (n == 0) return;
  std::span<double> m = Inverse.GetData();
  auto at = [&m, n](int32_t i, int32_t j) -> double& { return m[static_cast<size_t>(i) + static_cast<size_t>(j) * n]; };
  int32_t info = 0;
  // The curvature fits' width.
  if (n == 5) {
    RegularizedNormalLower<5>(A, Lambda, n, m.data());
    info = InvertSpdLowerDirect<5>(m.data(), n);
  } else {
    RegularizedNormalLower<0>(A, Lambda, n, m.data());
    info = n <= kDirectInverseLimit ? InvertSpdLowerDirect<0>(m.data(), n) : LapackInvertSPD(Inverse);
  }
  // A failed factorisation leaves no inverse: handing the half-factored
  // matrix on as one would give the caller silent garbage.
  if (info != 0)
    throw EMathError("The regularised normal matrix is not positive definite (LAPACK info " + IntToStr(info) + ")");
  for (int32_t j = 0; j < n; ++j)
    for (int32_t k = j + 1; k < n; ++k) at(j, k) = at(k, j);
}

std::unique_ptr<TMatrix> TMatrix::RegularizedNormalInverse(double lambda) const {
  auto m = std::make_unique<TMatrix>();
  RegularizedNormalInverseTo(*this, lambda, *m);
  return m;
}
