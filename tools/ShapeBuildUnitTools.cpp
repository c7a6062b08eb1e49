/*
 * Turns one set of shape settings into a mesh in the caller's model, by one of three routes. The
 * cylinder and the figure copy the settings into a component that lives as long as the tools
 * object and run it. The text reads a font file, adds its glyphs to the model one character at a
 * time and then turns the whole upright. Failures reach the caller as Exception. A static
 * initialiser at the end registers a factory for these generators when the program starts.
 */
#include "tools/ShapeBuildUnitTools.h"

#include <algorithm>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tools/qeCreateCylinderComponentA.h"
#include "tools/qeCreateGeometricFigureB.h"
#include "tools/qeTTFOutlineSourceUnit.h"
#include "tools/qeTTFontUnit.h"

namespace {

// Letters are spaced by 20 font units; a blank advances the pen by 400.
constexpr float kLetterSpacing = 20.0f;
constexpr float kBlankAdvance = 400.0f;

}  // namespace

TShapeBuildTools::TShapeBuildTools()
    : qeCreateCylinderComponentA1(std::make_unique<TqeCreateCylinderComponentA>()),
      qeCreateGeometricFigureB1(std::make_unique<TqeCreateGeometricFigureB>()) {
  // Both settings hold for the life of the component; BuildFigure sets the rest before each run.
  qeCreateGeometricFigureB1->CyclicList = true;
  qeCreateGeometricFigureB1->RemoveListOnExit = true;
}

// Defined here because unique_ptr needs the complete component types to delete them, and the
// header only declares them.
TShapeBuildTools::~TShapeBuildTools() = default;

void TShapeBuildTools::BuildCylinder(const TShapeSettings& s, TSysModel& model) {
  TqeCreateCylinderComponentA& c = *qeCreateCylinderComponentA1;
  c.Model = &model;
  c.Normal = {0, 0, 1};
  c.Origin = {0, 0, 0};
  c.CylinderHeight = s.CylinderHeight;
  c.CylinderSlices = s.CylinderSlices;
  c.CylinderDiameterTop = s.CylinderTopDiameter;
  c.CylinderDiameterBottom = s.CylinderBottomDiameter;
  c.FilletCylinder = s.CylinderFillet;
  c.FilletRadius = s.CylinderFilletRadius;
  c.Precision = s.Precision;
  if (c.Execute() != 0) throw Exception("cannot rebuild qeCreateCylinderComponentA1: " + c.GetMessageString());
}

void TShapeBuildTools::BuildFigure(const TShapeSettings& s, TSysModel& model) {
  TqeCreateGeometricFigureB& c = *qeCreateGeometricFigureB1;
  // Points a failed run left behind would join the next figure.
  c.Points.clear();
  // The offset moves the outline's points before the extrusion, so it leaves direction and height
  // alone.
  for (const TVector3f& p : ParsePolygonText(s.PolygonLines)) c.AddPoint(VectorAdd3f(p, s.Offset));
  c.Direction = VectorNormalize3f(s.Extrude);
  c.Height = s.FigureHeight;
  c.HeightLayers = s.FigureLayers;
  c.RefineInput = s.RefineInput;
  c.RefineNumber = s.RefineNumber + 1;
  c.CloseTop = s.CloseTop;
  c.CloseBottom = s.CloseBottom;
  c.OModel = &model;
  if (c.Execute() != 0) throw Exception("cannot rebuild qeCreateGeometricFigureB1");
}

void TShapeBuildTools::BuildText(const TShapeSettings& s, TSysModel& model, std::string& fontFileName) {
  std::string text = s.Text;
  // Line breaks become blanks, so the text is set on one line; "A\r\nB" gets two blanks between
  // its letters.
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  fontFileName = TrueTypeFontFile(s.FontName);
  if (fontFileName.empty()) {
    // An empty model after OK would look like a text that built nothing.
    model.Clear();
    throw Exception("font not found: " + s.FontName);
  }
  TFileStream file(fontFileName, TFileMode::fmOpenRead);
  model.Clear();
  float pen = 0;
  for (const char16_t unit : Utf8ToUtf16(text)) {
    TqeTTFont font(file, kLetterSpacing, s.FontSize, s.FontLayers, s.FontHeight, s.TextSubdivision);
    font.ReadFontTables();
    // 0 adds the glyph and 2 counts as a blank; with any other result the character is left out
    // without an error.
    const int32_t loaded = font.LoadGlyph(model, font.GlyphIndexOf(file, unit));
    if (loaded == 0) {
      font.AddGlyphToModel(model, pen);
      font.ReleaseUnusedVertices(model);
      font.CloseGlyphEnds(model);
    } else if (loaded == 2) {
      pen += kBlankAdvance * font.GetScale();
      font.ReleaseUnusedVertices(model);
    }
  }
  // The bounds start inside out, so the first vertex sets both ends.
  TVector3f lo{1e6f, 1e6f, 1e6f}, hi{-1e6f, -1e6f, -1e6f};
  for (const TSysVertex* v : model.Vertices) {
    lo = {std::min(lo.X, v->X), std::min(lo.Y, v->Y), std::min(lo.Z, v->Z)};
    hi = {std::max(hi.X, v->X), std::max(hi.Y, v->Y), std::max(hi.Z, v->Z)};
  }
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  // The letters stand up: their height along Z, their depth along Y.
  TMatrix4x4f toLocal{};
  InverseMatrixFromAxes({-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, toLocal,
                        {(hi.X - lo.X) / 2, (hi.Y - lo.Y) / 2, (hi.Z - lo.Z) / 2});
  model.TransformBy(toLocal, /*TransformCornerNormals=*/true);
  // The facets have turned with the vertices, so the normals are computed once more.
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

void RegisterShapeBuildTools() {
  // Each call of the factory makes a new object, so no two callers share the components' settings.
  RegisterShapeTools({[] { return std::make_unique<TShapeBuildTools>(); }, TrueTypeFamilies});
}

namespace {
[[maybe_unused]] const bool kShapeBuildUnitToolsRegistered = (RegisterShapeBuildTools(), true);
}  // namespace
