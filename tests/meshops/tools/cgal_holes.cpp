// CGAL's hole filling and distance as an outside reference for the
// hole-closing tests, run as a program on OFF files:
//   cgal_holes fill IN.off OUT.off    closes every hole with
//                                     triangulate_refine_and_fair_hole
//   cgal_holes distance A.off B.off   prints approximate_Hausdorff_distance
//                                     from A to B

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/distance.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Surface_mesh.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using TMesh = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

bool Read(const char* file, TMesh& mesh) {
  std::ifstream in(file);
  return static_cast<bool>(in >> mesh) && !mesh.is_empty();
}

int Fill(const char* from, const char* to) {
  TMesh mesh;
  if (!Read(from, mesh)) return 2;
  std::vector<TMesh::Halfedge_index> borders;
  for (TMesh::Halfedge_index h : mesh.halfedges())
    if (mesh.is_border(h)) {
      bool seen = false;
      for (TMesh::Halfedge_index b : borders)
        for (TMesh::Halfedge_index g : CGAL::halfedges_around_face(b, mesh)) seen = seen || g == h;
      if (!seen) borders.push_back(h);
    }
  int closed = 0;
  for (TMesh::Halfedge_index h : borders) {
    std::vector<TMesh::Face_index> faces;
    std::vector<TMesh::Vertex_index> vertices;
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
  TMesh from, to;
  if (!Read(a, from) || !Read(b, to)) return 2;
  const double d = PMP::approximate_Hausdorff_distance<CGAL::Sequential_tag>(
      from, to, CGAL::parameters::number_of_points_per_area_unit(4000));
  std::printf("%.9g\n", d);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "fill") return Fill(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "distance") return Distance(argv[2], argv[3]);
  std::cerr << "usage: cgal_holes fill IN.off OUT.off | distance A.off B.off\n";
  return 1;
}
