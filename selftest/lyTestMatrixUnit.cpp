/*
 * Exercises TMatrix from element access through arithmetic, determinants, inverses, statistics and
 * predicates to saving and loading, mostly on small matrices whose results can be worked out by
 * hand. Helpers turn a comparison into one result per element, so the announced total depends on
 * the matrix sizes used. Each section builds its own matrices and can run alone, but within a
 * section later subcases often reuse what earlier ones left behind. Results that are whole numbers
 * are mostly compared exactly, and rounded references within a tolerance.
 */
#include "selftest/lyTestMatrixUnit.h"

#include <initializer_list>
#include <memory>
#include <vector>

#include "foundation/math/lyMatrixUnit.h"
#include "geometry/puMiscUtilUnit.h"
#include "selftest/TestMatrixRows.h"
#include "selftest/TestSuiteNumericRefs.h"
#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyUnitTestUnit.h"

namespace {

// One result per element of M against the rows given.
void CheckMatrixTestElements(TUnitTest& t, const TMatrix& m, TTestMatrixRows rows) {
  // The expected rows drive the loop. A position outside M fails without being read, while
  // elements of M beyond the given rows are not looked at.
  int32_t i = 0;
  for (const auto& row : rows) {
    int32_t j = 0;
    for (double v : row) {
      t.Check(i < m.Rows() && j < m.Cols() && m.GetValue(i, j) == v);
      ++j;
    }
    ++i;
  }
}

// One result per element of M against Value.
void CheckMatrixTestEach(TUnitTest& t, const TMatrix& m, double value) {
  // The number of results is the element count of M: an 8 x 7 matrix adds 56 and an empty one adds
  // none.
  for (int32_t c = 0; c < m.Cols(); ++c)
    for (int32_t r = 0; r < m.Rows(); ++r) t.Check(m.GetValue(r, c) == value);
}

// Adds two results in either case; a null matrix fails both.
void CheckMatrixTestSize(TUnitTest& t, const TMatrix* m, int32_t rows, int32_t cols) {
  t.Check(m != nullptr && m->Rows() == rows);
  t.Check(m != nullptr && m->Cols() == cols);
}

// Its determinant is 78: along the first row, 1 * -13 + 2 * 26 + -3 * -13.
TMatrix MatrixTestA3() { return TestMatrixFromRows({{1, 2, -3}, {14, 15, 16}, {27, 28, 29}}); }

// Ones everywhere except 10, 20 and 30 just above the diagonal. Subtracting the last row from the
// others leaves 9, 19 and 29 there, hence the determinant -(9 * 19 * 29) = -4959.
TMatrix MatrixTestP() {
  TMatrix p(4, 4);
  p.Fill(1);
  p.SetValue(0, 1, 10);
  p.SetValue(1, 2, 20);
  p.SetValue(2, 3, 30);
  return p;
}

// Rows 0 and 3 are both all ones, which makes the determinant 0.
TMatrix MatrixTestQ() {
  TMatrix q(4, 4);
  q.Fill(1);
  q.SetValue(1, 0, 5);
  q.SetValue(2, 3, 15);
  return q;
}

void RunMatrixTestBasics(TUnitTest& t) {
  t.SetCase("lyTMatrixUnit");
  t.SetSubCase("TMatrix test creation");
  TMatrix m12(1, 2);
  TMatrix m21(2, 1);
  // The loop leaves 1 and 2 in both vectors; the exchange check further down relies on that
  // content of m12.
  for (TMatrix* m : {&m12, &m21}) {
    m->Fill(0);
    CheckMatrixTestEach(t, *m, 0);
    m->SetValue(0, 0, 1);
    t.Check(m->GetValue(0, 0) == 1);
    m->SetValue(m->Rows() - 1, m->Cols() - 1, 2);
    t.Check(m->GetValue(m->Rows() - 1, m->Cols() - 1) == 2);
  }
  TMatrix m62(6, 2);
  m62.Fill(0);
  CheckMatrixTestEach(t, m62, 0);

  t.SetSubCase("TMatrix test Get/Put");
  m62.SetValue(3, 0, 1);
  m62.SetValue(4, 1, 2);
  m62.SetValue(5, 1, 3);
  t.Check(m62.GetValue(3, 0) == 1);
  t.Check(m62.GetValue(4, 1) == 2);
  t.Check(m62.GetValue(5, 1) == 3);
  const double d30 = m62.GetValue(3, 0), d41 = m62.GetValue(4, 1), d51 = m62.GetValue(5, 1);
  const double d00 = m62.GetValue(0, 0);
  t.Check(d30 == 1.0);
  t.Check(d41 == 2.0);
  t.Check(d51 == 3.0);
  t.Check(d00 == 0.0);
  // Storage runs column by column: the index is row + column * rows. In this 6 x 2 matrix (3, 0)
  // lies at 3, (4, 1) at 4 + 6 = 10 and (5, 1) at 11.
  const auto data = m62.GetData();
  t.Check(data[3] == 1);
  t.Check(data[10] == 2);
  t.Check(data[11] == 3);
  t.Check(m62.ElementCount() == 12);
  // After the size changes only the element count is checked; the contents are filled again before
  // they are summed.
  m62.SetSize(5, 1);
  t.Check(m62.ElementCount() == 5);
  m62.SetSize(100, 200);
  t.Check(m62.ElementCount() == 20000);
  m62.Fill(0);
  t.Check(m62.Sum() == 0);
  m62.Fill(42);
  t.Check(m62.Sum() == 100.0 * 200.0 * 42.0);
  // Exchange swaps sizes together with elements, so m62 becomes the 1 x 2 vector holding 1 and 2,
  // and m12 the 100 x 200 matrix of 42s.
  m62.Exchange(m12);
  t.Check(m12.Rows() == 100);
  t.Check(m12.Cols() == 200);
  t.Check(m62.GetValue(0, 0) == 1);
  t.Check(m62.GetValue(0, 1) == 2);
  t.Check(m12.Sum() == 100.0 * 200.0 * 42.0);

  t.SetSubCase("TMatrix test Resize");
  m12.SetSize(2000, 1000);
  t.Check(m12.ElementCount() == 2000000);
  m12.SetValue(100, 200, -13);
  t.Check(m12.GetValue(100, 200) == -13);
  const double d = m12.GetValue(100, 200);
  t.Check(d == -13.0);
}

// Sets subcases only, so these results go under the case its caller has set.
void RunMatrixTestMinorsAndInverse(TUnitTest& t) {
  const TMatrix a3 = MatrixTestA3();
  t.SetSubCase("TMatrix test minor");
  // A position, its signed cofactor and the 2 x 2 matrix left after striking that row and column.
  // For (1, 0) the minor {{2, -3}, {28, 29}} has determinant 58 + 84 = 142, and the odd index sum
  // makes the cofactor -142.
  struct TMatrixTestMinorCase {
    int32_t R, C;
    double Cofactor;
    double Minor[2][2];
  };
  static constexpr TMatrixTestMinorCase kMatrixTestMinors[] = {
      {0, 0, -13, {{15, 16}, {28, 29}}}, {1, 0, -142, {{2, -3}, {28, 29}}}, {2, 0, 77, {{2, -3}, {15, 16}}},
      {0, 1, 26, {{14, 16}, {27, 29}}},  {1, 1, 110, {{1, -3}, {27, 29}}},  {2, 1, -58, {{1, -3}, {14, 16}}},
      {0, 2, -13, {{14, 15}, {27, 28}}}, {1, 2, 26, {{1, 2}, {27, 28}}},    {2, 2, -13, {{1, 2}, {14, 15}}}};
  // Filled with the computed cofactors in the loop, for the adjugate check after it.
  TMatrix cofactors(3, 3);
  for (const auto& c : kMatrixTestMinors) {
    const double cof = a3.Cofactor(c.R, c.C);
    cofactors.SetValue(c.R, c.C, cof);
    t.Check(cof == c.Cofactor);
    const auto minor = a3.Minor(c.R, c.C);
    const double det = minor->Determinant();
    // The minor's determinant carries no sign of its own, so it is compared with the negated
    // cofactor where row plus column is odd.
    t.Check((c.R + c.C) % 2 == 0 ? det == c.Cofactor : det == -c.Cofactor);
    CheckMatrixTestElements(t, *minor, {{c.Minor[0][0], c.Minor[0][1]}, {c.Minor[1][0], c.Minor[1][1]}});
  }

  t.SetSubCase("TMatrix test adjugate");
  // The adjugate is the transposed cofactor matrix: the -142 found for (1, 0) belongs at (0, 1).
  cofactors.Transpose();
  t.Check(a3.Adjugate()->Equals(cofactors));

  t.SetSubCase("TMatrix test inverse");
  t.Check(a3.Determinant() == 78);
  TMatrix inv;
  inv.CopyFrom(a3);
  inv.Invert();
  // The inverse is the adjugate divided by the determinant, so scaling by 78 brings back the
  // whole-number cofactors in transposed positions. Element (1, 1) is allowed 0.01 either way, the
  // others none.
  inv.Scale(78);
  t.Check(inv.GetValue(0, 0) == -13);
  t.Check(inv.GetValue(1, 0) == 26);
  t.Check(inv.GetValue(2, 0) == -13);
  t.Check(inv.GetValue(0, 1) == -142);
  t.Check(inv.GetValue(1, 1) >= 109.99);
  t.Check(inv.GetValue(1, 1) <= 110.01);
  t.Check(inv.GetValue(2, 1) == 26);
  t.Check(inv.GetValue(0, 2) == 77);
  t.Check(inv.GetValue(1, 2) == -58);
  t.Check(inv.GetValue(2, 2) == -13);
  TMatrix g = TestMatrixFromRows({{1, 2}, {3, 4}});
  const struct {
    int32_t R, C;
    // In a 2 x 2 matrix a minor is the single element diagonally opposite: striking row 1 and
    // column 0 leaves 2, and its cofactor is -2.
    double Minor, Cofactor;
  } kMatrixTestG[] = {{0, 0, 4, 4}, {1, 0, 2, -2}, {0, 1, 3, -3}, {1, 1, 1, 1}};
  for (const auto& c : kMatrixTestG) {
    const auto minor = g.Minor(c.R, c.C);
    t.Check(minor->Rows() == 1 && minor->Cols() == 1 && minor->GetValue(0, 0) == c.Minor);
  }
  t.Check(g.Determinant() == -2);
  for (const auto& c : kMatrixTestG) t.Check(g.Cofactor(c.R, c.C) == c.Cofactor);
  g.Invert();
  // The inverse is {{-2, 1}, {1.5, -0.5}}; doubling it gives whole numbers.
  g.Scale(2);
  CheckMatrixTestElements(t, g, {{-4, 2}, {3, -1}});
  TMatrix p = MatrixTestP();
  // The entries are 1/9 = 0.1111, 1/19 = 0.0526 and 1/29 = 0.0345 with their signs, and the corner
  // is 1 plus the sum of these three, 1.1982.
  p.Invert();
  t.Check(MatricesEqual(p,
                        TestMatrixFromRows({{-0.1111, -0.0526, -0.0345, 1.1982},
                                            {0.1111, 0, 0, -0.1111},
                                            {0, 0.0526, 0, -0.0526},
                                            {0, 0, 0.0345, -0.0345}}),
                        1e-4));
  TMatrix ten = TestMatrixFromRows({{10}});
  ten.Invert();
  t.Check(ten.GetValue(0, 0) * 10 == 1);
  TMatrix i8(8, 8);
  i8.SetIdentity();
  t.Check(i8.Determinant() == 1);
  TMatrix i8inv;
  i8inv.CopyFrom(i8);
  i8inv.Invert();
  t.Check(i8inv.Equals(i8));
  TMatrix i7(7, 7);
  i7.SetIdentity();
  i7.SetValue(1, 1, 100);
  TMatrix i7inv;
  i7inv.CopyFrom(i7);
  i7inv.Invert();
  t.Check(i7inv.GetValue(1, 1) * 100 == 1);
  // The inverse differs from i7 only in this element, 0.01 against 100. Once it is put back,
  // Equals covers the remaining 48.
  i7inv.SetValue(1, 1, 100);
  t.Check(i7inv.Equals(i7));
}

// a, b, sub and c pass from one subcase to the next, so the subcases have to stay in this order.
void RunMatrixTestArithmetic(TUnitTest& t) {
  t.SetCase("TMatrix test arithmetic");
  TMatrix a(8, 7);
  TMatrix b(8, 7);
  t.SetSubCase("TMatrix test assignment");
  b.SetSizeZeroed(2, 3);
  b.Fill(4);
  a.Fill(1);
  a.SetSubMatrix(b, 1, 2);
  // The first two arguments are the starting row and column, the last two the end, which is not
  // included: rows 1 to 2 and columns 2 to 4, a 2 x 3 block like b.
  auto sub = a.SubMatrix(1, 2, 3, 5);
  t.Check(sub->Equals(b));
  b.SetSizeZeroed(8, 7);
  b.Fill(-42);
  // A block of full size placed at (0, 0) replaces the whole of a.
  a.SetSubMatrix(b, 0, 0);
  CheckMatrixTestEach(t, a, -42);
  a.Fill(2);
  CheckMatrixTestEach(t, a, 2);

  t.SetSubCase("TMatrix test negate");
  a.Fill(2);
  a.Negate();
  CheckMatrixTestEach(t, a, -2);

  t.SetSubCase("TMatrix test abs");
  a.Fill(2);
  a.Negate();
  a.Abs();
  CheckMatrixTestEach(t, a, 2);

  t.SetSubCase("TMatrix test addition");
  a.Fill(-2);
  b.Fill(3);
  a.Add(b);
  CheckMatrixTestEach(t, a, 1);

  t.SetSubCase("TMatrix test subtraction");
  // a still holds the 1s of the addition, so two subtractions of 3 give -5.
  a.Subtract(b);
  a.Subtract(b);
  CheckMatrixTestEach(t, a, -5);

  t.SetSubCase("TMatrix test identity");
  // sub is the 2 x 3 block of 4s from the assignment test. SetIdentity must overwrite all of it
  // and also accept a matrix that is not square.
  sub->SetIdentity();
  CheckMatrixTestElements(t, *sub, {{1, 0, 0}, {0, 1, 0}});

  t.SetSubCase("TMatrix test transpose");
  TMatrix c(4, 4);
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t j = 0; j < 4; ++j) c.SetValue(i, j, i + 4 * j);
  // Before this, element (i, j) is i + 4 * j, so afterwards it must be 4 * i + j. Row 0 then reads
  // 0, 1, 2, 3, and the multiplication below uses the matrix in this state.
  c.Transpose();
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t j = 0; j < 4; ++j) t.Check(c.GetValue(i, j) == 4 * i + j);

  t.SetSubCase("TMatrix test multiplication");
  const TMatrix x = TestMatrixFromRows({{0}, {1}, {2}, {3}});
  TMatrix cx;
  // Row 0 gives 0 * 0 + 1 * 1 + 2 * 2 + 3 * 3 = 14.
  c.MultiplyTo(x, cx);
  CheckMatrixTestSize(t, &cx, 4, 1);
  CheckMatrixTestElements(t, cx, {{14}, {38}, {62}, {86}});
  const TMatrix e = TestMatrixFromRows({{3, -2}, {1, 5}});
  const TMatrix f = TestMatrixFromRows({{-4, 1}, {1, 6}});
  TMatrix fe;
  // f.MultiplyTo(e, fe) forms F times E: -4 * 3 + 1 * 1 = -11 in the corner. The opposite order
  // gives -14 there, so a swapped product would be noticed.
  f.MultiplyTo(e, fe);
  CheckMatrixTestElements(t, fe, {{-11, 13}, {9, 28}});
  TMatrix ef;
  e.MultiplyTo(f, ef);
  CheckMatrixTestElements(t, ef, {{-14, -9}, {1, 31}});
  TMatrix pq = MatrixTestP();
  // Multiply puts its argument on the right and stores the product in the matrix itself. The
  // corner of P times Q is 1 + 10 * 5 + 1 + 1 = 53, that of Q times P is 4.
  pq.Multiply(MatrixTestQ());
  CheckMatrixTestElements(t, pq, {{53, 13, 13, 27}, {27, 23, 23, 303}, {37, 33, 33, 47}, {8, 4, 4, 18}});
  TMatrix qp = MatrixTestQ();
  qp.Multiply(MatrixTestP());
  CheckMatrixTestElements(t, qp, {{4, 13, 23, 33}, {8, 53, 27, 37}, {18, 27, 37, 47}, {4, 13, 23, 33}});

  t.SetSubCase("TMatrix test multiplication special cases");
  // Square matrices of size 2, 3 and 4 times a column. The first row of the smallest gives 2 * 1 +
  // -20 * -10 = 202.
  struct TMatrixTestProductCase {
    std::vector<std::vector<double>> M;
    std::vector<double> X, Expected;
  };
  const TMatrixTestProductCase kMatrixTestProducts[] = {
      {{{2, -20}, {3, -30}}, {1, -10}, {202, 303}},
      {{{2, -20, -30}, {3, -30, -40}, {4, -40, -50}}, {1, -10, -20}, {802, 1103, 1404}},
      {{{2, -20, -30, -40}, {3, -30, -40, -50}, {4, -40, -50, -60}, {5, -40, -50, -60}},
       {1, -10, -20, -30},
       {2002, 2603, 3204, 3205}}};
  for (const auto& pc : kMatrixTestProducts) {
    const int32_t n = static_cast<int32_t>(pc.X.size());
    TMatrix m(n, n);
    TMatrix v(n, 1);
    for (int32_t i = 0; i < n; ++i) {
      v.SetValue(i, 0, pc.X[i]);
      for (int32_t j = 0; j < n; ++j) m.SetValue(i, j, pc.M[i][j]);
    }
    // The product replaces m, which shrinks from n x n to n x 1.
    m.Multiply(v);
    t.Check(m.Cols() == 1);
    t.Check(m.Rows() == n);
    for (int32_t i = 0; i < n; ++i) t.Check(i < m.Rows() && m.GetValue(i, 0) == pc.Expected[i]);
  }

  t.SetSubCase("TMatrix test det");
  t.Check(MatrixTestP().Determinant() == -4959);
  t.Check(MatrixTestQ().Determinant() == 0);
  t.Check(TestMatrixFromRows({{10}}).Determinant() == 10);
  t.Check(TestMatrixFromRows({{1, 3}, {2, 4}}).Determinant() == -2);
  // Each row is the row above plus 1 in every column, so the rows are dependent and the
  // determinant must come out as exactly 0.
  TMatrix six(6, 6);
  for (int32_t i = 0; i < 6; ++i)
    for (int32_t j = 0; j < 6; ++j) six.SetValue(i, j, i + 6 * j);
  t.Check(six.Determinant() == 0);
  t.Check(MatrixTestA3().Determinant() == 78);

  RunMatrixTestMinorsAndInverse(t);
}

// Loads a matrix of the suite's data; the check records whether it loaded.
bool LoadMatrixTestFile(const std::string& fileName, TMatrix& m) {
  try {
    return m.LoadFromFile(fileName);
  } catch (const std::exception&) {
    return false;
  }
}

// Adds three results: both files load, and the covariance of the first matches the second.
void CheckMatrixTestCovarianceFiles(TUnitTest& t, const std::string& x, const std::string& c) {
  TMatrix mx;
  TMatrix mc;
  t.Check(LoadMatrixTestFile(TestDataFolder() + x, mx));
  t.Check(LoadMatrixTestFile(TestDataFolder() + c, mc));
  t.Check(MatricesEqual(*mx.Covariance(), mc, 0.001));
}

// Mean of all elements of the point matrix of a test model; the project's
// own models, their means computed by numpy (tests/selftest/tools).
void CheckMatrixTestModelMean(TUnitTest& t, int32_t index, const char* modelName, double mean) {
  // The index numbers the subcases: 0 reports under "covar 8" and "mean 1", 2 under "covar 10" and
  // "mean 3".
  TMatrix points;
  TMatrix cov;
  t.SetSubCase("TMatrix test covar " + std::to_string(8 + index));
  t.Check(LoadMatrixTestFile(TestModelFolder() + modelName + ".m", points));
  t.Check(LoadMatrixTestFile(TestDataFolder() + "test_matrix_covariance_" + modelName + "_c.m", cov));
  t.SetSubCase("TMatrix test mean " + std::to_string(1 + index));
  t.Check(WithinTolerance(1e-4, mean, points.Mean()));
}

void RunMatrixTestEtc(TUnitTest& t) {
  t.SetCase("TMatrix test Etc");
  const TMatrix a3 = MatrixTestA3();
  t.SetSubCase("TMatrix test submatrices");
  auto s = a3.SubMatrix(0, 0, 1, 1);
  CheckMatrixTestSize(t, s.get(), 1, 1);
  t.Check(s->GetValue(0, 0) == 1);
  s = a3.SubMatrix(1, 1, 2, 2);
  CheckMatrixTestSize(t, s.get(), 1, 1);
  t.Check(s->GetValue(0, 0) == 15);
  s = a3.SubMatrix(0, 1, 1, 2);
  CheckMatrixTestSize(t, s.get(), 1, 1);
  t.Check(s->GetValue(0, 0) == 2);
  // The end indexes are again not included: rows 0 to 2 and columns 1 to 2 give 3 x 2.
  s = a3.SubMatrix(0, 1, 3, 3);
  CheckMatrixTestSize(t, s.get(), 3, 2);
  CheckMatrixTestElements(t, *s, {{2, -3}, {15, 16}, {28, 29}});

  t.SetSubCase("TMatrix test sums");
  t.Check(a3.Sum() == 129);
  // The rows add up to 1 + 2 - 3 = 0, 45 and 84, which together make the 129 above; the column
  // sums 42, 45 and 42 make the same total.
  t.Check(a3.RowSum(0) == 0);
  t.Check(a3.RowSum(1) == 45);
  t.Check(a3.RowSum(2) == 84);
  t.Check(a3.ColSum(0) == 42);
  t.Check(a3.ColSum(1) == 45);
  t.Check(a3.ColSum(2) == 42);

  t.SetSubCase("TMatrix test diag");
  const auto diag = a3.DiagonalVector();
  t.Check(diag->Cols() == 1);
  CheckMatrixTestElements(t, *diag, {{1}, {15}, {29}});

  t.SetSubCase("TMatrix test triagonilize");
  TMatrix tri = TestMatrixFromRows({{1, 4}, {2, 5}, {3, 6}});
  // The diagonal is kept by both clearing calls, and both must handle more rows than columns. They
  // work in place, so tri is filled again in between.
  tri.ClearLowerTriangle();
  CheckMatrixTestElements(t, tri, {{1, 4}, {0, 5}, {0, 0}});
  tri = TestMatrixFromRows({{1, 4}, {2, 5}, {3, 6}});
  tri.ClearUpperTriangle();
  CheckMatrixTestElements(t, tri, {{1, 0}, {2, 5}, {3, 6}});

  // The divisor is the number of observations less one, and a single row counts as observations of
  // one variable. For {42, -30} the mean is 6 and 36 * 36 * 2 / 1 = 2592; for the column {42, -20}
  // it is 31 * 31 * 2 = 1922. A single value must give 0 although that divisor would be 0.
  const struct {
    const char* Text;
    TMatrix M;
    double Variance;
  } kMatrixTestVariances[] = {{"TMatrix test covar 1", TestMatrixFromRows({{42}}), 0},
                              {"TMatrix test covar 2", TestMatrixFromRows({{42, -30}}), 2592},
                              {"TMatrix test covar 3", TestMatrixFromRows({{42}, {-20}}), 1922}};
  for (const auto& v : kMatrixTestVariances) {
    t.SetSubCase(v.Text);
    const auto cov = v.M.Covariance();
    CheckMatrixTestSize(t, cov.get(), 1, 1);
    t.Check(cov->GetValue(0, 0) == v.Variance);
  }
  t.SetSubCase("TMatrix test covar 4");
  t.Check(MatricesEqual(
      *TestMatrixFromRows({{0.5396, 0.6859, 0.8768}, {0.6234, 0.6773, 0.0129}}).Covariance(),
      TestMatrixFromRows({{0.0035, -0.0004, -0.0362}, {-0.0004, 0, 0.0037}, {-0.0362, 0.0037, 0.3732}}), 1e-4));
  t.SetSubCase("TMatrix test covar 5");
  const double kMatrixTestScores[10][3] = {{78, 115, 229}, {87, 125, 285},  {75, 78, 159},   {69, 106, 175},
                                           {85, 126, 213}, {100, 133, 270}, {108, 124, 175}, {78, 103, 132},
                                           {104, 93, 265}, {95, 91, 157}};
  // Ten observations of three variables, one row each. The squared deviations of the first column
  // from its mean 87.9 add up to 1588.9, and a ninth of that is 176.544.
  TMatrix scores(10, 3);
  for (int32_t i = 0; i < 10; ++i)
    for (int32_t j = 0; j < 3; ++j) scores.SetValue(i, j, kMatrixTestScores[i][j]);
  t.Check(MatricesEqual(
      *scores.Covariance(),
      TestMatrixFromRows({{176.544, 66.6, 262.111}, {66.6, 329.6, 502.667}, {262.111, 502.667, 2933.778}}), 0.001));
  t.SetSubCase("TMatrix test covar 6");
  CheckMatrixTestCovarianceFiles(t, "test_matrix_covariance_x_1.m", "test_matrix_covariance_c_1.m");
  t.SetSubCase("TMatrix test covar 7");
  CheckMatrixTestCovarianceFiles(t, "test_matrix_covariance_x_2.m", "test_matrix_covariance_c_2.m");
  CheckMatrixTestModelMean(t, 0, "test_fig00", 5.488);
  CheckMatrixTestModelMean(t, 1, "test_fig01", kTestFig01Mean);
  CheckMatrixTestModelMean(t, 2, "test_fig02", kTestFig02Mean);

  const TMatrix col = TestMatrixFromRows({{42}, {-20}});
  const TMatrix row = TestMatrixFromRows({{42, -20}});
  t.SetSubCase("TMatrix test mean 4");
  t.Check(col.Mean() == 11);
  t.SetSubCase("TMatrix test meancols 1");
  // ColMeans answers one row with a value per column, RowMeans one column with a value per row.
  // Unlike Covariance, they do not treat a row vector as a special case, as the last pair of
  // checks shows.
  auto means = col.ColMeans();
  CheckMatrixTestSize(t, means.get(), 1, 1);
  t.Check(means->GetValue(0, 0) == 11);
  t.SetSubCase("TMatrix test meanrows 1");
  means = col.RowMeans();
  CheckMatrixTestSize(t, means.get(), 2, 1);
  CheckMatrixTestElements(t, *means, {{42}, {-20}});
  t.SetSubCase("TMatrix test mean 5");
  t.Check(row.Mean() == 11);
  t.SetSubCase("TMatrix test meanrows 2");
  means = row.RowMeans();
  CheckMatrixTestSize(t, means.get(), 1, 1);
  t.Check(means->GetValue(0, 0) == 11);
  t.SetSubCase("TMatrix test meancols 2");
  means = row.ColMeans();
  CheckMatrixTestSize(t, means.get(), 1, 2);
  CheckMatrixTestElements(t, *means, {{42, -20}});
  t.SetSubCase("TMatrix test mean 6");
  t.Check(TestMatrixFromRows({{42}}).Mean() == 42);
}

void RunMatrixTestPredicates(TUnitTest& t) {
  t.SetCase("TMatrix test isXX");
  TMatrix i4(4, 4);
  i4.SetIdentity();
  // A 3 x 2 matrix is not square and so can be neither symmetric nor orthogonal.
  TMatrix m(3, 2);
  m.SetIdentity();
  m.SetValue(2, 1, -42);
  t.Check(i4.IsSymmetric());
  t.Check(i4.IsOrthogonal());
  t.Check(!i4.IsSingular());
  // Clears one diagonal element, which makes the determinant 0. This must come after the three
  // checks on the intact identity.
  i4.SetValue(2, 2, 0);
  t.Check(i4.IsSingular());
  t.Check(!m.IsSymmetric());
  t.Check(!m.IsOrthogonal());
  t.Check(i4.SameSize(i4));
  t.Check(!i4.SameSize(m));
}

// A save that cannot write raises; the check records it as a failure.
bool SaveMatrixTestFile(const TMatrix& m, const std::string& fileName, bool ascii) {
  try {
    return m.SaveToFile(fileName, ascii);
  } catch (const std::exception&) {
    return false;
  }
}

void RunMatrixTestFiles(TUnitTest& t) {
  t.SetCase("TMatrix test Save/Load");
  // The saves below all write to this one file, so each load has to follow its own save directly.
  const std::string fileName = TestDataFolder() + "temp.m";
  const TMatrix a3 = MatrixTestA3();
  // The text form may lose digits and is compared within 1e-6, the binary form must match exactly.
  // The load is not told which form it gets.
  TMatrix loaded;
  t.Check(SaveMatrixTestFile(a3, fileName, true));
  t.Check(LoadMatrixTestFile(fileName, loaded));
  t.Check(loaded.SameSize(a3));
  t.Check(MatricesEqual(loaded, a3, 1e-6));
  // Each load goes into a new matrix, so an earlier result cannot pass for the new one.
  TMatrix binary;
  t.Check(SaveMatrixTestFile(a3, fileName, false));
  t.Check(LoadMatrixTestFile(fileName, binary));
  t.Check(binary.SameSize(a3));
  t.Check(binary.Equals(a3));
  // Unequal sides would show rows and columns being mixed up. Ones and zeros survive the text form
  // without rounding, so Equals can be used for both forms.
  TMatrix wide(10, 21);
  wide.SetIdentity();
  for (bool ascii : {true, false}) {
    TMatrix back;
    t.Check(SaveMatrixTestFile(wide, fileName, ascii));
    t.Check(LoadMatrixTestFile(fileName, back));
    t.Check(back.SameSize(wide));
    t.Check(back.Equals(wide));
  }
}

}  // namespace

// 43 results from the basics, 511 from arithmetic with minors and inverses, 83 from the sums and
// statistics, 8 from the predicates and 16 from the files. A changed matrix size alters the number
// too.
int32_t TestMatrixCases(bool /*verbose*/) { return 661; }

void TestMatrixName(bool /*verbose*/, std::string& name) { name = "TMatrix"; }

void RunTestMatrix(TUnitTest& collector) {
  collector.BeginUnit("lyTestMatrixUnit", TestMatrixCases(collector.VerboseTest));
  RunMatrixTestBasics(collector);
  RunMatrixTestArithmetic(collector);
  RunMatrixTestEtc(collector);
  RunMatrixTestPredicates(collector);
  RunMatrixTestFiles(collector);
}
