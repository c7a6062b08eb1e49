#pragma once
// Rotations as unit quaternions. (X, Y, Z) is the vector part, W the scalar;
// a turn by Angle about the unit axis a is (a sin(Angle/2), cos(Angle/2)).
// The identity (0, 0, 0, 1) is what every routine answers when it cannot
// normalise.

#include "foundation/math/wyMath3DUnit.h"

struct TQuaternion {
  float X = 0, Y = 0, Z = 0, W = 0;
};

inline TQuaternion MakeQuaternion(float x, float y, float z, float w) { return {x, y, z, w}; }

inline TQuaternion QuaternionAdd(const TQuaternion& a, const TQuaternion& b) {
  return {a.X + b.X, a.Y + b.Y, a.Z + b.Z, a.W + b.W};
}
inline TQuaternion QuaternionScale(const TQuaternion& q, float s) { return {s * q.X, s * q.Y, s * q.Z, s * q.W}; }

inline float QuaternionLength(const TQuaternion& q) {
  return static_cast<float>(std::sqrt(double(q.X) * q.X + double(q.Y) * q.Y + double(q.Z) * q.Z + double(q.W) * q.W));
}

// Q / |Q|; the identity when |Q| <= 1e-10 or not a number.
TQuaternion QuaternionNormalize(const TQuaternion& q);

// The Hamilton product Q1 Q2.
inline TQuaternion QuaternionMultiply(const TQuaternion& a, const TQuaternion& b) {
  const double x1 = a.X, y1 = a.Y, z1 = a.Z, w1 = a.W, x2 = b.X, y2 = b.Y, z2 = b.Z, w2 = b.W;
  return {static_cast<float>(w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2),
          static_cast<float>(w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2),
          static_cast<float>(w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2),
          static_cast<float>(w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2)};
}

// The normalised blend (1 - T) Q1 + T Q2.
TQuaternion QuaternionLerp(const TQuaternion& q1, const TQuaternion& q2, float t);
// Spherical interpolation along the shorter arc; the normalised linear blend
// when the two are less than 0.3 radians apart.
TQuaternion QuaternionSlerp(const TQuaternion& q1, const TQuaternion& q2, float t);

TQuaternion QuaternionFromAxisAngle(const TVector3f& axis, float angle);
// The turn that carries the direction of A onto that of B (a zero vector
// counts as the X direction): the identity for equal directions, a half turn
// for opposite ones, about X where A lies across X and otherwise about
// another perpendicular of A.
TQuaternion QuaternionFromVectors(const TVector3f& a, const TVector3f& b);

// The rotation matrix of a unit Q, turning column vectors by the
// quaternion's angle (the transpose of the axis-angle matrix); transposed as
// a whole when Transpose is true.
void QuaternionToMatrix4x4f(const TQuaternion& q, bool transpose, TMatrix4x4f& m);
// The quaternion of a rotation matrix (transposed first when Transpose is
// true), normalised.
void MatrixToQuaternion4x4f(const TMatrix4x4f& m, bool transpose, TQuaternion& q);
