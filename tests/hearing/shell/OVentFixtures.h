#pragma once
// The vent operation tests' shapes: a thick-walled cup (a closed solid of
// revolution about z, wall 1.5 mm), its outer surface as the reference, and
// markers shot at the outer wall from outside; a small contour file with
// two D shapes.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "hearing/shell/OVentOperationUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace oventfix {

constexpr float kRadius = 10.0f;
constexpr float kHeight = 24.0f;
constexpr float kWall = 1.5f;
constexpr int kSegments = 96;

// A profile (r, z) revolved about z; the first and last points lie on the
// axis and become poles. Closed gives a solid, open leaves the rim free.
inline std::unique_ptr<TSysModel> Revolve(const std::vector<std::pair<float, float>>& profile) {
  auto m = std::make_unique<TSysModel>();
  const size_t n = profile.size();
  std::vector<std::vector<TSysVertex*>> rings(n);
  for (size_t i = 0; i < n; ++i) {
    const auto [r, z] = profile[i];
    if (r == 0) {
      rings[i].push_back(m->AddVertex({0, 0, z}));
      continue;
    }
    for (int k = 0; k < kSegments; ++k) {
      const double a = 2 * M_PI * k / kSegments;
      rings[i].push_back(m->AddVertex({float(r * std::cos(a)), float(r * std::sin(a)), z}));
    }
  }
  for (size_t i = 0; i + 1 < n; ++i) {
    const auto& a = rings[i];
    const auto& b = rings[i + 1];
    for (int k = 0; k < kSegments; ++k) {
      const int l = (k + 1) % kSegments;
      // Facets face away from the axis side the profile walks on: the walk
      // goes outward along the bottom, up the outside, in over the rim,
      // down the inside.
      if (a.size() == 1) {
        m->AddFacet(a[0], b[size_t(l)], b[size_t(k)]);
      } else if (b.size() == 1) {
        m->AddFacet(a[size_t(k)], a[size_t(l)], b[0]);
      } else {
        m->AddFacet(a[size_t(k)], b[size_t(l)], b[size_t(k)]);
        m->AddFacet(a[size_t(k)], a[size_t(l)], b[size_t(l)]);
      }
    }
  }
  m->BuildVertexFacetLinks(true);
  m->RecalcNormals(nullptr, true, true);
  return m;
}

// The profile with rows every Step along each straight piece, so that the
// facets stay small.
inline std::vector<std::pair<float, float>> Dense(const std::vector<std::pair<float, float>>& corners, float step) {
  std::vector<std::pair<float, float>> out{corners.front()};
  for (size_t i = 0; i + 1 < corners.size(); ++i) {
    const auto [r0, z0] = corners[i];
    const auto [r1, z1] = corners[i + 1];
    const int pieces = std::max(1, int(std::ceil(std::hypot(r1 - r0, z1 - z0) / step)));
    for (int k = 1; k <= pieces; ++k) out.emplace_back(r0 + (r1 - r0) * k / pieces, z0 + (z1 - z0) * k / pieces);
  }
  return out;
}

inline std::unique_ptr<TSysModel> Cup() {
  const float ri = kRadius - kWall;
  return Revolve(Dense({{0, 0}, {kRadius, 0}, {kRadius, kHeight}, {ri, kHeight}, {ri, kWall}, {0, kWall}}, 0.5f));
}

// The solid the outer surface bounds: the impression the markers lie on.
inline std::unique_ptr<TSysModel> CupReference() {
  return Revolve(Dense({{0, 0}, {kRadius, 0}, {kRadius, kHeight}, {0, kHeight}}, 0.5f));
}

// V - E + F, edges counted as unordered vertex pairs.
inline long EulerCharacteristic(TSysModel& m) {
  std::map<std::pair<TSysVertex*, TSysVertex*>, int> edges;
  for (TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k) {
      TSysVertex* a = f->Vertex[k];
      TSysVertex* b = f->Vertex[(k + 1) % 3];
      if (b < a) std::swap(a, b);
      ++edges[{a, b}];
    }
  return long(m.Vertices.Count) - long(edges.size()) + long(m.Facets.Count);
}

// Markers on the outer wall at angle 0, from height Z0 to Z1, shot from
// outside.
inline void AddWallMarkers(TOVentOperation& op, const std::vector<float>& heights) {
  for (float z : heights) op.AddMarker({kRadius + 10, 0, z}, {-1, 0, 0});
}

// A contour file with a D shape for the inner and the outer tube of a 1.6
// vent (a half disc and a box), counter-clockwise.
inline void WriteContours(const std::string& path) {
  auto dShape = [](const char* name, float r) {
    std::string s = std::string("    <polyline><name>") + name +
                    "</name><closed>TRUE</closed><linewidth>0</linewidth><pointlist>\n";
    auto point = [&s](double x, double y) {
      s += "      <point x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" z=\"0\"/>\n";
    };
    const int n = 12;
    for (int k = 0; k <= n; ++k) {
      const double a = -M_PI / 2 + M_PI * k / n;
      point(r * std::cos(a), r * std::sin(a));
    }
    point(-r, r);
    point(-r, -r);
    return s + "    </pointlist></polyline>\n";
  };
  std::ofstream out(path);
  out << "<?xml version=\"1.0\"?>\n<Primitives2D ver=\"1.0\">\n  <polylinelist>\n"
      << dShape("Inner D shape D1.6", 0.8f) << dShape("Outer D shape D1.6", 1.75f)
      << "  </polylinelist>\n</Primitives2D>\n";
}

}  // namespace oventfix
