// A simulator scan of about 200,000 points meshed by the advancing front
// (TwyTriangulateComponentB, prepared once and stepped until its front is
// used up) beside CGAL's advancing_front_surface_reconstruction and Open3D's
// ball pivoting of the same points; and the same scan made an even point set
// by the surface reduction (TijSurfaceReduceComponentA, with and without
// its surface over the new points) beside CGAL's WLOP and CGAL's grid
// simplification at the same number of output points.
//
//   bench_surface_meshing [--rounds N] [--with-surface] [--coarse] [--scan DIR]
//                                        (release preset; default 2 rounds)
//
// The scan comes from our scan-server simulator through the tests' client
// (tests/scanproc/scan_dump.py, Debian's python3 with python3-open3d): a
// bumpy sphere of radius 12 in eight turntable views, both cameras, noise
// 0.01, sampled finely (with --coarse at the prescan's sampling, about
// 20,000 points: the fine scan takes the simulator a quarter of an hour on
// a loaded machine; with --scan DIR it is kept, bench/SimulatorScan.h, and
// DIR then holds the sampling it was first taken with). Reported per mesh:
// time, facets, boundary edges (edges of one facet) and the mean distance
// of the facet centroids to the scanned STL; per point set: time, points and the mean distance of the
// points to the STL (Open3D's RaycastingScene for all). With --with-surface
// the surface reduction also runs once with its surface over the new points,
// reported with the same figures and a digest of the reduced mesh (equal
// digests: the same mesh).

#include <CGAL/Advancing_front_surface_reconstruction.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/grid_simplify_point_set.h>
#include <CGAL/wlop_simplify_and_regularize_point_set.h>
#include <open3d/geometry/PointCloud.h>
#include <open3d/geometry/TriangleMesh.h>
#include <open3d/io/TriangleMeshIO.h>
#include <open3d/t/geometry/RaycastingScene.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/EigenMesh.h"
#include "bench/ModelDigest.h"
#include "bench/SimulatorScan.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "scanproc/SimulatorScanFixtures.h"
#include "scanproc/ijSurfaceReduceComponentA.h"
#include "scanproc/wyTriangulateComponentB.h"

namespace {

using TKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using TPoint = TKernel::Point_3;

using benchmesh::MeshOf;
using benchmesh::TMesh;

// Distances to the scanned surface.
class TSurface {
 public:
  explicit TSurface(const std::string& stl) : scene_(1) {
    open3d::geometry::TriangleMesh mesh;
    open3d::io::ReadTriangleMesh(stl, mesh);
    std::vector<float> v;
    for (const Eigen::Vector3d& p : mesh.vertices_) v.insert(v.end(), {float(p.x()), float(p.y()), float(p.z())});
    std::vector<uint32_t> f;
    for (const Eigen::Vector3i& t : mesh.triangles_)
      f.insert(f.end(), {uint32_t(t(0)), uint32_t(t(1)), uint32_t(t(2))});
    using open3d::core::Tensor;
    scene_.AddTriangles(Tensor(v, {int64_t(mesh.vertices_.size()), 3}, open3d::core::Float32),
                        Tensor(f, {int64_t(mesh.triangles_.size()), 3}, open3d::core::UInt32));
  }
  double MeanDistance(const std::vector<Eigen::Vector3d>& points) {
    if (points.empty()) return 0;
    std::vector<float> q;
    for (const Eigen::Vector3d& p : points) q.insert(q.end(), {float(p.x()), float(p.y()), float(p.z())});
    using open3d::core::Tensor;
    const Tensor d =
        scene_.ComputeDistance(Tensor(q, {int64_t(points.size()), 3}, open3d::core::Float32), 1).Contiguous();
    const float* x = d.GetDataPtr<float>();
    double sum = 0;
    for (size_t i = 0; i < points.size(); ++i) sum += x[i];
    return sum / double(points.size());
  }

 private:
  open3d::t::geometry::RaycastingScene scene_;
};

int64_t BoundaryEdges(const TMesh& m) {
  std::map<std::pair<int, int>, int> uses;
  for (const Eigen::Vector3i& t : m.Triangles)
    for (int k = 0; k < 3; ++k) {
      const int a = t((k + 1) % 3), b = t(k);
      ++uses[{std::min(a, b), std::max(a, b)}];
    }
  int64_t open = 0;
  for (const auto& [edge, n] : uses) open += n == 1;
  return open;
}

std::vector<Eigen::Vector3d> Centroids(const TMesh& m) {
  std::vector<Eigen::Vector3d> c;
  for (const Eigen::Vector3i& t : m.Triangles) c.push_back((m.Points[t(0)] + m.Points[t(1)] + m.Points[t(2)]) / 3);
  return c;
}

struct TScan {
  TSysModel Model;
  open3d::geometry::PointCloud Cloud;
  std::vector<TPoint> CgalPoints;
  std::string Calibration;
};

double MedianSpacing(const open3d::geometry::PointCloud& cloud) {
  std::vector<double> nearest = cloud.ComputeNearestNeighborDistance();
  std::nth_element(nearest.begin(), nearest.begin() + long(nearest.size() / 2), nearest.end());
  return nearest[nearest.size() / 2];
}

// ---- the meshes

double AdvancingFront(TScan& scan, double spacing, TMesh& out) {
  TSysModel model;
  model.Assign(scan.Model);
  TwyTriangulateComponentB front;
  // Neighbours within six median spacings: the median is the spacing
  // along a scan line, the lines lie farther apart, and the neighbour lists
  // keep only directions 60 degrees apart, so at three spacings many points
  // have no neighbour on the next line and the front stops after a few
  // dozen facets.
  front.MaxVertexDist = static_cast<float>(6 * spacing);
  // The seed: the point halfway down the list, seen along its scan direction
  // from 1 mm out. The default eye far up the y axis picks the topmost point,
  // which may be a stray one without neighbours.
  TSysVertex* seed = model.Vertices.First;
  for (int32_t k = 0; k < model.Vertices.Count / 2; ++k) seed = model.Vertices.NextOf(seed);
  const TVector3f up = static_cast<const TScanData*>(seed->Data.Get())->ScanDirection;
  front.ViewDirection = {-up.X, -up.Y, -up.Z};
  front.EyePoint = {seed->X + up.X, seed->Y + up.Y, seed->Z + up.Z};
  benchmeter::TMeter meter;
  meter.Start();
  front.Prepare(model, nullptr, 0, 100);
  if (front.Start(model))
    while (front.Step(model)) {
    }
  meter.Stop();
  out = MeshOf(model);
  return meter.Seconds;
}

double BallPivoting(TScan& scan, double spacing, TMesh& out) {
  benchmeter::TMeter meter;
  meter.Start();
  const auto mesh =
      open3d::geometry::TriangleMesh::CreateFromPointCloudBallPivoting(scan.Cloud, {spacing, 2 * spacing, 4 * spacing});
  meter.Stop();
  out = {scan.Cloud.points_, mesh->triangles_};
  return meter.Seconds;
}

double CgalAdvancingFront(TScan& scan, double, TMesh& out) {
  std::vector<std::array<std::size_t, 3>> facets;
  benchmeter::TMeter meter;
  meter.Start();
  CGAL::advancing_front_surface_reconstruction(scan.CgalPoints.begin(), scan.CgalPoints.end(),
                                               std::back_inserter(facets));
  meter.Stop();
  out = {scan.Cloud.points_, {}};
  for (const auto& f : facets) out.Triangles.emplace_back(int(f[0]), int(f[1]), int(f[2]));
  return meter.Seconds;
}

// ---- the point sets

double SurfaceReduction(TScan& scan, float r, bool triangulate, std::vector<Eigen::Vector3d>& out, TMesh* mesh,
                        uint64_t* digest = nullptr) {
  TSysModel reduced;
  TijSurfaceReduceComponentA c;
  c.CalibrationFile = scan.Calibration;
  c.IModel = &scan.Model;
  c.OModel = &reduced;
  c.PointDistance = r;
  c.Triangulate = triangulate;
  benchmeter::TMeter meter;
  meter.Start();
  const int32_t result = c.Execute();
  meter.Stop();
  out.clear();
  for (TSysVertex* v : reduced.Vertices) out.emplace_back(v->X, v->Y, v->Z);
  if (mesh) *mesh = MeshOf(reduced);
  if (digest) *digest = benchdigest::Digest(reduced);
  return result == 0 ? meter.Seconds : -1.0;
}

double Wlop(TScan& scan, double percentage, double radius, std::vector<Eigen::Vector3d>& out) {
  std::vector<TPoint> simplified;
  benchmeter::TMeter meter;
  meter.Start();
  CGAL::wlop_simplify_and_regularize_point_set<CGAL::Sequential_tag>(
      scan.CgalPoints, std::back_inserter(simplified),
      CGAL::parameters::select_percentage(percentage).neighbor_radius(radius));
  meter.Stop();
  out.clear();
  for (const TPoint& p : simplified) out.emplace_back(p.x(), p.y(), p.z());
  return meter.Seconds;
}

double Grid(TScan& scan, double cell, std::vector<Eigen::Vector3d>& out) {
  std::vector<TPoint> points = scan.CgalPoints;
  benchmeter::TMeter meter;
  meter.Start();
  points.erase(CGAL::grid_simplify_point_set(points, cell), points.end());
  meter.Stop();
  out.clear();
  for (const TPoint& p : points) out.emplace_back(p.x(), p.y(), p.z());
  return meter.Seconds;
}

void Run(int rounds, bool withSurface, bool coarse, std::string work) {
  const bool keep = !work.empty();
  if (!keep) work = std::filesystem::temp_directory_path() / ("bench_surface_" + std::to_string(getpid()));
  if (!simulatorscan::TakeScan(work,
                               std::string(" 12 0.01 --bumpy") + (coarse ? "" : " --fan-rays 640 --line-step 0.16")))
    return;
  TScan scan;
  scan.Calibration = work + "/Calibration.xml";
  if (!scantest::LoadScanPoints(work + "/points.txt", scan.Model) || scan.Model.Vertices.Count == 0) {
    std::fprintf(stderr, "the scan in %s does not read\n", work.c_str());
    return;
  }
  for (TSysVertex* v : scan.Model.Vertices) {
    scan.Cloud.points_.emplace_back(v->X, v->Y, v->Z);
    const TVector3f d = static_cast<const TScanData*>(v->Data.Get())->ScanDirection;
    scan.Cloud.normals_.emplace_back(d.X, d.Y, d.Z);
    scan.CgalPoints.emplace_back(v->X, v->Y, v->Z);
  }
  TSurface surface(work + "/sphere.stl");
  const double spacing = MedianSpacing(scan.Cloud);
  std::printf("scan: %d points in eight views; point spacing %.4f mm; mean distance of the points to the STL %.4f mm\n",
              scan.Model.Vertices.Count, spacing, surface.MeanDistance(scan.Cloud.points_));

  const char* const meshNames[3] = {"TwyTriangulateComponentB", "Open3D ball pivoting", "CGAL advancing front"};
  double (*const meshRuns[3])(TScan&, double, TMesh&) = {AdvancingFront, BallPivoting, CgalAdvancingFront};
  TMesh meshes[3];
  std::vector<benchmeter::TCompetitor> meshing;
  for (int k = 0; k < 3; ++k)
    meshing.push_back({meshNames[k], [&, k] { return meshRuns[k](scan, spacing, meshes[k]); }});
  benchmeter::PrintComparison("meshing " + std::to_string(scan.Model.Vertices.Count) + " scan points",
                              benchmeter::Interleave(rounds, meshing),
                              {{meshNames[1], meshNames[0]}, {meshNames[2], meshNames[0]}});
  std::printf("\nthe meshes:\n");
  for (int k = 0; k < 3; ++k)
    std::printf("  %-26s %9zu facets  %8lld boundary edges  mean centroid distance to the STL %.4f mm\n", meshNames[k],
                meshes[k].Triangles.size(), static_cast<long long>(BoundaryEdges(meshes[k])),
                surface.MeanDistance(Centroids(meshes[k])));

  // Reduction at a spacing of three scan spacings; the peers are held to
  // the count the surface reduction gives.
  const float r = static_cast<float>(3 * spacing);
  std::vector<Eigen::Vector3d> ours, oursMeshed, wlop, grid;
  TMesh reducedMesh;
  SurfaceReduction(scan, r, false, ours, nullptr);
  const size_t count = ours.size();
  const double percentage = 100.0 * double(count) / double(scan.CgalPoints.size());
  double lo = spacing / 4, hi = 20 * spacing;
  for (int k = 0; k < 24; ++k) {
    const double mid = (lo + hi) / 2;
    Grid(scan, mid, grid);
    (grid.size() > count ? lo : hi) = mid;
  }
  const double cell = (lo + hi) / 2;
  std::vector<benchmeter::TCompetitor> reducing = {
      {"surface reduction", [&] { return SurfaceReduction(scan, r, false, ours, nullptr); }},
      {"CGAL WLOP", [&] { return Wlop(scan, percentage, 2 * r, wlop); }},
      {"CGAL grid simplification", [&] { return Grid(scan, cell, grid); }},
  };
  char title[160];
  std::snprintf(title, sizeof title, "reduction to %zu points (r = %.3f; WLOP %.2f %%, radius %.3f; grid cell %.4f)",
                count, r, percentage, 2 * r, cell);
  benchmeter::PrintComparison(title, benchmeter::Interleave(rounds, reducing),
                              {{"CGAL WLOP", "surface reduction"}, {"CGAL grid simplification", "surface reduction"}});
  std::printf("\nthe point sets (mean distance to the STL):\n");
  const std::pair<const char*, const std::vector<Eigen::Vector3d>*> sets[] = {
      {"surface reduction", &ours}, {"CGAL WLOP", &wlop}, {"CGAL grid simplification", &grid}};
  for (const auto& [name, points] : sets)
    std::printf("  %-28s %8zu points  %.4f mm\n", name, points->size(), surface.MeanDistance(*points));
  if (withSurface) {
    uint64_t digest = 0;
    const double seconds = SurfaceReduction(scan, r, true, oursMeshed, &reducedMesh, &digest);
    std::printf(
        "  with its surface (one run, %.1f s): %zu facets, %lld boundary edges, mean centroid distance %.4f mm, "
        "digest %016llx\n",
        seconds, reducedMesh.Triangles.size(), static_cast<long long>(BoundaryEdges(reducedMesh)),
        surface.MeanDistance(Centroids(reducedMesh)), static_cast<unsigned long long>(digest));
  }
  if (!keep) std::filesystem::remove_all(work);
}

}  // namespace

int main(int argc, char** argv) {
  // Line by line, so that a long run shows its figures as they come.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int rounds = benchmeter::TakeArguments(argc, argv, 2,
                                               {{"--scan", benchmeter::TOption::Word},
                                                {"--with-surface", benchmeter::TOption::None},
                                                {"--coarse", benchmeter::TOption::None}});
  const std::string scanDir = simulatorscan::TakeScanDir(argc, argv);
  bool withSurface = false, coarse = false;
  for (int i = 1; i < argc; ++i) {
    withSurface = withSurface || std::string(argv[i]) == "--with-surface";
    coarse = coarse || std::string(argv[i]) == "--coarse";
  }
  Run(rounds, withSurface, coarse, scanDir);
  return 0;
}
