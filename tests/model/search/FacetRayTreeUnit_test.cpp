#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "model/core/kuSysCoreUnit.h"
#include "model/search/FacetRayTreeUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puFacetSearchCubeUnit.h"
#include "tests/model/search/SearchFixtures.h"
#include "tests/model/search/SolidFixtures.h"

namespace {

constexpr float kNone = std::numeric_limits<float>::infinity();

std::string Ray(const TVector3f& p, const TVector3f& d) {
  return "from " + std::to_string(p.X) + " " + std::to_string(p.Y) + " " + std::to_string(p.Z) + " along " +
         std::to_string(d.X) + " " + std::to_string(d.Y) + " " + std::to_string(d.Z);
}

// Nine digits tell every single-precision value apart.
std::string Exact(const TVector3f& v) {
  char text[96];
  std::snprintf(text, sizeof text, "%.9g %.9g %.9g", double(v.X), double(v.Y), double(v.Z));
  return text;
}

// The tree's answer is the nearest crossing that the segment-facet test
// accepts over all facets, to the bit. Returns whether the ray hit.
bool ExpectNearestCrossing(const TFacetRayTree& tree, TSysModel& m, const TVector3f& p, const TVector3f& d,
                           const std::string& what, TSysFacet*& f, TVector3f& x) {
  const TVector3f end = VectorAdd3f(p, VectorScale3f(d, 1000000));
  const float got = tree.IntersectSegment(p, d, f, x);
  const double brute = searchfix::BruteCrossing(m, p, end, p);
  if (std::isinf(brute)) {
    EXPECT_EQ(got, kNone) << what << " " << Ray(p, d);
    EXPECT_EQ(f, nullptr) << what << " " << Ray(p, d);
    return false;
  }
  EXPECT_EQ(got, float(std::sqrt(brute))) << what << " " << Ray(p, d);
  TVector3d crossing;
  if (!f || SegmentFacetIntersection(p, end, f, 1e-5, crossing) != 1) {
    ADD_FAILURE() << what << " " << Ray(p, d) << ": the answered facet is not crossed";
    return true;
  }
  EXPECT_EQ(Exact(Vector3dTo3f(crossing)), Exact(x)) << what << " " << Ray(p, d);
  return true;
}

// And it is the cube's: the same distance to the bit, the same point and the
// same facet (where two facets cross at exactly the same distance, the
// cube's walk order picks one; the tree may pick the other).
bool ExpectAsCube(const TFacetRayTree& tree, TFacetSearchCubeAbstract& cube, TSysModel& m, const TVector3f& p,
                  const TVector3f& d, const std::string& what) {
  TSysFacet *ft = nullptr, *fc = nullptr;
  TVector3f xt{}, xc{};
  const bool hit = ExpectNearestCrossing(tree, m, p, d, what, ft, xt);
  const float want = cube.IntersectSegment(p, d, fc, xc);
  EXPECT_EQ(tree.IntersectSegment(p, d, ft, xt), want) << what << " " << Ray(p, d);
  if (!hit) return false;
  if (ft != fc) {
    TVector3d x;
    EXPECT_EQ(SegmentFacetIntersection(p, VectorAdd3f(p, VectorScale3f(d, 1000000)), fc, 1e-5, x), 1)
        << what << " " << Ray(p, d);
  }
  EXPECT_EQ(Exact(xt), Exact(xc)) << what << " " << Ray(p, d);
  return true;
}

TEST(FacetRayTree, AnswersAsTheCubeOnAClosedSolid) {
  solidfix::TSolid s;
  solidfix::MakeLPrism(s);
  TSysModel& m = s.Model;
  const TFacetRayTree tree(m.Facets);
  ASSERT_EQ(tree.FacetCount(), m.Facets.Count);
  TFacetSearchCubeAbstract& cube = *m.Facets.GetSearchCube();
  auto dir = [&](double x, double y, double z) {
    return VectorNormalize3f(VectorSub3f(s.World(x, y, z), s.World(0, 0, 0)));
  };
  // In the prism's own units (scale 10): the L of (0,0) (4,0) (4,2) (2,2)
  // (2,4) (0,4), z from 0 to 2.
  const struct {
    TVector3f P, D;
    bool Hits;
    const char* What;
  } cases[] = {
      {s.World(1.3, 0.6, 3), dir(0, 0, -1), true, "down onto the top"},
      {s.World(1.3, 0.6, 3), dir(0, 0, 1), false, "up, away from the top"},
      {s.World(1.3, 0.6, 1), dir(0, 0, 1), true, "from inside, up"},
      {s.World(1.3, 0.6, 1), dir(1, 0.3, 0.2), true, "from inside, sideways"},
      {s.World(3, 3, 1), dir(-1, 0, 0), true, "from the L's notch into the face x = 2"},
      {s.World(3, 3, 1), dir(1, 1, 0), false, "from the notch, outward"},
      {s.World(5, 1, -1), dir(-1, 0, 1), true, "onto the bottom edge x = 4, z = 0"},
      {s.World(5, 5, 3), dir(-1, -1, -1), true, "into the reflex corner (2, 2, 0)"},
      {s.World(6, 3, 1), dir(-1, 1, 0), false, "past the notch"},
      {s.World(5, 4, 4), dir(-1, -1, -1), true, "across the top's edge y = 2"},
      {s.World(6, 4, 4), dir(-2, -2, -2), true, "through the convex corner (4, 2, 2)"},
      {s.World(4, 2, 4), dir(0, 0, -1), true, "down the vertical edge at (4, 2)"},
      {s.World(2, 2, 4), dir(0, 0, -1), true, "down the reflex edge at (2, 2)"},
      {s.World(-1, 0, 2), dir(1, 0, 0), true, "along the top edge y = 0, z = 2"},
      {s.World(-1, 1, 2), dir(1, 0, 0), true, "in the top's plane across it"},
      {s.World(-1, 1, 2.5), dir(1, 0, 0), false, "parallel above the top"},
      {s.World(-0.1, -0.1, 2.1), dir(-1, -1, 1), false, "from beside a corner outward"},
      {s.World(1, 1, 2), dir(0, 0, -1), true, "from the top's surface, inward"},
      {s.World(1, 1, 2), dir(0, 0, 1), false, "from the top's surface, outward"},
      {s.World(2, 1, 1), dir(0.3, -0.7, 0.1), true, "from inside toward the bottom wall"},
      {s.World(-3, -3, -3), dir(1, 1, 1), true, "from far outside along the diagonal"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpectAsCube(tree, cube, m, c.P, c.D, c.What), c.Hits) << c.What;

  // Random rays from inside and outside, and rays from one corner to
  // another (through vertices and along edges and diagonals).
  std::mt19937 rng(7);
  std::normal_distribution<float> g(0, 1);
  int hits = 0;
  for (const TVector3f& p : solidfix::RandomQueries(s, 400, 3))
    hits += ExpectAsCube(tree, cube, m, p, VectorNormalize3f({g(rng), g(rng), g(rng)}), "random");
  EXPECT_GT(hits, 150);
  for (const TSysVertex* a : m.Vertices)
    for (const TSysVertex* b : m.Vertices)
      if (a != b) {
        const TVector3f d = VectorNormalize3f(VectorSub3f(b->Position(), a->Position()));
        ExpectAsCube(tree, cube, m, VectorSub3f(a->Position(), VectorScale3f(d, 5)), d, "corner to corner");
        ExpectAsCube(tree, cube, m, a->Position(), d, "from a corner");
      }
}

// Ties everywhere (rays along lattice lines over facets that meet at
// shared corners and edges) and stored normals that are not the facets' own,
// whose crossings can lie far from their triangles (beyond the cube's
// reach, which assumes a facet's own normal): every crossing the test
// accepts is found.
TEST(FacetRayTree, FindsTheNearestCrossingWithTiesAndSpoiledNormals) {
  TSysModel m;
  const std::vector<TVector3f> points = searchfix::MakeTieField(m);
  const TFacetRayTree tree(m.Facets);
  std::mt19937 rng(11);
  std::normal_distribution<float> g(0, 1);
  int hits = 0;
  for (const TVector3f& p : points) {
    const TVector3f dirs[] = {{0, 0, -1},
                              {0, 0, 1},
                              {1, 0, 0},
                              {0, -1, 0},
                              VectorNormalize3f({1, 1, -1}),
                              VectorNormalize3f({g(rng), g(rng), g(rng)})};
    for (const TVector3f& d : dirs) {
      TSysFacet* f = nullptr;
      TVector3f x;
      hits += ExpectNearestCrossing(tree, m, p, d, "tie field", f, x);
    }
  }
  EXPECT_GT(hits, 500);
}

// Facets the tree cannot box: a stored normal for which the test's weights
// do not bound the crossing (it then accepts a whole strip of the plane)
// and corners near the largest floats. Both are tested on every segment.
TEST(FacetRayTree, FacetsWithoutABoxAreStillCrossed) {
  TSysModel m;
  TSysFacet* strip = m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({2, 1, 0}), m.AddVertex({0, 2, 0}));
  strip->Normal = {2.5f, 1, 0.5f};
  TSysFacet* huge =
      m.AddFacet(m.AddVertex({-1e37f, -1e37f, 5}), m.AddVertex({1e37f, -1e37f, 5}), m.AddVertex({0, 1e37f, 5}));
  huge->Normal = {0, 0, 1};
  m.AddFacet(m.AddVertex({-1, -1, 3}), m.AddVertex({1, -1, 3}), m.AddVertex({0, 1, 3}));
  const TFacetRayTree tree(m.Facets);
  EXPECT_EQ(tree.FacetCount(), 3);
  std::mt19937 rng(5);
  std::normal_distribution<float> g(0, 1);
  std::uniform_real_distribution<float> u(-4, 8);
  int hits = 0;
  for (int i = 0; i < 300; ++i) {
    TSysFacet* f = nullptr;
    TVector3f x;
    hits += ExpectNearestCrossing(tree, m, {u(rng), u(rng), u(rng)}, VectorNormalize3f({g(rng), g(rng), g(rng)}),
                                  "odd facets", f, x);
  }
  EXPECT_GT(hits, 100);
}

TEST(FacetRayTree, NothingToCross) {
  TSysModel empty;
  TSysFacet* f = nullptr;
  TVector3f x;
  EXPECT_EQ(TFacetRayTree(empty.Facets).IntersectSegment({0, 0, 0}, {0, 0, 1}, f, x), kNone);
  EXPECT_EQ(f, nullptr);

  TSysModel m;
  m.AddFacet(m.AddVertex({-1, -1, 1}), m.AddVertex({1, -1, 1}), m.AddVertex({0, 1, 1}));
  TSysFacet* broken = m.AddFacet(m.AddVertex({-1, -1, 2}), m.AddVertex({1, -1, 2}), m.AddVertex({0, 1, 2}));
  broken->Vertex[2]->Z = std::numeric_limits<float>::quiet_NaN();
  const TFacetRayTree tree(m.Facets);
  EXPECT_EQ(tree.FacetCount(), 1) << "a facet with a corner that is no number is left out";
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    TVector3f P, D;
    float Want;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 1}, 1},       {{0, 0, 0}, {0, 0, 0}, kNone},   {{0, 0, 0}, {0, 0, -1}, kNone},
      {{nan, 0, 0}, {0, 0, 1}, kNone}, {{0, 0, 0}, {0, inf, 1}, kNone}, {{0, 0, 0}, {0, 0, nan}, kNone},
      {{0, 0, 3}, {0, 0, -1}, 2},
  };
  for (const auto& c : cases) {
    f = nullptr;
    EXPECT_EQ(tree.IntersectSegment(c.P, c.D, f, x), c.Want) << Ray(c.P, c.D);
    EXPECT_EQ(f != nullptr, c.Want != kNone) << Ray(c.P, c.D);
  }
}

}  // namespace
