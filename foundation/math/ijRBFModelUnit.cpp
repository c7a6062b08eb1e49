/*
 * Fits a scalar function to scattered 3-D samples and evaluates it, with its gradient, at given
 * positions. Points gathered by AddDataPoint are turned into centres in Build, SolveWeights solves
 * a dense system for one weight per centre plus a polynomial, and refinement alternates between
 * choosing centres, solving and measuring the misses. Evaluation reads just Weights, CentreCoords,
 * CentreCount and Kernel, so Kernel must stay as it was in Build: it decides how many coefficients
 * follow the centre weights. The kernel formulas appear in the solver and again in the evaluators,
 * and must change together.
 */
#include "foundation/math/ijRBFModelUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "foundation/math/NearPointGrid.h"
#include "foundation/math/lyLaPackUnit.h"
#include "foundation/math/lyMatrixUnit.h"
#include "foundation/math/puUtilUnitDistances.h"
#include "native/RBF.h"
#include "platform/Exceptions.h"

namespace {

constexpr float kDuplicateDistance = 0.05f;

// The constants of the exponential kernel, held as singles.
const float kAlpha = static_cast<float>(((1 - std::sqrt(0.75)) / 2) / 0.01 / 0.01);
// kAlpha is about 669.87 and kBeta about 9330.13; ExpBracket divides by their difference, so they
// must never be equal.
const float kBeta = static_cast<float>(((1 + std::sqrt(0.75)) / 2) / 0.01 / 0.01);
constexpr float kInv2500Pi = 0.00012732396f;

// The bracket of the exponential kernel at scaled distance d.
double ExpBracket(double d) {
  // At d = 0 the bracket is 1 + (a - b) / (b - a) = 0, and for large d it tends to 1. Bracket / d
  // therefore stays finite near a centre and falls off like 1 / d far away.
  const double a = kAlpha, b = kBeta;
  return 1 + (a * std::exp(-std::sqrt(b) * d) - b * std::exp(-std::sqrt(a) * d)) / (b - a);
}

// The floor keeps divisions by the result finite: a distance of 5 gives 0.05, but anything nearer
// than 0.01 counts as 0.01.
float ScaledDistance(double r) { return std::max(static_cast<float>(r / 100), 0.0001f); }

TVector3f PointOf(const TijRBFDataPoint& d) { return {d.X, d.Y, d.Z}; }

}  // namespace

// The settings, such as Kernel and MaxCentres, survive; with Weights empty, evaluation answers 0
// until the next successful Build.
void TijRBFModel::Clear() {
  DataPoints.clear();
  Centres.clear();
  Weights.clear();
  CentreCoords.clear();
  CentreCount = 0;
}

// A new point starts with Residual -1, which makes it a candidate in SelectCentres. The current
// fit does not change until Build runs.
void TijRBFModel::AddDataPoint(const TVector3f& P, float Value) {
  auto d = std::make_unique<TijRBFDataPoint>();
  d->X = P.X;
  d->Y = P.Y;
  d->Z = P.Z;
  d->Value = Value;
  DataPoints.push_back(std::move(d));
}

void TijRBFModel::Build() {
  Centres.clear();
  // Here neither duplicate removal nor the spacing nor MaxCentres applies, so the system grows
  // with the square of the number of points.
  if (UseAllPoints) {
    for (const auto& d : DataPoints) {
      auto c = std::make_unique<TijRBFDataPoint>();
      c->X = d->X, c->Y = d->Y, c->Z = d->Z, c->Value = d->Value;
      Centres.push_back(std::move(c));
    }
  } else {
    RemoveDuplicates();
    SelectCentres();
  }
  SolveWeights(Smoothing);
  if (ResidualTolerance <= 0) return;
  // Every point first, centres included, so that no centre counts as not
  // yet evaluated in the passes below.
  float worst = UpdateResiduals(/*CentresToo=*/true);
  // At most nine further solves. UpdateResiduals answers -1 when no point is left outside the
  // centres, which also ends the loop because the tolerance is positive here.
  for (int pass = 0; pass < 9 && worst > ResidualTolerance; ++pass) {
    SelectCentres();
    SolveWeights(Smoothing);
    worst = UpdateResiduals(/*CentresToo=*/false);
  }
}

float TijRBFModel::UpdateResiduals(bool CentresToo) {
  std::vector<TijRBFDataPoint*> points;
  std::vector<float> xyz;
  points.reserve(DataPoints.size());
  xyz.reserve(3 * DataPoints.size());
  for (const auto& d : DataPoints) {
    // Later passes can skip centres because SelectCentres only asks of a centre's Residual whether
    // it is negative, and the first full pass has settled that.
    if (d->IsCentre && !CentresToo) continue;
    points.push_back(d.get());
    xyz.insert(xyz.end(), {d->X, d->Y, d->Z});
  }
  std::vector<float> values(points.size());
  EvaluateMany(xyz.data(), points.size(), values.data(), nullptr);
  float worst = -1;
  for (size_t k = 0; k < points.size(); ++k) {
    TijRBFDataPoint& d = *points[k];
    d.Residual = std::fabs(values[k] - d.Value);
    if (!d.IsCentre) worst = std::max(worst, d.Residual);
  }
  return worst;
}

// The first point of a close group survives with its Value, so the order of the AddDataPoint calls
// matters.
void TijRBFModel::RemoveDuplicates() {
  if (DataPoints.empty()) return;
  // Nearly every point is entered.
  TNearPointGrid grid(kDuplicateDistance, DataPoints.size());
  size_t kept = 0;
  for (size_t i = 0; i < DataPoints.size(); ++i) {
    const TVector3f p = PointOf(*DataPoints[i]);
    if (grid.AnyNearer(p)) {
      DataPoints[i].reset();
      continue;
    }
    grid.Enter(p);
    // Compacts in place: if point 1 of 0 to 3 is dropped, 2 moves to slot 1 and 3 to slot 2. While
    // nothing has been dropped this is a self-move, which unique_ptr survives. The resize then
    // cuts off the null tail, as later loops dereference each entry.
    DataPoints[kept++] = std::move(DataPoints[i]);
  }
  DataPoints.resize(kept);
}

void TijRBFModel::SelectCentres() {
  if (DataPoints.empty()) return;
  // Centres lie at least MinCentreSpacing apart.
  TNearPointGrid grid(MinCentreSpacing);
  std::vector<TijRBFDataPoint*> accepted;
  for (const auto& d : DataPoints) {
    // In the first pass all points not yet evaluated qualify; in refinement only points that miss
    // by more than the tolerance and are not centres already.
    const bool candidate = d->Residual < 0 || (!d->IsCentre && d->Residual > ResidualTolerance);
    if (!candidate || grid.AnyNearer(PointOf(*d))) continue;
    grid.Enter(PointOf(*d));
    accepted.push_back(d.get());
  }
  const int64_t a = int64_t(accepted.size()), room = int64_t(MaxCentres) - int64_t(Centres.size());
  if (a == 0 || room <= 0) return;
  // When more points are accepted than there is room for, they are thinned evenly over the list
  // rather than cut off at its end. With 2500 accepted and room for 1000 the step is 2.5, and h =
  // 0, 1, 2, 3 take indices 0, 2, 5, 8 (ties round to even by default). With enough room the step
  // is 1 and all are taken.
  const float step = std::max(static_cast<float>(double(a) / double(room)), 1.0f);
  for (int64_t h = 0; h < std::min(a, room); ++h) {
    const int64_t k = std::min(static_cast<int64_t>(std::nearbyint(double(step) * double(h))), a - 1);
    TijRBFDataPoint& d = *accepted[size_t(k)];
    d.IsCentre = true;
    auto c = std::make_unique<TijRBFDataPoint>();
    c->X = d.X, c->Y = d.Y, c->Z = d.Z, c->Value = d.Value, c->Residual = 0;
    Centres.push_back(std::move(c));
  }
}

// Row i demands that the fit at centre i equal its Value, apart from a slack of Lambda times its
// weight; Lambda = 0 asks for exact interpolation. The results go into locals first, so an
// exception leaves Weights, CentreCoords and CentreCount matching each other.
void TijRBFModel::SolveWeights(double Lambda) {
  const int32_t n = int32_t(Centres.size());
  std::vector<float> coords(size_t(3) * size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    coords[size_t(i)] = Centres[size_t(i)]->X;
    coords[size_t(n + i)] = Centres[size_t(i)]->Y;
    coords[size_t(2 * n + i)] = Centres[size_t(i)]->Z;
  }
  const int32_t size = Kernel == 1 ? n + 1 : n + 4;
  // The corner of a below and right of the kernel block, and the last rows of b, are never written
  // here. They must start at zero to express the side conditions, for instance that the weights
  // sum to zero.
  TMatrix a(size, size), b(size, 1), x;
  auto sqrDistance = [&](int32_t i, int32_t j) {
    const TijRBFDataPoint &p = *Centres[size_t(i)], &q = *Centres[size_t(j)];
    const double dx = double(p.X) - q.X, dy = double(p.Y) - q.Y, dz = double(p.Z) - q.Z;
    return dx * dx + dy * dy + dz * dz;
  };
  if (Kernel == 1) {
    const double al = kAlpha, be = kBeta;
    // The limit of the off-diagonal formula as the distance goes to 0, since 4 * 25 * 25 = 2500,
    // plus the smoothing.
    const double diagonal =
        (be * std::sqrt(al) - al * std::sqrt(be)) / ((be - al) * 4 * std::numbers::pi * 25 * 25) + Lambda;
    for (int32_t i = 0; i < n; ++i) {
      a.SetValue(i, i, diagonal);
      b.SetValue(i, 0, Centres[size_t(i)]->Value);
      for (int32_t j = i + 1; j < n; ++j) {
        const double d = ScaledDistance(std::sqrt(sqrDistance(i, j)));
        const double g = ExpBracket(d) / (2500 * std::numbers::pi * d);
        a.SetValue(i, j, g);
        a.SetValue(j, i, g);
      }
      a.SetValue(i, n, 1);
      a.SetValue(n, i, 1);
    }
  } else {
    for (int32_t i = 0; i < n; ++i) {
      const TijRBFDataPoint& c = *Centres[size_t(i)];
      a.SetValue(i, i, -Lambda);
      b.SetValue(i, 0, c.Value);
      for (int32_t j = i + 1; j < n; ++j) {
        const double r2 = sqrDistance(i, j);
        // Only the upper triangle is filled, which is all LapackSolveSymmetric has dsysv read.
        // With kernel 2, coincident centres give 0 * log(0), a NaN that the check on the weights
        // catches.
        a.SetValue(i, j, Kernel == 0 ? std::sqrt(r2) : r2 * std::log(r2));
      }
      a.SetValue(i, n, 1);
      a.SetValue(i, n + 1, c.X);
      a.SetValue(i, n + 2, c.Y);
      a.SetValue(i, n + 3, c.Z);
    }
  }
  const int32_t info = LapackSolveSymmetric(a, b, x);
  // A failed solve leaves no solution in X; the caller (the registration)
  // must hear of it rather than go on with arbitrary weights.
  if (info != 0)
    throw EMathError("The radial basis function system could not be solved (LAPACK result " + std::to_string(info) +
                     ")");
  std::vector<float> weights(static_cast<size_t>(size));
  for (int32_t i = 0; i < size; ++i) {
    weights[size_t(i)] = static_cast<float>(x.GetValue(i, 0));
    // Tested after narrowing, so a double too large for a single is caught as well.
    if (!std::isfinite(weights[size_t(i)]))
      throw EMathError("The radial basis function system gives weights that are not finite");
  }
  Weights = std::move(weights);
  CentreCoords = std::move(coords);
  CentreCount = n;
}

float TijRBFModel::EvaluateAt(const TVector3f& P) const {
  const int32_t n = CentreCount;
  if (Weights.empty()) return 0;
  const float* w = Weights.data();
  const float* c = CentreCoords.data();
  const size_t m = size_t(n);
  switch (Kernel) {
    case 0: {
      float value;
      const float p[3] = {P.X, P.Y, P.Z};
      RBF_Eval(n, p, &value, w, c);
      return value;
    }
    case 1: {
      double value = w[m];
      for (size_t i = 0; i < m; ++i) {
        const double r = std::sqrt(DistanceSqrD(P, {c[i], c[m + i], c[2 * m + i]}));
        const float d = ScaledDistance(r);
        value += ExpBracket(d) * double(w[i]) * double(kInv2500Pi) / d;
      }
      return static_cast<float>(value);
    }
    default: {
      double value = double(w[m + 1]) * P.X + w[m] + double(w[m + 2]) * P.Y + double(w[m + 3]) * P.Z;
      for (size_t i = 0; i < m; ++i) {
        const double r2 = DistanceSqrD(P, {c[i], c[m + i], c[2 * m + i]});
        // The term tends to 0 at the centre, where the logarithm itself is infinite. At the
        // cut-off it is only about -0.000115 times the weight.
        if (r2 > 1e-5) value += double(w[i]) * r2 * std::log(r2);
      }
      return static_cast<float>(value);
    }
  }
}

void TijRBFModel::EvaluateMany(const float* P, size_t Count, float* Values, float* Gradients) const {
  if (Kernel != 0 || Weights.empty()) {
    for (size_t k = 0; k < Count; ++k) {
      const TVector3f p{P[3 * k], P[3 * k + 1], P[3 * k + 2]};
      if (Gradients == nullptr) {
        Values[k] = EvaluateAt(p);
        continue;
      }
      TVector3f g;
      EvaluateWithGradient(p, Values[k], g);
      Gradients[3 * k] = g.X, Gradients[3 * k + 1] = g.Y, Gradients[3 * k + 2] = g.Z;
    }
    return;
  }
  // The library takes a 32-bit count.
  constexpr size_t kChunk = size_t(1) << 20;
  // A Count of 2500000 is handled as 1048576, 1048576 and 402848 points.
  for (size_t from = 0; from < Count; from += kChunk) {
    const size_t count = std::min(kChunk, Count - from);
    RBF_EvalMany(CentreCount, static_cast<int32_t>(count), P + 3 * from, Values + from,
                 Gradients ? Gradients + 3 * from : nullptr, Weights.data(), CentreCoords.data());
  }
  if (Gradients == nullptr) return;
  // Where the library's gradient failed, EvaluateWithGradient's own
  // fall-back.
  for (size_t k = 0; k < Count; ++k) {
    float* g = Gradients + 3 * k;
    if (!std::isnan(g[0]) && !std::isnan(g[1]) && !std::isnan(g[2])) continue;
    TVector3f grad;
    // Values[k] is replaced too, so value and gradient come from the same calculation.
    EvaluateWithGradient({P[3 * k], P[3 * k + 1], P[3 * k + 2]}, Values[k], grad);
    g[0] = grad.X, g[1] = grad.Y, g[2] = grad.Z;
  }
}

void TijRBFModel::EvaluateWithGradient(const TVector3f& P, float& Value, TVector3f& Gradient) const {
  const size_t m = size_t(CentreCount);
  if (Weights.empty()) {
    Value = 0;
    Gradient = {0, 0, 0};
    return;
  }
  const float* w = Weights.data();
  const float* c = CentreCoords.data();
  auto centre = [&](size_t i) { return TVector3f{c[i], c[m + i], c[2 * m + i]}; };
  switch (Kernel) {
    case 0: {
      const float p[3] = {P.X, P.Y, P.Z};
      float g[3];
      RBF_EvalWithGrad(CentreCount, p, &Value, g, w, c);
      Gradient = {g[0], g[1], g[2]};
      if (!std::isnan(g[0]) && !std::isnan(g[1]) && !std::isnan(g[2])) return;
      // The library's gradient failed: both again here, in single precision.
      float value = w[m + 1] * P.X + w[m] + w[m + 2] * P.Y + w[m + 3] * P.Z;
      TVector3f grad{w[m + 1], w[m + 2], w[m + 3]};
      for (size_t i = 0; i < m; ++i) {
        const TVector3f d = VectorSub3f(centre(i), P);
        const float r = VectorLength3f(d);
        value += w[i] * r;
        // d points from P to the centre, against the gradient of r, hence the subtraction. At the
        // centre itself r has no direction and the term is left out.
        if (r > 1e-8f) grad = VectorSub3f(grad, VectorScale3f(d, w[i] / r));
      }
      Value = value;
      Gradient = grad;
      return;
    }
    case 1: {
      // The value of EvaluateAt and its derivative; the gradient vanishes
      // where the scaled distance is held at its floor.
      const double al = kAlpha, be = kBeta, sa = std::sqrt(al), sb = std::sqrt(be);
      double value = w[m], g[3] = {0, 0, 0};
      for (size_t i = 0; i < m; ++i) {
        const TVector3f ci = centre(i);
        const double r = std::sqrt(DistanceSqrD(P, ci));
        const float d = ScaledDistance(r);
        const double k = double(w[i]) * double(kInv2500Pi);
        value += ExpBracket(d) * k / d;
        // Also keeps r = 0 away from the division by r below; the value has already been added.
        if (!(r / 100 > 0.0001)) continue;
        const double bracketSlope = (-al * sb * std::exp(-sb * d) + be * sa * std::exp(-sa * d)) / (be - al);
        // Quotient rule on bracket / d. The loop below completes the chain rule: d changes by 1 /
        // 100 per unit of r, and r by dx / r per unit of position.
        const double slope = k * (bracketSlope / d - ExpBracket(d) / (double(d) * d));
        const double dx[3] = {double(P.X) - ci.X, double(P.Y) - ci.Y, double(P.Z) - ci.Z};
        for (int a = 0; a < 3; ++a) g[a] += slope * dx[a] / (100 * r);
      }
      Value = static_cast<float>(value);
      Gradient = {float(g[0]), float(g[1]), float(g[2])};
      return;
    }
    default: {
      double value = double(w[m + 1]) * P.X + w[m] + double(w[m + 2]) * P.Y + double(w[m + 3]) * P.Z;
      double g[3] = {w[m + 1], w[m + 2], w[m + 3]};
      for (size_t i = 0; i < m; ++i) {
        const TVector3f ci = centre(i);
        const double r2 = DistanceSqrD(P, ci);
        // The same cut-off as in EvaluateAt, so both give the same value.
        if (!(r2 > 1e-5)) continue;
        value += double(w[i]) * r2 * std::log(r2);
        // The derivative of r2 * ln(r2) with respect to r2 is ln(r2) + 1; the 2 comes from
        // differentiating r2 by position.
        const double f = 2 * double(w[i]) * (std::log(r2) + 1);
        g[0] -= f * (double(ci.X) - P.X);
        g[1] -= f * (double(ci.Y) - P.Y);
        g[2] -= f * (double(ci.Z) - P.Z);
      }
      Value = static_cast<float>(value);
      Gradient = {float(g[0]), float(g[1]), float(g[2])};
      return;
    }
  }
}
