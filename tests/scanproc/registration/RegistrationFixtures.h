#pragma once
// Shared pieces of the registration tests: the scan-like torus of the
// benchmarks as a model (closed, or with a band cut away so that it has
// open borders), copies moved by a known rigid transform with optional
// noise, and the pose error of a registration result.

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "bench/ScanTorus.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

namespace regtest {

constexpr double kPi = 3.14159265358979323846;

// Around x Across quads of the bumpy torus; with Open the quads of the
// outermost band of rings are left out, which gives the mesh two borders.
inline void MakeTorus(TSysModel& m, int around, int across, bool open = false) {
  benchscan::TTriangles t = benchscan::MakeScanTorus(around, across);
  if (open) {
    std::vector<std::array<uint32_t, 3>> kept;
    for (size_t k = 0; k < t.Triangles.size(); ++k) {
      const int j = static_cast<int>((k / 2) % across);
      if (j < across / 8 || j > across - across / 8) continue;
      kept.push_back(t.Triangles[k]);
    }
    t.Triangles = kept;
  }
  benchscan::FillModel(m, t);
  if (open) {
    // Vertices of the cut band that no facet uses would be a point cloud inside a mesh.
    m.BuildVertexFacetLinks(true);
    std::vector<TSysVertex*> loose;
    for (TSysVertex* v : m.Vertices)
      if (FacetCountOf(v) == 0) loose.push_back(v);
    for (TSysVertex* v : loose) m.DeleteVertex(v, false);
    m.FreeVertexFacetLinks();
  }
  m.RecalcNormals(nullptr, true, true);
}

// A closed sphere of radius 20 with bulges of a few millimetres that repeat
// in no direction, as Rings x Segments quads with caps: every rigid motion
// changes its surface, where the torus can slide along its tube.
inline void MakeBumpySphere(TSysModel& m, int rings, int segments) {
  auto point = [](double theta, double phi) {
    const double r = 20 + 1.6 * std::sin(3 * theta + 0.4) * std::cos(2 * phi - 0.3) +
                     1.0 * std::sin(5 * phi + 1.1) * std::sin(2 * theta) + 0.6 * std::cos(7 * theta - 3 * phi);
    return TVector3f{static_cast<float>(r * std::sin(theta) * std::cos(phi)), static_cast<float>(r * std::cos(theta)),
                     static_cast<float>(r * std::sin(theta) * std::sin(phi))};
  };
  std::vector<TSysVertex*> v;
  TSysVertex* top = m.AddVertex(point(0, 0));
  for (int i = 1; i < rings; ++i)
    for (int j = 0; j < segments; ++j) v.push_back(m.AddVertex(point(kPi * i / rings, 2 * kPi * j / segments)));
  TSysVertex* bottom = m.AddVertex(point(kPi, 0));
  auto at = [&](int i, int j) { return v[size_t((i - 1) * segments + (j % segments))]; };
  for (int j = 0; j < segments; ++j) {
    m.AddFacet(top, at(1, j + 1), at(1, j));
    m.AddFacet(bottom, at(rings - 1, j), at(rings - 1, j + 1));
  }
  for (int i = 1; i + 1 < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      m.AddFacet(at(i, j), at(i, j + 1), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i + 1, j));
    }
  m.RecalcNormals(nullptr, true, true);
}

// Rotation by Degrees about the (normalised) axis, then the shift.
inline TMatrix4x4f RigidTransform(TVector3f axis, double degrees, const TVector3f& shift) {
  axis = VectorNormalize3f(axis);
  // The axis-angle builder turns by minus the angle.
  TMatrix4x4f m = AxisAngleMatrix4x4f(axis, static_cast<float>(-degrees * kPi / 180));
  m[0].W = shift.X;
  m[1].W = shift.Y;
  m[2].W = shift.Z;
  return m;
}

inline TMatrix4x4f RigidInverse(const TMatrix4x4f& m) {
  TMatrix4x4f r = IdentityMatrix4x4f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
  for (int i = 0; i < 3; ++i) r[i].W = -(r[i].X * m[0].W + r[i].Y * m[1].W + r[i].Z * m[2].W);
  return r;
}

// Moves every vertex by M and adds Gaussian noise of Sigma along each axis.
inline void MoveWithNoise(TSysModel& m, const TMatrix4x4f& M, double sigma, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, sigma > 0 ? sigma : 1.0);
  for (TSysVertex* v : m.Vertices) {
    TVector3f p = PointTransform4x4f(v->Position(), M);
    if (sigma > 0) {
      p.X += static_cast<float>(noise(rng));
      p.Y += static_cast<float>(noise(rng));
      p.Z += static_cast<float>(noise(rng));
    }
    v->SetPosition(p);
  }
  m.RecalcNormals(nullptr, true, true);
}

struct TPoseError {
  double Degrees;
  double Shift;
};

// How far Found is from Expected: the angle of Found * Expected^-1 and that
// product's translation (the test surfaces are centred on the origin).
inline TPoseError PoseError(const TMatrix4x4f& found, const TMatrix4x4f& expected) {
  const TMatrix4x4f d = MatrixMultiply4x4f(found, RigidInverse(expected));
  // atan2 of the skew part's length and the cosine: acos alone cannot
  // resolve small angles in single precision.
  const double c = (double(d[0].X) + d[1].Y + d[2].Z - 1) / 2;
  const double sx = double(d[2].Y) - d[1].Z, sy = double(d[0].Z) - d[2].X, sz = double(d[1].X) - d[0].Y;
  const double s = std::sqrt(sx * sx + sy * sy + sz * sz) / 2;
  return {std::atan2(s, c) * 180 / kPi,
          std::sqrt(double(d[0].W) * d[0].W + double(d[1].W) * d[1].W + double(d[2].W) * d[2].W)};
}

struct TPoseCase {
  TVector3f Axis;
  double Degrees;
  TVector3f Shift;
};

// Rotations up to 20 degrees, shifts up to 5 mm. Not about the torus axis:
// its bumps repeat every 51 degrees around it.
inline constexpr TPoseCase kPoseCases[] = {
    {{1, 0, 0}, 5, {1, 0, 0}},
    {{0, 1, 1}, 10, {0, 2, -1}},
    {{2, 1, -1}, 15, {0, 0, 5}},
    {{1, 1, 0}, 20, {3, -4, 0}},
};

// Tolerances of the recovered pose: noise-free, and with 0.02 mm noise.
inline double DegreeTolerance(double noise) { return noise > 0 ? 0.2 : 0.05; }
inline double ShiftTolerance(double noise) { return noise > 0 ? 0.03 : 0.01; }

}  // namespace regtest
