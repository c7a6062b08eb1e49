#pragma once
// Models standing over the build platform for the printer-support tests:
// closed surfaces of revolution (a mushroom, cylinders, cubes as four-sided
// lathes), hollow balls and open bowls, all wound outwards.

#include <cmath>
#include <utility>
#include <vector>

#include "model/core/kuSysCoreUnit.h"

namespace supportfix {

// A surface of revolution about the vertical axis through (CX, CY). The
// profile runs from bottom to top as (radius, z) pairs; an end at radius 0
// closes in a pole, any other end stays open. Profile steps longer than Step
// are cut into equal pieces. Facets face outwards (away from the axis at the
// sides, down at a bottom pole), or inwards with Inward.
inline void AddLathe(TSysModel& m, std::vector<std::pair<float, float>> profile, int segments, float cx = 0,
                     float cy = 0, float step = 1.0f, bool inward = false, float phase = 0.5f) {
  std::vector<std::pair<float, float>> fine;
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    const auto [r0, z0] = profile[i];
    const auto [r1, z1] = profile[i + 1];
    const int n = std::max(1, int(std::ceil(std::hypot(r1 - r0, z1 - z0) / step)));
    for (int k = 0; k < n; ++k) fine.emplace_back(r0 + (r1 - r0) * k / n, z0 + (z1 - z0) * k / n);
  }
  fine.push_back(profile.back());
  std::vector<std::vector<TSysVertex*>> rings;
  for (const auto& [r, z] : fine) {
    std::vector<TSysVertex*> ring;
    if (r == 0) {
      ring.push_back(m.AddVertex({cx, cy, z}));
    } else {
      for (int j = 0; j < segments; ++j) {
        const float a = 6.28318530718f * (j + phase) / segments;
        ring.push_back(m.AddVertex({cx + r * std::cos(a), cy + r * std::sin(a), z}));
      }
    }
    rings.push_back(ring);
  }
  auto facet = [&](TSysVertex* a, TSysVertex* b, TSysVertex* c) {
    if (inward)
      m.AddFacet(a, c, b);
    else
      m.AddFacet(a, b, c);
  };
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    const auto &lo = rings[i], &hi = rings[i + 1];
    for (int j = 0; j < segments; ++j) {
      const int k = (j + 1) % segments;
      if (lo.size() == 1) {
        facet(lo[0], hi[k], hi[j]);
      } else if (hi.size() == 1) {
        facet(hi[0], lo[j], lo[k]);
      } else {
        facet(lo[j], lo[k], hi[k]);
        facet(lo[j], hi[k], hi[j]);
      }
    }
  }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

// A mushroom whose stem's flat foot is Lift above the platform: a stem of
// radius 2 up to Lift + 5, a cap whose underside rises from there to its rim
// of radius 6 at Lift + 6.5, domed up to Lift + 9.
inline void MakeMushroom(TSysModel& m, float lift = 10, float cx = 0, float cy = 0) {
  AddLathe(m, {{0, lift}, {2, lift}, {2, lift + 5}, {6, lift + 6.5f}, {6, lift + 7}, {4, lift + 8.5f}, {0, lift + 9}},
           32, cx, cy);
}

// An axis-aligned cube of side Side with its bottom centre at (X, Y, Z), as
// a four-sided lathe (two facets per face, one vertex per corner).
inline void AddCube(TSysModel& m, float x, float y, float z, float side = 1) {
  const float r = side * 0.70710678f;
  AddLathe(m, {{0, z}, {r, z}, {r, z + side}, {0, z + side}}, 4, x, y, /*step=*/100, false, 0.5f);
}

// The signed volume of a closed model: positive when it is wound outwards.
inline double SignedVolume(const TSysModel& m) {
  double v = 0;
  for (TSysFacet* f : m.Facets) {
    const TVector3f a = f->Vertex[0]->Position(), b = f->Vertex[1]->Position(), c = f->Vertex[2]->Position();
    v +=
        (double(a.X) * (double(b.Y) * c.Z - double(b.Z) * c.Y) - double(a.Y) * (double(b.X) * c.Z - double(b.Z) * c.X) +
         double(a.Z) * (double(b.X) * c.Y - double(b.Y) * c.X)) /
        6;
  }
  return v;
}

}  // namespace supportfix
