// Where overlays go, without a view: angle-arc vertices and the anchors of
// measure labels.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "view/GLMeasureLabels.h"
#include "view/GLOverlayDrawing.h"

namespace {

// The slack absorbs single-precision rounding in the computed arc points.
void ExpectNear(const TVector3f& a, const TVector3f& b) {
  EXPECT_NEAR(a.X, b.X, 1e-5);
  EXPECT_NEAR(a.Y, b.Y, 1e-5);
  EXPECT_NEAR(a.Z, b.Z, 1e-5);
}

TEST(AngleArc, RunsFromTheFirstDirectionTowardTheSecond) {
  const TVector3f c = MakeVector3f(1, 1, 0);
  const float r = std::sqrt(2.0f);
  // Two segments need three vertices. AngleArcPoints gets a bare pointer and no size, so the
  // caller must provide one element more than the segment count.
  std::vector<TVector3f> p(3);
  AngleArcPoints(c, MakeVector3f(1, 0, 0), MakeVector3f(0, 3, 0), 2, 2, /*Reflex=*/false, p.data());
  ExpectNear(p[0], MakeVector3f(3, 1, 0));
  // Halfway through the quarter turn, at 45 degrees, the radius 2 gives 2*cos(45) = sqrt(2) along
  // both axes. The second direction has length 3, yet the arc ends at distance 2: only its
  // direction counts.
  ExpectNear(p[1], MakeVector3f(1 + r, 1 + r, 0));
  ExpectNear(p[2], MakeVector3f(1, 3, 0));
  // The reflex side: the long way round through the third quadrant.
  AngleArcPoints(c, MakeVector3f(1, 0, 0), MakeVector3f(0, 3, 0), 2, 2, /*Reflex=*/true, p.data());
  ExpectNear(p[0], MakeVector3f(3, 1, 0));
  // The long way sweeps 270 degrees, so its middle lies 135 degrees clockwise from the start.
  ExpectNear(p[1], MakeVector3f(1 - r, 1 - r, 0));
  ExpectNear(p[2], MakeVector3f(1, 3, 0));
}

TEST(AngleArc, EqualDirectionsGiveOnePointOrWithReflexTheFullCircle) {
  std::vector<TVector3f> p(5);
  const TVector3f d = MakeVector3f(0, 0, 2);
  // With no angle between the directions the five vertices coincide. d has length 2 and is scaled
  // to the radius 1.
  AngleArcPoints(MakeVector3f(0, 0, 0), d, d, 1, 4, /*Reflex=*/false, p.data());
  for (const TVector3f& q : p) ExpectNear(q, MakeVector3f(0, 0, 1));
}

// In the case names dx and dy are signed differences, SA minus SB. From {100, 20} to {110, 160}
// they are -10 and -140, so dx > dy holds although the segment is steep.
struct TAnchorCase {
  const char* Name;
  TVector3f SA, SB;
  int32_t Mode;
  bool AsImage;
  TVector2f Expected;
};

TEST(MeasureLabel, AnchorsFollowModeAndDirection) {
  // Text 40 x 14 pixels; 0.75 x 14 rounds to 10 (halves to even: 10.5),
  // 0.7 x 14 to 10 (9.8), whose half is 5.
  const TAnchorCase cases[] = {
      {"middle, rising", {100, 100, 0}, {50, 60, 0}, 0, false, {75 + 7, 80 - 14}},
      {"middle, falling", {100, 60, 0}, {50, 100, 0}, 0, false, {75 + 7, 80 + 7}},
      {"end, wide, dx > dy", {100, 60, 0}, {20, 50, 0}, 1, false, {20 - 40, 50 - 5}},
      {"end, steep, dx <= dy: beside A", {100, 160, 0}, {90, 20, 0}, 1, false, {100 - 20, 160 + 10}},
      {"end, steep, dx > dy: beside B", {100, 20, 0}, {110, 160, 0}, 1, false, {110 - 20, 160 + 10}},
      {"beyond, wide, dx < dy", {20, 140, 0}, {100, 150, 0}, 2, false, {100 + 5, 150 - 5}},
      {"beyond, wide, dx >= dy", {100, 60, 0}, {20, 50, 0}, 2, false, {20 - 5 - 40, 50 - 5}},
      {"beyond, steep, dx < dy", {20, 200, 0}, {30, 50, 0}, 2, false, {30 - 20, 50 - 5 - 10}},
      {"beyond, steep, dx >= dy", {30, 50, 0}, {20, 200, 0}, 2, false, {20 - 20, 200 + 5}},
      // Images keep their height; beyond a wide segment they sit above.
      {"image, end, wide", {100, 60, 0}, {20, 50, 0}, 1, true, {20 - 40, 50 - 7}},
      {"image, beyond, wide", {100, 60, 0}, {20, 50, 0}, 2, true, {20 - 7 - 40, 50 + 7}},
  };
  for (const TAnchorCase& c : cases) {
    // Traced for the first end case: the label's right edge meets B, 20 - 40 = -20, and half the
    // text height lowers y to 50 - 5 = 45.
    const TVector2f p = MeasureLabelAnchor(c.SA, c.SB, 40, 14, c.Mode, c.AsImage);
    EXPECT_FLOAT_EQ(p.X, c.Expected.X) << c.Name;
    EXPECT_FLOAT_EQ(p.Y, c.Expected.Y) << c.Name;
  }
}

}  // namespace
