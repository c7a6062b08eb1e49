#pragma once
// The shared last of the exchange-surface tests.

#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "lasts/LastFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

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

}  // namespace lastfix
