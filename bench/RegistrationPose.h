#pragma once
// What the registration benchmarks share: the inverse of a rigid transform,
// a transform as Eigen's matrix, and how far a found transform lies from the
// true one (the angle of their difference and its shift).

#include <Eigen/Core>
#include <Eigen/LU>
#include <cmath>

#include "foundation/math/wyMath3DTypes.h"

namespace benchpose {

struct TPoseError {
  double Degrees, Shift;
  bool Within(double degrees, double shift) const { return Degrees <= degrees && Shift <= shift; }
};

inline TMatrix4x4f RigidInverse(const TMatrix4x4f& m) {
  TMatrix4x4f r = IdentityMatrix4x4f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
  for (int i = 0; i < 3; ++i) r[i].W = -(r[i].X * m[0].W + r[i].Y * m[1].W + r[i].Z * m[2].W);
  return r;
}

template <class Matrix>
Eigen::Matrix4d ToEigen(const Matrix& m) {
  Eigen::Matrix4d r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r(i, j) = m[i][j];
  return r;
}

// The angle of Found * Truth^-1 (by atan2, which resolves small angles) and
// that product's translation.
inline TPoseError PoseError(const Eigen::Matrix4d& found, const TMatrix4x4f& truth) {
  const Eigen::Matrix4d d = found * ToEigen(truth).inverse();
  const double c = (d(0, 0) + d(1, 1) + d(2, 2) - 1) / 2;
  const double s = Eigen::Vector3d(d(2, 1) - d(1, 2), d(0, 2) - d(2, 0), d(1, 0) - d(0, 1)).norm() / 2;
  return {std::atan2(s, c) * 180 / 3.14159265358979323846, d.block<3, 1>(0, 3).norm()};
}

}  // namespace benchpose
