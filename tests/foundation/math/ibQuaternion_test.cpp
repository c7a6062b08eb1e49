#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/math/VectorExpect.h"
#include "foundation/math/ibQuaternion.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

::testing::AssertionResult QuatNear(const TQuaternion& got, const TQuaternion& want, double tol = 1e-6) {
  TVector4f g{got.X, got.Y, got.Z, got.W}, w{want.X, want.Y, want.Z, want.W};
  return VectorNear(g, w, tol, 4);
}

// Q and -Q are the same rotation.
::testing::AssertionResult SameRotation(const TQuaternion& got, const TQuaternion& want, double tol = 1e-6) {
  if (QuatNear(got, want, tol)) return ::testing::AssertionSuccess();
  return QuatNear(got, QuaternionScale(want, -1), tol);
}

TEST(Quaternion, UnnormalisableInputGivesTheIdentity) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const TQuaternion identity{0, 0, 0, 1};
  for (TQuaternion q : {TQuaternion{0, 0, 0, 0}, TQuaternion{1e-11f, 0, 0, 0}, TQuaternion{nan, 0, 0, 1}})
    EXPECT_TRUE(QuatNear(QuaternionNormalize(q), identity, 0));
  EXPECT_TRUE(QuatNear(QuaternionLerp({0, 0, 1, 0}, {0, 0, -1, 0}, 0.5f), identity, 0));
  TQuaternion q;
  MatrixToQuaternion4x4f(TMatrix4x4f{}, /*transpose=*/false, q);  // no rotation at all
  EXPECT_TRUE(QuatNear(q, identity, 0));
  MatrixToQuaternion4x4f(IdentityMatrix4x4f, /*transpose=*/true, q);
  EXPECT_TRUE(QuatNear(q, identity, 0));
  EXPECT_TRUE(QuatNear(QuaternionNormalize({0, 3, 0, 4}), {0, 0.6f, 0, 0.8f}));
  EXPECT_FLOAT_EQ(QuaternionLength({1, 2, 2, 4}), 5);
}

TEST(Quaternion, HamiltonProduct) {
  const TQuaternion q{0.1f, -0.5f, 0.3f, 0.8f};
  EXPECT_TRUE(QuatNear(QuaternionMultiply({0, 0, 0, 1}, q), q, 0));
  const float sqr = 0.01f + 0.25f + 0.09f + 0.64f;
  EXPECT_TRUE(QuatNear(QuaternionMultiply(q, {-q.X, -q.Y, -q.Z, q.W}), {0, 0, 0, sqr}));
  // Two quarter turns about Z make a half turn.
  TQuaternion z90 = QuaternionFromAxisAngle({0, 0, 1}, kPi / 2);
  EXPECT_TRUE(QuatNear(QuaternionMultiply(z90, z90), {0, 0, 1, 0}));
  EXPECT_TRUE(QuatNear(QuaternionAdd(q, q), QuaternionScale(q, 2), 0));
}

TEST(Quaternion, Interpolation) {
  const TQuaternion q = QuaternionNormalize({0.1f, -0.5f, 0.3f, 0.8f});
  EXPECT_TRUE(QuatNear(QuaternionSlerp(q, q, 0.5f), q));
  EXPECT_TRUE(SameRotation(QuaternionSlerp(q, QuaternionScale(q, -1), 0.5f), q));
  const TQuaternion identity{0, 0, 0, 1};
  const TQuaternion z90 = QuaternionFromAxisAngle({0, 0, 1}, kPi / 2);
  EXPECT_TRUE(QuatNear(QuaternionSlerp(identity, z90, 0.5f), QuaternionFromAxisAngle({0, 0, 1}, kPi / 4)));
  EXPECT_TRUE(QuatNear(QuaternionSlerp(identity, z90, 0), identity));
  EXPECT_TRUE(QuatNear(QuaternionSlerp(identity, z90, 1), z90));
  // Less than 0.3 rad apart: the normalised linear blend.
  const TQuaternion z10 = QuaternionFromAxisAngle({0, 0, 1}, 0.2f);
  EXPECT_TRUE(QuatNear(QuaternionSlerp(identity, z10, 0.5f), QuaternionLerp(identity, z10, 0.5f), 0));
}

TEST(Quaternion, FromVectorsCarriesAOntoB) {
  const float h = std::sqrt(0.5f);
  EXPECT_TRUE(QuatNear(QuaternionFromVectors({1, 0, 0}, {0, 1, 0}), {0, 0, h, h}));
  EXPECT_TRUE(QuatNear(QuaternionFromVectors({1, 2, 3}, {2, 4, 6}), {0, 0, 0, 1}, 0));
  struct Case {
    TVector3f a, b;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}},  {{1, 2, 3}, {-3, 0.5f, 2}}, {{0, 0, 1}, {0, 0.1f, -1}},
      {{1, 0, 0}, {-1, 0, 0}},  // opposite along X: the axis must not be X itself
      {{0, 3, 0}, {0, -1, 0}}, {{1, 1, 1}, {-2, -2, -2}},  {{0, 0, 0}, {0, 1, 0}},  // zero counts as X
  };
  for (const auto& c : cases) {
    TQuaternion q = QuaternionFromVectors(c.a, c.b);
    EXPECT_NEAR(QuaternionLength(q), 1, 1e-6);
    TMatrix4x4f m;
    QuaternionToMatrix4x4f(q, /*transpose=*/false, m);
    EXPECT_TRUE(Near3(PointTransform4x4f(VectorNormalize3f(c.a), m), VectorNormalize3f(c.b), 1e-5))
        << c.a.X << " " << c.a.Y << " " << c.a.Z;
  }
  EXPECT_TRUE(QuatNear(QuaternionFromVectors({1, 0, 0}, {-1, 0, 0}), {0, 1, 0, 0}));
  // Opposite directions across X keep the half turn about X that callers
  // have always had.
  EXPECT_TRUE(QuatNear(QuaternionFromVectors({0, 3, 0}, {0, -1, 0}), {1, 0, 0, 0}, 0));
  EXPECT_TRUE(QuatNear(QuaternionFromVectors({0, 0, 1}, {0, 0, -2}), {1, 0, 0, 0}, 0));
  EXPECT_TRUE(QuatNear(QuaternionFromVectors({0, 1, 1}, {0, -1, -1}), {1, 0, 0, 0}, 0));
}

TEST(Quaternion, MatrixConventionsAndRoundTrips) {
  // With Transpose the matrix is the axis-angle one (minus the angle on
  // column vectors); without it the usual rotation by plus the angle.
  const TVector3f axis = VectorNormalize3f({1, -2, 0.5f});
  const float angle = 0.9f;
  TMatrix4x4f plain, transposed;
  QuaternionToMatrix4x4f(QuaternionFromAxisAngle(axis, angle), /*transpose=*/false, plain);
  QuaternionToMatrix4x4f(QuaternionFromAxisAngle(axis, angle), /*transpose=*/true, transposed);
  TMatrix4x4f axisAngle = AxisAngleMatrix4x4f(axis, angle);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(VectorNear(transposed[i], axisAngle[i], 1e-6, 4)) << "row " << i;
  QuaternionToMatrix4x4f(QuaternionFromAxisAngle({0, 0, 1}, kPi / 2), /*transpose=*/false, plain);
  EXPECT_TRUE(Near3(PointTransform4x4f({1, 0, 0}, plain), {0, 1, 0}));

  // Each branch of the matrix-to-quaternion conversion: a small angle (trace
  // branch) and half-turn-like rotations led by X, Y or Z.
  const TQuaternion cases[] = {
      QuaternionFromAxisAngle(axis, 0.3f),
      QuaternionFromAxisAngle(VectorNormalize3f({1, 0.2f, 0.1f}), 3.0f),
      QuaternionFromAxisAngle(VectorNormalize3f({0.1f, 1, 0.3f}), 2.8f),
      QuaternionFromAxisAngle(VectorNormalize3f({0.2f, -0.1f, 1}), -3.1f),
      {0, 0, 0, 1},
  };
  for (const auto& q : cases) {
    TMatrix4x4f m;
    QuaternionToMatrix4x4f(q, /*transpose=*/false, m);
    TQuaternion back;
    MatrixToQuaternion4x4f(m, /*transpose=*/false, back);
    EXPECT_TRUE(SameRotation(back, q, 1e-5)) << q.X << " " << q.Y << " " << q.Z << " " << q.W;
    QuaternionToMatrix4x4f(q, /*transpose=*/true, m);
    MatrixToQuaternion4x4f(m, /*transpose=*/true, back);
    EXPECT_TRUE(SameRotation(back, q, 1e-5));
  }
}

}  // namespace
