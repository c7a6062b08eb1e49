/*
 * Pins down the edge behaviour of the vector routines: fallbacks for vectors too short to have a
 * direction, tie-breaking, intermediate precision, and outputs that overwrite inputs. Expected
 * values are literals or the results of the value-returning twins, compared through Near2 and
 * Near3, with tolerance 0 where the result must be exact. The last test covers the class wrapper,
 * whose Assign accepts its own kind and throws for another.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "foundation/math/VectorExpect.h"
#include "foundation/math/wyMath3DUnit.h"
#include "platform/Exceptions.h"

namespace {

TEST(Vector, NormaliseFallsBackToXBelowTheThreshold) {
  // The cases bracket the single-precision threshold: a length of 5e-9 falls back to X and 2e-8 is
  // divided. The double versions below switch between 1e-15 and 1e-13.
  struct Case {
    TVector3f in, want;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}},       {{0, 1e-9f, 0}, {1, 0, 0}}, {{0, 0, -5e-9f}, {1, 0, 0}},
      {{0, 3, 4}, {0, 0.6f, 0.8f}}, {{0, 2e-8f, 0}, {0, 1, 0}},  // above the threshold: divided normally
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Near3(VectorNormalize3f(c.in), c.want)) << c.in.X << " " << c.in.Y << " " << c.in.Z;
    TVector3f r = c.in;
    SetVectorNormalize3f(r, r);  // the result may overwrite its input
    EXPECT_TRUE(Near3(r, c.want));
  }
  EXPECT_TRUE(Near3(VectorNormalize3d({0, 1e-15, 0}), {1, 0, 0}));
  EXPECT_TRUE(Near3(VectorNormalize3d({0, 1e-13, 0}), {0, 1, 0}));
  EXPECT_TRUE(Near2(VectorNormalize2f({0, 1e-9f}), {1, 0}));
  EXPECT_TRUE(Near2(Vector2dTo2f(VectorNormalize2d({0, 1e-15})), {1, 0}));
  EXPECT_TRUE(Near3(DirectionFromTo3f({2, 3, 4}, {2, 3, 4}), {1, 0, 0}));
  EXPECT_TRUE(Near3(DirectionFromTo3f({1, 1, 1}, {1, 1, 3}), {0, 0, 1}));
}

TEST(Vector, PerpendicularPicksTheLargestComponentLowerIndexFirst) {
  // Size is judged without sign: in (1, -3, 2) Y leads and the result is (0, -Z, Y) = (0, -2, -3).
  // A zero vector gives zero, so the result is not always usable as a direction.
  struct Case {
    TVector3f in, want;
  } cases[] = {
      {{1, 1, 1}, {-1, 1, 0}},  // tie: X keeps the lead
      {{0, 2, 2}, {0, -2, 2}},  // tie between Y and Z: Y keeps it
      {{0, 0, 5}, {5, 0, 0}},  {{1, -3, 2}, {0, -2, -3}}, {{0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    TVector3f p = VectorPerpendicular3f(c.in);
    EXPECT_TRUE(Near3(p, c.want, 0));
    EXPECT_EQ(VectorDot3f(p, c.in), 0.0f);
  }
  EXPECT_TRUE(Near2(VectorPerpendicular2f({2, 3}), {-3, 2}, 0));
}

TEST(Vector, ProductsAreFormedInDoublePrecision) {
  // In single precision 1e8 + 1 - 1e8 loses the 1.
  EXPECT_EQ(VectorDot3f({1e8f, 1, -1e8f}, {1, 1, 1}), 1.0f);
  EXPECT_EQ(VectorDot3f3d({1, 2, 3}, {0.5, 0.25, 1e-20}), 1.0 + 3e-20);
  EXPECT_TRUE(Near3(VectorCross3f({1, 0, 0}, {0, 1, 0}), {0, 0, 1}, 0));
  EXPECT_TRUE(Near3(VectorCross3f({0, 1, 0}, {1, 0, 0}), {0, 0, -1}, 0));
  // 3e20 squared is 9e40, beyond the single range of about 3.4e38, though the length itself fits.
  EXPECT_FLOAT_EQ(VectorLength3f({3e20f, 4e20f, 0}), 5e20f);  // the square overflows a single
  EXPECT_FLOAT_EQ(VectorDistance3f({1, 1, 1}, {4, 5, 1}), 5);
  EXPECT_TRUE(Near3(VectorMidpoint3f({3e38f, 0, 0}, {3e38f, 2, 0}), {3e38f, 1, 0}, 0));
}

TEST(Vector, SetRoutinesMayOverwriteTheirInput) {
  TVector3f a{1, 2, 3}, b{0.5f, 0.5f, 0.5f};
  TVector3f r = a;
  SetVectorSub3f(r, r, b);
  EXPECT_TRUE(Near3(r, VectorSub3f(a, b), 0));
  r = a;
  // Each component needs the other two of the input. The correct result is (-0.5, 1, -0.5); if X
  // were stored before Y is formed, Y would come out as 1.5 + 0.25 = 1.75.
  SetVectorCross3f(r, r, b);
  EXPECT_TRUE(Near3(r, VectorCross3f(a, b), 0));
  float d = 0;
  SetVectorDot3f(d, a, b);
  EXPECT_EQ(d, 3.0f);
  TVector3f x{1, 0, 0}, y{0, 1, 0};
  VectorSwap3f(x, y);
  EXPECT_TRUE(Near3(x, {0, 1, 0}, 0));
  EXPECT_TRUE(Near3(y, {1, 0, 0}, 0));
}

TEST(Vector, ProjectionAndRotation) {
  EXPECT_TRUE(Near3(VectorProjectOnto3f({0, 0, 0}, {1, 2, 3}), {0, 0, 0}, 0));
  // The first argument is the line projected onto. So short a one counts as zero and gives factor
  // 0, where the plain quotient would be 1e-5 / 1e-10 = 100000.
  EXPECT_EQ(VectorProjectionFactor3f({1e-5f, 0, 0}, {1, 0, 0}), 0.0f);  // |A|^2 = 1e-10
  EXPECT_TRUE(Near3(VectorProjectOnto3f({2, 0, 0}, {3, 4, 5}), {3, 0, 0}));
  EXPECT_FLOAT_EQ(VectorProjectionFactor3f({2, 0, 0}, {3, 4, 5}), 1.5f);
  const float half = static_cast<float>(std::numbers::pi / 2);
  EXPECT_TRUE(Near3(VectorRotateY3f({1, 0, 0}, half), {0, 0, -1}));
  EXPECT_TRUE(Near3(VectorRotateY3f({0, 0, 1}, half), {1, 0, 0}));
  EXPECT_TRUE(Near3(VectorRotateY3d({1, 0, 0}, std::numbers::pi / 2), {0, 0, -1}));
}

TEST(Vector, IndexedAccessFollowsXYZ) {
  TVector3f v{1, 2, 3};
  v[2] = 7;
  EXPECT_EQ(v.Z, 7);
  EXPECT_EQ(v[0] + v[1], 3);
  TVector4d w{1, 2, 3, 4};
  EXPECT_EQ(w[3], 4);
}

TEST(Vector3fClass, AssignCopiesVectorsAndRejectsForeignClasses) {
  TVector3fClass a, b;
  b.X = 0.1f;
  b.Y = -2.5f;
  b.Z = 1e30f;
  a.Assign(b);
  EXPECT_EQ(a.X, b.X);
  EXPECT_EQ(a.Y, b.Y);
  EXPECT_EQ(a.Z, b.Z);
  class TOther : public TPersistent {};
  TOther other;
  EXPECT_THROW(a.Assign(other), EConvertError);
  EXPECT_EQ(a.ClassName(), "TVector3fClass");
}

}  // namespace
