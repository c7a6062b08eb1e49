// The colour scale of distance maps: scheme 0's grey band and pure end
// colours, the automatic range of a model, the scale's rows, and the scale
// texture of schemes 2 and 3.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "foundation/math/ColorScaleUnit.h"
#include "inspection/ColorMapUnit.h"
#include "model/core/ibSysTexture.h"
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

TEST(ColorMapTest, TextureSchemesPickTheRowOfEachCornersValue) {
  TTextureHandler handler;
  TSysModel m;
  m.TextureHandler = &handler;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({1, 0, 0});
  TSysVertex* c = m.AddVertex({0, 1, 0});
  m.AddFacet(a, b, c);
  a->Value = -0.5f;
  b->Value = 0.25f;
  c->Value = 3.0f;
  for (const int32_t scheme : {2, 3}) {
    TColorMapScale s;
    s.Scheme = scheme;
    s.Range = 0.5f;
    s.Tolerance = 0.05f;
    ColorModelByValues(s, m);
    ASSERT_EQ(m.Textures.size(), 1u) << scheme;
    const TTextureImage& t = *m.Textures[0];
    EXPECT_EQ(t.Width, 8);
    EXPECT_EQ(t.Height, 2048);
    EXPECT_EQ(t.WrapMode, 0x2900) << "values beyond the range take the end rows";
    EXPECT_EQ(t.MinFilter, 0x2600);
    for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->VertexColor, 0xFFFFFFu);
    const TSysTexture* uv = m.Facets.First->GetTexCoords();
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(uv->TextureIndex, 0);
    EXPECT_FLOAT_EQ(uv->UV[0].Y, 0.0f);
    EXPECT_FLOAT_EQ(uv->UV[1].Y, 0.75f);
    EXPECT_FLOAT_EQ(uv->UV[2].Y, 3.5f);
    // The first and last rows are the scale's ends; every texel of a row is
    // alike and carries no alpha.
    const auto texel = [&t](int row, int x) {
      const uint8_t* p = t.Data + (row * 8 + x) * 4;
      return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
    };
    const uint32_t low = scheme == 2 ? ColorScaleContinuous(0, 79, 6225983, -0.5f, 0.05f, 0.5f, 0.3f)
                                     : ColorScaleStepped(8, 79, 6225983, 0, 8355711, -0.5f, 0.05f, 0.5f);
    EXPECT_EQ(texel(0, 0), low);
    EXPECT_EQ(texel(0, 7), low);
    EXPECT_EQ(texel(2047, 3) >> 24, 0u);
    std::set<uint32_t> colours;
    for (int row = 0; row < 2048; ++row) colours.insert(texel(row, 0));
    if (scheme == 3)
      EXPECT_LE(colours.size(), 19u) << "eight bands either side, the grey band and the two ends";
    else
      EXPECT_GT(colours.size(), 100u);
  }
  // Without a texture handler the corners still get their rows.
  TSysModel plain;
  TSysVertex* p = plain.AddVertex({0, 0, 0});
  plain.AddFacet(p, plain.AddVertex({1, 0, 0}), plain.AddVertex({0, 1, 0}));
  TColorMapScale s;
  s.Scheme = 2;
  s.Range = 1.0f;
  ColorModelByValues(s, plain);
  EXPECT_TRUE(plain.Textures.empty());
  ASSERT_NE(plain.Facets.First->GetTexCoords(), nullptr);
  EXPECT_FLOAT_EQ(plain.Facets.First->GetTexCoords()->UV[0].Y, 0.5f);
}

// Schemes 1 to 3 divide by the range; a range of 0 (all values 0 with the
// automatic range, or set so) still gives finite rows and the grey band.
TEST(ColorMapTest, ARangeOfZeroGivesFiniteRowsInEveryScheme) {
  TTextureHandler handler;
  for (const bool automatic : {true, false})
    for (const int32_t scheme : {1, 2, 3}) {
      TSysModel m;
      m.TextureHandler = &handler;
      TSysVertex* a = m.AddVertex({0, 0, 0});
      m.AddFacet(a, m.AddVertex({1, 0, 0}), m.AddVertex({0, 1, 0}));
      TColorMapScale s;
      s.Scheme = scheme;
      s.AutoRange = automatic;
      s.Range = 0;
      s.Tolerance = 0;
      ColorModelByValues(s, m);
      EXPECT_FLOAT_EQ(s.Range, 0.00001f) << scheme;
      for (TSysFacet* f : m.Facets) {
        if (scheme == 1) break;
        ASSERT_NE(f->GetTexCoords(), nullptr) << scheme;
        for (int corner = 0; corner < 3; ++corner) {
          EXPECT_TRUE(std::isfinite(f->GetTexCoords()->UV[corner].Y)) << scheme;
          EXPECT_FLOAT_EQ(f->GetTexCoords()->UV[corner].Y, 0.5f) << scheme;
        }
      }
      const uint32_t expected = scheme == 1 ? 0x7F7F7Fu : 0xFFFFFFu;
      for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->VertexColor, expected) << scheme;
      EXPECT_TRUE(std::isfinite(ScaleTextureRow(s, 0.0f)));
    }
}
