#pragma once
// The open tubes that the close-model tests close along a plane, and the
// measures of the result: how far the model reaches beyond the plane and
// how many of its vertices lie in it.

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "tools/LoftFixtures.h"

namespace closefix {

// An impression-like tube: a hemispherical tip at y = 0 and a wall of
// radius 5 up to the open rim at y = -20, the opening facing -y. With a
// notch, one rim vertex sits that much lower. Twisted, the wall's edges no
// longer run along the axis (a scan's seldom do).
inline void MakeTube(TSysModel& m, float notch = 0, float twist = 0) {
  const std::vector<TSysVertex*> rim = loftfix::AddCapsuleHalf(m, 32, 0, 20);
  rim.front()->SetPosition(VectorAdd3f(rim.front()->Position(), {0, 0, -notch}));
  for (TSysVertex* v : m.Vertices) {
    const float a = twist * v->Z, c = std::cos(a), s = std::sin(a);
    v->SetPosition({c * v->X - s * v->Y, -v->Z, s * v->X + c * v->Y});
  }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

inline float Highest(TSysModel& m, const TVector3f& point, const TVector3f& normal) {
  float h = -1e30f;
  for (TSysVertex* v : m.Vertices)
    if (FacetCountOf(v) > 0) h = std::max(h, VectorDot3f(VectorSub3f(v->Position(), point), normal));
  return h;
}

inline int CountOnPlane(TSysModel& m, const TVector3f& point, const TVector3f& normal) {
  int n = 0;
  for (TSysVertex* v : m.Vertices) n += std::fabs(VectorDot3f(VectorSub3f(v->Position(), point), normal)) < 1e-3f;
  return n;
}

}  // namespace closefix
