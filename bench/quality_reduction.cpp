// Point reduction by quality on a 1 M-point scan with mixed qualities:
// TijReduceComponentA's cluster reduction and its optimal (heap-ordered)
// reduction, beside Open3D's VoxelDownSample and CGAL's
// grid_simplify_point_set at a cell size that keeps about as many points
// as the cluster reduction does. Beside the times: the count and the
// spacing (median and smallest nearest-neighbour distance) of both
// reductions and of CGAL's grid at a cell of d.
//
//   bench_quality_reduction [--rounds N]   (release preset; default 3 rounds)
//
// The scan: a bumpy sphere about 80 across, 1,000,000 points with noise
// 0.01, of quality 30 (60 %), 20 (30 %) and 10 (10 %), each with its outward
// direction as scan direction; point distance d = 0.3, clusters of at
// least 2.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/grid_simplify_point_set.h>
#include <open3d/geometry/PointCloud.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "bench/BenchMeter.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "scanproc/ijReduceComponentA.h"

namespace {

using TPoint = CGAL::Exact_predicates_inexact_constructions_kernel::Point_3;

constexpr float kDistance = 0.3f;

void Run(int rounds) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  std::normal_distribution<double> noise(0, 0.01);
  TSysModel scan;
  std::vector<TPoint> cgalRaw;
  open3d::geometry::PointCloud o3dRaw;
  for (int32_t i = 0; i < 1000000; ++i) {
    const double z = 2 * unit(random) - 1, a = 2 * std::numbers::pi * unit(random), s = std::sqrt(1 - z * z);
    const double x = s * std::cos(a), y = s * std::sin(a);
    const double r = 40 * (1 + 0.05 * std::sin(5 * x) * std::cos(4 * y)) + noise(random);
    const double u = unit(random);
    TSysVertex* v = scan.AddVertex({float(r * x), float(r * y), float(r * z)});
    v->SetScanData({float(x), float(y), float(z)}, u < 0.6 ? 30.0f : (u < 0.9 ? 20.0f : 10.0f));
    cgalRaw.emplace_back(v->X, v->Y, v->Z);
    o3dRaw.points_.emplace_back(v->X, v->Y, v->Z);
  }
  int32_t clusterKept = 0, optimalKept = 0;
  open3d::geometry::PointCloud clusterPoints, optimalPoints;
  auto ours = [&](bool optimal, int32_t& kept, open3d::geometry::PointCloud* points = nullptr) {
    TSysModel out;
    TijReduceComponentA c;
    c.IModel = &scan;
    c.OModel = &out;
    c.PointDistance = kDistance;
    c.MinClusterSize = 2;
    c.OptimalReduce = optimal;
    benchmeter::TMeter meter;
    meter.Start();
    const int32_t result = c.Execute();
    meter.Stop();
    kept = out.Vertices.Count;
    if (points) {
      points->points_.clear();
      for (TSysVertex* v : out.Vertices) points->points_.emplace_back(v->X, v->Y, v->Z);
    }
    return result == 0 ? meter.Seconds : -1.0;
  };
  ours(false, clusterKept);
  // The cell size at which Open3D keeps about as many points.
  double lo = 0.05, hi = 2;
  for (int k = 0; k < 20; ++k) {
    const double mid = (lo + hi) / 2;
    (o3dRaw.VoxelDownSample(mid)->points_.size() > size_t(clusterKept) ? lo : hi) = mid;
  }
  const double cell = (lo + hi) / 2;
  size_t cgalKept = 0, o3dKept = 0;
  auto cgal = [&] {
    std::vector<TPoint> points = cgalRaw;
    benchmeter::TMeter meter;
    meter.Start();
    points.erase(CGAL::grid_simplify_point_set(points, cell), points.end());
    meter.Stop();
    cgalKept = points.size();
    return meter.Seconds;
  };
  auto open3d = [&] {
    benchmeter::TMeter meter;
    meter.Start();
    const auto down = o3dRaw.VoxelDownSample(cell);
    meter.Stop();
    o3dKept = down->points_.size();
    return meter.Seconds;
  };
  benchmeter::PrintComparison(
      "reduction of 1,000,000 points (d = 0.3; grid cell " + std::to_string(cell) + ")",
      benchmeter::Interleave(rounds, {{"cluster reduction", [&] { return ours(false, clusterKept); }},
                                      {"optimal reduction", [&] { return ours(true, optimalKept); }},
                                      {"Open3D VoxelDownSample", open3d},
                                      {"CGAL grid_simplify_point_set", cgal}}),
      {{"Open3D VoxelDownSample", "cluster reduction"},
       {"Open3D VoxelDownSample", "optimal reduction"},
       {"CGAL grid_simplify_point_set", "cluster reduction"}});
  std::printf("  points kept: cluster %d, optimal %d, Open3D %zu, CGAL %zu\n", clusterKept, optimalKept, o3dKept,
              cgalKept);

  // Count and spacing beside CGAL's grid at a cell of d.
  ours(false, clusterKept, &clusterPoints);
  ours(true, optimalKept, &optimalPoints);
  std::vector<TPoint> grid = cgalRaw;
  grid.erase(CGAL::grid_simplify_point_set(grid, kDistance), grid.end());
  open3d::geometry::PointCloud gridPoints;
  for (const TPoint& p : grid) gridPoints.points_.emplace_back(p.x(), p.y(), p.z());
  std::printf("\nat d = %.2f (nearest-neighbour distance: median, smallest):\n", kDistance);
  const std::pair<const char*, const open3d::geometry::PointCloud*> sets[] = {
      {"cluster reduction", &clusterPoints}, {"optimal reduction", &optimalPoints}, {"CGAL grid, cell d", &gridPoints}};
  for (const auto& [name, cloud] : sets) {
    std::vector<double> nearest = cloud->ComputeNearestNeighborDistance();
    if (nearest.empty()) continue;
    std::sort(nearest.begin(), nearest.end());
    std::printf("  %-20s %8zu points  %.4f  %.4f mm\n", name, nearest.size(), nearest[nearest.size() / 2],
                nearest.front());
  }
}

}  // namespace

int main(int argc, char** argv) {
  Run(benchmeter::TakeArguments(argc, argv, 3));
  return 0;
}
