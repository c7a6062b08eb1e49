#pragma once
// An implant cast as the cylinder registration sees it: a flat plate with
// two posts of radius 1.8 standing on it (separate sheets, as a scan gives
// them), moved to a tilted pose, and the post's CAD model (axis along +Y
// through its origin, base 1.5 below it).

#include <cmath>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace posttest {

constexpr double kPi = 3.14159265358979323846;
constexpr float kRadius = 1.8f;

// A tube of Segments x Rings quads from Y0 to Y1 around (CX, 0, CZ), wound
// outward, with a fan cap on top.
inline void AddPost(TSysModel& m, float cx, float cz, float y0, float y1, int segments = 48, int rings = 32) {
  std::vector<TSysVertex*> v;
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const double a = 2 * kPi * j / segments;
      v.push_back(m.AddVertex({cx + kRadius * static_cast<float>(std::cos(a)), y0 + (y1 - y0) * i / rings,
                               cz + kRadius * static_cast<float>(std::sin(a))}));
    }
  auto at = [&](int i, int j) { return v[static_cast<size_t>(i * segments + (j % segments))]; };
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  TSysVertex* top = m.AddVertex({cx, y1, cz});
  for (int j = 0; j < segments; ++j) m.AddFacet(top, at(rings, j + 1), at(rings, j));
}

// The plate over [-HalfX, HalfX] x [-HalfZ, HalfZ] at Y = 0, normals up.
inline void AddPlate(TSysModel& m, float halfX, float halfZ, float step) {
  const int nx = static_cast<int>(std::lround(2 * halfX / step)) + 1;
  const int nz = static_cast<int>(std::lround(2 * halfZ / step)) + 1;
  std::vector<TSysVertex*> v;
  for (int i = 0; i < nx; ++i)
    for (int k = 0; k < nz; ++k) v.push_back(m.AddVertex({-halfX + i * step, 0, -halfZ + k * step}));
  auto at = [&](int i, int k) { return v[static_cast<size_t>(i * nz + k)]; };
  for (int i = 0; i + 1 < nx; ++i)
    for (int k = 0; k + 1 < nz; ++k) {
      m.AddFacet(at(i, k), at(i, k + 1), at(i + 1, k + 1));
      m.AddFacet(at(i, k), at(i + 1, k + 1), at(i + 1, k));
    }
}

// Posts at X = -10 and X = +10, 8 and 6 high; the whole cast moved by Pose.
struct TImplantCast {
  TSysModel Cast;
  TMatrix4x4f Pose;
  TVector3f PostCentre[2];
  explicit TImplantCast(const TMatrix4x4f& pose) : Pose(pose) {
    AddPlate(Cast, 18, 8, 0.5f);
    AddPost(Cast, -10, 0, 0, 8);
    AddPost(Cast, 10, 0, 0, 6);
    Cast.TransformBy(Pose, true);
    Cast.RecalcNormals(nullptr, true, true);
    PostCentre[0] = PointTransform4x4f({-10, 0, 0}, Pose);
    PostCentre[1] = PointTransform4x4f({10, 0, 0}, Pose);
  }
  TVector3f Up() const { return VectorNormalize3f(VectorRotate4x4f({0, 1, 0}, Pose)); }
  // A point on post K's wall at Height, at the angle A (radians).
  TVector3f WallPoint(int k, float height, double a) const {
    const float cx = k == 0 ? -10.0f : 10.0f;
    return PointTransform4x4f(
        {cx + kRadius * static_cast<float>(std::cos(a)), height, kRadius * static_cast<float>(std::sin(a))}, Pose);
  }
};

// The post's CAD model.
inline void MakePostModel(TSysModel& m) {
  AddPost(m, 0, 0, -1.5f, 6.5f, 32, 16);
  m.RecalcNormals(nullptr, true, true);
}

// Distance of P from the line through C along the unit U.
inline double LineDistance(const TVector3f& p, const TVector3f& c, const TVector3f& u) {
  const TVector3f d = VectorSub3f(p, c);
  const float t = VectorDot3f(d, u);
  return VectorLength3f(VectorSub3f(d, VectorScale3f(u, t)));
}

}  // namespace posttest
