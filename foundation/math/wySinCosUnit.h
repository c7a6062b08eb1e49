#pragma once
// Sine and cosine of one angle (radians) for the rotation builders.

#include <cmath>

inline void SinCosDouble(long double theta, double& s, double& c) {
  s = static_cast<double>(std::sin(theta));
  c = static_cast<double>(std::cos(theta));
}

inline void SinCosExtended(long double theta, long double& s, long double& c) {
  s = std::sin(theta);
  c = std::cos(theta);
}
