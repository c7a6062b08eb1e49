// The point-cloud reduction on a 1 M-point scan beside CGAL's outlier
// removal and hierarchy simplification of the same points.
//
//   bench_point_reduction [repetitions]   (release preset; default 5)
//
// The scan: a closed bumpy surface about 80 mm across sampled in scan-row
// order with 0.02 mm noise, 2 % stray points in its box and a few far
// clusters of 100 points, 1,000,000 in all. Ours: ReducePointCloud with the centroid pass
// first, the local quadric fits (normal equations) and the small-cluster
// removal. CGAL: remove_outliers (24 neighbours, the worst 2 % removed),
// then hierarchy_simplify_point_set (maximum variation 1/3) with a cluster
// size chosen so that both keep about as many points; both single-threaded.
// The two run interleaved (ours, CGAL, ours, ...) on fresh copies; the
// medians and their ratio are printed, and beside them one run of each in a
// fresh child process (every page the work writes new) with its page faults.
// Kept points more than 1 mm off the surface are counted for both: stray
// points beside the scan, whose neighbourhoods are too thin to fit, must not
// survive the cluster removal by touching the scan.

#include <CGAL/Simple_cartesian.h>
#include <CGAL/hierarchy_simplify_point_set.h>
#include <CGAL/remove_outliers.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

#include "bench/BenchMeter.h"
#include "geometry/ijPointReductionUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using TKernel = CGAL::Simple_cartesian<double>;
using TPoint = TKernel::Point_3;

double SurfaceRadius(double t, double p) {
  return 40 + 2 * std::sin(5 * t) * std::cos(7 * p) + 0.6 * std::sin(23 * p) * std::sin(19 * t);
}

// Kept points farther than 1 mm from the scanned surface: noise that stayed.
int OffSurface(const std::vector<TVector3f>& points) {
  int n = 0;
  for (const TVector3f& q : points) {
    const double r = std::sqrt(double(q.X) * q.X + double(q.Y) * q.Y + double(q.Z) * q.Z);
    const double t = std::acos(std::clamp(q.Z / r, -1.0, 1.0)), p = std::atan2(double(q.Y), double(q.X));
    n += std::fabs(r - SurfaceRadius(t, p)) > 1;
  }
  return n;
}

std::vector<TVector3f> MakeScan() {
  std::mt19937 rng(12);
  std::normal_distribution<float> noise(0, 0.02f);
  std::vector<TVector3f> pts;
  constexpr int kRows = 700, kCols = 1400;  // 980,000 surface points
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const double t = std::numbers::pi * (r + 0.5) / kRows, p = 2 * std::numbers::pi * c / kCols;
      const double radius = SurfaceRadius(t, p);
      pts.push_back({float(radius * std::sin(t) * std::cos(p)) + noise(rng),
                     float(radius * std::sin(t) * std::sin(p)) + noise(rng), float(radius * std::cos(t)) + noise(rng)});
    }
  std::uniform_real_distribution<float> box(-45, 45), cluster(-0.5f, 0.5f);
  for (int i = 0; i < 19500; ++i) pts.push_back({box(rng), box(rng), box(rng)});
  const TVector3f centres[5] = {{70, 0, 0}, {0, -70, 10}, {-60, 40, 0}, {20, 20, 75}, {-30, -30, -70}};
  for (const TVector3f& c : centres)
    for (int i = 0; i < 100; ++i) pts.push_back(VectorAdd3f(c, {cluster(rng), cluster(rng), cluster(rng)}));
  return pts;
}

long PeakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = benchmeter::TakeArguments(argc, argv, 5);
  const std::vector<TVector3f> scan = MakeScan();
  std::printf("scan: %zu points\n", scan.size());
  TSysVertexList src;
  src.SetCircular(/*Value=*/true);
  for (const TVector3f& p : scan) src.Add(p);
  std::vector<TPoint> cgalInput;
  for (const TVector3f& p : scan) cgalInput.emplace_back(p.X, p.Y, p.Z);

  auto reduceOurs = [&](TSysVertexList& dst) {
    ReducePointCloud(src, dst, nullptr, /*RemoveNoise=*/true, /*CentroidReduceFirst=*/true, lseNormalEquations, 0.8f,
                     0.3f, 1.2f);
  };
  auto reduceCGAL = [&](std::vector<TPoint>& points, unsigned clusterSize) {
    points.erase(CGAL::remove_outliers<CGAL::Sequential_tag>(points, 24, CGAL::parameters::threshold_percent(2.0)),
                 points.end());
    points.erase(
        CGAL::hierarchy_simplify_point_set(points, CGAL::parameters::size(clusterSize).maximum_variation(1.0 / 3.0)),
        points.end());
  };
  // CGAL's clusters are sized so that it keeps about as many points as ours.
  std::vector<TVector3f> oursKept, theirsKept;
  {
    TSysVertexList dst;
    reduceOurs(dst);
    for (const TSysVertex* v : dst) oursKept.push_back(v->Position());
  }
  const unsigned clusterSize =
      unsigned(std::lround(double(scan.size()) / std::max<double>(double(oursKept.size()), 1)));
  std::printf("ours keeps %zu points: CGAL's clusters get up to %u points\n", oursKept.size(), clusterSize);

  auto runOurs = [&](benchmeter::TMeter& meter) {
    TSysVertexList dst;
    meter.Start();
    reduceOurs(dst);
    meter.Stop();
  };
  auto runCGAL = [&](benchmeter::TMeter& meter) {
    std::vector<TPoint> points = cgalInput;
    meter.Start();
    reduceCGAL(points, clusterSize);
    meter.Stop();
    theirsKept.clear();
    for (const TPoint& q : points) theirsKept.push_back({float(q.x()), float(q.y()), float(q.z())});
  };
  auto warm = [](auto run) {
    return [run] {
      benchmeter::TMeter meter;
      run(meter);
      return meter.Seconds;
    };
  };
  benchmeter::PrintComparison(
      "point reduction, warm",
      benchmeter::Interleave(repetitions, {{"ReducePointCloud", warm(runOurs)}, {"CGAL", warm(runCGAL)}}));
  std::printf("  points kept: ReducePointCloud %zu (%d off the surface), CGAL %zu (%d off the surface)\n",
              oursKept.size(), OffSurface(oursKept), theirsKept.size(), OffSurface(theirsKept));
  benchmeter::PrintComparison("the same in fresh processes",
                              benchmeter::Interleave(repetitions, {benchmeter::Fresh("ReducePointCloud", runOurs),
                                                                   benchmeter::Fresh("CGAL", runCGAL)}));
  std::printf("peak resident memory: %ld MB\n", PeakMegabytes());
  return 0;
}
