/*
 * Checks the vertex search grid by comparing its answers with plain loops over all vertices, and a
 * grid kept in bricks with a dense one. Each test fills a vertex list, builds one or more cubes
 * over it and then runs closest, radius or box queries. Cubes built directly on a list have to be
 * told of later changes by hand, while the one a list makes for itself follows them. Random input
 * comes from fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "model/search/SearchFixtures.h"
#include "model/search/puVertexSearchCubeUnit.h"

namespace {

using searchfix::TShape;

// Repeated positions become separate vertices, which the shapes with coincident points depend on.
void Fill(TSysVertexList& list, const std::vector<TVector3f>& points) {
  for (const TVector3f& p : points) list.Add(p);
}

TEST(VertexSearchCube, CellSizeRules) {
  struct Case {
    int count;
    // The vertices are spread evenly from 0 to this length along X, which makes it the longest
    // side of the box: 300 / 30 cells gives the automatic size of 10.
    float side, given, want;
  } cases[] = {
      {19, 10, 0.5f, 1},     // small lists always get cells of 1
      {20, 10, 0.5f, 0.5f},  // from 20 on the given size holds
      {1000, 300, 0, 10},    // automatic: 30 cells along the longest side
      {20, 10, -3, 1},       // a negative size reaches the grid, which makes it 1
  };
  for (const Case& c : cases) {
    TSysVertexList list;
    for (int i = 0; i < c.count; ++i) list.Add({c.side * i / (c.count - 1), 0.1f * (i % 3), 0});
    TVertexSearchCube cube(list, c.given, nullptr);
    EXPECT_NEAR(cube.GetCellSize(), c.want, 1e-4) << c.count << " vertices, size " << c.given;
    TList all;
    // Whatever cell size comes out, no vertex may be lost while the grid is built.
    cube.CollectAll(all);
    EXPECT_EQ(all.Count(), c.count);
  }
  // The automatic cut grows with the logarithm of the count beyond ~5800.
  TSysVertexList many;
  for (int i = 0; i < 20000; ++i) many.Add({0.01f * i, 0, 0});
  TVertexSearchCube big(many, 0, nullptr);
  // ln 20000 is about 9.90, so the cut is 15 * 9.90 - 100 = 48.6 cells and the cell size about
  // 4.12. The formula reaches 30 at about 5800 vertices, so it joins the fixed cut without a jump.
  EXPECT_NEAR(big.GetCellSize(), 199.99f / (15 * std::log(20000.0) - 100), 1e-3);
}

TEST(VertexSearchCube, ClosestVertexAnswers) {
  TSysVertexList list;
  Fill(list, searchfix::MakePoints(TShape::Random, 200, 1));
  TVertexSearchCube cube(list, 0, nullptr);
  TSysVertex* v = list.First->Next->Next;
  TSysVertex* got = nullptr;
  // Asking at a vertex's own position must give exactly 0, with no rounding.
  EXPECT_EQ(cube.FindClosest(v->Position(), got, 1e20f), 0);
  EXPECT_EQ(got, v);
  // MaxDist does not limit the answer, however small.
  const TVector3f far{40, -35, 20};
  float brute = 1e30f;
  for (const TVector3f& p : searchfix::Positions(list)) brute = std::min(brute, VectorDistance3f(far, p));
  // A limit of 0 still returns the true nearest vertex, so a caller that needs a limit must
  // compare the distance itself.
  EXPECT_FLOAT_EQ(cube.FindClosest(far, got, 0), brute);
  const float d = cube.FindClosest({0.1f, 0.2f, 0.3f}, got, 0);
  EXPECT_FLOAT_EQ(d, VectorDistance3f({0.1f, 0.2f, 0.3f}, got->Position()));

  TSysVertexList empty;
  TVertexSearchCube none(empty, 0, nullptr);
  // Caught by hand because the text is compared too: an empty cube and a failed search throw the
  // same type and differ in the message alone.
  try {
    none.FindClosest({0, 0, 0}, got, 1);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Failed to find closest point in vertex search cube - cube is empty");
  }
  // The pointer held a vertex from the query before, so it is cleared even though the call throws.
  EXPECT_EQ(got, nullptr);
  try {
    // Every comparison with NaN is false, so no vertex can become the nearest, although the cube
    // is full.
    cube.FindClosest({std::nanf(""), 0, 0}, got, 1);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Failed to find closest point in vertex search cube - ve = NIL");
  }
}

// Closest vertex and radius queries against brute force on every shape.
TEST(VertexSearchCube, AgreesWithBruteForce) {
  for (TShape shape : {TShape::Random, TShape::ScanSphere, TShape::Plane, TShape::OnePoint, TShape::Duplicates}) {
    // 0 lets the cube choose its cell size, and 0.37 forces one that does not depend on the shape.
    for (float cellSize : {0.0f, 0.37f}) {
      SCOPED_TRACE(std::string(searchfix::ShapeName(shape)) + ", cell size " + std::to_string(cellSize));
      const std::vector<TVector3f> points = searchfix::MakePoints(shape, 1500, 5);
      TSysVertexList list;
      Fill(list, points);
      TVertexSearchCube cube(list, cellSize, nullptr);
      const std::vector<TVector3f> queries = searchfix::MakeQueries(points, 200, 9);
      for (const TVector3f& q : queries) {
        double best = 1e300;
        for (const TVector3f& p : points) best = std::min(best, searchfix::SqrDist(q, p));
        TSysVertex* v = nullptr;
        const float d = cube.FindClosest(q, v, 0.5f);
        ASSERT_NE(v, nullptr);
        EXPECT_FLOAT_EQ(d, float(std::sqrt(best)));
        // Compares the squared distance and not the vertex, because with coincident points several
        // vertices are equally near and any of them is a right answer.
        EXPECT_EQ(searchfix::SqrDist(q, v->Position()), best);

        // A little more than the nearest distance, so that something is found, but at most 4 to
        // keep far queries small. A nearest distance of 2 gives 3.2, while 3 would give 4.7 and is
        // cut to 4, and beyond 4 the right answer is an empty list.
        const float radius = std::min(float(std::sqrt(best)) * 1.5f + 0.2f, 4.0f);
        TList found;
        const int32_t count = cube.FindInRadius(q, found, radius);
        EXPECT_EQ(count, found.Count());
        std::set<void*> got(found.begin(), found.end());
        // A set drops repeats, so equal sizes prove that no vertex was listed twice.
        EXPECT_EQ(got.size(), size_t(found.Count()));
        std::set<void*> want;
        for (TSysVertex* w = list.First; w; w = list.NextOf(w))
          if (searchfix::SqrDist(q, w->Position()) <= double(radius) * radius) want.insert(w);
        EXPECT_EQ(got, want);
      }
      // Flags belong to the vertices and outlast a query, so none may keep the mark once the
      // searches are done.
      for (TSysVertex* w = list.First; w; w = list.NextOf(w)) ASSERT_EQ(w->Flags & vfSearchCubeMark, 0u);
    }
  }
}

TEST(VertexSearchCube, RadiusFiltersTheWholeList) {
  TSysVertexList list;
  TSysVertex* edge = list.Add({3, 0, 0});
  for (int i = 0; i < 30; ++i) list.Add({0.5f * i, 7, 0});
  TVertexSearchCube cube(list, 1, nullptr);
  TList found;
  TSysVertex* before = list.Last;  // a far vertex the caller listed already
  found.Add(before);
  // The vertex entered beforehand lies beyond radius 3 and is thrown out as well, which leaves a
  // count of 1. A caller who wants to keep earlier finds must pass a separate list.
  EXPECT_EQ(cube.FindInRadius({0, 0, 0}, found, 3), 1);
  EXPECT_EQ(found.First(), edge) << "a vertex at exactly the radius stays";
}

TEST(VertexSearchCube, NearestNeighbourStatistics) {
  TSysVertexList list;
  const std::vector<TVector3f> points = searchfix::MakePoints(TShape::Random, 500, 13);
  Fill(list, points);
  list.Add(points[7]);  // a coincident pair
  TVertexSearchCube cube(list, 0, nullptr);
  // -1 stands for not computed, since a real distance cannot be negative.
  EXPECT_EQ(cube.MeanNearestDistance(), -1);
  cube.ComputeNearestStatistics(list);
  double mn = 1e9, mx = 0, mean = 0;
  const std::vector<TVector3f> all = searchfix::Positions(list);
  for (size_t i = 0; i < all.size(); ++i) {
    // Each vertex is skipped by its index and not by its position. The coincident pair therefore
    // finds each other at distance 0, which is the minimum expected below.
    double best = 1e300;
    for (size_t j = 0; j < all.size(); ++j)
      if (j != i) best = std::min(best, searchfix::SqrDist(all[i], all[j]));
    best = std::sqrt(best);
    mn = std::min(mn, best);
    mx = std::max(mx, best);
    mean += best;
  }
  EXPECT_EQ(cube.MinNearestDistance(), 0);
  EXPECT_FLOAT_EQ(cube.MaxNearestDistance(), float(mx));
  EXPECT_NEAR(cube.MeanNearestDistance(), mean / all.size(), 1e-5);
  (void)mn;
  TList everything;
  cube.CollectAll(everything);
  EXPECT_EQ(everything.Count(), list.Count) << "every vertex is back in the grid";
  // Any change of the contents invalidates them.
  cube.Insert(list.Add({0, 0, 0}));
  // A new vertex can change the nearest distance of others, so the old figures are dropped until
  // they are computed again.
  EXPECT_EQ(cube.MinNearestDistance(), -1);
  EXPECT_EQ(cube.MaxNearestDistance(), -1);

  TSysVertexList one;
  one.Add({1, 2, 3});
  TVertexSearchCube single(one, 0, nullptr);
  single.ComputeNearestStatistics(one);
  // A single vertex has no neighbour, so the mean stays at -1 even after the computation.
  EXPECT_EQ(single.MeanNearestDistance(), -1);
}

// The list builds its cube on demand and keeps it current.
TEST(VertexSearchCube, OwnedByTheVertexList) {
  TSysModel model;
  for (const TVector3f& p : searchfix::MakePoints(TShape::Random, 100, 21)) model.AddVertex(p);
  TVertexSearchCubeAbstract* cube = model.Vertices.GetSearchCube();
  ASSERT_NE(cube, nullptr);
  // The second call must return the same cube, not build another.
  EXPECT_EQ(model.Vertices.GetSearchCube(), cube);
  // Added after the cube was built and without a call to Insert, yet the query below finds it at
  // distance 0.
  TSysVertex* added = model.AddVertex({0.5f, 0.5f, 0.5f});
  TSysVertex* got;
  EXPECT_EQ(cube->FindClosest({0.5f, 0.5f, 0.5f}, got, 1), 0);
  EXPECT_EQ(got, added);
  model.Vertices.Delete(added);
  // The deleted vertex must be gone from the cube as well, or the distance would still be 0 and
  // the answer a vertex that no longer exists.
  EXPECT_GT(cube->FindClosest({0.5f, 0.5f, 0.5f}, got, 1), 0);
  const TpuBoundBox3f box(-1, 1, -1, 1, -1, 1);
  // Asks for a cube with a given box and cell size. From here on it is read through the list again
  // and not through the earlier pointer.
  model.Vertices.CreateSearchCube(&box, 0.25f);
  EXPECT_FLOAT_EQ(model.Vertices.SearchCube->GetBoundBox()->MaxX, 1);
  EXPECT_FLOAT_EQ(model.Vertices.SearchCube->GetCellSize(), 0.25f);
}

}  // namespace

namespace {

// A fine grid over a box far larger than its points (a 300 mm scan at 0.4)
// keeps its cells in bricks, and answers every query as the dense grid over
// the points' own box does: the same vertices in the same order.
TEST(VertexSearchCube, BrickedGridAnswersAsTheDenseOne) {
  TSysVertexList list;
  Fill(list, searchfix::MakePoints(TShape::Random, 3000, 7));
  float minX, maxX, minY, maxY, minZ, maxZ;
  list.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  // The wide box has 300 / 0.4 = 750 cells along each side, about 422 million in all, far more
  // than the 3000 vertices could fill.
  const TpuBoundBox3f own(minX, maxX, minY, maxY, minZ, maxZ), wide(-150, 150, -150, 150, -150, 150);
  TVertexSearchCube dense(list, 0.4f, &own), bricked(list, 0.4f, &wide);
  ASSERT_FALSE(dense.IsBricked());
  ASSERT_TRUE(bricked.IsBricked());
  ASSERT_TRUE(bricked.Cells.empty());
  std::mt19937 rng(4);
  // Reaches 2 beyond the points on every side, so some queries lie partly or wholly outside the
  // dense grid.
  std::uniform_real_distribution<float> u(std::min({minX, minY, minZ}) - 2, std::max({maxX, maxY, maxZ}) + 2),
      r(0.1f, 3);
  // Order counts too: the same vertices in another sequence are a failure, since code that takes
  // the first match would then act differently on the two grids.
  auto same = [](const TList& a, const TList& b) {
    if (a.Count() != b.Count()) return false;
    for (int32_t i = 0; i < a.Count(); ++i)
      if (a.Get(i) != b.Get(i)) return false;
    return true;
  };
  for (int q = 0; q < 300; ++q) {
    const TVector3f p{u(rng), u(rng), u(rng)}, h{r(rng), r(rng), r(rng)};
    TList a, b;
    EXPECT_EQ(dense.CollectInBox(VectorSub3f(p, h), VectorAdd3f(p, h), a),
              bricked.CollectInBox(VectorSub3f(p, h), VectorAdd3f(p, h), b));
    ASSERT_TRUE(same(a, b)) << "box query " << q;
    a.Clear(), b.Clear();
    dense.CollectInRadius(p, a, h.X);
    bricked.CollectInRadius(p, b, h.X);
    ASSERT_TRUE(same(a, b)) << "radius query " << q;
    a.Clear(), b.Clear();
    dense.FindInRadius(p, a, h.Y);
    bricked.FindInRadius(p, b, h.Y);
    ASSERT_TRUE(same(a, b)) << "sphere query " << q;
    TSysVertex *va, *vb;
    EXPECT_EQ(dense.FindClosest(p, va, 1e20f), bricked.FindClosest(p, vb, 1e20f));
    // Of several equally near vertices both grids must choose the same one, so the pointers are
    // compared and not just the distances.
    ASSERT_EQ(va, vb) << "closest " << q;
  }
  // Entering and removing one at a time, and clearing.
  TSysVertex* v = list.First;
  // Both cubes must let go of the vertex before it moves, because RemovePoint is given the
  // position it was entered at.
  for (TVertexSearchCube* cube : {&dense, &bricked}) cube->RemovePoint(v->Position(), v);
  v->SetPosition({140, -140, 140});
  for (TVertexSearchCube* cube : {&dense, &bricked}) cube->Insert(v);
  TList a, b;
  dense.CollectAll(a);
  bricked.CollectInBox({139, -141, 139}, {141, -139, 141}, b);
  EXPECT_EQ(a.Count(), 2999);  // outside the dense grid's box
  ASSERT_EQ(b.Count(), 1);
  EXPECT_EQ(b.Get(0), v);
  bricked.ClearCells();
  b.Clear();
  // Clearing empties the cells, so the box that held the moved vertex now yields nothing and the
  // call returns false.
  EXPECT_FALSE(bricked.CollectInBox({130, -150, 130}, {150, -130, 150}, b));
  // A box that even bricks could not cover makes no grid.
  const TpuBoundBox3f huge(-1e6f, 1e6f, -1e6f, 1e6f, -1e6f, 1e6f);
  TVertexSearchCube none(list, 0.4f, &huge);
  EXPECT_FALSE(none.HasCells());
  b.Clear();
  EXPECT_FALSE(none.CollectAll(b));
}

// Far queries pass over empty space a block of cells at a time: the blocks
// must follow every removal and insertion, on a dense and a bricked grid.
TEST(VertexSearchCube, FarQueriesFollowRemovalsAndInsertions) {
  TSysVertexList list;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1, 1);
  // Kept so that this cluster can be removed vertex by vertex later, while the one around (40, 40,
  // 40) stays.
  std::vector<TSysVertex*> nearCluster;
  for (int n = 0; n < 400; ++n) nearCluster.push_back(list.Add({u(rng), u(rng), u(rng)}));
  for (int n = 0; n < 400; ++n) list.Add({40 + u(rng), 40 + u(rng), 40 + u(rng)});
  const TpuBoundBox3f wide(-150, 150, -150, 150, -150, 150);
  TVertexSearchCube dense(list, 0, nullptr), bricked(list, 0.4f, &wide);
  ASSERT_FALSE(dense.IsBricked());
  ASSERT_TRUE(bricked.IsBricked());
  // Reads the positions afresh at each call, so the expected distance follows every deletion and
  // insertion.
  auto brute = [&](const TVector3f& q) {
    double best = 1e300;
    for (const TVector3f& p : searchfix::Positions(list)) best = std::min(best, searchfix::SqrDist(q, p));
    return float(std::sqrt(best));
  };
  // Most of these lie well away from both clusters, so the search has to cross empty cells. The
  // last lies inside the wide box but far outside the dense one.
  const TVector3f queries[] = {{-20, -25, -30}, {15, 20, 10}, {41, 41, 60}, {-1, 30, 5}, {-140, 130, -120}};
  auto check = [&](const char* stage) {
    for (TVertexSearchCube* cube : {&dense, &bricked})
      for (const TVector3f& q : queries) {
        TSysVertex* v = nullptr;
        EXPECT_FLOAT_EQ(cube->FindClosest(q, v, 1e20f), brute(q))
            << stage << (cube->IsBricked() ? ", bricked" : ", dense") << " at " << q.X << " " << q.Y << " " << q.Z;
      }
  };
  check("built");
  // Emptying the cluster near the origin: its blocks must no longer count.
  for (TSysVertex* v : nearCluster) {
    // Both cubes drop the vertex before the list deletes it: they still need its position, and
    // afterwards the pointer must not be used.
    for (TVertexSearchCube* cube : {&dense, &bricked}) cube->RemovePoint(v->Position(), v);
    list.Delete(v);
  }
  check("emptied");
  // One vertex entered alone in empty space (inside both boxes) is found
  // from afar.
  TSysVertex* lone = list.Add({2, 3, 4});
  for (TVertexSearchCube* cube : {&dense, &bricked}) cube->Insert(lone);
  // From (-20, -25, -30) the lone vertex is about 49 away and the remaining cluster much farther.
  // If its block still counted as empty, the search would pass over it and return the cluster.
  check("lone vertex");
}

}  // namespace
