#pragma once
// Closed and open meshes for the plane-section tests, built so that planes
// can run exactly through rings of their vertices: a sphere of latitude
// rings, a torus, a capped cylinder and an open tube; and the measures the
// tests take of the sections and curves they get.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace sectionfix {

constexpr double kPi = 3.14159265358979323846;

// Rings x Segments grid of points P(i, j), i = 0 .. Rings - 1 along, j
// around (wrapping), joined into consistently wound facets; with WrapRings
// the last ring joins the first as well. Caps close the first and the last
// ring to a pole each when given.
inline void MakeRingMesh(TSysModel& m, int rings, int segments, const std::function<TVector3f(int, int)>& at,
                         const TVector3f* firstPole = nullptr, const TVector3f* lastPole = nullptr,
                         bool wrapRings = false) {
  std::vector<std::vector<TSysVertex*>> v(static_cast<size_t>(rings));
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) v[size_t(i)].push_back(m.AddVertex(at(i, j)));
  auto p = [&](int i, int j) { return v[size_t(i % rings)][size_t(j % segments)]; };
  for (int i = 0; i + 1 < rings + (wrapRings ? 1 : 0); ++i)
    for (int j = 0; j < segments; ++j) {
      m.AddFacet(p(i, j), p(i + 1, j), p(i + 1, j + 1));
      m.AddFacet(p(i, j), p(i + 1, j + 1), p(i, j + 1));
    }
  if (firstPole) {
    TSysVertex* pole = m.AddVertex(*firstPole);
    for (int j = 0; j < segments; ++j) m.AddFacet(pole, p(0, j), p(0, j + 1));
  }
  if (lastPole) {
    TSysVertex* pole = m.AddVertex(*lastPole);
    for (int j = 0; j < segments; ++j) m.AddFacet(pole, p(rings - 1, j + 1), p(rings - 1, j));
  }
}

// A sphere about the origin: Rings latitude rings between the poles on the
// z axis (ring i at z = R cos(pi (i + 1) / (Rings + 1))).
inline void MakeSphere(TSysModel& m, float radius, int rings, int segments) {
  const TVector3f top{0, 0, radius}, bottom{0, 0, -radius};
  MakeRingMesh(
      m, rings, segments,
      [&](int i, int j) {
        const double th = kPi * (i + 1) / (rings + 1), ph = 2 * kPi * j / segments;
        return TVector3f{float(radius * std::sin(th) * std::cos(ph)), float(radius * std::sin(th) * std::sin(ph)),
                         float(radius * std::cos(th))};
      },
      &top, &bottom);
}

// A torus about the z axis, tube radius r around the circle of radius R.
inline void MakeTorus(TSysModel& m, float bigR, float r, int around, int across) {
  MakeRingMesh(
      m, around, across,
      [&](int i, int j) {
        const double u = 2 * kPi * i / around, w = 2 * kPi * j / across;
        const double c = bigR + r * std::cos(w);
        return TVector3f{float(c * std::cos(u)), float(c * std::sin(u)), float(r * std::sin(w))};
      },
      nullptr, nullptr, /*wrapRings=*/true);
}

// A cylinder about the z axis from z = 0 to Height in Rings - 1 bands;
// closed by two flat caps when Capped, an open tube otherwise.
inline void MakeCylinder(TSysModel& m, float radius, float height, int rings, int segments, bool capped) {
  const TVector3f bottom{0, 0, 0}, top{0, 0, height};
  MakeRingMesh(
      m, rings, segments,
      [&](int i, int j) {
        const double ph = 2 * kPi * j / segments;
        return TVector3f{float(radius * std::cos(ph)), float(radius * std::sin(ph)), height * i / (rings - 1)};
      },
      capped ? &bottom : nullptr, capped ? &top : nullptr);
}

// The length of a closed slice, its closing side included.
inline double SlicePerimeter(const TvoSlice& slice) {
  double length = 0;
  for (const TvoSliceVertex* v : slice)
    length += VectorDistance3f(v->Position, (v->Next ? v->Next : slice.First)->Position);
  return length;
}

// The length of an open curve, point to point.
inline double CurveLength(const TSysSpline& s) {
  double length = 0;
  for (const TSysVertex* v = s.FirstPoint; v && v->Next; v = v->Next)
    length += std::sqrt(double(VectorSqrDistance3f(v->Position(), v->Next->Position())));
  return length;
}

inline void ExpectEnds(const TSysSpline& s, const TVector3f& a, const TVector3f& b) {
  EXPECT_LT(VectorDistance3f(s.FirstPoint->Position(), a), 1e-4);
  EXPECT_LT(VectorDistance3f(s.LastPoint->Position(), b), 1e-4);
}

}  // namespace sectionfix
