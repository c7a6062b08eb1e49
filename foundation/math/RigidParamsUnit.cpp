/*
 * Builds a rigid transform from three angles in radians and three offsets, and its analytic
 * derivatives by the same six values in the same order.
 */
#include "foundation/math/RigidParamsUnit.h"

#include <cmath>

#include "foundation/math/wyMath3DUnit.h"

TMatrix4x4d RigidParamsToMatrix4x4d(const double* params) {
  TMatrix4x4d m = EulerToMatrix4x4d(params[0], params[1], params[2]);
  m[0].W = params[3];
  m[1].W = params[4];
  m[2].W = params[5];
  return m;
}

void RigidParamsDerivatives4x4d(const double* params, TMatrix4x4d (&derivatives)[6]) {
  const double cx = std::cos(params[0]), sx = std::sin(params[0]);
  const double cy = std::cos(params[1]), sy = std::sin(params[1]);
  const double cz = std::cos(params[2]), sz = std::sin(params[2]);
  const TMatrix3x3d rx{{{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}}}, drx{{{0, 0, 0}, {0, -sx, -cx}, {0, cx, -sx}}};
  const TMatrix3x3d ry{{{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}}}, dry{{{-sy, 0, cy}, {0, 0, 0}, {-cy, 0, -sy}}};
  const TMatrix3x3d rz{{{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}}}, drz{{{-sz, -cz, 0}, {cz, -sz, 0}, {0, 0, 0}}};
  // Each angle occurs in just one factor, so its derivative is the same product with that factor
  // differentiated; the factor order must stay that of the transform.
  const TMatrix3x3d d[3] = {MatrixMultiply3x3d(rz, MatrixMultiply3x3d(ry, drx)),
                            MatrixMultiply3x3d(rz, MatrixMultiply3x3d(dry, rx)),
                            MatrixMultiply3x3d(drz, MatrixMultiply3x3d(ry, rx))};
  // The bottom row of the transform is constant, so it stays zero here, including the corner that
  // is 1 in the transform.
  for (int k = 0; k < 6; ++k) derivatives[k] = TMatrix4x4d{};
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) derivatives[k][i][j] = d[k][i][j];
    derivatives[3 + k][k].W = 1;
  }
}
