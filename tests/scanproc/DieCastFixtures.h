#pragma once
// A dental cast as a height field over a plate, with one die (a tilted,
// lopsided stump, so that no motion slides it onto itself), and the die cut
// out of it as its own scan. Used by the die registration and merge tests.

#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

namespace dietest {

inline double CastHeight(double x, double z) {
  const double q = (x / 3.5) * (x / 3.5) + (z / 2.5) * (z / 2.5);
  return 7 * std::exp(-q * q) + 1.0 * std::exp(-((x - 1.5) * (x - 1.5) + (z - 1) * (z - 1)));
}

// A Step-spaced grid over [-Half, Half]^2 at the heights of Height, keeping
// only the vertices Keep(x, z, y) accepts and the facets among them; vertices
// left without a facet go too.
inline void MakeHeightField(TSysModel& m, const std::function<double(double, double)>& height,
                            const std::function<bool(double, double, double)>& keep, double half, double step) {
  const int n = static_cast<int>(std::lround(2 * half / step)) + 1;
  std::vector<TSysVertex*> v(static_cast<size_t>(n * n), nullptr);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double x = -half + i * step, z = -half + j * step, y = height(x, z);
      if (!keep(x, z, y)) continue;
      v[static_cast<size_t>(i * n + j)] =
          m.AddVertex({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    }
  auto at = [&](int i, int j) { return v[static_cast<size_t>(i * n + j)]; };
  for (int i = 0; i + 1 < n; ++i)
    for (int j = 0; j + 1 < n; ++j) {
      TSysVertex *a = at(i, j), *b = at(i + 1, j), *c = at(i + 1, j + 1), *d = at(i, j + 1);
      // Wound so that the normals point up (+y).
      if (a && c && b) m.AddFacet(a, c, b);
      if (a && d && c) m.AddFacet(a, d, c);
    }
  m.BuildVertexFacetLinks(true);
  std::vector<TSysVertex*> loose;
  for (TSysVertex* p : m.Vertices)
    if (FacetCountOf(p) == 0) loose.push_back(p);
  for (TSysVertex* p : loose) m.DeleteVertex(p, false);
  m.FreeVertexFacetLinks();
  m.RecalcNormals(nullptr, true, true);
}

// Step-spaced grid over [-Half, Half]^2; with DieOnly only the vertices
// above 0.5 and the facets among them.
inline void MakeCast(TSysModel& m, bool dieOnly, double half = 10, double step = 0.25) {
  MakeHeightField(
      m, CastHeight, [dieOnly](double, double, double y) { return !dieOnly || y > 0.5; }, half, step);
}

inline std::vector<TVector3f> Positions(TSysModel& m) {
  std::vector<TVector3f> p;
  for (TSysVertex* v : m.Vertices) p.push_back(v->Position());
  return p;
}

// Root-mean-square distance between the models' vertices, taken in order.
inline double RmsBetween(const std::vector<TVector3f>& a, const std::vector<TVector3f>& b) {
  double s = 0;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
    const TVector3f d = VectorSub3f(a[k], b[k]);
    s += VectorDot3f(d, d);
  }
  return a.empty() ? 0 : std::sqrt(s / static_cast<double>(a.size()));
}

inline void Move(TSysModel& m, const TMatrix4x4f& t) {
  m.TransformBy(t, true);
  m.RecalcNormals(nullptr, true, true);
}

}  // namespace dietest
