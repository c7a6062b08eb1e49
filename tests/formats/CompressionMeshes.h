#pragma once
// Generated meshes for the compressed-format tests and a comparison of
// meshes by their facets' corner positions.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "model/core/kuSysCoreUnit.h"

namespace compressionmeshes {

using TCornerBits = std::array<uint32_t, 9>;

inline uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// Every facet as its corner positions' bit patterns: rotated to start at the
// smallest corner when Cyclic, sorted otherwise; the list sorted.
inline std::vector<TCornerBits> FacetTriples(const TSysModel& m, bool Cyclic) {
  std::vector<TCornerBits> out;
  for (TSysFacet* f : m.Facets) {
    std::array<std::array<uint32_t, 3>, 3> c;
    for (int k = 0; k < 3; ++k) c[k] = {Bits(f->Vertex[k]->X), Bits(f->Vertex[k]->Y), Bits(f->Vertex[k]->Z)};
    if (Cyclic) {
      const int first = static_cast<int>(std::min_element(c.begin(), c.end()) - c.begin());
      std::rotate(c.begin(), c.begin() + first, c.end());
    } else {
      std::sort(c.begin(), c.end());
    }
    TCornerBits t;
    for (int k = 0; k < 9; ++k) t[k] = c[k / 3][k % 3];
    out.push_back(t);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A height field like a scanned surface: 0.05 apart, bumpy, with noise, and
// the diagonal of each quad chosen at random.
inline void MakeScanLike(TSysModel& m, int N, unsigned Seed) {
  std::mt19937 random(Seed);
  std::uniform_real_distribution<float> noise(-0.002f, 0.002f);
  std::vector<TSysVertex*> v;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      const float x = 12.3f + 0.05f * static_cast<float>(i) + noise(random);
      const float y = -4.1f + 0.05f * static_cast<float>(j) + noise(random);
      v.push_back(m.AddVertex({x, y, 2.0f * std::sin(x / 3.0f) * std::cos(y / 4.0f) + noise(random)}));
    }
  auto at = [&](int i, int j) { return v[static_cast<size_t>(i * N + j)]; };
  for (int i = 0; i + 1 < N; ++i)
    for (int j = 0; j + 1 < N; ++j) {
      if (random() % 2) {
        m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
        m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
      } else {
        m.AddFacet(at(i, j), at(i + 1, j), at(i, j + 1));
        m.AddFacet(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
      }
    }
}

// A scan-like patch with holes, a bow-tie (two facets meeting at a vertex
// only), a fin on an inner edge (three facets on one edge) and a few facets
// turned over.
inline void MakeDefects(TSysModel& m) {
  MakeScanLike(m, 24, 5);
  std::vector<TSysFacet*> facets;
  for (TSysFacet* f : m.Facets) facets.push_back(f);
  for (size_t i : {100, 101, 102, 140, 141, 300, 301, 302, 303, 345})
    m.DeleteFacet(facets[i], /*DeleteIsolatedVertices=*/false);
  for (size_t i : {500, 620, 621}) std::swap(facets[i]->Vertex[1], facets[i]->Vertex[2]);
  TSysVertex* corner = m.Vertices.First;
  TSysVertex* b1 = m.AddVertex({corner->X - 1.0f, corner->Y - 0.5f, 0.3f});
  TSysVertex* b2 = m.AddVertex({corner->X - 1.0f, corner->Y + 0.5f, 0.3f});
  m.AddFacet(corner, b2, b1);
  TSysFacet* inner = facets[400];
  TSysVertex* tip = m.AddVertex({inner->Vertex[0]->X, inner->Vertex[0]->Y, inner->Vertex[0]->Z + 1.0f});
  m.AddFacet(inner->Vertex[0], inner->Vertex[1], tip);
}

}  // namespace compressionmeshes
