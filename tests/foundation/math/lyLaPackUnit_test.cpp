/*
 * Checks the LAPACK binding and the matrix solvers built on it, mostly by putting a factorisation
 * back together or comparing with reference numbers. The small helpers build matrices and measure
 * the largest entry or difference, and the tolerances are often scaled by these. Many calls
 * overwrite their input, so a test that needs the matrix afterwards works on a Copy. Return codes
 * differ between the wrappers: 0 is success for most, but LapackSolveLeastSquares answers 1.
 */
#include "foundation/math/lyLaPackUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "foundation/math/lyLaPackBinding.h"
#include "foundation/math/lyMatrixUnit.h"
#include "platform/Exceptions.h"

// Reference numbers below were computed with Debian's /usr/bin/python3 and
// python3-numpy 1.24 (numpy.linalg.svd, eigvals, lstsq, solve, inv).

namespace {

// The first row sets the width, so there must be at least one row and the others must be at least
// as long.
TMatrix FromRows(const std::vector<std::vector<double>>& rows) {
  TMatrix m(static_cast<int32_t>(rows.size()), static_cast<int32_t>(rows[0].size()));
  for (int32_t r = 0; r < m.Rows(); ++r)
    for (int32_t c = 0; c < m.Cols(); ++c) m.SetValue(r, c, rows[r][c]);
  return m;
}

// Gives a routine its own storage to overwrite while the caller keeps the original for comparison.
TMatrix Copy(const TMatrix& m) {
  TMatrix c;
  c.CopyFrom(m);
  return c;
}

// Fills the storage in the order of GetData, so the same seed and shape give the same matrix.
TMatrix Random(int32_t rows, int32_t cols, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  TMatrix m(rows, cols);
  for (double& e : m.GetData()) e = u(rng);
  return m;
}

// Entry (r, c) is 1 / (r + c + 1). It is symmetric and positive definite, yet its condition number
// grows very fast with n, which makes it a hard case for the solvers.
TMatrix Hilbert(int32_t n) {
  TMatrix m(n, n);
  for (int32_t r = 0; r < n; ++r)
    for (int32_t c = 0; c < n; ++c) m.SetValue(r, c, 1.0 / (r + c + 1));
  return m;
}

double MaxAbs(const TMatrix& m) {
  double x = 0;
  for (double e : m.GetData()) x = std::max(x, std::fabs(e));
  return x;
}

// The loops run over the size of a, so b must have that size too.
double MaxDifference(const TMatrix& a, const TMatrix& b) {
  EXPECT_TRUE(a.SameSize(b));
  double x = 0;
  for (int32_t r = 0; r < a.Rows(); ++r)
    for (int32_t c = 0; c < a.Cols(); ++c) x = std::max(x, std::fabs(a.GetValue(r, c) - b.GetValue(r, c)));
  return x;
}

TMatrix Identity(int32_t n) {
  TMatrix m(n, n);
  m.SetIdentity();
  return m;
}

// kA43 has more rows than columns and full rank, for least squares and the thin SVD. kA66 is
// square, symmetric and can be inverted.
const std::vector<std::vector<double>> kA43 = {{2, -1, 0}, {1, 3, 2}, {0, 1, 4}, {1, 0, 1}};
const std::vector<std::vector<double>> kA66 = {{4, 1, 0, 2, -1, 3}, {1, 5, 2, 0, 1, -2}, {0, 2, 6, 1, 0, 1},
                                               {2, 0, 1, 7, 3, 0},  {-1, 1, 0, 3, 8, 2}, {3, -2, 1, 0, 2, 9}};

TEST(LapackBinding, TableResolvesByName) {
  LoadLapackLibrary();
  LoadLapackLibrary();  // a second call changes nothing
  EXPECT_TRUE(LapackLibraryLoaded());
  auto names = LapackRoutineNames();
  ASSERT_EQ(names.size(), 202u);
  // The comparison goes through string_view because comparing two const char* would compare
  // addresses, not names.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                             [](const char* a, const char* b) { return std::string_view(a) < std::string_view(b); }));
  EXPECT_EQ(LapackEntryPoint("dgesvd_"), reinterpret_cast<void*>(&dgesvd_));
  for (const char* name : {"dgeev_", "dsysv_", "dgetrf_", "dgetrs_", "dpotrf_", "dpotri_", "dlaed9_", "dlasq4_"})
    EXPECT_NE(LapackEntryPoint(name), nullptr) << name;
  // The trailing underscore is part of the name, and a name that is not in the table gives null,
  // not an error.
  EXPECT_EQ(LapackEntryPoint("dgesvd"), nullptr);
  EXPECT_EQ(LapackEntryPoint("zgesvd_"), nullptr);
}

// An illegal argument comes back as a negative info code instead of ending
// the process.
TEST(LapackBinding, IllegalArgumentIsReturned) {
  TMatrix a(3, 3);
  int32_t n = 3, badLda = 1, info = 0;
  std::vector<int32_t> pivots(3);
  // The leading dimension is argument 4 and must be at least the number of rows: 1 is less than 3,
  // so info is -4.
  dgetrf_(&n, &n, a.GetData().data(), &badLda, pivots.data(), &info);
  EXPECT_EQ(info, -4);
  TMatrix empty(0, 2), u, s, vt;
  EXPECT_LT(LapackSVD(empty, u, s, vt), 0);
}

TEST(LapackBinding, LuFactorsReconstruct) {
  for (const TMatrix& a : {Random(12, 12, 3), Hilbert(10), FromRows(kA66)}) {
    // info starts at -99, so a call that never writes it fails the check for 0.
    int32_t n = a.Rows(), info = -99;
    TMatrix lu = Copy(a);
    std::vector<int32_t> pivots(static_cast<size_t>(n));
    dgetrf_(&n, &n, lu.GetData().data(), &n, pivots.data(), &info);
    ASSERT_EQ(info, 0);
    // The routine packs both factors into one matrix. Entries below the diagonal belong to L, the
    // rest to U.
    TMatrix l(n, n), up(n, n);
    for (int32_t r = 0; r < n; ++r)
      for (int32_t c = 0; c < n; ++c) {
        if (r > c)
          l.SetValue(r, c, lu.GetValue(r, c));
        else
          up.SetValue(r, c, lu.GetValue(r, c));
      }
    // The ones on the diagonal of L are implied and not stored, so they are put in by hand.
    for (int32_t i = 0; i < n; ++i) l.SetValue(i, i, 1);
    TMatrix plu;
    l.MultiplyTo(up, plu);
    // Undo the row interchanges from the last to the first: P L U.
    for (int32_t k = n - 1; k >= 0; --k)
      for (int32_t c = 0; c < n; ++c) {
        // Pivots count from 1: pivots[0] = 3 means rows 0 and 2 were exchanged. A pivot that names
        // its own row leaves that row unchanged here.
        double t = plu.GetValue(k, c);
        plu.SetValue(k, c, plu.GetValue(pivots[k] - 1, c));
        plu.SetValue(pivots[k] - 1, c, t);
      }
    // The bound grows with the entries and the size: for kA66 it is 1e-14 * 9 * 6 = 5.4e-13.
    EXPECT_LT(MaxDifference(plu, a), 1e-14 * MaxAbs(a) * n);
  }
}

TEST(LapackBinding, CholeskyFactorReconstructs) {
  TMatrix b = Random(9, 9, 5);
  TMatrix spd;
  // B times its own transpose has no negative eigenvalues, and the 0.01 added to the diagonal
  // keeps the smallest ones clear of zero.
  b.MultiplyTransposedTo(b, spd);
  for (int32_t i = 0; i < 9; ++i) spd.SetValue(i, i, spd.GetValue(i, i) + 0.01);
  for (const TMatrix& a : {spd, Hilbert(8)}) {
    int32_t n = a.Rows(), info = -99;
    TMatrix l = Copy(a);
    // The last argument is the length of the string "L", which Fortran compilers pass after the
    // others.
    dpotrf_("L", &n, l.GetData().data(), &n, &info, 1);
    ASSERT_EQ(info, 0);
    // With "L" the routine leaves the upper triangle as it was in the input, which would spoil the
    // product.
    l.ClearUpperTriangle();
    TMatrix llt;
    l.MultiplyTransposedTo(l, llt);
    EXPECT_LT(MaxDifference(llt, a), 1e-15 * MaxAbs(a) * n);
  }
}

TEST(LapackSVD, IdentityAndShapes) {
  TMatrix a = Identity(2), u, s, vt;
  EXPECT_EQ(LapackSVD(a, u, s, vt), 0);
  EXPECT_TRUE(u.Equals(Identity(2)));
  EXPECT_TRUE(s.Equals(Identity(2)));
  EXPECT_TRUE(vt.Equals(Identity(2)));

  TMatrix b = FromRows(kA43);
  ASSERT_EQ(LapackSVD(b, u, s, vt), 0);
  // U is thin, 4 by 3 and not 4 by 4. S is a full matrix with the singular values on its diagonal,
  // in falling order.
  EXPECT_EQ(u.Rows(), 4);
  EXPECT_EQ(u.Cols(), 3);
  EXPECT_EQ(s.Rows(), 3);
  EXPECT_EQ(s.Cols(), 3);
  EXPECT_EQ(vt.Rows(), 3);
  EXPECT_EQ(vt.Cols(), 3);
  const double expected[3] = {5.255373444258958, 2.4494897427831788, 2.0930957840905786};
  for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(s.GetValue(i, i), expected[i], 1e-14);
  EXPECT_EQ(s.GetValue(0, 1), 0.0);

  // Wide matrices: U m x m, S n x n with zero tail, VT n x n.
  TMatrix w = Random(2, 4, 9);
  ASSERT_EQ(LapackSVD(w, u, s, vt), 0);
  EXPECT_EQ(u.Cols(), 2);
  EXPECT_EQ(s.Rows(), 4);
  EXPECT_EQ(s.GetValue(3, 3), 0.0);
}

TEST(LapackSVD, ReconstructsRandomAndIllConditioned) {
  TMatrix graded = Random(15, 6, 13);
  // Column c is scaled by 1e-3 to the power c, down to 1e-15 for the last, so the singular values
  // spread over many orders of magnitude.
  for (int32_t c = 0; c < 6; ++c)
    for (int32_t r = 0; r < 15; ++r) graded.SetValue(r, c, graded.GetValue(r, c) * std::pow(1e-3, c));
  for (const TMatrix& a : {Random(30, 20, 1), Random(5, 5, 2), Hilbert(12), graded}) {
    TMatrix work = Copy(a), u, s, vt;
    ASSERT_EQ(LapackSVD(work, u, s, vt), 0);
    TMatrix us, usvt;
    u.MultiplyTo(s, us);
    us.MultiplyTo(vt, usvt);
    EXPECT_LT(MaxDifference(usvt, a), 1e-14 * MaxAbs(a) * a.Rows());
    // U can be taller than wide, so only its columns are orthonormal: the transpose of U times U
    // is the identity, the other product need not be. VT is square and can be tested directly.
    TMatrix utu, uT = Copy(u);
    uT.Transpose();
    uT.MultiplyTo(u, utu);
    EXPECT_LT(MaxDifference(utu, Identity(u.Cols())), 1e-13);
    EXPECT_TRUE(vt.IsOrthogonal());
    for (int32_t i = 1; i < s.Rows(); ++i) EXPECT_GE(s.GetValue(i - 1, i - 1), s.GetValue(i, i));
  }
}

TEST(LapackEigen, RealEigenpairs) {
  TMatrix a = FromRows({{4, 1, 2}, {0, 3, 1}, {1, 0, 2}});
  TMatrix work = Copy(a), values, vectors;
  ASSERT_EQ(LapackEigen(work, values, vectors), 0);
  ASSERT_EQ(values.Rows(), 3);
  ASSERT_EQ(values.Cols(), 1);
  std::vector<double> got = {values.GetValue(0, 0), values.GetValue(1, 0), values.GetValue(2, 0)};
  std::vector<double> expected = {4.8793852415718195, 1.4679111137620455, 2.652703644666139};
  // LAPACK promises no order for the eigenvalues, so both lists are sorted before they are
  // compared.
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expected[i], 1e-13);
  // Column j of vectors belongs to values(j, 0); multiplying by A must only stretch it by that
  // value. This needs the a that was not handed to the solver.
  TMatrix av;
  a.MultiplyTo(vectors, av);
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t i = 0; i < 3; ++i)
      EXPECT_NEAR(av.GetValue(i, j), values.GetValue(j, 0) * vectors.GetValue(i, j), 1e-13);
}

// A turn about Z has the eigenvalues 1 and cos t +- i sin t. Without an
// imaginary-part matrix only the real parts come back, and the call still
// succeeds: the real eigenpair (the turn's axis) is a valid answer.
TEST(LapackEigen, ComplexPairsGiveTheirRealParts) {
  const double c = std::cos(0.5), s = std::sin(0.5);
  const std::vector<std::vector<double>> turn = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
  TMatrix a = FromRows(turn), values, vectors;
  ASSERT_EQ(LapackEigen(a, values, vectors), 0);
  // The turn's eigenvalue 1 is looked up by value, as its place is not fixed. The pair has the
  // real part cos 0.5 = 0.878, far enough from 1 to tell them apart.
  int32_t axis = -1;
  for (int32_t i = 0; i < 3; ++i) {
    if (std::fabs(values.GetValue(i, 0) - 1) < 1e-14)
      axis = i;
    else
      EXPECT_NEAR(values.GetValue(i, 0), c, 1e-14);
  }
  // Must stop the test here, as -1 would be used as a column below.
  ASSERT_GE(axis, 0);
  // An eigenvector's sign is free, so the axis may come out as +z or -z.
  EXPECT_NEAR(std::fabs(vectors.GetValue(2, axis)), 1, 1e-14);

  // The same matrix built anew, as the first call may have changed a. The checks below take axis
  // from that call and so rely on both calls giving the same order.
  TMatrix b = FromRows(turn), imag;
  ASSERT_EQ(LapackEigen(b, values, vectors, &imag), 0);
  EXPECT_EQ(imag.GetValue(axis, 0), 0);
  // The next index, wrapped round, is one of the pair: axis 2 leads to 0. Its partner has the
  // opposite sign, so the three imaginary parts add up to 0.
  EXPECT_NEAR(std::fabs(imag.GetValue((axis + 1) % 3, 0)), s, 1e-14);
  EXPECT_NEAR(imag.GetValue(0, 0) + imag.GetValue(1, 0) + imag.GetValue(2, 0), 0, 1e-14);
}

TEST(LapackSolveLeastSquares, SolvesOrReportsWhy) {
  TMatrix a = FromRows(kA43), b = FromRows({{1}, {2}, {3}, {4}}), x;
  // Here 1 means solved; -1 means the columns are dependent, and lower numbers a failed
  // decomposition.
  ASSERT_EQ(LapackSolveLeastSquares(a, b, x), 1);
  const double expected[3] = {0.9090909090909087, -0.18181818181818155, 0.9090909090909092};
  ASSERT_EQ(x.Rows(), 3);
  ASSERT_EQ(x.Cols(), 1);
  for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(x.GetValue(i, 0), expected[i], 1e-14);

  TMatrix sq = FromRows(kA66), rhs = Random(6, 2, 4);
  // Copied before the solve. For a square matrix with full rank the least-squares answer is the
  // exact one, so the inverse times rhs must agree, for both right-hand sides.
  TMatrix inverse = Copy(sq);
  inverse.Invert();
  TMatrix direct;
  inverse.MultiplyTo(rhs, direct);
  ASSERT_EQ(LapackSolveLeastSquares(sq, rhs, x), 1);
  EXPECT_LT(MaxDifference(x, direct), 1e-14);

  // The second unknown has no effect on the result, so there is no unique answer. x then receives
  // the 2 by 2 matrix V in place of a solution.
  TMatrix zeroColumn = FromRows({{1, 0}, {2, 0}, {3, 0}});
  EXPECT_EQ(LapackSolveLeastSquares(zeroColumn, FromRows({{1}, {1}, {1}}), x), -1);
  EXPECT_EQ(x.Rows(), 2);
  EXPECT_EQ(x.Cols(), 2);
  EXPECT_TRUE(x.IsOrthogonal());  // V

  // The decomposition fails (info 2) on a NaN; that used to read as 1.
  TMatrix broken(3, 3);
  broken.Fill(1);
  broken.SetValue(1, 1, std::nan(""));
  int32_t result = LapackSolveLeastSquares(broken, FromRows({{1}, {1}, {1}}), x);
  EXPECT_NE(result, 1);
  EXPECT_LT(result, -1);
}

TEST(LapackSolveSymmetric, ReadsOnlyTheUpperTriangle) {
  // Each -77 stands below the diagonal, where the mirrored entry would be 2, 3 or 1. Reading one
  // of them would change the solution.
  TMatrix a = FromRows({{1, 2, 3}, {-77, -4, 1}, {-77, -77, 0.5}}), b = FromRows({{1}, {-2}, {4}});
  std::unique_ptr<TMatrix> x;
  ASSERT_EQ(LapackSolveSymmetric(a, b, x), 0);
  ASSERT_TRUE(x);
  const double expected[3] = {1.1395348837209303, 0.9069767441860463, -0.6511627906976744};
  for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(x->GetValue(i, 0), expected[i], 1e-14);

  // All zeros, hence singular. Here x is resized from 5 by 5 even though the solve fails, unlike
  // in LapackSolve.
  TMatrix singular(2, 2), rhs = FromRows({{1}, {1}}), plain(5, 5);
  EXPECT_GT(LapackSolveSymmetric(singular, rhs, plain), 0);
  EXPECT_EQ(plain.Rows(), 2);
}

TEST(LapackSolve, SolvesAndLeavesXOnFailure) {
  TMatrix a = FromRows(kA66), b(6, 1);
  for (int32_t i = 0; i < 6; ++i) b.SetValue(i, 0, i + 1.0);
  std::unique_ptr<TMatrix> x;
  ASSERT_EQ(LapackSolve(a, b, x), 0);
  const double expected[6] = {3.233693870862013,   -1.979351032448378, 1.674532940019666,
                              -1.5529334644378896, 2.2428711897738447, -1.5355621107833501};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(x->GetValue(i, 0), expected[i], 1e-13);
    // The solution also replaces the right-hand side, so a caller who needs b later must copy it
    // first.
    EXPECT_EQ(b.GetValue(i, 0), x->GetValue(i, 0));
  }

  TMatrix hilbert = Hilbert(6), rhs;
  TMatrix ones(6, 1);
  ones.Fill(1);
  // The right-hand side is made from a known answer, all ones. Rounding near 2e-16 times the
  // condition number gives an error of some 3e-9, below the bound of 1e-8.
  hilbert.MultiplyTo(ones, rhs);
  TMatrix xs;
  ASSERT_EQ(LapackSolve(hilbert, rhs, xs), 0);
  EXPECT_LT(MaxDifference(xs, ones), 1e-8);  // condition number about 1.5e7

  // The second row is twice the first, so elimination leaves 2 - 0.5 * 4 = 0 as the last pivot.
  TMatrix singular = FromRows({{1, 2}, {2, 4}}), rhs2 = FromRows({{1}, {1}});
  TMatrix untouched = FromRows({{9}});
  EXPECT_GT(LapackSolve(singular, rhs2, untouched), 0);
  EXPECT_TRUE(untouched.Equals(FromRows({{9}})));
  EXPECT_TRUE(rhs2.Equals(FromRows({{1}, {1}})));
  std::unique_ptr<TMatrix> none;
  // Built again because the failed call may have left factors in singular.
  TMatrix singular2 = FromRows({{1, 2}, {2, 4}});
  EXPECT_GT(LapackSolve(singular2, rhs2, none), 0);
  EXPECT_FALSE(none);
}

TEST(LapackInvertSPD, LowerTriangleOfTheInverse) {
  TMatrix d = FromRows({{4, 0}, {0, 9}});
  EXPECT_EQ(LapackInvertSPD(d), 0);
  EXPECT_DOUBLE_EQ(d.GetValue(0, 0), 0.25);
  EXPECT_DOUBLE_EQ(d.GetValue(1, 1), 1.0 / 9.0);

  TMatrix s = FromRows({{4, 2, 0.6}, {2, 5, 1}, {0.6, 1, 3}});
  ASSERT_EQ(LapackInvertSPD(s), 0);
  // Listed row by row: (0,0), (1,0), (1,1), (2,0), (2,1), (2,2). The upper triangle is not
  // compared, as the call promises only the lower one.
  const double lower[6] = {0.31390134529147984,  -0.1210762331838565,  0.2609865470852018,
                           -0.02242152466367713, -0.06278026905829596, 0.35874439461883406};
  int k = 0;
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c <= r; ++c) EXPECT_NEAR(s.GetValue(r, c), lower[k++], 1e-15);

  // The second pivot is 1 - 2 * 2 = -3, which has no real square root.
  TMatrix indefinite = FromRows({{1, 2}, {2, 1}});
  EXPECT_GT(LapackInvertSPD(indefinite), 0);
}

TEST(RegularizedNormalInverse, FullSymmetricInverse) {
  TMatrix a(3, 2);
  // The transpose of A times A is diag(1, 4), so the inverse is diag(1, 0.25) with no rounding.
  a.SetValue(0, 0, 1);
  a.SetValue(1, 1, 2);
  std::unique_ptr<TMatrix> m = a.RegularizedNormalInverse(0);
  EXPECT_TRUE(m->Equals(FromRows({{1, 0}, {0, 0.25}})));

  TMatrix r = Random(10, 4, 21);
  // Multiplying back by the regularised matrix must give the identity. 0.001 goes on the diagonal
  // only.
  std::unique_ptr<TMatrix> inv = r.RegularizedNormalInverse(0.001);
  TMatrix rt = Copy(r), ata, check;
  rt.Transpose();
  rt.MultiplyTo(r, ata);
  for (int32_t i = 0; i < 4; ++i) ata.SetValue(i, i, ata.GetValue(i, i) + 0.001);
  ata.MultiplyTo(*inv, check);
  EXPECT_LT(MaxDifference(check, Identity(4)), 1e-13);
  EXPECT_TRUE(inv->IsSymmetric());
}

// Small inverses skip the library calls but must give the library's numbers
// bit for bit, on both sides of the size where the calls take over, also
// where zeros make the factorisation skip updates, and the same failure
// position when the matrix is not positive definite.
TEST(RegularizedNormalInverse, SmallSizesGiveTheLibrarysBits) {
  auto viaLibrary = [](const TMatrix& a, double lambda, TMatrix& m) {
    const int32_t n = a.Cols();
    m.SetSize(n, n);
    m.Fill(0.0);
    // The order of summing is part of the test: rows of A outermost, lambda added last. Another
    // order gives the same sum but can round to other bits.
    for (int32_t i = 0; i < a.Rows(); ++i)
      for (int32_t j = 0; j < n; ++j)
        for (int32_t k = j; k < n; ++k) m.SetValue(k, j, m.GetValue(k, j) + a.GetValue(i, k) * a.GetValue(i, j));
    for (int32_t j = 0; j < n; ++j) m.SetValue(j, j, m.GetValue(j, j) + lambda);
    const int32_t info = LapackInvertSPD(m);
    // The library fills the lower triangle only, so it is mirrored to compare whole matrices.
    for (int32_t j = 0; j < n; ++j)
      for (int32_t k = j + 1; k < n; ++k) m.SetValue(j, k, m.GetValue(k, j));
    return info;
  };
  int32_t compared = 0;
  for (int32_t cols : {1, 2, 3, 5, 8, 16, 17})
    for (int32_t rows : {cols, cols + 7})
      for (unsigned seed = 0; seed < 4; ++seed) {
        TMatrix a = Random(rows, cols, 100 * cols + seed);
        // Zeros in the leading rows leave zeros in the factor.
        if (seed % 2 == 1)
          for (int32_t j = 0; j + 1 < cols; j += 2) a.SetValue(0, j, 0.0);
        TMatrix expected;
        ASSERT_EQ(viaLibrary(a, 0.001, expected), 0);
        std::unique_ptr<TMatrix> inv = a.RegularizedNormalInverse(0.001);
        // Comparing the bits also tells -0.0 from 0.0, which == would let pass.
        for (int32_t r = 0; r < cols; ++r)
          for (int32_t c = 0; c < cols; ++c)
            ASSERT_EQ(std::bit_cast<uint64_t>(inv->GetValue(r, c)), std::bit_cast<uint64_t>(expected.GetValue(r, c)))
                << cols << " columns, " << rows << " rows, seed " << seed << ", entry " << r << ", " << c;
        ++compared;
      }
  // 7 widths, 2 heights and 4 seeds make 56, which shows that no loop ran empty.
  EXPECT_EQ(compared, 56);
  // A zero fourth column: the factorisation stops at the fourth pivot.
  TMatrix singular = Random(9, 6, 7);
  for (int32_t i = 0; i < 9; ++i) singular.SetValue(i, 3, 0.0);
  TMatrix unused;
  const int32_t info = viaLibrary(singular, 0, unused);
  EXPECT_EQ(info, 4);
  // Caught by hand to read the message. The closing bracket in "info 4)" keeps a longer number
  // that starts with 4 from matching.
  try {
    (void)singular.RegularizedNormalInverse(0);
    ADD_FAILURE() << "no error";
  } catch (const EMathError& e) {
    EXPECT_NE(std::string_view(e.what()).find("info 4)"), std::string_view::npos) << e.what();
  }
}

// A^T A + Lambda I that is not positive definite has no Cholesky factor; the
// half-factored matrix must not come back as an inverse.
TEST(RegularizedNormalInverse, RaisesWhenNotPositiveDefinite) {
  // The product is diag(5, 0), whose second pivot is 0. A lambda of 1e-6 lifts it just above zero,
  // while -2 turns the identity into diag(-1, -1).
  TMatrix zeroColumn = FromRows({{1, 0}, {2, 0}});
  EXPECT_THROW(zeroColumn.RegularizedNormalInverse(0), EMathError);
  EXPECT_THROW(FromRows({{1, 0}, {0, 1}}).RegularizedNormalInverse(-2), EMathError);
  EXPECT_NO_THROW(zeroColumn.RegularizedNormalInverse(1e-6));
}

}  // namespace
