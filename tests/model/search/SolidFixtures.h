#pragma once
// Closed meshes with sharp edges for the closest-facet tests: an L-shaped
// prism (convex and reflex edges, convex and reflex corners) turned by an
// arbitrary rotation, and query points placed near its faces, edges and
// corners, inside and outside.

#include <cmath>
#include <random>
#include <vector>

#include "model/core/kuSysCoreUnit.h"

namespace solidfix {

struct TSolid {
  TSysModel Model;
  std::vector<TSysVertex*> V;
  TMatrix3x3d R;  // local to world
  double Scale = 10;

  TVector3f World(double x, double y, double z) const {
    const double p[3] = {x * Scale, y * Scale, z * Scale};
    TVector3f w;
    for (int r = 0; r < 3; ++r) w[r] = static_cast<float>(R[r][0] * p[0] + R[r][1] * p[1] + R[r][2] * p[2]);
    return w;
  }
};

// The L of (0,0) (4,0) (4,2) (2,2) (2,4) (0,4), z from 0 to 2, in units of
// Scale, each face split so that every facet's normal points outwards.
inline void MakeLPrism(TSolid& s) {
  const double a = 0.3, b = 0.7, c = 1.1;
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
               sc = std::sin(c);
  const TMatrix3x3d rx{{{1, 0, 0}, {0, ca, -sa}, {0, sa, ca}}}, ry{{{cb, 0, sb}, {0, 1, 0}, {-sb, 0, cb}}},
      rz{{{cc, -sc, 0}, {sc, cc, 0}, {0, 0, 1}}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double ryx = 0;
      for (int k = 0; k < 3; ++k) ryx += ry[i][k] * rx[k][j];
      s.R[i][j] = ryx;
    }
  TMatrix3x3d r = s.R;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += rz[i][k] * r[k][j];
      s.R[i][j] = v;
    }
  const double poly[6][2] = {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}};
  for (int z = 0; z < 2; ++z)
    for (const auto& p : poly) s.V.push_back(s.Model.AddVertex(s.World(p[0], p[1], 2.0 * z)));
  TSysModel& m = s.Model;
  auto bottom = [&](int i) { return s.V[size_t(i % 6)]; };
  auto top = [&](int i) { return s.V[size_t(6 + i % 6)]; };
  for (int k = 1; k < 5; ++k) {
    m.AddFacet(top(0), top(k), top(k + 1));
    m.AddFacet(bottom(0), bottom(k + 1), bottom(k));
  }
  for (int i = 0; i < 6; ++i) {
    m.AddFacet(bottom(i), bottom(i + 1), top(i + 1));
    m.AddFacet(bottom(i), top(i + 1), top(i));
  }
}

struct TQuery {
  TVector3f P;
  int Feature;  // 0 face, 1 corner, 2 edge: what the nearest feature is
  bool Inside;
};

// Points off the faces (away from their diagonals), in the wedges of the
// convex edges and of the reflex edge, in the octants of convex corners,
// inside near faces and inside at the reflex edge.
inline std::vector<TQuery> DesignedQueries(const TSolid& s) {
  std::vector<TQuery> q;
  auto add = [&](double x, double y, double z, int feature, bool inside) {
    q.push_back({s.World(x, y, z), feature, inside});
  };
  add(1.3, 0.6, 2.2, 0, false);   // above the top
  add(1.3, 0.6, 1.85, 0, true);   // below the top, inside
  add(3.2, 1.1, -0.3, 0, false);  // under the bottom
  add(0.7, 3.3, 0.2, 0, true);    // inside near the bottom
  add(4.25, 1.3, 0.7, 0, false);  // beside the face x = 4
  add(-0.2, 2.7, 1.2, 0, false);  // beside the face x = 0
  add(4.2, -0.3, 1.1, 2, false);  // convex edge x = 4, y = 0
  add(1.1, -0.2, 2.3, 2, false);  // convex edge y = 0, z = 2
  add(-0.25, 3.1, -0.15, 2, false);
  add(4.3, 2.2, 2.15, 1, false);  // convex corner (4, 2, 2)
  add(-0.1, -0.2, -0.3, 1, false);
  add(2.2, 4.3, 2.1, 1, false);
  add(1.8, 1.8, 1.1, 2, true);  // inside, at the reflex edge x = y = 2
  add(1.9, 1.75, 0.6, 2, true);
  add(2.3, 2.2, 1.0, 0, false);  // outside near the reflex edge: a face is nearer
  return q;
}

inline std::vector<TVector3f> RandomQueries(const TSolid& s, int n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-0.6, 4.6), uz(-0.6, 2.6);
  std::vector<TVector3f> q;
  for (int i = 0; i < n; ++i) q.push_back(s.World(u(rng), u(rng), uz(rng)));
  return q;
}

}  // namespace solidfix
