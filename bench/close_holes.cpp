// Closing and fairing 20 holes of a 1 M-facet scan-like torus with the
// close-holes component (patch filling, edge swap, minimum-curvature fairing
// with vertex insertion) and with the surface-following grid closer
// (CloseHolesModelC), side by side with CGAL's
// triangulate_refine_and_fair_hole on the same holes: time for all holes of
// a round (the hole search included on all sides) and the deviation of the
// patches from the surface before the holes were cut (largest and mean
// distance of the patch vertices and facet centroids, measured with CGAL's
// AABB tree for all; for the grid closer every facet that is not one of the
// holed mesh's, since it also reworks a ring of facets around each hole).

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <unordered_map>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/ModelDigest.h"
#include "bench/ScanTorus.h"
#include "geometry/qeUtilUnit.h"
#include "meshops/HoleCloseWrapperUnit.h"
#include "meshops/ijCloseHolesComponentA.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using TMesh = CGAL::Surface_mesh<K::Point_3>;
using TTri = K::Triangle_3;
using TTree = CGAL::AABB_tree<CGAL::AABB_traits<K, CGAL::AABB_triangle_primitive<K, std::vector<TTri>::iterator>>>;
namespace PMP = CGAL::Polygon_mesh_processing;

constexpr int kHoles = 20;

// The torus with 20 holes of 1.5 to 3 mm radius spread over it.
benchscan::TTriangles CutHoles(const benchscan::TTriangles& whole) {
  std::vector<TVector3f> centres;
  const size_t n = whole.Points.size();
  for (int h = 0; h < kHoles; ++h) centres.push_back(whole.Points[(n / kHoles) * h + (n / (3 * kHoles)) * (h % 3)]);
  benchscan::TTriangles holed;
  holed.Points = whole.Points;
  for (const auto& t : whole.Triangles) {
    bool cut = false;
    for (int h = 0; h < kHoles && !cut; ++h) {
      const float radius = 1.5f + 1.5f * h / (kHoles - 1);
      for (uint32_t c : t) cut = cut || VectorDistance3f(whole.Points[c], centres[h]) < radius;
    }
    if (!cut) holed.Triangles.push_back(t);
  }
  return holed;
}

struct TDeviation {
  double Max = 0, Sum = 0;
  long Count = 0;
  int Patches = 0;
  // FNV-1a over the whole result model (see Digest); 0 when not taken.
  uint64_t Digest = 0;
  void Add(const TTree& tree, const K::Point_3& p) {
    const double d = std::sqrt(tree.squared_distance(p));
    Max = std::max(Max, d);
    Sum += d;
    ++Count;
  }
  double Mean() const { return Count ? Sum / Count : 0; }
};

using benchdigest::Digest;

TDeviation Ours(const benchscan::TTriangles& holed, const TTree& tree, benchmeter::TMeter& meter) {
  TSysModel m;
  benchscan::FillModel(m, holed);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  // A model in the workbench has current normals; the closer is told so and
  // recomputes only what its patches touch.
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  TijCloseHolesComponentA c;
  c.OModel = &m;
  c.AddVertices = true;
  c.NormalsCurrent = true;
  meter.Start();
  BuildBoundaryLoops(&m, m.Boundaries);
  for (TSysEdgeVertexPtrList* l : m.Boundaries) c.SelectedBoundaries.AddLoopCopy(*l);
  // The loops were just built: the run need not search them again.
  c.LoopsCurrent = true;
  const int loops = m.Boundaries.Count;
  c.Execute();
  meter.Stop();
  TDeviation d;
  BuildBoundaryLoops(&m, m.Boundaries);
  d.Patches = loops - m.Boundaries.Count;
  for (TSysFacet* f : m.Facets) {
    if (!(f->Flags & 1)) continue;
    K::Vector_3 s(0, 0, 0);
    for (TSysVertex* v : f->Vertex) {
      const K::Point_3 p(v->X, v->Y, v->Z);
      d.Add(tree, p);
      s = s + (p - CGAL::ORIGIN) / 3;
    }
    d.Add(tree, CGAL::ORIGIN + s);
  }
  d.Digest = Digest(m);
  return d;
}

// A facet by its corner positions, the same whatever corner comes first.
using TFacetKey = std::array<float, 9>;
TFacetKey KeyOf(const TVector3f& a, const TVector3f& b, const TVector3f& c) {
  std::array<std::array<float, 3>, 3> p = {{{a.X, a.Y, a.Z}, {b.X, b.Y, b.Z}, {c.X, c.Y, c.Z}}};
  std::sort(p.begin(), p.end());
  return {p[0][0], p[0][1], p[0][2], p[1][0], p[1][1], p[1][2], p[2][0], p[2][1], p[2][2]};
}

TDeviation Grid(const benchscan::TTriangles& holed, const std::set<TFacetKey>& before, const TTree& tree,
                benchmeter::TMeter& meter) {
  TSysModel m;
  benchscan::FillModel(m, holed);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  meter.Start();
  CloseHolesModelC(&m, /*SkipLargest=*/false);
  meter.Stop();
  TDeviation d;
  BuildBoundaryLoops(&m, m.Boundaries);
  d.Patches = kHoles - m.Boundaries.Count;
  for (TSysFacet* f : m.Facets) {
    const TVector3f a = f->Vertex[0]->Position(), b = f->Vertex[1]->Position(), c = f->Vertex[2]->Position();
    if (before.count(KeyOf(a, b, c))) continue;
    for (const TVector3f& p : {a, b, c}) d.Add(tree, K::Point_3(p.X, p.Y, p.Z));
    d.Add(tree, K::Point_3((a.X + b.X + c.X) / 3, (a.Y + b.Y + c.Y) / 3, (a.Z + b.Z + c.Z) / 3));
  }
  d.Digest = Digest(m);
  return d;
}

TDeviation Cgal(const benchscan::TTriangles& holed, const TTree& tree, benchmeter::TMeter& meter) {
  TMesh mesh;
  std::vector<TMesh::Vertex_index> index;
  for (const TVector3f& p : holed.Points) index.push_back(mesh.add_vertex(K::Point_3(p.X, p.Y, p.Z)));
  for (const auto& t : holed.Triangles) mesh.add_face(index[t[0]], index[t[1]], index[t[2]]);
  std::vector<TMesh::Face_index> patch;
  TDeviation d;
  meter.Start();
  auto seen = mesh.add_property_map<TMesh::Halfedge_index, bool>("h:seen", false).first;
  std::vector<TMesh::Halfedge_index> borders;
  for (TMesh::Halfedge_index h : mesh.halfedges()) {
    if (!mesh.is_border(h) || seen[h]) continue;
    for (TMesh::Halfedge_index g : CGAL::halfedges_around_face(h, mesh)) seen[g] = true;
    borders.push_back(h);
  }
  for (TMesh::Halfedge_index h : borders) {
    std::vector<TMesh::Vertex_index> vertices;
    if (std::get<0>(
            PMP::triangulate_refine_and_fair_hole(mesh, h, std::back_inserter(patch), std::back_inserter(vertices))))
      ++d.Patches;
  }
  meter.Stop();
  for (TMesh::Face_index f : patch) {
    K::Vector_3 s(0, 0, 0);
    for (TMesh::Vertex_index v : CGAL::vertices_around_face(mesh.halfedge(f), mesh)) {
      d.Add(tree, mesh.point(v));
      s = s + (mesh.point(v) - CGAL::ORIGIN) / 3;
    }
    d.Add(tree, CGAL::ORIGIN + s);
  }
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 3, {{"--without", benchmeter::TOption::Word}});
  const auto whole = benchscan::MakeScanTorus(1000, 500);
  const auto holed = CutHoles(whole);
  std::vector<TTri> triangles;
  for (const auto& t : whole.Triangles) {
    auto p = [&](uint32_t i) { return K::Point_3(whole.Points[i].X, whole.Points[i].Y, whole.Points[i].Z); };
    triangles.emplace_back(p(t[0]), p(t[1]), p(t[2]));
  }
  TTree tree(triangles.begin(), triangles.end());
  tree.accelerate_distance_queries();
  std::printf("scan torus: %zu facets, %zu of them cut away by %d holes\n", whole.Triangles.size(),
              whole.Triangles.size() - holed.Triangles.size(), kHoles);

  std::set<TFacetKey> before;
  for (const auto& t : holed.Triangles)
    before.insert(KeyOf(holed.Points[t[0]], holed.Points[t[1]], holed.Points[t[2]]));
  TDeviation ours, grid, theirs;
  auto runOurs = [&] {
    benchmeter::TMeter meter;
    ours = Ours(holed, tree, meter);
    return meter.Seconds;
  };
  auto runGrid = [&] {
    benchmeter::TMeter meter;
    grid = Grid(holed, before, tree, meter);
    return meter.Seconds;
  };
  auto runCgal = [&] {
    benchmeter::TMeter meter;
    theirs = Cgal(holed, tree, meter);
    return meter.Seconds;
  };
  // "--without grid" or "--without cgal" (also both) leaves a side out, for
  // a profile of the others.
  bool withGrid = true, withCgal = true;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--without") == 0) {
      withGrid = withGrid && std::strcmp(argv[i + 1], "grid") != 0;
      withCgal = withCgal && std::strcmp(argv[i + 1], "cgal") != 0;
    }
  std::vector<benchmeter::TCompetitor> competitors = {{"close holes and fair", runOurs}};
  if (withGrid) competitors.push_back({"grid closer CloseHolesModelC", runGrid});
  if (withCgal) competitors.push_back({"CGAL triangulate_refine_and_fair_hole", runCgal});
  const auto series = benchmeter::Interleave(rounds, competitors);
  benchmeter::PrintComparison("closing and fairing 20 holes of a 1 M-facet scan", series,
                              {{"CGAL triangulate_refine_and_fair_hole", "close holes and fair"},
                               {"CGAL triangulate_refine_and_fair_hole", "grid closer CloseHolesModelC"}});
  std::printf("  deviation from the uncut surface (max / mean, mm):\n");
  std::printf("    close holes and fair: %.4f / %.4f over %d patches\n", ours.Max, ours.Mean(), ours.Patches);
  if (withGrid)
    std::printf("    grid closer:          %.4f / %.4f over %d patches\n", grid.Max, grid.Mean(), grid.Patches);
  if (withCgal)
    std::printf("    CGAL:                 %.4f / %.4f over %d patches\n", theirs.Max, theirs.Mean(), theirs.Patches);
  std::printf("  close holes and fair, result digest: %016llx\n", static_cast<unsigned long long>(ours.Digest));
  if (withGrid)
    std::printf("  grid closer, result digest:          %016llx\n", static_cast<unsigned long long>(grid.Digest));
  return ours.Patches == kHoles && (!withGrid || grid.Patches == kHoles) ? 0 : 1;
}
