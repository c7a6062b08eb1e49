// The draggable marker point: grabbing, placing and dragging with pick rays
// over a flat 4 x 4 grid at z = 0 (hits only ahead of the eye), the handle
// drags in a plane and on a circle, and saving with reprojection.

#include "geometry/niUtilUnitMarker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "foundation/persistence/niPropertyUnit.h"
#include "geometry/GeometryFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/TempDir.h"

namespace {

const TShiftState kLeft{ssLeft};
const TVector3f kDown{0, 0, -1};

void ExpectNear(const TVector3f& a, const TVector3f& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.X, b.X, tol);
  EXPECT_NEAR(a.Y, b.Y, tol);
  EXPECT_NEAR(a.Z, b.Z, tol);
}

class MarkerOnGrid : public ::testing::Test {
 protected:
  void SetUp() override { geomfix::MakeGrid(grid, 4, 4); }
  // A marker placed on the grid at (X, Y) by a ray from above.
  void Place(float x, float y) {
    marker.HasBeenSet = false;
    ASSERT_TRUE(marker.MouseDown(mbLeft, kLeft, {x, y, 10}, kDown, &grid));
  }
  TSysModel grid;
  TniUserControlledPoint marker;
};

}  // namespace

TEST(RaySphereNearestHit, TakesTheCrossingNearerTheOriginOnEitherSide) {
  struct Case {
    TVector3f o, d, expected;
  } cases[] = {
      {{0, 0, 5}, {0, 0, -1}, {0, 0, 0.5f}},    // through the centre: the near side
      {{0, 0, -5}, {0, 0, 1}, {0, 0, -0.5f}},   // from the other side
      {{0, 0, 0.2f}, {0, 0, 1}, {0, 0, 0.5f}},  // from inside: the nearer root
      {{0, 0, 5}, {0, 0, 1}, {0, 0, 0.5f}},     // pointing away: behind the origin
      {{1, 0, 5}, {0, 0, -1}, {0, 0, 0}},       // a miss gives the centre
  };
  for (const Case& c : cases) {
    TVector3f q;
    RaySphereNearestHit(c.o, c.d, {0, 0, 0}, 0.5f, q);
    ExpectNear(q, c.expected);
  }
}

TEST(UserControlledPointHandle, GrabsDragsInAPlaneAndReleases) {
  TniUserControlledPoint m;
  m.Position = {1, 2, 3};
  EXPECT_FALSE(ReleaseUserControlledPoint(m));
  EXPECT_FALSE(GrabUserControlledPoint(m, mbRight, TShiftState{ssRight}, {1, 2, 10}, kDown));
  EXPECT_FALSE(GrabUserControlledPoint(m, mbLeft, kLeft, {1.31f, 2, 10}, kDown));
  EXPECT_FALSE(DragUserControlledPointInPlane(m, {1, 2, 10}, kDown, {0, 0, 3}, {0, 0, 1}));
  EXPECT_FALSE(m.Dragging);
  // Through the centre: the offset is Radius long, back towards the eye.
  ASSERT_TRUE(GrabUserControlledPoint(m, mbLeft, kLeft, {1, 2, 10}, kDown));
  EXPECT_TRUE(m.Dragging);
  ExpectNear(m.GrabOffset, {0, 0, 0.3f});
  // The same ray on the plane through the marker keeps it where it is.
  ASSERT_TRUE(DragUserControlledPointInPlane(m, {1, 2, 10}, kDown, m.Position, {0, 0, 1}));
  ExpectNear(m.Position, {1, 2, 3});
  // An oblique plane: the offset is taken off the ray before the cut.
  ASSERT_TRUE(DragUserControlledPointInPlane(m, {2, 2, 10}, kDown, {0, 0, 3}, VectorNormalize3f({1, 0, 1})));
  ExpectNear(m.Position, {2, 2, 1});
  // A ray parallel to the plane answers false and moves nothing.
  EXPECT_FALSE(DragUserControlledPointInPlane(m, {5, 5, 10}, kDown, {0, 0, 0}, {1, 0, 0}));
  ExpectNear(m.Position, {2, 2, 1});
  EXPECT_TRUE(ReleaseUserControlledPoint(m));
  EXPECT_FALSE(m.Dragging);
  EXPECT_FALSE(ReleaseUserControlledPoint(m));
  m.HasBeenSet = false;
  EXPECT_FALSE(GrabUserControlledPoint(m, mbLeft, kLeft, {2, 2, 10}, kDown));
}

TEST(UserControlledPointHandle, CircleDragStaysOnTheCircle) {
  TniUserControlledPoint m;
  m.Position = {2, 0, 0};
  ASSERT_TRUE(GrabUserControlledPoint(m, mbLeft, kLeft, {2.1f, 0, 10}, kDown));
  const TVector3f offset = m.GrabOffset;
  EXPECT_NEAR(VectorLength3f(offset), 0.3f, 1e-5f);
  for (const TVector3f ray : {TVector3f{0.1f, 5, 10}, TVector3f{-3, -3, 10}, TVector3f{2.1f, 0.2f, 10}}) {
    ASSERT_TRUE(DragUserControlledPointOnCircle(m, ray, kDown, {0, 0, 0}, {0, 0, 1}, 2));
    EXPECT_NEAR(VectorLength3f(m.Position), 2, 1e-5f);
    EXPECT_NEAR(m.Position.Z, 0, 1e-6f);
    // Towards where the ray, less the grab offset, meets the plane.
    const TVector3f at = VectorSub3f({ray.X, ray.Y, 0}, {offset.X, offset.Y, 0});
    EXPECT_NEAR(VectorDot3f(VectorNormalize3f(at), VectorNormalize3f(m.Position)), 1, 1e-5f);
  }
  EXPECT_FALSE(DragUserControlledPointOnCircle(m, {0, 0, 10}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, 2));
  EXPECT_TRUE(m.Dragging);
}

TEST_F(MarkerOnGrid, NewMarkerIsSetAtTheOriginAndGrabbedWithinItsRadius) {
  EXPECT_TRUE(marker.HasBeenSet);
  EXPECT_FALSE(marker.Dragging);
  EXPECT_EQ(marker.Colour, 0xFF0000u);
  EXPECT_EQ(marker.DragColour, 0xFFFFu);
  EXPECT_FLOAT_EQ(marker.Radius, 0.3f);
  ExpectNear(marker.Position, {0, 0, 0});
  // Rays from below the grid, towards the marker at the grid's corner.
  EXPECT_FALSE(marker.MouseDown(mbLeft, kLeft, {0.31f, 0, -5}, {0, 0, 1}, &grid));
  EXPECT_FALSE(marker.MouseDown(mbLeft, TShiftState{}, {0.1f, 0, -5}, {0, 0, 1}, &grid));
  EXPECT_FALSE(marker.MouseDown(mbRight, TShiftState{ssRight}, {0.1f, 0, -5}, {0, 0, 1}, &grid));
  EXPECT_FALSE(marker.Dragging);
  // The surface at z = 0 passes through the sphere's middle: its lower half
  // is met first and the grab succeeds.
  ASSERT_TRUE(marker.MouseDown(mbLeft, kLeft, {0.1f, 0, -5}, {0, 0, 1}, &grid));
  EXPECT_TRUE(marker.Dragging);
  EXPECT_LT(marker.GrabOffset.Z, 0);
  ExpectNear(marker.RayOrigin, VectorSub3f({0.1f, 0, -5}, marker.GrabOffset));
}

TEST_F(MarkerOnGrid, PlacesOnTheSurfaceAndIsHiddenBehindIt) {
  marker.HasBeenSet = false;
  EXPECT_FALSE(marker.MouseDown(mbLeft, kLeft, {9, 9, 10}, kDown, &grid));  // beside the grid
  EXPECT_FALSE(marker.MouseDown(mbLeft, kLeft, {2, 2, 10}, kDown, nullptr));
  EXPECT_FALSE(marker.HasBeenSet);
  Place(1.5f, 2.25f);
  ExpectNear(marker.Position, {1.5f, 2.25f, 0});
  ExpectNear(marker.RayOrigin, {1.5f, 2.25f, 10});
  EXPECT_FALSE(marker.Dragging);
  // Below the surface, seen from above: hidden.
  marker.Position = {2.3f, 2.6f, -1};
  EXPECT_FALSE(marker.MouseDown(mbLeft, kLeft, {2.3f, 2.6f, 10}, kDown, &grid));
  EXPECT_FALSE(marker.Dragging);
  // Seen from below it is in front of the surface.
  EXPECT_TRUE(marker.MouseDown(mbLeft, kLeft, {2.3f, 2.6f, -10}, {0, 0, 1}, &grid));
}

TEST_F(MarkerOnGrid, SurfaceBehindTheEyeNeitherPlacesNorHides) {
  // The eye at z = 1 looks up, away from the grid.
  marker.HasBeenSet = false;
  EXPECT_FALSE(marker.MouseDown(mbLeft, kLeft, {2.3f, 2.6f, 1}, {0, 0, 1}, &grid));
  EXPECT_FALSE(marker.HasBeenSet);
  marker.HasBeenSet = true;
  marker.Position = {2.3f, 2.6f, 3};
  EXPECT_TRUE(marker.MouseDown(mbLeft, kLeft, {2.3f, 2.6f, 1}, {0, 0, 1}, &grid));
  // Dragging on: the line would meet the grid behind the eye, the ray does not.
  EXPECT_TRUE(marker.MouseMove({2.8f, 2.6f, 1}, {0, 0, 1}, &grid, nullptr));
  ExpectNear(marker.Position, {2.3f, 2.6f, 3});
}

TEST_F(MarkerOnGrid, DragsOverTheSurfaceAndAlongASpline) {
  Place(1.2f, 1.6f);
  EXPECT_FALSE(marker.MouseMove({2.2f, 1.6f, 10}, kDown, &grid, nullptr));  // not dragging
  ASSERT_TRUE(marker.MouseDown(mbLeft, kLeft, {1.3f, 1.6f, 10}, kDown, &grid));
  const TVector3f offset = marker.GrabOffset;
  ASSERT_TRUE(marker.MouseMove({2.45f, 1.5f, 10}, kDown, &grid, nullptr));
  ExpectNear(marker.Position, {2.45f - offset.X, 1.5f, 0});
  ExpectNear(marker.RayOrigin, VectorSub3f({2.45f, 1.5f, 10}, offset));
  // A miss without a spline changes nothing but still answers true.
  EXPECT_TRUE(marker.MouseMove({9, 9, 10}, kDown, &grid, nullptr));
  ExpectNear(marker.Position, {2.45f - offset.X, 1.5f, 0});

  TSysSpline spline;
  spline.AddPoint({0, 2, 0});
  spline.AddPoint({4, 2, 0});
  ASSERT_TRUE(marker.MouseMove({3.25f, 2.6f, 10}, kDown, &grid, &spline));
  ExpectNear(marker.Position, {3.25f - offset.X, 2, 0});
  const TVector3f ray = marker.RayOrigin;
  // Off the grid the spline's point nearest to the ray is taken; the ray
  // stays the last one that hit.
  ASSERT_TRUE(marker.MouseMove({7, 2.4f, 10}, kDown, &grid, &spline));
  ExpectNear(marker.Position, {4, 2, 0});
  ExpectNear(marker.RayOrigin, ray);
  EXPECT_TRUE(marker.MouseUp());
  EXPECT_FALSE(marker.MouseUp());
  EXPECT_FALSE(marker.DoMouseMove({2.3f, 2.6f, 10}, kDown, &grid));
}

TEST_F(MarkerOnGrid, SavedMarkerReadsBackAndReprojectsToItsPosition) {
  Place(2.5f, 1.25f);
  TTempDir dir;
  const std::string file = dir.File("marker.xml");
  SaveObjectToXMLFile(file, &marker, "Marker", "1.0", /*utf8=*/false);
  EXPECT_EQ(std::system(("xmllint --noout --nonet '" + file + "'").c_str()), 0);

  TniUserControlledPoint back;
  back.HasBeenSet = false;
  ReadObjectFromXMLFile(file, &back, "Marker", "1.0", /*utf8=*/false);
  EXPECT_TRUE(back.HasBeenSet);
  ExpectNear(back.RayOrigin, marker.RayOrigin);
  ExpectNear(back.RayDirection, kDown);
  ExpectNear(back.Position, marker.Position);
  back.Position = {0, 0, 0};
  ReprojectUserControlledPoint(back, &grid);
  EXPECT_TRUE(back.HasBeenSet);
  ExpectNear(back.Position, {2.5f, 1.25f, 0});
  // The model changed under the ray: raised by one, then gone.
  for (TSysVertex* v : grid.Vertices) v->SetPosition(VectorAdd3f(v->Position(), {0, 0, 1}));
  ReprojectUserControlledPoint(back, &grid);
  ExpectNear(back.Position, {2.5f, 1.25f, 1});
  TSysModel empty;
  ReprojectUserControlledPoint(back, &empty);
  EXPECT_FALSE(back.HasBeenSet);
  ExpectNear(back.Position, {2.5f, 1.25f, 1});
}
