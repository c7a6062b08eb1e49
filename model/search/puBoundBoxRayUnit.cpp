/*
 * Crosses an endless line with the planes of a box in double precision, keeps two hits inside
 * their faces and orders them by line parameter.
 */
#include "model/search/puBoundBoxRayUnit.h"

#include <cmath>

#include "model/search/puUtilUnit.h"

bool IntersectRay(const TpuBoundBox3f& Box, const TVector3f& Origin, const TVector3f& Direction, TVector3f& P1,
                  TVector3f& P2) {
  const double o[3] = {Origin.X, Origin.Y, Origin.Z}, d[3] = {Direction.X, Direction.Y, Direction.Z};
  const double lo[3] = {Box.MinX, Box.MinY, Box.MinZ}, hi[3] = {Box.MaxX, Box.MaxY, Box.MaxZ};
  double t[2] = {0, 0};
  TVector3f hit[2];
  int found = 0;
  for (int face = 0; face < 6 && found < 2; ++face) {
    const int axis = face / 2;
    if (std::fabs(d[axis]) < 1e-6) continue;
    const double plane = face % 2 == 0 ? hi[axis] : lo[axis];
    // Negative for a plane behind Origin, and still accepted.
    const double s = (plane - o[axis]) / d[axis];
    double q[3];
    bool inside = true;
    for (int k = 0; k < 3; ++k) {
      // The face's own coordinate is the plane itself, so rounding cannot move the hit off it.
      q[k] = k == axis ? plane : o[k] + s * d[k];
      if (k != axis && (q[k] < lo[k] || q[k] > hi[k])) inside = false;
    }
    if (!inside) continue;
    t[found] = s;
    hit[found] = {static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2])};
    ++found;
  }
  if (found < 2) return false;
  // Faces come in fixed order: from X = -1 along +X through 0..2, max X gives 3 before min X gives
  // 1, so they swap.
  const bool swap = t[1] < t[0];
  P1 = hit[swap ? 1 : 0];
  P2 = hit[swap ? 0 : 1];
  return true;
}
