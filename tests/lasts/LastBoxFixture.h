#pragma once
// A box-shaped stand-in for a last, for the tests that need walls and a
// flat bottom whose outline is known exactly.

#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace lastfix {

// A closed box from (-20, 0, -6) to (20, 8, 6): rectangular rings every unit
// along X (points every half unit round), the ends fanned to their centres;
// its "feathCrv" runs along the bottom of both long walls, 0.05 up.
inline void MakeLastBox(TSysModel& m) {
  m.Clear();
  constexpr float kX0 = -20, kX1 = 20, kY1 = 8, kZ = 6, kStep = 0.5f;
  std::vector<TVector3f> round;
  for (float z = -kZ; z < kZ; z += kStep) round.push_back({0, 0, z});
  for (float y = 0; y < kY1; y += kStep) round.push_back({0, y, kZ});
  for (float z = kZ; z > -kZ; z -= kStep) round.push_back({0, kY1, z});
  for (float y = kY1; y > 0; y -= kStep) round.push_back({0, y, -kZ});
  std::vector<std::vector<TSysVertex*>> rings;
  for (float x = kX0; x <= kX1 + 1e-3f; x += 1) {
    std::vector<TSysVertex*>& r = rings.emplace_back();
    for (const TVector3f& p : round) r.push_back(m.AddVertex({x, p.Y, p.Z}));
  }
  const size_t n = round.size();
  TSysVertex* lo = m.AddVertex({kX0, kY1 / 2, 0});
  TSysVertex* hi = m.AddVertex({kX1, kY1 / 2, 0});
  for (size_t j = 0; j < n; ++j) {
    const size_t k = (j + 1) % n;
    m.AddFacet(lo, rings.front()[k], rings.front()[j]);
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
      m.AddFacet(rings[i][j], rings[i][k], rings[i + 1][k]);
      m.AddFacet(rings[i][j], rings[i + 1][k], rings[i + 1][j]);
    }
    m.AddFacet(hi, rings.back()[j], rings.back()[k]);
  }
  m.RecalcNormals(nullptr, true, true);
  auto* feather = new TSysSpline();
  feather->Name = "feathCrv";
  for (float x = kX0; x <= kX1; x += 1) feather->AddPoint({x, 0.05f, kZ});
  for (float x = kX1; x >= kX0; x -= 1) feather->AddPoint({x, 0.05f, -kZ});
  feather->SetClosed(true);
  m.Splines->Add(feather);
}

}  // namespace lastfix
