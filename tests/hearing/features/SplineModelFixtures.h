#pragma once
// Spline models for the tests: sections with unit-circle (or other round)
// profiles placed along straight and bent paths, their frames along the
// path.

#include <cmath>
#include <memory>
#include <vector>

#include "hearing/features/qeSplineModelUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace splinemodelfix {

constexpr double kPi = 3.14159265358979323846;

// A closed circle of N points and radius R in the section plane, the first
// on +x, counter-clockwise about +z.
inline std::unique_ptr<TSysSplineList> Circle(float r = 1.0f, int n = 32) {
  auto list = std::make_unique<TSysSplineList>();
  auto* s = new TSysSpline();
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n;
    s->AddPoint({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0});
  }
  s->SetClosed(true);
  list->Add(s);
  return list;
}

// A frame with Z along Dir and X the part of +y across it (+x where Dir
// runs along y), so that the profiles of a path in the xz-plane all start on
// the same side.
inline TMatrix4x4f FrameAlong(const TVector3f& p, const TVector3f& dir) {
  const TVector3f z = VectorNormalize3f(dir);
  const TVector3f across = VectorProjectOnPlane3f({0, 1, 0}, z);
  TVector3f x = VectorLength3f(across) < 1e-3f ? TVector3f{1, 0, 0} : VectorNormalize3f(across);
  const TVector3f y = VectorNormalize3f(VectorCross3f(z, x));
  x = VectorCross3f(y, z);
  TMatrix4x4f m, inv;
  MatrixFromAxes(x, y, z, m, inv, p);
  return m;
}

inline TqeSplineModelItem* AddSection(TqeSplineModelList& list, const TVector3f& p, const TVector3f& dir,
                                      float r = 1.0f, int n = 32) {
  TqeSplineModelItem* item = list.AddSplines(Circle(r, n).get());
  item->Matrix = FrameAlong(p, dir);
  return item;
}

// Sections at the given heights on the z axis, frames along +z.
inline void StraightPath(TqeSplineModelList& list, const std::vector<float>& z, float r = 1.0f, int n = 32) {
  for (float h : z) AddSection(list, {0, 0, h}, {0, 0, 1}, r, n);
}

// Count sections on the arc of radius R in the xz-plane from angle 0 to
// Angle (radians), starting at the origin heading +z.
inline void BentPath(TqeSplineModelList& list, int count, float radius, double angle, float r = 1.0f, int n = 32) {
  for (int i = 0; i < count; ++i) {
    const double a = angle * i / (count - 1);
    const TVector3f p{static_cast<float>(radius * (1 - std::cos(a))), 0, static_cast<float>(radius * std::sin(a))};
    const TVector3f d{static_cast<float>(std::sin(a)), 0, static_cast<float>(std::cos(a))};
    AddSection(list, p, d, r, n);
  }
}

inline std::vector<float> Heights(const TqeSplineModelList& list) {
  std::vector<float> z;
  for (int32_t i = 0; i < list.Count(); ++i) z.push_back(list[i]->GetPosition().Z);
  return z;
}

}  // namespace splinemodelfix
