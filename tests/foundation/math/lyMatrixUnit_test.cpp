/*
 * Checks TMatrix from its storage order up to inversion, covariance and text output, mostly on
 * small matrices whose results are worked by hand or taken from numpy. MatrixUnit_testFromRows
 * fills a matrix through SetValue and ExpectRows reads one back through GetValue, so the
 * column-wise storage shows only where a test uses GetData or SetData. The numerical tests also
 * set methods against each other, such as the determinant against a cofactor sum and the inverse
 * against a product that must give the identity. The random matrices come from fixed seeds.
 */
#include "foundation/math/lyMatrixUnit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/Exceptions.h"

namespace {

// Rows as the reader sees them; storage is column by column.
TMatrix MatrixUnit_testFromRows(const std::vector<std::vector<double>>& rows) {
  // The column count comes from the first row and the loop below reads rows[r][c] unchecked, so
  // later rows must be at least as long.
  TMatrix m(static_cast<int32_t>(rows.size()), rows.empty() ? 0 : static_cast<int32_t>(rows[0].size()));
  for (int32_t r = 0; r < m.Rows(); ++r)
    for (int32_t c = 0; c < m.Cols(); ++c) m.SetValue(r, c, rows[r][c]);
  return m;
}

// With the default tolerance of 0, EXPECT_NEAR demands equal values, though 0 and -0 still match.
// The column count is checked inside the row loop, so a matrix without rows passes with any column
// count. A failing ASSERT_EQ leaves just this helper; the calling test runs on.
void ExpectRows(const TMatrix& m, const std::vector<std::vector<double>>& rows, double tol = 0.0) {
  ASSERT_EQ(m.Rows(), static_cast<int32_t>(rows.size()));
  for (int32_t r = 0; r < m.Rows(); ++r) {
    ASSERT_EQ(m.Cols(), static_cast<int32_t>(rows[r].size()));
    for (int32_t c = 0; c < m.Cols(); ++c) EXPECT_NEAR(m.GetValue(r, c), rows[r][c], tol) << r << "," << c;
  }
}

void ExpectIdentity(const TMatrix& m, double tol) {
  for (int32_t r = 0; r < m.Rows(); ++r)
    for (int32_t c = 0; c < m.Cols(); ++c) EXPECT_NEAR(m.GetValue(r, c), r == c ? 1.0 : 0.0, tol) << r << "," << c;
}

// Six by six with determinant -6102; inverse entries from numpy.linalg.inv
// (Debian python3-numpy 1.24).
TMatrix Fixed6x6() {
  // The matrix is symmetric, so its inverse is too: the entry at (2, 5) equals the one at (5, 2).
  return MatrixUnit_testFromRows({{4, 1, 0, 2, -1, 3},
                                  {1, 5, 2, 0, 1, -2},
                                  {0, 2, 6, 1, 0, 1},
                                  {2, 0, 1, 7, 3, 0},
                                  {-1, 1, 0, 3, 8, 2},
                                  {3, -2, 1, 0, 2, 9}});
}

TEST(TMatrix, StorageIsColumnByColumn) {
  TMatrix empty(0, 0);
  EXPECT_EQ(empty.ElementCount(), 0);
  EXPECT_EQ(empty.Sum(), 0.0);
  EXPECT_EQ(empty.Mean(), 0.0);
  EXPECT_EQ(empty.Determinant(), 0.0);

  TMatrix m(6, 2);
  for (double v : m.GetData()) EXPECT_EQ(v, 0.0);
  m.SetValue(3, 0, 1);
  m.SetValue(4, 1, 2);
  m.SetValue(5, 1, 3);
  EXPECT_EQ(m.ElementCount(), 12);
  // The index is column * rows + row: (3, 0) is 3, (4, 1) is 1 * 6 + 4 = 10 and (5, 1) is 11.
  EXPECT_EQ(m.GetData()[3], 1.0);
  EXPECT_EQ(m.GetData()[10], 2.0);
  EXPECT_EQ(m.GetData()[11], 3.0);
  m.GetData()[0] = 7;  // writes through the array change the matrix
  EXPECT_EQ(m.GetValue(0, 0), 7.0);

  TMatrix s(2, 2);
  // Five values for four elements: the surplus 5 is dropped, and 1, 2 fill the first column.
  s.SetData(std::vector<double>{1, 2, 3, 4, 5});
  ExpectRows(s, {{1, 3}, {2, 4}});
}

TEST(TMatrix, Matrix4x4fConversionKeepsRows) {
  TMatrix4x4f f = IdentityMatrix4x4f;
  f[0][3] = 5;  // translation x
  f[2][1] = -2.5f;
  TMatrix m(2, 7);
  m.FromMatrix4x4f(f);
  ASSERT_EQ(m.Rows(), 4);
  ASSERT_EQ(m.Cols(), 4);
  EXPECT_EQ(m.GetValue(0, 3), 5.0);
  EXPECT_EQ(m.GetValue(2, 1), -2.5);
  m.SetValue(1, 2, 0.1);
  // With five rows, element (0, 3) moves from index 3 * 4 = 12 to 3 * 5 = 15, so ToMatrix4x4f has
  // to address by row and column instead of copying the first 16 values.
  m.SetSize(5, 5);
  TMatrix4x4f back{};
  m.ToMatrix4x4f(back);
  EXPECT_EQ(back[0][3], 5.0f);
  EXPECT_EQ(back[1][2], 0.1f);  // rounded to single
  EXPECT_EQ(back[3][3], 1.0f);
}

TEST(TMatrix, SetSizeKeepsElementsAtTheirRowAndColumn) {
  struct Case {
    int32_t rows, cols;
    std::vector<std::vector<double>> expected;
  } cases[] = {
      {3, 2, {{1, 3}, {2, 4}, {0, 0}}},          {2, 3, {{1, 3, 0}, {2, 4, 0}}}, {1, 1, {{1}}},
      {3, 3, {{1, 3, 0}, {2, 4, 0}, {0, 0, 0}}}, {2, 2, {{1, 3}, {2, 4}}},
  };
  for (const auto& c : cases) {
    TMatrix m = MatrixUnit_testFromRows({{1, 3}, {2, 4}});
    // The array holds 1, 2, 3, 4. Growing to three rows must move the 3 at (0, 1) from index 2 to
    // index 3, and the new elements must read 0.
    m.SetSize(c.rows, c.cols);
    ExpectRows(m, c.expected);
  }
}

TEST(TMatrix, SetSizeZeroedClearsEveryElement) {
  // Same rows, same size, fewer and more elements: all zeros, whatever the
  // storage held before.
  for (const auto& [rows, cols] : {std::pair{2, 3}, {2, 2}, {1, 1}, {3, 3}, {0, 0}}) {
    TMatrix m = MatrixUnit_testFromRows({{1, 3}, {2, 4}});
    m.SetSizeZeroed(rows, cols);
    ExpectRows(m, std::vector<std::vector<double>>(rows, std::vector<double>(cols, 0.0)));
    // For 0 x 0, ExpectRows never reaches its column check, so the count is compared here.
    EXPECT_EQ(m.Cols(), cols);
  }
}

TEST(TMatrix, TransposeOfVectorsSquareAndRectangular) {
  TMatrix row = MatrixUnit_testFromRows({{1, 2, 3}});
  std::vector<double> before(row.GetData().begin(), row.GetData().end());
  // A row and a column vector have the same storage order, so only the dimensions may change.
  row.Transpose();
  EXPECT_EQ(row.Rows(), 3);
  EXPECT_EQ(row.Cols(), 1);
  EXPECT_EQ(std::vector<double>(row.GetData().begin(), row.GetData().end()), before);

  TMatrix sq = MatrixUnit_testFromRows({{1, 2}, {3, 4}});
  sq.Transpose();
  ExpectRows(sq, {{1, 3}, {2, 4}});

  TMatrix rect = MatrixUnit_testFromRows({{1, 2, 3}, {4, 5, 6}});
  rect.Transpose();
  ExpectRows(rect, {{1, 4}, {2, 5}, {3, 6}});
}

TEST(TMatrix, ElementWiseAndStructure) {
  TMatrix m = MatrixUnit_testFromRows({{1, -2, 3}, {-4, 5, -6}, {7, -8, 9}});
  TMatrix lower;
  lower.CopyFrom(m);
  lower.ClearUpperTriangle();
  ExpectRows(lower, {{1, 0, 0}, {-4, 5, 0}, {7, -8, 9}});
  TMatrix upper;
  upper.CopyFrom(m);
  upper.ClearLowerTriangle();
  ExpectRows(upper, {{1, -2, 3}, {0, 5, -6}, {0, 0, 9}});

  // The last two arguments are exclusive bounds: this takes rows 1 and 2 and columns 1 and 2.
  ExpectRows(*m.SubMatrix(1, 1, 3, 3), {{5, -6}, {-8, 9}});
  ExpectRows(*m.Minor(1, 0), {{-2, 3}, {-8, 9}});
  ExpectRows(*m.DiagonalVector(), {{1}, {5}, {9}});
  // Leaving out row 1 and column 0 gives the determinant -18 + 24 = 6; the odd index sum 1 + 0
  // turns the sign, so the cofactor is -6.
  EXPECT_DOUBLE_EQ(m.Cofactor(1, 0), -(-2 * 9 - 3 * -8));

  TMatrix big(4, 4);
  big.SetSubMatrix(*m.SubMatrix(0, 0, 2, 2), 2, 1);
  ExpectRows(big, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, -2, 0}, {0, -4, 5, 0}});

  TMatrix signs = MatrixUnit_testFromRows({{-0.0, -1.5, std::numeric_limits<double>::quiet_NaN()}});
  // Elements that are not >= 0 get negated. A NaN fails that comparison as -1.5 does, so it comes
  // out with its sign bit set.
  signs.Abs();
  EXPECT_TRUE(std::signbit(signs.GetValue(0, 0)));  // -0 is >= 0 and stays
  EXPECT_EQ(signs.GetValue(0, 1), 1.5);
  EXPECT_TRUE(std::isnan(signs.GetValue(0, 2)));
  EXPECT_TRUE(std::signbit(signs.GetValue(0, 2)));

  TMatrix a = MatrixUnit_testFromRows({{1, 2}, {3, 4}}), b = MatrixUnit_testFromRows({{10, 20}, {30, 40}});
  // Element (0, 0) runs 1 + 10 = 11, times 2 = 22, minus 10 = 12, negated -12.
  a.Add(b);
  a.Scale(2);
  a.Subtract(b);
  a.Negate();
  ExpectRows(a, {{-12, -24}, {-36, -48}});

  TMatrix id(3, 2);
  id.Fill(5);
  id.SetIdentity();
  ExpectRows(id, {{1, 0}, {0, 1}, {0, 0}});
}

TEST(TMatrix, Products) {
  TMatrix a = MatrixUnit_testFromRows({{1, 2, 3}, {4, 5, 6}});
  TMatrix b = MatrixUnit_testFromRows({{7, 8}, {9, 10}, {11, 12}});
  TMatrix p(5, 5);
  // The wrong size and the 99s show that MultiplyTo resizes its target and does not add to what it
  // held.
  p.Fill(99);
  a.MultiplyTo(b, p);
  ExpectRows(p, {{58, 64}, {139, 154}});

  TMatrix bt = MatrixUnit_testFromRows({{7, 9, 11}, {8, 10, 12}});
  TMatrix q;
  // bt is b transposed, so multiplying by its transpose must give the same product as above.
  a.MultiplyTransposedTo(bt, q);
  ExpectRows(q, {{58, 64}, {139, 154}});

  a.Multiply(b);
  ExpectRows(a, {{58, 64}, {139, 154}});
}

TEST(TMatrix, DeterminantClosedFormsAndLargeSizes) {
  EXPECT_EQ(MatrixUnit_testFromRows({{3}}).Determinant(), 3.0);
  EXPECT_EQ(MatrixUnit_testFromRows({{1, 2}, {3, 4}}).Determinant(), -2.0);
  // 24 and 23 as numpy.linalg.det gives them.
  EXPECT_EQ(MatrixUnit_testFromRows({{2, -1, 0}, {1, 3, 2}, {0, 1, 4}}).Determinant(), 24.0);
  EXPECT_EQ(MatrixUnit_testFromRows({{1, 2, 0, 1}, {0, 3, 1, 2}, {2, 0, 1, 0}, {1, 1, 1, 4}}).Determinant(), 23.0);
  EXPECT_NEAR(Fixed6x6().Determinant(), -6102.0, 1e-9);

  // Beyond 4 x 4 the value must equal the cofactor expansion along the first
  // column (whose minors use the closed forms).
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  TMatrix r(5, 5);
  for (double& e : r.GetData()) e = u(rng);
  double expansion = 0;
  // Cofactor already carries the alternating sign, so the terms are simply added.
  for (int32_t i = 0; i < 5; ++i) expansion += r.GetValue(i, 0) * r.Cofactor(i, 0);
  EXPECT_NEAR(r.Determinant(), expansion, 1e-13);

  // A permuted triangular matrix: 12 x 12 with determinant -12! used to take
  // minutes by cofactor expansion.
  TMatrix t(12, 12);
  for (int32_t i = 0; i < 12; ++i)
    for (int32_t j = i; j < 12; ++j) t.SetValue(i, j, i == j ? i + 1.0 : 0.5);
  TMatrix swapped(12, 12);
  // Swapping the first two rows turns the sign of 12! and puts t(1, 0) = 0 in the top left corner,
  // so elimination cannot start without a row exchange.
  for (int32_t j = 0; j < 12; ++j)
    for (int32_t i = 0; i < 12; ++i) swapped.SetValue(i == 0 ? 1 : i == 1 ? 0 : i, j, t.GetValue(i, j));
  auto start = std::chrono::steady_clock::now();
  EXPECT_NEAR(swapped.Determinant(), -479001600.0, 1e-6);
  // Expansion down to 4 x 4 would need 12! / 4! = 19958400 small determinants; elimination needs a
  // few hundred multiplications.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

  TMatrix dependent = Fixed6x6();
  for (int32_t c = 0; c < 6; ++c) dependent.SetValue(4, c, 0);
  EXPECT_EQ(dependent.Determinant(), 0.0);
}

TEST(TMatrix, InvertReportsFailuresAndLeavesTheMatrix) {
  struct Case {
    TMatrix m;
    const char* message;
  } cases[] = {
      {MatrixUnit_testFromRows({{0}}), "Div by zero in TMatrix.inv()"},
      {TMatrix(2, 3), "Div non-square matrix"},
      {TMatrix(0, 0), "Div by zero in TMatrix.inv()"},
      {MatrixUnit_testFromRows({{1, 2}, {2, 4}}), "Div by zero in TMatrix.inv()"},
      {MatrixUnit_testFromRows({{1, 2, 3}, {2, 4, 6}, {0, 1, 1}}), "Div by zero in TMatrix.inv()"},
      {TMatrix(7, 7), "Div by zero in TMatrix.inv()"},
  };
  for (auto& c : cases) {
    TMatrix before;
    before.CopyFrom(c.m);
    try {
      // Invert works in place, hence the copy taken first. ADD_FAILURE reports a missing exception
      // without ending the test, so the comparison after the catch still runs. The zero 2 x 3 case
      // shows that the shape is checked before singularity.
      c.m.Invert();
      ADD_FAILURE() << c.message;
    } catch (const EZeroDivide& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_TRUE(c.m.Equals(before));
  }
}

// From 5 x 5 up rounding in the elimination leaves a singular matrix with a
// tiny pivot instead of 0; Invert and Determinant must still answer as
// IsSingular does, not with elements near 1e15.
TEST(TMatrix, LargeSingularMatricesAgreeInEveryQuery) {
  // The middle row is -3 r0 - r1 - 3 r3 - 3 r4 of the others.
  TMatrix integers = MatrixUnit_testFromRows(
      {{-5, 9, -7, -1, -6}, {6, 5, 6, 3, -3}, {54, -65, 45, -3, -18}, {-6, 6, -9, 3, 4}, {-9, 5, -1, -2, 9}});
  TMatrix combined = Fixed6x6();
  for (int32_t c = 0; c < 6; ++c)
    combined.SetValue(5, c, 0.1 * combined.GetValue(0, c) + 0.3 * combined.GetValue(1, c));
  for (TMatrix* m : {&integers, &combined}) {
    SCOPED_TRACE(m->Rows());
    EXPECT_TRUE(m->IsSingular());
    // The comparison is exact: a matrix judged singular must yield 0 itself, not the small
    // remainder of the elimination.
    EXPECT_EQ(m->Determinant(), 0.0);
    TMatrix before;
    before.CopyFrom(*m);
    try {
      m->Invert();
      ADD_FAILURE() << "inverted";
    } catch (const EZeroDivide& e) {
      EXPECT_EQ(e.Message(), "Div by zero in TMatrix.inv()");
    }
    EXPECT_TRUE(m->Equals(before));
  }
}

TEST(TMatrix, InvertAtEverySize) {
  TMatrix tiny = MatrixUnit_testFromRows({{1e-150, 0}, {0, 1e-150}});  // determinant 1e-300
  tiny.Invert();
  // For elements of 1e150 a tolerance of 1e136 is a relative error of 1e-14.
  ExpectRows(tiny, {{1e150, 0}, {0, 1e150}}, 1e136);

  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int32_t n : {1, 2, 3, 4, 5, 8, 20}) {
    TMatrix a(n, n);
    for (double& e : a.GetData()) e = u(rng);
    // Moves the diagonal into the range 1 to 3, which for n = 1 already rules out a zero element.
    for (int32_t i = 0; i < n; ++i) a.SetValue(i, i, a.GetValue(i, i) + 2.0);
    TMatrix inv;
    inv.CopyFrom(a);
    inv.Invert();
    TMatrix p;
    a.MultiplyTo(inv, p);
    ExpectIdentity(p, 1e-12);
  }

  TMatrix m = Fixed6x6();
  m.Invert();
  EXPECT_NEAR(m.GetValue(0, 0), -1.1879711569977052, 1e-13);
  EXPECT_NEAR(m.GetValue(2, 5), 0.3500491642084562, 1e-13);
  EXPECT_NEAR(m.GetValue(5, 3), -0.49442805637495896, 1e-13);
}

TEST(TMatrix, Statistics) {
  TMatrix m = MatrixUnit_testFromRows({{1, 2, 3}, {2, 1, 0}, {4, 4, 1}, {0, 3, 5}});
  EXPECT_EQ(m.Sum(), 26.0);
  EXPECT_EQ(m.RowSum(2), 9.0);
  EXPECT_EQ(m.ColSum(1), 10.0);
  EXPECT_NEAR(m.Mean(), 26.0 / 12.0, 1e-15);
  // RowMeans returns a column vector with one element per row, ColMeans a row vector with one per
  // column.
  ExpectRows(*m.RowMeans(), {{2}, {1}, {3}, {8.0 / 3.0}}, 1e-15);
  ExpectRows(*m.ColMeans(), {{1.75, 2.5, 2.25}}, 1e-15);
  // numpy.cov(m, rowvar=False), Debian python3-numpy 1.24.
  ExpectRows(*m.Covariance(),
             {{2.9166666666666665, 0.8333333333333333, -2.9166666666666665},
              {0.8333333333333333, 1.6666666666666665, 0.8333333333333333},
              {-2.9166666666666665, 0.8333333333333333, 4.916666666666666}},
             1e-14);

  // The column means are 2 and 3, the deviations (-1, 2) and (1, -2), which gives 2, -4 and 8 over
  // rows - 1 = 1.
  ExpectRows(*MatrixUnit_testFromRows({{1, 5}, {3, 1}}).Covariance(), {{2, -4}, {-4, 8}});  // divisor 1
  // A single row counts as four observations of one variable, like the column below: the mean is 3
  // and the squared deviations 4 + 1 + 0 + 9 make 14 over 3.
  ExpectRows(*MatrixUnit_testFromRows({{1, 2, 3, 6}}).Covariance(), {{14.0 / 3.0}}, 1e-14);
  ExpectRows(*MatrixUnit_testFromRows({{1}, {2}, {3}, {6}}).Covariance(), {{14.0 / 3.0}}, 1e-14);
  // One observation would divide by 0; the result must be 0, not NaN.
  ExpectRows(*MatrixUnit_testFromRows({{4}}).Covariance(), {{0}});

  // Unlike Mean of an empty matrix, which is 0, the mean of a row without elements is NaN.
  EXPECT_TRUE(std::isnan(TMatrix(2, 0).RowMeans()->GetValue(0, 0)));
}

TEST(TMatrix, Predicates) {
  EXPECT_TRUE(TMatrix(2, 3).SameSize(MatrixUnit_testFromRows({{1, 2, 3}, {4, 5, 6}})));
  // 1e-15 is several times the spacing of doubles near 1, so the two values differ and Equals,
  // which has no tolerance, must see it.
  TMatrix one = MatrixUnit_testFromRows({{1}}), nearly = MatrixUnit_testFromRows({{1 + 1e-15}});
  EXPECT_FALSE(one.Equals(nearly));
  EXPECT_TRUE(one.Equals(MatrixUnit_testFromRows({{1}})));
  EXPECT_TRUE(MatrixUnit_testFromRows({{1, 2}, {2, 3}}).IsSymmetric());
  EXPECT_FALSE(MatrixUnit_testFromRows({{1, 2}, {2 + 1e-15, 3}}).IsSymmetric());

  TMatrix id(4, 4);
  id.SetIdentity();
  EXPECT_TRUE(id.IsOrthogonal());
  EXPECT_FALSE(id.IsSingular());
  id.SetValue(2, 2, 0);
  EXPECT_TRUE(id.IsSingular());

  TMatrix skew(3, 2);
  skew.SetValue(0, 0, 1);
  skew.SetValue(1, 1, 1);
  skew.SetValue(2, 1, -42);
  TMatrix before;
  before.CopyFrom(skew);
  EXPECT_FALSE(skew.IsOrthogonal());
  EXPECT_TRUE(skew.Equals(before));
}

// Rounding keeps Q Q^T of an orthogonal matrix a few ulps off the identity and
// the determinant of a singular matrix a few ulps off 0; the predicates must
// still answer as in exact arithmetic.
TEST(TMatrix, PredicatesTolerateRounding) {
  // A Householder reflection I - 2 v v^T / (v^T v).
  const double v[3] = {1, 2, 3};
  TMatrix h(3, 3);
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c) h.SetValue(r, c, (r == c ? 1.0 : 0.0) - 2.0 * v[r] * v[c] / 14.0);
  TMatrix p;
  h.MultiplyTransposedTo(h, p);
  TMatrix id(3, 3);
  id.SetIdentity();
  ASSERT_FALSE(p.Equals(id));  // the fixture shows the rounding
  EXPECT_TRUE(h.IsOrthogonal());

  TMatrix s = MatrixUnit_testFromRows({{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}, {0.7, 0.8, 0.9}});
  // Up to 4 x 4 the closed form may leave a rounding remainder here while IsSingular answers true,
  // so a test for Determinant() == 0 does not replace IsSingular.
  ASSERT_NE(s.Determinant(), 0.0);
  EXPECT_TRUE(s.IsSingular());
  TMatrix wide = Fixed6x6();
  for (int32_t c = 0; c < 6; ++c) wide.SetValue(5, c, 0.1 * wide.GetValue(0, c) + 0.3 * wide.GetValue(1, c));
  EXPECT_TRUE(wide.IsSingular());

  // The determinant is 1e-300, so IsSingular has to judge it relative to the size of the elements.
  EXPECT_FALSE(MatrixUnit_testFromRows({{1e-150, 0}, {0, 1e-150}}).IsSingular());  // small but well-conditioned
  EXPECT_FALSE(Fixed6x6().IsSingular());
  EXPECT_TRUE(TMatrix(2, 3).IsSingular());
}

TEST(TMatrix, ToTextPadsEveryFieldToTheWidestElement) {
  std::string s = "old";
  MatrixUnit_testFromRows({{1, 22.5}}).ToText(s);
  // The widest element, 22.5, sets a field width of 4 for the whole matrix. Each field is followed
  // by a space and each row by a carriage return; the old text is replaced.
  EXPECT_EQ(s, "1    22.5 \r");
  MatrixUnit_testFromRows({{-1.5e-6}, {3}}).ToText(s);
  EXPECT_EQ(s, "-1.5E-6 \r3       \r");
}

}  // namespace
