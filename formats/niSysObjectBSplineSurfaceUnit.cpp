// Tensor-product B-spline evaluation.

#include "formats/niSysObjectBSplineSurfaceUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/math/lyLaPackUnit.h"
#include "foundation/math/lyMatrixUnit.h"
#include "foundation/math/wyMath3DUnit.h"

void BSplineSurfaceDerivatives(const std::vector<float>& KnotsU, int32_t DegreeU, int32_t CountU,
                               const std::vector<float>& KnotsV, int32_t DegreeV, int32_t CountV,
                               const std::vector<TVector3f>& Points, int32_t Order, float U, float V,
                               TNurbsDerivPointArray& SKL) {
  const int32_t d = std::max(Order, 0);
  SKL.assign(d + 1, std::vector<TVector3f>(d + 1, TVector3f{0, 0, 0}));
  if (!BSplineCountsFit(KnotsU, DegreeU, CountU) || !BSplineCountsFit(KnotsV, DegreeV, CountV) ||
      Points.size() != static_cast<size_t>(CountU) * static_cast<size_t>(CountV))
    throw EBSplineError("B-spline surface: knot and control point counts do not match the degrees");
  if (std::isnan(U) || std::isnan(V)) throw EBSplineError("B-spline surface: parameter is not a number");
  // Outside the knots the span's polynomial would be extrapolated.
  U = std::clamp(U, KnotsU[DegreeU], KnotsU[CountU]);
  V = std::clamp(V, KnotsV[DegreeV], KnotsV[CountV]);
  const int32_t du = std::min(d, DegreeU), dv = std::min(d, DegreeV);
  const int32_t spanU = BSplineFindSpan(KnotsU, DegreeU, CountU, U);
  const int32_t spanV = BSplineFindSpan(KnotsV, DegreeV, CountV, V);
  TNurbsDerivSingleArray nu, nv;
  BSplineBasisDerivatives(KnotsU, DegreeU, spanU, du, U, nu);
  BSplineBasisDerivatives(KnotsV, DegreeV, spanV, dv, V, nv);
  std::vector<double> temp(3 * (DegreeV + 1));
  for (int32_t k = 0; k <= du; ++k) {
    for (int32_t s = 0; s <= DegreeV; ++s) {
      double x = 0, y = 0, z = 0;
      const size_t row = static_cast<size_t>(spanV - DegreeV + s) * CountU;
      for (int32_t r = 0; r <= DegreeU; ++r) {
        const TVector3f& p = Points[row + spanU - DegreeU + r];
        x += double(nu[k][r]) * p.X;
        y += double(nu[k][r]) * p.Y;
        z += double(nu[k][r]) * p.Z;
      }
      temp[3 * s] = x, temp[3 * s + 1] = y, temp[3 * s + 2] = z;
    }
    const int32_t dd = std::min(d - k, dv);
    for (int32_t l = 0; l <= dd; ++l) {
      double x = 0, y = 0, z = 0;
      for (int32_t s = 0; s <= DegreeV; ++s) {
        x += double(nv[l][s]) * temp[3 * s];
        y += double(nv[l][s]) * temp[3 * s + 1];
        z += double(nv[l][s]) * temp[3 * s + 2];
      }
      SKL[k][l] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }
  }
}

namespace {

float KeepInUnitRange(float X, bool Closed) {
  if (X >= 0.0f && X <= 1.0f) return X;
  if (!Closed) return std::clamp(X, 0.0f, 1.0f);
  return X - std::floor(X);
}

}  // namespace

bool ProjectPointOnSurface(const TSurfaceDerivatives& Derivatives, bool ClosedU, bool ClosedV, const TVector3f& P,
                           float& U, float Eps1, float Eps2, float& V, TVector3f& Q, int32_t MaxIterations,
                           float* Distance) {
  TMatrix a(2, 2), b(2, 1), x(2, 1);
  double prevDist = std::numeric_limits<double>::infinity();
  float uPrev = U, vPrev = V;
  int32_t i = 0;
  bool converged = false;
  TNurbsDerivPointArray skl;
  TVector3f s{}, su{}, sv{}, r{};
  double dist = 0.0;
  for (;;) {
    skl.assign(2, std::vector<TVector3f>(2, TVector3f{0, 0, 0}));
    Derivatives(U, V, skl);
    s = skl[0][0], su = skl[1][0], sv = skl[0][1];
    r = VectorSub3f(s, P);
    dist = VectorLength3f(r);
    if (dist > prevDist) {
      // The step overshot: back to half way, and no second halving next.
      U = (U + uPrev) / 2;
      V = (V + vPrev) / 2;
      prevDist = std::numeric_limits<double>::infinity();
      ++i;
      continue;
    }
    prevDist = dist;
    if (dist < Eps1) {
      converged = true;
    } else {
      const double lu = VectorLength3f(su), lv = VectorLength3f(sv);
      const double cu = lu > 0 ? std::fabs(VectorDot3f(su, r)) / (lu * dist) : 1.0;
      const double cv = lv > 0 ? std::fabs(VectorDot3f(sv, r)) / (lv * dist) : 1.0;
      if (cu < Eps2 && cv < Eps2) converged = true;
      if (!converged && i > 1) {
        const TVector3f move = VectorAdd3f(VectorScale3f(su, U - uPrev), VectorScale3f(sv, V - vPrev));
        converged = VectorLength3f(move) < Eps1;
      }
    }
    if (converged || i >= MaxIterations) break;
    a.SetValue(0, 0, VectorDot3f(su, su));
    a.SetValue(0, 1, VectorDot3f(su, sv));
    a.SetValue(1, 0, VectorDot3f(su, sv));
    a.SetValue(1, 1, VectorDot3f(sv, sv));
    b.SetValue(0, 0, -VectorDot3f(r, su));
    b.SetValue(1, 0, -VectorDot3f(r, sv));
    // A singular system gives no step: stepping with the old values would
    // only repeat the last move.
    if (LapackSolve(a, b, x) != 0) break;
    const double du = x.GetValue(0, 0), dv = x.GetValue(1, 0);
    if (!std::isfinite(du) || !std::isfinite(dv)) break;
    uPrev = U;
    vPrev = V;
    U = KeepInUnitRange(static_cast<float>(U + du), ClosedU);
    V = KeepInUnitRange(static_cast<float>(V + dv), ClosedV);
    ++i;
  }
  if (Distance) {
    const float d = static_cast<float>(dist);
    *Distance = VectorDot3f(r, VectorCross3f(su, sv)) > 0 ? -d : d;
  }
  Q = s;
  return converged;
}
