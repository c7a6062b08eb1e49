// Tensor-product B-spline evaluation.

#include "formats/niSysObjectBSplineSurfaceUnit.h"

#include <algorithm>
#include <cmath>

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
