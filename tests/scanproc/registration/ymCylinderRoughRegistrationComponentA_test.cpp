/*
 * Checks a random line fit through a model's points and the rough registration that carries an
 * output model onto a post picked in a reference cast. The cast is built under a known pose, so
 * expected axes and positions come from that same pose. In the registration tests both models and
 * the pick are set first, Execute runs, and then the transform, the moved model and the selection
 * flags left on the facets are read. Those flags are part of the result, so the tests check them
 * along with the geometry.
 */
#include "scanproc/registration/ymCylinderRoughRegistrationComponentA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "model/core/kuSysCoreUnit.h"
#include "scanproc/registration/ymFitLineUnit.h"
#include "tests/scanproc/registration/ImplantPostFixtures.h"
#include "tests/scanproc/registration/RegistrationFixtures.h"

namespace {

// Rounding can push the cosine of two equal directions just above 1, where acos gives NaN, so it
// is clamped first. Opposite directions give 180; callers that accept either sign fold the angle
// themselves.
double DegreesBetween(const TVector3f& a, const TVector3f& b) {
  const double c = VectorDot3f(VectorNormalize3f(a), VectorNormalize3f(b));
  return std::acos(std::clamp(c, -1.0, 1.0)) * 180 / posttest::kPi;
}

// Tilted and shifted, so a result left in the cast's own upright frame misses the expected axis.
TMatrix4x4f CastPose() { return regtest::RigidTransform({1, 0, 0.5f}, 12, {3, -2, 5}); }

}  // namespace

TEST(FitLineRansac, TooFewOrTooClosePointsGiveTheZeroDirection) {
  struct TCase {
    const char* Name;
    std::vector<TVector3f> Points;
    bool OnlyMarked;
  };
  std::vector<TVector3f> cluster;
  // x runs from 0 to 0.49 and y from 0 to 0.12, so the widest pair is about 0.5 apart, far below
  // the separation of 3.
  for (int i = 0; i < 50; ++i) cluster.push_back({0.01f * i, 0.02f * (i % 7), 0});
  const TCase cases[] = {
      {"no points", {}, false},
      {"one point", {{1, 2, 3}}, false},
      {"one marked point of two", {{1, 2, 3}, {10, 2, 3}}, true},
      // Never two points 3 apart: the draws must end.
      {"all within the separation", cluster, false},
  };
  for (const TCase& c : cases) {
    TSysModel m;
    for (const TVector3f& p : c.Points) m.AddVertex(p);
    // Marking one of two points that are 9 apart leaves a single usable point, although the whole
    // model would do for a line. The check on First covers the empty case.
    if (c.OnlyMarked && m.Vertices.First) m.Vertices.First->Flags |= vfSelected;
    // Starting from 7s proves that the zeros were written by the call and were not simply left
    // there.
    TVector3f point{7, 7, 7}, dir{7, 7, 7};
    FitLineRansac(m, point, c.OnlyMarked, dir, 3.0f, 0.2f);
    EXPECT_EQ(VectorLength3f(dir), 0.0f) << c.Name;
    EXPECT_EQ(VectorLength3f(point), 0.0f) << c.Name;
  }
}

TEST(FitLineRansac, FindsTheLineOfTheMarkedPointsAmongOthers) {
  // Marked: 60 points on a line along (1, 2, 2) / 3 and a scatter; unmarked:
  // a longer line that would win if every point were used.
  TSysModel m;
  // u has length 1, so the 60 points step by 0.25 and span 14.75, which leaves plenty of pairs at
  // least 3 apart.
  const TVector3f u{1.0f / 3, 2.0f / 3, 2.0f / 3}, base{5, -1, 2};
  for (int i = 0; i < 60; ++i) m.AddVertex(VectorAdd3f(base, VectorScale3f(u, 0.25f * i)))->Flags |= vfSelected;
  for (int i = 0; i < 30; ++i)
    m.AddVertex({static_cast<float>(std::sin(i * 1.7) * 9), static_cast<float>(std::cos(i * 2.3) * 9), 0.3f * i})
        ->Flags |= vfSelected;
  for (int i = 0; i < 200; ++i) m.AddVertex({-20, 0.1f * i, 4});
  // The same model serves both runs: with marks only, the 60 points along u win; with all points,
  // the 200 along Y do.
  for (bool onlyMarked : {true, false}) {
    TVector3f point{}, dir{};
    FitLineRansac(m, point, onlyMarked, dir, 3.0f, 0.2f);
    EXPECT_NEAR(VectorLength3f(dir), 1.0f, 1e-5f);
    if (onlyMarked) {
      // The fit may return either sign, so the angle is folded: 179.9995 degrees counts as 0.0005.
      EXPECT_LT(std::min(DegreesBetween(dir, u), 180 - DegreesBetween(dir, u)), 1e-3);
      // The returned point may lie anywhere along the line, so its distance to the line is tested
      // and not its distance to base.
      EXPECT_LT(posttest::LineDistance(point, base, u), 1e-4);
    } else {
      EXPECT_LT(std::min(DegreesBetween(dir, {0, 1, 0}), 180 - DegreesBetween(dir, {0, 1, 0})), 1e-3);
    }
  }
}

TEST(CylinderRoughRegistration, WithoutOutputAnswersOne) {
  TymCylinderRoughRegistrationComponentA c;
  EXPECT_EQ(c.Execute(), 1);
  EXPECT_TRUE(c.MessageText.empty());
}

TEST(CylinderRoughRegistration, NoPickedPointGivesTheIdentityAndNoMarks) {
  posttest::TImplantCast cast(CastPose());
  // Exactly one mark is left on the cast, so the count of 1 at the end shows that the run neither
  // added nor cleared marks.
  for (TSysFacet* f : cast.Cast.Facets) f->Flags &= ~vfSelected;
  cast.Cast.Facets.First->Flags |= vfSelected;
  TSysModel post;
  posttest::MakePostModel(post);
  const TVector3f before = post.Vertices.First->Position();
  TymCylinderRoughRegistrationComponentA c;
  c.OModel = &post;
  c.ReferenceModel = &cast.Cast;
  // DestMatchPoint keeps its default here, and the run still succeeds with 0.
  ASSERT_EQ(c.Execute(), 0);
  EXPECT_EQ(regtest::PoseError(c.Transform, IdentityMatrix4x4f).Shift, 0);
  EXPECT_EQ(regtest::PoseError(c.Transform, IdentityMatrix4x4f).Degrees, 0);
  EXPECT_EQ(c.MovingWork, &post);
  EXPECT_EQ(VectorDistance3f(post.Vertices.First->Position(), before), 0);
  int32_t marked = 0;
  for (TSysFacet* f : cast.Cast.Facets) marked += (f->Flags & vfSelected) != 0;
  EXPECT_EQ(marked, 1);
  for (TSysFacet* f : post.Facets) EXPECT_EQ(f->Flags & vfSelected, 0u);
}

// Picks on either post at several heights and angles; the line fit's sign is
// random, so some of these runs fit a downward direction that must be turned.
TEST(CylinderRoughRegistration, PutsTheModelAxisOntoThePickedPost) {
  posttest::TImplantCast cast(CastPose());
  const TVector3f up = cast.Up();
  struct TPick {
    int Post;
    float Height;
    double Angle;
    bool OnlySelected;
  };
  const TPick picks[] = {{0, 4, 0.3, true}, {0, 7, 2.5, true}, {1, 3, -1.2, true}, {1, 5, 4.0, true},
                         {0, 2, 1.0, true}, {1, 1, 5.5, true}, {0, 5, 3.3, true},  {1, 4, 0.1, true}};
  for (const TPick& p : picks) {
    SCOPED_TRACE(testing::Message() << "post " << p.Post << " height " << p.Height);
    // The post is rebuilt for each pick, while the cast and its marks carry over from one pick to
    // the next.
    TSysModel post;
    posttest::MakePostModel(post);
    TymCylinderRoughRegistrationComponentA c;
    c.OModel = &post;
    c.ReferenceModel = &cast.Cast;
    c.DestMatchPoint = cast.WallPoint(p.Post, p.Height, p.Angle);
    c.OnlySelectedFacets = p.OnlySelected;
    ASSERT_EQ(c.Execute(), 0);
    const TVector3f origin = PointTransform4x4f({0, 0, 0}, c.Transform);
    // The model's axis is its Y axis. The angle is not folded here: an axis pointing down the post
    // would measure near 180 and fail.
    const TVector3f axis = VectorRotate4x4f({0, 1, 0}, c.Transform);
    EXPECT_LT(posttest::LineDistance(origin, cast.PostCentre[p.Post], up), 0.05);
    EXPECT_LT(DegreesBetween(axis, up), 0.5);
    // The origin sits level with the picked point.
    const TVector3f level = PointTransform4x4f({p.Post == 0 ? -10.0f : 10.0f, p.Height, 0}, cast.Pose);
    // The posts stand at x = -10 and x = 10 in the cast's own frame, so the pick on post 1 at
    // height 3 expects (10, 3, 0) carried through the pose.
    EXPECT_LT(VectorDistance3f(origin, level), 0.05);
    EXPECT_LT(VectorDistance3f(c.AxisPoint, origin), 1e-4);
    // With the selection the moved model is a copy; the output stays put.
    EXPECT_NE(c.MovingWork, &post);
    EXPECT_LT(VectorDistance3f(PointTransform4x4f(post.Vertices.First->Position(), c.Transform),
                               c.MovingWork->Vertices.First->Position()),
              1e-4);
    // The marks for the fine stage: the picked post's facets, not the other's.
    int32_t near = 0, far = 0;
    for (TSysFacet* f : cast.Cast.Facets) {
      if (!(f->Flags & vfSelected)) continue;
      const TVector3f q = f->Vertex[0]->Position();
      // A marked facet is counted by its first corner: near if that is closer to the picked post's
      // centre, far otherwise.
      ++(VectorDistance3f(q, cast.PostCentre[p.Post]) < VectorDistance3f(q, cast.PostCentre[1 - p.Post]) ? near : far);
    }
    EXPECT_GT(near, 1000);
    // The cast is shared, so this also requires marks of earlier picks to be gone: the third pick
    // changes from post 0 to post 1.
    EXPECT_EQ(far, 0);
    for (TSysFacet* f : post.Facets) EXPECT_NE(f->Flags & vfSelected, 0u);
  }
}

// Without the selection the whole cast is fitted and the output itself moves.
TEST(CylinderRoughRegistration, WholeReferenceMovesTheOutputItself) {
  posttest::TImplantCast cast(CastPose());
  TSysModel post;
  posttest::MakePostModel(post);
  // Copied before the run, because Execute moves the vertices of post itself in this mode.
  const TVector3f first = post.Vertices.First->Position();
  TymCylinderRoughRegistrationComponentA c;
  c.OModel = &post;
  c.ReferenceModel = &cast.Cast;
  c.DestMatchPoint = cast.WallPoint(0, 4, 1.0);
  ASSERT_EQ(c.Execute(), 0);
  EXPECT_EQ(c.MovingWork, &post);
  EXPECT_LT(VectorDistance3f(post.Vertices.First->Position(), PointTransform4x4f(first, c.Transform)), 1e-4);
  // One of the two posts' axes: the whole cast offers both.
  EXPECT_LT(DegreesBetween(VectorRotate4x4f({0, 1, 0}, c.Transform), cast.Up()), 0.5);
}
