// Whether a new facet fits the fans at its corners.

#include "geometry/kuFacetFanUnit.h"

#include <cmath>
#include <numbers>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kAngleEps = 1e-6;

TVector3d P3(const TSysVertex* V) { return {V->X, V->Y, V->Z}; }

// The angle of the direction from C to P in the plane with normal N and
// first axis E1 (E2 = N x E1).
double PlaneAngle(const TSysVertex* C, const TSysVertex* P, const TVector3d& E1, const TVector3d& E2) {
  const TVector3d d = VectorSub3d(P3(P), P3(C));
  const double a = std::atan2(VectorDot3d(d, E2), VectorDot3d(d, E1));
  return a < 0 ? a + kTwoPi : a;
}

double Wrap(double A) {
  A = std::fmod(A, kTwoPi);
  return A < 0 ? A + kTwoPi : A;
}

// A strictly inside the counter-clockwise wedge from Start of Width.
bool Inside(double A, double Start, double Width) {
  const double t = Wrap(A - Start);
  return t > kAngleEps && t < Width - kAngleEps;
}

}  // namespace

bool FacetFitsNeighbourhood(TSysVertex* V1, TSysVertex* V2, TSysVertex* V3, TSysModel& Model) {
  (void)Model;
  TSysVertex* corners[3] = {V1, V2, V3};
  const TVector3d raw = VectorCross3d(VectorSub3d(P3(V2), P3(V1)), VectorSub3d(P3(V3), P3(V1)));
  const double len = VectorLength3d(raw);
  if (!(len > 1e-12)) return false;
  const TVector3d n = VectorScale3d(raw, 1 / len);
  for (int i = 0; i < 3; ++i) {
    TSysVertex* c = corners[i];
    if (FacetCountOf(c) == 0) continue;
    TVector3f vnf;
    EstimateVertexNormalWeighted(c, vnwAngle, vnf);
    const TVector3d vn = Vector3fTo3d(vnf);
    if (!(VectorDot3d(n, vn) > 0)) return false;
    // Tangent frame at the corner.
    const TVector3d ref = std::fabs(vn.X) <= 0.9 ? TVector3d{1, 0, 0} : TVector3d{0, 1, 0};
    const TVector3d e1 = VectorNormalize3d(VectorSub3d(ref, VectorScale3d(vn, VectorDot3d(ref, vn))));
    const TVector3d e2 = VectorCross3d(vn, e1);
    const double s1 = PlaneAngle(c, corners[(i + 1) % 3], e1, e2);
    const double w1 = Wrap(PlaneAngle(c, corners[(i + 2) % 3], e1, e2) - s1);
    for (TSysFacet* f : FacetsOf(c)) {
      const int32_t j = f->IndexOfVertex(c);
      if (j > 2) continue;
      const double s2 = PlaneAngle(c, f->Vertex[(j + 1) % 3], e1, e2);
      const double w2 = Wrap(PlaneAngle(c, f->Vertex[(j + 2) % 3], e1, e2) - s2);
      const bool sameStart = std::fabs(Wrap(s1 - s2 + kAngleEps) - kAngleEps) < kAngleEps;
      if (sameStart || Inside(s2, s1, w1) || Inside(s1, s2, w2)) return false;
    }
  }
  return true;
}
