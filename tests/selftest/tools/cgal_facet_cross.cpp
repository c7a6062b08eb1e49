// CGAL's exact triangle-triangle test as an outside reference for the test
// suite's facet-pair cases, run as a program on lines of 18 numbers (the
// corners of two triangles, read as singles and taken exactly):
//   cgal_facet_cross < PAIRS   prints per line "touch cross coplanar":
//                              touch 1 when the closed triangles meet
//                              (do_intersect), cross 1 when their
//                              intersection reaches the inside of both (a
//                              crossing, not a touch at shared corners or
//                              sides), coplanar 1 when all six corners lie
//                              in one plane

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/intersections.h>

#include <cstdio>
#include <iostream>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_exact_constructions_kernel;
using TPoint = K::Point_3;
using TTriangle = K::Triangle_3;
using TSegment = K::Segment_3;

// Inside the triangle and on none of its sides.
bool StrictlyInside(const TTriangle& t, const TPoint& p) {
  if (!t.has_on(p)) return false;
  for (int i = 0; i < 3; ++i)
    if (TSegment(t.vertex(i), t.vertex((i + 1) % 3)).has_on(p)) return false;
  return true;
}

// A point of the intersection's relative inside: the intersection is
// convex, so it reaches the inside of a triangle that holds it exactly when
// this point lies there.
bool InnerPoint(const TTriangle& a, const TTriangle& b, TPoint& p) {
  const auto result = CGAL::intersection(a, b);
  if (!result) return false;
  if (const TPoint* q = boost::get<TPoint>(&*result)) {
    p = *q;
  } else if (const TSegment* s = boost::get<TSegment>(&*result)) {
    p = CGAL::midpoint(s->source(), s->target());
  } else if (const TTriangle* t = boost::get<TTriangle>(&*result)) {
    p = CGAL::centroid(t->vertex(0), t->vertex(1), t->vertex(2));
  } else if (const auto* poly = boost::get<std::vector<TPoint>>(&*result)) {
    K::FT x = 0, y = 0, z = 0;
    for (const TPoint& v : *poly) x += v.x(), y += v.y(), z += v.z();
    const K::FT n = static_cast<int>(poly->size());
    p = TPoint(x / n, y / n, z / n);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main() {
  std::vector<float> c(18);
  for (;;) {
    for (float& v : c)
      if (!(std::cin >> v)) return 0;
    const TTriangle a(TPoint(c[0], c[1], c[2]), TPoint(c[3], c[4], c[5]), TPoint(c[6], c[7], c[8]));
    const TTriangle b(TPoint(c[9], c[10], c[11]), TPoint(c[12], c[13], c[14]), TPoint(c[15], c[16], c[17]));
    const bool touch = CGAL::do_intersect(a, b);
    TPoint p;
    const bool cross = touch && InnerPoint(a, b, p) && StrictlyInside(a, p) && StrictlyInside(b, p);
    bool coplanar = true;
    for (int i = 0; i < 3; ++i) coplanar = coplanar && CGAL::coplanar(a[0], a[1], a[2], b[i]);
    std::printf("%d %d %d\n", touch ? 1 : 0, cross ? 1 : 0, coplanar ? 1 : 0);
  }
}
