// The sketch ellipse: two-press creation, its angle rule, the 24-gon it
// picks and outlines, and its handles.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "model/core/SketchTestRays.h"
#include "model/core/vo2DPrimitiveUnit.h"

using namespace sketchtest;

namespace {

// Drives an ellipse with simulated presses, moves and releases, and reads back its centre, radii,
// angle, pick answers and contour. The first press places the centre and the second sets signed
// radii from it; once complete, a press grabs a handle or starts a move or rotate drag. Steps
// within a test build on the state left by earlier ones, so an inserted step can shift the numbers
// expected after it.
TEST(SketchEllipse, TwoPressCreation) {
  T2DPrimitiveElipse e;
  EXPECT_TRUE(Press(e, 0, 0));
  EXPECT_FALSE(e.IsComplete());
  EXPECT_FLOAT_EQ(e.RadiusX, 1e-6f) << "the centre is placed";
  EXPECT_TRUE(Press(e, 3, 2));
  EXPECT_TRUE(e.IsComplete());
  EXPECT_FLOAT_EQ(e.RadiusX, 3);
  EXPECT_FLOAT_EQ(e.RadiusY, 2);
  EXPECT_FLOAT_EQ(e.HandlePoint().X, 3);
  EXPECT_FLOAT_EQ(e.HandlePoint().Y, 2);
  e.SetMode(1);
  EXPECT_FLOAT_EQ(e.HandlePoint().Y, 0) << "the circle's handle sits on its x axis";
  e.SetMode(5);
  EXPECT_EQ(e.GetMode(), 1);

  T2DPrimitiveElipse flat;
  Press(flat, 1, 1);
  // From the centre (1, 1) this gives radii 3 and 0. The press is taken, yet the zero radius keeps
  // the ellipse incomplete and its contour list empty.
  EXPECT_TRUE(Press(flat, 4, 1));
  EXPECT_FLOAT_EQ(flat.RadiusY, 0);
  EXPECT_FALSE(flat.IsComplete()) << "a press on the x axis leaves it flat";
  EXPECT_EQ(flat.ToContours(IdentityMatrix4x4f)->Count, 0);
  EXPECT_TRUE(Press(flat, 40, 40)) << "used even outside the area";
  EXPECT_FALSE(flat.IsComplete());

  T2DPrimitiveElipse backwards;
  Press(backwards, 0, 0);
  // The radii keep the sign of the offset; the area still comes out positive, as (-3) * (-2) * pi.
  Press(backwards, -3, -2);
  EXPECT_FLOAT_EQ(backwards.RadiusX, -3);
  EXPECT_NEAR(backwards.Area(), 6 * std::numbers::pi, 1e-4) << "both radii negative";
}

TEST(SketchEllipse, AngleReducesByWholeTurns) {
  T2DPrimitiveElipse e;
  e.SetEllipseAngle(7);
  EXPECT_NEAR(e.GetEllipseAngle(), 7 - 2 * std::numbers::pi, 1e-6);
  // The reduction keeps the sign: -7 becomes about -0.717, not 5.566.
  e.SetEllipseAngle(-7);
  EXPECT_NEAR(e.GetEllipseAngle(), -7 + 2 * std::numbers::pi, 1e-6);
  e.SetEllipseAngle(1);
  // The ellipse angle reduces 1 + 7 to about 1.717, while Angle adds up the raw rotation of 7.
  e.Rotate(7);
  EXPECT_NEAR(e.GetEllipseAngle(), 8 - 2 * std::numbers::pi, 1e-5);
  EXPECT_FLOAT_EQ(e.Angle, 7);
}

TEST(SketchEllipse, PicksAndOutlinesTheTwentyFourGon) {
  T2DPrimitiveElipse e;
  Press(e, 0, 0);
  Press(e, 3, 3);  // radii 3 and 3
  // Between outline points 23 and 0 the edge's middle is 3 cos(7.5 degrees)
  // from the centre.
  const double a = -7.5 * std::numbers::pi / 180, chord = 3 * std::cos(7.5 * std::numbers::pi / 180);
  TVector3f hit;
  // The chord is about 2.974, so the two rays land 2.964 and 2.984 from the centre: either side of
  // the polygon's edge, both within radius 3.
  TRay r = RayAt(float((chord - 0.01) * std::cos(a)), float((chord - 0.01) * std::sin(a)));
  EXPECT_TRUE(e.PickRay(r.R0, r.D, IdentityMatrix4x4f, hit));
  r = RayAt(float((chord + 0.01) * std::cos(a)), float((chord + 0.01) * std::sin(a)));
  EXPECT_FALSE(e.PickRay(r.R0, r.D, IdentityMatrix4x4f, hit)) << "inside the true circle, outside the polygon";

  e.SetEllipseAngle(std::numbers::pi / 2);
  // Both answers below would flip if the angle were ignored: unturned, (0.3, 2) lies outside the
  // radii 3 and 1, and (2.5, 0.5) lies inside them.
  e.RadiusY = 1;  // now 3 along world y, 1 along world x
  r = RayAt(0.3f, 2.0f);
  EXPECT_TRUE(e.PickRay(r.R0, r.D, IdentityMatrix4x4f, hit));
  r = RayAt(2.5f, 0.5f);
  EXPECT_FALSE(e.PickRay(r.R0, r.D, IdentityMatrix4x4f, hit));

  const auto list = e.ToContours(RotationMatrixX4x4f(1, 0));
  ASSERT_EQ(list->Count, 1);
  EXPECT_EQ(list->First->Count, 24);
  EXPECT_TRUE(list->First->Closed);
  const TVector3f first = list->First->First->Position;  // outline point 0: (0, 3) in the sketch
  EXPECT_NEAR(first.X, 0, 1e-5);
  EXPECT_NEAR(first.Y, 0, 1e-5);
  EXPECT_NEAR(first.Z, 3, 1e-5);
}

TEST(SketchEllipse, HandleAndMoveDrags) {
  T2DPrimitiveElipse e;
  Press(e, 1, 1);
  Press(e, 4, 3);
  ASSERT_TRUE(e.IsComplete());
  EXPECT_TRUE(Press(e, 4.2f, 3));
  EXPECT_EQ(e.SelectedHandle, 1);
  // The radii are measured from the centre to the pointer, 5 - 1 = 4 on both axes, so the 0.2 by
  // which the press missed the handle drops out.
  EXPECT_TRUE(Move(e, 5, 5));
  EXPECT_FLOAT_EQ(e.RadiusX, 4);
  EXPECT_FLOAT_EQ(e.RadiusY, 4);
  EXPECT_TRUE(Release(e, 5, 5));

  EXPECT_TRUE(Press(e, 1.1f, 1));
  EXPECT_EQ(e.SelectedHandle, 0);
  EXPECT_TRUE(Move(e, 2, 0));
  EXPECT_FALSE(Move(e, 40, 0)) << "outside the area";
  EXPECT_TRUE(Release(e, 2, 0));
  EXPECT_FLOAT_EQ(e.Centre.X, 2);
  EXPECT_FLOAT_EQ(e.Centre.Y, 0);

  EXPECT_FALSE(Press(e, 3, 1)) << "inside, off the handles: a move drag";
  EXPECT_TRUE(e.IsMoving());
  // A move drag shifts by the pointer's travel, here (1, 1) since the press, which takes the
  // centre from (2, 0) to (3, 1). Dragging the centre handle above put the centre at the pointer
  // instead.
  EXPECT_TRUE(Move(e, 4, 2));
  EXPECT_TRUE(Release(e, 4, 2));
  EXPECT_FLOAT_EQ(e.Centre.X, 3);
  EXPECT_FLOAT_EQ(e.Centre.Y, 1);
  EXPECT_FALSE(Move(e, 5, 5)) << "nothing is dragged any more";

  e.SetRotateMode(/*Value=*/true);
  EXPECT_FALSE(Press(e, 3.3f, 2));
  EXPECT_TRUE(e.IsRotating());
  EXPECT_FALSE(Move(e, 1, 1)) << "a rotate drag of an ellipse does nothing";
  EXPECT_TRUE(Release(e, 1, 1));

  const std::unique_ptr<T2DPrimitive> copy = e.Clone();
  auto* c = dynamic_cast<T2DPrimitiveElipse*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->IsComplete());
  EXPECT_FLOAT_EQ(c->Centre.X, 3);
  EXPECT_FLOAT_EQ(c->RadiusY, 4);
}

}  // namespace
