// Meshing about 200,000 scan points with their scan directions by the
// projection triangulation (TijTriangulateComponentA, the one the
// triangulate-container feature runs) beside Open3D's ball pivoting and
// CGAL's advancing-front surface reconstruction of the same points: time
// (warm, and each run in a forked child whose pages are all new), facets,
// edge- and vertex-manifoldness (Open3D's tests) and the area covered.
//
//   bench_projection_triangulation [--rounds N]   (release preset; default 2 rounds)
//
// The scan: a bumpy sphere of radius 20 seen from six scanner positions
// (each view samples the surface anew and keeps what it sees at less than
// 70 degrees), noise 0.01 along the scan direction. Ball pivoting gets the
// scan directions as normals and the radii 1, 2 and 4 times the point
// spacing (the median distance to the nearest neighbour); CGAL runs with
// its defaults. The projection triangulation's growth alone (without the
// hole closing and the edge swap) is shown beside it. Covered area: the part of dense samples of the true surface
// that lie within two spacings of the mesh.

#include <CGAL/Advancing_front_surface_reconstruction.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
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
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/EigenMesh.h"
#include "meshops/ijTriangulateComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"

namespace {

using TKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using TPoint = TKernel::Point_3;
constexpr double kPi = std::numbers::pi;

using benchmesh::MeshOf;
using benchmesh::TMesh;

double Radius(double u, double v) { return 20 + 0.6 * std::sin(5 * u) * std::sin(4 * v) + 0.3 * std::cos(9 * v); }
Eigen::Vector3d SurfacePoint(double u, double v) {
  const double r = Radius(u, v);
  return {r * std::cos(u) * std::sin(v), r * std::sin(u) * std::sin(v), r * std::cos(v)};
}
Eigen::Vector3d SurfaceNormal(double u, double v) {
  const double h = 1e-5;
  const Eigen::Vector3d du = SurfacePoint(u + h, v) - SurfacePoint(u - h, v);
  const Eigen::Vector3d dv = SurfacePoint(u, v + h) - SurfacePoint(u, v - h);
  Eigen::Vector3d n = dv.cross(du).normalized();
  return n.dot(SurfacePoint(u, v)) < 0 ? -n : n;
}
// (u, v) of the i-th of N points of a Fibonacci sphere turned by Turn.
std::pair<double, double> Fibonacci(int i, int n, double turn) {
  const double z = 1 - 2 * (i + 0.5) / n, a = (kPi * (3 - std::sqrt(5.0))) * i + turn;
  return {std::fmod(a, 2 * kPi), std::acos(z)};
}

struct TScan {
  TSysModel Model;
  open3d::geometry::PointCloud Cloud;
  std::vector<TPoint> CgalPoints;
  std::vector<float> Truth;  // dense samples of the true surface
};

void MakeScan(TScan& s) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0, 1), noise(-0.01, 0.01);
  const Eigen::Vector3d scanners[6] = {{150, 0, 0}, {-150, 0, 0}, {0, 150, 0}, {0, -150, 0}, {0, 0, 150}, {0, 0, -150}};
  for (const Eigen::Vector3d& scanner : scanners) {
    const int n = 120000;
    const double turn = 2 * kPi * unit(rng);
    for (int i = 0; i < n; ++i) {
      const auto [u, v] = Fibonacci(i, n, turn);
      const Eigen::Vector3d p = SurfacePoint(u, v);
      const Eigen::Vector3d d = (scanner - p).normalized();
      if (d.dot(SurfaceNormal(u, v)) < 0.34) continue;
      const Eigen::Vector3d q = p + noise(rng) * d;
      TSysVertex* x = s.Model.Vertices.Add({float(q.x()), float(q.y()), float(q.z())});
      x->SetScanData({float(d.x()), float(d.y()), float(d.z())}, 0);
      s.Cloud.points_.push_back(q);
      s.Cloud.normals_.push_back(d);
      s.CgalPoints.emplace_back(q.x(), q.y(), q.z());
    }
  }
  for (int i = 0; i < 400000; ++i) {
    const auto [u, v] = Fibonacci(i, 400000, 0);
    const Eigen::Vector3d p = SurfacePoint(u, v);
    s.Truth.insert(s.Truth.end(), {float(p.x()), float(p.y()), float(p.z())});
  }
}

void RunComponent(TScan& scan, bool closing, benchmeter::TMeter& meter, TMesh& out) {
  TSysModel model;
  model.Assign(scan.Model);
  TijTriangulateComponentA c;
  c.OModel = &model;
  c.IsCloseSmallHoles = closing;
  meter.Start();
  const bool ok = c.Execute() == 0;
  meter.Stop();
  if (ok) {
    out = MeshOf(model);
  } else {
    std::fprintf(stderr, "projection triangulation: %s\n", c.MessageText.c_str());
    meter.Seconds = -1;
  }
}

void RunBPA(TScan& scan, double spacing, benchmeter::TMeter& meter, TMesh& out) {
  meter.Start();
  const auto mesh =
      open3d::geometry::TriangleMesh::CreateFromPointCloudBallPivoting(scan.Cloud, {spacing, 2 * spacing, 4 * spacing});
  meter.Stop();
  out = {scan.Cloud.points_, mesh->triangles_};
}

void RunCGAL(TScan& scan, double, benchmeter::TMeter& meter, TMesh& out) {
  std::vector<std::array<std::size_t, 3>> facets;
  meter.Start();
  CGAL::advancing_front_surface_reconstruction(scan.CgalPoints.begin(), scan.CgalPoints.end(),
                                               std::back_inserter(facets));
  meter.Stop();
  out = {scan.Cloud.points_, {}};
  for (const auto& f : facets) out.Triangles.emplace_back(int(f[0]), int(f[1]), int(f[2]));
}

const char* const kNames[4] = {"TijTriangulateComponentA", "Open3D ball pivoting", "CGAL advancing front",
                               "growth only (IsCloseSmallHoles off)"};

void RunOurs(TScan& scan, double, benchmeter::TMeter& meter, TMesh& out) { RunComponent(scan, true, meter, out); }
// The growth alone, without the hole closing and the edge swap after it.
void RunGrowth(TScan& scan, double, benchmeter::TMeter& meter, TMesh& out) { RunComponent(scan, false, meter, out); }

// Each meters its own work and leaves its mesh in the last argument.
void (*const kRuns[4])(TScan&, double, benchmeter::TMeter&, TMesh&) = {RunOurs, RunBPA, RunCGAL, RunGrowth};

void Report(const char* name, const TMesh& m, const TScan& scan, double spacing) {
  open3d::geometry::TriangleMesh mesh;
  mesh.vertices_ = m.Points;
  mesh.triangles_ = m.Triangles;
  const bool edgeManifold = mesh.IsEdgeManifold(true), vertexManifold = mesh.IsVertexManifold();
  double covered = 0;
  if (!m.Triangles.empty()) {
    using open3d::core::Tensor;
    std::vector<float> v;
    for (const Eigen::Vector3d& p : m.Points) v.insert(v.end(), {float(p.x()), float(p.y()), float(p.z())});
    std::vector<uint32_t> f;
    for (const Eigen::Vector3i& t : m.Triangles) f.insert(f.end(), {uint32_t(t(0)), uint32_t(t(1)), uint32_t(t(2))});
    open3d::t::geometry::RaycastingScene scene(1);
    scene.AddTriangles(Tensor(v, {int64_t(m.Points.size()), 3}, open3d::core::Float32),
                       Tensor(f, {int64_t(m.Triangles.size()), 3}, open3d::core::UInt32));
    const size_t n = scan.Truth.size() / 3;
    const Tensor d = scene.ComputeDistance(Tensor(scan.Truth, {int64_t(n), 3}, open3d::core::Float32), 1).Contiguous();
    const float* x = d.GetDataPtr<float>();
    size_t near = 0;
    for (size_t i = 0; i < n; ++i) near += x[i] <= 2 * spacing;
    covered = double(near) / double(n);
  }
  std::printf("  %-26s %9zu facets   edge-manifold %-3s vertex-manifold %-3s   covered %6.2f %%   area %.0f mm2\n",
              name, m.Triangles.size(), edgeManifold ? "yes" : "no", vertexManifold ? "yes" : "no", 100 * covered,
              mesh.GetSurfaceArea());
}

void Run(int rounds) {
  TScan scan;
  MakeScan(scan);
  std::vector<double> nearest = scan.Cloud.ComputeNearestNeighborDistance();
  std::nth_element(nearest.begin(), nearest.begin() + long(nearest.size() / 2), nearest.end());
  const double spacing = nearest[nearest.size() / 2];
  std::printf("scan: %d points from six views; point spacing %.4f mm\n", scan.Model.Vertices.Count, spacing);

  TMesh meshes[4];
  std::vector<benchmeter::TCompetitor> warm, fresh;
  for (int which = 0; which < 4; ++which) {
    warm.push_back({kNames[which], [&, which] {
                      benchmeter::TMeter meter;
                      kRuns[which](scan, spacing, meter, meshes[which]);
                      return meter.Seconds;
                    }});
    fresh.push_back(benchmeter::Fresh(kNames[which], [&scan, spacing, which](benchmeter::TMeter& meter) {
      TMesh out;
      kRuns[which](scan, spacing, meter, out);
    }));
  }
  const std::string title = "triangulation of " + std::to_string(scan.Model.Vertices.Count) + " scan points";
  const std::vector<std::pair<std::string, std::string>> ratios = {{kNames[1], kNames[0]}, {kNames[2], kNames[0]}};
  benchmeter::PrintComparison(title + ", warm", benchmeter::Interleave(rounds, warm), ratios);
  benchmeter::PrintComparison(title + ", each run in a forked child", benchmeter::Interleave(rounds, fresh), ratios);
  std::printf("\nthe meshes:\n");
  for (int which = 0; which < 4; ++which) Report(kNames[which], meshes[which], scan, spacing);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 2);
  Run(rounds);
  return 0;
}
