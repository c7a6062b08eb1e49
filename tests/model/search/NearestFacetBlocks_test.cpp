/*
 * Checks a nearest-facet search against a plain scan over all facets of the same mesh. Both sides
 * must give the same facets in the same order, and the squared distance must match exactly, with
 * no tolerance. Query points are gathered first, the search structure is built once over the
 * finished mesh, and each point is then asked at a wide and a narrow reach. A second test covers
 * queries that find nothing.
 */
#include "model/search/NearestFacetBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "bench/ImpressionShape.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

float Measure(const TVector3f& P, const TSysFacet* F) {
  return PointTriangleSqrDistance3f(P, F->Normal, F->Vertex[0]->Position(), std::numeric_limits<float>::max(),
                                    F->Vertex[1]->Position(), F->Vertex[2]->Position());
}

// Every facet of the least measure below Reach squared, in list order.
std::vector<TSysFacet*> BruteForce(TSysModel& M, const TVector3f& P, float Reach) {
  std::vector<TSysFacet*> ties;
  double best = double(Reach) * Reach;
  for (TSysFacet* f : M.Facets) {
    // Widening a float to double is exact, so the == below holds just when two float measures are
    // equal.
    const double d = Measure(P, f);
    if (d < best) best = d, ties.clear();
    // The second condition keeps out a facet at exactly Reach, which equals the starting best.
    // With Reach 2 and measures 4, 3, 3, 1, 1 the 4 is skipped, the 3s are dropped at the first 1,
    // and the last two facets remain.
    if (d == best && d < double(Reach) * Reach) ties.push_back(f);
  }
  return ties;
}

}  // namespace

TEST(NearestFacetBlocks, AnswersEveryFacetOfTheLeastMeasure) {
  // An open cup, one facet of it with a normal a third too short (its plane
  // distance undercuts any box) and one with a normal off its plane.
  TSysModel m;
  benchscan::MakeImpression(m, 30, 36, true);
  int k = 0;
  std::vector<TVector3f> points;
  for (TSysFacet* f : m.Facets) {
    if (k == 500 || k == 900) {
      const TVector3f c = VectorScale3f(
          VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
          1.0f / 3);
      // Taken before the normal is changed below, so the points lie straight above and below the
      // facet's centre.
      for (float r : {0.3f, -0.2f}) points.push_back(VectorAdd3f(c, VectorScale3f(f->Normal, r)));
      f->Normal = k == 500 ? VectorScale3f(f->Normal, 0.7f) : VectorNormalize3f(VectorAdd3f(f->Normal, {0.5f, 0, 0}));
    }
    ++k;
  }
  // FacetsOf needs these links; they are freed at the end of the test.
  m.BuildVertexFacetLinks(true);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-22, 22);
  for (int i = 0; i < 60; ++i) points.push_back({u(rng), u(rng) / 2, u(rng) / 2});
  // Off the surface along vertex normals, as the distance field places its
  // points: convex corners there have all their facets equally near.
  int n = 0;
  for (TSysVertex* v : m.Vertices)
    if (n++ % 25 == 0) {
      TVector3f normal{0, 0, 0};
      for (const TSysFacet* f : FacetsOf(v)) normal = VectorAdd3f(normal, f->Normal);
      normal = VectorNormalize3f(normal);
      for (float r : {3.0f, -1.5f, 0.01f}) points.push_back(VectorAdd3f(v->Position(), VectorScale3f(normal, r)));
    }
  for (const TSysFacet* f : {m.Facets.First, m.Facets.Last})
    points.push_back(VectorAdd3f(f->Vertex[0]->Position(), VectorScale3f(f->Normal, 0.2f)));
  // Built after the normals are altered, so both sides measure the same mesh.
  TNearestFacetBlocks blocks(m);
  std::vector<TSysFacet*> found;
  int tied = 0;
  for (const float reach : {40.0f, 2.0f}) {
    for (const TVector3f& p : points) {
      const std::vector<TSysFacet*> expected = BruteForce(m, p, reach);
      const float d = blocks.FindNearest(p, reach, found);
      ASSERT_EQ(found, expected) << p.X << " " << p.Y << " " << p.Z << " reach " << reach;
      if (expected.empty())
        EXPECT_EQ(d, reach * reach);
      else
        EXPECT_EQ(d, Measure(p, expected[0]));
      tied += found.size() > 1;
    }
  }
  EXPECT_GT(tied, 10) << "the points off convex corners tie";
  m.FreeVertexFacetLinks();
}

TEST(NearestFacetBlocks, NothingInReachOrNoFacets) {
  TSysModel m;
  benchscan::MakeImpression(m, 10, 12);
  TNearestFacetBlocks blocks(m);
  // Starts filled, so the empty check below proves that a query without a hit clears old results.
  std::vector<TSysFacet*> found{m.Facets.First};
  EXPECT_EQ(blocks.FindNearest({100, 0, 0}, 5, found), 25.0f);
  EXPECT_TRUE(found.empty());
  TSysModel empty;
  TNearestFacetBlocks none(empty);
  EXPECT_EQ(none.FindNearest({0, 0, 0}, 1, found), 1.0f);
  EXPECT_TRUE(found.empty());
}
