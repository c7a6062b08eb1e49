// The whole-model plane cut of a 1 M-facet scan-like torus beside CGAL's
// Polygon_mesh_processing::clip by the same plane, and the difference map of
// a 1 M-vertex torus against a 1 M-facet reference beside CGAL's AABB tree
// and Open3D's RaycastingScene answering the same distances.
//
//   bench_plane_cuts [--rounds N]   (release preset; default 5)
//
// Cut: the plane x = 48 crosses the torus's tube; both keep the side x < 48
// with the border left open. Ours cuts a copy of the input into the output
// (the copy is part of its time); CGAL clips a fresh copy of its
// Surface_mesh in place each round, shown as the clip alone and as copy and
// clip together. Every round checks that the kept areas agree within 1e-3
// relative and prints the largest distance of our border from the plane.
//
// Difference map: the measured torus is the reference's shape grown by 1 %
// with its own jitter. Ours is timed for Execute (one bounded query per
// vertex into the kept search) and, apart, for SetReferenceModel (copy and
// index); CGAL and Open3D for their queries over the same points, their
// builds apart. The largest difference between our |Value| and each peer's
// distance is printed.

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <open3d/core/Tensor.h>
#include <open3d/t/geometry/RaycastingScene.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/ScanTorus.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using KE = CGAL::Exact_predicates_inexact_constructions_kernel;
using TMesh = CGAL::Surface_mesh<KE::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;
using KS = CGAL::Simple_cartesian<double>;
using TCgalTriangles = std::vector<KS::Triangle_3>;
using TPrimitive = CGAL::AABB_triangle_primitive<KS, TCgalTriangles::const_iterator>;
using TAABBTree = CGAL::AABB_tree<CGAL::AABB_traits<KS, TPrimitive>>;

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The largest distance from the plane x = 48 of a vertex on a one-facet
// side.
double BorderOffPlane(TSysModel& m) {
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  m.FindBoundaries();
  double worst = 0;
  for (TSysEdgeVertexPtrList* loop : m.Boundaries)
    for (const TSysVertex* v : *loop) worst = std::max(worst, std::fabs(double(v->X) - 48));
  return worst;
}

void RunCut(int rounds) {
  const auto triangles = benchscan::MakeScanTorus(1000, 500);
  TSysModel model;
  benchscan::FillModel(model, triangles);
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  TMesh mesh;
  std::vector<TMesh::Vertex_index> index;
  for (const TVector3f& p : triangles.Points) index.push_back(mesh.add_vertex(KE::Point_3(p.X, p.Y, p.Z)));
  for (const auto& t : triangles.Triangles) mesh.add_face(index[t[0]], index[t[1]], index[t[2]]);
  std::printf("scan torus: %d facets, %d vertices; cut by the plane x = 48, the side x < 48 kept\n", model.Facets.Count,
              model.Vertices.Count);

  double oursArea = 0, theirArea = 0, offPlane = 0;
  int32_t oursFacets = 0;
  size_t theirFacets = 0;
  std::vector<double> copyClip;
  const std::vector<benchmeter::TSeries> series = benchmeter::Interleave(
      rounds, {{"plane cut (copy and cut)",
                [&] {
                  TSysModel out;
                  TwyPlaneCutComponentA cut;
                  cut.IModel = &model;
                  cut.OModel = &out;
                  cut.PlanePoint = {48, 0, 0};
                  cut.PlaneNormal = {1, 0, 0};
                  const auto t0 = std::chrono::steady_clock::now();
                  const int32_t result = cut.Execute();
                  const double s = Seconds(t0);
                  oursArea = out.Facets.GetArea();
                  oursFacets = out.Facets.Count;
                  offPlane = BorderOffPlane(out);
                  return result == 0 ? s : -1.0;
                }},
               {"CGAL clip", [&] {
                  const auto t0 = std::chrono::steady_clock::now();
                  TMesh copy = mesh;
                  const auto t1 = std::chrono::steady_clock::now();
                  const bool ok = PMP::clip(copy, KE::Plane_3(1, 0, 0, -48), CGAL::parameters::clip_volume(false));
                  const double s = Seconds(t1);
                  copyClip.push_back(Seconds(t0));
                  theirArea = PMP::area(copy);
                  theirFacets = copy.number_of_faces();
                  return ok ? s : -1.0;
                }}});
  std::vector<benchmeter::TSeries> shown = series;
  benchmeter::TSeries both;
  both.Name = "CGAL copy and clip";
  both.Seconds = copyClip;
  shown.push_back(both);
  benchmeter::PrintComparison(
      "whole-model plane cut of a 1 M-facet torus", shown,
      {{"CGAL clip", "plane cut (copy and cut)"}, {"CGAL copy and clip", "plane cut (copy and cut)"}});
  std::printf("  kept facets: ours %d, CGAL %zu; kept area ours %.3f, CGAL %.3f (%s); border off the plane %.3g\n",
              oursFacets, theirFacets, oursArea, theirArea,
              std::fabs(oursArea - theirArea) <= 1e-3 * theirArea ? "agree" : "DIFFER", offPlane);
}

void RunDifferenceMap(int rounds) {
  const auto reference = benchscan::MakeScanTorus(1000, 500);
  auto measured = benchscan::MakeScanTorus(1000, 1000);
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> jitter(-0.02f, 0.02f);
  for (TVector3f& p : measured.Points) p = VectorAdd3f(VectorScale3f(p, 1.01f), {jitter(rng), jitter(rng), 0});
  TSysModel ref, model;
  benchscan::FillModel(ref, reference);
  ref.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  benchscan::FillModel(model, measured);
  std::printf("\ndifference map: %d vertices against %d reference facets\n", model.Vertices.Count, ref.Facets.Count);

  TwyDifferenceMapComponentA map;
  auto t0 = std::chrono::steady_clock::now();
  if (map.SetReferenceModel(&ref, nullptr, 0, 100) != 0) {
    std::printf("  the reference was refused: %s\n", map.MessageText.c_str());
    return;
  }
  const double oursBuild = Seconds(t0);
  map.OModel = &model;

  TCgalTriangles cgalTriangles;
  auto pt = [&](uint32_t i) {
    const TVector3f& p = reference.Points[i];
    return KS::Point_3(p.X, p.Y, p.Z);
  };
  for (const auto& t : reference.Triangles) cgalTriangles.emplace_back(pt(t[0]), pt(t[1]), pt(t[2]));
  t0 = std::chrono::steady_clock::now();
  TAABBTree tree(cgalTriangles.begin(), cgalTriangles.end());
  tree.accelerate_distance_queries();
  const double cgalBuild = Seconds(t0);

  using open3d::core::Tensor;
  std::vector<float> vertices, queries;
  std::vector<uint32_t> faces;
  for (const TVector3f& p : reference.Points) vertices.insert(vertices.end(), {p.X, p.Y, p.Z});
  for (const auto& t : reference.Triangles) faces.insert(faces.end(), {t[0], t[1], t[2]});
  for (const TVector3f& p : measured.Points) queries.insert(queries.end(), {p.X, p.Y, p.Z});
  t0 = std::chrono::steady_clock::now();
  open3d::t::geometry::RaycastingScene scene(1);
  scene.AddTriangles(Tensor(vertices, {int64_t(reference.Points.size()), 3}, open3d::core::Float32),
                     Tensor(faces, {int64_t(reference.Triangles.size()), 3}, open3d::core::UInt32));
  scene.ComputeDistance(Tensor(std::vector<float>{0, 0, 0}, {1, 3}, open3d::core::Float32), 1);
  const double open3dBuild = Seconds(t0);
  const Tensor queryTensor(queries, {int64_t(measured.Points.size()), 3}, open3d::core::Float32);

  std::vector<double> cgalDistance(measured.Points.size());
  std::vector<float> open3dDistance;
  const std::vector<benchmeter::TSeries> series = benchmeter::Interleave(
      rounds, {{"difference map Execute",
                [&] {
                  const auto s0 = std::chrono::steady_clock::now();
                  map.Execute();
                  return Seconds(s0);
                }},
               {"CGAL AABB tree",
                [&] {
                  const auto s0 = std::chrono::steady_clock::now();
                  for (size_t i = 0; i < measured.Points.size(); ++i) {
                    const TVector3f& p = measured.Points[i];
                    cgalDistance[i] = std::sqrt(tree.squared_distance(KS::Point_3(p.X, p.Y, p.Z)));
                  }
                  return Seconds(s0);
                }},
               {"Open3D RaycastingScene (batch, 1 thread)", [&] {
                  const auto s0 = std::chrono::steady_clock::now();
                  const Tensor d = scene.ComputeDistance(queryTensor, 1).Contiguous();
                  const double s = Seconds(s0);
                  open3dDistance.assign(d.GetDataPtr<float>(), d.GetDataPtr<float>() + measured.Points.size());
                  return s;
                }}});
  benchmeter::PrintComparison("difference map of 1 M vertices", series,
                              {{"CGAL AABB tree", "difference map Execute"},
                               {"Open3D RaycastingScene (batch, 1 thread)", "difference map Execute"}});
  std::printf("  builds: ours %.1f ms (copy and index), CGAL %.1f ms, Open3D %.1f ms\n", oursBuild * 1e3,
              cgalBuild * 1e3, open3dBuild * 1e3);
  double worstCgal = 0, worstOpen3d = 0;
  size_t i = 0;
  for (const TSysVertex* v : model.Vertices) {
    const double ours = std::fabs(double(v->Value));
    worstCgal = std::max(worstCgal, std::fabs(ours - cgalDistance[i]));
    if (i < open3dDistance.size()) worstOpen3d = std::max(worstOpen3d, std::fabs(ours - open3dDistance[i]));
    ++i;
  }
  std::printf("  largest |ours - peer|: CGAL %.3g, Open3D %.3g; mean %.4f, deviation %.4f, RMS %.4f\n", worstCgal,
              worstOpen3d, map.MeanDistance, map.Deviation, map.RMS);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 5);
  RunCut(rounds);
  RunDifferenceMap(rounds);
  return 0;
}
