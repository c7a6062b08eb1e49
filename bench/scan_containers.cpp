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
// For each mesh: facets, and CGAL's approximate Hausdorff distance to the
// STL both ways (1000 samples per square millimetre of the surface sampled)
// with their maximum as the symmetric distance, after the warm runs. (The
// Debian build of Open3D asserts inside its ray-casting scene's distance
// queries on these meshes, so they are not used.)

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/distance.h>
#include <CGAL/Surface_mesh.h>
#include <open3d/geometry/TriangleMesh.h>
#include <open3d/io/TriangleMeshIO.h>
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
constexpr double kSamplesPerArea = 1000;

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

using TKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using TCgalMesh = CGAL::Surface_mesh<TKernel::Point_3>;

TCgalMesh CgalMeshOf(const TO3DMesh& m) {
  TCgalMesh out;
  std::vector<TCgalMesh::Vertex_index> at;
  at.reserve(m.vertices_.size());
  for (const Eigen::Vector3d& v : m.vertices_) at.push_back(out.add_vertex({v.x(), v.y(), v.z()}));
  // Facets that would break the halfedge structure (repeated corners, an
  // edge used twice the same way) are left out; they carry no area.
  for (const Eigen::Vector3i& t : m.triangles_)
    if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2])
      out.add_face(at[size_t(t[0])], at[size_t(t[1])], at[size_t(t[2])]);
  return out;
}

double DistanceFrom(const TCgalMesh& from, const TCgalMesh& to) {
  return CGAL::Polygon_mesh_processing::approximate_Hausdorff_distance<CGAL::Parallel_if_available_tag>(
      from, to, CGAL::parameters::number_of_points_per_area_unit(kSamplesPerArea));
}

void Report(const char* name, const TO3DMesh& mesh, const TCgalMesh& stl) {
  if (mesh.triangles_.empty()) {
    std::printf("  %-34s no mesh\n", name);
    return;
  }
  const TCgalMesh m = CgalMeshOf(mesh);
  const double there = DistanceFrom(m, stl), back = DistanceFrom(stl, m);
  std::printf("  %-34s %8zu facets (%zu kept)  Hausdorff %.4f mm | mesh to STL %.4f, STL to mesh %.4f\n", name,
              mesh.triangles_.size(), size_t(m.number_of_faces()), std::max(there, back), there, back);
  std::fflush(stdout);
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

  TO3DMesh stl;
  if (!open3d::io::ReadTriangleMesh(scanDir + "/sphere.stl", stl) || stl.triangles_.empty()) {
    std::fprintf(stderr, "the STL does not read\n");
    return;
  }
  // The STL's facets come apart; its corners are joined again.
  stl.MergeCloseVertices(1e-6);
  const TCgalMesh stlMesh = CgalMeshOf(stl);

  TO3DMesh meshes[3];
  simulatorscan::CompareMeshers(
      "meshing " + std::to_string(scan.Model.Vertices.Count) + " scan points", {kNames[0], kNames[1], kNames[2]},
      rounds, scanDir, spacing,
      [&](int which, benchmeter::TMeter& meter) { RunOne(which, scan, spacing, meter, meshes[which]); },
      [&] {
        std::printf("\nthe meshes of the last warm round against the scanned STL (%zu triangles):\n",
                    stl.triangles_.size());
        for (int which = 0; which < 3; ++which) Report(kNames[which], meshes[which], stlMesh);
        std::printf("\n");
      });
  if (!keep) std::filesystem::remove_all(scanDir);
}

}  // namespace

int main(int argc, char** argv) { return simulatorscan::MesherBenchMain(argc, argv, FreshMain, Run); }
