// The facet distance, barycentric and line-hit routines beside CGAL: its
// squared distances, its planar barycentric coordinates and the ray hits of
// its AABB tree, with this system's rules for which hit counts applied to
// them (the nearest facing hit along a line, whether a line meets the model,
// the nearest facet along a ray).

#include <gtest/gtest.h>

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Barycentric_coordinates_2/triangle_coordinates_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puFacetIntersectUnit.h"

namespace {

using FacetIntersectCgalK = CGAL::Exact_predicates_inexact_constructions_kernel;
using KPoint = FacetIntersectCgalK::Point_3;
using KTriangle = FacetIntersectCgalK::Triangle_3;

KPoint ToK(const TVector3f& p) { return {p.X, p.Y, p.Z}; }

struct TRandom {
  std::mt19937 rng;
  explicit TRandom(uint32_t seed) : rng(seed) {}
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  TVector3f Point(float r) { return {Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)}; }
};

// A random triangle with some area, and its facet carrying the corners'
// normal as a loaded mesh would.
struct TRandomFacet {
  TSysModel m;
  TVector3f c[3];
  TSysFacet* f = nullptr;
  explicit TRandomFacet(TRandom& r) {
    do {
      for (TVector3f& p : c) p = r.Point(5);
    } while (VectorLength3f(VectorCross3f(VectorSub3f(c[1], c[0]), VectorSub3f(c[2], c[0]))) < 1);
    f = m.AddFacet(m.AddVertex(c[0]), m.AddVertex(c[1]), m.AddVertex(c[2]));
    f->Normal = VectorNormalize3f(VectorCross3f(VectorSub3f(c[1], c[0]), VectorSub3f(c[2], c[0])));
  }
  KTriangle Kernel() const { return {ToK(c[0]), ToK(c[1]), ToK(c[2])}; }
};

TEST(FacetDistanceBesideCgal, RandomPointsAndTriangles) {
  TRandom r(11);
  for (int n = 0; n < 2000; ++n) {
    TRandomFacet t(r);
    const TVector3f p = r.Point(8);
    const KTriangle tri = t.Kernel();
    const double want = std::sqrt(CGAL::to_double(CGAL::squared_distance(ToK(p), tri)));
    const double tol = 1e-4 * (1 + want);

    TVector3f q;
    const float d = PointTriangleDistance(p, t.c[0], t.c[1], t.c[2], q);
    ASSERT_NEAR(d, want, tol) << "case " << n;
    EXPECT_NEAR(VectorDistance3f(p, q), d, tol) << "case " << n;
    EXPECT_NEAR(CGAL::to_double(CGAL::squared_distance(ToK(q), tri)), 0, 1e-8) << "case " << n;

    TVector3d qd;
    const double dd = PointFacetDistanceD(Vector3fTo3d(p), t.f, qd);
    ASSERT_NEAR(std::fabs(dd), want, tol) << "case " << n;
    const TVector3f qf = Vector3dTo3f(qd);
    EXPECT_NEAR(CGAL::to_double(CGAL::squared_distance(ToK(qf), tri)), 0, 1e-8) << "case " << n;
    // Negative exactly when P lies behind the facet's plane.
    const double h = VectorDot3d(VectorSub3d(Vector3fTo3d(p), Vector3fTo3d(t.c[0])), Vector3fTo3d(t.f->Normal));
    if (std::fabs(h) > 1e-4) {
      EXPECT_EQ(dd < 0, h < 0) << "case " << n;
    }
    EXPECT_NEAR(PointFacetDistance(p, t.f, q), dd, tol) << "case " << n;
  }
}

TEST(BarycentricBesideCgal, RandomPointsInTheTrianglesPlanes) {
  TRandom r(12);
  for (int n = 0; n < 2000; ++n) {
    TRandomFacet t(r);
    // A point of the plane, inside or outside, lifted off it a little: the
    // weights are those of its foot.
    const float a = r.Uniform(-0.5f, 1.5f), b = r.Uniform(-0.5f, 1.5f);
    const TVector3f foot = VectorAdd3f(t.c[0], VectorAdd3f(VectorScale3f(VectorSub3f(t.c[1], t.c[0]), a),
                                                           VectorScale3f(VectorSub3f(t.c[2], t.c[0]), b)));
    const TVector3f p = VectorAdd3f(foot, VectorScale3f(t.f->Normal, r.Uniform(-1, 1)));
    const FacetIntersectCgalK::Plane_3 plane(ToK(t.c[0]), ToK(t.c[1]), ToK(t.c[2]));
    std::vector<double> want;
    CGAL::Barycentric_coordinates::triangle_coordinates_2(plane.to_2d(ToK(t.c[0])), plane.to_2d(ToK(t.c[1])),
                                                          plane.to_2d(ToK(t.c[2])), plane.to_2d(ToK(foot)),
                                                          std::back_inserter(want));
    ASSERT_EQ(want.size(), 3u);
    float wf[3], wt[3];
    FacetBarycentric(t.f, p, wf);
    TriangleBarycentric(t.c[0], t.c[1], t.c[2], p, wt);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(wf[i], want[size_t(i)], 2e-3) << "case " << n << " corner " << i;
      EXPECT_NEAR(wt[i], want[size_t(i)], 2e-3) << "case " << n << " corner " << i;
    }
  }
}

// ---------------------------------------------------------------------------
// Line hits

// A torus about the z axis, facets counter-clockwise seen from outside; a
// line through it meets up to four walls, facing either way.
void MakeTorus(TSysModel& m, float R, float r, int nu, int nv, std::vector<KTriangle>& tris) {
  std::vector<TSysVertex*> v;
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      const double u = 2 * M_PI * i / nu, w = 2 * M_PI * j / nv;
      v.push_back(m.AddVertex({float((R + r * std::cos(w)) * std::cos(u)), float((R + r * std::cos(w)) * std::sin(u)),
                               float(r * std::sin(w))}));
    }
  auto at = [&](int i, int j) { return v[size_t((i % nu) * nv + j % nv)]; };
  auto add = [&](TSysVertex* a, TSysVertex* b, TSysVertex* c) {
    m.AddFacet(a, b, c);
    tris.emplace_back(ToK(a->Position()), ToK(b->Position()), ToK(c->Position()));
  };
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      add(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      add(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
}

using TPrimitive = CGAL::AABB_triangle_primitive<FacetIntersectCgalK, std::vector<KTriangle>::const_iterator>;
using TTree = CGAL::AABB_tree<CGAL::AABB_traits<FacetIntersectCgalK, TPrimitive>>;

struct THit {
  double T;
  size_t Facet;
  TVector3f X;
};

// CGAL's hits of the ray from P along D, nearest first.
std::vector<THit> RayHits(const TTree& tree, const std::vector<KTriangle>& tris, const TVector3f& P,
                          const TVector3f& D) {
  std::vector<THit> hits;
  std::vector<TTree::Intersection_and_primitive_id<FacetIntersectCgalK::Ray_3>::Type> found;
  const FacetIntersectCgalK::Ray_3 ray(ToK(P), FacetIntersectCgalK::Vector_3(D.X, D.Y, D.Z));
  tree.all_intersections(ray, std::back_inserter(found));
  for (const auto& h : found) {
    const KPoint* x = boost::get<KPoint>(&h.first);
    if (!x) continue;  // a ray lying in a facet's plane
    const TVector3f xf{float(x->x()), float(x->y()), float(x->z())};
    hits.push_back({VectorDistance3f(P, xf), size_t(h.second - tris.begin()), xf});
  }
  std::sort(hits.begin(), hits.end(), [](const THit& a, const THit& b) { return a.T < b.T; });
  return hits;
}

// The torus as a model and as CGAL's tree over the same triangles, facet n
// of the model being triangle n.
struct TTorusScene {
  TSysModel Model;
  std::vector<KTriangle> Triangles;
  std::vector<TSysFacet*> Facets;
  std::unique_ptr<TTree> Tree;
  TTorusScene() {
    MakeTorus(Model, 4, 1.5f, 48, 24, Triangles);
    for (TSysFacet* f : Model.Facets) Facets.push_back(f);
    Tree = std::make_unique<TTree>(Triangles.begin(), Triangles.end());
  }
};

TEST(NearestModelHitAlongLineBesideCgal, TorusLines) {
  TTorusScene scene;
  TSysModel& m = scene.Model;
  const std::vector<KTriangle>& tris = scene.Triangles;
  const std::vector<TSysFacet*>& facets = scene.Facets;
  const TTree& tree = *scene.Tree;

  TRandom r(13);
  int hitsSeen = 0, secondWalls = 0;
  for (int n = 0; n < 1500; ++n) {
    const TVector3f p = r.Point(6);
    const TVector3f dir = VectorNormalize3f(r.Point(1));
    // The rule on CGAL's hits: per direction the nearest facet facing along
    // Dir, else the next one behind it when that one does (counting twice).
    auto candidate = [&](const TVector3f& d) -> std::optional<std::pair<THit, int>> {
      const std::vector<THit> hits = RayHits(tree, tris, p, d);
      for (size_t k = 0; k < hits.size() && k < 2; ++k)
        if (VectorDot3f(facets[hits[k].Facet]->Normal, dir) > 0) return std::make_pair(hits[k], int(k + 1));
      return std::nullopt;
    };
    const auto fwd = candidate(dir), bwd = candidate(VectorNegate3f(dir));
    std::optional<THit> want;
    if (fwd && bwd)
      want = fwd->first.T * fwd->first.T * fwd->second >= bwd->first.T * bwd->first.T * bwd->second ? bwd->first
                                                                                                    : fwd->first;
    else if (fwd)
      want = fwd->first;
    else if (bwd)
      want = bwd->first;

    TSysFacet* f = nullptr;
    TVector3f x;
    const bool got = NearestModelHitAlongLine(p, dir, m, f, x);
    ASSERT_EQ(got, want.has_value()) << "line " << n;
    if (!want) {
      EXPECT_EQ(f, nullptr);
      EXPECT_EQ(VectorDistance3f(x, p), 0);
      continue;
    }
    ++hitsSeen;
    if ((fwd && fwd->second == 2) || (bwd && bwd->second == 2)) ++secondWalls;
    EXPECT_EQ(f, facets[want->Facet]) << "line " << n;
    EXPECT_LT(VectorDistance3f(x, want->X), 1e-4f) << "line " << n;
  }
  // Both kinds of candidate came up often enough to mean something.
  EXPECT_GT(hitsSeen, 300);
  EXPECT_GT(secondWalls, 100);
}

TEST(RayHitsBesideCgal, AnyHitAndNearestFacetAlongTorusRays) {
  TTorusScene scene;
  TSysModel& m = scene.Model;
  const std::vector<KTriangle>& tris = scene.Triangles;
  const std::vector<TSysFacet*>& facets = scene.Facets;
  const TTree& tree = *scene.Tree;

  TRandom r(14);
  int meets = 0, misses = 0, nearest = 0;
  for (int n = 0; n < 1500; ++n) {
    const TVector3f p = r.Point(8);
    const TVector3f dir = VectorScale3f(VectorNormalize3f(r.Point(1)), r.Uniform(0.005f, 0.02f));
    // The segment P - 1000 D to P + 1000 D either meets the torus or not.
    const TVector3f far = VectorAdd3f(p, VectorScale3f(dir, 1000)), back = VectorSub3f(p, VectorScale3f(dir, 1000));
    const bool anyInSegment = tree.do_intersect(FacetIntersectCgalK::Segment_3(ToK(back), ToK(far)));
    ASSERT_EQ(RayHitsModel(p, dir, &m), anyInSegment) << "line " << n;
    (anyInSegment ? meets : misses)++;

    // Forward only, up to 1000 D: the nearest crossing's facet gets the
    // flag. Crossings at equal distance (through a shared side) may give
    // either facet.
    std::vector<THit> hits = RayHits(tree, tris, p, dir);
    while (!hits.empty() && hits.back().T > 1000 * VectorLength3f(dir)) hits.pop_back();
    TSysFacet* f = NearestFacetAlongRay(m.Facets, p, dir, 0x40);
    if (hits.empty()) {
      EXPECT_EQ(f, nullptr) << "line " << n;
      continue;
    }
    ASSERT_NE(f, nullptr) << "line " << n;
    ++nearest;
    EXPECT_TRUE(f->Flags & 0x40);
    f->Flags &= ~0x40u;
    if (f != facets[hits[0].Facet]) {
      TVector3d x;
      ASSERT_EQ(SegmentFacetIntersection(p, far, f, 1e-6, x), 1) << "line " << n;
      EXPECT_NEAR(VectorDistance3f(p, Vector3dTo3f(x)), hits[0].T, 1e-4) << "line " << n;
    }
  }
  EXPECT_GT(meets, 300);
  EXPECT_GT(misses, 100);
  EXPECT_GT(nearest, 150);
  for (const TSysFacet* f : facets) EXPECT_EQ(f->Flags & 0x40, 0u);
}

}  // namespace
