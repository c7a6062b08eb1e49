/*
 * Checks the scales that turn a number into a packed RGB colour, mostly by exact colours at the
 * ends and joins of zones. The continuous scale is pinned first and then serves as the reference
 * for the stepped one, whose bands must match its colour at one value inside the band. Packing,
 * blending and band-limit helpers are tested on their own.
 */
#include "foundation/math/ColorScaleUnit.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kAbove = 0x0000FF01, kBelow = 0x00FF0002, kTolerance = 0x00123456;

uint32_t Rgb(int r, int g, int b) { return MakeRGB(r, g, b); }
// Red sits in the lowest byte, then green, then blue, so 0x030201 is red 1, green 2, blue 3.
int Red(uint32_t c) { return c & 0xFF; }
int Green(uint32_t c) { return (c >> 8) & 0xFF; }
int Blue(uint32_t c) { return (c >> 16) & 0xFF; }

}  // namespace

TEST(ColorScale, TwoSidedZonesAndTheirEnds) {
  // M 5, L 0.1, F 0.3: D = 1.47, so L + D = 1.57.
  const float d = (5.0f - 0.1f) * 0.3f;
  // Exactly L is still grey and exactly M still has a scale colour; only values strictly beyond M
  // give kAbove or kBelow. The two sides use different colours, so neither can be derived from the
  // other: 5 is dark red, -5 purple.
  const struct {
    float Value;
    uint32_t Colour;
  } cases[] = {
      {0, Rgb(127, 127, 127)}, {0.1f, Rgb(127, 127, 127)},   {-0.1f, Rgb(127, 127, 127)},
      {5, Rgb(79, 0, 0)},      {-5, Rgb(63, 0, 95)},         {5.01f, kAbove},
      {-5.01f, kBelow},        {0.1f + d, Rgb(255, 255, 0)}, {-(0.1f + d), Rgb(0, 255, 255)},
      {5 - d, Rgb(255, 0, 0)}, {-5 + d, Rgb(0, 0, 127)},
  };
  for (const auto& k : cases)
    EXPECT_EQ(ColorScaleContinuous(0, kAbove, kBelow, k.Value, 0.1f, 5, 0.3f), k.Colour) << k.Value;
  // 3 lies between L + D = 1.57 and M - D = 3.53, where red stays full and green fades out; a
  // linear fade gives 255 * 0.53 / 1.96, about 69.
  const uint32_t mix = ColorScaleContinuous(0, kAbove, kBelow, 3, 0.1f, 5, 0.3f);
  EXPECT_EQ(Red(mix), 255);
  EXPECT_GT(Green(mix), 0);
  EXPECT_LT(Green(mix), 255);
  EXPECT_EQ(Blue(mix), 0);
  // Darker towards the ends, greener towards the band.
  EXPECT_LT(Red(ColorScaleContinuous(0, kAbove, kBelow, 4.5f, 0.1f, 5, 0.3f)), 255);
  EXPECT_GT(Green(ColorScaleContinuous(0, kAbove, kBelow, 2, 0.1f, 5, 0.3f)), Green(mix));
}

TEST(ColorScale, DegenerateScalesAndOtherTypes) {
  // With L equal to M the grey band fills the whole scale, ends included, and D is 0.
  for (float v : {-5.0f, -1.0f, 0.0f, 2.0f, 5.0f})
    EXPECT_EQ(ColorScaleContinuous(0, kAbove, kBelow, v, 5, 5, 0.3f), Rgb(127, 127, 127)) << v;
  EXPECT_EQ(ColorScaleContinuous(0, kAbove, kBelow, 5.5f, 5, 5, 0.3f), kAbove);
  EXPECT_EQ(ColorScaleContinuous(0, kAbove, kBelow, -5.5f, 5, 5, 0.3f), kBelow);
  // F = 0: red at M rising to yellow at L.
  EXPECT_EQ(ColorScaleContinuous(0, kAbove, kBelow, 5, 1, 5, 0), Rgb(255, 0, 0));
  // Just above L, because L itself would still be grey.
  EXPECT_EQ(ColorScaleContinuous(0, kAbove, kBelow, 1.0001f, 1, 5, 0), Rgb(255, 255, 0));
  EXPECT_EQ(ColorScaleContinuous(0, kAbove, kBelow, -5, 1, 5, 0), Rgb(0, 0, 127));
  // One-sided scales, fraction 0.
  EXPECT_EQ(ColorScaleContinuous(1, kAbove, kBelow, 6, 1, 5, 0), Rgb(166, 202, 240));
  EXPECT_EQ(ColorScaleContinuous(1, kAbove, kBelow, 5, 1, 5, 0), Rgb(255, 255, 0));
  EXPECT_EQ(ColorScaleContinuous(2, kAbove, kBelow, 5, 1, 5, 0), Rgb(255, 0, 0));
  // 3 is halfway from 1 to 5, so green is 127.5, rounded to 128.
  EXPECT_EQ(ColorScaleContinuous(1, kAbove, kBelow, 3, 1, 5, 0), Rgb(255, 128, 0));
  EXPECT_EQ(ColorScaleContinuous(2, kAbove, kBelow, 1, 1, 5, 0), Rgb(128, 128, 128));
  EXPECT_EQ(ColorScaleContinuous(7, kAbove, kBelow, 3, 1, 5, 0), Rgb(128, 128, 128));
}

TEST(ColorScale, SteppedBandsShareOneColour) {
  EXPECT_EQ(ColorScaleStepped(10, kAbove, kBelow, 0, kTolerance, 0.05f, 0.1f, 5), kTolerance);
  // Here M itself already counts as above, unlike in the continuous scale.
  EXPECT_EQ(ColorScaleStepped(10, kAbove, kBelow, 0, kTolerance, 5, 0.1f, 5), kAbove);
  EXPECT_EQ(ColorScaleStepped(10, kAbove, kBelow, 0, kTolerance, -5, 0.1f, 5), kBelow);
  // Band 3 of 10 between 0.1 and 5 runs from 1.57 to 2.06; coloured as 1.962.
  const uint32_t band = ColorScaleStepped(10, kAbove, kBelow, 0, kTolerance, 1.6f, 0.1f, 5);
  for (float v : {1.58f, 1.8f, 2.05f})
    EXPECT_EQ(ColorScaleStepped(10, kAbove, kBelow, 0, kTolerance, v, 0.1f, 5), band);
  EXPECT_EQ(band, ColorScaleContinuous(0, 0, 0, 0.1f + 4.9f * 3.8f / 10, 0.1f, 5, 0));
  EXPECT_NE(ColorScaleStepped(10, kAbove, kBelow, 0, kTolerance, 2.1f, 0.1f, 5), band);
  // Negative values take the mirrored band.
  EXPECT_EQ(ColorScaleStepped(10, kAbove, kBelow, 0, kTolerance, -1.8f, 0.1f, 5),
            ColorScaleContinuous(0, 0, 0, -(0.1f + 4.9f * 3.8f / 10), 0.1f, 5, 0));
}

TEST(ColorScale, HelpersAndSimpleScales) {
  EXPECT_EQ(MakeRGB(1, 2, 3), 0x030201u);
  // A segment of no length gives 0 instead of dividing by zero.
  EXPECT_EQ(LerpChannel(3, 2, 2, 100, 50), 0);
  // 100 + (3 - 2) / (0 - 2) * (0 - 100) = 150.
  EXPECT_EQ(LerpChannel(3, 2, 0, 100, 0), 150) << "not limited to the segment";
  EXPECT_EQ(LerpChannel(1, 4, 0, 2, 0), 0) << "halves to even";
  EXPECT_EQ(InterpolateColor(Rgb(0, 100, 255), Rgb(255, 0, 255), 0.5), Rgb(128, 50, 255));
  EXPECT_EQ(AddColorsSaturated(Rgb(200, 10, 0), Rgb(100, 20, 255)), Rgb(255, 30, 255));
  EXPECT_FLOAT_EQ(BandLimit(3, 10, 0.1f, 5), 1.57f);
  EXPECT_EQ(ColorScaleBlueToRed(5, 0, 10), Rgb(255, 0, 255));
  EXPECT_EQ(ColorScaleBlueToRed(-1, 0, 10), Rgb(0, 0, 255));
  EXPECT_EQ(ColorScaleBlueToRed(11, 0, 10), Rgb(255, 0, 0));
  EXPECT_EQ(ColorScaleRedBlue(0.05f, 0.1f, 5), Rgb(127, 127, 127));
  EXPECT_EQ(ColorScaleRedBlue(6, 0.1f, 5), Rgb(255, 0, 0));
  EXPECT_EQ(ColorScaleRedBlue(-6, 0.1f, 5), Rgb(0, 0, 255));
  EXPECT_EQ(ColorScaleRedBlue(2.55f, 0.1f, 5), Rgb(190, 64, 64)) << "halves to even";
}
