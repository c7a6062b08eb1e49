#pragma once
// Point sets for the triangulation tests: grids, sampled spheres and tori
// with scan directions, and the topology checks a triangulated surface must
// pass (each side used once per direction, the rim loops, Euler's number).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <random>
#include <utility>

#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"

namespace trifix {

inline TSysVertex* AddScanPoint(TSysVertexList& l, const TVector3f& p, const TVector3f& dir, float quality = 0) {
  TSysVertex* v = l.Add(p);
  v->SetScanData(dir, quality);
  return v;
}

// An Nx x Nz grid in the plane y = 0 (rows along z outer, x inner), seen
// from +y.
inline void MakeGrid(TSysVertexList& l, int nx, int nz, float spacing, float quality = 0) {
  for (int k = 0; k < nz; ++k)
    for (int i = 0; i < nx; ++i) AddScanPoint(l, {i * spacing, 0, k * spacing}, {0, 1, 0}, quality);
}

// About N points spread evenly over a sphere (a Fibonacci spiral), each with
// its outward direction as scan direction, moved along it by up to Noise.
inline void MakeSphereCloud(TSysVertexList& l, int n, float radius, float noise, uint32_t seed = 5) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> jitter(-noise, noise);
  const double golden = std::numbers::pi * (3 - std::sqrt(5.0));
  for (int i = 0; i < n; ++i) {
    const double y = 1 - 2 * (i + 0.5) / n, r = std::sqrt(1 - y * y), a = golden * i;
    const TVector3f d{float(r * std::cos(a)), float(y), float(r * std::sin(a))};
    AddScanPoint(l, VectorScale3f(d, radius + jitter(rng)), d);
  }
}

// The bumpy torus of the mesh benchmarks as a scan: points on a jittered
// parameter grid with their outward directions and noise along them.
inline double TorusTube(double u, double v) {
  return 15 + 0.8 * std::sin(7 * u) * std::cos(5 * v) + 0.3 * std::sin(23 * u + 11 * v);
}
inline TVector3d TorusPoint(double u, double v) {
  const double r = TorusTube(u, v), c = 40 + r * std::cos(v);
  return {c * std::cos(u), c * std::sin(u), r * std::sin(v)};
}
inline void MakeTorusCloud(TSysVertexList& l, int around, int across, float noise, uint32_t seed = 9) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> cell(-0.3, 0.3);
  std::uniform_real_distribution<float> jitter(-noise, noise);
  const double pi = std::numbers::pi;
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < across; ++j) {
      const double u = 2 * pi * (i + cell(rng)) / around, v = 2 * pi * (j + cell(rng)) / across;
      const TVector3d p = TorusPoint(u, v);
      // The outward direction from the numerical tangents.
      const double h = 1e-5;
      const TVector3d du = VectorSub3d(TorusPoint(u + h, v), TorusPoint(u - h, v));
      const TVector3d dv = VectorSub3d(TorusPoint(u, v + h), TorusPoint(u, v - h));
      const TVector3d nd = VectorNormalize3d(VectorCross3d(du, dv));
      const TVector3f n{float(nd.X), float(nd.Y), float(nd.Z)};
      const float e = jitter(rng);
      AddScanPoint(l, {float(p.X + e * nd.X), float(p.Y + e * nd.Y), float(p.Z + e * nd.Z)}, n);
    }
}

struct TTopology {
  int32_t Vertices = 0;
  int32_t Edges = 0;
  int32_t Facets = 0;
  // Sides used twice in the same direction (a facet turned against its
  // neighbour) and sides with more than two facets.
  int32_t SameDirection = 0;
  int32_t Overfull = 0;
  // Sides with one facet.
  int32_t Rim = 0;
  int32_t Euler() const { return Vertices - Edges + Facets; }
};

// Counted from the facets' corners alone, so it does not trust the links.
inline TTopology Topology(TSysModel& m) {
  TTopology t;
  std::map<std::pair<const TSysVertex*, const TSysVertex*>, std::pair<int, int>> sides;
  for (TSysFacet* f : m.Facets)
    for (int j = 0; j < 3; ++j) {
      const TSysVertex *a = f->Vertex[j], *b = f->Vertex[(j + 1) % 3];
      auto& s = a < b ? sides[{a, b}].first : sides[{b, a}].second;
      ++s;
    }
  for (const auto& [key, count] : sides) {
    const int n = count.first + count.second;
    t.SameDirection += count.first > 1 || count.second > 1;
    t.Overfull += n > 2;
    t.Rim += n == 1;
  }
  t.Vertices = m.Vertices.Count;
  t.Edges = int32_t(sides.size());
  t.Facets = m.Facets.Count;
  return t;
}

}  // namespace trifix
