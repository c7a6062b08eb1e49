/*
 * Measures angles between directions over a full turn and converts directions to spherical angles
 * and back. Both VectorAngle functions hand TurnAngle two dot products and normalise nothing
 * themselves, while VectorToSpherical3f normalises its argument first.
 */
#include "foundation/math/wyAngleUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Rounding can carry a dot product of unit vectors past +-1, where the arc
// cosine is NaN.
float TurnAngle(double dot, double side) {
  const double a = std::acos(std::clamp(dot, -1.0, 1.0));
  // The arc cosine covers half a turn only; a negative side selects the other half, so dot 0 and
  // side -1 give 3 pi / 2.
  return static_cast<float>(side >= 0 ? a : 2 * std::numbers::pi - a);
}

}  // namespace

float VectorAngle2f(const TVector2f& a, const TVector2f& b) {
  const TVector2f p = VectorPerpendicular2f(a);
  return TurnAngle(double(a.X) * b.X + double(a.Y) * b.Y, double(p.X) * b.X + double(p.Y) * b.Y);
}

float VectorAngle3f(const TVector3f& a, const TVector3f& b) {
  return TurnAngle(VectorDot3f3d(a, Vector3fTo3d(b)), VectorDot3f3d(VectorPerpendicular3f(a), Vector3fTo3d(b)));
}

TVector3f SphericalToVector3f(long double azimuth, long double polar) {
  const long double s = std::sin(polar);
  return {static_cast<float>(std::cos(azimuth) * s), static_cast<float>(std::sin(azimuth) * s),
          static_cast<float>(std::cos(polar))};
}

void VectorToSpherical3f(const TVector3f& v, float& polar, float& azimuth) {
  const TVector3f n = VectorNormalize3f(v);
  polar = static_cast<float>(std::acos(std::clamp(double(n.Z), -1.0, 1.0)));
  if (n.X > 1e-6) {
    double a = std::atan(double(n.Y) / n.X);
    if (a < 0) a += 2 * std::numbers::pi;
    azimuth = static_cast<float>(a);
  } else if (n.X < -1e-6) {
    azimuth = static_cast<float>(std::atan(double(n.Y) / n.X) + std::numbers::pi);
  } else {
    // Dividing by X is avoided here; a direction along Z has Y = 0 too and gets 4.712389.
    azimuth = n.Y > 0 ? 1.5707964f : 4.712389f;
  }
}
