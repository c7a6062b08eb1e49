// CGAL's hole filling and distance as an outside reference for the
// hole-closing tests, run as a program on OFF files:
//   cgal_holes fill IN.off OUT.off    closes every hole with
//                                     triangulate_refine_and_fair_hole
//   cgal_holes distance A.off B.off   prints approximate_Hausdorff_distance
//                                     from A to B
//   cgal_holes patch-distance IN.off POINTS.txt
//                                     closes every hole of IN as fill does;
//                                     of the points (x y z per line), those
//                                     nearest to a new face are over a hole:
//                                     prints the number of points, of those
//                                     over a hole, and their mean and largest
//                                     distance to the closed mesh

#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/distance.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using Cgal_holesK = CGAL::Exact_predicates_inexact_constructions_kernel;
using TCgal_holesMesh = CGAL::Surface_mesh<Cgal_holesK::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

bool Read(const char* file, TCgal_holesMesh& mesh) {
  std::ifstream in(file);
  return static_cast<bool>(in >> mesh) && !mesh.is_empty();
}

// One border halfedge per hole.
std::vector<TCgal_holesMesh::Halfedge_index> Borders(const TCgal_holesMesh& mesh) {
  std::vector<TCgal_holesMesh::Halfedge_index> borders;
  for (TCgal_holesMesh::Halfedge_index h : mesh.halfedges())
    if (mesh.is_border(h)) {
      bool seen = false;
      for (TCgal_holesMesh::Halfedge_index b : borders)
        for (TCgal_holesMesh::Halfedge_index g : CGAL::halfedges_around_face(b, mesh)) seen = seen || g == h;
      if (!seen) borders.push_back(h);
    }
  return borders;
}

int Fill(const char* from, const char* to) {
  TCgal_holesMesh mesh;
  if (!Read(from, mesh)) return 2;
  const std::vector<TCgal_holesMesh::Halfedge_index> borders = Borders(mesh);
  int closed = 0;
  for (TCgal_holesMesh::Halfedge_index h : borders) {
    std::vector<TCgal_holesMesh::Face_index> faces;
    std::vector<TCgal_holesMesh::Vertex_index> vertices;
    if (std::get<0>(
            PMP::triangulate_refine_and_fair_hole(mesh, h, std::back_inserter(faces), std::back_inserter(vertices))))
      ++closed;
  }
  std::ofstream out(to);
  out.precision(9);
  out << mesh;
  std::printf("%d %zu\n", closed, borders.size());
  return out ? 0 : 3;
}

int Distance(const char* a, const char* b) {
  TCgal_holesMesh from, to;
  if (!Read(a, from) || !Read(b, to)) return 2;
  const double d = PMP::approximate_Hausdorff_distance<CGAL::Sequential_tag>(
      from, to, CGAL::parameters::number_of_points_per_area_unit(4000));
  std::printf("%.9g\n", d);
  return 0;
}

int PatchDistance(const char* holed, const char* pointFile) {
  TCgal_holesMesh mesh;
  if (!Read(holed, mesh)) return 2;
  std::vector<TCgal_holesMesh::Face_index> faces;
  for (TCgal_holesMesh::Halfedge_index h : Borders(mesh)) {
    std::vector<TCgal_holesMesh::Vertex_index> vertices;
    PMP::triangulate_refine_and_fair_hole(mesh, h, std::back_inserter(faces), std::back_inserter(vertices));
  }
  if (faces.empty()) return 3;
  const std::set<TCgal_holesMesh::Face_index> patch(faces.begin(), faces.end());
  // The whole closed mesh: a point over a hole is nearest to its patch, one
  // beside it (where a closer refined the surroundings) to the old surface.
  using TPrimitive = CGAL::AABB_face_graph_triangle_primitive<TCgal_holesMesh>;
  using TTree = CGAL::AABB_tree<CGAL::AABB_traits<Cgal_holesK, TPrimitive>>;
  TTree tree(CGAL::faces(mesh).first, CGAL::faces(mesh).second, mesh);
  std::ifstream in(pointFile);
  double x, y, z, sum = 0, largest = 0;
  long count = 0, total = 0;
  while (in >> x >> y >> z) {
    ++total;
    const Cgal_holesK::Point_3 p(x, y, z);
    const auto [closest, face] = tree.closest_point_and_primitive(p);
    if (!patch.count(face)) continue;
    const double d = std::sqrt(CGAL::squared_distance(p, closest));
    sum += d;
    largest = std::max(largest, d);
    ++count;
  }
  std::printf("%ld %ld %.9g %.9g\n", total, count, count ? sum / count : 0.0, largest);
  return count ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "fill") return Fill(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "distance") return Distance(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "patch-distance") return PatchDistance(argv[2], argv[3]);
  std::cerr << "usage: cgal_holes fill IN.off OUT.off | distance A.off B.off | patch-distance IN.off POINTS\n";
  return 1;
}
