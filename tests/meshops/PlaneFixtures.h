#pragma once
// Point clouds and meshes with planar parts for the plane-extraction,
// reduction and noise tests: a scanned box (six faces, noise along the
// normals, stray points around it), square patches of points, a height-field
// grid mesh, and the planes of a box to compare fitted planes with.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "model/core/kuSysCoreUnit.h"

namespace planefix {

// A plane n . p = d with unit n.
struct TTruePlane {
  TVector3f N;
  double D;
};

// Points on the six faces of the box [0, Size.X] x [0, Size.Y] x [0,
// Size.Z], Density per unit area, moved along the face normal by Gaussian
// noise of Sigma, and Outliers points uniform in the box grown by 2.
inline void MakeBoxScan(TSysModel& m, TVector3f size, double density, double sigma, int outliers, uint32_t seed = 11) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0, sigma);
  const double s[3] = {size.X, size.Y, size.Z};
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      const int n = static_cast<int>(std::lround(s[u] * s[v] * density));
      std::uniform_real_distribution<double> du(0, s[u]), dv(0, s[v]);
      for (int k = 0; k < n; ++k) {
        double p[3];
        p[axis] = side * s[axis] + noise(rng);
        p[u] = du(rng);
        p[v] = dv(rng);
        m.AddVertex({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
      }
    }
  std::uniform_real_distribution<double> ox(-2, s[0] + 2), oy(-2, s[1] + 2), oz(-2, s[2] + 2);
  for (int k = 0; k < outliers; ++k)
    m.AddVertex({static_cast<float>(ox(rng)), static_cast<float>(oy(rng)), static_cast<float>(oz(rng))});
}

inline std::vector<TTruePlane> BoxPlanes(TVector3f size) {
  return {{{1, 0, 0}, 0},      {{1, 0, 0}, size.X}, {{0, 1, 0}, 0},
          {{0, 1, 0}, size.Y}, {{0, 0, 1}, 0},      {{0, 0, 1}, size.Z}};
}

// The angle in degrees between the plane (Point, Normal) and the true plane
// closest to it, and the offset between them along that plane's normal.
inline void MatchPlane(const TVector3f& point, const TVector3f& normal, const std::vector<TTruePlane>& truth,
                       double& angle, double& offset) {
  angle = 180;
  offset = 1e9;
  for (const TTruePlane& t : truth) {
    const double c = std::fabs(double{normal.X} * t.N.X + double{normal.Y} * t.N.Y + double{normal.Z} * t.N.Z);
    const double a = std::acos(std::min(1.0, c)) * 180 / M_PI;
    const double o = std::fabs(double{point.X} * t.N.X + double{point.Y} * t.N.Y + double{point.Z} * t.N.Z - t.D);
    if (a < 5 && o < offset) angle = a, offset = o;
  }
}

// A regular square patch of points in the plane through Origin spanned by U
// and V, N x N points Step apart.
inline void MakePatch(TSysModel& m, TVector3f origin, TVector3f u, TVector3f v, int n, float step) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      m.AddVertex({origin.X + step * (i * u.X + j * v.X), origin.Y + step * (i * u.Y + j * v.Y),
                   origin.Z + step * (i * u.Z + j * v.Z)});
}

// A floor z = 0 of N x N points and a wall x = 0 of N - 1 rows above it
// (from z = Step), Step apart: two perpendicular patches meeting along the
// y axis.
inline void MakeFloorAndWall(TSysModel& m, int n, float step) {
  MakePatch(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, n, step);
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < n; ++j) m.AddVertex({0, step * j, step * i});
}

// The grid mesh z = Height(x, y) over N x N vertices Step apart from the
// origin, two facets per cell, facing +z.
inline void MakeGridMesh(TSysModel& m, int n, float step, const std::function<float(float, float)>& height) {
  std::vector<TSysVertex*> v;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) v.push_back(m.AddVertex({i * step, j * step, height(i * step, j * step)}));
  for (int i = 0; i + 1 < n; ++i)
    for (int j = 0; j + 1 < n; ++j) {
      TSysVertex* a = v[size_t(i * n + j)];
      TSysVertex* b = v[size_t((i + 1) * n + j)];
      TSysVertex* c = v[size_t((i + 1) * n + j + 1)];
      TSysVertex* d = v[size_t(i * n + j + 1)];
      m.AddFacet(a, b, c);
      m.AddFacet(a, c, d);
    }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

}  // namespace planefix
