#pragma once
// Meshes with creases for the sharp-edge and crease-chain tests: a finely
// and regularly meshed cube and a smooth sphere.

#include <cmath>
#include <map>
#include <numbers>
#include <tuple>
#include <vector>

#include "model/core/kuSysCoreUnit.h"

namespace creasefix {

// The cube [0, N]^3 with N x N cells of two facets on each side, the corners
// shared, counter-clockwise seen from outside. Vertex (x, y, z) at integer
// lattice positions.
class TLatticeCube {
 public:
  TLatticeCube(TSysModel& m, int n) : n_(n) {
    struct TSide {
      int O[3], U[3], V[3];
    } sides[] = {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, n}, {1, 0, 0}, {0, 1, 0}},
                 {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, n, 0}, {0, 0, 1}, {1, 0, 0}},
                 {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{n, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (const TSide& s : sides)
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
          auto at = [&](int da, int db) {
            int p[3];
            for (int i = 0; i < 3; ++i) p[i] = s.O[i] + (a + da) * s.U[i] + (b + db) * s.V[i];
            return Vertex(m, p[0], p[1], p[2]);
          };
          m.AddFacet(at(0, 0), at(1, 0), at(1, 1));
          m.AddFacet(at(0, 0), at(1, 1), at(0, 1));
        }
  }
  TSysVertex* At(int x, int y, int z) const { return vertices_.at({x, y, z}); }
  // How many coordinates lie on the cube's faces: 1 inside a side, 2 on a
  // cube edge, 3 at a corner.
  int Boundaries(const TSysVertex* v) const {
    int c = 0;
    for (float q : {v->X, v->Y, v->Z}) c += q == 0 || q == static_cast<float>(n_);
    return c;
  }
  // For a vertex on a cube edge, the edge steps to the nearer corner.
  int StepsToCorner(const TSysVertex* v) const {
    for (float q : {v->X, v->Y, v->Z})
      if (q != 0 && q != static_cast<float>(n_)) return std::min(static_cast<int>(q), n_ - static_cast<int>(q));
    return 0;
  }

 private:
  TSysVertex* Vertex(TSysModel& m, int x, int y, int z) {
    auto key = std::make_tuple(x, y, z);
    auto it = vertices_.find(key);
    if (it != vertices_.end()) return it->second;
    TSysVertex* v = m.AddVertex({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    vertices_[key] = v;
    return v;
  }
  int n_;
  std::map<std::tuple<int, int, int>, TSysVertex*> vertices_;
};

// A UV sphere of Rings x Segments around the origin, poles shared; with
// 24 x 48 no two neighbouring facets are more than 10 degrees apart.
inline void MakeUvSphere(TSysModel& m, float radius, int rings = 24, int segments = 48) {
  TSysVertex* south = m.AddVertex({0, 0, -radius});
  std::vector<std::vector<TSysVertex*>> ring;
  for (int i = 1; i < rings; ++i) {
    const double th = std::numbers::pi * i / rings - std::numbers::pi / 2;
    std::vector<TSysVertex*> r;
    for (int j = 0; j < segments; ++j) {
      const double ph = 2 * std::numbers::pi * j / segments;
      r.push_back(m.AddVertex({static_cast<float>(radius * std::cos(th) * std::cos(ph)),
                               static_cast<float>(radius * std::cos(th) * std::sin(ph)),
                               static_cast<float>(radius * std::sin(th))}));
    }
    ring.push_back(r);
  }
  TSysVertex* north = m.AddVertex({0, 0, radius});
  for (int j = 0; j < segments; ++j) {
    const int k = (j + 1) % segments;
    m.AddFacet(south, ring[0][k], ring[0][j]);
    m.AddFacet(north, ring.back()[j], ring.back()[k]);
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
      m.AddFacet(ring[i][j], ring[i][k], ring[i + 1][k]);
      m.AddFacet(ring[i][j], ring[i + 1][k], ring[i + 1][j]);
    }
  }
}

}  // namespace creasefix

namespace creasefix {

// The side of a cylinder round the z axis (rings every Step from z = 0 to
// Height) closed at the top by a flat cap of rings every Step inwards: the
// top rim is a closed 90-degree crease without corners. Rim[j] are the top
// rim's vertices counter-clockwise seen from above.
struct TCappedCylinder {
  std::vector<TSysVertex*> Rim;
};

inline TCappedCylinder MakeCappedCylinder(TSysModel& m, float radius, float height, float step, int segments) {
  const int rings = static_cast<int>(std::lround(height / step));
  const int caps = static_cast<int>(radius / step) - 1;
  // Each ring turned a little against the one before, so that a section
  // through a rim vertex crosses the other rings between their vertices.
  int turn = 0;
  auto ring = [&](float r, float z) {
    std::vector<TSysVertex*> v;
    const double twist = std::fmod(0.37 * turn++, 1.0);
    for (int j = 0; j < segments; ++j) {
      const double a = 2 * std::numbers::pi * (j + twist) / segments;
      v.push_back(m.AddVertex({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), z}));
    }
    return v;
  };
  // Rings outward-facing on the side, upward-facing on the cap.
  auto band = [&](const std::vector<TSysVertex*>& lo, const std::vector<TSysVertex*>& hi) {
    for (int j = 0; j < segments; ++j) {
      const int k = (j + 1) % segments;
      m.AddFacet(lo[j], lo[k], hi[k]);
      m.AddFacet(lo[j], hi[k], hi[j]);
    }
  };
  std::vector<TSysVertex*> below = ring(radius, 0);
  for (int i = 1; i <= rings; ++i) {
    std::vector<TSysVertex*> r = ring(radius, static_cast<float>(i) * step);
    band(below, r);
    below = r;
  }
  TCappedCylinder c{below};
  for (int i = 1; i <= caps; ++i) {
    std::vector<TSysVertex*> r = ring(radius - static_cast<float>(i) * step, height);
    band(below, r);
    below = r;
  }
  TSysVertex* centre = m.AddVertex({0, 0, height});
  for (int j = 0; j < segments; ++j) m.AddFacet(below[j], below[(j + 1) % segments], centre);
  return c;
}

}  // namespace creasefix

namespace creasefix {

// A flat double cone: a ring of N vertices in the xy-plane at radius
// Radius(j) joined to apexes at z = 1 and z = -1. The ring is a closed
// crease of edges far sharper than 90 degrees; E[j] are its vertices.
inline std::vector<TSysVertex*> MakeRingCrease(TSysModel& m, int n, double (*radius)(int)) {
  std::vector<TSysVertex*> e;
  for (int j = 0; j < n; ++j) {
    const double a = 2 * std::numbers::pi * j / n, r = radius(j);
    e.push_back(m.AddVertex({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0}));
  }
  TSysVertex* top = m.AddVertex({0, 0, 1});
  TSysVertex* bottom = m.AddVertex({0, 0, -1});
  for (int j = 0; j < n; ++j) {
    m.AddFacet(top, e[j], e[(j + 1) % n]);
    m.AddFacet(bottom, e[(j + 1) % n], e[j]);
  }
  return e;
}

}  // namespace creasefix
