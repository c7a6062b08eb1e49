// Text turned into extruded glyphs: "Ab 1" in DejaVu Sans gives one closed
// solid per glyph, placed along the pen as FreeType's glyph boxes say and
// scaled to the height asked for; the cases that do nothing.

#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <string>

#include "meshops/TextModelBuilderUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "tools/SolidChecks.h"

namespace {

const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The glyph box of a character in font units, from FreeType.
struct TBox {
  long xMin, xMax, yMin, yMax;
};

TEST(TextModel, GlyphsAreClosedSolidsAlongThePenAtTheHeightAskedFor) {
  if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "fonts-dejavu-core is missing";
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, kFont.c_str(), 0, &face), 0);
  const auto box = [&](char c) {
    EXPECT_EQ(FT_Load_Char(face, FT_ULong(c), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    const FT_Glyph_Metrics& g = face->glyph->metrics;
    return TBox{g.horiBearingX, g.horiBearingX + g.width, g.horiBearingY - g.height, g.horiBearingY};
  };
  const TBox a = box('A'), b = box('b'), one = box('1');
  const double scale =
      12.0 / std::max(face->bbox.xMax - face->bbox.xMin, face->bbox.yMax - face->bbox.yMin);  // Height 12
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  TSysModel m;
  ASSERT_TRUE(BuildTextModel(&m, kFont, "Ab 1", 2.0f, 12.0f, 0.5f, 6, 3, true));
  solidfix::ExpectClosedSolid(m, 3, "Ab 1");
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  for (TSysVertex* v : m.Vertices) {
    minX = std::min(minX, v->X), maxX = std::max(maxX, v->X);
    minY = std::min(minY, v->Y), maxY = std::max(maxY, v->Y);
    minZ = std::min(minZ, v->Z), maxZ = std::max(maxZ, v->Z);
  }
  // The pen moves by each glyph's right edge and the spacing, a blank by 400
  // font units and the spacing.
  const double pen = (a.xMax + b.xMax + 400) * scale + 3 * 0.5;
  EXPECT_NEAR(maxX, pen + one.xMax * scale, 0.01 * maxX);
  EXPECT_NEAR(minX, a.xMin * scale, 0.05);
  EXPECT_NEAR(maxY - minY, (std::max({a.yMax, b.yMax, one.yMax}) - std::min({a.yMin, b.yMin, one.yMin})) * scale,
              0.01 * (maxY - minY));
  EXPECT_NEAR(maxZ - minZ, 2.0, 1e-4);
}

TEST(TextModel, CasesThatDoNothingAndBlanksOnly) {
  TSysModel m;
  m.AddVertex({1, 2, 3});
  const struct {
    const char* what;
    std::string font, text;
    float depth, height;
    int32_t subdivisions;
  } refused[] = {{"missing font", "/no/such/font.ttf", "A", 1, 10, 4},
                 {"empty text", kFont, "", 1, 10, 4},
                 {"depth 0", kFont, "A", 0, 10, 4},
                 {"height -1", kFont, "A", 1, -1, 4},
                 {"no subdivisions", kFont, "A", 1, 10, 0}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_FALSE(BuildTextModel(&m, r.font, r.text, r.depth, r.height, 0, r.subdivisions, 1, true));
    EXPECT_EQ(m.Vertices.Count, 1);
    EXPECT_EQ(m.Facets.Count, 0);
  }
  if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "fonts-dejavu-core is missing";
  TSysModel blanks;
  EXPECT_TRUE(BuildTextModel(&blanks, kFont, "   ", 1, 10, 0, 4, 1, true));
  EXPECT_EQ(blanks.Facets.Count, 0);
  // Without a model the routine works on one of its own.
  EXPECT_TRUE(BuildTextModel(nullptr, kFont, "x", 1, 10, 0, 4, 1, true));
}

}  // namespace
