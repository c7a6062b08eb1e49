// CGAL's self-intersection test as an outside reference for the
// triangulation tests, run as a program on an OFF file:
//   cgal_surface_check IN.off   prints 1 when does_self_intersect finds two
//                               facets crossing, 0 when none do
// Exit code 2 when the file is not a polygon mesh CGAL can read.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <cstdio>
#include <fstream>

namespace {

using Cgal_surface_checkK = CGAL::Exact_predicates_inexact_constructions_kernel;
using TCgal_surface_checkMesh = CGAL::Surface_mesh<Cgal_surface_checkK::Point_3>;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cgal_surface_check IN.off\n");
    return 1;
  }
  TCgal_surface_checkMesh mesh;
  std::ifstream in(argv[1]);
  if (!(in >> mesh) || mesh.is_empty()) return 2;
  std::printf("%d\n", CGAL::Polygon_mesh_processing::does_self_intersect<CGAL::Sequential_tag>(mesh) ? 1 : 0);
  return 0;
}
