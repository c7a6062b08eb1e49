// The triangulate container (TOTriangulateContainerFeature, the whole scan
// post-processing from sub-scans to one mesh) on a simulator scan of about
// a million points, beside Open3D's screened Poisson reconstruction (depth
// 9) and ball pivoting of the same points: time, and the distance of each
// mesh to the scanned STL both ways, warm and in fresh processes.
//
//   bench_scan_containers [--rounds N] [--scan DIR]   (release preset; default 2 rounds)
//
// The scan is the one bench/scan_triangulation.cpp meshes (the simulator's
// turntable prescan of a bumpy sphere of radius 20, noise 0.01, 1000 fan
// rays, scan lines 0.14 mm apart), taken by tests/scanproc/scan_dump.py;
// with --scan DIR it is kept in DIR (the two benches can share one) and
// taken again only when DIR holds none. The simulator takes about 12
// minutes for it.
//
// Ours runs with its default settings and the scan's calibration file, as
// the editor leaves it: neighbourhood triangulation, sub-scan alignment,
// edge swapping, reduction to 0.2 mm, projection triangulation with
// refinement and decimation, and the averaging of the sub-scans. Poisson and
// ball pivoting get the points with their scan directions as normals (so
// neither estimates any); Poisson's mesh is taken as it comes (no trimming
// by density), ball pivoting gets the radii 1, 2 and 4 times the point
// spacing (the median distance of a point to its nearest neighbour).
//
// For each mesh: facets, and the approximate Hausdorff distance to the STL
// by sampling (2 million points uniformly on each surface, distances by
// Open3D's RaycastingScene): the largest and mean distance of the mesh's
// samples to the STL, the same of the STL's samples to the mesh, and the
// part of the STL farther than 0.08 mm from the mesh (what it leaves open
// or misses), with their maximum as the symmetric distance.

#include <open3d/geometry/TriangleMesh.h>
#include <open3d/io/TriangleMeshIO.h>
#include <open3d/t/geometry/RaycastingScene.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/SimulatorScan.h"
#include "bench/SimulatorScanCloud.h"
#include "scanproc/features/OTriangulateContainerFeatureUnit.h"

namespace {

const char* kScanOptions = " 20 0.01 --bumpy --fan-rays 1000 --line-step 0.14";
constexpr size_t kSamples = 2000000;
constexpr double kCovered = 0.08;

using TO3DMesh = open3d::geometry::TriangleMesh;

using TScan = simulatorscan::TScanCloud;

void RunOurs(TScan& scan, benchmeter::TMeter& meter, TO3DMesh& out) {
  TSysModel output;
  TOTriangulateContainerFeature container;
  container.SetInputModel(&scan.Model);
  container.SetOutputModel(&output);
  container.CalibFile = scan.Calibration;
  meter.Start();
  try {
    container.Rebuild();
  } catch (const std::exception& e) {
    meter.Stop();
    std::fprintf(stderr, "triangulate container: %s\n", e.what());
    meter.Seconds = -1;
    return;
  }
  meter.Stop();
  out.Clear();
  for (TSysVertex* v : output.Vertices) {
    v->Tag = int32_t(out.vertices_.size());
    out.vertices_.emplace_back(v->X, v->Y, v->Z);
  }
  for (TSysFacet* f : output.Facets)
    out.triangles_.emplace_back(f->Vertex[0]->Tag, f->Vertex[1]->Tag, f->Vertex[2]->Tag);
}

void RunPoisson(TScan& scan, benchmeter::TMeter& meter, TO3DMesh& out) {
  meter.Start();
  auto [mesh, densities] = TO3DMesh::CreateFromPointCloudPoisson(scan.Cloud, 9);
  meter.Stop();
  out = *mesh;
}

void RunBPA(TScan& scan, double spacing, benchmeter::TMeter& meter, TO3DMesh& out) {
  meter.Start();
  const auto mesh = TO3DMesh::CreateFromPointCloudBallPivoting(scan.Cloud, simulatorscan::BallRadii(spacing));
  meter.Stop();
  out = *mesh;
}

const char* const kNames[3] = {"TOTriangulateContainerFeature", "Open3D screened Poisson (depth 9)",
                               "Open3D ball pivoting"};

void RunOne(int which, TScan& scan, double spacing, benchmeter::TMeter& meter, TO3DMesh& out) {
  if (which == 0)
    RunOurs(scan, meter, out);
  else if (which == 1)
    RunPoisson(scan, meter, out);
  else
    RunBPA(scan, spacing, meter, out);
}

// The child's side of a fresh run: "--fresh WHICH DIR SPACING"; the scan is
// read before the meter starts.
int FreshMain(int which, const std::string& dir, double spacing) {
  TScan scan;
  if (which < 0 || which > 2 || !simulatorscan::LoadScanCloud(dir, scan)) return 1;
  TO3DMesh out;
  return freshprocess::MeasureFreshRun([&](benchmeter::TMeter& meter) {
    RunOne(which, scan, spacing, meter, out);
    return !out.triangles_.empty();
  });
}

std::unique_ptr<open3d::t::geometry::RaycastingScene> SceneOf(const TO3DMesh& m) {
  auto scene = std::make_unique<open3d::t::geometry::RaycastingScene>();
  scene->AddTriangles(open3d::t::geometry::TriangleMesh::FromLegacy(m));
  return scene;
}

struct TDistances {
  double Largest = 0, Mean = 0, Beyond = 0;  // Beyond: the part farther than kCovered
};

// The distances of Samples to the surface in Scene.
TDistances DistancesOf(open3d::t::geometry::RaycastingScene& scene, const open3d::geometry::PointCloud& samples) {
  std::vector<float> xyz;
  xyz.reserve(samples.points_.size() * 3);
  for (const Eigen::Vector3d& p : samples.points_) xyz.insert(xyz.end(), {float(p.x()), float(p.y()), float(p.z())});
  const size_t n = samples.points_.size();
  TDistances r;
  if (n == 0) return r;
  using open3d::core::Tensor;
  const Tensor d = scene.ComputeDistance(Tensor(xyz, {int64_t(n), 3}, open3d::core::Float32)).Contiguous();
  const float* x = d.GetDataPtr<float>();
  size_t beyond = 0;
  for (size_t i = 0; i < n; ++i) {
    r.Largest = std::max(r.Largest, double(x[i]));
    r.Mean += x[i];
    beyond += x[i] > kCovered;
  }
  r.Mean /= double(n);
  r.Beyond = double(beyond) / double(n);
  return r;
}

void Report(const char* name, TO3DMesh& mesh, open3d::t::geometry::RaycastingScene& toStl,
            const open3d::geometry::PointCloud& stlSamples) {
  if (mesh.triangles_.empty()) {
    std::printf("  %-34s no mesh\n", name);
    return;
  }
  const TDistances there = DistancesOf(toStl, *mesh.SamplePointsUniformly(kSamples));
  const TDistances back = DistancesOf(*SceneOf(mesh), stlSamples);
  std::printf(
      "  %-34s %8zu facets  Hausdorff %.3f mm | to the STL: largest %.3f, mean %.4f | "
      "from it: largest %.3f, mean %.4f, %.2f %% beyond %.2f mm\n",
      name, mesh.triangles_.size(), std::max(there.Largest, back.Largest), there.Largest, there.Mean, back.Largest,
      back.Mean, 100 * back.Beyond, kCovered);
}

void Run(int rounds, std::string scanDir) {
  const bool keep = !scanDir.empty();
  if (!keep) scanDir = std::filesystem::temp_directory_path() / ("bench_scan_containers_" + std::to_string(getpid()));
  if (!simulatorscan::TakeScan(scanDir, kScanOptions)) return;
  TScan scan;
  if (!simulatorscan::LoadScanCloud(scanDir, scan)) {
    std::fprintf(stderr, "the scan in %s does not read\n", scanDir.c_str());
    return;
  }
  const double spacing = simulatorscan::PointSpacing(scan.Cloud);
  std::printf("scan: %d points in %zu sub-scans; point spacing %.4f mm\n", scan.Model.Vertices.Count, scan.Subscans,
              spacing);

  TO3DMesh meshes[3];
  simulatorscan::CompareMeshers(
      "meshing " + std::to_string(scan.Model.Vertices.Count) + " scan points", {kNames[0], kNames[1], kNames[2]},
      rounds, scanDir, spacing,
      [&](int which, benchmeter::TMeter& meter) { RunOne(which, scan, spacing, meter, meshes[which]); });

  TO3DMesh stl;
  if (!open3d::io::ReadTriangleMesh(scanDir + "/sphere.stl", stl) || stl.triangles_.empty()) {
    std::fprintf(stderr, "the STL does not read\n");
    return;
  }
  const auto toStl = SceneOf(stl);
  const auto stlSamples = stl.SamplePointsUniformly(kSamples);
  std::printf("\nthe meshes against the scanned STL (%zu triangles), %zu samples each way:\n", stl.triangles_.size(),
              kSamples);
  for (int which = 0; which < 3; ++which) Report(kNames[which], meshes[which], *toStl, *stlSamples);
  if (!keep) std::filesystem::remove_all(scanDir);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--fresh") == 0)
    return FreshMain(std::atoi(argv[2]), argv[3], std::atof(argv[4]));
  const int rounds = benchmeter::TakeArguments(argc, argv, 2, {{"--scan", benchmeter::TOption::Word}});
  Run(rounds, simulatorscan::TakeScanDir(argc, argv));
  return 0;
}
