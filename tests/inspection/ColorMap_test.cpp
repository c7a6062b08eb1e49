// The colour scale of distance maps: scheme 0's grey band and pure end
// colours, the automatic range of a model, and the scale's rows.
#include <gtest/gtest.h>

#include "inspection/ColorMapUnit.h"
#include "model/core/kuSysCoreUnit.h"

TEST(ColorMapTest, SchemeZeroBandsAndEnds) {
  TColorMapScale s;
  s.Scheme = 0;
  s.Tolerance = 0.1f;
  s.Range = 1.0f;
  struct TCase {
    float Value;
    uint32_t Colour;
  } cases[] = {{0.0f, 0x7F7F7F}, {0.1f, 0x7F7F7F},  {-0.1f, 0x7F7F7F}, {1.0f, 0x0000FF},
               {5.0f, 0x0000FF}, {-1.0f, 0xFF0000}, {0.55f, 0x3F3FBF}};
  for (const TCase& c : cases) EXPECT_EQ(ColorMapModelColor(s, c.Value), c.Colour) << c.Value;
}

TEST(ColorMapTest, AutoRangeFromTheModelAndTheRows) {
  TSysModel m;
  for (const float v : {0.0f, 0.0f}) m.AddVertex({0, 0, 0})->Value = v;
  TColorMapScale s;
  s.Scheme = 0;
  s.AutoRange = true;
  ColorModelByValues(s, m);
  EXPECT_EQ(s.Range, 0.0f);
  for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->VertexColor, 0x7F7F7Fu);
  m.Vertices.First->Value = -2.0f;
  ColorModelByValues(s, m);
  EXPECT_FLOAT_EQ(s.Range, 2.0f);
  EXPECT_FLOAT_EQ(s.Tolerance, 0.2f);
  EXPECT_EQ(m.Vertices.First->VertexColor, 0xFF0000u);
  // +range at the top, -range at the bottom; scheme 3 draws 10 % beyond.
  EXPECT_EQ(ScaleValueToY(s, 200, 2.0f), 0);
  EXPECT_EQ(ScaleValueToY(s, 200, -2.0f), 200);
  EXPECT_FLOAT_EQ(ScaleYToValue(s, 200, 100), 0.0f);
  s.Scheme = 3;
  EXPECT_FLOAT_EQ(ScaleExtent(s), 2.2f);
  EXPECT_EQ(ScaleValueToY(s, 220, 2.0f), 10);
}
