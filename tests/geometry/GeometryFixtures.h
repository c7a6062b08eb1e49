#pragma once
// Small generated meshes for the geometry tests.

#include <functional>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace geomfix {

// The tetrahedron on the unit axes, facets counter-clockwise seen from
// outside; volume 1/6.
inline std::vector<TSysVertex*> MakeUnitTetrahedron(TSysModel& m, TVector3f offset = {}) {
  auto at = [&](float x, float y, float z) { return m.AddVertex(VectorAdd3f({x, y, z}, offset)); };
  std::vector<TSysVertex*> v = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0), at(0, 0, 1)};
  m.AddFacet(v[0], v[2], v[1]);
  m.AddFacet(v[0], v[1], v[3]);
  m.AddFacet(v[0], v[3], v[2]);
  m.AddFacet(v[1], v[2], v[3]);
  return v;
}

// A grid of Nx x Ny unit cells in the xy-plane (height from Z when given),
// two facets per cell, counter-clockwise seen from +z. Vertex (i, j) is
// entry j * (Nx + 1) + i; interior vertices have six facets.
inline std::vector<TSysVertex*> MakeGrid(TSysModel& m, int nx, int ny,
                                         const std::function<float(float, float)>& z = nullptr) {
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      float x = static_cast<float>(i), y = static_cast<float>(j);
      v.push_back(m.AddVertex({x, y, z ? z(x, y) : 0.0f}));
    }
  auto at = [&](int i, int j) { return v[static_cast<size_t>(j * (nx + 1) + i)]; };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  return v;
}

// The closed axis box from Lo to Hi, two facets per side, counter-clockwise
// seen from outside (Inward turns every facet round).
inline void MakeBox(TSysModel& m, TVector3f lo, TVector3f hi, bool inward = false) {
  std::vector<TSysVertex*> v;
  for (int i = 0; i < 8; ++i) v.push_back(m.AddVertex({i & 1 ? hi.X : lo.X, i & 2 ? hi.Y : lo.Y, i & 4 ? hi.Z : lo.Z}));
  const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& s : sides) {
    auto add = [&](int a, int b, int c) { inward ? m.AddFacet(v[a], v[c], v[b]) : m.AddFacet(v[a], v[b], v[c]); };
    add(s[0], s[1], s[2]);
    add(s[0], s[2], s[3]);
  }
}

inline TSysFacet* FacetAt(TSysModel& m, int index) {
  TSysFacet* f = m.Facets.First;
  while (index-- > 0 && f) f = f->Next;
  return f;
}

}  // namespace geomfix
