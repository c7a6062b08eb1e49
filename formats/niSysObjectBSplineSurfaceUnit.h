#pragma once
// The polynomial tensor-product B-spline surface: points and partial
// derivatives over two knot vectors and a grid of control points.

#include <cstdint>
#include <vector>

#include "formats/qeSysObjectUnit.h"
#include "foundation/math/wyMath3DTypes.h"

// SKL[k][l] is the derivative of order k in U and l in V.
using TNurbsDerivPointArray = std::vector<std::vector<TVector3f>>;
using TNurbsDerivSingleArray = std::vector<std::vector<float>>;

// The derivatives up to Order (in each direction and in sum, SKL being
// (Order + 1) x (Order + 1)) of the surface whose control point of U index i
// and V index j is Points[i + j * CountU]. U and V are clamped to the knot
// ranges; entries above a degree or above Order in sum are zero. Raises
// EBSplineError for counts that do not fit or a NaN parameter.
void BSplineSurfaceDerivatives(const std::vector<float>& KnotsU, int32_t DegreeU, int32_t CountU,
                               const std::vector<float>& KnotsV, int32_t DegreeV, int32_t CountV,
                               const std::vector<TVector3f>& Points, int32_t Order, float U, float V,
                               TNurbsDerivPointArray& SKL);
