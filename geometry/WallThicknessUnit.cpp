/*
 * Gives each vertex its distance to the nearest facet centroid facing sufficiently away from it.
 * The centroids and normals are gathered once and sorted along X; each vertex then scans outwards
 * from its own X in both directions, sharing one best distance that ends each scan early.
 */
#include "geometry/WallThicknessUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr float kWallThicknessNone = 1e6f;

struct TWallFacetCentre {
  TVector3f Centre;
  TVector3f Normal;
};

}  // namespace

void ComputeWallThickness(TSysModel& Model, float AngleDeg) {
  // Angles are compared through cosines, which fall as the angle grows: for 120 degrees the limit
  // is -0.5, so a cosine of -0.9 qualifies and -0.3 does not.
  const double limit = std::cos(double(AngleDeg) * std::numbers::pi / 180.0);
  std::vector<TWallFacetCentre> centres;
  centres.reserve(static_cast<size_t>(std::max<int64_t>(Model.Facets.Count, 0)));
  for (const TSysFacet* f : Model.Facets) {
    const TVector3f a = f->Vertex[0]->Position(), b = f->Vertex[1]->Position(), c = f->Vertex[2]->Position();
    centres.push_back({{(a.X + b.X + c.X) / 3, (a.Y + b.Y + c.Y) / 3, (a.Z + b.Z + c.Z) / 3}, f->Normal});
  }
  // Sorted along X, the scan from a vertex outwards stops once the gap in X
  // alone exceeds the best distance: a whole-model scan per vertex would
  // make large shells take hours.
  std::sort(centres.begin(), centres.end(),
            [](const TWallFacetCentre& l, const TWallFacetCentre& r) { return l.Centre.X < r.Centre.X; });
  for (TSysVertex* v : Model.Vertices) {
    TVector3f sum{0, 0, 0};
    for (const TSysFacet* f : FacetsOf(v)) sum = VectorAdd3f(sum, f->Normal);
    const TVector3f n = VectorNormalize3f(sum);
    const TVector3f p = v->Position();
    // Holds a squared distance, so the root is taken once at the end; if nothing qualifies, the
    // root of 1e12 gives the 1e6 marker.
    double best = double(kWallThicknessNone) * kWallThicknessNone;
    auto consider = [&](const TWallFacetCentre& c) {
      const double dot = double(n.X) * c.Normal.X + double(n.Y) * c.Normal.Y + double(n.Z) * c.Normal.Z;
      // Dividing by the length lets facet normals of any non-zero length be compared; a zero
      // normal has no direction and is passed over.
      const double len = std::sqrt(double(c.Normal.X) * c.Normal.X + double(c.Normal.Y) * c.Normal.Y +
                                   double(c.Normal.Z) * c.Normal.Z);
      // More than AngleDeg apart: the cosine below the limit's.
      if (!(len > 0) || !(dot / len < limit)) return;
      const double dx = double(c.Centre.X) - p.X, dy = double(c.Centre.Y) - p.Y, dz = double(c.Centre.Z) - p.Z;
      best = std::min(best, dx * dx + dy * dy + dz * dz);
    };
    const auto start = std::lower_bound(centres.begin(), centres.end(), p.X,
                                        [](const TWallFacetCentre& c, float x) { return c.Centre.X < x; });
    for (auto it = start; it != centres.end(); ++it) {
      const double dx = double(it->Centre.X) - p.X;
      // Rejected facets leave best unchanged, so the scan passes over them. With best 4 and p.X
      // 10, it ends at the first centroid beyond X 12.
      if (dx * dx > best) break;
      consider(*it);
    }
    for (auto it = start; it != centres.begin();) {
      --it;
      const double dx = double(it->Centre.X) - p.X;
      if (dx * dx > best) break;
      consider(*it);
    }
    v->Value = static_cast<float>(std::sqrt(best));
  }
}
