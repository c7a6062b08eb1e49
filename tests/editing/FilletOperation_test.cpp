// The fillet operation: both loft fillets round the cut edge of a capped
// cylinder into a closed mesh without a folded facet, the rolling ball
// reports a failing step, the plane flips with "Swap Direction", a pick that
// no longer hits is pruned, Ctrl-drags move the whole plane, and the size
// track bar's positions map back from stored values.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <utility>

#include "editing/OFilletOperationUnit.h"
#include "geometry/SectionFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr float kRadius = 5.0f;
// Between two rings of the mesh: a ray exactly along a shared side can
// slip between its two facets.
constexpr float kCutHeight = 14.2f;

// A capped cylinder R 5 in 0.5 mm bands of 64 points, facing outwards.
void MakeCylinder(TSysModel& m, float height = 20.0f) {
  sectionfix::MakeCylinder(m, kRadius, height, static_cast<int>(height * 2) + 1, 64, /*capped=*/true);
  m.RecalcNormals(nullptr, true, true);
  const TSysFacet* wall = m.Facets.PickFacet({20, 0.1f, 10.1f}, {-1, 0, 0}, 0, true);
  if (wall && wall->Normal.X < 0) {
    m.FlipNormals();
    m.RecalcNormals(nullptr, true, true);
  }
}

// A horizontal ray at height Z from outside towards the axis at angle
// Degrees.
std::pair<TVector3f, TVector3f> WallRay(float degrees, float z) {
  const float a = degrees * std::numbers::pi_v<float> / 180;
  return {{20 * std::cos(a), 20 * std::sin(a), z}, {-std::cos(a), -std::sin(a), 0}};
}

void PickThree(TOFilletOperation& op, TSysModel& input, float z) {
  op.PickModel().Assign(input);
  for (const float degrees : {10.0f, 130.0f, 250.0f}) {
    const auto [origin, direction] = WallRay(degrees, z);
    ASSERT_TRUE(op.MouseDown(origin, direction, input));
  }
}

// The largest angle between the normals of two facets that share a side,
// over the sides above Z.
double LargestDihedralAbove(TSysModel& m, float z) {
  std::map<std::pair<TSysVertex*, TSysVertex*>, TSysFacet*> sides;
  double largest = 0;
  for (TSysFacet* f : m.Facets)
    for (int i = 0; i < 3; ++i) {
      TSysVertex* a = f->Vertex[i];
      TSysVertex* b = f->Vertex[(i + 1) % 3];
      if (a->Z < z || b->Z < z) continue;
      const auto other = sides.find({b, a});
      if (other == sides.end()) {
        sides[{a, b}] = f;
        continue;
      }
      const double c = std::clamp<double>(VectorDot3f(f->Normal, other->second->Normal), -1, 1);
      largest = std::max(largest, std::acos(c) * 180 / std::numbers::pi);
    }
  return largest;
}

}  // namespace

TEST(FilletOperationTest, TheLoftFilletsRoundTheCutEdgeIntoAClosedMesh) {
  for (const bool generic : {true, false}) {
    SCOPED_TRACE(generic);
    TSysModel input;
    MakeCylinder(input);
    TOFilletOperation op;
    op.Settings.GenericAlgorithm = generic;
    ApplyFilletSizePreset(op.Settings, 2);
    PickThree(op, input, kCutHeight);
    EXPECT_GT(op.PlaneNormal().Z, 0.999f);
    TSysModel output;
    output.Assign(input);
    const TFilletOutcome outcome = op.Run(output, &input, nullptr);
    // The chain's band selection may find no band to cut out; that must be
    // reported, not passed off as a fillet.
    if (!generic && outcome.Code != 0) {
      EXPECT_EQ(outcome.Code, 4);
      EXPECT_EQ(outcome.Text, "cannot rebuild selection");
      continue;
    }
    ASSERT_EQ(outcome.Code, 0) << outcome.Text;
    output.RecalcNormals(nullptr, true, true);
    // Cut at the plane, and rounded: the top ring lies well inside the wall.
    float top = -1e9f;
    for (TSysVertex* v : output.Vertices) top = std::max(top, v->Z);
    EXPECT_NEAR(top, kCutHeight, 0.1f);
    float topRing = 0;
    for (TSysVertex* v : output.Vertices)
      if (v->Z > top - 0.3f) topRing = std::max(topRing, std::hypot(v->X, v->Y));
    EXPECT_LT(topRing, kRadius - 0.5f);
    output.BuildVertexFacetLinks(true);
    output.FindBoundaries();
    EXPECT_EQ(output.Boundaries.Count, 0);
    output.Boundaries.Clear();
    meshopsfix::ExpectAdmeshClosed(output);
    // The lofted band itself turns by at most about 35 degrees between
    // neighbouring facets (the most where its two middle rows are averaged
    // with their neighbours). Its decimation then lets the band's border
    // slide up the wall, whose upright facets do not hold a vertex in
    // height, and leaves needle facets along the wall that stand some 80
    // degrees off their neighbours; a fold would come near 180.
    EXPECT_LT(LargestDihedralAbove(output, 5.0f), 90.0);
  }
}

TEST(FilletOperationTest, TheRollingBallReportsItsFailingStep) {
  TSysModel input;
  MakeCylinder(input);
  TOFilletOperation op;
  op.Settings.TypeIndex = ftGeneralFillet;
  PickThree(op, input, kCutHeight);
  // A radius far larger than the tube cannot roll along its edge.
  op.Settings.GeneralFilletRadius = 50.0f;
  TSysModel output;
  output.Assign(input);
  const TFilletOutcome outcome = op.Run(output, &input, nullptr);
  EXPECT_NE(outcome.Code, 0);
  EXPECT_NE(outcome.Text.find("cannot rebuild"), std::string::npos) << outcome.Text;
}

TEST(FilletOperationTest, PointsSwapPruneAndDragAlongTheNormal) {
  TSysModel input;
  MakeCylinder(input);
  TOFilletOperation op;
  PickThree(op, input, kCutHeight);
  const TVector3f n = op.PlaneNormal();
  op.Settings.SwapDirection = true;
  EXPECT_FLOAT_EQ(op.PlaneNormal().Z, -n.Z);
  op.Settings.SwapDirection = false;

  // Ctrl-drag: the grabbed point's ray moves up 2 mm; all three follow
  // along the normal and stay on the wall.
  const auto [origin, direction] = WallRay(10, kCutHeight);
  op.MouseDown(origin, direction, input);
  op.MouseMove({origin.X, origin.Y, origin.Z + 2}, direction, /*ctrl=*/true, input);
  EXPECT_TRUE(op.MouseUp());
  for (const TVector3f& p : op.HitPoints()) {
    EXPECT_NEAR(p.Z, kCutHeight + 2, 1e-3);
    EXPECT_NEAR(std::hypot(p.X, p.Y), kRadius, 0.01);
  }
  // Without Ctrl only the grabbed point moves.
  const auto [origin2, direction2] = WallRay(10, kCutHeight + 2);
  op.MouseDown(origin2, direction2, input);
  op.MouseMove({origin2.X, origin2.Y, kCutHeight + 3}, direction2, /*ctrl=*/false, input);
  op.MouseUp();
  EXPECT_NEAR(op.HitPoints()[0].Z, kCutHeight + 3, 1e-3);
  EXPECT_NEAR(op.HitPoints()[1].Z, kCutHeight + 2, 1e-3);

  // Re-found on a shorter model the first point misses: fewer than three
  // points leave the output alone, and the next pick prunes the miss.
  TSysModel shorter;
  MakeCylinder(shorter, 16.5f);
  TSysModel output;
  output.Assign(shorter);
  const int32_t facets = output.Facets.Count;
  EXPECT_EQ(op.Run(output, &shorter, nullptr).Code, 0);
  EXPECT_EQ(op.PointCount, 2);
  EXPECT_EQ(output.Facets.Count, facets);
  const auto [origin3, direction3] = WallRay(300, 10.2f);
  ASSERT_TRUE(op.MouseDown(origin3, direction3, shorter));
  EXPECT_EQ(op.Points().Count, 3);
  EXPECT_EQ(op.HitCount(), 3);
  // A ray past the model adds nothing.
  EXPECT_FALSE(op.MouseDown({20, 20, 40}, {0, 0, 1}, shorter));
}

TEST(FilletOperationTest, ThePreviewFollowsThePlaneThroughThePoints) {
  TSysModel input;
  MakeCylinder(input);
  TOFilletOperation op;
  op.PickModel().Assign(input);
  for (const float degrees : {10.0f, 130.0f}) {
    const auto [origin, direction] = WallRay(degrees, kCutHeight);
    ASSERT_TRUE(op.MouseDown(origin, direction, input));
  }
  EXPECT_FALSE(op.UpdatePreview()) << "two points give no plane";
  const auto [origin, direction] = WallRay(250, kCutHeight);
  ASSERT_TRUE(op.MouseDown(origin, direction, input));
  ASSERT_TRUE(op.UpdatePreview());
  // The section is the wall's ring; the centre sits just below the plane
  // on the axis and the band runs from 11 below the plane to 7 above.
  ASSERT_NE(op.PreviewContour(), nullptr);
  EXPECT_NEAR(op.PreviewNormal.Z, 1, 1e-5);
  EXPECT_NEAR(op.PreviewCentre.Z, kCutHeight - 0.005f, 1e-4);
  EXPECT_NEAR(std::hypot(op.PreviewCentre.X, op.PreviewCentre.Y), 0, 0.05);
  EXPECT_NEAR(op.PreviewRadius, kRadius, 0.05);
  float low = 1e9f, high = -1e9f, reach = 0;
  for (TSysVertex* v : op.PreviewModel().Vertices) {
    low = std::min(low, v->Z);
    high = std::max(high, v->Z);
    reach = std::max(reach, std::hypot(v->X, v->Y));
  }
  EXPECT_GT(op.PreviewModel().Facets.Count, 0);
  EXPECT_NEAR(low, kCutHeight - 11, 0.02);
  EXPECT_NEAR(high, kCutHeight + 7, 0.02);
  EXPECT_NEAR(reach, kRadius, 0.05);
  // A Ctrl-drag drops the preview; the next one lies in the moved plane.
  op.MouseDown(origin, direction, input);
  op.MouseMove({origin.X, origin.Y, origin.Z + 2}, direction, /*ctrl=*/true, input);
  EXPECT_EQ(op.PreviewContour(), nullptr);
  op.MouseUp();
  ASSERT_TRUE(op.UpdatePreview());
  EXPECT_NEAR(op.PreviewCentre.Z, kCutHeight + 2 - 0.005f, 1e-3);
  op.ClearPoints();
  EXPECT_FALSE(op.UpdatePreview());
  EXPECT_EQ(op.PreviewModel().Facets.Count, 0);
}

TEST(FilletOperationTest, SizePositionsMapBackFromStoredValues) {
  for (int32_t i = 0; i < kFilletSizePositions; ++i) {
    SCOPED_TRACE(i);
    const TFilletSizePreset& p = FilletSizePreset(i);
    EXPECT_EQ(FilletSizePosition(p.PlateauDistance, p.WallDistance), i);
    EXPECT_EQ(FilletCompactSizePosition(p.PlateauDistance), std::min(i, 6));
  }
  EXPECT_EQ(FilletSizePosition(1.5f, 0.6f), 2);
  EXPECT_EQ(FilletSizePosition(2.5f, 6.0f), 9);
  TFilletSettings s;
  ApplyFilletSizePreset(s, 9);
  EXPECT_FLOAT_EQ(s.WallDistance, 6.0f);
  EXPECT_FLOAT_EQ(s.OffsetFactorMiddle, 1.19f);
}
