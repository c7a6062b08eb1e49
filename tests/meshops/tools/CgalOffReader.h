#pragma once
// The OFF reader of the CGAL reference programs: every facet of a triangle
// mesh as a CGAL triangle, in file order, degenerate ones included.

#include <fstream>
#include <string>
#include <vector>

template <class K>
bool ReadOffTriangles(const char* file, std::vector<typename K::Triangle_3>& out) {
  std::ifstream in(file);
  std::string head;
  size_t nv = 0, nf = 0, ne = 0;
  if (!(in >> head >> nv >> nf >> ne) || head != "OFF") return false;
  std::vector<typename K::Point_3> p(nv);
  for (auto& q : p) {
    double x, y, z;
    if (!(in >> x >> y >> z)) return false;
    q = typename K::Point_3(x, y, z);
  }
  for (size_t i = 0; i < nf; ++i) {
    size_t n, a, b, c;
    if (!(in >> n >> a >> b >> c) || n != 3 || a >= nv || b >= nv || c >= nv) return false;
    out.emplace_back(p[a], p[b], p[c]);
  }
  return true;
}
