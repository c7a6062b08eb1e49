// Splines on a mesh: control points projected and snapped, and curve
// samples moved onto the surface for open and closed splines.

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/containers/CustomObjectList.h"
#include "model/core/MeshFixtures.h"
#include "model/core/TraceFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"

namespace {

using TSamples = TObjectListOf<TSysVertex>;

using tracefix::MakeBall;
using tracefix::MakeSquare;

// Compares axis by axis with a slack of 1e-6, so a failure shows which coordinate is off.
void ExpectAt(const TVector3f& p, const TVector3f& want, const char* what = "") {
  EXPECT_NEAR(p.X, want.X, 1e-6f) << what;
  EXPECT_NEAR(p.Y, want.Y, 1e-6f) << what;
  EXPECT_NEAR(p.Z, want.Z, 1e-6f) << what;
}

// The distance of P from the model's surface.
float SurfaceDistance(TSysModel& m, const TVector3f& p) {
  // FindClosest also hands back a facet and the closest point, which are not needed here. Taking
  // fabs makes points on either side of the surface count alike.
  TSysFacet* f = nullptr;
  TVector3f q;
  return std::fabs(m.Facets.GetSearchCube()->FindClosest(p, f, q, 1e20f));
}

TEST(SplineSurface, SnapMovesAllPointsOnlyWhenAllAreNearTheSurface) {
  TSysModel plane;
  MakeSquare(plane, 8, 4);
  TSysSpline s;
  s.SetSplineType(3);
  // These three heights of 0.0005 are inside the snap distance of 0.001; the fourth point, at
  // 0.01, is ten times beyond it and holds the others back.
  for (float x : {1.0f, 2.0f, 3.0f}) s.AddPoint({x, 1.5f, 0.0005f});
  TVector3f far{2, 3, 0.01f};
  s.AddPoint(far);
  s.SnapToModel(&plane, 0.001f);
  EXPECT_EQ(s.LastPoint->Z, 0.01f) << "one point too far: nothing moves";
  EXPECT_EQ(s.FirstPoint->Z, 0.0005f);

  // With the far point gone, the same call moves the rest to z = 0. The polyline from x = 1 to x =
  // 3 then measures 2.
  s.DeleteVertex(s.LastPoint);
  s.SnapToModel(&plane, 0.001f);
  for (TSysVertex* v : s.Points()) EXPECT_NEAR(v->Z, 0.0f, 1e-6f);
  EXPECT_NEAR(s.CurveLength, 2.0f, 1e-4f);
  EXPECT_TRUE(s.ModelValid);
  ASSERT_NE(s.GetModel(), nullptr);
  EXPECT_GT(s.GetModel()->Facets.Count, 0) << "the tube was built along the surface";

  // A model without facets changes nothing.
  TSysModel empty;
  // The distance of 1.0 used next is far larger than this height, so only the lack of facets can
  // keep the point where it is.
  s.FirstPoint->Z = 0.0005f;
  s.SnapToModel(&empty, 1.0f);
  EXPECT_EQ(s.FirstPoint->Z, 0.0005f);
}

TEST(SplineSurface, PointsFollowTheirRayOrGoToTheClosestPoint) {
  TSysModel plane;
  MakeSquare(plane, 4, 4);
  TSysSpline s;
  TSysVertex* hits = s.AddPoint({1, 1, 5});
  // The ray starts at (3, 3, 5) and runs straight down, so the point must land at (3, 3, 0)
  // although it stands above (1, 1).
  hits->SetSplineVertexData({3, 3, 5}, {0, 0, -1});
  TSysVertex* misses = s.AddPoint({2, 1, 5});
  // This ray comes down at (9, 9), beside the square, which ends at 4. The point then drops from
  // its own position to (2, 1, 0).
  misses->SetSplineVertexData({9, 9, 5}, {0, 0, -1});
  TSysVertex* plain = s.AddPoint({1, 3, 2});
  s.ProjectPoints(&plane, /*UseRays=*/true, /*StoreFacets=*/true);
  ExpectAt(hits->Position(), {3, 3, 0}, "along its ray");
  EXPECT_EQ(FacetCountOf(hits), 1);
  ExpectAt(misses->Position(), {2, 1, 0}, "a missed ray: the closest point");
  EXPECT_FALSE(HasFacetLinks(misses)) << "and no facet";
  ExpectAt(plain->Position(), {1, 3, 0});
  EXPECT_TRUE(HasFacetLinks(plain));

  // Without rays every point goes to its closest point, even one with a ray.
  hits->SetPosition({1, 1, 5});
  // The point was put back above (1, 1), so landing there shows that its stored ray was ignored.
  // The facet count staying at 1 shows that nothing was added or cleared.
  s.ProjectPoints(&plane, /*UseRays=*/false, /*StoreFacets=*/false);
  ExpectAt(hits->Position(), {1, 1, 0});
  EXPECT_EQ(FacetCountOf(hits), 1) << "nothing more stored";
}

TEST(SplineSurface, OpenSamplesLieOnTheSurfaceAndEndsSnapToTheBoundary) {
  TSysModel ball;
  MakeBall(ball);
  TSysSpline s;
  s.SetSplineParameter(0.05f);
  // The points lie on an arc of radius 1.05 that spans 1.2 radians, about 1.26 long, which is why
  // a length above 1 is expected once the curve lies on the ball.
  for (float a : {-0.6f, -0.2f, 0.2f, 0.6f}) s.AddPoint({std::sin(a) * 1.05f, 0.1f, std::cos(a) * 1.05f});
  TSamples samples(true);
  const float length = s.BuildOnSurface(&ball, samples, /*SnapFirst=*/false, /*SnapLast=*/false, /*PointsOnly=*/false);
  EXPECT_GT(length, 1.0f);
  ASSERT_GT(samples.Count(), 20);
  for (int32_t i = 0; i < samples.Count(); ++i) {
    EXPECT_LT(SurfaceDistance(ball, samples.Get(i)->Position()), 1e-4f) << i;
    // Lying on the surface is not enough: a sample must also have its LinkTarget set.
    EXPECT_NE(samples.Get(i)->LinkTarget, nullptr) << i;
  }
  EXPECT_GT(s.GetModel()->Facets.Count, 0);

  // On an open patch the snapped ends go to its border.
  TSysModel plane;
  MakeSquare(plane, 4, 4);
  TSysSpline line;
  line.SetSplineType(3);
  line.AddPoint({0.3f, 2, 0.5f});
  line.AddPoint({2, 2, 0.5f});
  line.AddPoint({3.8f, 2, 0.5f});
  TSamples ends(true);
  // The first sample moves from x = 0.3 to the border at 0 and the last from 3.8 to 4, while the
  // middle one just drops from z = 0.5 to 0.
  line.BuildOnSurface(&plane, ends, /*SnapFirst=*/true, /*SnapLast=*/true, /*PointsOnly=*/true);
  ASSERT_EQ(ends.Count(), 3);
  EXPECT_NEAR(ends.Get(0)->X, 0.0f, 1e-5f);
  EXPECT_NEAR(ends.Get(1)->Z, 0.0f, 1e-5f);
  EXPECT_NEAR(ends.Get(2)->X, 4.0f, 1e-5f);
  for (int32_t i = 0; i < 3; ++i) EXPECT_NE(ends.Get(i)->LinkTarget, nullptr);
}

TEST(SplineSurface, ClosedSamplesLieOnTheSurfaceAndThreeStayAsTheyAre) {
  TSysModel ball;
  MakeBall(ball);
  TSysSpline ring;
  ring.SetClosed(/*Value=*/true);
  ring.SetSplineParameter(0.05f);
  // Six points 60 degrees apart on a circle of radius 0.6; SetClosed joins the last to the first.
  for (int k = 0; k < 6; ++k) {
    const float a = static_cast<float>(k) * 3.14159265f / 3;
    ring.AddPoint({0.6f * std::cos(a), 0.6f * std::sin(a), 0.9f});
  }
  TSamples samples(true);
  ring.BuildOnSurface(&ball, samples, /*SnapFirst=*/false, /*SnapLast=*/false, /*PointsOnly=*/true);
  ASSERT_GT(samples.Count(), 30);
  // The loop stops one before the last sample, so nothing is claimed about that one.
  for (int32_t i = 0; i + 1 < samples.Count(); ++i) {
    EXPECT_LT(SurfaceDistance(ball, samples.Get(i)->Position()), 1e-4f) << i;
    EXPECT_NE(samples.Get(i)->LinkTarget, nullptr) << i;
  }

  TSamples three(true);
  for (float x : {0.1f, 0.2f, 0.3f}) three.Add(new TSysVertex(TVector3f{x, 0, 2}));
  // The ball could be projected onto, so it is the count of three that makes the call leave the
  // samples at z = 2 without a LinkTarget.
  ring.ProjectSamplesClosed(&ball, three, /*SnapFirst=*/false, /*SnapLast=*/false);
  ASSERT_EQ(three.Count(), 3);
  ExpectAt(three.Get(1)->Position(), {0.2f, 0, 2});
  EXPECT_EQ(three.Get(1)->LinkTarget, nullptr);
}

}  // namespace
