#pragma once
// The shared last of the exchange-surface tests.

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/niSysObjectMiscUnit.h"

#include "foundation/math/wyMath3DUnit.h"
#include "lasts/LastFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"

namespace lastfix {

// The fixture last cut flat at the top, its curves ending where a prepared
// last's do: the centre line at the top rim (the fixture's runs on over the
// top) and the heel line at the feather (the fixture's runs on under the
// heel). With HeelToRim the heel line goes on up the back of the leg to the
// top rim, as the nine-patch surfaces need.
inline void MakePreparedLast(TSysModel& M, bool HeelToRim = false) {
  TLastOptions options;
  options.FlatTop = true;
  MakeLast(M, options);
  auto replace = [&M](const char* Name, const std::vector<TVector3f>& P) {
    TSysSpline* s = M.Splines->FindByName(Name);
    while (s->FirstPoint) s->DeleteVertex(s->FirstPoint);
    for (const TVector3f& p : P) s->AddPoint(p);
  };
  const float rim = kLastTopRimHeight - 0.01f;
  std::vector<TVector3f> centre;
  for (const TSysVertex* v : M.Splines->FindByName("centreCrv")->Points()) {
    const TVector3f p = v->Position();
    if (!centre.empty() && p.Y >= rim) {
      const TVector3f a = centre.back();
      const float t = (rim - a.Y) / (p.Y - a.Y);
      centre.push_back({a.X + (p.X - a.X) * t, rim, a.Z + (p.Z - a.Z) * t});
      break;
    }
    centre.push_back(p);
  }
  replace("centreCrv", centre);
  const TVector3f heel = M.Splines->FindByName("inFeathCrv")->FirstPoint->Position();
  std::vector<TVector3f> up;
  for (const TSysVertex* v : M.Splines->FindByName("heelCrv")->Points())
    if (!up.empty() || VectorDistance3f(v->Position(), heel) < 1e-5f) up.push_back(v->Position());
  if (HeelToRim) {
    // The top column of the rings from where the heel line ends, up to the
    // rim.
    const auto rings = LastRings(options);
    for (size_t i = 0; i < rings.size() && !up.empty(); ++i) {
      const TVector3f p = rings[i][kTopColumn];
      if (p.X <= up.back().X + 1e-5f) continue;
      if (p.Y >= rim) {
        const TVector3f a = up.back();
        const float t = (rim - a.Y) / (p.Y - a.Y);
        up.push_back({a.X + (p.X - a.X) * t, rim, a.Z + (p.Z - a.Z) * t});
        break;
      }
      up.push_back(p);
    }
  }
  replace("heelCrv", up);
}

// The outer trim loop of each patch in its parameter square, sampled along
// every member curve: the gap where one member ends and the next begins
// (the last's end against the first's start), twice its signed area, and
// where it meets itself (segments that cross or touch apart from their
// shared ends, and joints where the loop turns straight back).
struct TLastLoop {
  float Gap = 0;
  double TwiceArea = 0;
  std::vector<std::string> Overlaps;
};

inline TLastLoop TrimLoopOf(const TSysObjectTrimmedSurface& T) {
  TLastLoop r;
  auto* boundary = dynamic_cast<const TSysObjectCurveOnParametricSurface*>(T.OuterBoundary.get());
  auto* composite = boundary ? dynamic_cast<const TSysObjectCompositeCurve*>(boundary->ParameterCurve.get()) : nullptr;
  if (!composite) {
    r.Gap = 1e30f;
    return r;
  }
  struct TPoint {
    double U, V;
    int Member;
  };
  std::vector<TPoint> p;
  std::vector<std::pair<TVector3f, TVector3f>> ends;
  int member = 0;
  for (TSysObject* o : *composite->Curves) {
    auto* c = dynamic_cast<TSysObjectParametricCurve*>(o);
    if (!c) continue;
    constexpr int kSamples = 80;
    TVector3f first{}, last{};
    for (int k = 0; k <= kSamples; ++k) {
      TVector3f q{};
      c->Evaluate(q, c->StartParameter() + (c->EndParameter() - c->StartParameter()) * float(k) / kSamples);
      if (k == 0) first = q;
      last = q;
      // A member's first point repeats the last one's end.
      if (k > 0 || p.empty()) p.push_back({q.X, q.Y, member});
    }
    ends.push_back({first, last});
    ++member;
  }
  for (size_t i = 0; i < ends.size(); ++i)
    r.Gap = std::max(r.Gap, VectorDistance3f(ends[i].second, ends[(i + 1) % ends.size()].first));
  if (p.size() > 1 && std::hypot(p.back().U - p.front().U, p.back().V - p.front().V) < 1e-4) p.pop_back();
  const size_t n = p.size();
  for (size_t i = 0; i < n; ++i) r.TwiceArea += p[i].U * p[(i + 1) % n].V - p[(i + 1) % n].U * p[i].V;
  auto where = [&](size_t i) {
    std::ostringstream s;
    const TPoint& q = p[i % p.size()];
    s << "member " << q.Member << " at (" << q.U << ", " << q.V << ")";
    return s.str();
  };
  auto cross = [](const TPoint& a, const TPoint& b, const TPoint& c) {
    return (b.U - a.U) * (c.V - a.V) - (b.V - a.V) * (c.U - a.U);
  };
  auto onSegment = [&](const TPoint& a, const TPoint& b, const TPoint& c) {
    return std::fabs(cross(a, b, c)) < 1e-12 && std::min(a.U, b.U) - 1e-9 <= c.U && c.U <= std::max(a.U, b.U) + 1e-9 &&
           std::min(a.V, b.V) - 1e-9 <= c.V && c.V <= std::max(a.V, b.V) + 1e-9;
  };
  for (size_t i = 0; i < n; ++i) {
    const TPoint &a = p[i], &b = p[(i + 1) % n], &c = p[(i + 2) % n];
    const double du1 = b.U - a.U, dv1 = b.V - a.V, du2 = c.U - b.U, dv2 = c.V - b.V;
    const double l1 = std::hypot(du1, dv1), l2 = std::hypot(du2, dv2);
    if (l1 > 0 && l2 > 0 && (du1 * du2 + dv1 * dv2) / (l1 * l2) < -0.999)
      r.Overlaps.push_back("turns back: " + where(i + 1));
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      const TPoint &d = p[j], &e = p[(j + 1) % n];
      const double c1 = cross(a, b, d), c2 = cross(a, b, e), c3 = cross(d, e, a), c4 = cross(d, e, b);
      const bool proper = ((c1 > 0 && c2 < 0) || (c1 < 0 && c2 > 0)) && ((c3 > 0 && c4 < 0) || (c3 < 0 && c4 > 0));
      if (proper || onSegment(a, b, d) || onSegment(a, b, e) || onSegment(d, e, a) || onSegment(d, e, b))
        r.Overlaps.push_back("meets " + where(j) + ": " + where(i));
    }
  }
  return r;
}

// Every trimmed surface of M: its loop closed, counter-clockwise and simple.
inline void ExpectSoundTrimLoops(const TSysModel& M) {
  int32_t k = 0;
  for (TSysObject* o : *M.SysObjects) {
    auto* t = dynamic_cast<TSysObjectTrimmedSurface*>(o);
    if (!t) continue;
    SCOPED_TRACE("patch " + std::to_string(k++));
    const TLastLoop loop = TrimLoopOf(*t);
    EXPECT_LT(loop.Gap, 1e-4f);
    EXPECT_GT(loop.TwiceArea, 0.0);
    if (!loop.Overlaps.empty())
      ADD_FAILURE() << loop.Overlaps.size() << " overlaps, the first " << loop.Overlaps.front() << ", the last "
                    << loop.Overlaps.back();
  }
}

}  // namespace lastfix
