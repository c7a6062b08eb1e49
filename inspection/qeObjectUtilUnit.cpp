#include "inspection/qeObjectUtilUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "platform/Reflection.h"

WB_REGISTER_CLASS(TqeObjectBase);
WB_REGISTER_CLASS(TqeCylinder);

namespace {

constexpr double kSmallRadius = 0.001;
constexpr double kLargeRadius = 250;
constexpr int32_t kMaxIterations = 10000;
constexpr double kDerivativeStep = 0.01;
// A grid start this good ends the search.
constexpr double kGoodEnough = 1e-7;
// Sums at or above this are no result.
constexpr double kNoResult = 1e12;
// The far point the extent is measured from.
constexpr double kFarAway = 100000;

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

// ---- TqeObjectBase

void TqeObjectBase::AddVertexList(const TSysVertexList& vertices) {
  for (TSysVertex* v : vertices) Items.push_back(v);
}

std::vector<TVector3f> TqeObjectBase::FitPoints() const {
  std::vector<TVector3f> points;
  points.reserve(Items.size());
  for (const TSysVertex* v : Items)
    if (v && (!OnlySelected || (v->Flags & 1))) points.push_back(v->Position());
  return points;
}

// ---- TqeCylinderEval

TVector3d CylinderAxisOfAngles(double azimuth, double polar) {
  return {std::cos(azimuth) * std::sin(polar), std::sin(azimuth) * std::sin(polar), std::cos(polar)};
}

void TqeCylinderEval::AddPoint(const TVector3f& p) {
  Points.push_back(p);
  Weights.push_back(1.0);
  Sigma.push_back(1.0);
  Count = static_cast<int32_t>(Points.size());
  DataCount = Count;
}

void TqeCylinderEval::ComputeResiduals(const TParameterVector& params, TResiduals& residuals) {
  const size_t n = Points.size();
  residuals.assign(n, 0.0);
  if (n == 0 || params.size() < 4) {
    ErrorFlag = true;
    return;
  }
  const TVector3d a{params[0], params[1], 0};
  const TVector3d d = CylinderAxisOfAngles(params[2], params[3]);
  // The squared distance from the axis is x^2 + y^2 in a frame with unit
  // axes across d; an unscaled frame would bias the fit towards directions
  // near a coordinate plane.
  std::vector<double> squared(n);
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const TVector3d r = VectorSub3d(Vector3fTo3d(Points[i]), a);
    squared[i] = VectorSqrLength3d(VectorCross3d(r, d));
    sum += std::sqrt(squared[i]);
  }
  const double radius = sum / static_cast<double>(n);
  MeanRadius = static_cast<float>(radius);
  if (!(radius > 0) || !std::isfinite(radius)) {
    ErrorFlag = true;
    return;
  }
  double penalty = 1;
  if (radius <= kSmallRadius) penalty = std::exp(std::fabs(radius - kSmallRadius));
  if (radius >= kLargeRadius) penalty = std::exp(std::fabs(radius - kLargeRadius));
  const double r2 = radius * radius;
  for (size_t i = 0; i < n; ++i) residuals[i] = (squared[i] / r2 - 1) * penalty;
}

// ---- TqeCylinder

TqeCylinder::TqeCylinder() { EstimationMethod = 2; }

void TqeCylinder::SetInitialDirection(const TVector3f& d) {
  TVector3f n = VectorNormalize3f(d);
  // Along an axis (either way) the azimuth would not move the direction and
  // the fit's equations would be singular at its start.
  if (std::fabs(n.X) == 1 || std::fabs(n.Y) == 1 || std::fabs(n.Z) == 1)
    n = VectorNormalize3f(MakeVector3f(n.X + 0.001f, n.Y + 0.001f, n.Z + 0.001f));
  InitialDirection = n;
  HasInitialDirection = true;
}

void TqeCylinder::SetInitialPoint(const TVector3f& p) {
  InitialPoint = p;
  HasInitialPoint = true;
}

int32_t TqeCylinder::Fit() {
  if (EstimationMethod != 2) {
    ShowMessageWide("Estimation method not yet implemented.");
    return 1;
  }
  if (Items.size() < 3) return 1;
  const std::vector<TVector3f> points = FitPoints();
  if (points.size() < 3) return 1;
  TqeCylinderEval eval;
  for (const TVector3f& p : points) eval.AddPoint(p);

  double best = kNoResult;
  bool taken = false;
  if (HasInitialDirection) {
    RunFrom(eval, InitialParameters(), best, taken);
  } else {
    const double step = AngleStep > 0 ? AngleStep : 45.0;
    for (double azimuth = -1; azimuth <= 180 && !(taken && best <= kGoodEnough); azimuth += step)
      for (double polar = -1; polar <= 180 && !(taken && best <= kGoodEnough); polar += step)
        RunFrom(eval, {0, 0, Radians(azimuth), Radians(polar)}, best, taken);
  }
  if (!taken) return 1;
  ComputeExtent(points);
  return 0;
}

TParameterVector TqeCylinder::InitialParameters() const {
  TParameterVector start(4, 0.0);
  if (!HasInitialDirection) return start;
  const TVector3d d = Vector3fTo3d(InitialDirection);
  const double length = VectorLength3d(d);
  // atan2: the quotient Dy / Dx is 0 / 0 along z and loses the half-plane
  // for Dx < 0.
  start[2] = (d.X == 0 && d.Y == 0) ? 0.0 : std::atan2(d.Y, d.X);
  start[3] = length > 0 ? std::acos(std::clamp(d.Z / length, -1.0, 1.0)) : 0.0;
  if (HasInitialPoint) {
    // The axis line's point on z = 0; the whole line, since the reference's
    // point may lie anywhere along it.
    TVector3f hit;
    if (LinePlaneIntersect3f(InitialPoint, InitialDirection, {0, 0, 0}, {0, 0, 1}, hit)) {
      start[0] = hit.X;
      start[1] = hit.Y;
    }
  }
  return start;
}

void TqeCylinder::RunFrom(TqeCylinderEval& eval, const TParameterVector& start, double& best, bool& taken) {
  try {
    TijOptimization optimiser(&eval, start);
    optimiser.MaxIterations = kMaxIterations;
    optimiser.DerivativeStep = kDerivativeStep;
    const TParameterVector p = optimiser.Optimize();
    const double sum = optimiser.ChiSquare;
    if (!(sum < best)) return;
    // The optimiser's last evaluation may have been a rejected trial or a
    // derivative step: the radius is that of the result.
    TResiduals residuals;
    eval.ErrorFlag = false;
    eval.ComputeResiduals(p, residuals);
    if (eval.ErrorFlag) return;
    best = sum;
    taken = true;
    Radius = eval.MeanRadius;
    AxisPoint = MakeVector3f(static_cast<float>(p[0]), static_cast<float>(p[1]), 0);
    AxisDirection = Vector3dTo3f(VectorNormalize3d(CylinderAxisOfAngles(p[2], p[3])));
  } catch (const Exception& e) {
    ShowMessageWide(Format("Unable to extract cylinder (%s)", {e.Message()}));
  } catch (const std::exception& e) {
    ShowMessageWide(Format("Unable to extract cylinder (%s)", {std::string(e.what())}));
  }
}

void TqeCylinder::ComputeExtent(const std::vector<TVector3f>& points) {
  const TVector3d a = Vector3fTo3d(AxisPoint), d = Vector3fTo3d(AxisDirection);
  const TVector3d far = VectorSub3d(a, VectorScale3d(d, kFarAway));
  double nearest = 0, farthest = 0;
  bool first = true;
  for (const TVector3f& p : points) {
    const TVector3d foot = VectorAdd3d(a, VectorScale3d(d, VectorDot3d(VectorSub3d(Vector3fTo3d(p), a), d)));
    const double distance = VectorDistance3d(foot, far);
    if (first || distance > farthest) {
      farthest = distance;
      AxisEndMax = Vector3dTo3f(foot);
    }
    if (first || distance < nearest) {
      nearest = distance;
      AxisEndMin = Vector3dTo3f(foot);
    }
    first = false;
  }
}
