// Frames from axes and directions, matrix repair and the matrix text.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "model/core/ijUtilUnit.h"

namespace {

// The tolerance applies to each component on its own, not to the distance between the vectors.
void ExpectVector(const TVector3f& got, const TVector3f& want, float tol = 1e-6f) {
  EXPECT_NEAR(got.X, want.X, tol);
  EXPECT_NEAR(got.Y, want.Y, tol);
  EXPECT_NEAR(got.Z, want.Z, tol);
}

// A tolerance of 0 asks for equal elements, which some callers use to compare two ways of building
// one matrix.
void ExpectMatrixNear(const TMatrix4x4f& a, const TMatrix4x4f& b, float tol = 1e-6f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[r][c], b[r][c], tol) << "element " << r << ", " << c;
}

TEST(MatrixText, ExactFormAndRoundTrip) {
  std::string s;
  MatrixToString(IdentityMatrix4x4f, s);
  EXPECT_EQ(s, "1; 0; 0; 0; 0; 1; 0; 0; 0; 0; 1; 0; 0; 0; 0; 1;");
  // The offset is the fourth number: the text runs row by row, and the translation stands in the
  // last column.
  MatrixToString(MakeTranslationMatrix(12.5f, 0, 0), s);
  EXPECT_EQ(s, "1; 0; 0; 12.5; 0; 1; 0; 0; 0; 0; 1; 0; 0; 0; 0; 1;");

  // Any single-precision matrix comes back bit for bit.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-1000, 1000);
  for (int k = 0; k < 50; ++k) {
    TMatrix4x4f m;
    // The factor runs from 1e-4 to 1e4 as k goes round, so both small and large magnitudes pass
    // through the text.
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = value(rng) * std::pow(10.0f, static_cast<float>(k % 9 - 4));
    MatrixToString(m, s);
    TMatrix4x4f back{};
    ASSERT_TRUE(StringToMatrix(s, back)) << s;
    for (int i = 0; i < 16; ++i) ASSERT_EQ(back[i / 4][i % 4], m[i / 4][i % 4]) << s;
  }
}

TEST(MatrixText, ReadingVariantsAndFailures) {
  struct Case {
    const char* text;
    bool ok;
    // The fourth and the last number of the text: one is read early, the other only when all
    // sixteen are there.
    float m03, m33;
  } cases[] = {
      {"1; 0; 0; 0; 0; 1; 0; 0; 0; 0; 1; 0; 0; 0; 0; 1;", true, 0, 1},
      {"1; 0; 0; 0; 0; 1; 0; 0; 0; 0; 1; 0; 0; 0; 0; 1", true, 0, 1},  // no final ";"
      {"1;0;0;2,5;0;1;0;0;0;0;1;0;0;0;0;3;junk", true, 2.5f, 3},       // comma, trailing text
      {"  1 ; 0 ;0; -4e1 ;0;1;0;0;0;0;1;0;0;0;0; 1 ;", true, -40, 1},  // blanks
      {"1; 0; 0; 7; 0; 1; 0; 0; 0; 0; 1; 0; 0; 0; 0;", false, 7, 9},   // fifteen numbers
      {"1; 0; 0; 7; 0; 1; 0; x; 0; 0; 1; 0; 0; 0; 0; 1;", false, 7, 9},
      {"", false, 9, 9},
  };
  for (const Case& c : cases) {
    TMatrix4x4f m;
    // Filling with 9 shows which elements were written. After fifteen numbers m[0][3] is 7 but
    // m[3][3] is still 9.
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = 9;
    EXPECT_EQ(StringToMatrix(c.text, m), c.ok) << c.text;
    EXPECT_EQ(m[0][3], c.m03) << "elements read before a failure stay: " << c.text;
    EXPECT_EQ(m[3][3], c.m33) << c.text;
  }
  TVector3f v{9, 9, 9};
  EXPECT_TRUE(StringToVector(" 1 ;2,5; -3", v));
  ExpectVector(v, {1, 2.5f, -3});
  // Two numbers are too few, yet X and Y are already overwritten while Z keeps the -3 of the call
  // before. Callers that need the old value after a failure must keep a copy.
  EXPECT_FALSE(StringToVector("4;5", v));
  ExpectVector(v, {4, 5, -3});
}

TEST(Frames, FromAxesAndInverse) {
  // The axes are a quarter turn about Z. The point (1, 2, 3) goes to o + 1x + 2y + 3z, which is
  // (1, -1, 8).
  const TVector3f x{0, 1, 0}, y{-1, 0, 0}, z{0, 0, 1}, o{3, -2, 5};
  TMatrix4x4f m, inv, inv2;
  MatrixFromAxes(x, y, z, m, inv, o);
  ExpectVector(PointTransform4x4f({1, 2, 3}, m), {3 - 2, -2 + 1, 5 + 3});
  ExpectVector(PointTransform4x4f(o, inv), {0, 0, 0});
  ExpectVector(PointTransform4x4f(VectorAdd3f(o, y), inv), {0, 1, 0});
  ExpectMatrixNear(MatrixMultiply4x4f(m, inv), IdentityMatrix4x4f);
  InverseMatrixFromAxes(x, y, z, inv2, o);
  ExpectMatrixNear(inv2, inv, 0);

  TMatrix4x4d md, invd;
  MatrixFromAxes4x4d({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, md, invd, {3, -2, 5});
  // The axes are the columns, so row 0, column 1 holds y.X = -1. The inverse has them as rows,
  // with the negated dot product of axis and origin in the last column: for y that is -(-3) = 3.
  EXPECT_EQ(md[0][1], -1.0);
  EXPECT_EQ(invd[1][3], 3.0);
}

TEST(Frames, MakeFrameMatricesIsARigidPair) {
  const double c = std::cos(0.3), s = std::sin(0.3);
  const TVector3d x{c, s, 0}, y{-s, c, 0}, z{0, 0, 1}, o{3, -2, 5};
  TMatrix4x4d m, inv;
  MakeFrameMatrices4x4d(x, y, z, m, inv, o);
  const TVector3d p = PointTransform4x4d({1, 2, 3}, m);
  EXPECT_NEAR(p.X, 3 + c - 2 * s, 1e-15);
  EXPECT_NEAR(p.Y, -2 + s + 2 * c, 1e-15);
  EXPECT_NEAR(p.Z, 8, 1e-15);
  // Going there and back adds the rounding of two transforms, hence the wider tolerance.
  const TVector3d back = PointTransform4x4d(p, inv);
  EXPECT_NEAR(back.X, 1, 1e-14);
  EXPECT_NEAR(back.Y, 2, 1e-14);
  EXPECT_NEAR(back.Z, 3, 1e-14);
  EXPECT_EQ(inv[3][3], 1.0);
}

TEST(SolveLinear2x2d, PivotsOnTheLargerEntries) {
  struct TCase {
    double A[2][2];
    TVector2d B, X;
  };
  // A zero leading entry needs the row exchange; the last system is badly
  // scaled in its first row.
  const TCase cases[] = {{{{2, 1}, {1, 3}}, {5, 10}, {1, 3}},
                         {{{0, 2}, {3, 1}}, {4, 5}, {1, 2}},
                         {{{1e-12, 1}, {1, 1}}, {1, 2}, {1.000000000001, 0.999999999999}}};
  for (const TCase& c : cases) {
    TVector2d x;
    SolveLinear2x2d(c.A, c.B, x);
    EXPECT_NEAR(x.X, c.X.X, 1e-12);
    EXPECT_NEAR(x.Y, c.X.Y, 1e-12);
  }
  TVector2d x;
  SolveLinear2x2d({{1, 2}, {2, 4}}, {1, 1}, x);  // singular: not tested, not finite
  // The second row is twice the first, so elimination leaves a zero to divide by. No error is
  // raised, and a caller whose system may be singular has to check the result itself.
  EXPECT_FALSE(std::isfinite(x.X) && std::isfinite(x.Y));
}

TEST(Frames, FromDirectionAndThreeAxes) {
  TMatrix4x4f m, inv;
  // The frame's Y axis takes the given direction, and its length 5 drops out. X stays, and Z
  // becomes (0, -1, 0), which keeps the frame right-handed.
  FrameMatricesFromDirection({0, 0, 5}, {1, 2, 3}, m, inv);
  ExpectVector(VectorRotate4x4f({1, 0, 0}, m), {1, 0, 0});
  ExpectVector(VectorRotate4x4f({0, 1, 0}, m), {0, 0, 1});
  ExpectVector(VectorRotate4x4f({0, 0, 1}, m), {0, -1, 0});
  ExpectMatrixNear(MatrixMultiply4x4f(m, inv), IdentityMatrix4x4f);
  TMatrix4x4f only;
  FrameMatrixFromDirection({0, 0, 5}, {1, 2, 3}, only);
  ExpectMatrixNear(only, m, 0);

  // The directions are one along an axis, one of length 13 and one much shorter than 1, since the
  // length must not matter.
  for (TVector3f a : {TVector3f{0, 0, 1}, TVector3f{3, -4, 12}, TVector3f{0.1f, 0.1f, 0}}) {
    TVector3f b, c, d;
    ThreeAxesAround(a, b, c, d);
    TVector3f u = VectorNormalize3f(a);
    for (const TVector3f& w : {b, c, d}) {
      EXPECT_NEAR(VectorLength3f(w), 1.0f, 1e-6f);
      EXPECT_NEAR(VectorDot3f(w, u), 0.0f, 1e-6f);
    }
    // The cosine of 120 degrees is -0.5, so the three axes are spread evenly around the direction.
    EXPECT_NEAR(VectorDot3f(b, c), -0.5f, 1e-6f);
    EXPECT_NEAR(VectorDot3f(c, d), -0.5f, 1e-6f);
    EXPECT_NEAR(VectorDot3f(d, b), -0.5f, 1e-6f);
  }
}

TEST(OrthonormalizeMatrix, ModesKeepTheirAxisAndTheTranslation) {
  TMatrix4x4f rot =
      MatrixMultiply4x4f(MakeTranslationMatrix(4, 5, 6), AxisAngleMatrix4x4f(VectorNormalize3f({1, 2, 3}), 0.7f));
  // A matrix that is already orthonormal must come back unchanged in every one of these modes.
  for (int mode : {0, 1, 2, 5}) {
    TMatrix4x4f m = rot;
    OrthonormalizeMatrix(m, mode);
    ExpectMatrixNear(m, rot, 1e-6f);
  }
  // Scaled and sheared: the scale goes, the kept axis keeps its direction.
  TMatrix4x4f bent = rot;
  for (int r = 0; r < 3; ++r) {
    bent[r][0] *= 2;
    bent[r][2] *= 3;
    // Column 0 is already doubled here, so column 1 gains 0.2 of the original axis and is no
    // longer at right angles to it.
    bent[r][1] += 0.1f * bent[r][0];
  }
  auto column = [](const TMatrix4x4f& m, int c) { return TVector3f{m[0][c], m[1][c], m[2][c]}; };
  for (int mode : {0, 1, 2}) {
    TMatrix4x4f m = bent;
    OrthonormalizeMatrix(m, mode);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(VectorLength3f(column(m, i)), 1.0f, 1e-6f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(VectorDot3f(column(m, i), column(m, (i + 1) % 3)), 0.0f, 1e-6f);
    // Mode 0 keeps the direction of column 2, modes 1 and 2 that of column 0. The other columns
    // may turn to become perpendicular.
    int kept = mode == 0 ? 2 : 0;
    ExpectVector(column(m, kept), VectorNormalize3f(column(bent, kept)));
    ExpectVector(column(m, 3), {4, 5, 6});
    EXPECT_EQ(m[3][3], 1.0f);
  }
  EXPECT_TRUE(IsIdentityMatrix(IdentityMatrix4x4f));
  // Even an offset of 1e-5 is enough for a matrix not to count as the identity.
  EXPECT_FALSE(IsIdentityMatrix(MakeTranslationMatrixV({0, 0, 1e-5f})));
}

}  // namespace
