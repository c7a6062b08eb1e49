#pragma once
// Point clouds of gauge spheres for the sphere-extraction tests and benchmark:
// evenly spread points on a sphere with radial noise, and scattered points.

#include <cmath>
#include <numbers>
#include <random>

#include "model/core/kuSysCoreUnit.h"

namespace spherefix {

// Count points on a sphere, evenly spread (a spiral), each moved radially by
// up to +-Noise.
inline void AddSpherePoints(TSysModel& m, const TVector3f& c, float r, int count, float noise, std::mt19937& rng) {
  std::uniform_real_distribution<float> jitter(-noise, noise);
  const double golden = std::numbers::pi * (3 - std::sqrt(5.0));
  for (int i = 0; i < count; ++i) {
    const double z = 1 - 2 * (i + 0.5) / count;
    const double s = std::sqrt(1 - z * z);
    const double phi = golden * i;
    const float rr = r + jitter(rng);
    m.Vertices.Add({c.X + rr * float(s * std::cos(phi)), c.Y + rr * float(s * std::sin(phi)), c.Z + rr * float(z)});
  }
}

inline void AddScattered(TSysModel& m, int count, float extent, std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-extent, extent);
  for (int i = 0; i < count; ++i) m.Vertices.Add({u(rng), u(rng), u(rng)});
}

}  // namespace spherefix
