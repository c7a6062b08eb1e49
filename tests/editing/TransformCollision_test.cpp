// The transform form's collision tools: a cube through a sphere collides and
// stops colliding when moved away, nothing collides without references,
// and Move clear pushes a shallow collision clear (CGAL's exact test agrees)
// while a deep one stops after 50 steps; a collision-free model stays put.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/OTransformCollisionUnit.h"
#include "editing/OTransformOperationUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/OffsetFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

// "1" when CGAL finds the meshes crossing, "0" when not, empty without the tool.
std::string CgalMeet(TSysModel& a, TSysModel& b) {
  const std::string tool = testsupport::ToolPath("cgal_soups_meet");
  if (tool.empty()) return "";
  TTempDir dir;
  holefix::WriteOff(a, dir.File("a.off"));
  holefix::WriteOff(b, dir.File("b.off"));
  return testsupport::RunCommand(tool + " '" + dir.File("a.off") + "' '" + dir.File("b.off") + "'");
}

struct TScene {
  TSysModel Sphere, Cube, Moved;
  TTransformCollision Collision;
  // A sphere of radius 10 and a cube of side 2 Half, in its own
  // coordinates centred on the origin.
  explicit TScene(float half) {
    offsetfix::MakeSphere10(Sphere, 3);
    offsetfix::MakeGridCube(Cube, 3, half);
    Cube.RecalcNormals(nullptr, true, true);
    Collision.Union(std::vector<TSysModel*>{&Sphere}, false);
  }
  TSysModel& Place(const TMatrix4x4f& m) {
    TOTransformOperation::FastTransform(Cube, Moved, m, /*visible=*/true);
    return Moved;
  }
};

TEST(TransformCollision, CubeThroughSphereCollidesUntilMovedAway) {
  TScene s(1.0f);
  EXPECT_TRUE(s.Collision.Test(s.Place(TranslationMatrix4x4f(10, 0, 0)), 15, false, false));
  EXPECT_GT(s.Collision.Component.GetIntersections().Count(), 0);
  EXPECT_FALSE(s.Collision.Test(s.Place(TranslationMatrix4x4f(14, 0, 0)), 15, false, false));
  EXPECT_FALSE(s.Collision.Test(s.Place(TranslationMatrix4x4f(0, 0, 0)), 15, false, false));  // wholly inside
  // Without fixed models nothing collides.
  TTransformCollision none;
  none.Union(std::vector<TSysModel*>{nullptr, nullptr}, false);
  EXPECT_FALSE(none.Test(s.Place(TranslationMatrix4x4f(10, 0, 0)), 15, true, false));
}

TEST(TransformCollision, MoveClearPushesAShallowCollisionClear) {
  TScene s(1.0f);
  // Off the axis, so the push also turns the cube.
  TMatrix4x4f m = TranslationMatrix4x4f(9.6f, 1.5f, 0.5f);
  const TVector3f centre = s.Cube.Facets.GetCenter();
  int32_t after = 0;
  const int32_t steps = s.Collision.MoveClear(
      m, centre, /*backface=*/false, 15, [&](const TMatrix4x4f& at) -> TSysModel& { return s.Place(at); },
      [&](int32_t k) { after = k; });
  EXPECT_GT(steps, 0);
  EXPECT_LT(steps, TTransformCollision::kMoveClearSteps);
  EXPECT_EQ(after, steps);
  EXPECT_FALSE(s.Collision.Test(s.Moved, 15, false, false));
  const std::string cgal = CgalMeet(s.Sphere, s.Moved);
  if (!cgal.empty()) {
    EXPECT_EQ(cgal, "0\n");
  }
  // Pushed outwards, and still a rigid pose.
  EXPECT_GT(VectorLength3f({m[0][3], m[1][3], m[2][3]}), 9.6f);
  EXPECT_NEAR(VectorLength3f(VectorSub3f(PointTransform4x4f({1, 0, 0}, m), {m[0][3], m[1][3], m[2][3]})), 1.0f, 1e-3f);

  // Clear already: nothing moves.
  const TMatrix4x4f clear = m;
  EXPECT_EQ(
      s.Collision.MoveClear(m, centre, false, 15, [&](const TMatrix4x4f& at) -> TSysModel& { return s.Place(at); }), 0);
  EXPECT_TRUE(MatrixEquals4x4f(m, clear));
}

TEST(TransformCollision, DeepCollisionStopsAfterFiftySteps) {
  // A cube whose corners stick out of the sphere all round: the pushes
  // cancel and it never comes clear.
  TScene s(7.0f);
  TMatrix4x4f m = IdentityMatrix4x4f;
  const int32_t steps = s.Collision.MoveClear(m, s.Cube.Facets.GetCenter(), false, 15,
                                              [&](const TMatrix4x4f& at) -> TSysModel& { return s.Place(at); });
  EXPECT_EQ(steps, TTransformCollision::kMoveClearSteps);
  // The sanity check keeps it near where it was.
  EXPECT_LT(VectorLength3f({m[0][3], m[1][3], m[2][3]}), 5.0f);
}

}  // namespace
