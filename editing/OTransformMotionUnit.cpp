/*
 * Computes the model's next pose from one mouse or 3-D mouse event. Both step functions split the
 * current matrix into a quaternion and a translation, change one or both, and put the matrix
 * together again. Nothing is kept between calls, so the caller feeds each result back in as the
 * next current matrix.
 */
#include "editing/OTransformMotionUnit.h"

#include <cmath>
#include <numbers>

#include "foundation/math/ibQuaternion.h"
#include "foundation/math/wyMath3DUnit.h"

namespace {

struct TPose {
  TQuaternion Q{0, 0, 0, 1};
  TVector3f T{};
};

// Only rotation and translation are carried over; a scale or shear in the matrix would not survive
// the round trip.
TPose PoseOf(const TMatrix4x4f& m) {
  TPose pose;
  MatrixToQuaternion4x4f(m, /*transpose=*/false, pose.Q);
  pose.T = {m[0][3], m[1][3], m[2][3]};
  return pose;
}

// T x R: the rotation first, then the translation.
TMatrix4x4f MatrixOf(const TPose& pose) {
  TMatrix4x4f m{};
  QuaternionToMatrix4x4f(pose.Q, /*transpose=*/false, m);
  m[0][3] = pose.T.X;
  m[1][3] = pose.T.Y;
  m[2][3] = pose.T.Z;
  return m;
}

TVector3f NormalisedDifference(const TVector3f& a, const TVector3f& b) { return VectorNormalize3f(VectorSub3f(a, b)); }

}  // namespace

TFreeMotion FreeMotionOf(TShiftState shift) {
  if (!shift.Contains(ssLeft) && !shift.Contains(ssRight)) return TFreeMotion::fmNone;
  if (shift.Contains(ssShift)) return TFreeMotion::fmPush;
  if (shift.Contains(ssAlt)) return TFreeMotion::fmTranslate;
  if (shift.Contains(ssCtrl)) return TFreeMotion::fmRotate;
  return TFreeMotion::fmNone;
}

bool HasMotionModifier(TShiftState shift) {
  return shift.Contains(ssShift) || shift.Contains(ssCtrl) || shift.Contains(ssAlt);
}

TMatrix4x4f FreeMotionStep(const TMatrix4x4f& current, TFreeMotion motion, int32_t x, int32_t y, int32_t dX, int32_t dY,
                           float stepSize, const TFreeMotionView& view) {
  // Returns the matrix itself, without the rounding of a trip through the quaternion.
  if (motion == TFreeMotion::fmNone) return current;
  TPose pose = PoseOf(current);
  const double root = std::sqrt(static_cast<double>(stepSize));
  if (motion == TFreeMotion::fmPush) {
    // Moving the mouse down pushes the model away.
    const TVector3d d = VectorNormalize3d(Vector3fTo3d(view.SightDirection));
    // At step size 4 the root is 2, so a drag of 10 pixels down pushes 10 * 2 / 5 = 4 units.
    const double s = dY * (root / 5.0);
    pose.T = {static_cast<float>(pose.T.X + s * d.X), static_cast<float>(pose.T.Y + s * d.Y),
              static_cast<float>(pose.T.Z + s * d.Z)};
    return MatrixOf(pose);
  }
  const float h = static_cast<float>(view.Height);
  // Mouse y counts down and window y counts up: at height 600, y = 100 becomes 500.
  const float fx = static_cast<float>(x), fy = h - static_cast<float>(y);
  const TVector3f p0 = view.WindowToModel({fx, fy, 0});
  if (motion == TFreeMotion::fmTranslate) {
    // The model follows the mouse at sqrt(step) / 10 units per pixel.
    const TVector3f p1 = view.WindowToModel({fx + 10, fy, 0});
    const TVector3f p2 = view.WindowToModel({fx, fy + 10, 0});
    // The 10-pixel offsets supply directions only, since both differences are normalised. At step
    // size 4, k is 5 and 20 pixels move the model 4 units.
    const double k = 10.0 / root;
    const TVector3f right = NormalisedDifference(p1, p0), up = NormalisedDifference(p2, p0);
    const double a = dX / k, b = dY / k;
    pose.T = {static_cast<float>(pose.T.X + right.X * a - up.X * b),
              static_cast<float>(pose.T.Y + right.Y * a - up.Y * b),
              static_cast<float>(pose.T.Z + right.Z * a - up.Z * b)};
    return MatrixOf(pose);
  }
  // Turns about the screen axis across the drag, half a degree per pixel
  // at step size 1.
  const TVector3f p3 = view.WindowToModel({fx + static_cast<float>(dY), fy + static_cast<float>(dX), 0});
  // With y up the drag is (dX, -dY), and the offset (dY, dX) is square to it.
  const TVector3f axis = NormalisedDifference(p0, p3);
  const double angle = std::sqrt(double(dX) * dX + double(dY) * dY) * std::numbers::pi * root / 360.0;
  // Without a drag p3 equals p0 and there is no axis to turn about. The translation is untouched,
  // so the model's own origin stays in place.
  if (VectorSqrLength3f(axis) > 0 && angle != 0)
    pose.Q = QuaternionMultiply(pose.Q, QuaternionFromAxisAngle(axis, static_cast<float>(angle)));
  return MatrixOf(pose);
}

TMatrix4x4f SpaceMouseStep(const TMatrix4x4f& current, const TMatrix3x3f& eyeToModel, float tx, float ty, float tz,
                           float rx, float ry, float rz, bool zMotion, bool damped) {
  TPose pose = PoseOf(current);
  // Drops only the push; rz still turns the model.
  if (!zMotion) tz = 0;
  const float push = damped ? 0.1f * tz : tz;
  const TVector3f t = VectorTransform3x3f({0.03f * tx, 0.02f * ty, -0.03f * push}, eyeToModel);
  // With the factors above, a raw tx of 100 moves the model 100 * 0.03 * 0.2 = 0.6 units.
  pose.T = VectorAdd3f(pose.T, VectorScale3f(t, 0.2f));
  const TVector3f w = VectorTransform3x3f({rx, ry, -rz}, eyeToModel);
  const float length = VectorLength3f(w);
  // The vector's length sets the angle, 0.001 radian per device unit: a length of 500 turns by
  // half a radian. A zero vector has no axis and is skipped.
  if (length > 0) pose.Q = QuaternionMultiply(pose.Q, QuaternionFromAxisAngle(VectorNormalize3f(w), -length * 0.001f));
  return MatrixOf(pose);
}
