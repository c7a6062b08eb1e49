/*
 * Draws random point pairs from a one-time copy of the vertex positions, scores the line through
 * each accepted pair against all copied points, and keeps the first best one.
 */
#include "scanproc/registration/ymFitLineUnit.h"

#include <algorithm>
#include <cmath>

#include "geometry/puMiscUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// An index uniform in 0 .. N - 1.
size_t DrawIndex(size_t n) {
  const double r = RandomRange(0.0, static_cast<double>(n));
  // The cap covers a draw that comes out as n itself; n must be at least 1, as n - 1 wraps for 0.
  return std::min(static_cast<size_t>(r), n - 1);
}

}  // namespace

std::vector<TVector3f> CopyVertexPositions(TSysModel& Model, bool OnlyMarked) {
  std::vector<TVector3f> points;
  points.reserve(static_cast<size_t>(std::max<int64_t>(Model.Vertices.Count, 0)));
  for (TSysVertex* v : Model.Vertices)
    if (!OnlyMarked || (v->Flags & vfSelected)) points.push_back(v->Position());
  return points;
}

void FitLineRansac(TSysModel& Model, TVector3f& LinePoint, bool OnlyMarked, TVector3f& Direction, float MinSeparation,
                   float Tolerance) {
  Direction = {0, 0, 0};
  LinePoint = {0, 0, 0};
  const std::vector<TVector3f> points = CopyVertexPositions(Model, OnlyMarked);
  const size_t n = points.size();
  if (n < 2) return;
  const double minSq = static_cast<double>(MinSeparation) * MinSeparation;
  const double tolSq = static_cast<double>(Tolerance) * Tolerance;
  int64_t best = -1;
  int32_t accepted = 0;
  for (int64_t draws = 0; accepted < kLineFitSamples && draws < kLineFitMaxDraws; ++draws) {
    const size_t i = DrawIndex(n);
    // The second index from the other N - 1, so the two are distinct.
    size_t j = DrawIndex(n - 1);
    // With n = 5 and i = 2, j is drawn from 0 .. 3: 0 and 1 stay, 2 and 3 become 3 and 4.
    if (j >= i) ++j;
    const TVector3d a = Vector3fTo3d(points[i]);
    const TVector3d b = Vector3fTo3d(points[j]);
    const TVector3d ab = VectorSub3d(b, a);
    const double lenSq = VectorDot3d(ab, ab);
    if (!(lenSq > minSq)) continue;
    ++accepted;
    int64_t count = 0;
    for (const TVector3f& p : points) {
      // The cross product's length is the pair's length times p's distance from the line, so with
      // Tolerance 0.5 and a pair 5 apart, points within 0.1 count.
      const TVector3d c = VectorCross3d(ab, VectorSub3d(Vector3fTo3d(p), a));
      if (VectorDot3d(c, c) < tolSq) ++count;
    }
    if (count > best) {
      best = count;
      Direction = Vector3dTo3f(VectorScale3d(ab, -1.0 / std::sqrt(lenSq)));
      LinePoint = points[i];
    }
  }
}
