#pragma once
// Closed scan-like shapes for the offset components (a sphere of radius 10,
// a cube with a grid on each face, a cube with rounded edges, a bumpy
// torus), and the signed distances of points to a model's surface.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <vector>

#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/ijFacetSearchCubeUnit.h"

namespace offsetfix {

inline void MakeSphere10(TSysModel& m, int levels = 3) {
  meshfix::MakeSphere(m, levels);
  for (TSysVertex* v : m.Vertices) v->SetPosition(VectorScale3f(v->Position(), 10));
  m.RecalcNormals(nullptr, true, false);
}

// A cube of side 2 Half centred at the origin, each face an N x N grid of
// quads split into two facets, wound counter-clockwise seen from outside;
// Shape then maps every point (it sees the cube's point) to its place.
inline void MakeGridCube(TSysModel& m, int n, float half,
                         const std::function<TVector3f(const TVector3f&)>& shape = nullptr) {
  std::map<std::array<int, 3>, TSysVertex*> welded;
  auto vertex = [&](const std::array<int, 3>& g) {
    auto it = welded.find(g);
    if (it != welded.end()) return it->second;
    TVector3f p{half * (2.0f * g[0] / n - 1), half * (2.0f * g[1] / n - 1), half * (2.0f * g[2] / n - 1)};
    if (shape) p = shape(p);
    return welded[g] = m.AddVertex(p);
  };
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      const int u = (axis + 1) % 3, w = (axis + 2) % 3;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          auto g = [&](int a, int b) {
            std::array<int, 3> c{};
            c[axis] = side * n;
            c[u] = a;
            c[w] = b;
            return vertex(c);
          };
          TSysVertex *p00 = g(i, j), *p10 = g(i + 1, j), *p11 = g(i + 1, j + 1), *p01 = g(i, j + 1);
          if (side == 1) {
            m.AddFacet(p00, p10, p11);
            m.AddFacet(p00, p11, p01);
          } else {
            m.AddFacet(p00, p11, p10);
            m.AddFacet(p00, p01, p11);
          }
        }
    }
  m.RecalcNormals(nullptr, true, false);
}

// A cube of side 2 Half whose edges and corners are rounded with Radius.
inline void MakeRoundedCube(TSysModel& m, int n, float half, float radius) {
  MakeGridCube(m, n, half, [=](const TVector3f& p) {
    const float core = half - radius;
    const TVector3f c{std::clamp(p.X, -core, core), std::clamp(p.Y, -core, core), std::clamp(p.Z, -core, core)};
    const TVector3f d = VectorSub3f(p, c);
    return VectorAdd3f(c, VectorScale3f(VectorNormalize3f(d), radius));
  });
}

// A torus about the z axis (tube radius r about a circle of radius R) with
// bumps on the tube, wound with its normals outward; closed.
inline void MakeBumpyTorus(TSysModel& m, int nu, int nv, float R = 10, float r = 3) {
  std::vector<TSysVertex*> v;
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      const float a = 2 * std::numbers::pi_v<float> * i / nu, b = 2 * std::numbers::pi_v<float> * j / nv;
      const float t = r * (1 + 0.06f * std::sin(5 * a) * std::sin(3 * b));
      v.push_back(
          m.AddVertex({(R + t * std::cos(b)) * std::cos(a), (R + t * std::cos(b)) * std::sin(a), t * std::sin(b)}));
    }
  auto at = [&](int i, int j) { return v[static_cast<size_t>((i % nu) * nv + (j % nv))]; };
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  m.RecalcNormals(nullptr, true, false);
}

// Signed distances to a model's surface (positive on the side its closest
// facet's normal points to), through a search cube of its own.
class TSurfaceDistance {
 public:
  explicit TSurfaceDistance(TSysModel& m) : cube_(m.Facets, 0, nullptr, false) {}
  float operator()(const TVector3f& p) {
    TSysFacet* f = nullptr;
    TVector3f q;
    const float d = cube_.FindClosest(p, f, q, std::numeric_limits<float>::max());
    return f ? d : std::numeric_limits<float>::infinity();
  }

 private:
  TijFacetSearchCube cube_;
};

}  // namespace offsetfix
