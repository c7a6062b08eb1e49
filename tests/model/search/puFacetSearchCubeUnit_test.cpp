#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/math/VectorExpect.h"
#include "model/core/niUtilUnitSplines.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/SearchFixtures.h"
#include "model/search/puCellScanUnit.h"
#include "model/search/puFacetSearchCubeUnit.h"

namespace {

using searchfix::TShape;

std::vector<TVector3f> FacetSearchCubeCorners(TSysModel& m) {
  std::vector<TVector3f> p;
  for (TSysFacet* f : m.Facets)
    for (TSysVertex* v : f->Vertex) p.push_back(v->Position());
  return p;
}

void ExpectNoMarks(TSysModel& m) {
  for (TSysFacet* f : m.Facets) ASSERT_EQ(f->Flags & 0x20u, 0u) << "a mark survived";
}

// One facet in the plane z = 0 over [0, 4] x [0, 4], cells of 1.
struct TFloor {
  TSysModel m;
  TSysFacet* f;
  TFloor() { f = m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({4, 0, 0}), m.AddVertex({0, 4, 0})); }
};

TEST(FacetSearchCube, ClosestPointAnswers) {
  TFloor fl;
  const TpuBoundBox3f box(-1, 5, -1, 5, -1, 5);
  TFacetSearchCube cube(fl.m.Facets, 1, &box);
  TSysFacet* f = nullptr;
  TVector3f q;
  EXPECT_EQ(cube.FindClosest({1, 1, 0}, f, q, 1e20f), 0);
  EXPECT_EQ(f, fl.f);
  EXPECT_TRUE(Near3(q, {1, 1, 0}));
  EXPECT_FLOAT_EQ(cube.FindClosest({1, 1, -0.25f}, f, q, 1e20f), -0.25f) << "behind the facet";
  EXPECT_TRUE(Near3(q, {1, 1, 0}));

  // P's own cell is empty and the first occupied cell found bounds the
  // distance by 1.47; a MaxDist of 1 still finds the facet 0.6 away.
  EXPECT_FLOAT_EQ(cube.FindClosest({1, 1, 0.6f}, f, q, 1), 0.6f);
  EXPECT_EQ(f, fl.f);
  // Nothing within MaxDist: nil, 1e20, Point untouched.
  q = {7, 7, 7};
  EXPECT_EQ(cube.FindClosest({1, 1, 3}, f, q, 2.5f), 1e20f);
  EXPECT_EQ(f, nullptr);
  EXPECT_TRUE(Near3(q, {7, 7, 7}));
  EXPECT_FLOAT_EQ(cube.FindClosest({1, 1, 3}, f, q, 3), 3) << "a facet at exactly MaxDist counts";

  // Within a radius: the nearest facet of the cells the sphere reaches.
  EXPECT_FLOAT_EQ(cube.FindClosestInRadius({1, 1, 1.2f}, f, q, 0.8f), 1.2f);
  EXPECT_EQ(cube.FindClosestInRadius({1, 1, 3}, f, q, 1), 1e20f);
  EXPECT_EQ(f, nullptr);
  ExpectNoMarks(fl.m);

  TSysModel none;
  TFacetSearchCube empty(none.Facets, 0, nullptr);
  EXPECT_EQ(empty.FindClosest({0, 0, 0}, f, q, 1e20f), 1e20f);
  EXPECT_EQ(f, nullptr);
}

// Both facets lie in a cell within the radius and beyond the radius
// themselves. The wide one's sphere holds P, so it is met first; the small
// nearer one must still win (P lies in front of it).
TEST(FacetSearchCube, ClosestInRadiusAnswersTheNearestBeyondTheRadius) {
  TSysModel m;
  TSysFacet* wide = m.AddFacet(m.AddVertex({-5, -5, 2.55f}), m.AddVertex({7, -5, 2.55f}), m.AddVertex({1, 7, 2.55f}));
  TSysFacet* small = m.AddFacet(m.AddVertex({0.99f, 0.99f, 2.15f}), m.AddVertex({0.99f, 1.01f, 2.15f}),
                                m.AddVertex({1.01f, 0.99f, 2.15f}));
  const TpuBoundBox3f box(-6, 8, -6, 8, -6, 8);
  TFacetSearchCube cube(m.Facets, 2, &box);
  TSysFacet* f = nullptr;
  TVector3f q;
  EXPECT_NEAR(cube.FindClosestInRadius({1, 1, 1.1f}, f, q, 1), 1.05f, 1e-5f);
  EXPECT_EQ(f, small);
  EXPECT_NE(f, wide);
  EXPECT_EQ(cube.FindClosest({1, 1, 1.1f}, f, q, 1), 1e20f) << "nothing within MaxDist";
  ExpectNoMarks(m);
}

// A degenerate facet (one point, with the NaN normal a file can give it)
// measures NaN. Its sphere comes nearest, so it is measured first; the
// facet that measures a number must still be the answer.
TEST(FacetSearchCube, ClosestPassesOverAFacetThatMeasuresNaN) {
  TSysModel m;
  TSysFacet* good =
      m.AddFacet(m.AddVertex({0.9f, 0.9f, 0}), m.AddVertex({1.1f, 0.9f, 0}), m.AddVertex({0.9f, 1.1f, 0}));
  good->Normal = {0, 0, 1};
  TSysFacet* point = m.AddFacet(m.AddVertex({1, 1, 0.5f}), m.AddVertex({1, 1, 0.5f}), m.AddVertex({1, 1, 0.5f}));
  point->Normal = {std::nanf(""), std::nanf(""), std::nanf("")};
  const TpuBoundBox3f box(-1, 3, -1, 3, -1, 3);
  TFacetSearchCube cube(m.Facets, 1, &box);
  TSysFacet* f = nullptr;
  TVector3f q;
  EXPECT_FLOAT_EQ(cube.FindClosest({1, 1, 0.6f}, f, q, 1e20f), 0.6f);
  EXPECT_EQ(f, good);
  EXPECT_FLOAT_EQ(cube.FindClosestInRadius({1, 1, 0.6f}, f, q, 1), 0.6f);
  EXPECT_EQ(f, good);
  EXPECT_TRUE(Near3(q, {1, 1, 0}));
  // With nothing else in reach the degenerate facet is all there is: no
  // answer within a distance, itself within a radius.
  cube.Remove(good);
  EXPECT_EQ(cube.FindClosest({1, 1, 0.6f}, f, q, 1e20f), 1e20f);
  EXPECT_EQ(f, nullptr);
  EXPECT_TRUE(std::isnan(cube.FindClosestInRadius({1, 1, 0.6f}, f, q, 1)));
  EXPECT_EQ(f, point);
  ExpectNoMarks(m);
}

// Single-precision gaps overflow to inf (a query far out, a facet reaching
// far across): the search still measures a facet instead of reading before
// the cell's first slot.
TEST(FacetSearchCube, OverflowingGapsStillAnswer) {
  TFloor fl;
  const TpuBoundBox3f box(-1, 5, -1, 5, -1, 5);
  TFacetSearchCube cube(fl.m.Facets, 1, &box);
  TSysFacet* f = nullptr;
  TVector3f q;
  for (const TVector3f p : {TVector3f{1, 1, 1e20f}, TVector3f{-1e20f, 2, 0}, TVector3f{1e38f, 1e38f, 1e38f}}) {
    cube.FindClosest(p, f, q, std::numeric_limits<float>::max());
    EXPECT_EQ(f, fl.f) << p.X << " " << p.Y << " " << p.Z;
  }

  TSysModel m;
  TSysFacet* huge = m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({3e38f, 0, 0}), m.AddVertex({0, 3e38f, 0}));
  // Its sides' cross product overflows single precision: the normal is given.
  huge->Normal = {0, 0, 1};
  TFacetSearchCube wide(m.Facets, 1, &box);
  EXPECT_FLOAT_EQ(wide.FindClosest({1, 1, 0.5f}, f, q, 1e20f), 0.5f);
  EXPECT_EQ(f, huge);
}

TEST(FacetSearchCube, CrossingAnswers) {
  TFloor fl;
  const TpuBoundBox3f box(-1, 5, -1, 5, -1, 5);
  TFacetSearchCube cube(fl.m.Facets, 1, &box);
  TSysFacet* f = nullptr;
  TVector3f q;
  EXPECT_FLOAT_EQ(cube.IntersectSegment({1, 1, 2}, {0, 0, -1}, f, q), 2);
  EXPECT_EQ(f, fl.f);
  EXPECT_TRUE(Near3(q, {1, 1, 0}));
  EXPECT_EQ(cube.IntersectSegment({1, 1, 2}, {0, 0, 1}, f, q), std::numeric_limits<float>::infinity())
      << "a crossing behind P";
  EXPECT_EQ(f, nullptr);

  EXPECT_FLOAT_EQ(cube.IntersectLine({1, 1, 3}, {0, 0, -1}, 1, 4, f, q), 3);
  EXPECT_EQ(f, fl.f);
  EXPECT_EQ(cube.IntersectLine({1, 1, 3}, {0, 0, -1}, 0, 2, f, q), 1e10f) << "the segment stops short";
  EXPECT_FLOAT_EQ(cube.IntersectLineNearest({1, 1, -1}, {1, 1, 3}, {0, 0, -1}, 1, 4, f, q), 1);

  // Without ExactOnly every facet of every cell along the whole line, also
  // beyond the segment; with it only the facets the segment crosses,
  // appended.
  TList list;
  list.Add(&fl);  // replaced
  EXPECT_EQ(cube.CollectAlongLine({1, 1, 4}, {0, 0, -1}, 0, 1, list, false), 1);
  EXPECT_EQ(list.First(), fl.f);
  EXPECT_EQ(cube.CollectAlongLine({1, 1, 4}, {0, 0, -1}, 0, 1, list, true), 1) << "short segment: appends nothing";
  EXPECT_EQ(cube.CollectAlongLine({1, 1, 4}, {0, 0, -1}, 0, 5, list, true), 2);
  ExpectNoMarks(fl.m);
}

TEST(FacetSearchCube, FacetsWithinARadius) {
  // FacetSearchCubeCorners at exactly 2 from the origin.
  TSysModel m;
  TSysFacet* at = m.AddFacet(m.AddVertex({2, 0, 0}), m.AddVertex({0, 2, 0}), m.AddVertex({0, 0, 2}));
  TSysFacet* half = m.AddFacet(m.AddVertex({1, 0, 0}), m.AddVertex({3, 0, 0}), m.AddVertex({3, 1, 0}));
  TFacetSearchCube cube(m.Facets, 0.5f, nullptr);
  TList list;
  EXPECT_EQ(cube.FindInRadius({0, 0, 0}, list, 2, true), 1);
  EXPECT_EQ(list.First(), at);
  list.SetCount(0);
  EXPECT_EQ(cube.FindInRadius({0, 0, 0}, list, 2, false), 1);
  EXPECT_EQ(list.First(), half) << "one corner strictly within keeps it; corners at the radius do not";
}

// The cube with a plain closest-point walk beside its own: the same cells
// in the same order, every facet that its sphere lets through measured once
// per query, the nearest sphere's facet of the first cell first.
class TPlainFacetCube : public TFacetSearchCube {
 public:
  using TFacetSearchCube::TFacetSearchCube;
  TSysFacet* Plain(const TVector3f& P, double Bound, bool WithinOnly) {
    const double limit = Bound;
    double best = std::numeric_limits<double>::infinity();
    TSysFacet* nearest = nullptr;
    std::set<TSysFacet*> met;
    VisitNearestCells(P, Bound, [&](const TSearchCubeCell* cell) {
      const float *x = cell->Key(0), *y = cell->Key(1), *z = cell->Key(2), *r = cell->Key(3);
      auto consider = [&](int32_t n) {
        auto* f = static_cast<TSysFacet*>(cell->Items()[n]);
        if (!met.insert(f).second) return;
        TVector3f q;
        const float d = PointFacetDistance(P, f, q);
        if (!nearest || std::fabs(d) < best) {
          best = std::fabs(d);
          nearest = f;
        }
      };
      if (!nearest) consider(cellscan::NearestSphere(P, x, y, z, r, cell->Count));
      cellscan::ForEachWithin(
          P, x, y, z, r, cell->Count,
          [&] { return static_cast<float>((WithinOnly ? std::min(best, limit) : best) * (1 + 1e-6)) + 1e-30f; },
          consider);
      Bound = std::min(limit, best);
    });
    return !nearest || (WithinOnly && !(best <= limit)) ? nullptr : nearest;
  }
};

// The closest-point search also passes over facets by their triangles; it
// must answer what the plain walk answers: the same facet on every tie, the
// same distance and point, also where stored normals are spoiled and after
// removals and insertions.
TEST(FacetSearchCube, ClosestEqualsThePlainWalk) {
  TSysModel m;
  const std::vector<TVector3f> queries = searchfix::MakeTieField(m);
  for (float cellSize : {1.0f, 0.5f, 0.0f}) {
    SCOPED_TRACE(cellSize);
    TPlainFacetCube cube(m.Facets, cellSize, nullptr);
    auto check = [&] {
      for (const TVector3f& p : queries)
        for (const auto& [bound, within] : {std::pair{1e20f, true}, {0.75f, true}, {0.6f, false}}) {
          TSysFacet* f;
          TVector3f q, r;
          const float d = within ? cube.FindClosest(p, f, q, bound) : cube.FindClosestInRadius(p, f, q, bound);
          TSysFacet* g = cube.Plain(p, bound, within);
          ASSERT_EQ(f, g) << p.X << " " << p.Y << " " << p.Z << " bound " << bound;
          if (g) {
            EXPECT_EQ(d, PointFacetDistance(p, g, r));
            EXPECT_TRUE(Near3(q, r, 0));
          }
        }
      ExpectNoMarks(m);
    };
    check();
    searchfix::RemoveAndReinsert(m, cube);
    check();
  }
}

// Closest facet, rays and segments against brute force on every shape.
TEST(FacetSearchCube, AgreesWithBruteForce) {
  std::mt19937 rng(17);
  std::normal_distribution<float> dir(0, 1);
  for (TShape shape : {TShape::ScanSphere, TShape::Random, TShape::Plane, TShape::OnePoint, TShape::Duplicates}) {
    SCOPED_TRACE(searchfix::ShapeName(shape));
    TSysModel m;
    searchfix::MakeMesh(m, shape, 1500, 3);
    TFacetSearchCube cube(m.Facets, 0, nullptr);
    const std::vector<TVector3f> queries = searchfix::MakeQueries(FacetSearchCubeCorners(m), 120, 4);
    for (const TVector3f& p : queries) {
      const float brute = searchfix::BruteClosestFacet(m, p);
      TSysFacet* f = nullptr;
      TVector3f q;
      const float d = cube.FindClosest(p, f, q, 1e20f);
      ASSERT_NE(f, nullptr);
      EXPECT_FLOAT_EQ(std::fabs(d), brute);
      TVector3f q2;
      EXPECT_EQ(PointFacetDistance(p, f, q2), d);
      EXPECT_TRUE(Near3(q, q2, 0));
      // Limited to a distance: the same facet when it lies within, else none.
      const float limited = cube.FindClosest(p, f, q, brute * 0.9f);
      if (brute > 0) {
        EXPECT_EQ(limited, 1e20f);
      }
      EXPECT_FLOAT_EQ(std::fabs(cube.FindClosest(p, f, q, brute * 1.01f + 1e-6f)), brute);

      const TVector3f d1 = VectorNormalize3f({dir(rng), dir(rng), dir(rng)});
      const double ray = searchfix::BruteCrossing(m, p, VectorAdd3f(p, VectorScale3f(d1, 1000000)), p);
      const float got = cube.IntersectSegment(p, d1, f, q);
      if (std::isinf(ray)) {
        EXPECT_TRUE(std::isinf(got));
        EXPECT_EQ(f, nullptr);
      } else {
        EXPECT_FLOAT_EQ(got, float(std::sqrt(ray)));
        ASSERT_NE(f, nullptr);
      }
      const TVector3f s = VectorAdd3f(p, VectorScale3f(d1, -3)), e = VectorAdd3f(p, VectorScale3f(d1, 5));
      const double seg = searchfix::BruteCrossing(m, s, e, p);
      const float line = cube.IntersectLine(p, d1, -3, 5, f, q);
      EXPECT_EQ(line, std::isinf(seg) ? 1e10f : float(std::sqrt(seg)));
      const TVector3f ref{1, 2, 3};
      const double segRef = searchfix::BruteCrossing(m, s, e, ref);
      const float nearest = cube.IntersectLineNearest(ref, p, d1, -3, 5, f, q);
      EXPECT_EQ(nearest, std::isinf(segRef) ? 1e10f : float(std::sqrt(segRef)));

      TList crossed;
      cube.CollectAlongLine(p, d1, -3, 5, crossed, /*ExactOnly=*/true);
      const std::set<void*> want = searchfix::BruteCrossedFacets(m, s, e);
      EXPECT_EQ(std::set<void*>(crossed.begin(), crossed.end()), want);
      EXPECT_EQ(want.size(), size_t(crossed.Count()));

      const float radius = brute + 0.5f;
      TList near;
      cube.FindInRadius(p, near, radius, /*AllCorners=*/false);
      std::set<void*> inRadius;
      for (TSysFacet* g : m.Facets)
        for (TSysVertex* v : g->Vertex)
          if (searchfix::SqrDist(p, v->Position()) < double(radius) * radius) inRadius.insert(g);
      EXPECT_EQ(std::set<void*>(near.begin(), near.end()), inRadius);
    }
    ExpectNoMarks(m);
  }
}

// Segments through facet corners and edges, where a crossing lies on a
// facet's border and the tolerance decides, against brute force; the stored
// normals are a little off the triangles' own, as computed normals are.
TEST(FacetSearchCube, CrossingsThroughCornersAndEdges) {
  TSysModel m;
  searchfix::MakeMesh(m, TShape::ScanSphere, 2000, 5);
  std::mt19937 rng(23);
  std::normal_distribution<float> dir(0, 1);
  for (TSysFacet* f : m.Facets)
    f->Normal = VectorNormalize3f(VectorAdd3f(f->Normal, {3e-5f * dir(rng), 3e-5f * dir(rng), 3e-5f * dir(rng)}));
  TFacetSearchCube cube(m.Facets, 0, nullptr);
  std::vector<TVector3f> targets;
  for (TSysFacet* f : m.Facets) {
    if (targets.size() >= 300) break;
    const TVector3f a = f->Vertex[0]->Position(), b = f->Vertex[1]->Position();
    targets.push_back(targets.size() % 2 ? a : VectorScale3f(VectorAdd3f(a, b), 0.5f));
  }
  int crossed = 0;
  for (const TVector3f& t : targets) {
    const TVector3f d = VectorNormalize3f({dir(rng), dir(rng), dir(rng)});
    const TVector3f s = VectorAdd3f(t, VectorScale3f(d, -2)), e = VectorAdd3f(t, VectorScale3f(d, 2));
    const double want = searchfix::BruteCrossing(m, s, e, s);
    TSysFacet* f = nullptr;
    TVector3f q;
    const float got = cube.IntersectLine(s, d, 0, 4, f, q);
    // A line through a corner crosses several facets at one point, each
    // crossing worked out on its own plane: any of them may answer.
    if (std::isinf(want)) {
      EXPECT_EQ(got, 1e10f);
    } else {
      EXPECT_NEAR(got, std::sqrt(want), 1e-4);
    }
    crossed += f != nullptr;
  }
  EXPECT_GT(crossed, 250);
  ExpectNoMarks(m);
}

// An axis box of facets on a 0.5 grid whose sides and edges lie on cell
// faces (and on the grid's own box), queried from points on, and a hair to
// either side of, cell faces, edges and corners. A line a hair outside a
// facet's edge still crosses it within the segment test's tolerance, yet it
// runs through a cell that the facet does not overlap.
TEST(FacetSearchCube, QueriesOnAndBesideCellFacesEdgesAndCorners) {
  const struct {
    float lo, hi;  // the box of facets on every axis
    float cellSize;
  } cases[] = {{0.5f, 4.5f, 1}, {0, 4, 0.5f}, {-2.5f, 1.5f, 1}, {0.5f, 4.5f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi << " cells " << c.cellSize);
    TSysModel m;
    const int n = int((c.hi - c.lo) / 0.5f);
    // One side of the box: axis a fixed at w, the other two gridded.
    auto side = [&](int a, float w) {
      std::vector<TSysVertex*> v;
      for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
          float p[3];
          p[a] = w;
          p[(a + 1) % 3] = c.lo + 0.5f * float(i);
          p[(a + 2) % 3] = c.lo + 0.5f * float(j);
          v.push_back(m.AddVertex({p[0], p[1], p[2]}));
        }
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          TSysVertex *p00 = v[size_t(i * (n + 1) + j)], *p01 = v[size_t(i * (n + 1) + j + 1)],
                     *p10 = v[size_t((i + 1) * (n + 1) + j)], *p11 = v[size_t((i + 1) * (n + 1) + j + 1)];
          m.AddFacet(p00, p10, p11);
          m.AddFacet(p00, p11, p01);
        }
    };
    for (int a = 0; a < 3; ++a) {
      side(a, c.lo);
      side(a, c.hi);
    }
    TFacetSearchCube cube(m.Facets, c.cellSize, nullptr);
    std::vector<float> values;
    for (float x = c.lo - 1; x <= c.hi + 1; x += 0.5f)
      for (float e : {0.0f, -1e-6f, 1e-6f}) values.push_back(x + e);
    std::mt19937 rng(5);
    std::uniform_int_distribution<size_t> pick(0, values.size() - 1);
    std::normal_distribution<float> dir(0, 1);
    int crossed = 0;
    for (int k = 0; k < 300; ++k) {
      const TVector3f p{values[pick(rng)], values[pick(rng)], values[pick(rng)]};
      const std::string at = std::to_string(p.X) + " " + std::to_string(p.Y) + " " + std::to_string(p.Z);
      const float brute = searchfix::BruteClosestFacet(m, p);
      TSysFacet* f = nullptr;
      TVector3f x;
      EXPECT_FLOAT_EQ(std::fabs(cube.FindClosest(p, f, x, 1e20f)), brute) << at;
      EXPECT_FLOAT_EQ(std::fabs(cube.FindClosest(p, f, x, brute * 1.001f + 1e-6f)), brute) << at;
      // Along each axis both ways, and in a random direction.
      std::vector<TVector3f> rays = {VectorNormalize3f({dir(rng), dir(rng), dir(rng)})};
      for (int a = 0; a < 3; ++a)
        for (float sign : {-1.0f, 1.0f}) {
          TVector3f d{0, 0, 0};
          d[a] = sign;
          rays.push_back(d);
        }
      for (const TVector3f& d : rays) {
        const std::string along =
            at + " along " + std::to_string(d.X) + " " + std::to_string(d.Y) + " " + std::to_string(d.Z);
        const double ray = searchfix::BruteCrossing(m, p, VectorAdd3f(p, VectorScale3f(d, 1000000)), p);
        const float got = cube.IntersectSegment(p, d, f, x);
        if (std::isinf(ray)) {
          EXPECT_TRUE(std::isinf(got)) << along;
        } else {
          EXPECT_FLOAT_EQ(got, float(std::sqrt(ray))) << along;
          ++crossed;
        }
        const TVector3f s = VectorAdd3f(p, VectorScale3f(d, -3)), e = VectorAdd3f(p, VectorScale3f(d, 5));
        const double seg = searchfix::BruteCrossing(m, s, e, p);
        EXPECT_EQ(cube.IntersectLine(p, d, -3, 5, f, x), std::isinf(seg) ? 1e10f : float(std::sqrt(seg))) << along;
        TList list;
        cube.CollectAlongLine(p, d, -3, 5, list, /*ExactOnly=*/true);
        EXPECT_EQ(std::set<void*>(list.begin(), list.end()), searchfix::BruteCrossedFacets(m, s, e)) << along;
      }
    }
    EXPECT_GT(crossed, 500);
    ExpectNoMarks(m);
  }
}

// The facet list builds its cube on demand and the model's edits keep it
// current: after moving vertices and deleting facets the answers still agree
// with brute force.
TEST(FacetSearchCube, OwnedByTheFacetListAndKeptCurrent) {
  TSysModel m;
  searchfix::MakeMesh(m, TShape::ScanSphere, 800, 8);
  m.BuildVertexFacetLinks(/*UsePool=*/false);
  TFacetSearchCubeAbstract* cube = m.Facets.GetSearchCube();
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(m.Facets.GetSearchCube(), cube);
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> u(-0.3f, 0.3f);
  TSysVertex* v = m.Vertices.First;
  for (int i = 0; i < 60; ++i, v = v->Next->Next->Next) m.MoveVertex(v, {v->X + u(rng), v->Y + u(rng), v->Z + u(rng)});
  for (int i = 0; i < 40; ++i) m.DeleteFacet(m.Facets.First->Next, /*DeleteIsolatedVertices=*/false);
  TSysFacet* added = m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({1, 0, 0}), m.AddVertex({0, 1, 0}));
  for (const TVector3f& p : searchfix::MakeQueries(FacetSearchCubeCorners(m), 150, 6)) {
    TSysFacet* f;
    TVector3f q;
    EXPECT_FLOAT_EQ(std::fabs(cube->FindClosest(p, f, q, 1e20f)), searchfix::BruteClosestFacet(m, p));
  }
  TSysFacet* f;
  TVector3f q;
  EXPECT_EQ(cube->FindClosest({0.2f, 0.2f, 0}, f, q, 1), 0);
  EXPECT_EQ(f, added);
}

// Paths that move vertices in place, without taking their facets out of the
// list's cube and back: the next GetSearchCube answers for the new
// positions. A floor of 2 x 2 facets over [0, 4]^2 at z = 0; each move
// takes the corner at (4, 4, 0) to Moved.
TEST(FacetSearchCube, RebuiltAfterVerticesMoveInPlace) {
  const struct {
    const char* what;
    void (*move)(TSysModel&);
    TVector3f moved;
  } cases[] = {
      {"SetPosition, then VerticesMoved",
       [](TSysModel& m) {
         for (TSysVertex* v : m.Vertices) v->SetPosition(VectorAdd3f(v->Position(), {0, 0, 3}));
         m.VerticesMoved();
       },
       {4, 4, 3}},
      {"vertex list Translate",
       [](TSysModel& m) {
         m.Vertices.Translate({1, 0, -2});
       },
       {5, 4, -2}},
      {"facet list MoveCenterToOrigin", [](TSysModel& m) { m.Facets.MoveCenterToOrigin(); }, {2, 2, 0}},
      {"ScaleModelBy", [](TSysModel& m) { ScaleModelBy(m, 2); }, {8, 8, 0}},
      {"ScaleModelXYZ", [](TSysModel& m) { ScaleModelXYZ(&m, 1, 1.5f, 1); }, {4, 6, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TSysModel m;
    TSysVertex* v[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) v[i][j] = m.AddVertex({2.0f * float(i), 2.0f * float(j), 0});
    TSysFacet* corner = nullptr;  // the first of the two facets at (4, 4, 0)
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        TSysFacet* g = m.AddFacet(v[i][j], v[i + 1][j], v[i + 1][j + 1]);
        m.AddFacet(v[i][j], v[i + 1][j + 1], v[i][j + 1]);
        if (i == 1 && j == 1) corner = g;
      }
    m.Facets.CreateSearchCube(nullptr, 0.5f);
    TSysFacet* f = nullptr;
    TVector3f q;
    ASSERT_EQ(m.Facets.GetSearchCube()->FindClosest({4, 4, 0}, f, q, 1e20f), 0);
    c.move(m);
    TFacetSearchCubeAbstract* cube = m.Facets.GetSearchCube();
    EXPECT_FLOAT_EQ(cube->GetCellSize(), 0.5f) << "the cell size it was made with";
    EXPECT_FLOAT_EQ(std::fabs(cube->FindClosest(c.moved, f, q, 1e20f)), 0);
    EXPECT_TRUE(Near3(q, c.moved, 1e-5));
    EXPECT_TRUE(f == corner || f == corner->Next) << "a facet at the moved corner";
    // A ray down onto the moved floor, just inside the corner.
    const TVector3f above = VectorAdd3f(c.moved, {-0.01f, -0.01f, 10});
    EXPECT_NEAR(cube->IntersectSegment(above, {0, 0, -1}, f, q), 10, 1e-4);
    EXPECT_NE(f, nullptr);
    for (const TVector3f& p : {TVector3f{1, 3, 5}, {-2, 0.5f, -1}, {6, 7, 0.5f}})
      EXPECT_FLOAT_EQ(std::fabs(cube->FindClosest(p, f, q, 1e20f)), searchfix::BruteClosestFacet(m, p));
  }
}

// A box given to the cube is kept on a rebuild while it still holds every
// facet, and dropped for the facets' own bounds once they leave it.
TEST(FacetSearchCube, RebuildKeepsTheGivenBoxWhileItHoldsTheFacets) {
  TFloor fl;
  const TpuBoundBox3f box(-10, 10, -10, 10, -10, 10);
  fl.m.Facets.CreateSearchCube(&box, 1);
  fl.m.Vertices.Translate({1, 1, 1});
  const TpuBoundBox3f* kept = fl.m.Facets.GetSearchCube()->GetBoundBox();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->MinX, -10);
  EXPECT_EQ(kept->MaxZ, 10);
  fl.m.Vertices.Translate({0, 0, 20});
  TFacetSearchCubeAbstract* cube = fl.m.Facets.GetSearchCube();
  EXPECT_EQ(cube->GetBoundBox()->MinZ, 21);
  TSysFacet* f = nullptr;
  TVector3f q;
  EXPECT_EQ(cube->FindClosest({2, 2, 21}, f, q, 1e20f), 0);
  EXPECT_EQ(f, fl.f);
  // A facet added while the cube is stale is in the rebuilt one.
  fl.m.Vertices.Translate({0, 0, 1});
  TSysFacet* added = fl.m.AddFacet(fl.m.AddVertex({0, 0, 40}), fl.m.AddVertex({1, 0, 40}), fl.m.AddVertex({0, 1, 40}));
  EXPECT_EQ(fl.m.Facets.GetSearchCube()->FindClosest({0.2f, 0.2f, 40}, f, q, 1e20f), 0);
  EXPECT_EQ(f, added);
}

}  // namespace
