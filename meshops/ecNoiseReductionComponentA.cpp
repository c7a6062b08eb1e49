/*
 * Judges the vertices of a point cloud as noise by one of two methods, both built on a radius
 * search over the whole model. Execute prepares OModel and picks the method: RegionGrow
 * flood-fills clusters and judges them by size, RateByLeastSquares takes the PlaneFitLeverage of
 * each point among its neighbours. Both finish judging before they delete anything, because the
 * verdicts depend on the complete cloud and the search hands out pointers to its vertices.
 */
#include "meshops/ecNoiseReductionComponentA.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/search/wySearchUnit.h"
#include "platform/Gauge.h"
#include "platform/PointerList.h"

WB_REGISTER_CLASS(TecNoiseReductionComponentA);

namespace {

constexpr uint32_t kVisited = 0x40;
constexpr uint32_t kNoiseColour = 255;

}  // namespace

// Example: the corners of a unit square have the mean (0.5, 0.5) and the scatter a = c = 1, b = 0,
// so q = 0.25 + 0.25 and each corner rates 1 + 4 * 0.5 = 3. A lone point rates 1, an index out of
// range 0.
double PlaneFitLeverage(const TVector3f* Points, int32_t Count, int32_t I) {
  if (Count <= 0 || I < 0 || I >= Count) return 0;
  // The hat matrix projects onto the span of (x, y, 1), which centring the
  // columns does not change: H_ii = 1/k + d^T S^+ d.
  double mx = 0, my = 0;
  for (int32_t k = 0; k < Count; ++k) mx += Points[k].X, my += Points[k].Y;
  mx /= Count;
  my /= Count;
  double a = 0, b = 0, c = 0;
  for (int32_t k = 0; k < Count; ++k) {
    const double dx = Points[k].X - mx, dy = Points[k].Y - my;
    a += dx * dx;
    b += dx * dy;
    c += dy * dy;
  }
  // Eigen-decomposition of the scatter [[a, b], [b, c]]; directions without
  // spread (fewer than three points, or all on a line) are left out.
  const double half = (a + c) / 2, root = std::sqrt(std::max(0.0, (a - c) * (a - c) / 4 + b * b));
  const double l1 = half + root, l2 = half - root;
  // (b, l1 - a) solves the first row of the eigenvector equation for l1. It vanishes when b = 0
  // and a >= c; the matrix is then diagonal already and x serves as the major axis.
  double v1x = b, v1y = l1 - a;
  if (std::fabs(v1x) + std::fabs(v1y) < 1e-300) {
    v1x = a >= c ? 1 : 0;
    v1y = a >= c ? 0 : 1;
  }
  const double len = std::hypot(v1x, v1y);
  v1x /= len;
  v1y /= len;
  const double v2x = -v1y, v2y = v1x;
  const double dx = Points[I].X - mx, dy = Points[I].Y - my;
  // Relative to the larger eigenvalue, so the test for missing spread does not depend on the scale
  // of the cloud.
  const double tolerance = 1e-10 * std::max(l1, 0.0);
  double q = 0;
  if (l1 > tolerance && l1 > 0) q += (dx * v1x + dy * v1y) * (dx * v1x + dy * v1y) / l1;
  if (l2 > tolerance && l2 > 0) q += (dx * v2x + dy * v2y) * (dx * v2x + dy * v2y) / l2;
  return std::clamp(1 + Count * q, 0.0, static_cast<double>(Count));
}

int32_t TecNoiseReductionComponentA::Execute() {
  if (IModel && OModel) OModel->Assign(*IModel);
  if (!OModel) {
    MessageText = "OModel = nil";
    return -1;
  }
  if (RemoveNoise && OModel->Facets.Count > 0) {
    MessageText = "Noise can only be removed from a point cloud: the model has facets";
    return -1;
  }
  return RunGuarded([&] {
    if (NoiseReductionMethod == nrRegionGrow)
      RegionGrow(*OModel);
    else
      RateByLeastSquares(*OModel);
  });
}

void TecNoiseReductionComponentA::RegionGrow(TSysModel& Model) {
  TSearch3D search;
  search.BuildForVertices(Model, /*SelectedOnly=*/false);
  // The visits of an earlier run must not hide points from this one.
  Model.Vertices.AndFlags(~kVisited);
  for (TSysVertex* v : Model.Vertices) v->Tag = 0;
  const int32_t n = Model.Vertices.Count;
  if (ProgressGauge) {
    ProgressGauge->Repaint();
    ProgressGauge->SetVisible(true);
  }
  // With n = 250 the step is 2 and the counter fires 125 times, hence the cap at 100 below.
  const int32_t step = std::max(1, n / 100);
  int32_t counter = 0, percent = 0;
  std::vector<TSysVertex*> cluster;
  TList near;
  for (TSysVertex* v : Model.Vertices) {
    if (++counter >= step) {
      counter = 0;
      SetProgressPercent(static_cast<float>(std::min(++percent, 100)));
    }
    if (v->Tag != 0) continue;
    cluster.assign(1, v);
    // Marked before the search, which can return v itself and would then add it to the cluster
    // twice.
    v->Flags |= kVisited;
    // The cluster grows while it is walked.
    for (size_t k = 0; k < cluster.size(); ++k) {
      search.FindWithinRadius(cluster[k]->Position(), near, MaxPointClusterDist);
      for (void* item : near) {
        auto* q = static_cast<TSysVertex*>(item);
        if (q->Flags & kVisited) continue;
        q->Flags |= kVisited;
        cluster.push_back(q);
      }
    }
    const auto size = static_cast<int32_t>(cluster.size());
    // A size is at least 1, so a nonzero Tag also tells the outer loop that the point is done.
    for (TSysVertex* m : cluster) m->Tag = size;
  }
  for (TSysVertex* v : Model.Vertices) {
    if (v->Tag >= MaxNoiseClusterSize) continue;
    if (RemoveNoise)
      Model.Vertices.Delete(v);
    else
      v->VertexColor = kNoiseColour;
  }
  SetProgressPercent(100);
}

void TecNoiseReductionComponentA::RateByLeastSquares(TSysModel& Model) {
  TSearch3D search;
  search.BuildForVertices(Model, /*SelectedOnly=*/false);
  Model.Vertices.AndFlags(~kVisited);
  SetProgressPercent(0);
  if (ProgressGauge) {
    ProgressGauge->Repaint();
    ProgressGauge->SetVisible(true);
  }
  const int32_t n = Model.Vertices.Count;
  int32_t visited = 0;
  TList near;
  std::vector<TVector3f> points;
  for (TSysVertex* v : Model.Vertices) {
    if (++visited % 1000 == 0) SetProgressPercent(std::nearbyint(static_cast<float>(visited) * 100 / n));
    if (v->Flags & kVisited) continue;
    search.FindWithinRadius(v->Position(), near, LSENeighbourhoodRadius);
    points.clear();
    int32_t self = -1;
    for (void* item : near) {
      if (item == v) self = static_cast<int32_t>(points.size());
      points.push_back(static_cast<TSysVertex*>(item)->Position());
    }
    // Should the search not return v itself, it is added here, so that self is a valid index and
    // the fit includes the rated point.
    if (self < 0) {
      self = static_cast<int32_t>(points.size());
      points.push_back(v->Position());
    }
    v->Value = static_cast<float>(PlaneFitLeverage(points.data(), static_cast<int32_t>(points.size()), self));
    v->Flags |= kVisited;
  }
  // Without RemoveNoise the ratings in Value are the whole result; no point is coloured here.
  if (RemoveNoise)
    for (TSysVertex* v : Model.Vertices)
      if (v->Value > LSEThreshold) Model.Vertices.Delete(v);
  SetProgressPercent(100);
}
