#pragma once
// The polynomial tensor-product B-spline surface: points and partial
// derivatives over two knot vectors and a grid of control points.

#include <cstdint>
#include <functional>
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

// Fills SKL (at least 2 x 2) with the surface's derivatives up to order 1 at (U, V).
using TSurfaceDerivatives = std::function<void(float U, float V, TNurbsDerivPointArray& SKL)>;

// Point inversion by Gauss-Newton steps from (U, V) over the domain 0 to 1
// in both directions (values leaving it are clamped, or wrapped in a closed
// direction). Converged when the point is within Eps1, when the offset is
// within Eps2 (cosine) of perpendicular to both tangents, or when a step
// moves the surface point less than Eps1. U, V and Q hold the last iterate;
// Distance, when given, the distance, negative when P lies opposite to the
// normal Su x Sv. False when not converged in MaxIterations steps or when a
// step cannot be solved (flat tangents).
bool ProjectPointOnSurface(const TSurfaceDerivatives& Derivatives, bool ClosedU, bool ClosedV, const TVector3f& P,
                           float& U, float Eps1, float Eps2, float& V, TVector3f& Q, int32_t MaxIterations,
                           float* Distance);
