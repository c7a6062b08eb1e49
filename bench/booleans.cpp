// Finding the self-intersections of a 1 M-facet scan-like torus with planted
// crossings, side by side with CGAL's self-intersection search (its
// self_intersections of Polygon_mesh_processing) on the same triangles; and
// the union, difference and intersection of two crossing 200 k-facet tori
// by the cavity cut, beside CGAL's corefinement booleans.
//
//   bench_booleans [--rounds N]   (release preset; default 6, the booleans
//                                 half of them)
//
// A few vertices of the torus are pushed through the tube so that their fans
// cross the tube's far wall. Ours runs the self-intersection search without
// storing (every pair is found once from each of its facets), shared out
// among up to 8 threads, while CGAL's runs on one (Sequential_tag); run the
// benchmark under taskset on one core to compare them on one. Each round
// starts without the facet search cube, so that building it is timed, as
// CGAL builds its box tree in its run; the vertex-facet links, which CGAL's
// mesh carries from the start, are rebuilt by our search each round too.
// Every round checks that both find the same facet pairs.
//
// Then the union, difference and intersection of two crossing 200 k-facet
// scan tori (the second turned and moved against the first) by the cavity
// cut, beside CGAL's corefine_and_compute_union, _difference and
// _intersection on the same triangles (exact predicates, inexact
// constructions). Each round of ours starts from meshes without links or
// search cubes, as CGAL starts from its half-edge meshes, which are copied
// for it before its clock starts (corefinement changes its inputs). Every
// round compares the volumes.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/ModelDigest.h"
#include "bench/ScanTorus.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/puCavityComponentB.h"
#include "meshops/puSelfIntersectComponentA.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using TMesh = CGAL::Surface_mesh<K::Point_3>;
using TFace = boost::graph_traits<TMesh>::face_descriptor;
using TPairs = std::set<std::pair<int, int>>;

// Pushes every Stride-th vertex through the tube: to the far side of the
// tube's centre circle, a little beyond the wall.
void PlantCrossings(benchscan::TTriangles& t, size_t Stride) {
  for (size_t i = Stride / 2; i < t.Points.size(); i += Stride) {
    TVector3f& p = t.Points[i];
    const double u = std::atan2(double(p.Y), double(p.X));
    const TVector3f centre{float(40 * std::cos(u)), float(40 * std::sin(u)), 0};
    // Off the mirror point, which would meet the far wall's grid edge on edge.
    p = VectorAdd3f(VectorAdd3f(centre, VectorScale3f(VectorSub3f(centre, p), 1.2f)), {0.071f, -0.043f, 0.057f});
  }
}

TMesh MeshOf(const benchscan::TTriangles& t) {
  TMesh mesh;
  std::vector<TMesh::Vertex_index> vertices;
  for (const TVector3f& p : t.Points) vertices.push_back(mesh.add_vertex(K::Point_3(p.X, p.Y, p.Z)));
  for (const auto& tri : t.Triangles) mesh.add_face(vertices[tri[0]], vertices[tri[1]], vertices[tri[2]]);
  return mesh;
}

// The three booleans of two crossing closed scan tori; false when a volume
// differs from CGAL's by more than 0.1 %.
bool CompareBooleans(int rounds) {
  auto first = benchscan::MakeScanTorus(500, 200);
  auto second = first;
  const double turn = 0.61, c = std::cos(turn), s = std::sin(turn);
  for (TVector3f& p : second.Points)
    p = {float(c * p.X - s * p.Z) + 13.7f, p.Y + 9.1f, float(s * p.X + c * p.Z) + 4.3f};
  const TMesh meshA = MeshOf(first), meshB = MeshOf(second);
  std::printf("\ntwo scan tori: %zu and %zu facets\n", first.Triangles.size(), second.Triangles.size());
  namespace PMP = CGAL::Polygon_mesh_processing;
  struct TOp {
    const char* Name;
    TCavityMethod Method;
    bool (*Cgal)(TMesh&, TMesh&, TMesh&);
    double Ours = 0, Theirs = 0;
    int32_t Result = 0, Facets = 0;
    uint64_t Digest = 0;
  } ops[] = {
      {"union", cmOR, [](TMesh& a, TMesh& b, TMesh& o) { return PMP::corefine_and_compute_union(a, b, o); }},
      {"difference", cmSUB, [](TMesh& a, TMesh& b, TMesh& o) { return PMP::corefine_and_compute_difference(a, b, o); }},
      {"intersection", cmAND,
       [](TMesh& a, TMesh& b, TMesh& o) { return PMP::corefine_and_compute_intersection(a, b, o); }},
  };
  bool same = true;
  for (TOp& op : ops) {
    auto ours = [&] {
      TSysModel a, b, out;
      benchscan::FillModel(a, first);
      benchscan::FillModel(b, second);
      TpuCavityComponentB cavity;
      cavity.IModel = &a;
      cavity.ProbeModel = &b;
      cavity.OModel = &out;
      cavity.CavityMethod = op.Method;
      benchmeter::TMeter meter;
      meter.Start();
      op.Result = cavity.Execute();
      meter.Stop();
      op.Ours = ModelVolume(&out);
      op.Facets = out.Facets.Count;
      op.Digest = benchdigest::Digest(out);
      return op.Result == 0 ? meter.Seconds : -1.0;
    };
    auto cgal = [&] {
      TMesh a = meshA, b = meshB, out;
      benchmeter::TMeter meter;
      meter.Start();
      const bool ok = op.Cgal(a, b, out);
      meter.Stop();
      op.Theirs = ok ? CGAL::to_double(PMP::volume(out)) : 0;
      return ok ? meter.Seconds : -1.0;
    };
    const std::string name = std::string("cavity cut ") + op.Name, theirs = std::string("CGAL ") + op.Name;
    const auto series = benchmeter::Interleave(rounds, {{name, ours}, {theirs, cgal}});
    benchmeter::PrintComparison(std::string("the ") + op.Name + " of two 200 k-facet meshes", series, {{theirs, name}});
    const double deviation = std::fabs(op.Ours - op.Theirs) / std::fabs(op.Theirs);
    std::printf("  volume: ours %.3f (%d facets, result %d), CGAL %.3f; deviation %.5f %%\n", op.Ours, op.Facets,
                op.Result, op.Theirs, 100 * deviation);
    std::printf("  result digest: %016llx\n", static_cast<unsigned long long>(op.Digest));
    same = same && op.Result == 0 && deviation <= 1e-3;
  }
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 6);
  auto triangles = benchscan::MakeScanTorus(1000, 500);
  PlantCrossings(triangles, 50021);
  TSysModel model;
  benchscan::FillModel(model, triangles);
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  std::unordered_map<const TSysFacet*, int> index;
  for (TSysFacet* f : model.Facets) index.emplace(f, int(index.size()));
  TMesh mesh = MeshOf(triangles);
  std::printf("scan torus: %d facets, crossings planted at %zu vertices\n", model.Facets.Count,
              triangles.Points.size() / 50021);

  TPairs ours, theirs;
  int32_t records = 0;
  // Of the records in list order: facets, end points and edge codes.
  uint64_t recordDigest = 1469598103934665603ull;
  std::vector<const TSysFacet*> byIndex(index.size());
  for (const auto& [f, i] : index) byIndex[size_t(i)] = f;
  // Pairs that CGAL's exact predicates call apart and ours finds: facets
  // sharing a corner whose rounding segment passes the 1e-5 that the search
  // ignores, and grazing contacts within the crossing tolerance.
  auto shortestOnlyOurs = [&](const std::vector<std::pair<int, int>>& pairs) {
    double shortest = 0;
    for (const auto& [a, b] : pairs) {
      TpuFacetIntersect r;
      r.FacetA = const_cast<TSysFacet*>(byIndex[size_t(a)]);
      r.FacetB = const_cast<TSysFacet*>(byIndex[size_t(b)]);
      if (r.Compute() && (shortest == 0 || r.GetLength() < shortest)) shortest = r.GetLength();
    }
    return shortest;
  };
  auto search = [&] {
    model.Facets.FreeSearchCube();
    TpuSelfIntersectComponentA c;
    c.IModel = &model;
    benchmeter::TMeter meter;
    meter.Start();
    records = c.FindSelfIntersections(/*Store=*/false);
    meter.Stop();
    ours.clear();
    recordDigest = 1469598103934665603ull;
    auto add = [&](uint64_t word) {
      for (int k = 0; k < 8; ++k) recordDigest = (recordDigest ^ ((word >> (8 * k)) & 0xff)) * 1099511628211ull;
    };
    for (int32_t i = 0; i < c.GetIntersections().Count(); ++i) {
      const TpuFacetIntersect* r = c.GetIntersections().GetItem(i);
      const int a = index.at(r->FacetA);
      const int b = index.at(r->FacetB);
      ours.emplace(std::min(a, b), std::max(a, b));
      add(uint64_t(a));
      add(uint64_t(b));
      for (const TVector3d* p : {&r->StartPoint, &r->EndPoint})
        for (int k = 0; k < 3; ++k) add(std::bit_cast<uint64_t>((*p)[k]));
      add(uint64_t(r->StartEdge + 1) << 8 | uint64_t(r->EndEdge + 1));
    }
    return meter.Seconds;
  };
  auto cgal = [&] {
    std::vector<std::pair<TFace, TFace>> pairs;
    benchmeter::TMeter meter;
    meter.Start();
    CGAL::Polygon_mesh_processing::self_intersections<CGAL::Sequential_tag>(mesh, std::back_inserter(pairs));
    meter.Stop();
    theirs.clear();
    for (const auto& [a, b] : pairs) theirs.emplace(std::min(int(a), int(b)), std::max(int(a), int(b)));
    return meter.Seconds;
  };
  const auto series =
      benchmeter::Interleave(rounds, {{"self-intersection search", search}, {"CGAL PMP::self_intersections", cgal}});
  benchmeter::PrintComparison("the self-intersections of a 1 M-facet mesh", series,
                              {{"CGAL PMP::self_intersections", "self-intersection search"}});
  std::vector<std::pair<int, int>> onlyOurs, onlyTheirs;
  std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(onlyOurs));
  std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::back_inserter(onlyTheirs));
  std::printf("  pairs: ours %zu (%d records), CGAL %zu; only ours %zu, only CGAL's %zu\n", ours.size(), records,
              theirs.size(), onlyOurs.size(), onlyTheirs.size());
  std::printf("  records digest: %016llx\n", static_cast<unsigned long long>(recordDigest));
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  int sharing = 0;
  for (const auto& [a, b] : onlyOurs) {
    TpuFacetIntersect r;
    r.FacetA = const_cast<TSysFacet*>(byIndex[size_t(a)]);
    r.FacetB = const_cast<TSysFacet*>(byIndex[size_t(b)]);
    if (r.SharesVertex()) ++sharing;
  }
  std::printf("  pairs only ours: %d share a corner, shortest segment %g\n", sharing, shortestOnlyOurs(onlyOurs));
  const bool same = ours == theirs;
  std::printf("  same facet pairs: %s\n", same ? "yes" : "no");
  const bool volumes = CompareBooleans(std::max(1, rounds / 2));
  std::printf("  volumes within 0.1 %% of CGAL's: %s\n", volumes ? "yes" : "no");
  return same && volumes ? 0 : 1;
}
