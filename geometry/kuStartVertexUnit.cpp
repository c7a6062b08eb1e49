// The start point of a mesh grown from a view.

#include "geometry/kuStartVertexUnit.h"

#include <cmath>
#include <limits>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"

// The negated length test turns away NaN as well as zero, since neither compares as greater than
// 0. Among equally near vertices the first in the list wins.
TSysVertex* FindStartVertex(TSysModel& Model, const TVector3f& Eye, const TVector3f& ViewDirection, float Radius) {
  const TVector3d e = Vector3fTo3d(Eye);
  const double len = std::sqrt(VectorDot3d(Vector3fTo3d(ViewDirection), Vector3fTo3d(ViewDirection)));
  if (!(len > 0) || !std::isfinite(len)) return nullptr;
  const TVector3d dir = VectorScale3d(Vector3fTo3d(ViewDirection), 1 / len);
  TSysVertex* best = nullptr;
  double bestDist = std::numeric_limits<double>::infinity();
  for (TSysVertex* v : Model.Vertices) {
    const TVector3d d = VectorSub3d(Vector3fTo3d(v->Position()), e);
    const double along = VectorDot3d(d, dir);
    const double dist2 = VectorDot3d(d, d);
    if (!std::isfinite(dist2)) continue;
    // Pythagoras: with d = (3, 0, 4) and dir = (0, 0, 1) this is 25 - 16 = 9, so Radius must
    // exceed 3. Squaring drops the sign of along, so vertices behind the eye qualify too.
    const double off2 = dist2 - along * along;
    if (!(off2 < double(Radius) * Radius)) continue;
    if (dist2 < bestDist) {
      bestDist = dist2;
      best = v;
    }
  }
  return best;
}
