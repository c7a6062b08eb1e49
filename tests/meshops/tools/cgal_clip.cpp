// CGAL's plane clip as an outside reference for the plane-cut tests, run as
// a program on an OFF file:
//   cgal_clip IN.off A B C D   clips the closed mesh by the plane
//                              A x + B y + C z + D = 0 with clip_volume on,
//                              keeping the side where it is negative, and
//                              prints the volume of what is kept

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Surface_mesh.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

using Cgal_clipK = CGAL::Exact_predicates_inexact_constructions_kernel;
using TCgal_clipMesh = CGAL::Surface_mesh<Cgal_clipK::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: cgal_clip IN.off A B C D\n";
    return 1;
  }
  TCgal_clipMesh mesh;
  std::ifstream in(argv[1]);
  if (!(in >> mesh) || mesh.is_empty()) return 2;
  const Cgal_clipK::Plane_3 plane(std::atof(argv[2]), std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5]));
  if (!PMP::clip(mesh, plane, CGAL::parameters::clip_volume(true))) return 3;
  std::printf("%.9g\n", mesh.is_empty() ? 0.0 : PMP::volume(mesh));
  return 0;
}
