// The transducer's placement at the end of the sound tube: the exit data of
// a tip fitting, "Auto place" at the optimal tube length, the centre-line
// pose, the bent-tube pose, and the search's cost, line search and
// coordinate descent on scripted collision costs; the exit section of a
// real fitting model.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "editing/OTransformTubePlacementUnit.h"
#include "editing/ShellPlacementFixtures.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/voSliceUnit.h"
#include "meshops/OffsetFixtures.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using shellfix::Axis;
using shellfix::ExpectNear;
using shellfix::Origin;

TEST(TransducerExit, AutoPlaceStandsTheTopTheOptimalLengthBeyondTheTubeEnd) {
  TTransducerExit exit;
  exit.ExitAvailable = true;
  exit.ExitNormal = VectorNormalize3f({1, 2, 2});
  exit.TubeEnd = {3, -1, 4};
  exit.TopY = 5;
  const TMatrix4x4f m = AutoPlaceTransducerMatrix(exit, 2);
  ExpectNear(Origin(m), VectorAdd3f(exit.TubeEnd, VectorScale3f(exit.ExitNormal, 7)));
  ExpectNear(Axis(m, 1), VectorNegate3f(exit.ExitNormal));
  // A rigid frame.
  EXPECT_NEAR(VectorDot3f(Axis(m, 0), Axis(m, 2)), 0, 1e-6);
  ExpectNear(VectorCross3f(Axis(m, 0), Axis(m, 1)), Axis(m, 2));
}

TEST(TransducerExit, PreparedFromTheFittingsRayAndDepth) {
  // A cube of side 4 stands for the fitting; the exit ray leaves its centre
  // upwards and meets the top at y = 2.
  TSysModel fitting;
  offsetfix::MakeGridCube(fitting, 2, 2.0f);
  fitting.RecalcNormals(nullptr, true, true);
  TSysModel transducer;
  offsetfix::MakeGridCube(transducer, 1, 1.5f);
  TTipFittingExitInput in;
  in.Model = &fitting;
  in.ExitPoint = {0, 0, 0};
  in.ExitDirection = {0, 1, 0};
  in.FittingDirection = {0, -1, 0};
  in.OffsetHeight = 0.5f;
  in.Depth = 3;
  in.OuterTransducerExit = "/nonexistent/outer exit.stl";
  TTransducerExit exit;
  PrepareTransducerExit(in, &transducer, exit);
  EXPECT_TRUE(exit.ExitAvailable);
  ExpectNear(exit.ExitNormal, {0, 1, 0});
  ExpectNear(exit.ExitPoint, {0, 1.5f, 0});
  ExpectNear(exit.TubeEnd, {0, 4.5f, 0});
  EXPECT_FLOAT_EQ(exit.TopY, 1.5f);

  // Too short a direction: not available, and the points stay.
  in.ExitDirection = {0, 0.001f, 0};
  in.OffsetHeight = 0;
  PrepareTransducerExit(in, &transducer, exit);
  EXPECT_FALSE(exit.ExitAvailable);
  ExpectNear(exit.ExitPoint, {0, 1.5f, 0});
  // A ray that misses keeps them too.
  in.ExitDirection = {0, 1, 0};
  in.ExitPoint = {10, 10, 10};
  PrepareTransducerExit(in, &transducer, exit);
  ExpectNear(exit.ExitPoint, {0, 1.5f, 0});
}

TEST(TransducerExit, CenterLinePoseAndItsReference) {
  struct TCase {
    TVector3f D;
    float SmallestY;
    TVector3f Reference;
  };
  const TCase cases[] = {
      {{0, 1, 0}, 2.0f, {0, 0, 1}},                         // positive y: stays on the line
      {{0, 1, 0}, -3.0f, {0, 0, 1}},                        // reaches 3 below: moved 3 back
      {VectorNormalize3f({0.1f, 0, 1}), -1, {1, 0, 0}},     // |z| >= 0.85
      {VectorNormalize3f({0, 0.6f, 0.8f}), -1, {0, 0, 1}},  // |z| below 0.85
  };
  const TVector3f q{1, 2, 3};
  for (const TCase& c : cases) {
    const TMatrix4x4f m = CenterLineMatrix(q, c.D, c.SmallestY);
    ExpectNear(Axis(m, 1), c.D);
    ExpectNear(Axis(m, 0), VectorNormalize3f(VectorCross3f(c.D, c.Reference)));
    ExpectNear(Origin(m), VectorAdd3f(q, VectorScale3f(c.D, std::min(c.SmallestY, 0.0f))));
  }
}

TEST(BentTube, StraightTubeHangsTheTransducerDownTheExitNormal) {
  const TVector3f exitPoint{1, 2, 3};
  for (const TVector3f n : {TVector3f{0, -1, 0}, TVector3f{0, 1, 0}, VectorNormalize3f({1, 1, 0})}) {
    const TMatrix4x4f m = BentTubeMatrix(exitPoint, n, 0, 0.7, 1.5);
    // The origin 4.6 + 2 half along the normal, turned half a turn: its y
    // axis points back along the tube.
    ExpectNear(Origin(m), VectorAdd3f(exitPoint, VectorScale3f(n, 7.6f)), 1e-4f);
    ExpectNear(Axis(m, 1), VectorNegate3f(n));
  }
  // A bend of 90 degrees about x, tube down -y: the second half runs along
  // z (x turned by the half turn).
  const TMatrix4x4f bent = BentTubeMatrix({0, 0, 0}, {0, -1, 0}, std::numbers::pi / 2, 0, 1);
  ExpectNear(Origin(bent), {0, -1, -5.6f}, 1e-4f);
}

// The search on a scripted scene: the cost of a pose is read off its matrix.
struct TScripted {
  TBentTubeSearch Search;
  int32_t Applies = 0;
  double Collision = 0;
  std::function<double(const TMatrix4x4f&)> CollisionOf = [](const TMatrix4x4f&) { return 0.0; };
  std::function<bool(const TMatrix4x4f&)> Succeeds = [](const TMatrix4x4f&) { return true; };
  TScripted() {
    Search.ExitPoint = {0, 0, 0};
    Search.ExitNormal = {0, -1, 0};
    Search.SetExitFrame();
    Search.ApplyAndCollide = [this](const TMatrix4x4f& m) {
      ++Applies;
      Collision = CollisionOf(m);
      return Succeeds(m);
    };
    Search.CollisionLength = [this] { return Collision; };
  }
};

TEST(BentTube, CostWeighsCollisionsBendAndHalves) {
  TScripted s;
  s.Search.SplineLength = 2;
  EXPECT_NEAR(s.Search.TubePlacementCost({0, 0, 1, 0, 0}), 0.02, 1e-12);
  EXPECT_NEAR(s.Search.TubePlacementCost({-0.3, 0, 1.5, 0, 0}), 0.02 * std::exp(1.0) + 0.3, 1e-12);
  s.CollisionOf = [](const TMatrix4x4f&) { return 0.25; };
  EXPECT_NEAR(s.Search.TubePlacementCost({0, 0, 1, 0, 0}), 25.02, 1e-9);
  // An offset exit has no check yet: invalid; back at the exit it is valid.
  EXPECT_EQ(s.Search.TubePlacementCost({0, 0, 1, 0.2, 0}), TBentTubeSearch::kInvalidPositionCost);
  EXPECT_FALSE(s.Search.PositionValid);
  EXPECT_NEAR(s.Search.TubePlacementCost({0, 0, 1, 0, 0}), 25.02, 1e-9);
  EXPECT_EQ(s.Search.EvaluationCount, 5);
  // Past the allowance every cost is the count + 1e6.
  s.Search.MaxIterations = 5;
  EXPECT_EQ(s.Search.TubePlacementCost({0, 0, 1, 0, 0}), 1000006.0);
}

TEST(BentTube, AStartWithoutCollisionStopsAtOnce) {
  TScripted s;
  TTubeParameters q{0, 0, 1, 0, 0};
  EXPECT_NEAR(s.Search.TubeCoordinateDescent(q, {0.03, 0.05, 0.1, 0, 0}, 0.11), 0.02, 1e-12);
  EXPECT_EQ(s.Search.EvaluationCount, 1);
  EXPECT_EQ(q, (TTubeParameters{0, 0, 1, 0, 0}));
}

TEST(BentTube, LineSearchFindsThePlateauBothWays) {
  TScripted s;
  s.Search.SplineLength = 2;
  // Collisions fall off linearly with the bend until it is 0.5; the bend's
  // own weight then makes 0.5 the best, reached forward.
  s.CollisionOf = [](const TMatrix4x4f& m) {
    const double bend = std::atan2(std::hypot(m[0][1], m[2][1]), m[1][1]);
    return std::max(0.0, 0.5 - bend) * 0.1;
  };
  double lower = 0, upper = 0;
  s.Search.TubeLineSearch({0, 0, 1, 0, 0}, tpBend, 0.1, lower, upper);
  EXPECT_NEAR(lower, 0.5, 1e-9);
  EXPECT_NEAR(upper, 0.5, 1e-9);
  // From beyond it the search goes back.
  s.Search.TubeLineSearch({0.9, 0, 1, 0, 0}, tpBend, 0.1, lower, upper);
  EXPECT_NEAR(lower, 0.5, 1e-6);

  // A turn that changes nothing: its plateau stops once it spans a full turn.
  s.CollisionOf = [](const TMatrix4x4f&) { return 0.0; };
  s.Search.EvaluationCount = 0;
  s.Search.TubeLineSearch({0.2, 0, 1, 0, 0}, tpTurn, 0.05, lower, upper);
  EXPECT_DOUBLE_EQ(lower, 0);
  EXPECT_GT(upper, 2 * std::numbers::pi);
  EXPECT_LT(upper, 2 * std::numbers::pi + 0.11);
}

TEST(BentTube, CoordinateDescentBendsAroundACollision) {
  TScripted s;
  s.Search.SplineLength = 2;
  // A straight tube collides; bent by 0.6 or more about x it is clear.
  s.CollisionOf = [](const TMatrix4x4f& m) {
    const TVector3f o = Origin(m);
    return o.Z < -3.0f ? 0.0 : 1.0 + 0.01 * (3 + o.Z);
  };
  TTubeParameters q{0, 0, 1, 0, 0};
  const double cost = s.Search.TubeCoordinateDescent(q, {0.03, 0.05, 0.1, 0, 0}, 0.11);
  EXPECT_LT(cost, 1.0);
  EXPECT_EQ(s.CollisionOf(BentTubeMatrix({0, 0, 0}, {0, -1, 0}, q[0], q[1], q[2])), 0.0);
  EXPECT_LE(s.Search.EvaluationCount, s.Search.MaxIterations);
}

TEST(BentTube, ASearchThatOnlyCollidesEndsAfterMaxIterations) {
  TScripted s;
  s.Search.MaxIterations = 200;
  // Every pose collides, each a little less than the one before, so the
  // first line search would go on for ever without the allowance.
  s.CollisionOf = [&](const TMatrix4x4f&) { return 90.0 - 0.1 * s.Applies; };
  TTubeParameters q{0, 0, 1, 0, 0};
  const double cost = s.Search.TubeCoordinateDescent(q, {0.03, 0.05, 0.1, 0, 0}, 0.11);
  EXPECT_GE(cost, 1000000.0);
  EXPECT_GE(s.Search.EvaluationCount, 200);
  EXPECT_LE(s.Search.EvaluationCount, 206);
}

TEST(BentTube, FailingAppliesAreRetriedWithATurnAndThenGiveUp) {
  TScripted s;
  int32_t failures = 3;
  std::vector<TMatrix4x4f> tried;
  s.Succeeds = [&](const TMatrix4x4f& m) {
    tried.push_back(m);
    return failures-- <= 0;
  };
  s.Search.PlaceOnBentTube({0.5, 0.2, 1, 0, 0});
  ASSERT_EQ(tried.size(), 4u);
  EXPECT_TRUE(MatrixEquals4x4f(s.Search.Placed, BentTubeMatrix({0, 0, 0}, {0, -1, 0}, 0.5, 0.2 + 3e-4, 1)));
  s.Succeeds = [](const TMatrix4x4f&) { return false; };
  s.Applies = 0;
  EXPECT_THROW(s.Search.PlaceOnBentTube({0.5, 0.2, 1, 0, 0}), ETubePlacementError);
  EXPECT_EQ(s.Applies, TBentTubeSearch::kPlaceTries);
}

TEST(BentTube, PhoneExitSliceIsTheFittingsLoopInsideTheExit) {
  TSysModel fitting;
  offsetfix::MakeGridCube(fitting, 4, 2.0f);
  fitting.RecalcNormals(nullptr, true, true);
  const std::unique_ptr<TvoSlice> slice = FindPhoneExitSlice(&fitting, {0, 1, 0}, {0, 2, 0});
  ASSERT_TRUE(slice);
  EXPECT_TRUE(slice->Closed);
  for (const TvoSliceVertex* v : *slice) EXPECT_NEAR(v->Position.Y, 1.01f, 1e-4);
  EXPECT_NEAR(slice->Length() + VectorDistance3f(slice->First->Position, slice->Last->Position), 16.0f, 1e-3);
  // Beyond the fitting, and without a model: the error.
  EXPECT_THROW(FindPhoneExitSlice(&fitting, {0, 5, 0}, {0, 1, 0}), ETubePlacementError);
  try {
    FindPhoneExitSlice(nullptr, {0, 0, 0}, {0, 1, 0});
    FAIL();
  } catch (const ETubePlacementError& e) {
    EXPECT_STREQ(e.what(), "cannot find phone exit slice");
  }
}

}  // namespace
