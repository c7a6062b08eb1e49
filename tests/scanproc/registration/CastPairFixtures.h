#pragma once
// A dental cast pair as the cast auto-registration sees it: each cast is a
// plinth (a prism over a convex outline in the XZ plane, Y up) made of
// separate sheets, one per face, so that every vertex's first facet lies on
// its own face. The upper cast in its true place stands on the lower one; its
// scan is that place moved by a small placement error and flipped upside
// down as the scanner holds it.

#include <cmath>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace casttest {

struct TPoint2 {
  float X, Z;
};

// Outline corners in order; the wall normals are turned away from their
// centroid, the caps face up and down.
inline void AddPrism(TSysModel& m, const std::vector<TPoint2>& outline, float y0, float y1, float step,
                     bool caps = true) {
  TPoint2 c{0, 0};
  for (const TPoint2& p : outline) c = {c.X + p.X / outline.size(), c.Z + p.Z / outline.size()};
  const int nv = std::max(1, static_cast<int>(std::lround((y1 - y0) / step)));
  for (size_t k = 0; k < outline.size(); ++k) {
    const TPoint2 a = outline[k], b = outline[(k + 1) % outline.size()];
    const float dx = b.X - a.X, dz = b.Z - a.Z;
    const int nu = std::max(1, static_cast<int>(std::lround(std::hypot(dx, dz) / step)));
    // (-dz, dx) is the normal of the winding below.
    const bool flip = -dz * ((a.X + b.X) / 2 - c.X) + dx * ((a.Z + b.Z) / 2 - c.Z) < 0;
    std::vector<TSysVertex*> g;
    for (int i = 0; i <= nu; ++i)
      for (int j = 0; j <= nv; ++j)
        g.push_back(m.AddVertex({a.X + dx * i / nu, y0 + (y1 - y0) * j / nv, a.Z + dz * i / nu}));
    auto at = [&](int i, int j) { return g[static_cast<size_t>(i * (nv + 1) + j)]; };
    for (int i = 0; i < nu; ++i)
      for (int j = 0; j < nv; ++j) {
        if (!flip) {
          m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
          m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        } else {
          m.AddFacet(at(i, j), at(i + 1, j + 1), at(i + 1, j));
          m.AddFacet(at(i, j), at(i, j + 1), at(i + 1, j + 1));
        }
      }
  }
  if (!caps) return;
  for (float y : {y0, y1}) {
    TSysVertex* centre = m.AddVertex({c.X, y, c.Z});
    std::vector<TSysVertex*> ring;
    for (const TPoint2& p : outline) ring.push_back(m.AddVertex({p.X, y, p.Z}));
    for (size_t k = 0; k < ring.size(); ++k) {
      TSysVertex *p = ring[k], *q = ring[(k + 1) % ring.size()];
      // (P - C) x (Q - C) has the Y component below; the top faces up.
      const float ny = (p->Z - c.Z) * (q->X - c.X) - (p->X - c.X) * (q->Z - c.Z);
      if ((ny > 0) == (y == y1))
        m.AddFacet(centre, p, q);
      else
        m.AddFacet(centre, q, p);
    }
  }
}

// Back face at X = 20 (normal +X), a bevelled side face with normal
// (0.6, 0, 0.8) beside it.
inline const std::vector<TPoint2> kBevelled{{20, -14}, {20, 14}, {12, 20}, {-20, 20}, {-20, -14}};
// The bevel (normal (0.6, 0, 0.8)) has more candidate points than the back.
inline const std::vector<TPoint2> kLargeBevel{{20, -14}, {20, 6}, {4, 18}, {-20, 18}, {-20, -14}};
// Two faces 42 degrees either side of +X, the longer one the back.
inline const std::vector<TPoint2> kWedge{{1.3f, 1.2f}, {20, 22}, {4.0f, 39.8f}, {-20, 39.8f}, {-20, 1.2f}};
// No side face: a plain box.
inline const std::vector<TPoint2> kBox{{20, -14}, {20, 20}, {-20, 20}, {-20, -14}};

// The scanner's flip of the upper cast: X and Y negated, then 120 up; its
// own inverse.
inline TMatrix4x4f Flip() {
  TMatrix4x4f f = IdentityMatrix4x4f;
  f[0].X = -1;
  f[1].Y = -1;
  f[1].W = 120;
  return f;
}

struct TCastPair {
  TSysModel Lower, UpperTruth, UpperScan;
  // The lower cast from 0 to 10, the upper one on it from 10 to 20; the scan
  // of the upper cast is Flip * Error * truth.
  TCastPair(const std::vector<TPoint2>& lower, const std::vector<TPoint2>& upper, const TMatrix4x4f& error,
            float step = 0.5f) {
    AddPrism(Lower, lower, 0, 10, step);
    AddPrism(UpperTruth, upper, 10, 20, step);
    Lower.RecalcNormals(nullptr, true, true);
    UpperTruth.RecalcNormals(nullptr, true, true);
    UpperScan.Assign(UpperTruth);
    UpperScan.TransformBy(MatrixMultiply4x4f(Flip(), error), true);
    UpperScan.RecalcNormals(nullptr, true, true);
  }
};

inline double MaxDeviation(const std::vector<TVector3f>& a, const std::vector<TVector3f>& b) {
  double d = a.size() == b.size() ? 0 : 1e30;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k) d = std::max<double>(d, VectorDistance3f(a[k], b[k]));
  return d;
}

}  // namespace casttest
