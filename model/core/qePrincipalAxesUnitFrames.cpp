// Frames from three axes and their inverses.

#include "model/core/qePrincipalAxesUnitFrames.h"

#include <algorithm>
#include <cmath>

void MatrixFromNormalizedAxes(const TVector3f& AxisX, const TVector3f& AxisY, const TVector3f& AxisZ,
                              const TVector3f& Origin, TMatrix4x4f& M) {
  const TVector3f axes[3] = {VectorNormalize3f(AxisX), VectorNormalize3f(AxisY), VectorNormalize3f(AxisZ)};
  M = IdentityMatrix4x4f;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) M[r][c] = axes[c][r];
    M[r][3] = Origin[r];
  }
}

namespace {

// Whether Inverse undoes Frame to single precision: their product within
// 1e-6 of the identity, the translation column within 1e-6 of the origin's
// size (a sound inverse of a frame of unit axes stays near 3e-7).
bool UndoesFrame(const TMatrix4x4f& Frame, const TMatrix4x4f& Inverse) {
  double size = 1;
  for (int r = 0; r < 3; ++r) size = std::max(size, std::fabs(double(Frame[r][3])));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += double(Frame[r][k]) * Inverse[k][c];
      const double want = r == c ? 1 : 0;
      if (!(std::fabs(s - want) <= (c == 3 ? 1e-6 * size : 1e-6))) return false;
    }
  return true;
}

// The inverse of a frame through the cross products of its axes (rows
// Y x Z, Z x X, X x Y over the determinant), in double; needs no pivot, so
// axes near the coordinate axes cost it nothing. False for axes that span
// no volume.
bool InvertFrameByAxes(const TMatrix4x4f& Frame, TMatrix4x4f& Inverse) {
  TVector3d axis[3], origin{};
  for (int c = 0; c < 3; ++c) axis[c] = {Frame[0][c], Frame[1][c], Frame[2][c]};
  for (int r = 0; r < 3; ++r) origin[r] = Frame[r][3];
  const TVector3d row[3] = {VectorCross3d(axis[1], axis[2]), VectorCross3d(axis[2], axis[0]),
                            VectorCross3d(axis[0], axis[1])};
  const double det = VectorDot3d(axis[0], row[0]);
  if (!(std::fabs(det) > 0) || !std::isfinite(det)) return false;
  TMatrix4x4f m = IdentityMatrix4x4f;
  for (int r = 0; r < 3; ++r) {
    const TVector3d u = VectorScale3d(row[r], 1 / det);
    for (int c = 0; c < 3; ++c) m[r][c] = static_cast<float>(u[c]);
    m[r][3] = static_cast<float>(-VectorDot3d(u, origin));
    for (int c = 0; c < 4; ++c)
      if (!std::isfinite(m[r][c])) return false;
  }
  Inverse = m;
  return true;
}

}  // namespace

void FrameMatricesFromNormalizedAxes(const TVector3f& AxisX, const TVector3f& AxisY, const TVector3f& AxisZ,
                                     const TVector3f& Origin, TMatrix4x4f& LocalToWorld, TMatrix4x4f& WorldToLocal) {
  MatrixFromNormalizedAxes(AxisX, AxisY, AxisZ, Origin, LocalToWorld);
  WorldToLocal = LocalToWorld;
  // The general inversion pivots only on pivots below 1e-20, so a frame
  // with an axis a hair off a coordinate axis divides by a tiny pivot and
  // comes back wrong; its answer stands only where it undoes the frame.
  MatrixInvert4x4f(WorldToLocal);
  if (!UndoesFrame(LocalToWorld, WorldToLocal)) InvertFrameByAxes(LocalToWorld, WorldToLocal);
}
