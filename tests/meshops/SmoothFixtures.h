#pragma once
// Meshes and cross-checks shared by the smoothing, refinement and edge-swap
// tests: a model handed to Debian's python3-open3d as numbers (positions in
// full precision, vertex order kept), and small closed shapes.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace smoothfix {

// Vertex count, facet count, positions, corner indices: the input that
// kOpen3dMesh reads.
inline std::vector<double> MeshNumbers(TSysModel& m) {
  std::vector<double> out = {static_cast<double>(m.Vertices.Count), static_cast<double>(m.Facets.Count)};
  std::unordered_map<const TSysVertex*, int> index;
  for (TSysVertex* v : m.Vertices) {
    index[v] = static_cast<int>(index.size());
    out.insert(out.end(), {v->X, v->Y, v->Z});
  }
  for (TSysFacet* f : m.Facets)
    for (TSysVertex* c : f->Vertex) out.push_back(index[c]);
  return out;
}

// The python prologue that turns MeshNumbers (then any extra numbers, in
// `rest`) into an Open3D mesh `m`.
constexpr const char* kOpen3dMesh = R"(
import sys, numpy, open3d
a = numpy.loadtxt(sys.argv[1])
nv, nt = int(a[0]), int(a[1])
V = a[2:2 + 3 * nv].reshape(-1, 3)
T = a[2 + 3 * nv:2 + 3 * nv + 3 * nt].reshape(-1, 3).astype(numpy.int32)
rest = a[2 + 3 * nv + 3 * nt:]
m = open3d.geometry.TriangleMesh(open3d.utility.Vector3dVector(V), open3d.utility.Vector3iVector(T))
def out(P):
    print(' '.join(repr(float(x)) for x in numpy.asarray(P).reshape(-1)))
)";

inline std::vector<TVector3f> Positions(TSysModel& m) {
  std::vector<TVector3f> p;
  for (TSysVertex* v : m.Vertices) p.push_back(v->Position());
  return p;
}

// The largest distance between positions of equal index; infinity when the
// counts differ.
inline double MaxDeviation(const std::vector<TVector3f>& a, const std::vector<double>& b) {
  if (b.size() != 3 * a.size()) return INFINITY;
  double worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    worst = std::max(worst, std::hypot(a[i].X - b[3 * i], a[i].Y - b[3 * i + 1], a[i].Z - b[3 * i + 2]));
  return worst;
}

// A sphere of Radius with every vertex pushed along its normal by up to
// Noise times the radius.
inline void MakeNoisySphere(TSysModel& m, int levels, float radius, float noise) {
  meshfix::MakeSphere(m, levels);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> jitter(-noise, noise);
  for (TSysVertex* v : m.Vertices) v->SetPosition(VectorScale3f(v->Position(), radius * (1 + jitter(rng))));
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

// A unit cube of 12 facets, wound outwards.
inline std::vector<TSysVertex*> MakeCube(TSysModel& m) {
  std::vector<TSysVertex*> v;
  for (int i = 0; i < 8; ++i)
    v.push_back(
        m.AddVertex({static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1), static_cast<float>((i >> 2) & 1)}));
  const int q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& s : q) {
    m.AddFacet(v[s[0]], v[s[1]], v[s[2]]);
    m.AddFacet(v[s[0]], v[s[2]], v[s[3]]);
  }
  return v;
}

// A flat grid of N x N squares in the plane z = 0, two facets each, open.
inline std::vector<TSysVertex*> MakeGrid(TSysModel& m, int n, float step = 1.0f) {
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) v.push_back(m.AddVertex({i * step, j * step, 0}));
  auto at = [&](int i, int j) { return v[static_cast<size_t>(j * (n + 1) + i)]; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  return v;
}

// A closed torus of N x M squares, two facets each: every vertex has six
// neighbours.
inline void MakeTorus(TSysModel& m, int n, int k, float major = 3.0f, float minor = 1.0f) {
  std::vector<TSysVertex*> v;
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < n; ++i) {
      const double a = 2 * M_PI * i / n, b = 2 * M_PI * j / k;
      const double r = major + minor * std::cos(b);
      v.push_back(m.AddVertex({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)),
                               static_cast<float>(minor * std::sin(b))}));
    }
  auto at = [&](int i, int j) { return v[static_cast<size_t>(((j + k) % k) * n + (i + n) % n)]; };
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < n; ++i) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

// Admesh's volume of the model; NaN without admesh.
inline double AdmeshVolume(TSysModel& m) {
  const std::string r = meshopsfix::AdmeshReport(m);
  return r.empty() ? NAN : testsupport::AdmeshNumber(r, "Volume");
}

}  // namespace smoothfix
