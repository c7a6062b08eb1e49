/*
 * Runs the singular value and eigen solvers on small matrices and checks the outcome by
 * multiplying the factors back, by comparing elements with reference values, or both. The solvers
 * get copies, so the inputs stay usable for the product. Where vectors may differ in sign, or
 * eigenpairs in order, they are first matched to the reference or stripped of their signs. A
 * result of the wrong size is left unmatched and shows up in the size checks. The listed element
 * checks record one result per expected value, whatever size the solver returned.
 */
#include "selftest/lyTestLaPackUnit.h"

#include <cmath>
#include <exception>
#include <initializer_list>
#include <limits>
#include <vector>

#include "foundation/math/lyLaPackUnit.h"
#include "foundation/math/lyMatrixUnit.h"
#include "geometry/puMiscUtilUnit.h"
#include "selftest/TestMatrixRows.h"
#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyUnitTestUnit.h"

namespace {

TMatrix LaPackTestE2() { return TestMatrixFromRows({{0.6416, 0.6609}, {0.3063, 0.358}}); }

// An element check that stays inside the matrix whatever the solver left.
double LaPackTestAt(const TMatrix& m, int32_t r, int32_t c) {
  // NaN compares unequal to everything, so a missing element also fails the exact comparisons.
  return r < m.Rows() && c < m.Cols() ? m.GetValue(r, c) : std::numeric_limits<double>::quiet_NaN();
}

void CheckLaPackTestSize(TUnitTest& t, const TMatrix& m, int32_t rows, int32_t cols) {
  t.Check(m.Rows() == rows);
  t.Check(m.Cols() == cols);
}

// One result per listed element (row, column, value) within 1e-4.
struct TLaPackTestValue {
  int32_t R, C;
  double V;
};
// The number of results follows the list and not the matrix, which keeps the unit's total fixed.
void CheckLaPackTestValues(TUnitTest& t, const TMatrix& m, std::initializer_list<TLaPackTestValue> values) {
  for (const auto& v : values) t.Check(WithinTolerance(1e-4, v.V, LaPackTestAt(m, v.R, v.C)));
}

void CheckLaPackTestRows(TUnitTest& t, const TMatrix& m, TTestMatrixRows rows) {
  int32_t i = 0;
  for (const auto& row : rows) {
    int32_t j = 0;
    for (double v : row) t.Check(WithinTolerance(1e-4, v, LaPackTestAt(m, i, j++)));
    ++i;
  }
}

// U S VT, or an empty matrix when the sizes do not chain.
TMatrix LaPackTestProduct(const TMatrix& u, const TMatrix& s, const TMatrix& vt) {
  // Thin factors chain as well: 4 x 3 times 3 x 3 times 3 x 3 gives back a 4 x 3 matrix.
  TMatrix us;
  TMatrix usv;
  if (u.Cols() != s.Rows() || s.Cols() != vt.Rows()) return usv;
  u.MultiplyTo(s, us);
  us.MultiplyTo(vt, usv);
  return usv;
}

// Runs the decomposition on a copy, so that Input stays for the product.
int32_t LaPackTestSVD(const TMatrix& input, TMatrix& u, TMatrix& s, TMatrix& vt) {
  TMatrix work;
  work.CopyFrom(input);
  return LapackSVD(work, u, s, vt);
}

// Values come back as an n x 1 column and vectors as an n x n matrix, where column i belongs to
// value i.
int32_t LaPackTestEigen(const TMatrix& input, TMatrix& values, TMatrix& vectors) {
  TMatrix work;
  work.CopyFrom(input);
  return LapackEigen(work, values, vectors);
}

bool LoadLaPackTestFile(const std::string& name, TMatrix& m) {
  try {
    return m.LoadFromFile(TestDataFolder() + name);
  } catch (const std::exception&) {
    return false;
  }
}

// Singular vectors are fixed only up to a sign per pair (LAPACK builds
// differ in it): each pair of U's column and VT's row takes the sign that
// brings U's column nearest the reference's, which keeps U S VT.
void AlignLaPackTestSingularSigns(TMatrix& u, TMatrix& vt, const TMatrix& referenceU) {
  // Row k of VT is flipped together with column k of U, so the two counts must agree before
  // anything is touched.
  if (u.Rows() != referenceU.Rows() || u.Cols() != referenceU.Cols() || vt.Rows() != u.Cols()) return;
  for (int32_t k = 0; k < u.Cols(); ++k) {
    // A negative dot product means the column points away from the reference. For a first column
    // of (0.8905, 0.455) against (-0.8905, -0.455) it is about -1, so the column and its VT row
    // are both negated and their product stays the same.
    double dot = 0;
    for (int32_t r = 0; r < u.Rows(); ++r) dot += u.GetValue(r, k) * referenceU.GetValue(r, k);
    if (dot >= 0) continue;
    for (int32_t r = 0; r < u.Rows(); ++r) u.SetValue(r, k, -u.GetValue(r, k));
    for (int32_t c = 0; c < vt.Cols(); ++c) vt.SetValue(k, c, -vt.GetValue(k, c));
  }
}

// The eigen solver answers its pairs in no defined order and each vector up
// to its sign: the pairs are put in the reference's order (by the nearest
// value) and each vector takes the reference's sign.
void AlignLaPackTestEigenPairs(TMatrix& values, TMatrix& vectors, const TMatrix& referenceValues,
                               const TMatrix& referenceVectors) {
  const int32_t n = referenceValues.Rows();
  if (values.Rows() != n || values.Cols() != 1 || vectors.Rows() != n || vectors.Cols() != n) return;
  TMatrix sortedValues(n, 1);
  TMatrix sortedVectors(n, n);
  // Marks solver pairs already used, so that two equal eigenvalues still get two different
  // vectors.
  std::vector<bool> taken(static_cast<size_t>(n), false);
  for (int32_t i = 0; i < n; ++i) {
    // Takes the nearest unused value. With references 0.9715 and 0.0281 and solver values in the
    // order 0.0281, 0.9715, the first pass picks index 1 and the second is left with index 0. One
    // index is still free in each pass, so best is never negative afterwards.
    int32_t best = -1;
    for (int32_t j = 0; j < n; ++j)
      if (!taken[j] && (best < 0 || std::fabs(values.GetValue(j, 0) - referenceValues.GetValue(i, 0)) <
                                        std::fabs(values.GetValue(best, 0) - referenceValues.GetValue(i, 0))))
        best = j;
    taken[best] = true;
    // The sign is decided on the chosen column, after the reordering, because only then is its
    // reference column known.
    double dot = 0;
    for (int32_t r = 0; r < n; ++r) dot += vectors.GetValue(r, best) * referenceVectors.GetValue(r, i);
    sortedValues.SetValue(i, 0, values.GetValue(best, 0));
    for (int32_t r = 0; r < n; ++r)
      sortedVectors.SetValue(r, i, dot < 0 ? -vectors.GetValue(r, best) : vectors.GetValue(r, best));
  }
  // The results are built aside and swapped in at the end, since the loop still reads the unsorted
  // pairs.
  values.Exchange(sortedValues);
  vectors.Exchange(sortedVectors);
}

void RunLaPackTestSVD(TUnitTest& t) {
  TMatrix u, s, vt;
  t.SetSubCase("LaPack SVD 1");
  TMatrix i2(2, 2);
  i2.SetIdentity();
  TMatrix i2b(2, 2);
  i2b.SetIdentity();
  t.Check(i2.Equals(i2b));
  t.Check(LaPackTestSVD(i2, u, s, vt) == 0);
  // The identity is compared exactly and without sign matching, so here the solver must return
  // positive unit vectors.
  t.Check(u.Equals(i2b));
  for (int32_t c = 0; c < 2; ++c)
    for (int32_t r = 0; r < 2; ++r) t.Check(LaPackTestAt(s, r, c) == (r == c ? 1.0 : 0.0));
  t.Check(vt.Equals(i2b));
  t.Check(MatricesEqual(LaPackTestProduct(u, s, vt), i2, 1e-4));

  t.SetSubCase("LaPack SVD 2");
  const TMatrix e2 = LaPackTestE2();
  t.Check(LaPackTestSVD(e2, u, s, vt) == 0);
  t.Check(MatricesEqual(LaPackTestProduct(u, s, vt), e2, 1e-4));
  AlignLaPackTestSingularSigns(u, vt, TestMatrixFromRows({{-0.8905, -0.455}, {-0.455, 0.8905}}));
  CheckLaPackTestSize(t, u, 2, 2);
  CheckLaPackTestValues(t, u, {{0, 0, -0.8905}, {1, 0, -0.455}, {0, 1, -0.455}, {1, 1, 0.8905}});
  CheckLaPackTestSize(t, s, 2, 2);
  CheckLaPackTestValues(t, s, {{0, 0, 1.0343}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.0263}});
  CheckLaPackTestSize(t, vt, 2, 2);
  CheckLaPackTestValues(t, vt, {{0, 0, -0.6872}, {1, 0, -0.7265}, {0, 1, -0.7265}, {1, 1, 0.6872}});

  t.SetSubCase("LaPack SVD 3");
  // More rows than columns: the checks expect the thin form, with U of 4 x 3 and both S and VT of
  // 3 x 3.
  const TMatrix a3 = TestMatrixFromRows(
      {{0.9501, 0.8913, 0.8214}, {0.2311, 0.7621, 0.4447}, {0.6068, 0.4565, 0.6154}, {0.486, 0.0185, 0.7919}});
  t.Check(LaPackTestSVD(a3, u, s, vt) == 0);
  const TMatrix p3 = LaPackTestProduct(u, s, vt);
  t.Check(MatricesEqual(p3, a3, 1e-4));
  CheckLaPackTestSize(t, p3, 4, 3);
  const TMatrix u3 = TestMatrixFromRows(
      {{-0.7164, -0.1651, -0.5108}, {-0.3821, -0.5813, 0.7183}, {-0.4557, 0.1157, -0.1563}, {-0.3649, 0.7883, 0.4457}});
  AlignLaPackTestSingularSigns(u, vt, u3);
  CheckLaPackTestRows(
      t, u,
      {{-0.7164, -0.1651, -0.5108}, {-0.3821, -0.5813, 0.7183}, {-0.4557, 0.1157, -0.1563}, {-0.3649, 0.7883, 0.4457}});
  CheckLaPackTestSize(t, s, 3, 3);
  // Only the diagonal is listed; the other elements of S take part through the product above. The
  // squares of the three values add up to about 5.023, as do the squares of the elements of a3.
  CheckLaPackTestValues(t, s, {{0, 0, 2.1373}, {1, 1, 0.6248}, {2, 2, 0.2538}});
  CheckLaPackTestSize(t, vt, 3, 3);
  CheckLaPackTestRows(t, vt, {{-0.5721, -0.5355, -0.6212}, {0.2594, -0.8367, 0.4823}, {-0.7781, 0.1148, 0.6176}});

  t.SetSubCase("LaPack SVD 4");
  // From about 20 to about 1.7e9: only the reconstruction is compared.
  const TMatrix a4 = TestMatrixFromRows({{687.367619052449, 753505.357423631, 60.7169007186312},
                                         {869787.688154894, 1703552023.41835, 120192.092157722},
                                         {47.1148495339281, 66947.4420339743, 20.6934435064395}});
  t.Check(LaPackTestSVD(a4, u, s, vt) == 0);
  t.Check(MatricesEqual(LaPackTestProduct(u, s, vt), a4, 1e-4));

  t.SetSubCase("LaPack Svd 5 (matlab)");
  TMatrix x5, u5, s5, v5;
  t.Check(LoadLaPackTestFile("test_lapack_svd_x_5.m", x5));
  t.Check(LoadLaPackTestFile("test_lapack_svd_u_5.m", u5));
  t.Check(LoadLaPackTestFile("test_lapack_svd_s_5.m", s5));
  t.Check(LoadLaPackTestFile("test_lapack_svd_v_5.m", v5));
  t.Check(LaPackTestSVD(x5, u, s, vt) == 0);
  // Singular vectors are fixed only up to their signs.
  u.Abs();
  // Abs works in place, so from here on u and vt can no longer be multiplied back to x5.
  u5.Abs();
  t.Check(MatricesEqual(u, u5, 1e-4));
  t.Check(MatricesEqual(s, s5, 1e-4));
  vt.Abs();
  // The file holds V while the solver returns its transpose, so V is turned before the comparison.
  v5.Transpose();
  v5.Abs();
  t.Check(MatricesEqual(vt, v5, 1e-4));
}

void RunLaPackTestEigen(TUnitTest& t) {
  TMatrix values, vectors;
  // No subcase text of its own: these results go under the SVD file's.
  TMatrix i2(2, 2);
  i2.SetIdentity();
  t.Check(LaPackTestEigen(i2, values, vectors) == 0);
  CheckLaPackTestSize(t, values, 2, 1);
  CheckLaPackTestSize(t, vectors, 2, 2);
  t.Check(LaPackTestAt(values, 0, 0) == 1);
  t.Check(LaPackTestAt(values, 1, 0) == 1);
  for (int32_t c = 0; c < 2; ++c)
    for (int32_t r = 0; r < 2; ++r) t.Check(LaPackTestAt(vectors, r, c) == (r == c ? 1.0 : 0.0));

  t.SetSubCase("LaPack Eig 1");
  // The two eigenvalues add up to 0.9996, the trace 0.6416 + 0.358. Each vector has length 1, but
  // the two are not at right angles, because the matrix is not symmetric.
  t.Check(LaPackTestEigen(LaPackTestE2(), values, vectors) == 0);
  CheckLaPackTestSize(t, values, 2, 1);
  CheckLaPackTestSize(t, vectors, 2, 2);
  AlignLaPackTestEigenPairs(values, vectors, TestMatrixFromRows({{0.9715}, {0.0281}}),
                            TestMatrixFromRows({{0.8947, -0.7329}, {0.4467, 0.6804}}));
  CheckLaPackTestValues(t, values, {{0, 0, 0.9715}, {1, 0, 0.0281}});
  CheckLaPackTestValues(t, vectors, {{0, 0, 0.8947}, {1, 0, 0.4467}, {0, 1, -0.7329}, {1, 1, 0.6804}});

  t.SetSubCase("LaPack Eig 2");
  // This input is symmetric, so the expected vectors are at right angles. The eigenvalues add up
  // to 2.44991, the trace of the input.
  t.Check(LaPackTestEigen(TestMatrixFromRows({{2.1434212588, -0.14853122587}, {-0.14853122587, 0.30648875508}}), values,
                          vectors) == 0);
  CheckLaPackTestSize(t, values, 2, 1);
  CheckLaPackTestSize(t, vectors, 2, 2);
  AlignLaPackTestEigenPairs(values, vectors, TestMatrixFromRows({{0.29455629}, {2.1553537}}),
                            TestMatrixFromRows({{0.080078443, -0.99678856}, {0.99678856, 0.080078443}}));
  CheckLaPackTestValues(t, values, {{1, 0, 2.1553537}, {0, 0, 0.29455629}});
  CheckLaPackTestValues(t, vectors,
                        {{1, 0, 0.99678856}, {0, 0, 0.080078443}, {1, 1, 0.080078443}, {0, 1, -0.99678856}});
}

}  // namespace

// The singular value part gives 71 results and the eigen part 33; a check added or removed there
// changes this number.
int32_t TestLaPackCases(bool /*verbose*/) { return 104; }

void TestLaPackName(bool /*verbose*/, std::string& name) { name = "LaPack"; }

void RunTestLaPack(TUnitTest& collector) {
  collector.BeginUnit("lyTestLaPackUnit", TestLaPackCases(collector.VerboseTest));
  collector.SetCase("lyLaPackUnit");
  RunLaPackTestSVD(collector);
  RunLaPackTestEigen(collector);
}
