// Marching tetrahedra, RANSAC planes and region-growing noise removal, each
// beside an open peer on the same data.
//
// Implicit surface: the torus function (R 3, r 1) polygonised by marching
// tetrahedra at sampling distance 0.2, beside OpenVDB's volumeToMesh of the
// same function sampled on a 0.2 grid over the same box (sampling counted on
// both sides, the freeing of the results on neither), on all threads and on
// one. Printed: time, facets, the largest distance of a vertex from the
// analytic torus and a digest of our mesh.
//
// Planes: a 1 M-point scan of a box (six faces, noise 0.02, 2000 stray
// points); one RANSAC plane (500 draws, inlier distance 0.1) beside Open3D's
// SegmentPlane with the same draws and distance (no early stop), the planes
// compared.
//
// Noise: the same scan; region growing with MaxPointClusterDist 0.5 beside
// Open3D's ClusterDBSCAN with eps 0.5 and one point minimum, which forms the
// same clusters; every point's cluster size is compared.
//
// Open3D runs on as many threads as its OpenMP takes (OMP_NUM_THREADS);
// ours run on one.
//
// Run: build/release/bench/bench_implicit_planes [--rounds N] (release preset).

#include <benchmark/benchmark.h>

#include <open3d/geometry/PointCloud.h>
#include <openvdb/openvdb.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/ModelDigest.h"
#include "foundation/math/kuImplicitFuncsUnit.h"
#include "meshops/ecNoiseReductionComponentA.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "meshops/kuMarchingTetrahedraComponentA.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr double kMajor = 3, kMinor = 1, kStep = 0.2;

double TorusDistance(double x, double y, double z) {
  return std::fabs(std::hypot(std::hypot(x, y) - kMajor, z) - kMinor);
}

// The mesh made and the seconds the making took: sampling and meshing,
// without the set-up of the function and the freeing of the result.
struct TSurfaceFigures {
  int64_t Facets = 0;
  double Largest = 0;
  double Seconds = 0;
};

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::unique_ptr<TkuImplicitFuncTorus> Torus() {
  auto f = std::make_unique<TkuImplicitFuncTorus>();
  f->SetMajorRadius(kMajor);
  f->SetMinorRadius(kMinor);
  f->SamplingDistance = kStep;
  return f;
}

TSurfaceFigures RunTetrahedra(uint64_t* digest = nullptr) {
  auto f = Torus();
  TSysModel m;
  TkuMarchingTetrahedraComponentA c;
  c.ImplicitFunction = f.get();
  c.OModel = &m;
  const auto t0 = std::chrono::steady_clock::now();
  if (c.Execute() != 0) return {-1, 0, 0};
  TSurfaceFigures r;
  r.Seconds = Since(t0);
  r.Facets = m.Facets.Count;
  for (TSysVertex* v : m.Vertices) r.Largest = std::max(r.Largest, TorusDistance(v->X, v->Y, v->Z));
  if (digest) *digest = benchdigest::Digest(m);
  return r;
}

TSurfaceFigures RunVdb() {
  auto f = Torus();
  const auto t0 = std::chrono::steady_clock::now();
  auto grid = openvdb::FloatGrid::create(1e9f);
  grid->setTransform(openvdb::math::Transform::createLinearTransform(kStep));
  auto acc = grid->getAccessor();
  const int lo[3] = {static_cast<int>(std::floor(f->BoxMin.X / kStep)) - 2,
                     static_cast<int>(std::floor(f->BoxMin.Y / kStep)) - 2,
                     static_cast<int>(std::floor(f->BoxMin.Z / kStep)) - 2};
  const int hi[3] = {static_cast<int>(std::ceil(f->BoxMax.X / kStep)) + 2,
                     static_cast<int>(std::ceil(f->BoxMax.Y / kStep)) + 2,
                     static_cast<int>(std::ceil(f->BoxMax.Z / kStep)) + 2};
  for (int i = lo[0]; i <= hi[0]; ++i)
    for (int j = lo[1]; j <= hi[1]; ++j)
      for (int k = lo[2]; k <= hi[2]; ++k) {
        const TVector3f p{static_cast<float>(i * kStep), static_cast<float>(j * kStep), static_cast<float>(k * kStep)};
        acc.setValue(openvdb::Coord(i, j, k), static_cast<float>(f->Value(p)));
      }
  std::vector<openvdb::Vec3s> points;
  std::vector<openvdb::Vec3I> triangles;
  std::vector<openvdb::Vec4I> quads;
  openvdb::tools::volumeToMesh(*grid, points, triangles, quads, 0.0);
  TSurfaceFigures r;
  r.Seconds = Since(t0);
  r.Facets = static_cast<int64_t>(triangles.size() + 2 * quads.size());
  for (const openvdb::Vec3s& p : points) r.Largest = std::max(r.Largest, TorusDistance(p.x(), p.y(), p.z()));
  return r;
}

// OpenVDB held to one thread, as ours runs.
TSurfaceFigures RunVdbOneThread() {
  tbb::task_arena arena(1);
  TSurfaceFigures r;
  arena.execute([&r] { r = RunVdb(); });
  return r;
}

// The box scan: 1 M points on the faces of a 100 x 80 x 60 box, Gaussian
// noise 0.02 along the normals, 2000 stray points around it.
const std::vector<TVector3f>& BoxScan() {
  static const std::vector<TVector3f> points = [] {
    std::vector<TVector3f> p;
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 0.02);
    const double s[3] = {100, 80, 60};
    const double area = 2 * (s[0] * s[1] + s[1] * s[2] + s[0] * s[2]);
    for (int axis = 0; axis < 3; ++axis)
      for (int side = 0; side < 2; ++side) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const int n = static_cast<int>(998000 * s[u] * s[v] / area);
        std::uniform_real_distribution<double> du(0, s[u]), dv(0, s[v]);
        for (int k = 0; k < n; ++k) {
          double q[3];
          q[axis] = side * s[axis] + noise(rng);
          q[u] = du(rng);
          q[v] = dv(rng);
          p.push_back({static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2])});
        }
      }
    std::uniform_real_distribution<double> ox(-10, 110), oy(-10, 90), oz(-10, 70);
    for (int k = 0; k < 2000; ++k)
      p.push_back({static_cast<float>(ox(rng)), static_cast<float>(oy(rng)), static_cast<float>(oz(rng))});
    return p;
  }();
  return points;
}

void FillModel(TSysModel& m) {
  for (const TVector3f& p : BoxScan()) m.AddVertex(p);
}

open3d::geometry::PointCloud Cloud() {
  open3d::geometry::PointCloud c;
  c.points_.reserve(BoxScan().size());
  for (const TVector3f& p : BoxScan()) c.points_.emplace_back(p.X, p.Y, p.Z);
  return c;
}

// One RANSAC plane, 500 draws, inliers within 0.1.
void SetUpRansac(TecPlaneExtractionComponentA& c, TSysModel& m) {
  c.ExtractionMethod = emAutomaticRANSAC;
  c.MaxNumberOfPlanes = 1;
  c.MaxAlowedPointPlaneDist = 0.1f;
  c.OModel = &m;
}

// Region growing at 0.5; clusters below 10 points are coloured.
void SetUpNoise(TecNoiseReductionComponentA& c, TSysModel& m) {
  c.NoiseReductionMethod = nrRegionGrow;
  c.MaxPointClusterDist = 0.5f;
  c.MaxNoiseClusterSize = 10;
  c.OModel = &m;
}

void BM_MarchingTetrahedra(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(RunTetrahedra().Seconds);
}
void BM_OpenVdbVolumeToMesh(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(RunVdb().Seconds);
}
void BM_OpenVdbVolumeToMeshOneThread(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(RunVdbOneThread().Seconds);
}

void BM_RansacPlane(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TSysModel m;
    FillModel(m);
    TecPlaneExtractionComponentA c;
    SetUpRansac(c, m);
    state.ResumeTiming();
    c.Execute();
    benchmark::DoNotOptimize(c.Planes.size());
  }
}
void BM_Open3dSegmentPlane(benchmark::State& state) {
  const open3d::geometry::PointCloud cloud = Cloud();
  for (auto _ : state) benchmark::DoNotOptimize(cloud.SegmentPlane(0.1, 3, 500, 1.0));
}

void BM_RegionGrowNoise(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TSysModel m;
    FillModel(m);
    TecNoiseReductionComponentA c;
    SetUpNoise(c, m);
    state.ResumeTiming();
    c.Execute();
  }
}
void BM_Open3dClusterDbscan(benchmark::State& state) {
  const open3d::geometry::PointCloud cloud = Cloud();
  for (auto _ : state) benchmark::DoNotOptimize(cloud.ClusterDBSCAN(0.5, 1));
}

BENCHMARK(BM_MarchingTetrahedra)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_OpenVdbVolumeToMesh)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_OpenVdbVolumeToMeshOneThread)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_RansacPlane)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Open3dSegmentPlane)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RegionGrowNoise)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Open3dClusterDbscan)->Unit(benchmark::kMillisecond)->Iterations(2);

void PrintOutcomes() {
  uint64_t digest = 0;
  const TSurfaceFigures mt = RunTetrahedra(&digest), vdb = RunVdb();
  std::printf(
      "torus at 0.2: marching tetrahedra %lld facets, largest distance %.4f, digest %016llx; OpenVDB %lld facets, "
      "%.4f\n",
      static_cast<long long>(mt.Facets), mt.Largest, static_cast<unsigned long long>(digest),
      static_cast<long long>(vdb.Facets), vdb.Largest);

  TSysModel m;
  FillModel(m);
  TecPlaneExtractionComponentA c;
  SetUpRansac(c, m);
  c.Execute();
  const open3d::geometry::PointCloud cloud = Cloud();
  const auto [model, inliers] = cloud.SegmentPlane(0.1, 3, 500, 1.0);
  if (!c.Planes.empty()) {
    const TecPlane& p = c.Planes[0];
    std::printf("plane: ours n (%.4f %.4f %.4f) d %.4f, %d points; Open3D n (%.4f %.4f %.4f) d %.4f, %zu points\n",
                p.Normal.X, p.Normal.Y, p.Normal.Z,
                -(p.Normal.X * p.Point.X + p.Normal.Y * p.Point.Y + p.Normal.Z * p.Point.Z), c.GetNumberOfInliers(),
                model(0), model(1), model(2), model(3), inliers.size());
  }

  TSysModel n;
  FillModel(n);
  TecNoiseReductionComponentA r;
  SetUpNoise(r, n);
  r.Execute();
  const std::vector<int> labels = cloud.ClusterDBSCAN(0.5, 1);
  std::map<int, int> sizes;
  for (int l : labels) ++sizes[l];
  size_t same = 0, k = 0;
  for (TSysVertex* v : n.Vertices) same += (v->Tag == sizes[labels[k++]]) ? 1 : 0;
  std::printf("clusters: ours and Open3D's agree on the cluster size of %zu of %zu points (%zu clusters)\n", same,
              labels.size(), sizes.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 3, {}, /*googleBenchmark=*/true);
  openvdb::initialize();
  PrintOutcomes();
  const std::vector<benchmeter::TSeries> series =
      benchmeter::RunRoundsAndCompare(rounds, "implicit surfaces, planes and noise beside their peers",
                                      {{"BM_OpenVdbVolumeToMesh", "BM_MarchingTetrahedra"},
                                       {"BM_OpenVdbVolumeToMeshOneThread", "BM_MarchingTetrahedra"},
                                       {"BM_Open3dSegmentPlane", "BM_RansacPlane"},
                                       {"BM_Open3dClusterDbscan", "BM_RegionGrowNoise"}});
  return series.empty() ? 1 : 0;
}
