#include "foundation/math/ibQuaternion.h"

#include <algorithm>
#include <cmath>

namespace {

struct TQuat4d {
  double X, Y, Z, W;
};

TQuat4d Widen(const TQuaternion& q) { return {q.X, q.Y, q.Z, q.W}; }

TQuaternion Normalized(const TQuat4d& q) {
  const double len = std::sqrt(q.X * q.X + q.Y * q.Y + q.Z * q.Z + q.W * q.W);
  // Written so that a NaN length also falls back to the identity.
  if (!(len > 1e-10)) return {0, 0, 0, 1};
  return {static_cast<float>(q.X / len), static_cast<float>(q.Y / len), static_cast<float>(q.Z / len),
          static_cast<float>(q.W / len)};
}

TQuat4d Blend(const TQuat4d& a, double wa, const TQuat4d& b, double wb) {
  return {wa * a.X + wb * b.X, wa * a.Y + wb * b.Y, wa * a.Z + wb * b.Z, wa * a.W + wb * b.W};
}

}  // namespace

TQuaternion QuaternionNormalize(const TQuaternion& q) { return Normalized(Widen(q)); }

TQuaternion QuaternionLerp(const TQuaternion& q1, const TQuaternion& q2, float t) {
  return Normalized(Blend(Widen(q1), 1.0 - t, Widen(q2), t));
}

TQuaternion QuaternionSlerp(const TQuaternion& q1, const TQuaternion& q2, float t) {
  const TQuat4d a = Widen(q1);
  TQuat4d b = Widen(q2);
  double d = a.X * b.X + a.Y * b.Y + a.Z * b.Z + a.W * b.W;
  if (d < 0) {
    b = {-b.X, -b.Y, -b.Z, -b.W};
    d = -d;
  }
  const double angle = std::acos(std::clamp(d, -1.0, 1.0));
  // Near each other sin(angle) is too small to divide by.
  if (std::fabs(angle) < 0.3) return Normalized(Blend(a, 1.0 - t, b, t));
  const double s = std::sin(angle);
  const TQuat4d r = Blend(a, std::sin((1.0 - t) * angle) / s, b, std::sin(t * angle) / s);
  return {static_cast<float>(r.X), static_cast<float>(r.Y), static_cast<float>(r.Z), static_cast<float>(r.W)};
}

TQuaternion QuaternionFromAxisAngle(const TVector3f& axis, float angle) {
  const double s = std::sin(angle / 2.0), c = std::cos(angle / 2.0);
  return Normalized({axis.X * s, axis.Y * s, axis.Z * s, c});
}

TQuaternion QuaternionFromVectors(const TVector3f& a, const TVector3f& b) {
  const TVector3f na = VectorNormalize3f(a), nb = VectorNormalize3f(b);
  const double d = VectorDot3f3d(na, Vector3fTo3d(nb));
  if (!(d < 0.9999999)) return {0, 0, 0, 1};
  double w = 0, s = 1;
  if (d > -0.9999999) {
    w = std::sqrt((d + 1) / 2);
    s = std::sqrt((1 - d) / 2);
  }
  // Exactly opposite directions leave no cross product, and normalising it
  // gives the X axis. That half turn is kept wherever it carries A onto B,
  // since callers rely on it; only where A does not lie across X (or the
  // cross product's residue is no perpendicular of A) does a perpendicular
  // of A take its place.
  TVector3f axis = VectorNormalize3f(VectorCross3f(na, nb));
  if (w == 0 && !(std::fabs(VectorDot3f3d(axis, Vector3fTo3d(na))) < 1e-6))
    axis = VectorNormalize3f(VectorPerpendicular3f(na));
  return {static_cast<float>(s * axis.X), static_cast<float>(s * axis.Y), static_cast<float>(s * axis.Z),
          static_cast<float>(w)};
}

void QuaternionToMatrix4x4f(const TQuaternion& q, bool transpose, TMatrix4x4f& m) {
  const double x = q.X, y = q.Y, z = q.Z, w = q.W;
  const TMatrix4x4d r{{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w), 0},
                       {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w), 0},
                       {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y), 0},
                       {0, 0, 0, 1}}};
  m = Matrix4x4dTo4x4f(r);
  if (transpose) MatrixTranspose4x4f(m);
}

void MatrixToQuaternion4x4f(const TMatrix4x4f& source, bool transpose, TQuaternion& q) {
  TMatrix4x4d m = Matrix4x4fTo4x4d(source);
  if (transpose) MatrixTranspose4x4d(m);
  const double t = m[0][0] + m[1][1] + m[2][2] + m[3][3];
  TQuat4d r;
  if (t >= 1) {
    const double s = 2 * std::sqrt(t);
    r = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, s / 4};
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const double s = 2 * std::sqrt(m[0][0] + m[3][3] - m[1][1] - m[2][2]);
    r = {s / 4, (m[1][0] + m[0][1]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
  } else if (m[1][1] > m[2][2]) {
    const double s = 2 * std::sqrt(m[1][1] + m[3][3] - m[0][0] - m[2][2]);
    r = {(m[1][0] + m[0][1]) / s, s / 4, (m[2][1] + m[1][2]) / s, (m[0][2] - m[2][0]) / s};
  } else {
    const double s = 2 * std::sqrt(m[2][2] + m[3][3] - m[0][0] - m[1][1]);
    r = {(m[0][2] + m[2][0]) / s, (m[2][1] + m[1][2]) / s, s / 4, (m[1][0] - m[0][1]) / s};
  }
  // A matrix that is no rotation can leave 0 / 0 here; normalising turns that
  // into the identity.
  q = Normalized(r);
}
