#pragma once
// Capsules of radius 5 about the z axis, a torus and a sphere, each with a
// band of facets missing between two rims, for the loft components.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

namespace loftfix {

constexpr float kRadius = 5.0f;

// One half of a capsule: a hemisphere of radius 5 about the pole at
// z = Pole and rings of N points up the cylinder to the open rim at z = Rim,
// facets wound outwards, ring spacing near the rim's point spacing. Answers
// the open rim's vertices.
inline std::vector<TSysVertex*> AddCapsuleHalf(TSysModel& m, int N, float Pole, float Rim) {
  const float Dir = Rim > Pole ? 1.0f : -1.0f;
  const float Start = Pole + Dir * kRadius;  // where the cylinder begins
  const double Spacing = 2 * std::numbers::pi * kRadius / N;
  // (z, radius) of each ring from the pole outwards.
  std::vector<std::pair<float, float>> Rings;
  const int CapRings = std::max(2, static_cast<int>(std::lround(std::numbers::pi / 2 * kRadius / Spacing)));
  for (int k = 1; k <= CapRings; ++k) {
    const double a = std::numbers::pi / 2 * k / CapRings;
    Rings.push_back(
        {static_cast<float>(Start - Dir * kRadius * std::cos(a)), static_cast<float>(kRadius * std::sin(a))});
  }
  const int Tube = std::max(1, static_cast<int>(std::lround(std::fabs(Rim - Start) / Spacing)));
  for (int k = 1; k <= Tube; ++k) Rings.push_back({Start + (Rim - Start) * static_cast<float>(k) / Tube, kRadius});
  std::vector<std::vector<TSysVertex*>> V(Rings.size());
  for (size_t r = 0; r < Rings.size(); ++r)
    for (int i = 0; i < N; ++i) {
      const double a = 2 * std::numbers::pi * i / N;
      V[r].push_back(m.AddVertex({static_cast<float>(Rings[r].second * std::cos(a)),
                                  static_cast<float>(Rings[r].second * std::sin(a)), Rings[r].first}));
    }
  TSysVertex* PoleVertex = m.AddVertex({0, 0, Pole});
  const bool Up = Dir > 0;
  for (int i = 0; i < N; ++i) {
    const auto j = static_cast<size_t>((i + 1) % N), ii = static_cast<size_t>(i);
    if (Up)
      m.AddFacet(PoleVertex, V[0][j], V[0][ii]);
    else
      m.AddFacet(PoleVertex, V[0][ii], V[0][j]);
    for (size_t r = 0; r + 1 < Rings.size(); ++r) {
      // The lower and the upper ring in z, so the winding stays outward.
      const auto& lo = Up ? V[r] : V[r + 1];
      const auto& hi = Up ? V[r + 1] : V[r];
      m.AddFacet(lo[ii], lo[j], hi[j]);
      m.AddFacet(lo[ii], hi[j], hi[ii]);
    }
  }
  return V.back();
}

// A capsule (cylinder of radius 5 from z = -6 to 6 with hemispherical ends)
// without its band between z = -Gap/2 and Gap/2: N1 points on the lower
// rim, N2 on the upper.
inline void MakeGappedCylinder(TSysModel& m, int N1, int N2, float Gap = 4.0f) {
  AddCapsuleHalf(m, N1, -6.0f - kRadius, -Gap / 2);
  AddCapsuleHalf(m, N2, 6.0f + kRadius, Gap / 2);
}

}  // namespace loftfix

namespace loftfix {

// A torus (tube radius 3 about a circle of radius 10 in the xy plane) of
// Around x Across points, without the facets of the tube segments whose
// angle about the z axis lies within Gap of the +x axis: two rims across the
// tube, in planes at an angle to each other.
inline void MakeGappedTorus(TSysModel& m, int Around, int Across, double Gap) {
  std::vector<std::vector<TSysVertex*>> V(static_cast<size_t>(Around));
  for (int i = 0; i < Around; ++i)
    for (int j = 0; j < Across; ++j) {
      const double u = 2 * std::numbers::pi * i / Around, v = 2 * std::numbers::pi * j / Across;
      const double r = 10 + 3 * std::cos(v);
      V[static_cast<size_t>(i)].push_back(
          m.AddVertex({static_cast<float>(r * std::cos(u)), static_cast<float>(r * std::sin(u)),
                       static_cast<float>(3 * std::sin(v))}));
    }
  for (int i = 0; i < Around; ++i) {
    const double Mid = 2 * std::numbers::pi * (i + 0.5) / Around;
    if (Mid < Gap || Mid > 2 * std::numbers::pi - Gap) continue;
    const auto a = static_cast<size_t>(i), b = static_cast<size_t>((i + 1) % Around);
    for (int j = 0; j < Across; ++j) {
      const auto c = static_cast<size_t>(j), d = static_cast<size_t>((j + 1) % Across);
      m.AddFacet(V[a][c], V[b][c], V[b][d]);
      m.AddFacet(V[a][c], V[b][d], V[a][d]);
    }
  }
  // The vertices of the deleted segments that no facet uses go.
  std::vector<TSysVertex*> Unused;
  m.BuildVertexFacetLinks(true);
  for (TSysVertex* P : m.Vertices)
    if (FacetCountOf(P) == 0) Unused.push_back(P);
  for (TSysVertex* P : Unused) m.DeleteVertex(P, false);
  m.FreeVertexFacetLinks();
}

}  // namespace loftfix

namespace loftfix {

// A sphere of radius 5 about the origin, Around points on each of its
// Rings - 1 latitude rings between the poles, without the facets between the
// latitudes -Gap and Gap (radians): two coaxial rims whose surfaces converge
// across the gap.
inline void MakeGappedSphere(TSysModel& m, int Around, int Rings, double Gap) {
  std::vector<std::vector<TSysVertex*>> V(static_cast<size_t>(Rings - 1));
  std::vector<double> Latitude;
  for (int k = 1; k < Rings; ++k) {
    const double Phi = -std::numbers::pi / 2 + std::numbers::pi * k / Rings;
    Latitude.push_back(Phi);
    for (int i = 0; i < Around; ++i) {
      const double a = 2 * std::numbers::pi * i / Around;
      V[static_cast<size_t>(k - 1)].push_back(m.AddVertex({static_cast<float>(kRadius * std::cos(Phi) * std::cos(a)),
                                                           static_cast<float>(kRadius * std::cos(Phi) * std::sin(a)),
                                                           static_cast<float>(kRadius * std::sin(Phi))}));
    }
  }
  TSysVertex* South = m.AddVertex({0, 0, -kRadius});
  TSysVertex* North = m.AddVertex({0, 0, kRadius});
  for (int i = 0; i < Around; ++i) {
    const auto a = static_cast<size_t>(i), b = static_cast<size_t>((i + 1) % Around);
    m.AddFacet(South, V.front()[b], V.front()[a]);
    m.AddFacet(North, V.back()[a], V.back()[b]);
    for (size_t k = 0; k + 1 < V.size(); ++k) {
      if (std::fabs((Latitude[k] + Latitude[k + 1]) / 2) < Gap) continue;
      m.AddFacet(V[k][a], V[k][b], V[k + 1][b]);
      m.AddFacet(V[k][a], V[k + 1][b], V[k + 1][a]);
    }
  }
}

}  // namespace loftfix
