#pragma once
// Small splines for the tests of the spline routines.

#include <initializer_list>
#include <memory>

#include "model/core/kuSysCoreUnitSplines.h"

inline std::unique_ptr<TSysSpline> NewSpline(std::initializer_list<TVector3f> points, bool closed = false) {
  auto s = std::make_unique<TSysSpline>();
  for (const TVector3f& p : points) s->AddPoint(p);
  s->SetClosed(closed);
  return s;
}
