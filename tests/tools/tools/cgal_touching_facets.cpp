// CGAL's exact triangle-triangle test through an AABB tree as an outside
// reference for the collision tests, run on two OFF triangle meshes:
//   cgal_touching_facets A.off B.off   prints, one a line, the index of
//                                      every facet of A that meets a facet
//                                      of B, then "end"
// Exit code 2 when a file is not an OFF triangle mesh.

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <cstdio>
#include <vector>

#include "../../meshops/tools/CgalOffReader.h"

namespace {

using Cgal_touching_facetsK = CGAL::Exact_predicates_inexact_constructions_kernel;
using TTriangle = Cgal_touching_facetsK::Triangle_3;
using TPrimitive = CGAL::AABB_triangle_primitive<Cgal_touching_facetsK, std::vector<TTriangle>::const_iterator>;
using TTree = CGAL::AABB_tree<CGAL::AABB_traits<Cgal_touching_facetsK, TPrimitive>>;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cgal_touching_facets A.off B.off\n");
    return 1;
  }
  std::vector<TTriangle> a, b, tested;
  if (!ReadOffTriangles<Cgal_touching_facetsK>(argv[1], a) || !ReadOffTriangles<Cgal_touching_facetsK>(argv[2], b))
    return 2;
  for (const TTriangle& t : b)
    if (!t.is_degenerate()) tested.push_back(t);
  if (!tested.empty()) {
    TTree tree(tested.begin(), tested.end());
    for (size_t i = 0; i < a.size(); ++i)
      if (!a[i].is_degenerate() && tree.do_intersect(a[i])) std::printf("%zu\n", i);
  }
  std::printf("end\n");
  return 0;
}
