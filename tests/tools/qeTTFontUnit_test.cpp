// The TrueType text mesher: glyph indices, points and scale beside
// FreeType's for DejaVu Sans and Sans Mono, letters with holes and several
// parts as closed solids of the sampled outline's area times the depth
// (admesh, Open3D, CGAL, shapely), the sampling's edge cases on small fonts
// made with fonttools (contours starting off the curve, composites, a
// format 12 map), truncated fonts, and the font lookup through fontconfig.
#include "tools/qeTTFontUnit.h"

#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SolidChecks.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "platform/Registry.h"
#include "platform/Streams.h"
#include "support/PythonCheck.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/qeGridClassUnit.h"

namespace {

namespace fs = std::filesystem;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

bool Have(const std::string& file) { return fs::exists(file); }

// The fonts made by fonttools, once per process, removed at its end.
struct TMadeFonts {
  TMadeFonts() : Folder((fs::temp_directory_path() / ("wb_ttf_fonts_" + std::to_string(::getpid()))).string()) {
    fs::create_directories(Folder);
    testsupport::RunCommand(std::string(testsupport::kSystemPython) + " '" + testsupport::SourceDir() +
                            "/tests/tools/make_test_fonts.py' '" + Folder + "' 2>&1");
  }
  ~TMadeFonts() {
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }
  const std::string Folder;
};

const std::string& TestFontFolder() {
  static const TMadeFonts fonts;
  return fonts.Folder;
}

std::string TestFont(const char* name) { return TestFontFolder() + "/" + name; }

std::vector<uint8_t> FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// FreeType's view of a face, for comparison.
class TFreeTypeFace {
 public:
  explicit TFreeTypeFace(const std::string& file) {
    FT_Init_FreeType(&library_);
    if (FT_New_Face(library_, file.c_str(), 0, &face_) != 0) face_ = nullptr;
  }
  ~TFreeTypeFace() {
    if (face_) FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  FT_Face Face() const { return face_; }
  const FT_Outline& Outline(uint32_t glyph) {
    EXPECT_EQ(FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    return face_->glyph->outline;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// One character meshed the way the text routines do it.
struct TMeshed {
  std::unique_ptr<TFileStream> Stream;
  std::unique_ptr<TqeTTFont> Font;
  int32_t Result = -1;
  float Pen = 0;
};

TMeshed MeshChar(const std::string& file, uint32_t code, TSysModel& m, int32_t layers = 2, float depth = 0.5f,
                 int32_t subdivisions = 6, bool close = true, float height = 10) {
  TMeshed r;
  r.Stream = std::make_unique<TFileStream>(file, TFileMode::fmOpenRead);
  r.Font = std::make_unique<TqeTTFont>(*r.Stream, 0.0f, height, layers, depth, subdivisions);
  r.Font->ReadFontTables();
  r.Result = r.Font->LoadGlyph(m, r.Font->GlyphIndexOf(*r.Stream, code));
  if (r.Result != 0) return r;
  r.Font->AddGlyphToModel(m, r.Pen);
  r.Font->ReleaseUnusedVertices(m);
  if (close) r.Font->CloseGlyphEnds(m);
  return r;
}

// The area of the sampled outline by shapely: the contours' polygons
// combined by symmetric difference, as the even-odd rule fills them.
double ShapelyArea(const std::vector<std::vector<TVector3f>>& contours) {
  TTempDir dir;
  std::vector<double> input{double(contours.size())};
  for (const auto& c : contours) {
    input.push_back(double(c.size()));
    for (const TVector3f& p : c) input.insert(input.end(), {p.X, p.Y});
  }
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
from shapely.geometry import Polygon
shape = None
for _ in range(int(num())):
    n = int(num())
    ring = Polygon([(num(), num()) for _ in range(n)]).buffer(0)
    shape = ring if shape is None else shape.symmetric_difference(ring)
print(repr(shape.area))
)";
  const std::vector<double> out = testsupport::RunPythonNumbers(dir, script, input);
  return out.empty() ? 0 : out[0];
}

// The samples of row 0 split at the contour starts (tag 1).
std::vector<std::vector<TVector3f>> Contours(const TqeTTFont& font) {
  std::vector<std::vector<TVector3f>> out;
  TqeGridClass* g = font.GetLayerGrid();
  for (int32_t j = 0; j < font.GetSampleCount(); ++j) {
    if (g->GetTag(0, j) == 1) out.emplace_back();
    out.back().push_back(g->GetPoint(0, j));
  }
  return out;
}

// ---------------------------------------------------------------------------

TEST(qeTTFont, GlyphsPointsAndScaleMatchFreeType) {
  for (const char* name : {"DejaVuSans.ttf", "DejaVuSansMono.ttf"}) {
    const std::string file = kDejaVu + name;
    if (!Have(file)) GTEST_SKIP() << "fonts-dejavu-core is missing";
    SCOPED_TRACE(name);
    TFreeTypeFace ft(file);
    ASSERT_NE(ft.Face(), nullptr);
    TFileStream s(file, TFileMode::fmOpenRead);
    TqeTTFont font(s, 0.0f, 10.0f, 2, 1.0f, 2);
    font.ReadFontTables();
    const FT_BBox& box = ft.Face()->bbox;
    EXPECT_FLOAT_EQ(font.GetScale(), float(10.0 / std::max(box.xMax - box.xMin, box.yMax - box.yMin)));
    EXPECT_EQ(font.GetNumGlyphs(), ft.Face()->num_glyphs);
    for (uint32_t code = 32; code < 127; ++code) {
      SCOPED_TRACE(code);
      const int32_t glyph = font.GlyphIndexOf(s, code);
      ASSERT_EQ(glyph, int32_t(FT_Get_Char_Index(ft.Face(), code)));
      TSysModel m;
      const int32_t result = font.LoadGlyph(m, glyph);
      const FT_Outline& o = ft.Outline(uint32_t(glyph));
      if (result == 2) {
        EXPECT_EQ(o.n_points, 0);
        continue;
      }
      ASSERT_EQ(result, 0);
      const TqeTTFGlyphTable& g = font.GetGlyph();
      ASSERT_EQ(g.NumPoints, o.n_points);
      ASSERT_EQ(int(g.EndPtsOfContours.size()), o.n_contours);
      for (int c = 0; c < o.n_contours; ++c) EXPECT_EQ(g.EndPtsOfContours[size_t(c)], o.contours[c]);
      for (int p = 0; p < o.n_points; ++p) {
        EXPECT_EQ(g.X[size_t(p)], o.points[p].x);
        EXPECT_EQ(g.Y[size_t(p)], o.points[p].y);
        EXPECT_EQ(g.IsOnCurve(p), FT_CURVE_TAG(o.tags[p]) == FT_CURVE_TAG_ON);
      }
      font.ReleaseUnusedVertices(m);
    }
    // Beyond ASCII, segments with and without range offsets.
    for (uint32_t code = 127; code < 0x10000; code += 97)
      ASSERT_EQ(font.GlyphIndexOf(s, code), int32_t(FT_Get_Char_Index(ft.Face(), code))) << code;
  }
}

TEST(qeTTFont, DejaVuCapitalsComeOutAtAQuarterOfTheHeight) {
  const std::string file = kDejaVu + "DejaVuSans.ttf";
  if (!Have(file)) GTEST_SKIP() << "fonts-dejavu-core is missing";
  TSysModel m;
  TMeshed r = MeshChar(file, 'H', m, 2, 1.0f, 4, false, 10);
  ASSERT_EQ(r.Result, 0);
  float top = -1e9f, bottom = 1e9f;
  for (TSysVertex* v : m.Vertices) top = std::max(top, v->Y), bottom = std::min(bottom, v->Y);
  // The box is 5763 units wide and the capitals 1493 high.
  EXPECT_NEAR(r.Font->GetScale(), 10.0f / 5763, 1e-9);
  EXPECT_NEAR((top - bottom) / 10, 0.26, 0.005);
}

struct TLetter {
  const char* Name;
  uint32_t Code;
  long Parts, Holes;
};

TEST(qeTTFont, LettersAreClosedSolidsOfTheOutlineTimesTheDepth) {
  const std::string file = kDejaVu + "DejaVuSans.ttf";
  if (!Have(file)) GTEST_SKIP() << "fonts-dejavu-core is missing";
  const TLetter letters[] = {{"O", 'O', 1, 1}, {"B", 'B', 1, 2}, {"8", '8', 1, 2},
                             {"i", 'i', 2, 0}, {"%", '%', 3, 2}, {"e acute", 0xE9, 2, 1}};
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  for (const TLetter& l : letters) {
    SCOPED_TRACE(l.Name);
    TSysModel m;
    const float depth = 0.5f;
    TMeshed r = MeshChar(file, l.Code, m, 3, depth, 6);
    ASSERT_EQ(r.Result, 0);
    const double area = ShapelyArea(Contours(*r.Font));
    solidfix::ExpectClosedSolid(m, l.Parts, l.Name);
    EXPECT_EQ(solidfix::EulerCharacteristic(m), 2 * (l.Parts - l.Holes));
    EXPECT_NEAR(solidfix::Volume(m), area * depth, area * depth * 0.005);
    // The pen moves by the glyph's right edge.
    EXPECT_FLOAT_EQ(r.Pen, r.Font->GetGlyph().XMax * r.Font->GetScale());
  }
  EXPECT_EQ(sink.Count(), 0u);
}

TEST(qeTTFont, LettersFollowOneAnotherInOneModel) {
  const std::string file = kDejaVu + "DejaVuSans.ttf";
  if (!Have(file)) GTEST_SKIP() << "fonts-dejavu-core is missing";
  TSysModel m;
  TFileStream s(file, TFileMode::fmOpenRead);
  float pen = 0, firstRight = 0;
  for (uint32_t code : {uint32_t('B'), uint32_t(' '), uint32_t('8')}) {
    TqeTTFont font(s, 20.0f, 10.0f, 2, 0.5f, 4);
    font.ReadFontTables();
    const float start = pen;
    const int32_t result = font.LoadGlyph(m, font.GlyphIndexOf(s, code));
    if (result == 2) {
      // A blank advances the pen as the text routines do.
      pen += 400 * font.GetScale();
      continue;
    }
    ASSERT_EQ(result, 0);
    font.AddGlyphToModel(m, pen);
    font.ReleaseUnusedVertices(m);
    font.CloseGlyphEnds(m);
    EXPECT_FLOAT_EQ(pen, start + font.GetGlyph().XMax * font.GetScale() + 20 * font.GetScale());
    if (code == 'B') {
      for (TSysVertex* v : m.Vertices) firstRight = std::max(firstRight, v->X);
    } else {
      float left = 1e9f;
      for (int32_t j = 0; j < font.GetSampleCount(); ++j) left = std::min(left, font.GetLayerGrid()->GetPoint(0, j).X);
      EXPECT_GT(left, firstRight);
    }
  }
  solidfix::ExpectClosedSolid(m, 2, "B 8");
  EXPECT_EQ(solidfix::EulerCharacteristic(m), -4);
}

TEST(qeTTFont, OSideWallsKeepTheRingsApart) {
  const std::string file = kDejaVu + "DejaVuSans.ttf";
  if (!Have(file)) GTEST_SKIP() << "fonts-dejavu-core is missing";
  TSysModel m;
  TMeshed r = MeshChar(file, 'O', m, 3, 1.0f, 4, false);
  ASSERT_EQ(r.Result, 0);
  const auto contours = Contours(*r.Font);
  ASSERT_EQ(contours.size(), 2u);
  // Without the ends, the walls leave one rim per contour and layer end.
  m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  EXPECT_EQ(m.Boundaries.Count, 4);
  m.Boundaries.Clear();
  EXPECT_EQ(m.Facets.Count, 2 * 2 * r.Font->GetSampleCount());
}

TEST(qeTTFont, SmallFontEdgeCases) {
  const std::string file = TestFont("wbtest.ttf");
  ASSERT_TRUE(Have(file)) << "fonttools did not make the test font";
  // A box 2048 high and 1100 wide.
  {
    TFileStream s(file, TFileMode::fmOpenRead);
    TqeTTFont font(s, 100.0f, 10.0f, 2, 1.0f, 4);
    font.ReadFontTables();
    EXPECT_FLOAT_EQ(font.GetScale(), 10.0f / 2048);
    EXPECT_FLOAT_EQ(font.LetterSpacing, 100.0f * 10.0f / 2048);
    TSysModel m;
    // An index at or beyond the glyph count.
    EXPECT_EQ(font.LoadGlyph(m, font.GetNumGlyphs()), 1);
    EXPECT_EQ(font.LoadGlyph(m, 60000), 1);
    // A space builds nothing.
    EXPECT_EQ(font.LoadGlyph(m, font.GlyphIndexOf(s, ' ')), 2);
    EXPECT_EQ(m.Vertices.Count, 0);
    // An unmapped code is the missing glyph.
    EXPECT_EQ(font.GlyphIndexOf(s, 'Z'), 0);
  }
  // Straight edges with 4 subdivisions: 4 equal steps each.
  {
    TSysModel m;
    TMeshed r = MeshChar(file, 'A', m, 2, 1.0f, 4);
    ASSERT_EQ(r.Result, 0);
    const auto c = Contours(*r.Font);
    ASSERT_EQ(c.size(), 1u);
    ASSERT_EQ(c[0].size(), 16u);
    const float s = r.Font->GetScale();
    for (size_t k = 0; k < 16; ++k) {
      const TVector3f a = c[0][k], b = c[0][(k + 1) % 16];
      const float step = std::hypot(b.X - a.X, b.Y - a.Y);
      EXPECT_NEAR(step, (k / 4) % 2 == 0 ? 512 * s : 250 * s, 1e-5f) << k;
    }
    solidfix::ExpectClosedSolid(m, 1, "rectangle");
    EXPECT_NEAR(solidfix::Volume(m), 1000 * 2048 * s * s * 1.0, 1e-3);
    // The letter spacing (0 here) and the right edge move the pen.
    EXPECT_FLOAT_EQ(r.Pen, 1000 * s);
  }
  // One layer: a flat outline without walls, its closing a single face.
  {
    TSysModel m;
    TMeshed r = MeshChar(file, 'A', m, 1, 1.0f, 4, false);
    ASSERT_EQ(r.Result, 0);
    EXPECT_EQ(m.Facets.Count, 0);
    EXPECT_EQ(m.Vertices.Count, 16);
    r.Font->CloseGlyphEnds(m);
    ASSERT_GT(m.Facets.Count, 0);
    for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->Z, 0.0f);
    double area = 0;
    for (TSysFacet* f : m.Facets) {
      const TVector3f a = f->Vertex[0]->Position(), b = f->Vertex[1]->Position(), c = f->Vertex[2]->Position();
      const double z = (double(b.X) - a.X) * (double(c.Y) - a.Y) - (double(b.Y) - a.Y) * (double(c.X) - a.X);
      EXPECT_LT(z, 0) << "the front faces -Z";
      area -= z / 2;
    }
    EXPECT_NEAR(area, 1000 * 2048 * r.Font->GetScale() * r.Font->GetScale(), 1e-3);
  }
}

TEST(qeTTFont, ContoursStartingOffTheCurveAndCompositesAreMeshed) {
  const std::string file = TestFont("wbtest.ttf");
  ASSERT_TRUE(Have(file)) << "fonttools did not make the test font";
  for (const auto& [code, what] : {std::pair<uint32_t, const char*>{'B', "first point off the curve"},
                                   {'C', "no point on the curve"},
                                   {'D', "composite"}}) {
    SCOPED_TRACE(what);
    TSysModel m;
    TMeshed r = MeshChar(file, code, m, 2, 1.0f, 5);
    ASSERT_EQ(r.Result, 0);
    const auto contours = Contours(*r.Font);
    ASSERT_EQ(contours.size(), 1u);
    solidfix::ExpectClosedSolid(m, 1, what);
    const double area = ShapelyArea(contours);
    EXPECT_NEAR(solidfix::Volume(m), area, area * 0.005);
  }
  // The composite's points are FreeType's: "A" moved by 100 units.
  TFreeTypeFace ft(file);
  TSysModel m;
  TMeshed r = MeshChar(file, 'D', m, 2, 1.0f, 5, false);
  ASSERT_EQ(r.Result, 0);
  const FT_Outline& o = ft.Outline(FT_Get_Char_Index(ft.Face(), 'D'));
  ASSERT_EQ(r.Font->GetGlyph().NumPoints, o.n_points);
  for (int p = 0; p < o.n_points; ++p) EXPECT_EQ(r.Font->GetGlyph().X[size_t(p)], o.points[p].x);
  EXPECT_EQ(r.Font->GetGlyph().X[0], 100);
  // The all-off-curve contour starts at the midpoint of its first two
  // points: (0, 500) in font units.
  TSysModel c;
  TMeshed rc = MeshChar(file, 'C', c, 2, 1.0f, 5, false);
  const TVector3f first = rc.Font->GetLayerGrid()->GetPoint(0, 0);
  EXPECT_FLOAT_EQ(first.X, 0);
  EXPECT_FLOAT_EQ(first.Y, 500 * rc.Font->GetScale());
}

TEST(qeTTFont, MapsOtherThanFormat4TakeFreeTypesIndex) {
  // The format 4 map read here and a format 12 map left to FreeType answer
  // alike.
  for (const char* name : {"wbtest.ttf", "wbtest-f12.ttf"}) {
    SCOPED_TRACE(name);
    const std::string file = TestFont(name);
    ASSERT_TRUE(Have(file)) << "fonttools did not make the test font";
    TFreeTypeFace ft(file);
    TFileStream s(file, TFileMode::fmOpenRead);
    TqeTTFont font(s, 0.0f, 10.0f, 2, 1.0f, 2);
    font.ReadFontTables();
    for (uint32_t code = 0; code < 300; ++code)
      EXPECT_EQ(font.GlyphIndexOf(s, code), int32_t(FT_Get_Char_Index(ft.Face(), code))) << code;
    EXPECT_NE(font.GlyphIndexOf(s, 'A'), 0);
  }
}

// Every step of a run on Bytes; the text of what it raised, empty when none.
std::string RunOn(const std::vector<uint8_t>& bytes, const std::vector<uint32_t>& codes) {
  TMemoryStream s(bytes);
  try {
    TqeTTFont font(s, 0.0f, 10.0f, 2, 1.0f, 2);
    font.ReadFontTables();
    for (uint32_t code : codes) {
      TSysModel m;
      if (font.LoadGlyph(m, font.GlyphIndexOf(s, code)) != 0) continue;
      float pen = 0;
      font.AddGlyphToModel(m, pen);
      font.ReleaseUnusedVertices(m);
    }
  } catch (const ETTFontError& e) {
    return e.what();
  }
  return {};
}

TEST(qeTTFont, TruncatedFontsRaiseAndNeverReadPastTheEnd) {
  const std::string file = TestFont("wbtest.ttf");
  ASSERT_TRUE(Have(file)) << "fonttools did not make the test font";
  const std::vector<uint8_t> whole = FileBytes(file);
  ASSERT_EQ(RunOn(whole, {'A', 'B', 'C', 'D', ' '}), "");
  int outside = 0;
  for (size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    const std::string text = RunOn({whole.begin(), whole.begin() + long(n)}, {'A', 'B', 'C', 'D', ' '});
    if (text == "reads outside buffer size") ++outside;
    // The header and the directory are always read.
    if (n < 12 + 16 * 10) {
      EXPECT_EQ(text, "reads outside buffer size");
    }
  }
  EXPECT_GT(outside, int(whole.size()) / 2);
  // DejaVu Sans cut at offsets spread over the file: the glyph table lies
  // near its start, so most cuts leave the run short of what it reads.
  const std::string dejavu = kDejaVu + "DejaVuSans.ttf";
  if (!Have(dejavu)) return;
  const std::vector<uint8_t> big = FileBytes(dejavu);
  int raised = 0, cuts = 0;
  for (size_t n = 0; n < big.size(); n += big.size() / 40 + 1, ++cuts)
    if (!RunOn({big.begin(), big.begin() + long(n)}, {'A', 0xE9}).empty()) ++raised;
  EXPECT_GT(raised, cuts / 2);
}

TEST(qeTTFont, DamagedTablesGiveClearErrors) {
  const std::string file = TestFont("wbtest.ttf");
  ASSERT_TRUE(Have(file)) << "fonttools did not make the test font";
  const std::vector<uint8_t> whole = FileBytes(file);
  // A directory claiming more tables than the file holds.
  std::vector<uint8_t> many = whole;
  many[4] = 0xFF;
  many[5] = 0xFF;
  EXPECT_EQ(RunOn(many, {'A'}), "reads outside buffer size");
  // No glyph table.
  std::vector<uint8_t> noGlyf = whole;
  for (size_t at = 12; at + 4 <= 12 + 16 * size_t(whole[5]); at += 16)
    if (std::string(noGlyf.begin() + long(at), noGlyf.begin() + long(at) + 4) == "glyf") noGlyf[at] = 'x';
  EXPECT_NE(RunOn(noGlyf, {'A'}).find("no TrueType outlines"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The font lookup

// Points fontconfig at the DejaVu folder and the generated fonts alone, and
// the settings stores at a fresh folder, for the test's lifetime.
class TFontLookup {
 public:
  TFontLookup() {
    const std::string conf = dir_.File("fonts.conf");
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << kDejaVu << "</dir>\n  <dir>"
                        << TestFontFolder() << "</dir>\n  <cachedir>" << dir_.File("cache")
                        << "</cachedir>\n</fontconfig>\n";
    if (const char* old = std::getenv("FONTCONFIG_FILE")) oldConf_ = old;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldHome_ = old;
    ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir_.File("config").c_str(), 1);
    SetMachineRegistryFolder(dir_.File("machine"));
  }
  ~TFontLookup() {
    SetMachineRegistryFolder("");
    if (oldConf_)
      ::setenv("FONTCONFIG_FILE", oldConf_->c_str(), 1);
    else
      ::unsetenv("FONTCONFIG_FILE");
    if (oldHome_)
      ::setenv("XDG_CONFIG_HOME", oldHome_->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }

 private:
  TTempDir dir_;
  std::optional<std::string> oldConf_, oldHome_;
};

TEST(qeTTFont, FindRegistryTextFindsFontsThroughFontconfig) {
  if (!Have(kDejaVu + "DejaVuSans.ttf")) GTEST_SKIP() << "fonts-dejavu-core is missing";
  TFontLookup lookup;
  std::string result;
  bool found = false;
  FindRegistryText(TTFontRegistryRoot, TTFontRegistryKey, 0, result, found, "dejavu sans");
  EXPECT_TRUE(found);
  EXPECT_EQ(result, TTFontRegistryKey);
  // Mode 1 searches the data from the top of the store, as the text
  // features look for a font's file.
  result.clear();
  found = false;
  FindRegistryText(TTFontRegistryRoot, "SOFTWARE", 1, result, found, "dejavusans.ttf");
  EXPECT_TRUE(found);
  EXPECT_EQ(result, kDejaVu + "DejaVuSans.ttf");
  EXPECT_EQ(JoinFontPath("c:\\winnt\\fonts\\", kDejaVu + "DejaVuSans.ttf"), kDejaVu + "DejaVuSans.ttf");
  EXPECT_EQ(JoinFontPath("/fonts/", "a.ttf"), "/fonts/a.ttf");
  // The generated font is listed too; an unknown family is not.
  result.clear();
  found = false;
  FindRegistryText(TTFontRegistryRoot, "SOFTWARE", 0, result, found, "wbtest regular (truetype)");
  EXPECT_TRUE(found);
  result.clear();
  found = false;
  FindRegistryText(TTFontRegistryRoot, "SOFTWARE", 0, result, found, "no such family");
  EXPECT_FALSE(found);
  EXPECT_EQ(result, "");
  // Values of the store itself are searched alike.
  TRegistry reg(TRegistryRoot::rrLocalMachine);
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Lab\\Fonts", true));
  reg.WriteString("Lab Font (TrueType)", "labfont.ttf");
  FindRegistryText(TTFontRegistryRoot, "SOFTWARE", 0, result, found, "lab font");
  EXPECT_TRUE(found);
  EXPECT_EQ(result, "SOFTWARE\\Lab\\Fonts");
}

}  // namespace
