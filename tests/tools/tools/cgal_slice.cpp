// CGAL's Polygon_mesh_slicer as an outside reference for the section
// tests, run as a program on an OFF mesh and a plane a x + b y + c z + d = 0:
//   cgal_slice IN.off a b c d   prints each polyline as a line "n x1 y1 z1 ..."
// Exit code 2 when the file is not a triangle mesh CGAL can read.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <list>
#include <vector>

namespace {

using Cgal_sliceK = CGAL::Exact_predicates_inexact_constructions_kernel;
using TCgal_sliceMesh = CGAL::Surface_mesh<Cgal_sliceK::Point_3>;
using TPolyline = std::vector<Cgal_sliceK::Point_3>;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: cgal_slice IN.off a b c d\n");
    return 1;
  }
  TCgal_sliceMesh mesh;
  std::ifstream in(argv[1]);
  if (!(in >> mesh) || mesh.is_empty() || !CGAL::is_triangle_mesh(mesh)) return 2;
  CGAL::Polygon_mesh_slicer<TCgal_sliceMesh, Cgal_sliceK> slicer(mesh);
  std::list<TPolyline> lines;
  slicer(Cgal_sliceK::Plane_3(std::atof(argv[2]), std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5])),
         std::back_inserter(lines));
  for (const TPolyline& l : lines) {
    std::printf("%zu", l.size());
    for (const auto& p : l) std::printf(" %.9g %.9g %.9g", p.x(), p.y(), p.z());
    std::printf("\n");
  }
  return 0;
}
