#pragma once
// The impression-like body of the global-registration tests and benchmark:
// closed, or with its wide end cut open as a scanned impression is.

#include <cmath>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace benchscan {

// A bent, elongated body along X (about 30 x 16 x 12 mm) with bulges that
// repeat in no direction, as Rings x Segments quads with caps at both ends
// of the axis. With Open the last OpenBands bands and the cap at +X are left
// out: the opening's rim lies across the axis near X = 15 - 30 * OpenBands /
// Rings.
inline void MakeImpression(TSysModel& m, int rings = 40, int segments = 48, bool open = false, int openBands = 5) {
  constexpr double pi = 3.14159265358979323846;
  auto point = [](double theta, double phi) {
    const double u = theta / pi;
    const double r = 8 * std::pow(std::sin(theta), 0.7) *
                     (1 + 0.18 * std::sin(3 * phi + 4 * u) + 0.12 * std::cos(2 * phi - 7 * u) + 0.08 * std::sin(9 * u));
    const double cx = -15 + 30 * u, cy = 5 * (u - 0.5) * (u - 0.5) - 1.2, cz = 2.5 * std::sin(pi * u * 1.3);
    return TVector3f{static_cast<float>(cx), static_cast<float>(cy + r * std::cos(phi)),
                     static_cast<float>(cz + 0.75 * r * std::sin(phi))};
  };
  const int lastRing = open ? rings - openBands : rings - 1;
  std::vector<TSysVertex*> v;
  TSysVertex* top = m.AddVertex(point(0, 0));
  for (int i = 1; i <= lastRing; ++i)
    for (int j = 0; j < segments; ++j) v.push_back(m.AddVertex(point(pi * i / rings, 2 * pi * j / segments)));
  auto at = [&](int i, int j) { return v[size_t((i - 1) * segments + (j % segments))]; };
  for (int j = 0; j < segments; ++j) m.AddFacet(top, at(1, j + 1), at(1, j));
  if (!open) {
    TSysVertex* bottom = m.AddVertex(point(pi, 0));
    for (int j = 0; j < segments; ++j) m.AddFacet(bottom, at(rings - 1, j), at(rings - 1, j + 1));
  }
  for (int i = 1; i < lastRing; ++i)
    for (int j = 0; j < segments; ++j) {
      m.AddFacet(at(i, j), at(i, j + 1), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i + 1, j));
    }
  m.RecalcNormals(nullptr, true, true);
}

}  // namespace benchscan
