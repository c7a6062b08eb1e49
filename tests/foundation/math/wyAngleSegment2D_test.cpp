/*
 * Checks turning angles, spherical coordinates and three kinds of segment crossing against tables
 * of hand-worked cases. The crossing routines differ in what they accept: SegmentsIntersect2f
 * counts collinear overlap as a hit, while SegmentIntersect2d and its float counterpart do not.
 * Output arguments are preset to values that no result has, which shows whether a routine wrote
 * them.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "foundation/math/VectorExpect.h"
#include "foundation/math/wyAngleUnit.h"
#include "foundation/math/wySegment2DUnit.h"

namespace {

constexpr double kAngleSegment2DPi = std::numbers::pi;

TEST(Angle, TurningAngles) {
  struct Case {
    TVector2f a, b;
    double want;
  } cases[] = {
      {{1, 0}, {0, 1}, kAngleSegment2DPi / 2}, {{1, 0}, {0, -1}, 3 * kAngleSegment2DPi / 2},
      {{1, 0}, {-1, 0}, kAngleSegment2DPi},    {{1, 0}, {1, 0}, 0},
      {{0.6f, 0.8f}, {0.6f, 0.8f}, 0},  // the dot product rounds past 1
  };
  // The angle runs counterclockwise from a to b through the full circle, so (0, -1) seen from (1,
  // 0) is 3 pi / 2 and not pi / 2. For the equal vectors a dot product just above 1 must still
  // give 0, where a plain acos would return NaN.
  for (const auto& c : cases) EXPECT_NEAR(VectorAngle2f(c.a, c.b), c.want, 1e-6);
  // In 3-D the sense is that of VectorPerpendicular3f(A): (0, 1, 0) for X.
  EXPECT_NEAR(VectorAngle3f({1, 0, 0}, {0, 1, 0}), kAngleSegment2DPi / 2, 1e-6);
  EXPECT_NEAR(VectorAngle3f({1, 0, 0}, {0, -1, 0}), 3 * kAngleSegment2DPi / 2, 1e-6);
  EXPECT_NEAR(VectorAngle3f({1, 0, 0}, {0, 0, 1}), kAngleSegment2DPi / 2, 1e-6);
}

TEST(Angle, SphericalAngles) {
  // The azimuth comes first here and the polar angle second, while VectorToSpherical3f returns
  // them in the opposite order.
  EXPECT_TRUE(Near3(SphericalToVector3f(0, kAngleSegment2DPi / 2), {1, 0, 0}));
  EXPECT_TRUE(Near3(SphericalToVector3f(kAngleSegment2DPi / 2, kAngleSegment2DPi / 2), {0, 1, 0}));
  struct Case {
    TVector3f v;
    double polar, azimuth;
  } cases[] = {
      {{0, 1, 0}, kAngleSegment2DPi / 2, kAngleSegment2DPi / 2},
      {{0, 0, 1}, 0, 3 * kAngleSegment2DPi / 2},
      {{-1, 0, 0}, kAngleSegment2DPi / 2, kAngleSegment2DPi},
      {{1, -1, 0}, kAngleSegment2DPi / 2, 7 * kAngleSegment2DPi / 4},
      {{0, 0, 0}, kAngleSegment2DPi / 2, 0},
      {{0, -2, -2}, 3 * kAngleSegment2DPi / 4, 3 * kAngleSegment2DPi / 2},
  };
  // The polar angle is measured from +Z and the length does not matter: (0, -2, -2) has the cosine
  // -2 / sqrt(8), so 3 pi / 4. On the Z axis the azimuth is undefined by geometry and the routine
  // returns 3 pi / 2; the zero vector gives pi / 2 and 0.
  for (const auto& c : cases) {
    float polar, azimuth;
    VectorToSpherical3f(c.v, polar, azimuth);
    EXPECT_NEAR(polar, c.polar, 1e-6) << c.v.X << " " << c.v.Y << " " << c.v.Z;
    EXPECT_NEAR(azimuth, c.azimuth, 1e-6) << c.v.X << " " << c.v.Y << " " << c.v.Z;
  }
  // One azimuth in each quadrant, with a polar angle away from the poles, where the azimuth would
  // be lost.
  for (double az : {0.3, 2.0, 4.0, 6.0}) {  // and back
    float polar, azimuth;
    VectorToSpherical3f(SphericalToVector3f(az, 1.1), polar, azimuth);
    EXPECT_NEAR(azimuth, az, 1e-5);
    EXPECT_NEAR(polar, 1.1, 1e-5);
  }
}

TEST(Segment2D, Crossing) {
  struct Case {
    TVector2f p1, p2, p3, p4;
    bool want;
    const char* what;
  } cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true, "crossing diagonals"},
      {{0, 0}, {1, 0}, {2, 0}, {3, 0}, false, "collinear, apart"},
      {{0, 0}, {2, 0}, {1, 0}, {3, 0}, true, "collinear, overlapping"},
      {{0, 0}, {2, 0}, {1, 1}, {3, 1}, false, "parallel, 1 apart"},
      {{1, 5}, {1, 6}, {0, 0}, {2, 0}, false, "vertical segment above the other"},
      {{1, -1}, {1, 1}, {0, 0}, {2, 0}, true, "vertical segment crossing"},
      {{0, 0}, {1, 1}, {1, 1}, {2, 0}, true, "sharing an end point"},
      {{0, 0}, {1, 1}, {1.001f, 1.001f}, {2, 0}, false, "ends just apart"},
      {{0, 0}, {2, 0}, {3, -1}, {3, 1}, false, "the other's line beyond the end"},
      {{0, 0}, {0, 0}, {-1, -1}, {1, 1}, false, "a point"},
  };
  // Touching end points count as crossing, but a segment of no length does not, even when it lies
  // on the other one as in the last case.
  for (const auto& c : cases) {
    EXPECT_EQ(SegmentsIntersect2f(c.p1, c.p2, c.p3, c.p4), c.want) << c.what;
    EXPECT_EQ(SegmentsIntersect2f(c.p3, c.p4, c.p1, c.p2), c.want) << c.what << " (swapped)";
  }
  EXPECT_TRUE(PointProjectsInsideSegment2f({0, 0}, {2, 0}, {1, 5}));
  // The foot falls exactly on the end point (2, 0), which does not count as inside.
  EXPECT_FALSE(PointProjectsInsideSegment2f({0, 0}, {2, 0}, {2, 5}));
  EXPECT_FLOAT_EQ(PointLineSignedDistance2f({3, -2}, {0, 1}, {0, 1}), -3);
}

TEST(Segment2D, SegmentAgainstLine) {
  // Code 0 means no single crossing (parallel, or a segment without length), 1 a crossing within
  // the segment or its tolerance, and 2 a crossing of the line with the segment's extension. For 2
  // the point is still written, as (3, 3) for the segment ending at (2, 2).
  struct Case {
    TVector2f a, b, q, dir;
    float tol;
    int32_t code;
    TVector2f point;
  } cases[] = {
      {{0, 0}, {2, 0}, {1, -1}, {0, 1}, 0, 1, {1, 0}},
      {{0, 0}, {2, 0}, {1, -1}, {1, 0}, 0, 0, {7, 7}},  // parallel: Point untouched
      {{0, 0}, {2, 2}, {3, 0}, {0, 1}, 0.1f, 2, {3, 3}},
      {{0, 0}, {2, 2}, {2.1f, 0}, {0, 1}, 0.1f, 1, {2.1f, 2.1f}},  // within the tolerance
      {{0, 0}, {2, 0}, {5, -1}, {0, 1}, 0, 2, {5, 0}},             // axis-parallel, beyond
      {{0, 0}, {4, 2}, {0, 2}, {1, -1}, 0, 1, {4.0f / 3, 2.0f / 3}},
      {{0, 0}, {4, 2}, {0, 1}, {2, 1}, 0, 0, {7, 7}},  // parallel, sloped
      {{5, 5}, {5, 5}, {0, 0}, {1, 0}, 0, 0, {7, 7}},  // a point is not met
  };
  for (const auto& c : cases) {
    int32_t code = -1;
    TVector2f point{7, 7};
    SegmentLineIntersect2f(c.a, c.b, c.q, c.dir, code, c.tol, point);
    EXPECT_EQ(code, c.code) << c.a.X << "," << c.a.Y << " " << c.b.X << "," << c.b.Y;
    EXPECT_TRUE(Near2(point, c.point, 1e-6));
  }
}

}  // namespace

TEST(Segment2D, ParametricCrossing) {
  // t is the position along a-b, 0 at a and 1 at b, and it is stored even if the crossing then
  // misses c-d. For the crossing before A the solution is itself -1, since 1 + t = 0. The
  // tolerance widens the parameter range: (1, 0) lies at -1 on the segment (1, 1)-(1, 2), so a
  // tolerance of 1 admits it.
  struct Case {
    TVector2d a, b, c, d;
    double tol;
    bool want;
    double t;  // -1 where the routine gives up before computing it
    const char* what;
  } cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 0, true, 0.5, "crossing diagonals"},
      {{0, 0}, {0, 2}, {1, 0}, {1, 2}, 0, false, -1, "both vertical"},
      {{1, 1}, {1, 1}, {0, 0}, {2, 2}, 0, false, -1, "first is a point"},
      {{0, 0}, {2, 2}, {1, 1}, {1, 1}, 0, false, -1, "second is a point"},
      {{0, 0}, {2, 0}, {0, 1}, {2, 1}, 0, false, -1, "parallel"},
      {{0, 0}, {2, 0}, {1, 0}, {3, 0}, 0, false, -1, "collinear, overlapping"},
      {{1, 0}, {2, 0}, {0, -1}, {0, 1}, 0, false, -1, "crossing before A"},
      {{0, 0}, {1, 0}, {3, -1}, {3, 1}, 0, false, 3, "crossing beyond B"},
      {{0, 0}, {4, 0}, {1, 1}, {1, 2}, 0, false, 0.25, "outside the second segment"},
      {{0, 0}, {4, 0}, {1, 1}, {1, 2}, 1, true, 0.25, "within the widened range"},
      {{0, 0}, {2, 0}, {2, -1}, {2, 1}, 0, true, 1, "touching at B, second vertical"},
      {{0, -1}, {0, 1}, {-1, -1}, {1, 1}, 0, true, 0.5, "first vertical"},
      {{0, 0}, {1, 1}, {0, 0}, {1, -1}, 0, true, 0, "touching at A"},
  };
  for (const auto& c : cases) {
    double t = 7;
    EXPECT_EQ(SegmentIntersect2d(c.a, c.b, c.c, c.d, t, c.tol), c.want) << c.what;
    EXPECT_NEAR(t, c.t, 1e-12) << c.what;
    float tf = 7;
    // The coordinates are small whole numbers that float holds exactly, so both versions work on
    // the same input and must agree.
    const TVector2f af{float(c.a.X), float(c.a.Y)}, bf{float(c.b.X), float(c.b.Y)};
    const TVector2f cf{float(c.c.X), float(c.c.Y)}, df{float(c.d.X), float(c.d.Y)};
    EXPECT_EQ(SegmentIntersection2dF(af, bf, cf, df, tf, c.tol), c.want) << c.what;
    EXPECT_FLOAT_EQ(tf, float(c.t)) << c.what;
  }
}
