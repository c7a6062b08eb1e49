// The feature alignment's geometry: plane pairs made to coincide (one,
// two and three pairs), a line onto a line, and the axial slide and turn
// found back on a grooved cylinder by its contours.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "inspection/FeatureAlignUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuUtilUnitCore.h"

namespace {

constexpr double kAlignDeg = std::numbers::pi / 180.0;

TVector3f AlignAlong(const TMatrix4x4f& m, const TVector3f& v) { return VectorRotate4x4f(v, m); }

void ExpectAlignNear(const TVector3f& a, const TVector3f& b, double tolerance) {
  EXPECT_NEAR(a.X, b.X, tolerance);
  EXPECT_NEAR(a.Y, b.Y, tolerance);
  EXPECT_NEAR(a.Z, b.Z, tolerance);
}

// A rigid motion: a turn about an oblique axis and a shift.
TMatrix4x4f AlignTestMotion() {
  return MatrixMultiply4x4f(TranslationMatrix4x4f(3, -2, 7),
                            Matrix4x4dTo4x4f(AxisAngleMatrix4x4d(VectorNormalize3d({1, -2, 2}), 0.7)));
}

// Feature F moved by M.
TAlignFeature AlignMoved(const TAlignFeature& f, const TMatrix4x4f& m) {
  return {PointTransform4x4f(f.Point, m), AlignAlong(m, f.Direction)};
}

// A plane's point Q lies on the target plane (P, N).
double OffPlane(const TVector3f& q, const TAlignFeature& plane) {
  return VectorDot3f(VectorSub3f(q, plane.Point), VectorNormalize3f(plane.Direction));
}

TEST(FeatureAlign, TurnOntoTurnsEachWayAndNeverMirrors) {
  const std::vector<std::pair<TVector3f, TVector3f>> cases{
      {{1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}, {-3, 1, 0.5f}}, {{0, 0, 2}, {0, 0, -5}}, {{1, 1, 0}, {2, 2, 0}}};
  for (const auto& [u, v] : cases) {
    const TMatrix4x4f r = TurnOnto(u, v);
    ExpectAlignNear(AlignAlong(r, VectorNormalize3f(u)), VectorNormalize3f(v), 1e-6);
    // A proper rotation: the determinant of the turn is +1.
    const TVector3f x = AlignAlong(r, {1, 0, 0}), y = AlignAlong(r, {0, 1, 0}), z = AlignAlong(r, {0, 0, 1});
    EXPECT_NEAR(VectorDot3f(VectorCross3f(x, y), z), 1.0, 1e-6);
  }
}

TEST(FeatureAlign, OnePlanePairMakesThePlanesCoplanarMovingOnlyAcross) {
  const TAlignFeature target{{0, 0, 5}, {0, 0, 1}};
  const TAlignFeature own{{1, 2, 3}, {1, 1, 0.2f}};
  const TMatrix4x4f a = AlignOnePlane(target, own);
  ExpectAlignNear(AlignAlong(a, VectorNormalize3f(own.Direction)), target.Direction, 1e-6);
  const TVector3f placed = PointTransform4x4f(own.Point, a);
  EXPECT_NEAR(OffPlane(placed, target), 0, 1e-5);
  // Apart from the turn the point moved only along the target normal.
  const TVector3f turned = AlignAlong(a, own.Point);
  EXPECT_NEAR(placed.X, turned.X, 1e-5);
  EXPECT_NEAR(placed.Y, turned.Y, 1e-5);
}

TEST(FeatureAlign, TwoPerpendicularPairsBothCoincide) {
  const TAlignFeature targets[2] = {{{0, 0, 5}, {0, 0, 1}}, {{2, 0, 0}, {1, 0, 0}}};
  const TMatrix4x4f motion = AlignTestMotion();
  const TAlignFeature owns[2] = {AlignMoved(targets[0], motion), AlignMoved(targets[1], motion)};
  const TMatrix4x4f a = AlignTwoPlanes(targets[0], targets[1], owns[0], owns[1]);
  for (int k = 0; k < 2; ++k) {
    ExpectAlignNear(AlignAlong(a, owns[k].Direction), targets[k].Direction, 1e-5);
    EXPECT_NEAR(OffPlane(PointTransform4x4f(owns[k].Point, a), targets[k]), 0, 1e-4);
  }
}

TEST(FeatureAlign, ThreePerpendicularPairsPutTheOwnCornerOnTheTargetCorner) {
  const TAlignFeature targets[3] = {{{0, 0, 5}, {0, 0, 1}}, {{2, 7, 0}, {1, 0, 0}}, {{4, -3, 1}, {0, 1, 0}}};
  const TMatrix4x4f motion = AlignTestMotion();
  const TAlignFeature owns[3] = {AlignMoved(targets[0], motion), AlignMoved(targets[1], motion),
                                 AlignMoved(targets[2], motion)};
  const TMatrix4x4f a = AlignThreePlanes(targets, owns);
  // The target corner is (2, -3, 5); the own corner is its moved image.
  const TVector3f ownCorner = PointTransform4x4f({2, -3, 5}, motion);
  ExpectAlignNear(PointTransform4x4f(ownCorner, a), {2, -3, 5}, 1e-4);
  for (int k = 0; k < 3; ++k) ExpectAlignNear(AlignAlong(a, owns[k].Direction), targets[k].Direction, 1e-5);
}

TEST(FeatureAlign, ALineGoesOntoTheLinePointOntoPoint) {
  const TAlignFeature target{{1, 1, 1}, {0, 1, 0}};
  const TAlignFeature own{{5, -2, 3}, {1, 0, 1}};
  const TMatrix4x4f a = AlignLineToLine(target, own);
  ExpectAlignNear(PointTransform4x4f(own.Point, a), target.Point, 1e-5);
  ExpectAlignNear(AlignAlong(a, VectorNormalize3f(own.Direction)), target.Direction, 1e-6);
}

// ---- The axis-and-contour method on a grooved cylinder

constexpr float kAlignRadius = 10;
constexpr int kAlignTurnSteps = 360;
constexpr int kAlignLengthSteps = 160;
constexpr float kAlignLengthStep = 0.25f;

// The radius at angle T (degrees) and height Z: a ring groove at z 15 and a
// groove along the axis at angle 0, each 1 deep with a cosine profile.
float GroovedRadius(double t, double z) {
  double r = kAlignRadius;
  if (std::abs(z - 15) < 1.5) r -= 0.5 * (1 + std::cos(std::numbers::pi * (z - 15) / 1.5));
  const double a = std::remainder(t, 360.0);
  if (std::abs(a) < 10) r -= 0.5 * (1 + std::cos(std::numbers::pi * a / 10));
  return static_cast<float>(r);
}

// The grooved tube about the z axis from z 0 to 40, facing outwards.
void MakeGroovedTube(TSysModel& m, std::vector<std::vector<TSysVertex*>>& grid) {
  grid.assign(kAlignTurnSteps, std::vector<TSysVertex*>(kAlignLengthSteps + 1));
  for (int i = 0; i < kAlignTurnSteps; ++i)
    for (int j = 0; j <= kAlignLengthSteps; ++j) {
      const double t = i, z = j * kAlignLengthStep, r = GroovedRadius(t, z);
      grid[i][j] = m.AddVertex({static_cast<float>(r * std::cos(t * kAlignDeg)),
                                static_cast<float>(r * std::sin(t * kAlignDeg)), static_cast<float>(z)});
    }
  for (int i = 0; i < kAlignTurnSteps; ++i)
    for (int j = 0; j < kAlignLengthSteps; ++j) {
      const int n = (i + 1) % kAlignTurnSteps;
      m.AddFacet(grid[i][j], grid[n][j], grid[n][j + 1]);
      m.AddFacet(grid[i][j], grid[n][j + 1], grid[i][j + 1]);
    }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
}

TContourPoint ContourPointOf(TSysVertex* v) {
  TContourPoint c{v->Position(), {}};
  EstimateVertexNormal(v, /*AreaWeighted=*/true, c.Normal);
  return c;
}

TEST(FeatureAlign, TheAxisAndContourMethodFindsTheSlideAndTheTurnBack) {
  TSysModel target;
  std::vector<std::vector<TSysVertex*>> grid;
  MakeGroovedTube(target, grid);
  // Contour 2 runs along the axis over the ring groove, contour 3 round the
  // tube across the axial groove.
  std::vector<TContourPoint> along, round;
  for (int j = 20; j <= 100; ++j) along.push_back(ContourPointOf(grid[90][j]));
  for (int i = 0; i < kAlignTurnSteps; ++i) round.push_back(ContourPointOf(grid[i][120]));

  // The own model: the target slid by 1.234 and turned by 3.21 degrees
  // about its axis.
  const double slide = 1.234, turn = 3.21;
  const TMatrix4x4f motion = MatrixMultiply4x4f(TranslationMatrix4x4f(0, 0, static_cast<float>(slide)),
                                                Matrix4x4dTo4x4f(AxisAngleMatrix4x4d({0, 0, 1}, -turn * kAlignDeg)));
  TSysModel own;
  own.Assign(target);
  own.TransformBy(motion, true);
  // Both axes are the z axis; the own line's point says nothing of the
  // slide.
  const TAlignFeature line{{0, 0, 0}, {0, 0, 1}};
  const TMatrix4x4f a = AlignAxisAndContours(line, line, own, IdentityMatrix4x4f, along, round);
  const TMatrix4x4f back = MatrixMultiply4x4f(a, motion);
  EXPECT_NEAR(back[2].W, 0, 0.0015);
  const double angle = std::atan2(double(back[1].X) - back[0].Y, double(back[0].X) + back[1].Y) / kAlignDeg;
  EXPECT_NEAR(angle, 0, 0.012);
  EXPECT_NEAR(back[0].W, 0, 1e-3);
  EXPECT_NEAR(back[1].W, 0, 1e-3);
}

TEST(FeatureAlign, AContourThatFindsNoFacetGivesNoSlide) {
  TSysModel target;
  std::vector<std::vector<TSysVertex*>> grid;
  MakeGroovedTube(target, grid);
  const std::vector<TContourPoint> far{{{0, 0, 500}, {1, 0, 0}}, {{10, 0, 600}, {1, 0, 0}}};
  const TMatrix4x4f slide = SearchAxialOffset(target, {0, 0, 1}, far);
  EXPECT_EQ(slide[2].W, 0);
  const TMatrix4x4f turn = SearchAxialRotation(target, {0, 0, 0}, {0, 0, 1}, far);
  EXPECT_FLOAT_EQ(turn[0].X, 1);
}

}  // namespace
