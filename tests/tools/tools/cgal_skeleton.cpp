// CGAL's mean-curvature-flow skeleton as an outside reference for the
// centre-line tests, run as a program on a closed OFF mesh:
//   cgal_skeleton IN.off   prints one skeleton edge a line, "x1 y1 z1 x2 y2 z2"
// Exit code 2 when the file is not a triangle mesh CGAL can read.

#include <CGAL/Mean_curvature_flow_skeletonization.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/extract_mean_curvature_flow_skeleton.h>

#include <cstdio>
#include <fstream>

namespace {

using K = CGAL::Simple_cartesian<double>;
using TMesh = CGAL::Surface_mesh<K::Point_3>;
using TSkeletonization = CGAL::Mean_curvature_flow_skeletonization<TMesh>;
using TSkeleton = TSkeletonization::Skeleton;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cgal_skeleton IN.off\n");
    return 1;
  }
  TMesh mesh;
  std::ifstream in(argv[1]);
  if (!(in >> mesh) || mesh.is_empty() || !CGAL::is_triangle_mesh(mesh)) return 2;
  TSkeleton skeleton;
  CGAL::extract_mean_curvature_flow_skeleton(mesh, skeleton);
  for (auto e : CGAL::make_range(edges(skeleton))) {
    const auto& a = skeleton[source(e, skeleton)].point;
    const auto& b = skeleton[target(e, skeleton)].point;
    std::printf("%.6f %.6f %.6f %.6f %.6f %.6f\n", a.x(), a.y(), a.z(), b.x(), b.y(), b.z());
  }
  return 0;
}
