#pragma once
// Meshes and mark snapshots for the selection tests.

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"

namespace selfix {

// The usual viewing direction of the tests: straight down onto z = 0.
inline const TVector3f kDown{0, 0, -1};

// A flat grid of N x N squares of size Step in the plane z = Z, two facets
// per square, facing +z, with its lower left corner at (X0, Y0).
inline void AddGrid(TSysModel& m, int n, float step, float x0 = 0, float y0 = 0, float z = 0) {
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) v.push_back(m.AddVertex({x0 + i * step, y0 + j * step, z}));
  auto at = [&](int i, int j) { return v[static_cast<size_t>(j * (n + 1) + i)]; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
}

// A closed box from Lo to Hi, facets facing outwards.
inline void AddBox(TSysModel& m, const TVector3f& lo, const TVector3f& hi) {
  TSysVertex* c[8];
  for (int k = 0; k < 8; ++k) c[k] = m.AddVertex({(k & 1) ? hi.X : lo.X, (k & 2) ? hi.Y : lo.Y, (k & 4) ? hi.Z : lo.Z});
  const int q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (auto& f : q) {
    m.AddFacet(c[f[0]], c[f[1]], c[f[2]]);
    m.AddFacet(c[f[0]], c[f[2]], c[f[3]]);
  }
}

// A UV sphere of the radius around Centre, closed, facing outwards.
inline void AddSphere(TSysModel& m, const TVector3f& centre, float radius, int rings, int segments) {
  const double pi = 3.14159265358979323846;
  TSysVertex* top = m.AddVertex({centre.X, centre.Y, centre.Z + radius});
  std::vector<TSysVertex*> v;
  for (int r = 1; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const double t = pi * r / rings, p = 2 * pi * s / segments;
      v.push_back(m.AddVertex({static_cast<float>(centre.X + radius * std::sin(t) * std::cos(p)),
                               static_cast<float>(centre.Y + radius * std::sin(t) * std::sin(p)),
                               static_cast<float>(centre.Z + radius * std::cos(t))}));
    }
  TSysVertex* bottom = m.AddVertex({centre.X, centre.Y, centre.Z - radius});
  auto at = [&](int r, int s) { return v[static_cast<size_t>((r - 1) * segments + (s % segments))]; };
  for (int s = 0; s < segments; ++s) m.AddFacet(top, at(1, s), at(1, s + 1));
  for (int r = 1; r < rings - 1; ++r)
    for (int s = 0; s < segments; ++s) {
      m.AddFacet(at(r, s), at(r + 1, s), at(r + 1, s + 1));
      m.AddFacet(at(r, s), at(r + 1, s + 1), at(r, s + 1));
    }
  for (int s = 0; s < segments; ++s) m.AddFacet(bottom, at(rings - 1, s + 1), at(rings - 1, s));
}

// A grid whose vertices are jittered in the plane and lifted randomly, so
// that projected facets have every shape.
inline void AddRandomSheet(TSysModel& m, int n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> jitter(-0.35f, 0.35f), lift(-2.0f, 2.0f);
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) v.push_back(m.AddVertex({i + jitter(rng), j + jitter(rng), lift(rng)}));
  auto at = [&](int i, int j) { return v[static_cast<size_t>(j * (n + 1) + i)]; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
}

struct TMarks {
  std::vector<uint32_t> Facets, Vertices;
  std::vector<uint8_t> Loops;
  bool operator==(const TMarks&) const = default;
};

// Bit 0 of every facet and vertex and every loop's Highlighted byte.
inline TMarks MarksOf(const TSysModel& m) {
  TMarks r;
  for (TSysFacet* f : m.Facets) r.Facets.push_back(f->Flags & 1);
  for (TSysVertex* v : m.Vertices) r.Vertices.push_back(v->Flags & 1);
  for (TSysEdgeVertexPtrList* l : m.Boundaries) r.Loops.push_back(l->Highlighted);
  return r;
}

inline int CountSelected(const std::vector<uint32_t>& bits) {
  int n = 0;
  for (uint32_t b : bits) n += b ? 1 : 0;
  return n;
}

// Whether any element of the model still carries a working mark or a
// scratch pointer.
inline bool ScratchLeft(const TSysModel& m) {
  for (TSysFacet* f : m.Facets)
    if ((f->Flags & (wfMark40 | wfMark80)) || f->GetTraceData()) return true;
  for (TSysVertex* v : m.Vertices)
    if ((v->Flags & (wfMark40 | wfMark80)) || v->LinkTarget) return true;
  return false;
}

// A component over an input model with its output a copy of it.
struct TSelectionRig {
  TSysModel Input, Output;
  TvoSelectionComponentA Sel;
  explicit TSelectionRig(const std::function<void(TSysModel&)>& Build) {
    Build(Input);
    Sel.IModel = &Input;
    Sel.OModel = &Output;
    EXPECT_EQ(Sel.Execute(), 0);
  }
};

}  // namespace selfix
