// The closest offset point solver: a flat plane takes one surface check, no
// iterations give no point, a right-angled valley gets the point at the
// offset from both of its walls, and two solvers run side by side on two
// threads with the results of one.

#include "meshops/ijClosestOffsetPointUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "OffsetFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/wySearchUnit.h"

namespace {

// A strip of the surface y = Slope |x| over x, z in -N..N (Slope 0: flat),
// normals upward; answers the vertex at the origin.
TSysVertex* MakeValley(TSysModel& m, int n, float slope) {
  std::vector<TSysVertex*> v;
  for (int i = -n; i <= n; ++i)
    for (int k = -n; k <= n; ++k) v.push_back(m.AddVertex({float(i), slope * std::fabs(float(i)), float(k)}));
  const int side = 2 * n + 1;
  auto at = [&](int i, int k) { return v[static_cast<size_t>(i * side + k)]; };
  for (int i = 0; i + 1 < side; ++i)
    for (int k = 0; k + 1 < side; ++k) {
      m.AddFacet(at(i, k), at(i, k + 1), at(i + 1, k + 1));
      m.AddFacet(at(i, k), at(i + 1, k + 1), at(i + 1, k));
    }
  m.RecalcNormals(nullptr, true, false);
  m.BuildVertexFacetLinks(true);
  return at(n, n);
}

}  // namespace

TEST(ijClosestOffsetPointUnit, AFlatPlaneTakesOneCheckAndNoIterationsGiveNoPoint) {
  TSysModel plane;
  TSysVertex* centre = MakeValley(plane, 3, 0);
  ASSERT_GT(FirstFacetOf(centre)->Normal.Y, 0.99f);
  TSearch3D search;
  ASSERT_EQ(search.BuildForFacets(plane, false, nullptr, 0, 100), 0);
  TijClosestOffsetPointSolver solver;
  TVector3f p{7, 7, 7};
  ASSERT_EQ(solver.Find(centre, search, p, 0.5f, 0.001f, 50), 0);
  EXPECT_EQ(solver.Iterations(), 1);
  EXPECT_NEAR(p.X, 0, 1e-6);
  EXPECT_NEAR(p.Y, 0.5, 1e-6);
  EXPECT_NEAR(p.Z, 0, 1e-6);

  p = {7, 7, 7};
  EXPECT_EQ(solver.Find(centre, search, p, 0.5f, 0.001f, 0), -1);
  EXPECT_EQ(solver.Iterations(), 0);
  EXPECT_EQ(p.X, 7);
  EXPECT_EQ(p.Y, 7);
}

TEST(ijClosestOffsetPointUnit, ARightAngledValleyGetsThePointAtTheOffsetFromBothWalls) {
  TSysModel valley;
  TSysVertex* bottom = MakeValley(valley, 4, 1);
  TSearch3D search;
  ASSERT_EQ(search.BuildForFacets(valley, false, nullptr, 0, 100), 0);
  // Along the normal the point would lie 0.71 from each wall; the point at
  // 1 from both is sqrt(2) above the bottom.
  TVector3f p;
  ASSERT_EQ(FindClosestOffsetPoint(bottom, search, p, 1.0f, 0.001f, 50), 0);
  EXPECT_NEAR(p.X, 0, 1e-3);
  EXPECT_NEAR(p.Y, std::sqrt(2.0f), 1e-3);
  // Along the valley every such point is as good; the one found is nearly
  // the nearest.
  EXPECT_NEAR(p.Z, 0, 0.02);
  offsetfix::TSurfaceDistance distance(valley);
  EXPECT_NEAR(distance(p), 1.0f, 0.0006f);
}

TEST(ijClosestOffsetPointUnit, SolversOnTwoThreadsGiveTheResultsOfOne) {
  TSysModel sphere;
  offsetfix::MakeSphere10(sphere, 2);
  // Dents make concave places where the solver has to iterate.
  int k = 0;
  for (TSysVertex* v : sphere.Vertices)
    if (++k % 7 == 0) v->SetPosition(VectorScale3f(v->Position(), 0.9f));
  sphere.RecalcNormals(nullptr, true, false);
  sphere.BuildVertexFacetLinks(true);
  std::vector<TSysVertex*> vertices;
  for (TSysVertex* v : sphere.Vertices) vertices.push_back(v);
  // Each thread has its search (a search keeps scratch space of its own)
  // and its solver; the model is only read.
  TSearch3D searches[3];
  for (TSearch3D& s : searches) ASSERT_EQ(s.BuildForFacets(sphere, false, nullptr, 0, 100), 0);
  auto solveAll = [&](TSearch3D& search, std::vector<TVector3f>& out, std::vector<int32_t>& results) {
    TijClosestOffsetPointSolver solver;
    for (TSysVertex* v : vertices) {
      TVector3f p{0, 0, 0};
      results.push_back(solver.Find(v, search, p, 1.0f, 0.001f, 50));
      out.push_back(p);
    }
  };
  std::vector<TVector3f> alone, a, b;
  std::vector<int32_t> rAlone, ra, rb;
  solveAll(searches[0], alone, rAlone);
  std::thread t1([&] { solveAll(searches[1], a, ra); });
  std::thread t2([&] { solveAll(searches[2], b, rb); });
  t1.join();
  t2.join();
  ASSERT_EQ(ra, rAlone);
  ASSERT_EQ(rb, rAlone);
  for (size_t i = 0; i < alone.size(); ++i) {
    EXPECT_EQ(a[i].X, alone[i].X);
    EXPECT_EQ(b[i].Y, alone[i].Y);
  }
  int solved = 0;
  for (int32_t r : rAlone) solved += r == 0 ? 1 : 0;
  EXPECT_GT(solved, static_cast<int>(vertices.size()) * 9 / 10);
}
