#pragma once
// Scan-like meshes for the tests of the mesh operations the operation forms
// run, and the outside measures their results are checked with: a bumpy
// sphere of any facet count, a noisy sphere with its true radius, a flat
// grid to plant faults in, and numpy's RMS distance of the vertices to the
// true sphere.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace opfix {

// A sphere of Segments x (Rings - 1) x 2 facets (poles as fans) with the
// bumps and jitter of a scanned impression; closed.
inline void MakeScanSphere(TSysModel& m, int segments, int rings, float radius = 10.0f) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> jitter(-0.002f, 0.002f);
  auto at = [&](float theta, float phi) {
    const TVector3f d{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
    const float r =
        radius * (1 + 0.06f * std::sin(5 * d.X) * std::cos(4 * d.Y) + 0.02f * std::sin(9 * d.Z) + jitter(rng));
    return m.AddVertex({d.X * r, d.Y * r, d.Z * r});
  };
  const float pi = 3.14159265358979f;
  TSysVertex* north = at(0, 0);
  std::vector<std::vector<TSysVertex*>> ring;
  for (int i = 1; i < rings; ++i) {
    ring.emplace_back();
    for (int j = 0; j < segments; ++j) ring.back().push_back(at(pi * i / rings, 2 * pi * j / segments));
  }
  TSysVertex* south = at(pi, 0);
  for (int j = 0; j < segments; ++j) m.AddFacet(north, ring[0][j], ring[0][(j + 1) % segments]);
  for (size_t i = 0; i + 1 < ring.size(); ++i)
    for (int j = 0; j < segments; ++j) {
      const int k = (j + 1) % segments;
      m.AddFacet(ring[i][j], ring[i + 1][j], ring[i + 1][k]);
      m.AddFacet(ring[i][j], ring[i + 1][k], ring[i][k]);
    }
  for (int j = 0; j < segments; ++j) m.AddFacet(ring.back()[j], south, ring.back()[(j + 1) % segments]);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

// A sphere of radius Radius at the origin whose vertices are moved along
// their directions by uniform noise up to Noise.
inline void MakeNoisySphere(TSysModel& m, int segments, int rings, float radius, float noise) {
  MakeScanSphere(m, segments, rings, radius);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> offset(-noise, noise);
  for (TSysVertex* v : m.Vertices) {
    const TVector3f p = v->Position();
    const float length = std::sqrt(p.X * p.X + p.Y * p.Y + p.Z * p.Z);
    const float r = radius + offset(rng);
    v->SetPosition({p.X / length * r, p.Y / length * r, p.Z / length * r});
  }
  m.RecalcNormals(nullptr, true, true);
}

// numpy's root mean square of |p| - Radius over the vertices; -1 when numpy
// gave no answer.
inline double NumpyRmsToSphere(TSysModel& m, double radius) {
  TTempDir dir;
  const std::string points = dir.File("points.txt");
  {
    std::ofstream out(points);
    out.precision(9);
    for (TSysVertex* v : m.Vertices) out << v->X << ' ' << v->Y << ' ' << v->Z << '\n';
  }
  std::istringstream answer(
      testsupport::RunCommand("/usr/bin/python3 -c 'import sys, numpy as np; p = np.loadtxt(sys.argv[1]); "
                              "print(np.sqrt(np.mean((np.linalg.norm(p, axis=1) - " +
                              std::to_string(radius) + ") ** 2)))' '" + points + "'"));
  double rms = -1;
  answer >> rms;
  return rms;
}

// A flat grid of unit cells in z = 0 over the given column and row
// positions, facets facing +z; the vertex of column i and row j is
// j * columns + i.
inline std::vector<TSysVertex*> Grid(TSysModel& m, const std::vector<float>& xs, const std::vector<float>& ys) {
  std::vector<TSysVertex*> v;
  for (float y : ys)
    for (float x : xs) v.push_back(m.AddVertex({x, y, 0}));
  const size_t n = xs.size();
  for (size_t j = 0; j + 1 < ys.size(); ++j)
    for (size_t i = 0; i + 1 < n; ++i) {
      m.AddFacet(v[j * n + i], v[j * n + i + 1], v[(j + 1) * n + i + 1]);
      m.AddFacet(v[j * n + i], v[(j + 1) * n + i + 1], v[(j + 1) * n + i]);
    }
  return v;
}

inline std::vector<TSysVertex*> Grid(TSysModel& m, int cells) {
  std::vector<float> at;
  for (int i = 0; i <= cells; ++i) at.push_back(static_cast<float>(i));
  return Grid(m, at, at);
}

}  // namespace opfix
