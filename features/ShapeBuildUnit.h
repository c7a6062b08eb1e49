#pragma once
// What the shape source builds, without windows: the settings of its nine
// shape types, the reader of the polygon text, and the build of one shape
// into a model by the generators of the tools and mesh-operation folders
// (cylinder, tube along a spline, extruded figure, TrueType text) or by
// marching tetrahedra over an implicit function (sphere, peak, torus, blend
// of three cylinders). The shape-construction tools register their
// generators here (TShapeTools).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/containers/CustomObjectList.h"
#include "foundation/math/wyMath3DTypes.h"

class TGauge;
class TSysModel;
class TSysVertex;
class TqeCreateSplineCylinderComponentA;

// The shape types in the order of the form's type list, which the tree file
// stores by index.
enum TShapeType : int32_t {
  stpCylinder = 0,
  stpCatmullRomSpline = 1,
  stpGeometricFigure = 2,
  stpText = 3,
  stpLookUpTable = 4,
  stpSphere = 5,
  stpPeak = 6,
  stpTorus = 7,
  stpBlend3Cylinders = 8,
};
constexpr int32_t kShapeTypeCount = 9;

// Every parameter of the shape source, with the values a new source starts
// with.
struct TShapeSettings {
  int32_t Type = stpCylinder;
  // Cylinder and spline tube.
  float Precision = 0.05f;
  float CylinderTopDiameter = 6.0f;
  float CylinderBottomDiameter = 6.0f;
  bool CylinderFillet = false;
  float CylinderFilletRadius = 1.0f;
  float CylinderHeight = 8.0f;
  int32_t CylinderSlices = 1;
  float SplineCylinderDiameter = 2.0f;
  float SplinePointDistance = 0.25f;
  bool MinimizeSelfIntersection = false;
  float MinSearchAngle = 20.0f;
  // Extruded figure.
  float FigureHeight = 2.0f;
  int32_t FigureLayers = 2;
  bool RefineInput = true;
  // As the form shows it; the generator subdivides one more time.
  int32_t RefineNumber = 1;
  bool CloseBottom = true;
  bool CloseTop = true;
  std::vector<std::string> PolygonLines{"X0 Y0 Z0;", "X10.5; Y10;", "X5 Y15;", "Y20.78; X0;"};
  TVector3f Extrude{0, 0, 1.0f};
  TVector3f Offset{0, 0, 0};
  // Text.
  int32_t TextSubdivision = 2;
  std::string FontName = "Arial";
  int32_t FontLayers = 2;
  // The extrusion depth.
  float FontHeight = 0.25f;
  // The letter height.
  float FontSize = 5.0f;
  std::string Text = "quorin";
  // Implicit surfaces: the edge length is the sampling distance.
  float SphereRadius = 5.0f;
  float SphereSampleDist = 0.5f;
  float PeakSampleDist = 0.2f;
  float TorusSampleDist = 0.1f;
  float TorusInnerRadius = 0.35f;
  float TorusOuterRadius = 1.0f;
  float BlendSampleDist = 0.12f;
  float BlendFactor = 0.0005f;
};

// The points of a polygon text, one line at a time. "X", "Y" and "Z" select
// the coordinate the following number sets, a blank or ";" clears the
// selection; a number ends at a blank, ";" or a coordinate letter, and ";"
// then adds the current point. Coordinates keep their values from point to
// point (all start at 0); a number left open at the end of a line is
// dropped, and other characters are ignored. A malformed number ("1.2.3",
// "-") raises EConvertError.
std::vector<TVector3f> ParsePolygonText(const std::vector<std::string>& lines);

// What the shape source asks of the shape-construction tools: its
// cylinder, extruded figure and TrueType text built into a model. Each
// raises Exception with the reason when its generator fails.
class TShapeGenerators {
 public:
  virtual ~TShapeGenerators() = default;
  virtual void BuildCylinder(const TShapeSettings& settings, TSysModel& model) = 0;
  virtual void BuildFigure(const TShapeSettings& settings, TSysModel& model) = 0;
  // FontFileName becomes the text's font file as resolved, empty when none
  // was found (then "font not found" is raised and Model emptied).
  virtual void BuildText(const TShapeSettings& settings, TSysModel& model, std::string& fontFileName) = 0;
};

// The tools register at start how a shape source makes its generators and
// which font families its text can use. Without them the cylinder, the
// figure and the text fail with an error that says so, and no font is
// offered.
struct TShapeTools {
  std::function<std::unique_ptr<TShapeGenerators>()> CreateGenerators;
  // The families with TrueType files, sorted, each once.
  std::function<std::vector<std::string>()> FontFamilies;
};
// Replaces what was registered before.
void RegisterShapeTools(TShapeTools tools);
std::vector<std::string> ShapeFontFamilies();

// The generators the shape source owns, the eleven control points of its
// tube, and the build.
class TShapeBuilder {
 public:
  TShapeBuilder();
  ~TShapeBuilder();
  TShapeBuilder(const TShapeBuilder&) = delete;
  TShapeBuilder& operator=(const TShapeBuilder&) = delete;

  // Builds the shape of Settings' type into Model. Raises Exception with the
  // reason when a generator fails, when the text's font has no TrueType file
  // ("font not found", Model emptied) or when a surface cannot be
  // polygonised. The lookup table type builds nothing. Answers whether the
  // type's model node is to be shown (cylinder, tube, text).
  bool Build(const TShapeSettings& settings, TSysModel& model, TGauge* gauge);

  // The text's font file as last resolved (empty when none was found).
  const std::string& FontFileName() const { return FFontFileName; }

  // The tools' cylinder, figure and text generators; null without them.
  std::unique_ptr<TShapeGenerators> Generators;
  std::unique_ptr<TqeCreateSplineCylinderComponentA> qeCreateSplineCylinderComponentA1;
  TObjectListOf<TSysVertex> SplinePoints{true};

 private:
  TShapeGenerators& Tools(const char* shape);
  void BuildSplineTube(const TShapeSettings& s, TSysModel& model);
  void BuildImplicit(const TShapeSettings& s, TSysModel& model, TGauge* gauge);

  std::string FFontFileName;
};
