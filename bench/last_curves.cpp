// The last-curve extractor on a 400,000-point last cloud (the synthetic
// last's inner half, open along its centre plane) beside Open3D's KD-tree
// radius neighbourhoods with a covariance and a normal per point at the same
// radii, both on one thread.
//
//   bench_last_curves [--rounds N]   (release preset; default 3)
//
// Ours: the front/back extraction (rim points at EdgeRadius and again at
// EdgeRadius + 0.1, then the chains and the curve fits) and the bottom
// extraction by curvature (a quadric per neighbourhood at FittingRadius,
// then the chains), each a whole Execute on a copy of the cloud. Open3D:
// the tree's build, then for every point its neighbours within EdgeRadius,
// within EdgeRadius + 0.1 and within FittingRadius, each with its covariance
// and the normal of least spread; and EstimateNormals at FittingRadius. The
// neighbourhood work is what the two share; ours includes the rest of the
// extraction, so its ratio is an upper bound of the neighbourhood part's.

#include <open3d/geometry/KDTreeFlann.h>
#include <open3d/geometry/KDTreeSearchParam.h>
#include <open3d/geometry/PointCloud.h>

#include <Eigen/Eigenvalues>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "bench/BenchMeter.h"
#include "lasts/ecSplineExtractorComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "tests/lasts/LastFixtures.h"

namespace {

constexpr float kEdgeRadius = 0.25f, kTraceRadius = 0.3f, kFittingRadius = 0.3f, kMarkRadius = 0.1f;

std::vector<Eigen::Vector3d> MakeCloud() {
  constexpr int kStations = 1000, kAround = 400;
  std::vector<Eigen::Vector3d> points;
  for (int i = 0; i < kStations; ++i) {
    const double s = (1 - std::cos(std::numbers::pi * (i + 1) / (kStations + 1))) / 2;
    for (int j = 0; j <= kAround; ++j) {
      const TVector3d p = lastfix::detail::SurfacePoint(s, -std::numbers::pi / 2 + std::numbers::pi * j / kAround, {});
      points.emplace_back(p.X, p.Y, p.Z);
    }
  }
  return points;
}

// Every point's neighbours within Radius, their covariance and its normal;
// answers a sum of the normals' components so that nothing is left out.
double Neighbourhoods(const open3d::geometry::KDTreeFlann& tree, const std::vector<Eigen::Vector3d>& points,
                      double radius) {
  std::vector<int> index;
  std::vector<double> distance2;
  double sum = 0;
  for (const Eigen::Vector3d& p : points) {
    const int n = tree.SearchRadius(p, radius, index, distance2);
    if (n < 3) continue;
    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    for (int k : index) mean += points[size_t(k)];
    mean /= n;
    Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
    for (int k : index) {
      const Eigen::Vector3d d = points[size_t(k)] - mean;
      covariance += d * d.transpose();
    }
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(covariance / n);
    sum += std::fabs(solver.eigenvectors().col(0).z());
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  benchmeter::RunOpenMPOnThreads(argv, "1");
  const int rounds = benchmeter::TakeArguments(argc, argv, 3);
  const std::vector<Eigen::Vector3d> points = MakeCloud();
  std::printf("last cloud: %zu points\n", points.size());
  TSysModel cloud;
  for (const Eigen::Vector3d& p : points) cloud.AddVertex({float(p.x()), float(p.y()), float(p.z())});

  auto ours = [&](TSplineType type) {
    return [&cloud, type] {
      TSysModel out;
      TecSplineExtractorComponentA c;
      c.IModel = &cloud;
      c.OModel = &out;
      c.SplineType = type;
      c.EdgeRadius = kEdgeRadius;
      c.TraceRadius = kTraceRadius;
      c.FittingRadius = kFittingRadius;
      c.MarkRadius = kMarkRadius;
      c.CurvatureThreshold = 0.5f;
      benchmeter::TMeter meter;
      meter.Start();
      const int32_t result = c.Execute();
      meter.Stop();
      if (result != 0) {
        std::fprintf(stderr, "extraction failed: %s\n", c.MessageText.c_str());
        return -1.0;
      }
      std::printf("  %s: %d curves\n", type == sptLastFrontBack ? "front/back" : "bottom", out.Splines->SplineCount);
      return meter.Seconds;
    };
  };
  auto open3dRadii = [&](std::vector<double> radii) {
    return [&points, radii] {
      benchmeter::TMeter meter;
      meter.Start();
      open3d::geometry::PointCloud pc(points);
      open3d::geometry::KDTreeFlann tree(pc);
      double sum = 0;
      for (double r : radii) sum += Neighbourhoods(tree, points, r);
      meter.Stop();
      benchmark::DoNotOptimize(sum);
      return meter.Seconds;
    };
  };
  auto open3dNormals = [&] {
    open3d::geometry::PointCloud pc(points);
    benchmeter::TMeter meter;
    meter.Start();
    pc.EstimateNormals(open3d::geometry::KDTreeSearchParamRadius(kFittingRadius), /*fast_normal_computation=*/false);
    meter.Stop();
    return meter.Seconds;
  };
  benchmeter::PrintComparison(
      "front/back extraction against Open3D's neighbourhoods at EdgeRadius and EdgeRadius + 0.1",
      benchmeter::Interleave(
          rounds, {{"front/back", ours(sptLastFrontBack)}, {"Open3D", open3dRadii({kEdgeRadius, kEdgeRadius + 0.1})}}));
  benchmeter::PrintComparison("bottom extraction by curvature against Open3D's neighbourhoods at FittingRadius",
                              benchmeter::Interleave(rounds, {{"bottom", ours(sptLastBottom)},
                                                              {"Open3D", open3dRadii({kFittingRadius})},
                                                              {"Open3D EstimateNormals", open3dNormals}}));
  return 0;
}
