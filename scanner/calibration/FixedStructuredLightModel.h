#pragma once
// A projector of a fixed pattern of light lines: every line is a fan of rays
// leaving the projector's focal point, and the fan's turn about the focal
// line is a polynomial in the angle along the line. Given a camera ray and
// the number of the line that lit the point, the model answers the lit
// point: the ray's meeting with the line's base plane, refined for curved
// lines by a one-dimensional search for the projector ray closest to the
// camera ray.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <pugixml.hpp>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/ClassIdentity.h"

class TXMLHandler;

// A small derivative-free minimiser of a function of one variable: parabola
// steps through three samples where the function is convex, growing steps
// downhill where it is not, within a budget of evaluations.
class TOneParamNumericMinimization : public TObject {
  WB_CLASS(TOneParamNumericMinimization, TObject)
 public:
  // F(Data, X).
  using TFunction = std::function<double(void* data, double x)>;

  TOneParamNumericMinimization() = default;

  // The function value at the last result; NaN before the first run.
  double MinValue = std::numeric_limits<double>::quiet_NaN();
  int32_t MaxEvaluations = 15;
  // The search stops once a value is at or below this.
  double Tolerance = -std::numeric_limits<double>::infinity();
  double Step = 1.0;

  // The function minimised when Minimize is given none; NaN here.
  virtual double DefaultFunction(double x);
  // The X of the lowest value found from X0 on; MinValue holds that value.
  // With an empty Func the default function is used (Data is ignored).
  double Minimize(const TFunction& func, void* data, double x0);
};

struct TLineModel {
  std::vector<double> Coefficients;  // c0 first
  bool Loaded = false;               // the coefficients came from a document
};

class TFixedStructuredLightModel : public TObject {
  WB_CLASS(TFixedStructuredLightModel, TObject)
 public:
  TFixedStructuredLightModel();
  ~TFixedStructuredLightModel() override;
  TFixedStructuredLightModel(const TFixedStructuredLightModel& other);
  TFixedStructuredLightModel& operator=(const TFixedStructuredLightModel& other);

  int32_t NumberOfLines = 0;
  int32_t LinePolyDegree = 0;
  std::vector<TLineModel> Lines;
  TVector3d ProjectorFocalPoint{};
  // Unit vectors: the focal line L and the normal Nc of the centre-angle plane.
  TVector3d ProjectorFocalLine{1, 0, 0};
  TVector3d CenterAnglePlaneNormal{0, 1, 0};
  // Stored and written back; the model itself does not use it.
  TMatrix3x3d ImageWarp{};

  // The lit point P of line LineIndex on the ray RayOrigin + t RayDirection.
  // A ray parallel to the line's base plane raises "<class name>: Ray does
  // not intersect with light plane"; a line number outside the lines raises
  // EInvalidArgument.
  virtual void Triangulate(int32_t lineIndex, const TVector3d& rayDirection, const TVector3d& rayOrigin, TVector3d& p);
  // NumberOfLines and LinePolyDegree, LinePoly_<i> per line, the focal point,
  // the two axes and ImageWarp. A failed read changes nothing.
  virtual void ReadFromXML(const TXMLHandler& handler, pugi::xml_node node);
  // Lines that were not read from a document are first cut to their base
  // angle c0.
  virtual void WriteToXML(TXMLHandler& handler, pugi::xml_node node);
  // NumberOfLines lines of LinePolyDegree + 1 zero coefficients.
  virtual void AllocateLines();

  void SetNumberOfLines(int32_t n);
  void SetLinePolyDegree(int32_t n);
  void SetProjectorFocalLine(const TVector3d& v);
  void SetCenterAnglePlaneNormal(const TVector3d& v);
  const TVector3d& ThirdAxis() const { return thirdAxis_; }
  // c0 of line I (0 for a line without coefficients).
  double LineBaseAngle(int32_t i) const;
  // The projector ray of line I at angle X along the line.
  void LineRayDirection(int32_t i, TVector3d& d, double x) const;
  // The squared distance between the projector ray at X and the camera ray
  // of the running search.
  double RayDistanceSq(double x) const;
  TOneParamNumericMinimization& Minimizer() { return *minimizer_; }

 private:
  void CheckLine(int32_t i) const;

  TVector3d thirdAxis_{0, 0, 1};
  TVector3d searchDirection_{};
  TVector3d searchOrigin_{};
  int32_t searchLine_ = 0;
  std::unique_ptr<TOneParamNumericMinimization> minimizer_;
};
