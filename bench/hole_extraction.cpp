// Hole extraction on a 40,000-point patch with one drilled hole, beside
// PCL's boundary estimation followed by a RANSAC circle fit on the boundary
// points it finds.
//
//   bench_hole_extraction [--rounds N]   (release preset; default 5)
//
// The patch: a 56 x 28 mm rectangle of a 0.2 mm grid, its long side turned
// 20 degrees from the grid (so that the principal frame of the points does
// not follow the grid), a hole of radius 4 whose rim points lie on the
// circle, the whole turned about a slanted axis and moved. Ours: the hole
// component with every point selected. PCL: normals from the neighbours
// within 0.5 mm, BoundaryEstimation within 0.5 mm (angle limit 90 degrees),
// then SampleConsensusModelCircle3D by RANSAC (inliers within 0.02 mm, radii
// 1 to 10, fixed seed) and the model's own refinement on its inliers. Both
// on one thread. Printed beside the times: each side's centre and radius
// errors against the true hole and the distance between the two centres.

#include <benchmark/benchmark.h>
#include <pcl/features/boundary.h>
#include <pcl/features/normal_3d.h>
#include <pcl/point_cloud.h>
#include <pcl/point_types.h>
#include <pcl/sample_consensus/ransac.h>
#include <pcl/sample_consensus/sac_model_circle3d.h>
#include <pcl/search/kdtree.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "bench/BenchMeter.h"
#include "foundation/math/wyMath3DUnit.h"
#include "inspection/ecHoleExtractionComponentA.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr float kRadius = 4, kSpacing = 0.2f;
constexpr float kHoleX = 1.25f, kHoleY = -0.75f;

// Rodrigues' turn about a slanted axis, then a move.
TVector3f Place(const TVector3f& p) {
  const TVector3f axis = VectorNormalize3f({1, 2, 3});
  const float a = 25 * std::numbers::pi_v<float> / 180, c = std::cos(a), s = std::sin(a);
  const TVector3f r = VectorAdd3f(VectorAdd3f(VectorScale3f(p, c), VectorScale3f(VectorCross3f(axis, p), s)),
                                  VectorScale3f(axis, VectorDot3f(axis, p) * (1 - c)));
  return VectorAdd3f(r, {5, -3, 12});
}

const TVector3f kCentre = Place({kHoleX, kHoleY, 0});

std::vector<TVector3f> PatchPoints() {
  std::vector<TVector3f> points;
  const float t = 20 * std::numbers::pi_v<float> / 180, c = std::cos(t), s = std::sin(t);
  for (int j = -160; j <= 160; ++j)
    for (int i = -160; i <= 160; ++i) {
      const float x = kSpacing * float(i), y = kSpacing * float(j);
      const float u = c * x + s * y, v = -s * x + c * y;
      if (std::fabs(u) > 28 || std::fabs(v) > 14) continue;
      if (std::hypot(x - kHoleX, y - kHoleY) < kRadius + 0.1f) continue;
      points.push_back(Place({x, y, 0}));
    }
  const int count = int(std::lround(2 * std::numbers::pi_v<float> * kRadius / 0.1f));
  for (int k = 0; k < count; ++k) {
    const float a = 2 * std::numbers::pi_v<float> * float(k) / float(count);
    points.push_back(Place({kHoleX + kRadius * std::cos(a), kHoleY + kRadius * std::sin(a), 0}));
  }
  return points;
}

const std::vector<TVector3f>& Points() {
  static const std::vector<TVector3f> points = PatchPoints();
  return points;
}

void Report(benchmark::State& state, const TVector3f& centre, float radius) {
  state.counters["points"] = double(Points().size());
  state.counters["centre_err_mm"] = VectorDistance3f(centre, kCentre);
  state.counters["radius_err_mm"] = std::fabs(radius - kRadius);
  state.counters["cx"] = centre.X;
  state.counters["cy"] = centre.Y;
  state.counters["cz"] = centre.Z;
}

void BM_HoleExtraction(benchmark::State& state) {
  TVector3f centre{};
  float radius = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TSysModel model;
    for (const TVector3f& p : Points()) model.AddVertex(p)->Flags |= vfSelected;
    TecHoleExtractionComponentA c;
    c.OModel = &model;
    state.ResumeTiming();
    if (c.Execute() != 0) {
      state.SkipWithError("the hole component failed");
      return;
    }
    centre = c.HoleCenter;
    radius = c.HoleRadius;
  }
  Report(state, centre, radius);
}

void BM_PclBoundaryAndCircle(benchmark::State& state) {
  TVector3f centre{};
  float radius = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pcl::PointCloud<pcl::PointXYZ>::Ptr cloud(new pcl::PointCloud<pcl::PointXYZ>);
    for (const TVector3f& p : Points()) cloud->push_back({p.X, p.Y, p.Z});
    state.ResumeTiming();
    pcl::search::KdTree<pcl::PointXYZ>::Ptr tree(new pcl::search::KdTree<pcl::PointXYZ>);
    pcl::PointCloud<pcl::Normal>::Ptr normals(new pcl::PointCloud<pcl::Normal>);
    pcl::NormalEstimation<pcl::PointXYZ, pcl::Normal> ne;
    ne.setInputCloud(cloud);
    ne.setSearchMethod(tree);
    ne.setRadiusSearch(0.5);
    ne.compute(*normals);
    pcl::PointCloud<pcl::Boundary> boundary;
    pcl::BoundaryEstimation<pcl::PointXYZ, pcl::Normal, pcl::Boundary> be;
    be.setInputCloud(cloud);
    be.setInputNormals(normals);
    be.setSearchMethod(tree);
    be.setRadiusSearch(0.5);
    be.setAngleThreshold(std::numbers::pi / 2);
    be.compute(boundary);
    pcl::PointCloud<pcl::PointXYZ>::Ptr rim(new pcl::PointCloud<pcl::PointXYZ>);
    for (size_t i = 0; i < boundary.size(); ++i)
      if (boundary[i].boundary_point) rim->push_back((*cloud)[i]);
    pcl::SampleConsensusModelCircle3D<pcl::PointXYZ>::Ptr model(
        new pcl::SampleConsensusModelCircle3D<pcl::PointXYZ>(rim, /*random=*/false));
    model->setRadiusLimits(1, 10);
    pcl::RandomSampleConsensus<pcl::PointXYZ> ransac(model, 0.02);
    ransac.setMaxIterations(10000);
    if (!ransac.computeModel()) {
      state.SkipWithError("PCL found no circle");
      return;
    }
    std::vector<int> inliers;
    ransac.getInliers(inliers);
    Eigen::VectorXf coefficients, refined;
    ransac.getModelCoefficients(coefficients);
    model->optimizeModelCoefficients(inliers, coefficients, refined);
    centre = {refined[0], refined[1], refined[2]};
    radius = refined[3];
    state.counters["boundary_points"] = double(rim->size());
  }
  Report(state, centre, radius);
}

BENCHMARK(BM_HoleExtraction)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PclBoundaryAndCircle)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Ratio: PCL's time over ours.
  benchmeter::RunRoundsAndCompare(argc, argv, 5, "hole extraction beside PCL's boundary estimation and circle fit",
                                  {{"BM_PclBoundaryAndCircle", "BM_HoleExtraction"}});
  return 0;
}
