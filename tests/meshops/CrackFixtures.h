#pragma once
// A scan with planted cracks for the crack-remover tests, the picks and
// curves that mark the cracks, and the count of vertices left in them.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "meshops/MeshopsFixtures.h"
#include "meshops/voRemoveCracksComponentA.h"
#include "model/core/kuSysCoreUnit.h"

namespace crackfix {

// A ray from far outside a sphere round the origin towards its centre,
// through the direction (X, Y, Z).
struct TRay {
  TVector3f P, Dir;
};
inline TRay Inward(float X, float Y, float Z) {
  const TVector3f d = VectorNormalize3f({X, Y, Z});
  return {VectorScale3f(d, 40), VectorScale3f(d, -1)};
}

// Three stored picks (the picks of a plane item) or more or fewer.
inline void StorePicks(TvoSelectionComponentA& Picks, const std::vector<TRay>& Rays) {
  for (const TRay& r : Rays) Picks.StoreClosest(r.P, r.Dir);
}

// The picks round the sphere at height Z, counter-clockwise seen from
// above, so that the plane through their hits faces up.
inline std::vector<TRay> RingAt(float Z, int Count) {
  std::vector<TRay> rays;
  for (int k = 0; k < Count; ++k) {
    const float a = 2 * 3.14159265f * k / Count;
    rays.push_back({{40 * std::cos(a), 40 * std::sin(a), Z}, {-std::cos(a), -std::sin(a), 0}});
  }
  return rays;
}

// A bumpy sphere of radius about 10 with a groove in its side (x > 0) and
// another across its top (z > 9), each cutting into the surface; the
// top one lies wholly above the plane z = 7.
inline void MakeCrackedScan(TSysModel& M) {
  meshopsfix::MakeBumpySphere(M, 4);
  for (TSysVertex* v : M.Vertices) {
    const TVector3f p = v->Position();
    const bool side = p.X > 7 && std::fabs(p.Y) < 0.7f && std::fabs(p.Z) < 2.5f;
    const bool top = p.Z > 9 && std::fabs(p.X) < 0.7f;
    if (side || top) v->SetPosition(VectorScale3f(p, 0.8f));
  }
  M.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

// Vertices left in the grooves: well inside the sphere's surface there.
inline int CountGrooveVertices(const TSysModel& M) {
  int n = 0;
  for (const TSysVertex* v : M.Vertices) {
    const TVector3f p = v->Position();
    const bool side = p.X > 5 && std::fabs(p.Y) < 0.5f && std::fabs(p.Z) < 2;
    const bool top = p.Z > 7.1f && std::fabs(p.X) < 0.5f;
    if ((side || top) && VectorLength3f(p) < 8.7f) ++n;
  }
  return n;
}

// The cracked scan with a closed curve of ten points round the side groove
// (counter-clockwise as seen from outside) and, with Plane, three picks at
// z = 7 round the top.
inline void AddRepairItems(TvoRemoveCracksComponentA& C, TSysModel& Scan, bool Plane) {
  C.OModel = &Scan;
  TvoSelectionComponentA points;
  points.OModel = &Scan;
  for (int k = 0; k < 10; ++k) {
    const float a = 2 * 3.14159265f * k / 10;
    points.StoreClosest({40, 4.0f * std::cos(a), 4.0f * std::sin(a)}, {-1, 0, 0});
  }
  const TRemoveCrackClosing closing;
  C.AddSplineItem(false, false, false, 0.5f, 0.5f, points, 0.5f, 0, 0.1f, 0.01f, closing);
  if (!Plane) return;
  TvoSelectionComponentA picks;
  picks.OModel = &Scan;
  StorePicks(picks, RingAt(7, 3));
  ASSERT_NE(C.AddPlaneItem(false, picks, closing), nullptr);
}

}  // namespace crackfix
