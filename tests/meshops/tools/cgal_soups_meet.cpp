// CGAL's exact triangle-triangle test as an outside reference for the
// printer-support tests, run as a program on two OFF triangle soups:
//   cgal_soups_meet A.off B.off   prints "1" when a triangle of A meets a
//                                 triangle of B, else "0"
// Exit code 2 when a file is not an OFF triangle soup.

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "CgalOffReader.h"

namespace {

using Cgal_soups_meetK = CGAL::Exact_predicates_inexact_constructions_kernel;
using TTriangle = Cgal_soups_meetK::Triangle_3;
using TCgal_soups_meetPrimitive =
    CGAL::AABB_triangle_primitive<Cgal_soups_meetK, std::vector<TTriangle>::const_iterator>;
using TCgal_soups_meetTree = CGAL::AABB_tree<CGAL::AABB_traits<Cgal_soups_meetK, TCgal_soups_meetPrimitive>>;

bool ReadSoup(const char* file, std::vector<TTriangle>& out) {
  std::vector<TTriangle> all;
  if (!ReadOffTriangles<Cgal_soups_meetK>(file, all)) return false;
  // A degenerate triangle meets nothing that its neighbours do not.
  for (const TTriangle& t : all)
    if (!t.is_degenerate()) out.push_back(t);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cgal_soups_meet A.off B.off\n");
    return 1;
  }
  std::vector<TTriangle> a, b;
  if (!ReadSoup(argv[1], a) || !ReadSoup(argv[2], b)) return 2;
  if (a.empty() || b.empty()) {
    std::printf("0\n");
    return 0;
  }
  TCgal_soups_meetTree tree(b.begin(), b.end());
  for (const TTriangle& t : a)
    if (tree.do_intersect(t)) {
      std::printf("1\n");
      return 0;
    }
  std::printf("0\n");
  return 0;
}
