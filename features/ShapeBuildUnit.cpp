/*
 * Turns shape settings into a model and polygon text into points. Build picks the route by type:
 * registered generators for cylinder, figure and text, the spline component for the tube, and
 * marching tetrahedra over an implicit function for the rest. The generators come from
 * RegisterShapeTools and are fetched once, when a TShapeBuilder is constructed, so registration
 * has to come first. Failures of the component and of the surface are raised as exceptions;
 * Build's result says only whether to show the model node.
 */
#include "features/ShapeBuildUnit.h"

#include <charconv>
#include <memory>
#include <string_view>
#include <utility>

#include "foundation/math/kuImplicitFuncsUnit.h"
#include "meshops/kuMarchingTetrahedraComponentA.h"
#include "meshops/qeCreateSplineCylinderComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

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

// The whole text must be consumed: "1.2.3" stops at the second point and "-" yields no number, so
// both raise. from_chars ignores the locale, so the decimal sign is a point everywhere.
float ParseNumber(const std::string& text) {
  float value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (error != std::errc() || at != end) throw EConvertError("'" + text + "' is not a valid floating point value");
  return value;
}

}  // namespace

// The coordinates live outside the line loop and so carry over. The default lines give (0, 0, 0),
// (10.5, 0, 0), (10.5, 10, 0), (5, 15, 0), (5, 20.78, 0) and (0, 20.78, 0): "Y20.78;" keeps the X
// of 5 from the line before.
std::vector<TVector3f> ParsePolygonText(const std::vector<std::string>& lines) {
  std::vector<TVector3f> points;
  float coordinates[3] = {0, 0, 0};
  for (const std::string& line : lines) {
    int selected = -1;
    std::string pending;
    for (const char c : line) {
      const bool letter = c == 'X' || c == 'Y' || c == 'Z';
      if (letter || c == ' ' || c == ';') {
        // The number is stored before the selection changes, so in "X5Y15;" the Y closes the 5 for
        // X. A number with no letter before it was never collected.
        if (!pending.empty() && selected >= 0) coordinates[selected] = ParseNumber(pending);
        pending.clear();
        if (c == ';') points.push_back({coordinates[0], coordinates[1], coordinates[2]});
        // X, Y and Z are consecutive characters, giving indices 0, 1 and 2.
        selected = letter ? c - 'X' : -1;
      } else if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
        if (selected >= 0) pending += c;
      }
    }
  }
  return points;
}

namespace {

// Created on first use, so registration works even from another unit's static initialiser,
// whatever the order of initialisation.
TShapeTools& RegisteredTools() {
  static TShapeTools tools;
  return tools;
}

}  // namespace

void RegisterShapeTools(TShapeTools tools) { RegisteredTools() = std::move(tools); }

// Asks the registered function on every call, unlike a builder, which keeps the generators it got
// at construction.
std::vector<std::string> ShapeFontFamilies() {
  const TShapeTools& tools = RegisteredTools();
  return tools.FontFamilies ? tools.FontFamilies() : std::vector<std::string>();
}

TShapeBuilder::TShapeBuilder()
    : qeCreateSplineCylinderComponentA1(std::make_unique<TqeCreateSplineCylinderComponentA>()) {
  if (RegisteredTools().CreateGenerators) Generators = RegisteredTools().CreateGenerators();
  for (const auto& p : kSplinePoints) SplinePoints.Add(new TSysVertex(p[0], p[1], p[2]));
}

// Defined here because the header only forward-declares the spline component, and unique_ptr needs
// the complete type to delete it.
TShapeBuilder::~TShapeBuilder() = default;

// Builders without generators can still make the tube and the implicit surfaces, as those routes
// do not pass through here.
TShapeGenerators& TShapeBuilder::Tools(const char* shape) {
  if (!Generators) throw Exception(std::string("No shape-construction tools are built in: cannot build the ") + shape);
  return *Generators;
}

bool TShapeBuilder::Build(const TShapeSettings& settings, TSysModel& model, TGauge* gauge) {
  switch (settings.Type) {
    case stpCylinder:
      Tools("cylinder").BuildCylinder(settings, model);
      return true;
    case stpCatmullRomSpline:
      BuildSplineTube(settings, model);
      return true;
    case stpGeometricFigure:
      Tools("figure").BuildFigure(settings, model);
      return false;
    case stpText:
      Tools("text").BuildText(settings, model, FFontFileName);
      return true;
    case stpSphere:
    case stpPeak:
    case stpTorus:
    case stpBlend3Cylinders:
      BuildImplicit(settings, model, gauge);
      return false;
    // The lookup table and any number outside the list end here, with the model left untouched.
    default:
      return false;
  }
}

// The component is reused from build to build, so the settings are assigned again each time.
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
  // Without this a second build would run through 22 points instead of 11.
  c.ControlPoints.Clear();
  for (int32_t i = 0; i < SplinePoints.Count(); ++i) c.ControlPoints.Add(SplinePoints.Get(i));
  if (c.Execute() != 0) throw Exception("cannot rebuild qeCreateSplineCylinderComponentA1");
}

// A smaller sampling distance costs steeply: a sphere of radius 5 sampled at 0.5 spans 20 steps
// across, and at 0.25 it spans 40, with about eight times the cells.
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
    // Stands for the three-cylinder blend, the only other type Build sends here. A new implicit
    // type needs its own case both here and in Build.
    default: {
      auto blend = std::make_unique<TkuImplicitFuncBlend3Cyl>();
      blend->SamplingDistance = s.BlendSampleDist;
      blend->BlendFactor = s.BlendFactor;
      function = std::move(blend);
    }
  }
  // Declared after function, so it is destroyed first and its plain pointer to the function never
  // outlives the object.
  TkuMarchingTetrahedraComponentA c;
  model.Clear();
  c.OModel = &model;
  c.ProgressGauge = gauge;
  c.ImplicitFunction = function.get();
  // A refused lattice leaves nothing behind: the surface is not built.
  if (c.Execute() != 0) throw Exception("cannot polygonise the surface: " + c.MessageText);
}
