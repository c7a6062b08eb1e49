#pragma once
// The scan-like test mesh of the mesh benchmarks: a bumpy torus with jitter,
// sides about 0.2 to 0.35 like a scan in millimetres, closed, as triangles
// over a point list, the model built from them and the triangles of a model.

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "model/core/kuSysCoreUnit.h"

namespace benchscan {

struct TTriangles {
  std::vector<TVector3f> Points;
  std::vector<std::array<uint32_t, 3>> Triangles;
};

// Around x Across x 2 triangles, wound outwards.
inline TTriangles MakeScanTorus(int around, int across) {
  TTriangles t;
  std::mt19937 rng(20240601);
  std::uniform_real_distribution<float> jitter(-0.01f, 0.01f);
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < across; ++j) {
      const double u = 2 * pi * i / around, v = 2 * pi * j / across;
      const double r = 15 + 0.8 * std::sin(7 * u) * std::cos(5 * v) + 0.3 * std::sin(23 * u + 11 * v);
      const double c = 40 + r * std::cos(v);
      t.Points.push_back({static_cast<float>(c * std::cos(u)) + jitter(rng),
                          static_cast<float>(c * std::sin(u)) + jitter(rng),
                          static_cast<float>(r * std::sin(v)) + jitter(rng)});
    }
  auto id = [&](int i, int j) { return static_cast<uint32_t>((i % around) * across + (j % across)); };
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < across; ++j) {
      t.Triangles.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
      t.Triangles.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
    }
  return t;
}

inline void FillModel(TSysModel& m, const TTriangles& t) {
  std::vector<TSysVertex*> v;
  v.reserve(t.Points.size());
  for (const TVector3f& p : t.Points) v.push_back(m.AddVertex(p));
  for (const auto& f : t.Triangles) m.AddFacet(v[f[0]], v[f[1]], v[f[2]]);
}

// The model's facets as triangles over its vertices, in list order.
inline TTriangles FromModel(TSysModel& m) {
  TTriangles t;
  std::unordered_map<const TSysVertex*, uint32_t> index;
  for (TSysVertex* v : m.Vertices) {
    index[v] = static_cast<uint32_t>(t.Points.size());
    t.Points.push_back(v->Position());
  }
  for (TSysFacet* f : m.Facets) t.Triangles.push_back({index[f->Vertex[0]], index[f->Vertex[1]], index[f->Vertex[2]]});
  return t;
}

}  // namespace benchscan
