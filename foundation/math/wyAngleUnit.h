#pragma once
// Turning angles between directions and the spherical angles of a direction.

#include "foundation/math/wyMath3DUnit.h"

// The angle from the unit A to the unit B in [0, 2 pi), counter-clockwise
// positive.
float VectorAngle2f(const TVector2f& a, const TVector2f& b);
// The angle between the unit A and the unit B in [0, 2 pi); its sense is
// that of VectorPerpendicular3f(A), so it depends on which perpendicular that
// routine picks for A.
float VectorAngle3f(const TVector3f& a, const TVector3f& b);

// (cos Azimuth sin Polar, sin Azimuth sin Polar, cos Polar).
TVector3f SphericalToVector3f(long double azimuth, long double polar);
// The polar angle from +Z and the azimuth in [0, 2 pi) of the direction of V
// (a zero vector counts as the X direction).
void VectorToSpherical3f(const TVector3f& v, float& polar, float& azimuth);
