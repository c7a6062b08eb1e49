// Meshing a simulator scan of about a million points by its scan lines
// (TkuTriangulateNeighbourComponentA, the neighbourhood triangulation)
// beside Open3D's ball pivoting and CGAL's advancing-front surface
// reconstruction of the same points: time, facets, boundary length and the
// distance of the facets to the scanned STL, warm and in fresh processes.
//
//   bench_scan_triangulation [--rounds N] [--scan DIR]   (release preset; default 2 rounds)
//
// The scan comes from our scan-server simulator through the test client
// tests/scanproc/scan_dump.py (Debian's python3 with python3-open3d): the
// turntable prescan (8 views 45 degrees apart, both cameras) of a bumpy
// sphere of radius 20, noise 0.01, with a fan of 1000 rays and scan lines
// 0.14 mm apart, which gives about 1,000,000 points. The simulator takes
// about 12 minutes for it; with --scan DIR the scan is kept in DIR and
// taken again only when DIR holds none.
//
// All three get the scan's points as they arrive (quality-10 pairs and
// end points included). Ours runs its whole Execute with the calibration
// file, as the scan form calls it. Ball pivoting gets the points' scan
// directions as normals (so it estimates none) and the radii 1, 2 and 4
// times the point spacing (the median distance of a point to its nearest
// neighbour). CGAL's reconstruction runs with its defaults.
//
// The fresh figures come from processes started anew (FreshProcess.h), each
// reading the scan before its one timed run.
//
// For each mesh: facets, the length of its boundary (sides of one facet)
// and the largest and mean distance of its facet centroids to the STL, by
// Open3D's RaycastingScene; the same of the scan's points for scale.

#include <CGAL/Advancing_front_surface_reconstruction.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <open3d/geometry/KDTreeFlann.h>
#include <open3d/geometry/PointCloud.h>
#include <open3d/geometry/TriangleMesh.h>
#include <open3d/io/TriangleMeshIO.h>
#include <open3d/t/geometry/RaycastingScene.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/SimulatorScan.h"
#include "bench/SimulatorScanCloud.h"
#include "scanproc/kuTriangulateNeighbourComponentA.h"

namespace {

using TKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using TPoint = TKernel::Point_3;

const char* kScanOptions = " 20 0.01 --bumpy --fan-rays 1000 --line-step 0.14";

struct TMesh {
  std::vector<TVector3f> Points;
  std::vector<std::array<uint32_t, 3>> Triangles;
};

std::unique_ptr<open3d::t::geometry::RaycastingScene> SceneOf(const open3d::geometry::TriangleMesh& m) {
  using open3d::core::Tensor;
  std::vector<float> v;
  for (const Eigen::Vector3d& p : m.vertices_) v.insert(v.end(), {float(p.x()), float(p.y()), float(p.z())});
  std::vector<uint32_t> f;
  for (const Eigen::Vector3i& t : m.triangles_) f.insert(f.end(), {uint32_t(t(0)), uint32_t(t(1)), uint32_t(t(2))});
  auto scene = std::make_unique<open3d::t::geometry::RaycastingScene>(1);
  scene->AddTriangles(Tensor(v, {int64_t(m.vertices_.size()), 3}, open3d::core::Float32),
                      Tensor(f, {int64_t(m.triangles_.size()), 3}, open3d::core::UInt32));
  return scene;
}

// Length of the sides that only one facet has.
double BoundaryLength(const TMesh& m) {
  std::unordered_map<uint64_t, int32_t> sides;
  sides.reserve(m.Triangles.size() * 2);
  for (const auto& t : m.Triangles)
    for (int k = 0; k < 3; ++k) {
      const uint64_t a = std::min(t[k], t[(k + 1) % 3]), b = std::max(t[k], t[(k + 1) % 3]);
      ++sides[a << 32 | b];
    }
  double length = 0;
  for (const auto& [key, count] : sides)
    if (count == 1) {
      const TVector3f d = VectorSub3f(m.Points[key >> 32], m.Points[key & 0xffffffffu]);
      length += std::sqrt(double(d.X) * d.X + double(d.Y) * d.Y + double(d.Z) * d.Z);
    }
  return length;
}

// Largest and mean distance of the points (x, y, z in a row) to the STL.
std::pair<double, double> Distances(open3d::t::geometry::RaycastingScene& stl, const std::vector<float>& xyz) {
  using open3d::core::Tensor;
  const size_t n = xyz.size() / 3;
  if (n == 0) return {0, 0};
  const Tensor d = stl.ComputeDistance(Tensor(xyz, {int64_t(n), 3}, open3d::core::Float32), 1).Contiguous();
  const float* x = d.GetDataPtr<float>();
  double largest = 0, sum = 0;
  for (size_t i = 0; i < n; ++i) {
    largest = std::max(largest, double(x[i]));
    sum += x[i];
  }
  return {largest, sum / double(n)};
}

void Report(const char* name, const TMesh& m, open3d::t::geometry::RaycastingScene& stl) {
  std::vector<float> centroids;
  for (const auto& t : m.Triangles) {
    const TVector3f c =
        VectorScale3f(VectorAdd3f(VectorAdd3f(m.Points[t[0]], m.Points[t[1]]), m.Points[t[2]]), 1.0f / 3);
    centroids.insert(centroids.end(), {c.X, c.Y, c.Z});
  }
  const auto [largest, mean] = Distances(stl, centroids);
  std::printf("  %-32s %9zu facets   boundary %10.1f mm   to the STL: mean %.4f mm, largest %.3f mm\n", name,
              m.Triangles.size(), BoundaryLength(m), mean, largest);
}

// The scan as each competitor takes it.
struct TScan : simulatorscan::TScanCloud {
  std::vector<TVector3f> Points;
  std::vector<TPoint> CgalPoints;
};

bool LoadScan(const std::string& dir, TScan& scan) {
  if (!simulatorscan::LoadScanCloud(dir, scan)) return false;
  for (TSysVertex* v : scan.Model.Vertices) {
    scan.Points.push_back(v->Position());
    scan.CgalPoints.emplace_back(v->X, v->Y, v->Z);
  }
  return true;
}

// The three competitors: each meters its own work and leaves its mesh in Out.
void RunOurs(TScan& scan, benchmeter::TMeter& meter, TMesh& out) {
  TSysModel model;
  model.Assign(scan.Model);
  TkuTriangulateNeighbourComponentA c;
  c.CalibrationFile = scan.Calibration;
  c.OModel = &model;
  meter.Start();
  const int32_t result = c.Execute();
  meter.Stop();
  if (result != 0) {
    std::fprintf(stderr, "neighbourhood triangulation: %s\n", c.MessageText.c_str());
    meter.Seconds = -1;
    return;
  }
  out = {};
  for (TSysVertex* v : model.Vertices) {
    v->Tag = int32_t(out.Points.size());
    out.Points.push_back(v->Position());
  }
  for (TSysFacet* f : model.Facets)
    out.Triangles.push_back({uint32_t(f->Vertex[0]->Tag), uint32_t(f->Vertex[1]->Tag), uint32_t(f->Vertex[2]->Tag)});
}

void RunBPA(TScan& scan, double spacing, benchmeter::TMeter& meter, TMesh& out) {
  meter.Start();
  const auto mesh =
      open3d::geometry::TriangleMesh::CreateFromPointCloudBallPivoting(scan.Cloud, simulatorscan::BallRadii(spacing));
  meter.Stop();
  out = {scan.Points, {}};
  for (const auto& t : mesh->triangles_) out.Triangles.push_back({uint32_t(t(0)), uint32_t(t(1)), uint32_t(t(2))});
}

void RunCGAL(TScan& scan, benchmeter::TMeter& meter, TMesh& out) {
  std::vector<std::array<std::size_t, 3>> facets;
  meter.Start();
  CGAL::advancing_front_surface_reconstruction(scan.CgalPoints.begin(), scan.CgalPoints.end(),
                                               std::back_inserter(facets));
  meter.Stop();
  out = {scan.Points, {}};
  for (const auto& f : facets) out.Triangles.push_back({uint32_t(f[0]), uint32_t(f[1]), uint32_t(f[2])});
}

const char* const kNames[3] = {"TkuTriangulateNeighbourComponentA", "Open3D ball pivoting", "CGAL advancing front"};

void RunOne(int which, TScan& scan, double spacing, benchmeter::TMeter& meter, TMesh& out) {
  if (which == 0)
    RunOurs(scan, meter, out);
  else if (which == 1)
    RunBPA(scan, spacing, meter, out);
  else
    RunCGAL(scan, meter, out);
}

// The child's side of a fresh run: "--fresh WHICH DIR SPACING"; the scan is
// read before the meter starts.
int FreshMain(int which, const std::string& dir, double spacing) {
  TScan scan;
  if (which < 0 || which > 2 || !LoadScan(dir, scan)) return 1;
  TMesh out;
  return freshprocess::MeasureFreshRun([&](benchmeter::TMeter& meter) {
    RunOne(which, scan, spacing, meter, out);
    return !out.Triangles.empty();
  });
}

void Run(int rounds, std::string scanDir) {
  const bool keep = !scanDir.empty();
  if (!keep)
    scanDir = std::filesystem::temp_directory_path() / ("bench_scan_triangulation_" + std::to_string(getpid()));
  if (!simulatorscan::TakeScan(scanDir, kScanOptions)) return;
  TScan scan;
  if (!LoadScan(scanDir, scan)) {
    std::fprintf(stderr, "the scan in %s does not read\n", scanDir.c_str());
    return;
  }
  const double spacing = simulatorscan::PointSpacing(scan.Cloud);
  const std::vector<double> radii = simulatorscan::BallRadii(spacing);
  std::printf("scan: %d points in %zu sub-scans; point spacing %.4f mm (ball radii %.4f, %.4f, %.4f)\n",
              scan.Model.Vertices.Count, scan.Subscans, spacing, radii[0], radii[1], radii[2]);

  TMesh meshes[3];
  simulatorscan::CompareMeshers(
      "triangulation of " + std::to_string(scan.Model.Vertices.Count) + " scan points",
      {kNames[0], kNames[1], kNames[2]}, rounds, scanDir, spacing,
      [&](int which, benchmeter::TMeter& meter) { RunOne(which, scan, spacing, meter, meshes[which]); });

  open3d::geometry::TriangleMesh stl;
  if (!open3d::io::ReadTriangleMesh(scanDir + "/sphere.stl", stl) || stl.triangles_.empty()) {
    std::fprintf(stderr, "the STL does not read\n");
    return;
  }
  const auto scene = SceneOf(stl);
  std::printf("\nthe meshes against the scanned STL (%zu triangles):\n", stl.triangles_.size());
  // The noise of the points themselves, for scale: a facet's centroid
  // averages three of them.
  std::vector<float> xyz;
  for (const TVector3f& p : scan.Points) xyz.insert(xyz.end(), {p.X, p.Y, p.Z});
  const auto [largest, mean] = Distances(*scene, xyz);
  std::printf("  %-32s %9zu points   to the STL: mean %.4f mm, largest %.3f mm\n", "the scan's points",
              scan.Points.size(), mean, largest);
  for (int which = 0; which < 3; ++which) Report(kNames[which], meshes[which], *scene);
  if (!keep) std::filesystem::remove_all(scanDir);
}

}  // namespace

int main(int argc, char** argv) { return simulatorscan::MesherBenchMain(argc, argv, FreshMain, Run); }
