#include "features/ShapeBuildUnit.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string_view>

#include "foundation/math/kuImplicitFuncsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "meshops/kuMarchingTetrahedraComponentA.h"
#include "meshops/qeCreateSplineCylinderComponentA.h"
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

// The tube's control points, fixed for every shape source.
constexpr float kSplinePoints[11][3] = {{0, 0, 0},
                                        {0.02f, 4.03f, 0.01f},
                                        {3.0f, 6.01f, 6.02f},
                                        {2.01f, 4.0f, 6.01f},
                                        {0.02f, 0.01f, 6.02f},
                                        {4.0f, 0.01f, 5.02f},
                                        {5.02f, -3.01f, 6.01f},
                                        {7.01f, 4.03f, 4.01f},
                                        {5.01f, 7.03f, 2.01f},
                                        {2.01f, 9.03f, 2.01f},
                                        {4.01f, 5.03f, 0.01f}};
// Letters are spaced by 20 font units; a blank advances the pen by 400.
constexpr float kLetterSpacing = 20.0f;
constexpr float kBlankAdvance = 400.0f;

float ParseNumber(const std::string& text) {
  float value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (error != std::errc() || at != end) throw EConvertError("'" + text + "' is not a valid floating point value");
  return value;
}

}  // namespace

std::vector<TVector3f> ParsePolygonText(const std::vector<std::string>& lines) {
  std::vector<TVector3f> points;
  float coordinates[3] = {0, 0, 0};
  for (const std::string& line : lines) {
    int selected = -1;
    std::string pending;
    for (const char c : line) {
      const bool letter = c == 'X' || c == 'Y' || c == 'Z';
      if (letter || c == ' ' || c == ';') {
        if (!pending.empty() && selected >= 0) coordinates[selected] = ParseNumber(pending);
        pending.clear();
        if (c == ';') points.push_back({coordinates[0], coordinates[1], coordinates[2]});
        selected = letter ? c - 'X' : -1;
      } else if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
        if (selected >= 0) pending += c;
      }
    }
  }
  return points;
}

TShapeBuilder::TShapeBuilder()
    : qeCreateCylinderComponentA1(std::make_unique<TqeCreateCylinderComponentA>()),
      qeCreateGeometricFigureB1(std::make_unique<TqeCreateGeometricFigureB>()),
      qeCreateSplineCylinderComponentA1(std::make_unique<TqeCreateSplineCylinderComponentA>()) {
  qeCreateGeometricFigureB1->CyclicList = true;
  qeCreateGeometricFigureB1->RemoveListOnExit = true;
  for (const auto& p : kSplinePoints) SplinePoints.Add(new TSysVertex(p[0], p[1], p[2]));
}

TShapeBuilder::~TShapeBuilder() = default;

bool TShapeBuilder::Build(const TShapeSettings& settings, TSysModel& model, TGauge* gauge) {
  switch (settings.Type) {
    case stpCylinder:
      BuildCylinder(settings, model);
      return true;
    case stpCatmullRomSpline:
      BuildSplineTube(settings, model);
      return true;
    case stpGeometricFigure:
      BuildFigure(settings, model);
      return false;
    case stpText:
      BuildText(settings, model);
      return true;
    case stpSphere:
    case stpPeak:
    case stpTorus:
    case stpBlend3Cylinders:
      BuildImplicit(settings, model, gauge);
      return false;
    default:
      return false;
  }
}

void TShapeBuilder::BuildCylinder(const TShapeSettings& s, TSysModel& model) {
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

void TShapeBuilder::BuildSplineTube(const TShapeSettings& s, TSysModel& model) {
  TqeCreateSplineCylinderComponentA& c = *qeCreateSplineCylinderComponentA1;
  c.Precision = s.Precision;
  c.SplineCylinderDiameter = s.SplineCylinderDiameter;
  c.SplinePointDistance = s.SplinePointDistance;
  c.SplineType = stCatmullRom;
  c.CloseSplineEnd = false;
  c.CloseSplineEndSphere = true;
  c.FilletLayer = 10;
  c.ReduceSelfIntersectionLevel = s.MinimizeSelfIntersection ? stCylSelfIntersectAverage : stCylSelfIntersectNone;
  c.MinimumSearchAngle = s.MinSearchAngle;
  c.OModel = &model;
  c.ControlPoints.Clear();
  for (int32_t i = 0; i < SplinePoints.Count(); ++i) c.ControlPoints.Add(SplinePoints.Get(i));
  if (c.Execute() != 0) throw Exception("cannot rebuild qeCreateSplineCylinderComponentA1");
}

void TShapeBuilder::BuildFigure(const TShapeSettings& s, TSysModel& model) {
  TqeCreateGeometricFigureB& c = *qeCreateGeometricFigureB1;
  // Points a failed run left behind would join the next figure.
  c.Points.clear();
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

void TShapeBuilder::BuildText(const TShapeSettings& s, TSysModel& model) {
  std::string text = s.Text;
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  FFontFileName = TrueTypeFontFile(s.FontName);
  if (FFontFileName.empty()) {
    // An empty model after OK would look like a text that built nothing.
    model.Clear();
    throw Exception("font not found: " + s.FontName);
  }
  TFileStream file(FFontFileName, TFileMode::fmOpenRead);
  model.Clear();
  float pen = 0;
  for (const char16_t unit : Utf8ToUtf16(text)) {
    TqeTTFont font(file, kLetterSpacing, s.FontSize, s.FontLayers, s.FontHeight, s.TextSubdivision);
    font.ReadFontTables();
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
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

void TShapeBuilder::BuildImplicit(const TShapeSettings& s, TSysModel& model, TGauge* gauge) {
  std::unique_ptr<TkuImplicitFuncBase> function;
  switch (s.Type) {
    case stpSphere: {
      auto sphere = std::make_unique<TkuImplicitFuncSphere>();
      sphere->SetRadius(s.SphereRadius);
      sphere->SamplingDistance = s.SphereSampleDist;
      function = std::move(sphere);
      break;
    }
    case stpPeak:
      function = std::make_unique<TkuImplicitFuncPeak>();
      function->SamplingDistance = s.PeakSampleDist;
      break;
    case stpTorus: {
      auto torus = std::make_unique<TkuImplicitFuncTorus>();
      torus->SamplingDistance = s.TorusSampleDist;
      torus->SetMinorRadius(s.TorusInnerRadius);
      torus->SetMajorRadius(s.TorusOuterRadius);
      function = std::move(torus);
      break;
    }
    default: {
      auto blend = std::make_unique<TkuImplicitFuncBlend3Cyl>();
      blend->SamplingDistance = s.BlendSampleDist;
      blend->BlendFactor = s.BlendFactor;
      function = std::move(blend);
    }
  }
  TkuMarchingTetrahedraComponentA c;
  model.Clear();
  c.OModel = &model;
  c.ProgressGauge = gauge;
  c.ImplicitFunction = function.get();
  // A refused lattice leaves nothing behind: the surface is not built.
  if (c.Execute() != 0) throw Exception("cannot polygonise the surface: " + c.MessageText);
}
