// The shape source's builds without a window: the polygon text, each shape
// type as a solid checked by admesh (and Open3D and CGAL where present),
// its size against the analytic figure, the text against FreeType's own
// glyph metrics, the sphere's radius by numpy, and the refusals.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "features/ShapeBuildUnit.h"
#include "meshops/qeCreateSplineCylinderComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "support/AdmeshReport.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"
#include "tools/SolidChecks.h"
#include "tools/qeTTFOutlineSourceUnit.h"

namespace {

constexpr double kPi = std::numbers::pi;

// admesh's figure, from the report's last "Volume" (its input file's path
// may hold the word too).
double AdmeshVolume(TSysModel& m) {
  const std::string r = meshopsfix::AdmeshReport(m);
  const size_t at = r.rfind("Volume");
  if (at == std::string::npos) return solidfix::Volume(m);
  return testsupport::AdmeshNumber(r.substr(at), "Volume");
}

struct TBounds {
  TVector3f Lo{1e9f, 1e9f, 1e9f}, Hi{-1e9f, -1e9f, -1e9f};
};

TBounds BoundsOf(const TSysModel& m) {
  TBounds b;
  for (const TSysVertex* v : m.Vertices) {
    b.Lo = {std::min(b.Lo.X, v->X), std::min(b.Lo.Y, v->Y), std::min(b.Lo.Z, v->Z)};
    b.Hi = {std::max(b.Hi.X, v->X), std::max(b.Hi.Y, v->Y), std::max(b.Hi.Z, v->Z)};
  }
  return b;
}

class ShapeBuild : public ::testing::Test {
 protected:
  // Builds S into the model; the generators' own messages are recorded.
  bool Build(const TShapeSettings& s) { return builder.Build(s, model, nullptr); }

  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TShapeBuilder builder;
  TSysModel model;
};

TEST(ShapePolygonText, PointsFromTheText) {
  struct TCase {
    std::vector<std::string> Lines;
    std::vector<TVector3f> Points;
  };
  const std::vector<TCase> cases = {
      {TShapeSettings().PolygonLines,
       {{0, 0, 0}, {10.5f, 0, 0}, {10.5f, 10, 0}, {5, 15, 0}, {5, 20.78f, 0}, {0, 20.78f, 0}}},
      // A number without its ";" adds no point.
      {{"X1 Y2"}, {}},
      {{"X1; Y2;"}, {{1, 0, 0}, {1, 2, 0}}},
      // Open numbers do not reach the next line; coordinates do.
      {{"X3", "Y-1.5;"}, {{0, -1.5f, 0}}},
      // A letter ends a number; other characters are passed over.
      {{"X1Y2Z3;", "a X4 b;"}, {{1, 2, 3}, {4, 2, 3}}},
      // A number without a coordinate is dropped.
      {{"7; Z2;"}, {{0, 0, 0}, {0, 0, 2}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Lines.front());
    const std::vector<TVector3f> points = ParsePolygonText(c.Lines);
    ASSERT_EQ(points.size(), c.Points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_FLOAT_EQ(points[i].X, c.Points[i].X);
      EXPECT_FLOAT_EQ(points[i].Y, c.Points[i].Y);
      EXPECT_FLOAT_EQ(points[i].Z, c.Points[i].Z);
    }
  }
  EXPECT_THROW(ParsePolygonText({"X1.2.3;"}), EConvertError);
  EXPECT_THROW(ParsePolygonText({"X-;"}), EConvertError);
}

TEST_F(ShapeBuild, DefaultCylinderIsAClosedSolidOfPiRSquaredH) {
  TShapeSettings s;
  EXPECT_TRUE(Build(s));
  solidfix::ExpectClosedSolid(model, 1, "cylinder");
  // The polygon keeps within Precision of the circle: the area it loses is
  // at most the perimeter times Precision.
  const double r = s.CylinderBottomDiameter / 2, h = s.CylinderHeight;
  const double exact = kPi * r * r * h;
  const double volume = AdmeshVolume(model);
  EXPECT_LE(volume, exact * 1.0001);
  EXPECT_GE(volume, exact - 2 * kPi * r * s.Precision * h);
  const TBounds b = BoundsOf(model);
  EXPECT_NEAR(b.Lo.Z, 0, 1e-5);
  EXPECT_NEAR(b.Hi.Z, h, 1e-5);
  EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(ShapeBuild, SplineTubeIsAClosedSolidAlongItsPoints) {
  TShapeSettings s;
  s.Type = stpCatmullRomSpline;
  EXPECT_TRUE(Build(s));
  // Without "Minimize Self Intersection" the tube's tight bends may cross
  // themselves, so only closedness and manifoldness are asked.
  meshopsfix::ExpectAdmeshClosed(model);
  meshopsfix::ExpectOpen3dManifold(model, "spline tube");
  // The tube passes through the first and the last control point.
  const TBounds b = BoundsOf(model);
  EXPECT_LE(b.Lo.X, 0.0f);
  EXPECT_GE(b.Hi.X, 7.01f);
  EXPECT_EQ(builder.SplinePoints.Count(), 11);
  EXPECT_TRUE(builder.qeCreateSplineCylinderComponentA1->Crossings.empty());
  // Minimising the self-intersection finds the folds and smooths them out.
  s.MinimizeSelfIntersection = true;
  EXPECT_TRUE(Build(s));
  EXPECT_FALSE(builder.qeCreateSplineCylinderComponentA1->Crossings.empty());
  EXPECT_FALSE(builder.qeCreateSplineCylinderComponentA1->RingMoves.empty());
  meshopsfix::ExpectAdmeshClosed(model);
}

TEST_F(ShapeBuild, StartPolygonExtrudesToItsAreaTimesTheHeight) {
  TShapeSettings s;
  s.Type = stpGeometricFigure;
  EXPECT_FALSE(Build(s));
  solidfix::ExpectClosedSolid(model, 1, "figure");
  const std::vector<TVector3f> p = ParsePolygonText(s.PolygonLines);
  double area = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const TVector3f& a = p[i];
    const TVector3f& c = p[(i + 1) % p.size()];
    area += (double(a.X) * c.Y - double(c.X) * a.Y) / 2;
  }
  EXPECT_NEAR(AdmeshVolume(model), area * s.FigureHeight, area * s.FigureHeight * 0.001);
  const TBounds b = BoundsOf(model);
  EXPECT_NEAR(b.Hi.Z - b.Lo.Z, s.FigureHeight, 1e-4);
}

TEST_F(ShapeBuild, ZeroExtrudeVectorExtrudesAlongX) {
  TShapeSettings s;
  s.Type = stpGeometricFigure;
  // A polygon in the y-z plane, offset along X.
  s.PolygonLines = {"Y0 Z0;", "Y4;", "Z3;", "Y0;"};
  s.Extrude = {0, 0, 0};
  s.Offset = {1, 0, 0};
  Build(s);
  ASSERT_GT(model.Facets.Count, 0);
  const TBounds b = BoundsOf(model);
  EXPECT_NEAR(b.Lo.X, 1, 1e-5);
  EXPECT_NEAR(b.Hi.X, 1 + s.FigureHeight, 1e-4);
  EXPECT_NEAR(std::fabs(AdmeshVolume(model)), 4 * 3 * s.FigureHeight, 0.01);
}

// The text's width by the mesher's own rule (each letter starts where the
// one before ended its outline, plus the spacing) from FreeType's unscaled
// glyph metrics, and the width of FreeType's advances.
struct TTextWidths {
  double ByOutlines = 0;
  double ByAdvances = 0;
};

TTextWidths FreeTypeWidths(const std::string& file, const std::string& text, double height) {
  TTextWidths w;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0) return w;
  if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
    FT_Done_FreeType(library);
    return w;
  }
  const double scale = height / std::max(face->bbox.xMax - face->bbox.xMin, face->bbox.yMax - face->bbox.yMin);
  double pen = 0, advance = 0, first = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    FT_Load_Char(face, static_cast<FT_ULong>(text[i]), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
    const FT_Glyph_Metrics& g = face->glyph->metrics;
    if (i == 0) first = static_cast<double>(g.horiBearingX);
    if (i + 1 < text.size()) {
      pen += static_cast<double>(g.horiBearingX + g.width) + 20;
      advance += static_cast<double>(face->glyph->advance.x);
    } else {
      w.ByOutlines = (pen + static_cast<double>(g.horiBearingX + g.width) - first) * scale;
      w.ByAdvances = (advance + static_cast<double>(g.horiBearingX + g.width) - first) * scale;
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return w;
}

TEST_F(ShapeBuild, TextIsClosedLettersAsWideAsFreeTypeMeasures) {
  TShapeSettings s;
  s.Type = stpText;
  s.FontName = "DejaVu Sans";
  const std::string file = TrueTypeFontFile(s.FontName);
  if (file.empty()) GTEST_SKIP() << "fonts-dejavu-core is missing";
  EXPECT_TRUE(Build(s));
  EXPECT_EQ(builder.FontFileName(), file);
  // q, u, o, r, the dot and stem of i, n.
  solidfix::ExpectClosedSolid(model, 7, "quorin");
  // The letters stand along -X, upright along Z, the depth along Y.
  const TBounds b = BoundsOf(model);
  const TTextWidths expected = FreeTypeWidths(file, s.Text, s.FontSize);
  ASSERT_GT(expected.ByOutlines, 0);
  EXPECT_NEAR(b.Hi.X - b.Lo.X, expected.ByOutlines, expected.ByOutlines * 0.02);
  EXPECT_NEAR(b.Hi.Y - b.Lo.Y, s.FontHeight, 1e-4);
  // The mesher steps on by each outline's right edge, not by the advance:
  // the text comes out narrower than the font would set it.
  EXPECT_LT(b.Hi.X - b.Lo.X, expected.ByAdvances * 0.95);
  RecordProperty("width", std::to_string(b.Hi.X - b.Lo.X));
  RecordProperty("advance_width", std::to_string(expected.ByAdvances));
}

// fontconfig with the machine's own rules (its family aliases) over the
// DejaVu fonts alone, for the object's lifetime; the tests' own
// configuration has no aliases.
class TFontconfigWithAliases {
 public:
  TFontconfigWithAliases() {
    if (const char* old = std::getenv("FONTCONFIG_FILE")) old_ = old;
    const std::string conf = dir_.File("fonts.conf");
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                        << "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n  <cachedir>"
                        << dir_.File("cache") << "</cachedir>\n</fontconfig>\n";
    ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  }
  ~TFontconfigWithAliases() {
    if (old_.empty())
      ::unsetenv("FONTCONFIG_FILE");
    else
      ::setenv("FONTCONFIG_FILE", old_.c_str(), 1);
  }

 private:
  TTempDir dir_;
  std::string old_;
};

TEST_F(ShapeBuild, FontsResolveToTheirOwnFilesOrFontconfigsSubstitutes) {
  TFontconfigWithAliases fonts;
  if (TrueTypeFontFile("DejaVu Sans").empty()) GTEST_SKIP() << "fonts-dejavu-core is missing";
  const std::vector<std::string> families = TrueTypeFamilies();
  EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans Mono"), families.end());
  EXPECT_EQ(TrueTypeFontFile("DejaVu Sans Mono"), "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
  // The start value is not installed: fontconfig substitutes a sans face.
  const std::string arial = TrueTypeFontFile("Arial");
  EXPECT_EQ(arial.rfind("/usr/share/fonts/truetype/dejavu/DejaVuSans", 0), 0u) << arial;
  EXPECT_TRUE(TrueTypeFontFile("No Such Family Qzx").empty());
  EXPECT_TRUE(TrueTypeFontFile("").empty());
  TShapeSettings s;
  s.Type = stpText;
  s.Text = "A b";
  EXPECT_TRUE(Build(s));
  EXPECT_EQ(builder.FontFileName(), arial);
  EXPECT_GT(model.Facets.Count, 0);
}

TEST_F(ShapeBuild, UnknownFontIsReportedAndBuildsNothing) {
  TShapeSettings s;
  s.Type = stpCylinder;
  Build(s);
  ASSERT_GT(model.Facets.Count, 0);
  s.Type = stpText;
  s.FontName = "No Such Family Qzx";
  EXPECT_TRUE(TrueTypeFontFile(s.FontName).empty());
  try {
    Build(s);
    ADD_FAILURE() << "built with a font that does not exist";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "font not found: No Such Family Qzx");
  }
  EXPECT_EQ(model.Facets.Count, 0);
  EXPECT_EQ(model.Vertices.Count, 0);
}

TEST_F(ShapeBuild, SphereOfRadiusFiveHasThatMeanRadius) {
  TShapeSettings s;
  s.Type = stpSphere;
  EXPECT_FALSE(Build(s));
  solidfix::ExpectClosedSolid(model, 1, "sphere");
  std::vector<double> points;
  for (const TSysVertex* v : model.Vertices) points.insert(points.end(), {v->X, v->Y, v->Z});
  TTempDir dir;
  const std::vector<double> mean =
      testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
p = np.array(data).reshape(-1, 3)
print(repr(float(np.linalg.norm(p, axis=1).mean())))
)",
                                    points);
  ASSERT_EQ(mean.size(), 1u);
  EXPECT_NEAR(mean[0], s.SphereRadius, s.SphereRadius * 0.01);
}

// The vertices of edges that only one facet uses.
std::vector<TVector3f> RimPoints(const TSysModel& m) {
  std::map<std::pair<const TSysVertex*, const TSysVertex*>, int> uses;
  for (const TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k) ++uses[std::minmax<const TSysVertex*>(f->Vertex[k], f->Vertex[(k + 1) % 3])];
  std::vector<TVector3f> rim;
  for (const auto& [edge, count] : uses)
    if (count == 1) rim.insert(rim.end(), {edge.first->Position(), edge.second->Position()});
  return rim;
}

TEST_F(ShapeBuild, TorusIsClosedPeakAndBlendOpenOnlyAtTheirBoxes) {
  TShapeSettings s;
  s.Type = stpTorus;
  Build(s);
  solidfix::ExpectClosedSolid(model, 1, "torus");
  // The peak is a height field and the blend's cylinders run out of the
  // sphere that would cap them: both surfaces end where their boxes do.
  struct TOpen {
    int32_t Type;
    TVector3f Lo, Hi;
    float Step;
  };
  for (const TOpen& open : {TOpen{stpPeak, {-5, -5, -5}, {5, 5, 14}, s.PeakSampleDist},
                            TOpen{stpBlend3Cylinders, {-3.5f, -3.5f, -3.5f}, {3.5f, 3.5f, 3.5f}, s.BlendSampleDist}}) {
    SCOPED_TRACE(open.Type);
    s.Type = open.Type;
    Build(s);
    ASSERT_GT(model.Facets.Count, 1000);
    const std::vector<TVector3f> rim = RimPoints(model);
    EXPECT_FALSE(rim.empty());
    const float near = 2 * open.Step;
    for (const TVector3f& p : rim) {
      const bool onBox = p.X < open.Lo.X + near || p.X > open.Hi.X - near || p.Y < open.Lo.Y + near ||
                         p.Y > open.Hi.Y - near || p.Z < open.Lo.Z + near || p.Z > open.Hi.Z - near;
      ASSERT_TRUE(onBox) << p.X << " " << p.Y << " " << p.Z;
    }
    const std::string r = meshopsfix::AdmeshReport(model);
    if (r.empty()) continue;
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Backwards edges", true), 0) << r;
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Number of parts", false), 1) << r;
  }
}

TEST_F(ShapeBuild, LookUpTableChangesNothing) {
  TShapeSettings s;
  Build(s);
  const int32_t facets = model.Facets.Count;
  s.Type = stpLookUpTable;
  EXPECT_FALSE(Build(s));
  EXPECT_EQ(model.Facets.Count, facets);
}

TEST_F(ShapeBuild, SurfaceThatCannotBePolygonisedIsAFailure) {
  TShapeSettings s;
  s.Type = stpSphere;
  s.SphereSampleDist = 0;
  EXPECT_THROW(Build(s), Exception);
  EXPECT_EQ(model.Facets.Count, 0);
}

}  // namespace
