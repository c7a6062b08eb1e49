#pragma once
// The ear-channel tests' bodies: a solid tube swept along an arc in the xy
// plane, closed by flat caps at both ends. The arc starts at the origin
// heading +y and bends toward +x about the centre (R, 0, 0); the section is
// an ellipse with half axis A along the arc's normal (in the plane) and B
// along z.

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace extractchannelfix {

struct TTube {
  double R = 25;     // arc radius
  double Angle = 1;  // arc angle (radians)
  double A = 3;      // half axis in the arc's plane
  double B = 3;      // half axis along z
  double Spacing = 0.25;
  int Segments = 48;

  TVector3f Centre(double t) const { return {float(R * (1 - std::cos(t))), float(R * std::sin(t)), 0}; }
  TVector3f Tangent(double t) const { return {float(std::sin(t)), float(std::cos(t)), 0}; }
  // Toward the arc's centre.
  TVector3f Normal(double t) const { return {float(std::cos(t)), float(-std::sin(t)), 0}; }
  // The distance of P from the arc (as a full circle, which the tests stay
  // near).
  double DistanceFromArc(const TVector3f& P) const {
    const double rho = std::hypot(double(P.X) - R, double(P.Y));
    return std::hypot(rho - R, double(P.Z));
  }
};

inline double SignedVolume(const TSysModel& m) {
  double v = 0;
  for (const TSysFacet* f : m.Facets) {
    const TVector3f a = f->Vertex[0]->Position(), b = f->Vertex[1]->Position(), c = f->Vertex[2]->Position();
    v += double(VectorDot3f(a, VectorCross3f(b, c))) / 6;
  }
  return v;
}

inline std::unique_ptr<TSysModel> MakeTube(const TTube& t) {
  auto m = std::make_unique<TSysModel>();
  const int rings = std::max(2, int(std::ceil(t.R * t.Angle / t.Spacing)) + 1);
  std::vector<std::vector<TSysVertex*>> ring(static_cast<size_t>(rings));
  for (int i = 0; i < rings; ++i) {
    const double th = t.Angle * i / (rings - 1);
    const TVector3f c = t.Centre(th), n = t.Normal(th);
    for (int k = 0; k < t.Segments; ++k) {
      const double phi = 2 * M_PI * k / t.Segments;
      const TVector3f p = VectorAdd3f(
          c, VectorAdd3f(VectorScale3f(n, float(t.A * std::cos(phi))), TVector3f{0, 0, float(t.B * std::sin(phi))}));
      ring[size_t(i)].push_back(m->AddVertex(p));
    }
  }
  for (int i = 0; i + 1 < rings; ++i)
    for (int k = 0; k < t.Segments; ++k) {
      const size_t l = size_t((k + 1) % t.Segments), kk = size_t(k);
      m->AddFacet(ring[size_t(i)][kk], ring[size_t(i + 1)][kk], ring[size_t(i + 1)][l]);
      m->AddFacet(ring[size_t(i)][kk], ring[size_t(i + 1)][l], ring[size_t(i)][l]);
    }
  // Caps: a fan about each end's centre with two inner rings, so the cap
  // has facets of a size like the wall's.
  for (int end = 0; end < 2; ++end) {
    const int i = end == 0 ? 0 : rings - 1;
    const double th = end == 0 ? 0 : t.Angle;
    const TVector3f c = t.Centre(th), n = t.Normal(th);
    std::vector<TSysVertex*> mid;
    for (int k = 0; k < t.Segments; ++k) {
      const double phi = 2 * M_PI * k / t.Segments;
      mid.push_back(m->AddVertex(VectorAdd3f(c, VectorAdd3f(VectorScale3f(n, float(0.5 * t.A * std::cos(phi))),
                                                            TVector3f{0, 0, float(0.5 * t.B * std::sin(phi))}))));
    }
    TSysVertex* centre = m->AddVertex(c);
    for (int k = 0; k < t.Segments; ++k) {
      const size_t l = size_t((k + 1) % t.Segments), kk = size_t(k);
      if (end == 0) {
        m->AddFacet(ring[size_t(i)][kk], ring[size_t(i)][l], mid[l]);
        m->AddFacet(ring[size_t(i)][kk], mid[l], mid[kk]);
        m->AddFacet(mid[kk], mid[l], centre);
      } else {
        m->AddFacet(ring[size_t(i)][kk], mid[l], ring[size_t(i)][l]);
        m->AddFacet(ring[size_t(i)][kk], mid[kk], mid[l]);
        m->AddFacet(mid[kk], centre, mid[l]);
      }
    }
  }
  if (SignedVolume(*m) < 0) m->FlipNormals();
  m->BuildVertexFacetLinks(true);
  m->RecalcNormals(nullptr, true, true);
  return m;
}

}  // namespace extractchannelfix
