#pragma once
// The shared synthetic shoe last of the last tests: a closed body in model
// units (a shoe-size-40 last, 54 units from heel to toe, heel at the smaller
// X, Y up, width along Z, the inner side z > 0 a little fuller than the
// outer one and the toe turned inwards), built from closed cross-sections
// along X, with its named curves as splines on the surface: inFeathCrv and
// outFeathCrv (the feather edge's halves, heel end to toe end), centreCrv
// (the top centre line from the toe back over the instep), heelCrv (up the
// back of the heel), inTopCrv, outTopCrv and topCrv (the rim at
// kLastTopRimHeight round the top of the leg) and opticalCentreCrv (the
// bottom centre line). Options: a flat top part bounded by topCrv, a second
// toe shape, and point clouds of the surface (whole, or the side z >= 0 open
// along the centre plane, with optional noise).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace lastfix {

// Takes the model's curves of that name out and frees them (the list's
// RemoveByName leaves them to the caller).
inline void DropCurve(TSysModel& Model, const std::string& Name) {
  std::vector<TSysSpline*> gone;
  for (TSysSpline* s : *Model.Splines)
    if (s->Name == Name) gone.push_back(s);
  Model.Splines->RemoveByName(Name);
  for (TSysSpline* s : gone) delete s;
}

constexpr float kLastLength = 54.0f;
constexpr float kLastShoeSize = 40.0f;
constexpr float kLastTopRimHeight = 17.5f;
// Stations along X (without the two end points) and points round a section.
constexpr int kStations = 72;
constexpr int kAround = 48;
// Positions round a section: 0 the inner side (z > 0), a quarter the top, a
// half the outer side, three quarters the bottom.
constexpr int kTopColumn = kAround / 4;
constexpr int kBottomColumn = 3 * kAround / 4;
constexpr int kInFeatherColumn = kBottomColumn + kAround / 6;
constexpr int kOutFeatherColumn = kBottomColumn - kAround / 6;

struct TLastOptions {
  // The surface above kLastTopRimHeight is cut flat (the top of the leg).
  bool FlatTop = false;
  // 0: a pointed toe; 1: a rounder, fuller toe (for combining two lasts).
  int ToeShape = 0;
  // Every point scaled by this about the origin (grading tests).
  float Scale = 1.0f;
};

namespace detail {

inline double SmoothStep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

inline double SignedPower(double t, double e) { return t < 0 ? -std::pow(-t, e) : std::pow(t, e); }

// The section's outline and the point it shrinks towards at the ends.
struct TProfile {
  double Bottom, Top, HalfWidthIn, HalfWidthOut, CentreZ, Envelope;
};

inline TProfile ProfileAt(double s, const TLastOptions& o) {
  TProfile p;
  p.Bottom = s < 0.68 ? 3.2 * std::pow(1 - s / 0.68, 2) : 1.2 * std::pow((s - 0.68) / 0.32, 2);
  p.Top = 5.0 + 14.0 * (1 - SmoothStep((s - 0.25) / 0.5));
  const double toeFullness = o.ToeShape == 1 ? 0.45 : 0.3;
  const double w = 6.2 + 3.4 * std::exp(-std::pow((s - 0.68) / toeFullness, 2));
  p.HalfWidthIn = 1.05 * w;
  p.HalfWidthOut = 0.97 * w;
  p.CentreZ = (o.ToeShape == 1 ? 0.4 : 0.8) * s * s;
  const double toeExponent = o.ToeShape == 1 ? 3.5 : 2.2;
  p.Envelope = s < 0.5 ? std::pow(1 - std::pow((0.5 - s) / 0.5, 4), 0.25)
                       : std::pow(std::max(0.0, 1 - std::pow((s - 0.5) / 0.5, toeExponent)), 1 / toeExponent);
  return p;
}

// The point a section shrinks towards: a quarter of the way up.
inline TVector3d PivotAt(double s, const TLastOptions& o) {
  const TProfile p = ProfileAt(s, o);
  return {s * kLastLength, p.Bottom + 0.25 * (p.Top - p.Bottom), p.CentreZ};
}

inline TVector3d SurfacePoint(double s, double theta, const TLastOptions& o) {
  const TProfile p = ProfileAt(s, o);
  const double c = std::cos(theta), sn = std::sin(theta);
  const double centre = 0.5 * (p.Bottom + p.Top), half = 0.5 * (p.Top - p.Bottom);
  // Narrower towards the top of the leg.
  const double narrowing = 1 - 0.25 * std::max(0.0, sn) * (1 - s);
  const double y = centre + half * SignedPower(sn, 0.8);
  const double z = p.CentreZ + (c >= 0 ? p.HalfWidthIn : p.HalfWidthOut) * narrowing * SignedPower(c, 0.8);
  const TVector3d pivot = PivotAt(s, o);
  return {s * kLastLength, pivot.Y + p.Envelope * (y - pivot.Y), pivot.Z + p.Envelope * (z - pivot.Z)};
}

// Station parameters, closer together towards the ends.
inline double StationParameter(int i) { return (1 - std::cos(M_PI * (i + 1) / (kStations + 1))) / 2; }

inline TVector3f ToFloat(const TVector3d& v, float scale) {
  return {float(v.X * scale), float(v.Y * scale), float(v.Z * scale)};
}

inline TSysSpline* AddCurve(TSysModel& m, const char* name, const std::vector<TVector3f>& points, bool closed) {
  auto* s = new TSysSpline();
  s->Name = name;
  for (const TVector3f& p : points) s->AddPoint(p);
  s->SetClosed(closed);
  m.Splines->Add(s);
  return s;
}

// Where the ring's polygon first reaches the rim height walking from the
// top towards the side Step points to; false when the ring stays below.
inline bool RimCrossing(const std::vector<TVector3f>& ring, int step, float height, TVector3f& x) {
  if (ring[kTopColumn].Y < height) return false;
  for (int k = 0; k < kAround / 4; ++k) {
    const TVector3f& a = ring[size_t((kTopColumn + step * k + kAround) % kAround)];
    const TVector3f& b = ring[size_t((kTopColumn + step * (k + 1) + kAround) % kAround)];
    if (a.Y >= height && b.Y < height) {
      const float t = (a.Y - height) / (a.Y - b.Y);
      x = VectorAdd3f(a, VectorScale3f(VectorSub3f(b, a), t));
      x.Y = height;
      return true;
    }
  }
  return false;
}

}  // namespace detail

// The last's surface points: ring by ring, then the heel and toe points.
inline std::vector<std::vector<TVector3f>> LastRings(const TLastOptions& o = {}) {
  std::vector<std::vector<TVector3f>> rings(kStations, std::vector<TVector3f>(kAround));
  const float rim = kLastTopRimHeight * o.Scale;
  for (int i = 0; i < kStations; ++i)
    for (int j = 0; j < kAround; ++j) {
      TVector3f p =
          detail::ToFloat(detail::SurfacePoint(detail::StationParameter(i), 2 * M_PI * j / kAround, o), o.Scale);
      if (o.FlatTop) p.Y = std::min(p.Y, rim);
      rings[size_t(i)][size_t(j)] = p;
    }
  return rings;
}

// The closed last with its named curves; the model is cleared first.
inline void MakeLast(TSysModel& m, const TLastOptions& o = {}) {
  m.Clear();
  const auto rings = LastRings(o);
  const TVector3f heel = detail::ToFloat(detail::PivotAt(0, o), o.Scale);
  const TVector3f toe = detail::ToFloat(detail::PivotAt(1, o), o.Scale);
  std::vector<std::vector<TSysVertex*>> v(kStations, std::vector<TSysVertex*>(kAround));
  TSysVertex* heelVertex = m.AddVertex(heel);
  for (int i = 0; i < kStations; ++i)
    for (int j = 0; j < kAround; ++j) v[size_t(i)][size_t(j)] = m.AddVertex(rings[size_t(i)][size_t(j)]);
  TSysVertex* toeVertex = m.AddVertex(toe);
  for (int j = 0; j < kAround; ++j) {
    const size_t a = size_t(j), b = size_t((j + 1) % kAround);
    m.AddFacet(heelVertex, v[0][a], v[0][b]);
    for (int i = 0; i + 1 < kStations; ++i) {
      const std::vector<TSysVertex*>& r = v[size_t(i)];
      const std::vector<TSysVertex*>& n = v[size_t(i + 1)];
      m.AddFacet(r[a], n[a], n[b]);
      m.AddFacet(r[a], n[b], r[b]);
    }
    m.AddFacet(toeVertex, v[kStations - 1][b], v[kStations - 1][a]);
  }
  m.RecalcNormals(nullptr, true, true);

  auto column = [&](int j, int from, int to) {
    std::vector<TVector3f> c;
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
      c.push_back(rings[size_t(i)][size_t(j)]);
    return c;
  };
  auto feather = [&](int j) {
    std::vector<TVector3f> c{heel};
    for (const TVector3f& p : column(j, 0, kStations - 1)) c.push_back(p);
    c.push_back(toe);
    return c;
  };
  detail::AddCurve(m, "inFeathCrv", feather(kInFeatherColumn), false);
  detail::AddCurve(m, "outFeathCrv", feather(kOutFeatherColumn), false);
  detail::AddCurve(m, "opticalCentreCrv", feather(kBottomColumn), false);
  // From the toe back over the instep to the front of the leg.
  std::vector<TVector3f> centre{toe};
  for (const TVector3f& p : column(kTopColumn, kStations - 1, kStations / 5)) centre.push_back(p);
  detail::AddCurve(m, "centreCrv", centre, false);
  // Up the back of the heel: the bottom centre points towards the heel point,
  // then the top ones away from it.
  const int heelStations = kStations / 8;
  std::vector<TVector3f> heelCurve = column(kBottomColumn, heelStations, 0);
  heelCurve.push_back(heel);
  for (const TVector3f& p : column(kTopColumn, 0, heelStations)) heelCurve.push_back(p);
  detail::AddCurve(m, "heelCrv", heelCurve, false);
  // The rim round the top of the leg, back to front on either side.
  std::vector<TVector3f> in, out;
  const float rim = kLastTopRimHeight * o.Scale;
  int first = -1, last = -1;
  for (int i = 0; i < kStations; ++i) {
    TVector3f a, b;
    if (detail::RimCrossing(rings[size_t(i)], -1, rim, a) && detail::RimCrossing(rings[size_t(i)], 1, rim, b)) {
      in.push_back(a);
      out.push_back(b);
      if (first < 0) first = i;
      last = i;
    }
  }
  detail::AddCurve(m, "inTopCrv", in, false);
  detail::AddCurve(m, "outTopCrv", out, false);
  // The closed rim crosses the top of the leg at its back and front ends
  // where the surface rises above the rim height between two stations; a
  // straight chord between the two sides would run inside the body there,
  // so it follows the surface through the crossings of the lengthwise edges.
  // A flat top holds the chord itself.
  auto cap = [&](int station, int outside, int from, int to) {
    std::vector<TVector3f> c;
    if (o.FlatTop || station < 0 || outside < 0 || outside >= kStations) return c;
    const std::vector<TVector3f>& above = rings[size_t(station)];
    const std::vector<TVector3f>& below = rings[size_t(outside)];
    for (int j = from; from <= to ? j <= to : j >= to; j += from <= to ? 1 : -1) {
      const TVector3f& a = above[size_t(j)];
      const TVector3f& b = below[size_t(j)];
      if (a.Y < rim || b.Y >= rim) continue;
      TVector3f x = VectorAdd3f(b, VectorScale3f(VectorSub3f(a, b), (rim - b.Y) / (a.Y - b.Y)));
      x.Y = rim;
      c.push_back(x);
    }
    return c;
  };
  std::vector<TVector3f> top = in;
  for (const TVector3f& p : cap(last, last + 1, 0, kAround / 2)) top.push_back(p);
  top.insert(top.end(), out.rbegin(), out.rend());
  for (const TVector3f& p : cap(first, first - 1, kAround / 2, 0)) top.push_back(p);
  // A cap point may fall on a side crossing.
  std::vector<TVector3f> rimPoints;
  for (const TVector3f& p : top)
    if (rimPoints.empty() || VectorDistance3f(rimPoints.back(), p) > 1e-4f) rimPoints.push_back(p);
  while (rimPoints.size() > 1 && VectorDistance3f(rimPoints.back(), rimPoints.front()) <= 1e-4f) rimPoints.pop_back();
  detail::AddCurve(m, "topCrv", rimPoints, true);
}

// The last's surface as a point cloud: the mesh points, or only those with
// z >= 0 (open along the centre plane); Noise moves each point by up to
// that much along each axis.
inline void MakeLastPointCloud(TSysModel& m, bool OneSide, float Noise, uint32_t Seed, const TLastOptions& o = {}) {
  m.Clear();
  std::mt19937 rng(Seed);
  std::uniform_real_distribution<float> u(-1, 1);
  for (const auto& ring : LastRings(o))
    for (const TVector3f& p : ring) {
      if (OneSide && p.Z < 0) continue;
      m.AddVertex({p.X + Noise * u(rng), p.Y + Noise * u(rng), p.Z + Noise * u(rng)});
    }
}

// The whole surface sampled as densely as a scanner samples it: Along
// sections (closer together towards the ends) of Around points each, with
// the heel and toe points, about 0.15 units apart at the defaults.
inline void MakeDenseLastPointCloud(TSysModel& m, int Along = 360, int Around = 256, const TLastOptions& o = {}) {
  m.Clear();
  m.AddVertex(detail::ToFloat(detail::PivotAt(0, o), o.Scale));
  for (int i = 0; i < Along; ++i) {
    const double s = (1 - std::cos(M_PI * (i + 1) / (Along + 1))) / 2;
    for (int j = 0; j < Around; ++j) {
      TVector3f p = detail::ToFloat(detail::SurfacePoint(s, 2 * M_PI * j / Around, o), o.Scale);
      if (o.FlatTop) p.Y = std::min(p.Y, kLastTopRimHeight * o.Scale);
      m.AddVertex(p);
    }
  }
  m.AddVertex(detail::ToFloat(detail::PivotAt(1, o), o.Scale));
}

}  // namespace lastfix
