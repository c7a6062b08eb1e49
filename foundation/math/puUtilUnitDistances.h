#pragma once
// Squared distances between points computed in double precision whatever the
// precision the points are kept in: the spatial indexes, the model's
// operations and the radial-basis fits compare and sum them, where single
// precision would lose the small differences.

#include "foundation/math/wyMath3DUnit.h"

inline double DistanceSqrD(const TVector3f& a, const TVector3f& b) {
  double dx = double(a.X) - b.X, dy = double(a.Y) - b.Y, dz = double(a.Z) - b.Z;
  return dx * dx + dy * dy + dz * dz;
}
inline double DistanceSqrFD(const TVector3f& a, const TVector3d& b) { return VectorSqrDistance3d(Vector3fTo3d(a), b); }
inline double DistanceSqr3d(const TVector3d& a, const TVector3d& b) { return VectorSqrDistance3d(a, b); }
