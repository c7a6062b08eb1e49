// The fixed structured-light model and its one-parameter minimiser.

#include "scanner/calibration/FixedStructuredLightModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Reflection.h"

// Finds the 3D point where a camera ray meets a projected light line. Each line is a polynomial
// that gives, for an angle along the line, the rotation about the projector's focal line.
// Triangulate first cuts the ray with the plane of the polynomial's constant term; for curved
// lines it then searches for the angle whose projector ray passes closest to the camera ray. The
// ray and line of that search are kept in members that the cost function reads, so one model can
// run only one triangulation at a time.
WB_REGISTER_CLASS(TOneParamNumericMinimization);
WB_REGISTER_CLASS(TFixedStructuredLightModel);

// ---------------------------------------------------------------------------
// Minimiser

double TOneParamNumericMinimization::DefaultFunction(double) { return std::numeric_limits<double>::quiet_NaN(); }

// Searches without derivatives: each round samples both sides of x and, by the curvature found,
// tries a parabola's vertex or walks downhill. It ends when the function value, not the step, is
// within Tolerance or the evaluations run out.
double TOneParamNumericMinimization::Minimize(const TFunction& func, void* data, double x0) {
  auto f = [&](double x) { return func ? func(data, x) : DefaultFunction(x); };
  double x = x0, fx = f(x);
  double h = Step, e = 3;
  // One evaluation is already spent on the start value.
  int32_t budget = MaxEvaluations - 1;
  // A round needs two samples. A NaN start value, as from DefaultFunction, fails the comparison,
  // so x0 is returned unchanged.
  while (budget >= 2 && fx > Tolerance) {
    const double xl = x - h, xr = x + h;
    const double fl = f(xl), fr = f(xr);
    budget -= 2;
    // The second difference: positive where the samples curve upward, so that the parabola has a
    // minimum.
    const double w = fl + fr - 2 * fx;
    if (w > 0) {
      // The vertex of the parabola through the three samples.
      double t = h * (fl - fx - w / 2) / w;
      while (budget > 0) {
        // The step has shrunk to rounding level without a gain, so the next round samples closer.
        // The test for 0 avoids a division by zero.
        if (x != 0 && std::fabs(t / x) < 1e-15) {
          h /= 2;
          break;
        }
        const double ft = f(x + t);
        --budget;
        if (ft < fx) {
          x += t;
          fx = ft;
          if (std::fabs(t) < h) h /= 2;
          break;
        }
        t /= 2;
      }
      // The side samples may still beat the vertex step or, if that failed, the old centre; the
      // lowest point seen is kept.
      if (fl < fr && fl < fx) {
        x = xl;
        fx = fl;
      } else if (fl >= fr && fr < fx) {
        x = xr;
        fx = fr;
      }
    } else {
      // Downhill on the lower side, with steps that grow while they pay.
      const double side = fl < fr ? -1 : 1;
      // With no upward curvature the lower side cannot lie above fx, so this branch never makes
      // the result worse.
      const double fs = fl < fr ? fl : fr;
      if (budget > 0) {
        const double xe = x + side * e * h;
        const double fe = f(xe);
        --budget;
        if (fe < fs) {
          x = xe;
          fx = fe;
          // Successful long steps reach 3, 6, then 12 times h; the first that does not pay falls
          // back to the plain side step and resets the factor.
          e *= 2;
        } else {
          x += side * h;
          fx = fs;
          e = 3;
        }
      } else {
        x += side * h;
        fx = fs;
      }
    }
  }
  MinValue = fx;
  return x;
}

// ---------------------------------------------------------------------------
// Structured-light model

TFixedStructuredLightModel::TFixedStructuredLightModel()
    : minimizer_(std::make_unique<TOneParamNumericMinimization>()) {
  // The minimised value is a squared distance, so the accepted distance of 0.0001 is squared as
  // well.
  minimizer_->Tolerance = 0.0001 * 0.0001;
  minimizer_->Step = 0.001;
  minimizer_->MaxEvaluations = 50;
}

TFixedStructuredLightModel::~TFixedStructuredLightModel() = default;

// The minimiser is cloned, so no two models share one. The search members are not copied, since
// Triangulate sets them before each search.
TFixedStructuredLightModel::TFixedStructuredLightModel(const TFixedStructuredLightModel& other)
    : TObject(other),
      NumberOfLines(other.NumberOfLines),
      LinePolyDegree(other.LinePolyDegree),
      Lines(other.Lines),
      ProjectorFocalPoint(other.ProjectorFocalPoint),
      ProjectorFocalLine(other.ProjectorFocalLine),
      CenterAnglePlaneNormal(other.CenterAnglePlaneNormal),
      ImageWarp(other.ImageWarp),
      thirdAxis_(other.thirdAxis_),
      minimizer_(std::make_unique<TOneParamNumericMinimization>(*other.minimizer_)) {}

TFixedStructuredLightModel& TFixedStructuredLightModel::operator=(const TFixedStructuredLightModel& other) {
  if (this != &other) {
    // The copy is completed before any member changes, so a failed allocation leaves this model as
    // it was.
    TFixedStructuredLightModel copy(other);
    NumberOfLines = copy.NumberOfLines;
    LinePolyDegree = copy.LinePolyDegree;
    Lines = std::move(copy.Lines);
    ProjectorFocalPoint = copy.ProjectorFocalPoint;
    ProjectorFocalLine = copy.ProjectorFocalLine;
    CenterAnglePlaneNormal = copy.CenterAnglePlaneNormal;
    ImageWarp = copy.ImageWarp;
    thirdAxis_ = copy.thirdAxis_;
    minimizer_ = std::move(copy.minimizer_);
  }
  return *this;
}

// Replaces all lines, so changing either the count or the degree discards existing coefficients.
// Degree 2 gives three zeros per line; negative values count as 0.
void TFixedStructuredLightModel::AllocateLines() {
  Lines.assign(static_cast<size_t>(std::max(NumberOfLines, 0)), TLineModel{});
  for (TLineModel& line : Lines) line.Coefficients.assign(static_cast<size_t>(std::max(LinePolyDegree, 0)) + 1, 0.0);
}

void TFixedStructuredLightModel::SetNumberOfLines(int32_t n) {
  NumberOfLines = n;
  AllocateLines();
}

void TFixedStructuredLightModel::SetLinePolyDegree(int32_t n) {
  LinePolyDegree = n;
  AllocateLines();
}

void TFixedStructuredLightModel::SetProjectorFocalLine(const TVector3d& v) {
  ProjectorFocalLine = VectorNormalize3d(v);
  // Both setters recompute the axis with the same operand order, so its sign does not depend on
  // which is called last.
  thirdAxis_ = VectorNormalize3d(VectorCross3d(ProjectorFocalLine, CenterAnglePlaneNormal));
}

void TFixedStructuredLightModel::SetCenterAnglePlaneNormal(const TVector3d& v) {
  CenterAnglePlaneNormal = VectorNormalize3d(v);
  thirdAxis_ = VectorNormalize3d(VectorCross3d(ProjectorFocalLine, CenterAnglePlaneNormal));
}

void TFixedStructuredLightModel::CheckLine(int32_t i) const {
  // Checks the lines that exist, not NumberOfLines. The negative test must come first, as the cast
  // would turn -1 into a huge index.
  if (i < 0 || static_cast<size_t>(i) >= Lines.size())
    throw EInvalidArgument(ClassName() + Format(": Line %d does not exist", {i}));
}

double TFixedStructuredLightModel::LineBaseAngle(int32_t i) const {
  CheckLine(i);
  const std::vector<double>& c = Lines[static_cast<size_t>(i)].Coefficients;
  return c.empty() ? 0 : c[0];
}

void TFixedStructuredLightModel::LineRayDirection(int32_t i, TVector3d& d, double x) const {
  CheckLine(i);
  const std::vector<double>& c = Lines[static_cast<size_t>(i)].Coefficients;
  double a = 0;
  // Horner's scheme from the highest power down: coefficients 0.1, 0.2, 0.3 at x = 2 give 0.3,
  // then 0.8, then 1.7.
  for (size_t k = c.size(); k-- > 0;) a = a * x + c[k];
  const TVector3d inCentrePlane =
      VectorTransform3x3d(ProjectorFocalLine, AxisAngleMatrix3x3d(CenterAnglePlaneNormal, x));
  // This turn must come second: turning the focal line about itself would change nothing.
  d = VectorTransform3x3d(inCentrePlane, AxisAngleMatrix3x3d(ProjectorFocalLine, a));
}

double TFixedStructuredLightModel::RayDistanceSq(double x) const {
  TVector3d d;
  LineRayDirection(searchLine_, d, x);
  return LineLineSqrDistance3d(ProjectorFocalPoint, d, searchOrigin_, searchDirection_);
}

void TFixedStructuredLightModel::Triangulate(int32_t lineIndex, const TVector3d& rayDirection,
                                             const TVector3d& rayOrigin, TVector3d& p) {
  const TVector3d n =
      VectorTransform3x3d(CenterAnglePlaneNormal, AxisAngleMatrix3x3d(ProjectorFocalLine, LineBaseAngle(lineIndex)));
  double t;
  if (!LinePlaneIntersectParam3d(rayOrigin, rayDirection, ProjectorFocalPoint, n, t))
    throw Exception(ClassName() + ": Ray does not intersect with light plane");
  p = VectorAdd3d(rayOrigin, VectorScale3d(rayDirection, t));
  // With degree 0 the line is exactly this plane, so the intersection is final. Otherwise it only
  // supplies the start of the search.
  if (LinePolyDegree == 0) return;
  // Rounding can carry the cosine just beyond 1 for a point on the focal line.
  const double c = VectorDot3d(ProjectorFocalLine, DirectionFromTo3d(ProjectorFocalPoint, p));
  // The angle between the focal line and the direction to the first point, the same quantity
  // LineRayDirection takes as x.
  const double x0 = std::acos(std::clamp(c, -1.0, 1.0));
  searchDirection_ = rayDirection;
  searchOrigin_ = rayOrigin;
  searchLine_ = lineIndex;
  const double x = minimizer_->Minimize(
      [](void* self, double a) { return static_cast<TFixedStructuredLightModel*>(self)->RayDistanceSq(a); }, this, x0);
  TVector3d d;
  LineRayDirection(lineIndex, d, x);
  // The two rays generally pass each other at a small distance, so the point is taken midway
  // between their closest points.
  ClosestPointsMidpoint3d(ProjectorFocalPoint, d, rayOrigin, rayDirection, p);
}

void TFixedStructuredLightModel::ReadFromXML(const TXMLHandler& handler, pugi::xml_node node) {
  // Read into a copy: a file failing halfway leaves this model as it was.
  TFixedStructuredLightModel staged(*this);
  const int32_t lines = XMLReadInt("NumberOfLines", handler, node);
  const int32_t degree = XMLReadInt("LinePolyDegree", handler, node);
  if (lines < 0 || degree < 0)
    throw EReadError(ClassName() + Format(": %d lines of degree %d cannot be", {lines, degree}));
  // The lines are read before they are allocated, so a count beyond the
  // file's content fails at the first missing line, not in the allocation.
  std::vector<std::vector<double>> coefficients;
  for (int32_t i = 0; i < lines; ++i) {
    coefficients.emplace_back();
    XMLReadDoubleArray(coefficients.back(), Format("LinePoly_%d", {i}), handler, node);
  }
  // Set directly, because the setters would allocate zeroed lines only for them to be replaced.
  staged.NumberOfLines = lines;
  staged.LinePolyDegree = degree;
  staged.Lines.assign(coefficients.size(), TLineModel{});
  for (size_t i = 0; i < coefficients.size(); ++i) {
    TLineModel& line = staged.Lines[i];
    line.Loaded = !coefficients[i].empty();
    line.Coefficients = std::move(coefficients[i]);
  }
  XMLReadVector3d("ProjectorFocalPoint", handler, node, staged.ProjectorFocalPoint);
  TVector3d v;
  XMLReadVector3d("ProjectorFocalLine", handler, node, v);
  // Goes through the setter to normalise the vector and update the third axis, which is final once
  // the plane normal below is set too.
  staged.SetProjectorFocalLine(v);
  XMLReadVector3d("CenterAnglePlaneNormal", handler, node, v);
  staged.SetCenterAnglePlaneNormal(v);
  XMLReadMatrix3x3d("ImageWarp", handler, node, staged.ImageWarp);
  *this = staged;
}

void TFixedStructuredLightModel::WriteToXML(TXMLHandler& handler, pugi::xml_node node) {
  handler.AppendIndent(node);
  handler.AppendIndent(node.parent());
  XMLWriteInt(NumberOfLines, "NumberOfLines", handler, node);
  XMLWriteInt(LinePolyDegree, "LinePolyDegree", handler, node);
  for (size_t i = 0; i < Lines.size(); ++i) {
    TLineModel& line = Lines[i];
    // A line not marked as loaded is cut to its constant term, or given a 0 if it has none, so its
    // element holds one number. This changes the model itself.
    if (!line.Loaded) line.Coefficients.resize(1);
    XMLWriteDoubles(line.Coefficients, Format("LinePoly_%d", {static_cast<int32_t>(i)}), handler, node);
  }
  auto vector = [](const TVector3d& v) { return std::vector<double>{v.X, v.Y, v.Z}; };
  XMLWriteDoubles(vector(ProjectorFocalPoint), "ProjectorFocalPoint", handler, node);
  XMLWriteDoubles(vector(ProjectorFocalLine), "ProjectorFocalLine", handler, node);
  XMLWriteDoubles(vector(CenterAnglePlaneNormal), "CenterAnglePlaneNormal", handler, node);
  XMLWriteMatrix3x3d(ImageWarp, "ImageWarp", handler, node);
}
