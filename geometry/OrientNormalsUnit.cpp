/*
 * Casts six axis rays at the vertex mean and checks how the facet each one meets first is wound.
 * The vote takes normals from the corner order, not from the stored ones, so outdated normals
 * cannot sway it. The model changes only when the vote calls for a flip.
 */
#include "geometry/OrientNormalsUnit.h"

#include <array>
#include <cmath>
#include <limits>

#include "model/core/kuSysCoreUnit.h"

namespace {

using TOrientVector = std::array<double, 3>;

TOrientVector OrientSub(const TVector3f& a, const TVector3f& b) {
  return {double(a.X) - b.X, double(a.Y) - b.Y, double(a.Z) - b.Z};
}
TOrientVector OrientCross(const TOrientVector& a, const TOrientVector& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double OrientDot(const TOrientVector& a, const TOrientVector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The ray parameter of the hit with the facet, or a negative value.
double OrientRayHit(const TVector3f& origin, const TOrientVector& dir, const TSysFacet* f) {
  // Möller-Trumbore test: u and v weigh corners 1 and 2, so the hit lies inside when both are at
  // least 0 and their sum at most 1.
  const TVector3f p0 = f->Vertex[0]->Position();
  const TOrientVector e1 = OrientSub(f->Vertex[1]->Position(), p0);
  const TOrientVector e2 = OrientSub(f->Vertex[2]->Position(), p0);
  const TOrientVector h = OrientCross(dir, e2);
  const double a = OrientDot(e1, h);
  // Near zero the ray runs parallel to the facet or the facet has no area, and the divisions below
  // would fail.
  if (std::fabs(a) < 1e-12) return -1;
  const TOrientVector s = OrientSub(origin, p0);
  const double u = OrientDot(s, h) / a;
  if (u < 0 || u > 1) return -1;
  const TOrientVector q = OrientCross(s, e1);
  const double v = OrientDot(dir, q) / a;
  if (v < 0 || u + v > 1) return -1;
  return OrientDot(e2, q) / a;
}

}  // namespace

void OrientNormalsOutward(TSysModel& Model) {
  if (Model.Facets.Count == 0 || Model.Vertices.Count == 0) return;
  double c[3] = {0, 0, 0};
  for (TSysVertex* v : Model.Vertices) {
    const TVector3f p = v->Position();
    c[0] += p.X;
    c[1] += p.Y;
    c[2] += p.Z;
  }
  for (double& x : c) x /= Model.Vertices.Count;
  int32_t inward = 0;
  for (int32_t axis = 0; axis < 3; ++axis)
    for (double sign : {1.0, -1.0}) {
      TVector3f origin{static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
      origin[axis] += static_cast<float>(1000 * sign);
      TOrientVector dir{0, 0, 0};
      // With a unit direction t is a distance: a hit 10 before the centre gives about 990.
      dir[static_cast<size_t>(axis)] = -sign;
      double nearest = std::numeric_limits<double>::max();
      const TSysFacet* first = nullptr;
      for (TSysFacet* f : Model.Facets) {
        const double t = OrientRayHit(origin, dir, f);
        if (t >= 0 && t < nearest) {
          nearest = t;
          first = f;
        }
      }
      // A ray that meets nothing casts no vote, yet the threshold stays the same.
      if (!first) continue;
      const TOrientVector n = OrientCross(OrientSub(first->Vertex[1]->Position(), first->Vertex[0]->Position()),
                                          OrientSub(first->Vertex[2]->Position(), first->Vertex[0]->Position()));
      // For the +x ray, dir is (-1, 0, 0): a normal along +x gives a negative product and counts
      // as outward.
      if (OrientDot(n, dir) > 0) ++inward;
    }
  // A 3 to 3 tie leaves the winding alone.
  if (inward > 3) {
    Model.Facets.FlipFacets();
    Model.RecalcNormals(nullptr, true, true);
  }
}
