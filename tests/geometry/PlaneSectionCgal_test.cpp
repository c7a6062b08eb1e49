// The facet-walking plane section against CGAL's Polygon_mesh_slicer on the
// same triangles: the same number of contours, the same open or closed
// state and the same lengths, on closed and open meshes, with planes in
// general position and planes running exactly through vertices. Beside it
// the ray tests against models, checked with the hits of CGAL's AABB tree.

#include <gtest/gtest.h>

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/ScanTorus.h"
#include "geometry/GeometryFixtures.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/SectionFixtures.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;

// A contour reduced to what two slicers can agree on. It holds no points, so the comparison does
// not depend on where a contour starts or which way it runs.
struct TContour {
  bool Closed;
  double Length;
};

// Each model vertex becomes one mesh vertex, found again by its pointer, so facets that share a
// corner in the model share it in the mesh too. Without that the slicer would see loose triangles
// and return fragments instead of whole contours.
Mesh ToCgal(TSysModel& m) {
  Mesh mesh;
  std::unordered_map<const TSysVertex*, Mesh::Vertex_index> index;
  index.reserve(size_t(m.Vertices.Count));
  for (TSysVertex* v : m.Vertices) index[v] = mesh.add_vertex(K::Point_3(v->X, v->Y, v->Z));
  for (TSysFacet* f : m.Facets) {
    // add_face returns the null face when the new face would break the manifold, for instance when
    // a side is already taken in the same direction by a neighbour of opposite winding.
    const auto face = mesh.add_face(index[f->Vertex[0]], index[f->Vertex[1]], index[f->Vertex[2]]);
    EXPECT_NE(face, Mesh::null_face()) << "the fixture is not a manifold CGAL accepts";
  }
  return mesh;
}

// The two slicers may list their contours in different orders, so both lists are put in order of
// length before being compared index by index.
std::vector<TContour> Sorted(std::vector<TContour> c) {
  std::sort(c.begin(), c.end(), [](const TContour& a, const TContour& b) { return a.Length < b.Length; });
  return c;
}

std::vector<TContour> CgalSections(const Mesh& mesh, const TVector3f& q, const TVector3f& n) {
  std::vector<std::vector<K::Point_3>> lines;
  CGAL::Polygon_mesh_slicer<Mesh, K> slicer(mesh);
  // The plane is given as ax + by + cz + d = 0 with d = -(n · q): q = (0, 0, 1.3) and n = (0, 0,
  // 1) give d = -1.3. Working in double keeps each product of two floats exact, so with an axis
  // normal the plane runs exactly through q.
  slicer(K::Plane_3(n.X, n.Y, n.Z, -(double(n.X) * q.X + double(n.Y) * q.Y + double(n.Z) * q.Z)),
         std::back_inserter(lines));
  std::vector<TContour> c;
  for (const auto& line : lines) {
    double length = 0;
    for (size_t i = 1; i < line.size(); ++i) length += std::sqrt(CGAL::squared_distance(line[i - 1], line[i]));
    // CGAL repeats the first point at the end of a closed polyline, so the loop above has already
    // counted the closing side.
    c.push_back({line.size() > 2 && line.front() == line.back(), length});
  }
  return Sorted(c);
}

std::vector<TContour> OurSections(TSysModel& m, const TVector3f& q, const TVector3f& n) {
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(&m, q, n));
  std::vector<TContour> c;
  for (const TvoSlice* s : *layer) {
    double length = s->Length();
    // Here the last point does not repeat the first, so the closing side is added by hand: a unit
    // square measures 3 from its four points and 4 with this side.
    if (s->Closed) length += std::sqrt(VectorSqrDistance3f(s->Last->Position, s->First->Position));
    c.push_back({s->Closed, length});
  }
  return Sorted(c);
}

// Expected is the number of contours both must find, 0 where the test does
// not know it.
void ExpectSameSections(TSysModel& m, const Mesh& mesh, const TVector3f& q, const TVector3f& n, const std::string& what,
                        size_t expected) {
  const auto ours = OurSections(m, q, n), theirs = CgalSections(mesh, q, n);
  // A fatal failure leaves this function, which keeps the loop below from indexing past the
  // shorter list; the calling test goes on with its next plane.
  ASSERT_EQ(ours.size(), theirs.size()) << what;
  if (expected) {
    EXPECT_EQ(ours.size(), expected) << what;
  }
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].Closed, theirs[i].Closed) << what << ", contour " << i;
    // The tolerance is relative: a contour of length 50 may differ by 0.005.
    EXPECT_NEAR(ours[i].Length, theirs[i].Length, 1e-4 * theirs[i].Length) << what << ", contour " << i;
  }
}

TVector3f Unit(TVector3f v) { return VectorNormalize3f(v); }

// Steps along the list from its first vertex, so 0 gives the first one. The index must be below
// the vertex count, or the walk runs off the list.
TVector3f VertexAt(const TSysModel& m, int index) {
  const TSysVertex* v = m.Vertices.First;
  while (index-- > 0) v = v->Next;
  return v->Position();
}

TEST(SliceModelByPlaneVsCgal, SphereTorusAndStrip) {
  TSysModel sphere;
  sectionfix::MakeSphere(sphere, 10, 19, 40);
  const Mesh sphereMesh = ToCgal(sphere);
  ExpectSameSections(sphere, sphereMesh, {0, 0, 1.3f}, {0, 0, 1}, "sphere, across", 1);
  ExpectSameSections(sphere, sphereMesh, {0.5f, -2, 1}, Unit({0.3f, 0.5f, 0.8f}), "sphere, tilted", 1);
  // Planes z = const through a ring of 40 vertices (rings 0 and 5).
  ExpectSameSections(sphere, sphereMesh, VertexAt(sphere, 0), {0, 0, 1}, "sphere, through the first ring", 1);
  ExpectSameSections(sphere, sphereMesh, VertexAt(sphere, 5 * 40), {0, 0, 1}, "sphere, through ring 5", 1);
  // Through a meridian of vertices, the poles included.
  ExpectSameSections(sphere, sphereMesh, {0, 0, 0}, {0, 1, 0}, "sphere, through a meridian", 1);

  TSysModel torus;
  sectionfix::MakeTorus(torus, 8, 3, 48, 24);
  const Mesh torusMesh = ToCgal(torus);
  // At height 1.1 the tube of radius 3 is cut at 8 ± 2.79 from the axis, which gives an outer and
  // an inner ring.
  ExpectSameSections(torus, torusMesh, {0, 0, 1.1f}, {0, 0, 1}, "torus, across the axis", 2);
  ExpectSameSections(torus, torusMesh, {0, 0, 0}, {0, 0, 1}, "torus, through its equator vertices", 2);
  ExpectSameSections(torus, torusMesh, {0, 0, 0}, {1, 0, 0}, "torus, through the axis", 2);
  ExpectSameSections(torus, torusMesh, {0.3f, 0.2f, 0.5f}, Unit({1, 0.2f, 0.1f}), "torus, tilted", 2);
  // x = 9 lies beyond the hole, whose radius is 5, and within the outer radius of 11, so the two
  // cuts of the tube have merged into one.
  ExpectSameSections(torus, torusMesh, {9, 0, 0}, {1, 0, 0}, "torus, one side", 1);

  TSysModel strip;
  geomfix::MakeGrid(strip, 30, 6, [](float x, float y) { return 0.7f * std::sin(0.4f * x) * std::cos(0.5f * y); });
  const Mesh stripMesh = ToCgal(strip);
  ExpectSameSections(strip, stripMesh, {7.3f, 0, 0}, Unit({1, 0.3f, 0}), "strip, across", 1);
  ExpectSameSections(strip, stripMesh, {12, 0, 0}, {1, 0, 0}, "strip, through a column of vertices", 1);
  ExpectSameSections(strip, stripMesh, {0, 2.5f, 0}, {0, 1, 0}, "strip, along", 1);
  ExpectSameSections(strip, stripMesh, {0, 0, 0.2f}, {0, 0, 1}, "strip, across its waves", 0);
}

TEST(SliceModelByPlaneVsCgal, MillionFacetScan) {
  const auto triangles = benchscan::MakeScanTorus(1000, 500);
  TSysModel scan;
  benchscan::FillModel(scan, triangles);
  ASSERT_EQ(scan.Facets.Count, 1000000);
  const Mesh mesh = ToCgal(scan);
  ExpectSameSections(scan, mesh, {0, 0, 2.7f}, {0, 0, 1}, "scan, across the axis", 2);
  ExpectSameSections(scan, mesh, {1, -3, 0}, Unit({0.8f, 0.1f, 0.3f}), "scan, tilted", 2);
  // Through a vertex on top of the tube, along an axis so that the plane's
  // offset is exact.
  ExpectSameSections(scan, mesh, VertexAt(scan, 125), {1, 0, 0}, "scan, through a vertex", 1);
}

using KTriangle = K::Triangle_3;
using TPrimitive = CGAL::AABB_triangle_primitive<K, std::vector<KTriangle>::const_iterator>;
using TTree = CGAL::AABB_tree<CGAL::AABB_traits<K, TPrimitive>>;

TEST(RaysAgainstModelsVsCgal, RandomLinesThroughATorus) {
  TSysModel torus;
  sectionfix::MakeTorus(torus, 4, 1.5f, 48, 24);
  std::vector<KTriangle> tris;
  std::vector<TSysFacet*> facets;
  // Both vectors are filled in step, so a triangle's index in tris is also its facet's index in
  // facets. The tree refers to tris by iterator, so tris must be complete before the tree is
  // built.
  for (TSysFacet* f : torus.Facets) {
    facets.push_back(f);
    auto k = [](const TSysVertex* v) { return K::Point_3(v->X, v->Y, v->Z); };
    tris.emplace_back(k(f->Vertex[0]), k(f->Vertex[1]), k(f->Vertex[2]));
  }
  const TTree tree(tris.begin(), tris.end());
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-7, 7);
  int hits = 0, misses = 0;
  for (int n = 0; n < 1500; ++n) {
    const TVector3f p{u(rng), u(rng), u(rng) / 3};
    const TVector3f d = VectorNormalize3f({u(rng), u(rng), u(rng)});
    const auto at = [&](float t) { return K::Point_3(p.X + t * d.X, p.Y + t * d.Y, p.Z + t * d.Z); };
    // A segment of 1000 either way stands in for the whole line, as RayHitsModel also counts hits
    // behind the start; the torus reaches only 5.5 from the origin.
    const bool cgalHit = tree.do_intersect(K::Segment_3(at(-1000), at(1000)));
    ASSERT_EQ(RayHitsModel(p, d, &torus), cgalHit) << "line " << n;
    (cgalHit ? hits : misses)++;

    // The nearest crossing ahead of P within 1000.
    std::vector<TTree::Intersection_and_primitive_id<K::Segment_3>::Type> found;
    tree.all_intersections(K::Segment_3(at(0), at(1000)), std::back_inserter(found));
    double nearest = 1e30;
    size_t which = 0;
    for (const auto& h : found)
      if (const K::Point_3* x = boost::get<K::Point_3>(&h.first)) {
        const double t = std::sqrt(CGAL::to_double(CGAL::squared_distance(at(0), *x)));
        // The strict comparison keeps the first of equally distant hits, so on a shared side
        // either neighbour may end up in which.
        if (t < nearest) {
          nearest = t;
          which = size_t(h.second - tris.begin());
        }
      }
    TSysFacet* f = NearestFacetAlongRay(torus.Facets, p, d, 0x10);
    ASSERT_EQ(f != nullptr, nearest < 1e30) << "ray " << n;
    if (f == nullptr) continue;
    EXPECT_NE(f->Flags & 0x10, 0u);
    // The search marks the facet it returns; clearing the bit keeps a later ray from passing the
    // check above on an old mark.
    f->Flags &= ~0x10u;
    // The same facet, or one crossed at the same distance (a shared side).
    if (f != facets[which]) {
      const TSysFacet* g = facets[which];
      EXPECT_TRUE(f->HasVertex(g->Vertex[0]) || f->HasVertex(g->Vertex[1]) || f->HasVertex(g->Vertex[2]))
          << "ray " << n;
    }
  }
  // These bounds make sure the random lines exercised both outcomes, since agreement on hits alone
  // or misses alone would prove little.
  EXPECT_GT(hits, 300);
  EXPECT_GT(misses, 100);
}

}  // namespace
