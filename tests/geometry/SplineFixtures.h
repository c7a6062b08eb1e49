#pragma once
// Small splines for the tests of the spline routines.

#include <initializer_list>
#include <memory>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

inline std::unique_ptr<TSysSpline> NewSpline(std::initializer_list<TVector3f> points, bool closed = false) {
  auto s = std::make_unique<TSysSpline>();
  for (const TVector3f& p : points) s->AddPoint(p);
  s->SetClosed(closed);
  return s;
}

// The control points' positions in order.
inline std::vector<TVector3f> SplinePoints(const TSysSpline& s) {
  std::vector<TVector3f> out;
  for (const TSysVertex* v : s.Points()) out.push_back(v->Position());
  return out;
}
