// CGAL's corefinement booleans as an outside reference for the cavity cut
// tests, run as a program on two closed OFF meshes:
//   cgal_boolean A.off B.off   prints the volumes of the union, A minus B and
//                              the intersection on one line ("nan" for one
//                              that CGAL could not build)
// Exit code 2 when a file is not a polygon mesh CGAL can read.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using TMesh = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

template <class Op>
double VolumeOf(const TMesh& A, const TMesh& B, Op op) {
  TMesh a = A, b = B, out;
  if (!op(a, b, out)) return NAN;
  return CGAL::to_double(PMP::volume(out));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cgal_boolean A.off B.off\n");
    return 1;
  }
  TMesh a, b;
  std::ifstream inA(argv[1]), inB(argv[2]);
  if (!(inA >> a) || a.is_empty() || !(inB >> b) || b.is_empty()) return 2;
  const double uni =
      VolumeOf(a, b, [](TMesh& x, TMesh& y, TMesh& o) { return PMP::corefine_and_compute_union(x, y, o); });
  const double dif =
      VolumeOf(a, b, [](TMesh& x, TMesh& y, TMesh& o) { return PMP::corefine_and_compute_difference(x, y, o); });
  const double cut =
      VolumeOf(a, b, [](TMesh& x, TMesh& y, TMesh& o) { return PMP::corefine_and_compute_intersection(x, y, o); });
  std::printf("%.17g %.17g %.17g\n", uni, dif, cut);
  return 0;
}
