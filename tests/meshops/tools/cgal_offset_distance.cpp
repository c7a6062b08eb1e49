// CGAL's AABB tree as an outside reference for the offset tests, run as a
// program on two OFF files:
//   cgal_offset_distance INPUT.off RESULT.off   prints the smallest, mean
//                               and largest distance from RESULT's vertices
//                               to INPUT's surface
//   cgal_offset_distance INPUT.off RESULT.off centroids
//                               the same for RESULT's facet centroids
// Exit code 2 when a file is not a polygon mesh CGAL can read.

#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using Cgal_offset_distanceK = CGAL::Simple_cartesian<double>;
using TCgal_offset_distanceMesh = CGAL::Surface_mesh<Cgal_offset_distanceK::Point_3>;
using TPrimitive = CGAL::AABB_face_graph_triangle_primitive<TCgal_offset_distanceMesh>;
using TTree = CGAL::AABB_tree<CGAL::AABB_traits<Cgal_offset_distanceK, TPrimitive>>;

}  // namespace

int main(int argc, char** argv) {
  const bool centroids = argc == 4 && std::string(argv[3]) == "centroids";
  if (argc != 3 && !centroids) {
    std::fprintf(stderr, "usage: cgal_offset_distance INPUT.off RESULT.off [centroids]\n");
    return 1;
  }
  TCgal_offset_distanceMesh input, result;
  std::ifstream in(argv[1]), res(argv[2]);
  if (!(in >> input) || input.is_empty() || !(res >> result) || result.is_empty()) return 2;
  TTree tree(faces(input).first, faces(input).second, input);
  tree.accelerate_distance_queries();
  double lo = 1e300, hi = 0, sum = 0;
  size_t count = 0;
  const auto measure = [&](const Cgal_offset_distanceK::Point_3& p) {
    const double d = std::sqrt(tree.squared_distance(p));
    lo = std::min(lo, d);
    hi = std::max(hi, d);
    sum += d;
    ++count;
  };
  if (centroids) {
    for (auto f : result.faces()) {
      double x = 0, y = 0, z = 0, n = 0;
      for (auto v : CGAL::vertices_around_face(result.halfedge(f), result)) {
        x += result.point(v).x();
        y += result.point(v).y();
        z += result.point(v).z();
        ++n;
      }
      measure(Cgal_offset_distanceK::Point_3(x / n, y / n, z / n));
    }
  } else {
    for (auto v : result.vertices()) measure(result.point(v));
  }
  std::printf("%.9g %.9g %.9g\n", lo, sum / static_cast<double>(std::max<size_t>(count, 1)), hi);
  return 0;
}
