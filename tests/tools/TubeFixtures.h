#pragma once
// Closed tubes swept along a curve for the centre-line, section and fillet
// tests: rings of points around the curve (a circle or an ellipse whose
// radii may change along it), capped at both ends by half-ellipsoids, facets
// wound outwards.

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace tubefix {

struct TTube {
  // The centre curve by arc length from 0 to Length.
  std::function<TVector3f(double)> Centre;
  double Length = 40;
  // The section's radii along the frame's first and second axis.
  std::function<double(double)> RadiusA = [](double) { return 3.0; };
  std::function<double(double)> RadiusB = [](double) { return 3.0; };
  int Around = 64;
  double Spacing = 0.5;
  // The frame's first axis at the start (made perpendicular to the curve).
  TVector3f FirstAxis{1, 0, 0};
};

inline TVector3f Tangent(const TTube& t, double s) {
  const double h = 1e-3;
  return VectorNormalize3f(VectorSub3f(t.Centre(std::min(s + h, t.Length)), t.Centre(std::max(s - h, 0.0))));
}

inline void MakeTube(TSysModel& m, const TTube& t) {
  const int body = std::max(2, int(std::ceil(t.Length / t.Spacing)) + 1);
  struct TRing {
    TVector3f C, U, V;
    double A, B;
  };
  std::vector<TRing> rings;
  TVector3f u = t.FirstAxis;
  for (int i = 0; i < body; ++i) {
    const double s = t.Length * i / (body - 1);
    const TVector3f T = Tangent(t, s);
    u = VectorNormalize3f(VectorSub3f(u, VectorScale3f(T, VectorDot3f(u, T))));
    rings.push_back({t.Centre(s), u, VectorCross3f(T, u), t.RadiusA(s), t.RadiusB(s)});
  }
  // Half-ellipsoid caps, their depth the mean section radius.
  const auto cap = [&](const TRing& r, const TVector3f& out, std::vector<TRing>& into, TVector3f& pole) {
    const double depth = (r.A + r.B) / 2;
    const int steps = std::max(3, int(std::lround(std::numbers::pi / 2 * depth / t.Spacing)));
    for (int k = 1; k < steps; ++k) {
      const double a = std::numbers::pi / 2 * k / steps;
      into.push_back({VectorAdd3f(r.C, VectorScale3f(out, float(depth * std::sin(a)))), r.U, r.V, r.A * std::cos(a),
                      r.B * std::cos(a)});
    }
    pole = VectorAdd3f(r.C, VectorScale3f(out, float(depth)));
  };
  std::vector<TRing> front, back;
  TVector3f startPole, endPole;
  cap(rings.front(), VectorScale3f(Tangent(t, 0), -1), front, startPole);
  cap(rings.back(), Tangent(t, t.Length), back, endPole);
  std::vector<TRing> all(front.rbegin(), front.rend());
  all.insert(all.end(), rings.begin(), rings.end());
  all.insert(all.end(), back.begin(), back.end());
  std::vector<std::vector<TSysVertex*>> v(all.size());
  for (size_t r = 0; r < all.size(); ++r)
    for (int i = 0; i < t.Around; ++i) {
      const double a = 2 * std::numbers::pi * i / t.Around;
      const TVector3f p = VectorAdd3f(all[r].C, VectorAdd3f(VectorScale3f(all[r].U, float(all[r].A * std::cos(a))),
                                                            VectorScale3f(all[r].V, float(all[r].B * std::sin(a)))));
      v[r].push_back(m.AddVertex(p));
    }
  TSysVertex* p0 = m.AddVertex(startPole);
  TSysVertex* p1 = m.AddVertex(endPole);
  const size_t n = size_t(t.Around);
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    m.AddFacet(p0, v.front()[j], v.front()[i]);
    for (size_t r = 0; r + 1 < v.size(); ++r) {
      m.AddFacet(v[r][i], v[r][j], v[r + 1][j]);
      m.AddFacet(v[r][i], v[r + 1][j], v[r + 1][i]);
    }
    m.AddFacet(p1, v.back()[i], v.back()[j]);
  }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

// A straight tube along -y from y = 0, its start cap's pole at y = R.
inline TTube Straight(double Length, double R) {
  TTube t;
  t.Length = Length;
  t.Centre = [](double s) { return TVector3f{0, float(-s), 0}; };
  t.RadiusA = t.RadiusB = [R](double) { return R; };
  return t;
}

// A tube along an arc of the circle of radius Bend about the z axis in the
// x-y plane, from angle 0 through Angle (radians).
inline TTube Bent(double Bend, double Angle, double R) {
  TTube t;
  t.Length = Bend * Angle;
  t.Centre = [Bend](double s) {
    return TVector3f{float(Bend * std::cos(s / Bend)), float(Bend * std::sin(s / Bend)), 0};
  };
  t.RadiusA = t.RadiusB = [R](double) { return R; };
  t.FirstAxis = {0, 0, 1};
  return t;
}

// The distance from P to the segment from A to B.
inline double DistanceToSegment(const TVector3f& p, const TVector3f& a, const TVector3f& b) {
  const TVector3f ab = VectorSub3f(b, a);
  const double l = VectorDot3f(ab, ab);
  const double t = l > 0 ? std::clamp(double(VectorDot3f(VectorSub3f(p, a), ab)) / l, 0.0, 1.0) : 0.0;
  return VectorDistance3f(p, VectorAdd3f(a, VectorScale3f(ab, float(t))));
}

}  // namespace tubefix
