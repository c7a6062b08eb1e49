// The plane-cut operation form's computation without a window: the cut
// through three balls (kept side, closing, tip fill, crossing holes, "Do
// Nothing"), the balls of the hidden form (placed on the ear opening, around
// the dummy, or kept), the dummy's pose, and the searches with their bounds.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PlaneCutFixtures.h"
#include "editing/OPlaneCutOperationUnit.h"
#include "editing/OTransformationFeatureUnit.h"
#include "geometry/GeometryFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/puCollisionDetectionComponentA.h"

namespace {

float PlaneCutOperationHighest(TSysModel& m, const TVector3f& point, const TVector3f& normal) {
  float h = -1e30f;
  for (TSysFacet* f : m.Facets)
    for (TSysVertex* v : f->Vertex) h = std::max(h, VectorDot3f(VectorSub3f(v->Position(), point), normal));
  return h;
}

int32_t Loops(TSysModel& m) {
  m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  const int32_t count = m.Boundaries.Count;
  m.Boundaries.Clear();
  return count;
}

// Three rays straight down at the top of the sphere, counter-clockwise seen
// from above: the plane's normal points up.
void AddTopBalls(TOPlaneCutOperation& op, TSysModel& model, float radius = 3.0f) {
  for (int i = 0; i < 3; ++i) {
    const float a = 0.3f + 2 * planecutfix::kPi * static_cast<float>(i) / 3;
    ASSERT_NE(op.AddBall(model, {radius * std::cos(a), radius * std::sin(a), 100.0f}, {0, 0, -1}), nullptr);
  }
}

TPlaneCutRebuildContext Hidden(TSysModel& input) {
  TPlaneCutRebuildContext context;
  context.Input = &input;
  context.Hidden = true;
  return context;
}

// A box dummy in its own frame (y up, its base at y = 0, reaching down to
// y = -1 below it) on a transformation feature with the placement M.
struct TBoxDummy {
  explicit TBoxDummy(const TMatrix4x4f& m, TVector3f lo = {-1, -1, -2}, TVector3f hi = {1, 3, 2}) {
    geomfix::MakeBox(box, lo, hi);
    box.RecalcNormals(nullptr, true, true);
    feature.SetInputModel(&box);
    feature.SetOutputModel(&placed);
    feature.SetMatrix(m);
    feature.Rebuild();
    dummy.Model = &box;
    dummy.Output = &placed;
    dummy.GetMatrix = [this] { return feature.GetMatrix(); };
    dummy.SetMatrix = [this](const TMatrix4x4f& t) { feature.SetMatrix(t); };
    dummy.Rebuild = [this] { feature.Rebuild(); };
  }
  TSysModel box, placed;
  TOTransformationFeature feature;
  TPlaneCutDummy dummy;
};

float MatrixDistance(const TMatrix4x4f& a, const TMatrix4x4f& b) {
  float d = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) d = std::max(d, std::fabs(a[i][j] - b[i][j]));
  return d;
}

// The collision length of the dummy's part below y = 0.1, placed by the
// operation's dummy transform, with Shell.
float LowerPartCollision(TOPlaneCutOperation& op, TSysModel& shell, TSysModel& box) {
  TSysModel lower;
  lower.Assign(box);
  CutModelByPlane(lower, {0, 1, 0}, {0, 0.1f, 0}, 0.01f);
  lower.TransformBy(op.ComputeDummyTransform(), true);
  TpuCollisionDetectionComponentA collision;
  collision.CollisionMethod = cmFacetIntersect;
  collision.IModel = &shell;
  collision.TestModel = &lower;
  collision.Execute();
  return TOPlaneCutOperation::CollisionLength(collision);
}

}  // namespace

TEST(PlaneCutOperation, CutsAwayTheNormalsSideAndClosesOnlyWhenAsked) {
  struct TCase {
    bool close, full, hidden;
    int32_t loops;
  };
  // The preview of a shown form closes only in a full rebuild.
  for (const TCase c : {TCase{false, true, true, 1}, TCase{true, false, false, 1}, TCase{true, true, false, 0},
                        TCase{true, false, true, 0}}) {
    SCOPED_TRACE(testing::Message() << c.close << c.full << c.hidden);
    TSysModel input, output;
    planecutfix::MakeSphere(input);
    output.Assign(input);
    TOPlaneCutOperation op;
    op.Settings.CloseCut = c.close;
    op.TakeEdgeStatistics(input);
    AddTopBalls(op, output);
    TPlaneCutRebuildContext context = Hidden(input);
    context.Hidden = c.hidden;
    context.FullRebuild = c.full;
    op.Rebuild(output, context);
    EXPECT_NEAR(op.PlaneNormal.Z, 1, 1e-4);
    EXPECT_LE(PlaneCutOperationHighest(output, op.PlanePoint, op.PlaneNormal), 1e-4);
    EXPECT_EQ(Loops(output), c.loops);
    if (c.loops != 0) continue;
    meshopsfix::ExpectAdmeshClosed(output);
    const double theirs = planecutfix::CgalClipVolume(input, op.PlaneNormal, op.PlanePoint);
    if (theirs < 0) continue;
    EXPECT_NEAR(ModelVolume(&output), theirs, 0.01 * theirs);
  }
}

TEST(PlaneCutOperation, AHiddenRebuildClosesAsTheShownFormDid) {
  // A saved tree rebuilds without its form: the cap must come out as the
  // operator saw it, though the cut's rim adds short edges to the output.
  TSysModel input;
  planecutfix::MakeSphere(input);
  const auto cut = [&input](bool hidden) {
    auto output = std::make_unique<TSysModel>();
    output->Assign(input);
    TOPlaneCutOperation op;
    op.TakeEdgeStatistics(input);
    // Off the top and tilted, so that the plane meets the facets askew.
    for (int i = 0; i < 3; ++i) {
      const float a = 0.3f + 2 * planecutfix::kPi * static_cast<float>(i) / 3;
      EXPECT_NE(op.AddBall(*output, {4 + (3.0f + i) * std::cos(a), (3.0f + i) * std::sin(a), 100.0f}, {0, 0, -1}),
                nullptr);
    }
    TPlaneCutRebuildContext context = Hidden(input);
    context.Hidden = hidden;
    context.FullRebuild = true;
    op.Rebuild(*output, context);
    return output;
  };
  const std::unique_ptr<TSysModel> shown = cut(false), hidden = cut(true);
  ASSERT_EQ(hidden->Facets.Count, shown->Facets.Count);
  ASSERT_EQ(hidden->Vertices.Count, shown->Vertices.Count);
  std::vector<TVector3f> seen;
  for (TSysVertex* v : shown->Vertices) seen.push_back(v->Position());
  float moved = 0;
  size_t i = 0;
  for (TSysVertex* v : hidden->Vertices) moved = std::max(moved, VectorDistance3f(v->Position(), seen[i++]));
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(Loops(*hidden), 0);
}

TEST(PlaneCutOperation, SwapKeepsThePlaneAndTurnsTheKeptSide) {
  TSysModel input, output;
  planecutfix::MakeSphere(input);
  output.Assign(input);
  TOPlaneCutOperation op;
  AddTopBalls(op, output);
  op.Settings.Offset = -2;
  ASSERT_TRUE(op.ComputeFormPlane(false, nullptr));
  const TVector3f point = op.PlanePoint, normal = op.PlaneNormal;
  // The swap box negates the offset with the normal: the same plane.
  op.Settings.SwapCutDirection = true;
  op.Settings.Offset = 2;
  ASSERT_TRUE(op.ComputeFormPlane(false, nullptr));
  EXPECT_LT(VectorDistance3f(op.PlanePoint, point), 1e-5);
  EXPECT_NEAR(VectorDot3f(op.PlaneNormal, normal), -1, 1e-6);
  op.Rebuild(output, Hidden(input));
  EXPECT_LE(PlaneCutOperationHighest(output, point, VectorScale3f(normal, -1)), 1e-4)
      << "the cap above the plane stays";
  // And back: the first plane again.
  op.Settings.SwapCutDirection = false;
  op.Settings.Offset = -2;
  ASSERT_TRUE(op.ComputeFormPlane(false, nullptr));
  EXPECT_LT(VectorDistance3f(op.PlanePoint, point), 1e-6);
  EXPECT_LT(VectorDistance3f(op.PlaneNormal, normal), 1e-6);
}

TEST(PlaneCutOperation, TipFillClosesTheCavityWithTheReversedNormal) {
  // A hollow shell of wall 2: the outer sphere faces out, the inner one in.
  TSysModel input, inner, output;
  planecutfix::MakeSphere(input);
  planecutfix::MakeSphere(inner);
  for (TSysVertex* v : inner.Vertices) v->SetPosition(VectorScale3f(v->Position(), 0.8f));
  inner.FlipNormals();
  input.AppendModel(inner, /*SelectedOnly=*/false);
  input.RecalcNormals(nullptr, true, true);
  output.Assign(input);
  TOPlaneCutOperation op;
  op.Settings.HAFillTipCut = true;
  op.TakeEdgeStatistics(input);
  AddTopBalls(op, output, 7.0f);
  op.Rebuild(output, Hidden(input));
  EXPECT_NEAR(op.PlanarHole->PlaneNormal.Z, -op.PlaneNormal.Z, 1e-6);
  EXPECT_EQ(Loops(output), 0);
  // The tip stays; the cavity's cap above the plane is gone, and the new
  // cap faces into the cavity, as the inner wall does.
  EXPECT_GT(PlaneCutOperationHighest(output, {0, 0, 0}, {0, 0, 1}), 9.9f);
  const std::string report = meshopsfix::AdmeshReport(output);
  if (!report.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Backwards edges", true), 0) << report;
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Edges fixed", true), 0) << report;
  }
}

TEST(PlaneCutOperation, DoNothingAndFewerThanThreeBallsPassTheInputThrough) {
  for (const bool doNothing : {true, false}) {
    SCOPED_TRACE(doNothing);
    TSysModel input, output;
    planecutfix::MakeSphere(input);
    output.Assign(input);
    TOPlaneCutOperation op;
    op.Settings.DoNothing = doNothing;
    AddTopBalls(op, output);
    if (!doNothing) op.Balls().Delete(2);
    op.Rebuild(output, Hidden(input));
    EXPECT_EQ(output.Facets.Count, input.Facets.Count);
    EXPECT_EQ(Loops(output), 0);
  }
}

TEST(PlaneCutOperation, AHoleTheCutCrossesIsClosedFirst) {
  // A hole in the cup's wall just below the rim, crossed by the cut plane.
  TSysModel input, output;
  planecutfix::MakeCup(input, 10.0f, 0.0f, 47, 48, {7.0f, 9.0f, 6});
  ASSERT_EQ(Loops(input), 2);
  output.Assign(input);
  TOPlaneCutOperation op;
  op.Settings.CloseIntersectedHoles = true;
  op.Settings.CloseCut = false;
  // Straight down through the wall between the rings at z = 8.
  for (int i = 0; i < 3; ++i) {
    const float a = 0.2f + 2 * planecutfix::kPi * static_cast<float>(i) / 3;
    const TVector3f dir{-std::cos(a), -std::sin(a), 0};
    ASSERT_NE(op.AddBall(output, {20 * std::cos(a), 20 * std::sin(a), 8.0f}, dir), nullptr);
  }
  op.Rebuild(output, Hidden(input));
  ASSERT_NEAR(std::fabs(op.PlaneNormal.Z), 1, 1e-3);
  // The hole is gone: every border left lies in the plane or on the rim.
  output.BuildVertexFacetLinks(true);
  output.FindBoundaries();
  EXPECT_GE(output.Boundaries.Count, 1);
  for (TSysEdgeVertexPtrList* loop : output.Boundaries)
    for (TSysVertex* v : *loop) EXPECT_TRUE(std::fabs(v->Z - 8) < 1e-3 || v->Z > 9.99f) << v->Z;
  output.Boundaries.Clear();
}

TEST(PlaneCutOperation, AHoleThatStaysOpenIsReported) {
  // Beside the sphere, a flat facet whose corners lie on one line upright
  // across the cut plane: a border without area cannot be closed.
  TSysModel input, output;
  planecutfix::MakeSphere(input);
  input.AddFacet(input.AddVertex({20, 0, 8.5f}), input.AddVertex({20, 0, 9.5f}), input.AddVertex({20, 0, 10.5f}));
  input.RecalcNormals(nullptr, true, true);
  output.Assign(input);
  TOPlaneCutOperation op;
  op.Settings.CloseIntersectedHoles = true;
  AddTopBalls(op, output);
  try {
    op.Rebuild(output, Hidden(input));
    ADD_FAILURE() << "no failure";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Unable to close all intersected holes");
  }
}

TEST(PlaneCutOperation, TheHiddenShellFormPlacesItsBallsOnTheOpening) {
  TSysModel input, output;
  planecutfix::MakeCup(input);
  output.Assign(input);
  TOPlaneCutOperation op;
  TPlaneCutRebuildContext context = Hidden(input);
  context.ShellEdition = true;
  op.Rebuild(output, context);
  ASSERT_EQ(op.BallCount(), 3);
  EXPECT_GT(VectorDot3f(op.PlaneNormal, op.EarPlaneNormal), 0.999f);
  EXPECT_NEAR(op.PlaneNormal.Z, 1, 1e-3);
  EXPECT_LT(PlaneCutOperationHighest(output, {0, 0, 0}, {0, 0, 1}), 9.6f) << "cut inside the rim";
  // Balls it has stay where they are.
  const TVector3f first = op.Ball(0)->Point;
  output.Assign(input);
  op.Rebuild(output, context);
  ASSERT_EQ(op.BallCount(), 3);
  EXPECT_LT(VectorDistance3f(op.Ball(0)->Point, first), 1e-6);
}

TEST(PlaneCutOperation, BallsFromTheDummyReproduceItsPose) {
  TMatrix4x4f m = AxisAngleMatrix4x4f(VectorNormalize3f({1, 2, 3}), 0.7f);
  m[0].W = 3;
  m[1].W = -2;
  m[2].W = 5;
  TBoxDummy box(m);
  // The shell around the dummy's base.
  TSysModel input, output;
  planecutfix::MakeSphere(input);
  input.TransformBy(m, true);
  output.Assign(input);
  for (const float offset : {0.0f, 2.0f}) {
    SCOPED_TRACE(offset);
    TOPlaneCutOperation op;
    op.Settings.Offset = offset;
    op.AutoPlaceBalls(output, box.dummy);
    ASSERT_EQ(op.BallCount(), 3);
    EXPECT_NEAR(op.DummyHeight, 3.6f, 1e-4);
    EXPECT_NEAR(op.DummyHandleLength, 1.0f, 1e-5);
    ASSERT_TRUE(op.ComputeFormPlane(true, nullptr));
    TMatrix4x4f wanted = m;
    const TVector3f up = VectorRotate4x4f({0, 1, 0}, m);
    wanted[0].W += offset * up.X;
    wanted[1].W += offset * up.Y;
    wanted[2].W += offset * up.Z;
    EXPECT_LT(MatrixDistance(op.ComputeDummyTransform(), wanted), 1e-4);
    EXPECT_LT(VectorDistance3f(op.DummyAnchor, PointTransform4x4f({0, 3.6f, 0}, wanted)), 1e-4);
  }
}

TEST(PlaneCutOperation, AutoPlaceOnEnterWithoutADummyKeepsTheBalls) {
  TSysModel input, output;
  planecutfix::MakeSphere(input);
  output.Assign(input);
  TOPlaneCutOperation op;
  op.Settings.AutoPlaceBalls = true;
  AddTopBalls(op, output);
  TPlaneCutDummy none;
  TPlaneCutRebuildContext context = Hidden(input);
  context.Dummy = &none;
  op.Rebuild(output, context);
  EXPECT_EQ(op.BallCount(), 3);
  EXPECT_LE(PlaneCutOperationHighest(output, op.PlanePoint, op.PlaneNormal), 1e-4);
  EXPECT_NEAR(op.PlaneNormal.Z, 1, 1e-4);
}

TEST(PlaneCutOperation, MissedBallsGoAtTheEndOfTheRebuild) {
  TSysModel input, output;
  planecutfix::MakeSphere(input);
  output.Assign(input);
  TOPlaneCutOperation op;
  AddTopBalls(op, output);
  op.Ball(1)->Found = false;
  TPlaneCutRebuildContext context = Hidden(input);
  context.Hidden = false;
  op.Rebuild(output, context);
  EXPECT_EQ(op.BallCount(), 2);
  EXPECT_EQ(output.Facets.Count, input.Facets.Count);
}

class DummySearch : public ::testing::Test {
 protected:
  void SetUp() override {
    planecutfix::MakeSphere(input);
    // Turned a little, so that no ray of the dummy runs through a vertex.
    input.TransformBy(AxisAngleMatrix4x4f(VectorNormalize3f({0.3f, 1, 0.2f}), 0.1f), true);
    output.Assign(input);
    op.AutoPlaceBalls(output, box.dummy);
    ASSERT_EQ(op.BallCount(), 3);
    for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(op.Ball(i)->Found);
    op.ComputeFormPlane(true, nullptr);
    // Pushed into the shell's wall.
    op.DummyShift = VectorAdd3f(op.DummyShift, {9, 0, 0});
    op.ComputeFormPlane(true, nullptr);
    op.EarCopy = std::make_unique<TSysModel>();
    op.Settings.AutoPanEarCollision = false;
  }
  TBoxDummy box{IdentityMatrix4x4f};
  TSysModel input, output;
  TOPlaneCutOperation op;
  TPlaneCutSearchHost host;
};

TEST_F(DummySearch, PanByCollisionLowersTheCollisionLength) {
  // Only the dummy's inner edge in the wall: out is the way to go.
  op.DummyShift = VectorAdd3f(op.DummyShift, {1.85f, 0, 0});
  op.ComputeFormPlane(true, nullptr);
  TSysModel cut;
  cut.Assign(input);
  CutModelByPlane(cut, op.PlaneNormal, op.PlanePoint, 0);
  const float before = LowerPartCollision(op, cut, box.box);
  ASSERT_GT(before, 0);
  int32_t reports = 0;
  host.Progress = [&](int32_t, float) { ++reports; };
  op.AutoPanByCollision(input, output, box.dummy, host);
  EXPECT_LT(LowerPartCollision(op, cut, box.box), before);
  // It stops once the dummy is clear, or after the iterations.
  EXPECT_GE(reports, 1);
  EXPECT_LE(reports, op.Settings.MaxIterations);
  // With both terms off the cost is 0: nothing moves.
  op.Settings.AutoPanShellCollision = false;
  const TVector3f shift = op.DummyShift;
  op.AutoPanByCollision(input, output, box.dummy, host);
  EXPECT_EQ(VectorDistance3f(op.DummyShift, shift), 0);
}

TEST_F(DummySearch, AutoPlaceWithoutTurnKeepsTheAngleAndClearsTheShell) {
  op.Settings.MaxRotate = 0;
  const float angle = op.DummyAngle;
  TSysModel cut;
  cut.Assign(input);
  CutModelByPlane(cut, op.PlaneNormal, op.PlanePoint, 0);
  int32_t rebuilds = 0;
  host.Rebuild = [&](bool full) { rebuilds += full ? 1 : 0; };
  op.AutoPlace(input, box.dummy, box.box, nullptr, host);
  EXPECT_EQ(op.DummyAngle, angle);
  EXPECT_EQ(rebuilds, 1);
  EXPECT_EQ(op.WholeTwin, nullptr) << "the search's models are freed";
  // The dummy was written where the search left it, clear of the shell.
  EXPECT_LT(MatrixDistance(box.feature.GetMatrix(), op.ComputeDummyTransform()), 1e-5);
  TSysModel placed;
  placed.Assign(box.box);
  CutModelByPlane(placed, {0, 1, 0}, {0, 0, 0}, 0);
  placed.TransformBy(op.ComputeDummyTransform(), true);
  TpuCollisionDetectionComponentA collision;
  collision.CollisionMethod = cmFacetIntersect;
  collision.IModel = &input;
  collision.TestModel = &placed;
  collision.Execute();
  EXPECT_FALSE(collision.GetCollisionFound());
}

TEST_F(DummySearch, APlateauAndAFailingCollisionUpdateEndWithinTheirBounds) {
  // Far outside the shell every shift costs the same.
  op.DummyShift = VectorAdd3f(op.DummyShift, {200, 0, 0});
  ASSERT_TRUE(op.BeginPlacement(input, box.dummy, box.box, nullptr));
  const TOPlaneCutOperation::TPlacement p{};
  const TOPlaneCutOperation::TLineResult line = op.LineSearch(p, 1, 0.2f);
  EXPECT_FLOAT_EQ(line.Cost, 100);
  const float reach = TOPlaneCutOperation::kMaxPlateauSteps * 0.2f;
  EXPECT_NEAR(line.Forward, reach, 1e-3);
  EXPECT_NEAR(line.Backward, -reach, 1e-3) << "the walk back ends at the bound too";
  // The collision update that keeps failing costs as a miss.
  op.CutTwin.reset();
  EXPECT_FALSE(op.ApplyPlacement(p));
  EXPECT_EQ(op.PlacementCost(p), TOPlaneCutOperation::kMissCost);
  op.EndPlacement();
}
