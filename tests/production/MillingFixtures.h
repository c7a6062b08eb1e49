#pragma once
// Closed shapes of revolution about the z axis for the milling tests, and
// the milling layers written out for numpy.

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "production/voCreateXYSlicesComponentA.h"
#include "support/PythonCheck.h"

namespace millfix {

struct TProfilePoint {
  float R, Z;
};

// The closed surface swept by a profile running from a point on the axis
// (r = 0) outward, up and back to the axis, split into pieces of about
// Step, Segments vertices per ring; facets face outward.
inline void MakeRevolved(TSysModel& m, const std::vector<TProfilePoint>& profile, int segments, float step) {
  std::vector<TProfilePoint> fine{profile.front()};
  for (size_t i = 1; i < profile.size(); ++i) {
    const TProfilePoint a = profile[i - 1], b = profile[i];
    const int n = std::max(1, int(std::ceil(std::hypot(b.R - a.R, b.Z - a.Z) / step)));
    for (int k = 1; k <= n; ++k) fine.push_back({a.R + (b.R - a.R) * k / n, a.Z + (b.Z - a.Z) * k / n});
  }
  const double pi = 3.14159265358979323846;
  std::vector<std::vector<TSysVertex*>> rings;
  for (const TProfilePoint& p : fine) {
    rings.emplace_back();
    if (p.R <= 0) {
      rings.back().push_back(m.AddVertex({0, 0, p.Z}));
      continue;
    }
    for (int j = 0; j < segments; ++j) {
      const double a = 2 * pi * j / segments;
      rings.back().push_back(m.AddVertex({float(p.R * std::cos(a)), float(p.R * std::sin(a)), p.Z}));
    }
  }
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    const std::vector<TSysVertex*>&lo = rings[i], &hi = rings[i + 1];
    for (int j = 0; j < segments; ++j) {
      const int k = (j + 1) % segments;
      TSysVertex *a = lo[lo.size() == 1 ? 0 : j], *b = lo[lo.size() == 1 ? 0 : k];
      TSysVertex *c = hi[hi.size() == 1 ? 0 : k], *d = hi[hi.size() == 1 ? 0 : j];
      if (a != b) m.AddFacet(a, b, c);
      if (c != d) m.AddFacet(a, c, d);
    }
  }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

// Appends the arc about (R, Z) of the given radius from angle A0 to A1
// (degrees, 0 along +r, 90 along +z), its start left out.
inline void AppendArc(std::vector<TProfilePoint>& profile, float r, float z, float radius, float a0, float a1) {
  const int n = 8;
  for (int k = 1; k <= n; ++k) {
    const double a = (a0 + (a1 - a0) * k / n) * 3.14159265358979323846 / 180;
    profile.push_back({float(r + radius * std::cos(a)), float(z + radius * std::sin(a))});
  }
}

// A cylinder about the z axis from Z0 to Z1, its rims rounded with radius
// 1. (The offset chain grows its surface across a smooth turn only: about
// a sharp rim the offset points leave a gap that its front does not cross,
// and the flat ends would go missing.)
inline void MakeCylinder(TSysModel& m, float radius, float z0, float z1) {
  std::vector<TProfilePoint> p{{0, z0}, {radius - 1, z0}};
  AppendArc(p, radius - 1, z0 + 1, 1, -90, 0);
  p.push_back({radius, z1 - 1});
  AppendArc(p, radius - 1, z1 - 1, 1, 0, 90);
  p.push_back({0, z1});
  MakeRevolved(m, p, 96, 0.25f);
}

// A mushroom: a stem of radius 5 from z 0 to 3 under a disc of radius 8
// from 3 to 4; the outer rims rounded (0.5 at the foot, 0.4 at the disc),
// the corner under the disc with radius 2 (a sharper hollow than the
// offset leaves a crease that the offset chain's front does not cross).
inline void MakeMushroom(TSysModel& m) {
  std::vector<TProfilePoint> p{{0, 0}, {4.5f, 0}};
  AppendArc(p, 4.5f, 0.5f, 0.5f, -90, 0);
  p.push_back({5, 1});
  AppendArc(p, 7, 1, 2, 180, 90);
  p.push_back({7.6f, 3});
  AppendArc(p, 7.6f, 3.4f, 0.4f, -90, 0);
  p.push_back({8, 3.6f});
  AppendArc(p, 7.6f, 3.6f, 0.4f, 0, 90);
  p.push_back({0, 4});
  MakeRevolved(m, p, 128, 0.2f);
}

// Every layer as its slice count, then per slice its vertex count and the
// x, y, z of its vertices, for a numpy script.
inline std::vector<double> LayerNumbers(const TvoSliceLayerList& layers) {
  std::vector<double> out{double(layers.Count())};
  for (const auto& layer : layers.Items) {
    out.push_back(layer->Count);
    for (const TvoSlice* s : *layer) {
      out.push_back(s->Count);
      for (const TvoSliceVertex* v : *s) out.insert(out.end(), {v->Position.X, v->Position.Y, v->Position.Z});
    }
  }
  return out;
}

// The python side of LayerNumbers (after testsupport::kPythonNumberReader):
// read_layers() answers the first slice of every layer as an n x 3 array.
constexpr const char* kPythonLayerReader = R"(
def read_layers():
    layers = []
    for _ in range(int(num())):
        slices = int(num())
        first = None
        for s in range(slices):
            n = int(num())
            p = np.array([[num(), num(), num()] for _ in range(n)])
            if first is None:
                first = p
        layers.append(first)
    return layers
)";

// A script reading the numbers of LayerNumbers, Body following.
inline std::string LayerScript(const char* body) {
  return std::string(testsupport::kPythonNumberReader) + kPythonLayerReader + body;
}

// numpy's reading of LayerNumbers: per layer of its first slice the height,
// the smallest and the largest distance from the axis, the signed area in
// xy, the angle of the first vertex in degrees and the vertex count.
constexpr const char* kLayerStatsScript = R"(
for first in read_layers():
    r = np.hypot(first[:, 0], first[:, 1])
    x, y = first[:, 0], first[:, 1]
    area = 0.5 * np.sum(x * np.roll(y, -1) - np.roll(x, -1) * y)
    print(first[0, 2], r.min(), r.max(), area, np.degrees(np.arctan2(first[0, 1], first[0, 0])), len(first))
)";

}  // namespace millfix
