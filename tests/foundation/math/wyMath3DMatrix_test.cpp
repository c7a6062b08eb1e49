/*
 * Exercises matrix builders, products, Euler and axis-angle conversions, inversion, flat arrays
 * and vector-to-vector rotations in single and double precision. Elements are addressed as
 * [row][column] and points are column vectors, so a translation sits in the last column. Float
 * results are often widened to double so that MatrixNear serves both precisions, while moved
 * points go through Near3. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/math/VectorExpect.h"
#include "foundation/math/wyMath3DUnit.h"

namespace {

constexpr double kMath3DMatrix_testPi = std::numbers::pi;

::testing::AssertionResult MatrixNear(const TMatrix4x4d& got, const TMatrix4x4d& want, double tol) {
  // Stops at the first mismatch in row order. The test is written as not (difference <= tol)
  // because a comparison with NaN is false: a NaN element fails here, whereas difference > tol
  // would let it pass.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::fabs(got[i][j] - want[i][j]) <= tol))
        return ::testing::AssertionFailure()
               << "element [" << i << "][" << j << "]: got " << got[i][j] << ", want " << want[i][j];
  return ::testing::AssertionSuccess();
}

TEST(Matrix, ProductAppliesTheRightFactorFirst) {
  // The Z builder takes sine and cosine, so (1, 0) is a quarter turn. The point (1, 0, 0) turns to
  // (0, 1, 0) and then shifts to (1, 1, 0); in the other order it would end at (0, 2, 0).
  TMatrix4x4f m = MatrixMultiply4x4f(TranslationMatrix4x4f(1, 0, 0), RotationMatrixZ4x4f(1, 0));
  EXPECT_TRUE(Near3(PointTransform4x4f({1, 0, 0}, m), {1, 1, 0}));
  EXPECT_TRUE(Near3(VectorRotate4x4f({1, 0, 0}, m), {0, 1, 0}));  // the translation is ignored

  // The fourth row takes no part in moving a point.
  TMatrix4x4f a = EulerToMatrix4x4f(0.3, -0.2, 1.1);
  a[0].W = 4;
  a[2].W = -1;
  TMatrix4x4f b = a;
  // With this row a homogeneous divide would use w = z = 3 for the point (1, 2, 3), and the zero
  // tolerance below would expose it.
  b[3] = {0, 0, 1, 0};
  EXPECT_TRUE(Near3(PointTransform4x4f({1, 2, 3}, a), PointTransform4x4f({1, 2, 3}, b), 0));
}

// Single-axis and quaternion-style builders turn column vectors by +angle;
// the axis-angle builders by -angle.
TEST(Matrix, RotationSenseOfTheBuilders) {
  const double t = 0.7;
  const float s = static_cast<float>(std::sin(t)), c = static_cast<float>(std::cos(t));
  struct Case {
    TMatrix4x4f single;
    TVector3f axis, in, turned;  // `turned`: `in` turned by +t about `axis`
  } cases[] = {
      {RotationMatrixX4x4f(s, c), {1, 0, 0}, {0, 1, 0}, {0, c, s}},
      {RotationMatrixY4x4f(s, c), {0, 1, 0}, {0, 0, 1}, {s, 0, c}},
      {RotationMatrixZ4x4f(s, c), {0, 0, 1}, {1, 0, 0}, {c, s, 0}},
  };
  for (const auto& k : cases) {
    EXPECT_TRUE(Near3(PointTransform4x4f(k.in, k.single), k.turned));
    // The axis-angle matrix for -t has to equal the single-axis one for +t. Further down, the
    // matrix for +t is transposed, which inverts a rotation, and so reaches the same turned
    // vector.
    TMatrix4x4f aa = AxisAngleMatrix4x4f(k.axis, static_cast<float>(-t));
    EXPECT_TRUE(MatrixNear(Matrix4x4fTo4x4d(aa), Matrix4x4fTo4x4d(k.single), 1e-7));
    // A row vector v * M turns by +angle.
    TMatrix4x4f plus = AxisAngleMatrix4x4f(k.axis, static_cast<float>(t));
    MatrixTranspose4x4f(plus);
    EXPECT_TRUE(Near3(PointTransform4x4f(k.in, plus), k.turned));
  }
  EXPECT_TRUE(
      Near3(PointTransform4x4f({1, 0, 0}, AxisAngleMatrix4x4f({0, 0, 1}, kMath3DMatrix_testPi / 2)), {0, -1, 0}));
  TMatrix3x3f ry = RotationMatrixY3x3f(s, c), rz = RotationMatrixZ3x3f(s, c);
  EXPECT_TRUE(Near3(VectorTransform3x3f({0, 0, 1}, ry), {s, 0, c}));
  EXPECT_TRUE(Near3(VectorTransform3x3f({1, 0, 0}, rz), {c, s, 0}));
}

TEST(Matrix, AxisAngleDerivativeMatchesADifferenceQuotient) {
  const TVector3d axis = VectorNormalize3d({1, -2, 0.5});
  const double a = 0.9, h = 1e-6;
  TMatrix4x4d d = AxisAngleMatrixDerivative4x4d(axis, a);
  TMatrix4x4d p = AxisAngleMatrix4x4d(axis, a + h), m = AxisAngleMatrix4x4d(axis, a - h);
  TMatrix4x4d q;
  // Central difference: its own error is of the order of h squared, about 1e-12, and rounding
  // divided by 2h adds about 1e-10. Both stay well under the 1e-8 allowed; a much smaller h would
  // let rounding take over.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) q[i][j] = (p[i][j] - m[i][j]) / (2 * h);
  q[3][3] = 0;  // the derivative of the constant 1
  EXPECT_TRUE(MatrixNear(d, q, 1e-8));
}

TEST(Matrix, EulerAnglesRoundTrip) {
  // Y stays within plus or minus pi/2, X and Z within plus or minus pi. A triple beyond these
  // ranges builds the same matrix as one inside them, so it could not be recovered.
  struct Case {
    double x, y, z;
  } cases[] = {{0.1, 0.2, 0.3}, {-1.2, 0.7, 2.9}, {3.0, -1.5, -0.4}, {0, 0, 0}};
  for (const auto& c : cases) {
    double x, y, z;
    MatrixToEuler3x3d(EulerToMatrix3x3d(c.x, c.y, c.z), x, y, z);
    EXPECT_NEAR(x, c.x, 1e-12);
    EXPECT_NEAR(y, c.y, 1e-12);
    EXPECT_NEAR(z, c.z, 1e-12);
    float xf, yf, zf;
    MatrixToEuler4x4f(EulerToMatrix4x4f(c.x, c.y, c.z), xf, yf, zf);
    EXPECT_NEAR(xf, c.x, 1e-5);
    EXPECT_NEAR(yf, c.y, 1e-5);
    EXPECT_NEAR(zf, c.z, 1e-5);
  }
  // Gimbal lock: Z is given up, and the angles found rebuild the same matrix.
  TMatrix4x4d locked = EulerToMatrix4x4d(0.4, kMath3DMatrix_testPi / 2, 0.3);
  double x, y, z;
  // With Y at a quarter turn, X and Z turn about the same line and the matrix fixes only their
  // combination. X is therefore not compared with 0.4; the rebuilt matrix has to agree instead.
  MatrixToEuler4x4d(locked, x, y, z);
  EXPECT_EQ(z, 0);
  EXPECT_NEAR(y, kMath3DMatrix_testPi / 2, 1e-7);
  EXPECT_TRUE(MatrixNear(EulerToMatrix4x4d(x, y, z), locked, 1e-9));
}

TEST(Matrix, InversionAndSingularReport) {
  TMatrix4x4f rigid = MatrixMultiply4x4f(TranslationMatrix4x4f(3, -2, 7), EulerToMatrix4x4f(0.3, 1.0, -2.0));
  TMatrix4x4f inv = rigid;
  EXPECT_TRUE(MatrixInvert4x4f(inv));
  EXPECT_TRUE(MatrixNear(Matrix4x4fTo4x4d(MatrixMultiply4x4f(inv, rigid)), IdentityMatrix4x4d, 1e-6));

  TMatrix3x3f diag{{{2, 0, 0}, {0, 4, 0}, {0, 0, 5}}};
  EXPECT_TRUE(MatrixInvert3x3f(diag));
  EXPECT_TRUE(Near3(diag[0], {0.5f, 0, 0}, 0));
  EXPECT_TRUE(Near3(diag[1], {0, 0.25f, 0}, 0));
  EXPECT_TRUE(Near3(diag[2], {0, 0, 0.2f}, 0));

  // A zero pivot on the diagonal is exchanged with a lower row.
  TMatrix3x3d swap{{{0, 1, 0}, {1, 0, 0}, {0, 0, 2}}};
  EXPECT_TRUE(MatrixInvert3x3d(swap));
  EXPECT_TRUE(Near3(swap[0], {0, 1, 0}));
  EXPECT_TRUE(Near3(swap[2], {0, 0, 0.5}));

  // Singular input is reported; the zero matrix stops before any step and
  // leaves the identity of the right half in M.
  TMatrix4x4f zero{};
  // A false result does not mean the argument is untouched, so a caller that still needs the
  // matrix has to keep a copy.
  EXPECT_FALSE(MatrixInvert4x4f(zero));
  EXPECT_TRUE(MatrixNear(Matrix4x4fTo4x4d(zero), IdentityMatrix4x4d, 0));
  TMatrix3x3d rank2{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  EXPECT_FALSE(MatrixInvert3x3d(rank2));
  TMatrix4x4d flat = IdentityMatrix4x4d;
  flat[2][2] = 0;  // a projection: the last pivot stays zero
  EXPECT_FALSE(MatrixInvert4x4d(flat));
}

// Quarter turns about each axis with a translation, built in single
// precision (cos 90 is -4.4e-8 there, not 0): every inversion gives the exact
// rigid inverse, rotation transposed and translation -R^T t.
TEST(Matrix, QuarterTurnsInvertExactly) {
  const float t[3] = {100, 200, 30};
  for (int axis = 0; axis < 3; ++axis)
    for (int k = 0; k < 4; ++k) {
      const float angle = static_cast<float>(k * kMath3DMatrix_testPi / 2);
      const float s = std::sin(angle), c = std::cos(angle);
      // For odd k the near-zero cosine stands on the diagonal. Dividing by it as a pivot would
      // magnify its row some twenty million times and swamp the other digits, so these matrices
      // test the choice of pivot.
      const TMatrix4x4f turn = axis == 0   ? RotationMatrixX4x4f(s, c)
                               : axis == 1 ? RotationMatrixY4x4f(s, c)
                                           : RotationMatrixZ4x4f(s, c);
      const TMatrix4x4f rigid = MatrixMultiply4x4f(TranslationMatrix4x4f(t[0], t[1], t[2]), turn);
      // The expected inverse is formed without elimination. For a quarter turn about Z, R has the
      // rows (0, -1, 0), (1, 0, 0), (0, 0, 1) up to rounding; R^T t is (200, -100, 30), so the
      // last column becomes (-200, 100, -30).
      TMatrix4x4d expected = IdentityMatrix4x4d;
      for (int i = 0; i < 3; ++i) {
        double moved = 0;
        for (int j = 0; j < 3; ++j) {
          expected[i][j] = rigid[j][i];
          moved += double(rigid[j][i]) * rigid[j][3];
        }
        expected[i][3] = -moved;
      }
      SCOPED_TRACE(testing::Message() << "axis " << axis << ", " << 90 * k << " degrees");
      TMatrix4x4f f = rigid;
      ASSERT_TRUE(MatrixInvert4x4f(f));
      EXPECT_TRUE(MatrixNear(Matrix4x4fTo4x4d(f), expected, 1e-5));
      TMatrix4x4d d = Matrix4x4fTo4x4d(rigid);
      ASSERT_TRUE(MatrixInvert4x4d(d));
      EXPECT_TRUE(MatrixNear(d, expected, 1e-5));
      float nf[16];
      double nd[16];
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) nd[i * 4 + j] = nf[i * 4 + j] = rigid[i][j];
      ASSERT_TRUE(MatrixInvertNf(4, nf));
      ASSERT_TRUE(MatrixInvertNd(4, nd));
      TMatrix3x3f r3f;
      TMatrix3x3d r3d;
      // The last row is (0, 0, 0, 1), so the rotation block inverts on its own and must match the
      // upper left 3 x 3 of the full inverse.
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r3d[i][j] = r3f[i][j] = rigid[i][j];
      ASSERT_TRUE(MatrixInvert3x3f(r3f));
      ASSERT_TRUE(MatrixInvert3x3d(r3d));
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
          EXPECT_NEAR(nf[i * 4 + j], expected[i][j], 1e-5) << i << "," << j;
          EXPECT_NEAR(nd[i * 4 + j], expected[i][j], 1e-5) << i << "," << j;
          if (i < 3 && j < 3) {
            EXPECT_NEAR(r3f[i][j], expected[i][j], 1e-5) << i << "," << j;
            EXPECT_NEAR(r3d[i][j], expected[i][j], 1e-5) << i << "," << j;
          }
        }
    }
}

TEST(Matrix, GeneralArrays) {
  // 10 x 10 (beyond the stack work array): a lower bidiagonal matrix and its
  // inverse, checked through the product.
  const int n = 10;
  double m[n * n] = {};
  for (int i = 0; i < n; ++i) {
    m[i * n + i] = 2;
    // The first row has nothing left of its diagonal; without the condition its index would be -1.
    if (i > 0) m[i * n + i - 1] = 1;
  }
  double inv[n * n];
  std::copy(m, m + n * n, inv);
  ASSERT_TRUE(MatrixInvertNd(n, inv));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += m[i * n + k] * inv[k * n + j];
      EXPECT_NEAR(s, i == j ? 1 : 0, 1e-12) << i << "," << j;
    }

  float a[6] = {1, 2, 3, 4, 5, 6};  // 2 x 3
  float t[6];
  MatrixTransposeNf(2, 3, a, t);
  EXPECT_EQ(t[1], 4);
  EXPECT_EQ(t[4], 3);
  float r[4];
  MatrixMultiplyNf(2, 3, a, 2, t, r);  // A A^T
  // Products of the rows: 1 + 4 + 9 = 14, 4 + 10 + 18 = 32 and 16 + 25 + 36 = 77.
  EXPECT_EQ(r[0], 14);
  EXPECT_EQ(r[1], 32);
  EXPECT_EQ(r[3], 77);

  float wide[6] = {1, 2, 3, 4, 5, 6};  // 3 x 2: fewer columns than rows
  // This shape is turned down with a false result, and the first and last elements show no
  // reduction took place.
  EXPECT_FALSE(GaussJordanReduceNf(3, 2, wide));
  EXPECT_EQ(wide[0], 1);
  EXPECT_EQ(wide[5], 6);
}

TEST(Matrix, RotationBetweenVectors) {
  // Only direction counts, so parallel vectors of different length need no turn. A zero vector has
  // no direction and yields the identity too.
  EXPECT_TRUE(MatrixNear(Matrix4x4fTo4x4d(RotationBetweenVectors4x4f({1, 2, 3}, {2, 4, 6})), IdentityMatrix4x4d, 0));
  EXPECT_TRUE(MatrixNear(Matrix4x4fTo4x4d(RotationBetweenVectors4x4f({0, 0, 0}, {1, 0, 0})), IdentityMatrix4x4d, 0));

  TMatrix4x4f quarter = RotationBetweenVectors4x4f({1, 0, 0}, {0, 1, 0});
  TMatrix4x4d want{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  EXPECT_TRUE(MatrixNear(Matrix4x4fTo4x4d(quarter), want, 1e-7));
  TMatrix4x4f rows = quarter;
  MatrixTranspose4x4f(rows);  // the row vector A * M is B
  EXPECT_TRUE(Near3(PointTransform4x4f({1, 0, 0}, rows), {0, 1, 0}));

  // Opposite directions give a half turn (determinant +1), not a reflection.
  struct Opposite {
    TVector3d a, b;
  } opposite[] = {{{1, 0, 0}, {-1, 0, 0}}, {{1, 2, 3}, {-2, -4, -6}}, {{0, 0, 5}, {0, 0, -1}}};
  for (const auto& o : opposite) {
    TMatrix4x4d m = RotationBetweenVectors4x4d(o.a, o.b);
    TMatrix3x3d r = Matrix4x4dTo3x3d(m);
    EXPECT_NEAR(MatrixDeterminant3x3d(r), 1, 1e-12);
    // A half turn is a symmetric matrix, so rows and columns turn alike and no transpose is
    // needed, unlike for the quarter turn above.
    EXPECT_TRUE(Near3(VectorRotate4x4d(VectorNormalize3d(o.a), m), VectorNormalize3d(o.b)));
    TMatrix3x3d rt;
    MatrixTransposed3x3d(r, rt);
    EXPECT_TRUE(MatrixNear(Matrix3x3dTo4x4d(MatrixMultiply3x3d(r, rt)), IdentityMatrix4x4d, 1e-12));
  }

  // Nearly parallel vectors whose cosine rounds to just above 1.
  TVector3d a{-731.2715117751976, 694.8674738744653, 527.549237953228};
  TVector3d b{-2193.8145358154547, 2084.602421614266, 1582.6477137586664};
  // Guards the premise: unless the computed cosine exceeds 1, the checks below miss their case. An
  // arc cosine, or the root of 1 - c * c, gives NaN for such a value.
  ASSERT_GT(VectorDot3d(a, b) / (VectorLength3d(a) * VectorLength3d(b)), 1.0);
  TMatrix4x4d m = RotationBetweenVectors4x4d(a, b);
  EXPECT_FALSE(std::isnan(m[0][0]));
  EXPECT_TRUE(MatrixNear(m, IdentityMatrix4x4d, 1e-12));
}

TEST(Matrix, EqualityToleranceAndConversions) {
  TMatrix4x4f a = IdentityMatrix4x4f, b = a;
  b[1][2] = 1e-9f;
  EXPECT_TRUE(MatrixEquals4x4f(a, b));
  b[1][2] = 1e-7f;
  EXPECT_FALSE(MatrixEquals4x4f(a, b));

  TMatrix4x4f m = MatrixScale4x4f(IdentityMatrix4x4f, 2);
  EXPECT_EQ(m[3][3], 2);  // the last row is scaled too
  MatrixSetRow4x4f(1, {7, 8, 9}, m);
  EXPECT_EQ(m[1][0], 7);
  EXPECT_EQ(m[1][3], 0);
  TMatrix3x3d c{};
  MatrixSetColumn3x3d(2, {1, 2, 3}, c);
  EXPECT_EQ(c[1][2], 2);
  EXPECT_EQ(MatrixDeterminant3x3d({{{2, 0, 0}, {0, 3, 0}, {1, 0, 4}}}), 24);
  TMatrix4x4f t = TranslationMatrixY4x4f(5);
  EXPECT_TRUE(Near3(PointTransform4x4f({1, 1, 1}, t), {1, 6, 1}, 0));
  // The 2D point is taken to lie at Z = 0, which the translation raises to 3.
  EXPECT_TRUE(Near3(PointTransform2d4x4d({1, 2}, TranslationMatrix4x4d(0, 0, 3)), {1, 2, 3}, 0));
}

}  // namespace
