// CGAL's self-intersection search as an outside reference for the collision
// tests, run as a program on an OFF file:
//   cgal_self_pairs IN.off   prints one line "i j" (i < j, face indices in
//                            file order) for every pair of crossing faces
// Exit code 2 when the file is not a polygon mesh CGAL can read.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace {

using Cgal_self_pairsK = CGAL::Exact_predicates_inexact_constructions_kernel;
using TCgal_self_pairsMesh = CGAL::Surface_mesh<Cgal_self_pairsK::Point_3>;
using TFace = boost::graph_traits<TCgal_self_pairsMesh>::face_descriptor;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cgal_self_pairs IN.off\n");
    return 1;
  }
  TCgal_self_pairsMesh mesh;
  std::ifstream in(argv[1]);
  if (!(in >> mesh) || mesh.is_empty()) return 2;
  std::vector<std::pair<TFace, TFace>> pairs;
  CGAL::Polygon_mesh_processing::self_intersections<CGAL::Sequential_tag>(mesh, std::back_inserter(pairs));
  std::vector<std::pair<int, int>> out;
  for (const auto& [a, b] : pairs) out.emplace_back(std::min(int(a), int(b)), std::max(int(a), int(b)));
  std::sort(out.begin(), out.end());
  for (const auto& [a, b] : out) std::printf("%d %d\n", a, b);
  return 0;
}
