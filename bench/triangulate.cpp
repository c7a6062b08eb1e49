// 1 M-point scans reduced and triangulated: the grid point reduction beside
// Open3D's VoxelDownSample and CGAL's grid_simplify_point_set at the same
// spacing, then the advancing-front triangulation of the reduced points
// beside CGAL's advancing_front_surface_reconstruction and Open3D's ball
// pivoting (radii of one and two spacings) on the same points.
//
//   bench_triangulate [--rounds N]   (release preset; default 3 rounds)
//
// Two scans, each with its points' outward directions as scan directions:
// the points of the bumpy torus of the mesh benchmarks (ScanTorus.h,
// 1600 x 625 = 1,000,000 points with jitter, spacing about 0.15), and a
// closed bumpy sphere about 80 across (1,000,000 points, noise 0.01). The
// spacing of the reduction is 0.3; the triangulation runs with the settings
// the offset pipelines give it for that spacing m (radii 4 m,
// PenaltyDistMax 12 m + 2, PlanarFactor 20). Ball pivoting gets the same
// scan directions as normals; CGAL's reconstruction needs none.
//
// For each mesh: facets, points used, and the distance to the true surface
// (a fine grid of the same shape) both ways: from the mesh's vertices and
// facet centroids to the surface, and from the surface's vertices to the
// mesh (holes show there), their largest values (the symmetric Hausdorff
// distance is the larger) and their means, by Open3D's RaycastingScene;
// and Open3D's manifold and orientation verdicts and CGAL's
// self-intersection test.
//
// The front grows on one loop at a time and bridges only within a loop: on
// the torus the loops that wrap round the tube from both sides meet as two
// loops, which stay apart, so a strip about a spacing wide stays open there
// (the distance from the surface shows it); the sphere closes.

#include <CGAL/Advancing_front_surface_reconstruction.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/grid_simplify_point_set.h>
#include <open3d/geometry/PointCloud.h>
#include <open3d/geometry/TriangleMesh.h>
#include <open3d/t/geometry/RaycastingScene.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>
#include <unordered_set>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/ScanTorus.h"
#include "meshops/wyReduceComponentA.h"
#include "meshops/wyTriangulateComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"

namespace {

using TKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using TPoint = TKernel::Point_3;

constexpr float kSpacing = 0.3f;

struct TMesh {
  std::vector<TVector3f> Points;
  std::vector<std::array<uint32_t, 3>> Triangles;
};

// The scan's points with their outward directions, from the torus' own
// triangles.
void MakeScan(std::vector<TVector3f>& points, std::vector<TVector3f>& directions) {
  const benchscan::TTriangles t = benchscan::MakeScanTorus(1600, 625);
  points = t.Points;
  std::vector<TVector3f> sum(points.size(), TVector3f{0, 0, 0});
  for (const auto& f : t.Triangles) {
    const TVector3f n = VectorCross3f(VectorSub3f(points[f[1]], points[f[0]]), VectorSub3f(points[f[2]], points[f[0]]));
    for (uint32_t i : f) sum[i] = VectorAdd3f(sum[i], n);
  }
  directions.resize(points.size());
  for (size_t i = 0; i < points.size(); ++i) directions[i] = VectorNormalize3f(sum[i]);
}

std::unique_ptr<open3d::t::geometry::RaycastingScene> SceneOf(const TMesh& m) {
  using open3d::core::Tensor;
  std::vector<float> v;
  for (const TVector3f& p : m.Points) v.insert(v.end(), {p.X, p.Y, p.Z});
  std::vector<uint32_t> f;
  for (const auto& t : m.Triangles) f.insert(f.end(), t.begin(), t.end());
  auto scene = std::make_unique<open3d::t::geometry::RaycastingScene>(1);
  scene->AddTriangles(Tensor(v, {int64_t(m.Points.size()), 3}, open3d::core::Float32),
                      Tensor(f, {int64_t(m.Triangles.size()), 3}, open3d::core::UInt32));
  return scene;
}

// Largest and mean distance of the points to the scene's triangles.
std::pair<double, double> Distances(open3d::t::geometry::RaycastingScene& scene, const std::vector<TVector3f>& q) {
  using open3d::core::Tensor;
  std::vector<float> v;
  for (const TVector3f& p : q) v.insert(v.end(), {p.X, p.Y, p.Z});
  const Tensor d = scene.ComputeDistance(Tensor(v, {int64_t(q.size()), 3}, open3d::core::Float32), 1).Contiguous();
  const float* x = d.GetDataPtr<float>();
  double largest = 0, sum = 0;
  for (size_t i = 0; i < q.size(); ++i) {
    largest = std::max(largest, double(x[i]));
    sum += x[i];
  }
  return {largest, q.empty() ? 0 : sum / double(q.size())};
}

void Report(const char* name, const TMesh& m, open3d::t::geometry::RaycastingScene& truth,
            const std::vector<TVector3f>& truthPoints) {
  std::unordered_set<uint32_t> used;
  std::vector<TVector3f> samples;
  for (const auto& t : m.Triangles) {
    used.insert(t.begin(), t.end());
    const TVector3f c =
        VectorScale3f(VectorAdd3f(VectorAdd3f(m.Points[t[0]], m.Points[t[1]]), m.Points[t[2]]), 1.0f / 3);
    samples.push_back(c);
  }
  for (uint32_t i : used) samples.push_back(m.Points[i]);
  const auto out = Distances(truth, samples);
  std::pair<double, double> back{-1, -1};
  if (!m.Triangles.empty()) back = Distances(*SceneOf(m), truthPoints);
  std::printf(
      "  %-28s %9zu facets %9zu points used   to surface max %.3f mean %.4f   from surface max %.3f mean %.4f\n", name,
      m.Triangles.size(), used.size(), out.first, out.second, back.first, back.second);
  // Open3D's manifold and orientation tests, CGAL's self-intersection test
  // (on a polygon mesh, which a side with three facets cannot be).
  open3d::geometry::TriangleMesh o3d;
  for (const TVector3f& p : m.Points) o3d.vertices_.emplace_back(p.X, p.Y, p.Z);
  for (const auto& t : m.Triangles) o3d.triangles_.emplace_back(int(t[0]), int(t[1]), int(t[2]));
  CGAL::Surface_mesh<TPoint> mesh;
  for (const TVector3f& p : m.Points) mesh.add_vertex(TPoint(p.X, p.Y, p.Z));
  bool polygonMesh = true;
  for (const auto& t : m.Triangles)
    polygonMesh = polygonMesh && mesh.add_face(CGAL::SM_Vertex_index(t[0]), CGAL::SM_Vertex_index(t[1]),
                                               CGAL::SM_Vertex_index(t[2])) != CGAL::Surface_mesh<TPoint>::null_face();
  const char* crossing = !polygonMesh ? "not a polygon mesh"
                         : CGAL::Polygon_mesh_processing::does_self_intersect<CGAL::Sequential_tag>(mesh)
                             ? "facets cross"
                             : "no facets cross";
  std::printf("  %-28s edge-manifold %d, vertex-manifold %d, orientable %d; CGAL: %s\n", "",
              int(o3d.IsEdgeManifold(true)), int(o3d.IsVertexManifold()), int(o3d.IsOrientable()), crossing);
}

// A sphere of radius 40 with smooth bumps over the directions (no angle in
// the formula, so nothing gathers at the poles).
TVector3f BumpPoint(double theta, double phi) {
  const double x = std::sin(theta) * std::cos(phi), y = std::cos(theta), z = std::sin(theta) * std::sin(phi);
  const double r = 40 * (1 + 0.05 * std::sin(5 * x) * std::cos(4 * y) + 0.02 * std::sin(11 * z));
  return {float(r * x), float(r * y), float(r * z)};
}

// A closed bumpy sphere about 80 across: 1,000,000 points spread evenly (a
// Fibonacci spiral) with 0.01 of noise along the radius, which is the scan
// direction; and the true surface as a 1200 x 2400 grid of its angles.
void MakeSphereScan(std::vector<TVector3f>& points, std::vector<TVector3f>& directions, TMesh& truth) {
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> noise(-0.01, 0.01);
  const int n = 1000000;
  const double golden = std::numbers::pi * (3 - std::sqrt(5.0));
  for (int i = 0; i < n; ++i) {
    const double y = 1 - 2 * (i + 0.5) / n, theta = std::acos(y), phi = golden * i;
    const TVector3f d = VectorNormalize3f(BumpPoint(theta, phi));
    points.push_back(VectorAdd3f(BumpPoint(theta, phi), VectorScale3f(d, float(noise(rng)))));
    directions.push_back(d);
  }
  const int rows = 1200, columns = 2400;
  for (int i = 0; i <= rows; ++i)
    for (int j = 0; j < columns; ++j)
      truth.Points.push_back(BumpPoint(std::numbers::pi * i / rows, 2 * std::numbers::pi * j / columns));
  auto id = [&](int i, int j) { return uint32_t(i * columns + j % columns); };
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) {
      truth.Triangles.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
      truth.Triangles.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
    }
}

void RunCase(const char* title, const std::vector<TVector3f>& scan, const std::vector<TVector3f>& directions,
             const TMesh& truth, int rounds) {
  std::printf("\n=== %s: %zu points\n", title, scan.size());

  TSysVertexList raw;
  for (size_t i = 0; i < scan.size(); ++i) raw.Add(scan[i])->SetScanData(directions[i], 30);
  std::vector<TPoint> cgalRaw;
  for (const TVector3f& p : scan) cgalRaw.emplace_back(p.X, p.Y, p.Z);
  open3d::geometry::PointCloud o3dRaw;
  for (const TVector3f& p : scan) o3dRaw.points_.emplace_back(p.X, p.Y, p.Z);

  // Reduction.
  TSysVertexList reduced;
  size_t cgalKept = 0, o3dKept = 0;
  auto reduceOurs = [&] {
    benchmeter::TMeter meter;
    TwyReduceComponentA r;
    r.IVertexList = &raw;
    r.OVertexList = &reduced;
    r.PointDistance = kSpacing;
    meter.Start();
    const int32_t result = r.Execute();
    meter.Stop();
    return result == 0 ? meter.Seconds : -1.0;
  };
  auto reduceCGAL = [&] {
    std::vector<TPoint> points = cgalRaw;
    benchmeter::TMeter meter;
    meter.Start();
    points.erase(CGAL::grid_simplify_point_set(points, kSpacing), points.end());
    meter.Stop();
    cgalKept = points.size();
    return meter.Seconds;
  };
  auto reduceOpen3D = [&] {
    benchmeter::TMeter meter;
    meter.Start();
    const auto down = o3dRaw.VoxelDownSample(kSpacing);
    meter.Stop();
    o3dKept = down->points_.size();
    return meter.Seconds;
  };
  benchmeter::PrintComparison("reduction at spacing 0.3",
                              benchmeter::Interleave(rounds, {{"TwyReduceComponentA", reduceOurs},
                                                              {"CGAL grid_simplify_point_set", reduceCGAL},
                                                              {"Open3D VoxelDownSample", reduceOpen3D}}));
  std::printf("  points kept: ours %d, CGAL %zu, Open3D %zu\n", reduced.Count, cgalKept, o3dKept);

  // Triangulation of the reduced points.
  std::vector<TVector3f> points;
  open3d::geometry::PointCloud cloud;
  std::vector<TPoint> cgalPoints;
  for (TSysVertex* v : reduced) {
    points.push_back(v->Position());
    cgalPoints.emplace_back(v->X, v->Y, v->Z);
    cloud.points_.emplace_back(v->X, v->Y, v->Z);
    const TVector3f d = VectorNormalize3f(static_cast<const TScanData*>(v->Data.Get())->ScanDirection);
    cloud.normals_.emplace_back(d.X, d.Y, d.Z);
  }
  TMesh ours, cgal, bpa;
  auto triangulateOurs = [&] {
    TSysModel out;
    TwyTriangulateComponentA c;
    c.IVertexList = &reduced;
    c.OModel = &out;
    c.NeighbourRadius = 4 * kSpacing;
    c.MaxDistToVertex = 4 * kSpacing;
    c.PlanarFactor = 20;
    c.PenaltyDistMax = 12 * kSpacing + 2;
    benchmeter::TMeter meter;
    meter.Start();
    const int32_t result = c.Execute();
    meter.Stop();
    ours = {};
    std::vector<TSysVertex*> index;
    for (TSysVertex* v : out.Vertices) {
      v->Tag = int32_t(ours.Points.size());
      ours.Points.push_back(v->Position());
    }
    for (TSysFacet* f : out.Facets)
      ours.Triangles.push_back({uint32_t(f->Vertex[0]->Tag), uint32_t(f->Vertex[1]->Tag), uint32_t(f->Vertex[2]->Tag)});
    return result == 0 ? meter.Seconds : -1.0;
  };
  auto triangulateCGAL = [&] {
    std::vector<std::array<std::size_t, 3>> facets;
    benchmeter::TMeter meter;
    meter.Start();
    CGAL::advancing_front_surface_reconstruction(cgalPoints.begin(), cgalPoints.end(), std::back_inserter(facets));
    meter.Stop();
    cgal = {points, {}};
    for (const auto& f : facets) cgal.Triangles.push_back({uint32_t(f[0]), uint32_t(f[1]), uint32_t(f[2])});
    return meter.Seconds;
  };
  auto triangulateBPA = [&] {
    benchmeter::TMeter meter;
    meter.Start();
    const auto mesh =
        open3d::geometry::TriangleMesh::CreateFromPointCloudBallPivoting(cloud, {double(kSpacing), 2.0 * kSpacing});
    meter.Stop();
    bpa = {points, {}};
    for (const auto& t : mesh->triangles_) bpa.Triangles.push_back({uint32_t(t(0)), uint32_t(t(1)), uint32_t(t(2))});
    return meter.Seconds;
  };
  benchmeter::PrintComparison("triangulation of the " + std::to_string(points.size()) + " reduced points",
                              benchmeter::Interleave(rounds, {{"TwyTriangulateComponentA", triangulateOurs},
                                                              {"CGAL advancing front", triangulateCGAL},
                                                              {"Open3D ball pivoting", triangulateBPA}}));

  const auto truthScene = SceneOf(truth);
  std::printf("\nthe meshes against the true surface (%zu triangles):\n", truth.Triangles.size());
  Report("TwyTriangulateComponentA", ours, *truthScene, truth.Points);
  Report("CGAL advancing front", cgal, *truthScene, truth.Points);
  Report("Open3D ball pivoting", bpa, *truthScene, truth.Points);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 3);
  {
    std::vector<TVector3f> scan, directions;
    MakeScan(scan, directions);
    const benchscan::TTriangles fine = benchscan::MakeScanTorus(2400, 900);
    RunCase("bumpy torus", scan, directions, TMesh{fine.Points, fine.Triangles}, rounds);
  }
  {
    std::vector<TVector3f> scan, directions;
    TMesh truth;
    MakeSphereScan(scan, directions, truth);
    RunCase("bumpy sphere", scan, directions, truth, rounds);
  }
  return 0;
}
