#include "model/search/ijFacetSearchCubeUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "foundation/math/VectorExpect.h"
#include "model/search/SearchFixtures.h"
#include "model/search/puCubeSearchUtilUnit.h"
#include "model/search/puFacetSearchCubeUnit.h"

namespace {

using searchfix::TShape;

std::set<void*> AsSet(const TList& l) { return std::set<void*>(l.begin(), l.end()); }

// Every query of the cube against the list's own facet search cube on the
// same facets.
TEST(ijFacetSearchCube, AnswersAsTheFacetSearchCube) {
  std::mt19937 rng(21);
  std::normal_distribution<float> dir(0, 1);
  for (TShape shape : {TShape::ScanSphere, TShape::Random, TShape::Plane, TShape::OnePoint}) {
    SCOPED_TRACE(searchfix::ShapeName(shape));
    TSysModel m;
    searchfix::MakeMesh(m, shape, 2000, 22);
    searchfix::DropSlivers(m);
    TFacetSearchCube ref(m.Facets, 0, nullptr);
    TijFacetSearchCube cube(m.Facets, 0, nullptr, /*SelectedOnly=*/false);
    const std::vector<TVector3f> queries = searchfix::MakeQueries(searchfix::Positions(m.Vertices), 150, 23);
    TList a, b;
    int i = 0;
    for (const TVector3f& p : queries) {
      // Lines through a corner are crossings of either facet within the
      // tolerances, which the two cubes take differently: queries at
      // vertices (every fourth) test the closest point only.
      const bool atVertex = i++ % 4 == 2;
      TSysFacet *f, *g;
      TVector3f q, r;
      const float x = ref.FindClosest(p, f, q, 1e20f), y = cube.FindClosest(p, g, r, 1e20f);
      ASSERT_NE(g, nullptr);
      EXPECT_NEAR(std::fabs(x), std::fabs(y), 1e-5 * (1 + std::fabs(x)));
      EXPECT_NEAR(std::fabs(y), searchfix::BruteClosestFacet(m, p), 1e-5 * (1 + std::fabs(y)));

      const TVector3f d = VectorNormalize3f({dir(rng), dir(rng), dir(rng)});
      if (atVertex) continue;
      const float s1 = ref.IntersectSegment(p, d, f, q), s2 = cube.IntersectSegment(p, d, g, r);
      EXPECT_EQ(f == nullptr, g == nullptr);
      if (f) {
        EXPECT_NEAR(s1, s2, 1e-4);
        // A non-unit direction answers the ray parameter.
        EXPECT_NEAR(cube.IntersectSegment(p, VectorScale3f(d, 4), g, r), s2 / 4, 1e-4);
      }
      const float l1 = ref.IntersectLine(p, d, -3, 5, f, q), l2 = cube.IntersectLine(p, d, -3, 5, g, r);
      EXPECT_EQ(f == nullptr, g == nullptr);
      EXPECT_NEAR(l1, f ? l2 : 1e10f, 1e-4) << "none: 1e10 there, 1e20 here";
      if (!f) {
        EXPECT_EQ(l2, 1e20f);
      }
      const TVector3f ref3{p.X + 1, p.Y, p.Z};
      const float n1 = ref.IntersectLineNearest(ref3, p, d, -3, 5, f, q),
                  n2 = cube.IntersectLineNearest(ref3, p, d, -3, 5, g, r);
      EXPECT_NEAR(n1, f ? n2 : 1e10f, 1e-4);
      if (!f) {
        EXPECT_EQ(n2, std::numeric_limits<float>::infinity());
      }

      a.SetCount(0);
      b.SetCount(0);
      ref.CollectAlongLine(p, d, -3, 5, a, /*ExactOnly=*/true);
      cube.CollectAlongLine(p, d, -3, 5, b, /*ExactOnly=*/false);
      EXPECT_EQ(AsSet(a), AsSet(b)) << "only crossed facets, also without ExactOnly";
      a.SetCount(0);
      b.SetCount(0);
      ref.FindInRadius(p, a, 2.5f, /*AllCorners=*/false);
      const int32_t found = cube.FindInRadius(p, b, 2.5f, /*AllCorners=*/false);
      EXPECT_EQ(found, b.Count());
      EXPECT_EQ(AsSet(a), AsSet(b));
    }
    EXPECT_EQ(cube.QueryMode, 0);
  }
}

// The closest record as a plain walk: the occupied cells within Radius
// sorted by their distance, every record of each measured once in the
// cell's order, until the best lies nearer than the next cell.
TSysFacet* PlainClosest(TijFacetSearchCube& cube, const TVector3f& P, double Radius) {
  if (!cube.HasCells()) return nullptr;
  cube.QueryPoint = Vector3fTo3d(P);
  cube.BestSqrDist = 1.7e308;
  cube.BestRecord = nullptr;
  cube.QueryMode = 2;
  const float s = cube.InvCellSize;
  const double p[3] = {s == 1 ? P.X : P.X * s, s == 1 ? P.Y : P.Y * s, s == 1 ? P.Z : P.Z * s};
  struct TNear {
    double SqrDist;
    int32_t I, J, K;
  };
  std::vector<TNear> cells;
  ForEachCellInRadius(*cube.CellBox, p, Radius * s, [&](int32_t i, int32_t j, int32_t k) {
    if (cube.CellFirstItem(i, j, k)) cells.push_back({CellBoxSqrDistance(p, i, j, k), i, j, k});
  });
  std::sort(cells.begin(), cells.end(), [](const TNear& a, const TNear& b) { return a.SqrDist < b.SqrDist; });
  TList none;
  for (const TNear& c : cells) {
    if (cube.BestRecord && c.SqrDist >= cube.BestSqrDist * double(s) * s) break;
    cube.CollectCell(c.I, c.J, c.K, none);
  }
  cube.QueryMode = 0;
  cube.UnmarkList(none);
  return cube.BestRecord ? cube.BestRecord->Facet : nullptr;
}

// The closest-point search passes over records by their bounds; it must
// answer what measuring every record answers: the same facet on every tie,
// the same distance and point, also where stored normals are spoiled and
// after removals and insertions.
TEST(ijFacetSearchCube, ClosestEqualsThePlainWalk) {
  TSysModel m;
  const std::vector<TVector3f> queries = searchfix::MakeTieField(m);
  int ties = 0;
  for (const TVector3f& p : queries) ties += searchfix::TiedFacets(m, p) > 1;
  EXPECT_GT(ties, 200) << "queries where facets tie";
  for (float cellSize : {1.0f, 0.5f, 0.0f}) {
    SCOPED_TRACE(cellSize);
    TijFacetSearchCube cube(m.Facets, cellSize, nullptr, /*SelectedOnly=*/false);
    auto check = [&] {
      for (const TVector3f& p : queries) {
        for (float limit : {1e20f, 0.75f}) {
          TSysFacet* f;
          TVector3f q, r;
          const float d = cube.FindClosest(p, f, q, limit);
          const float e = cube.EstimateDistance(p, limit);
          TSysFacet* g = e > 0 ? PlainClosest(cube, p, e) : nullptr;
          ASSERT_EQ(f, g) << p.X << " " << p.Y << " " << p.Z << " within " << limit;
          if (g) {
            EXPECT_EQ(d, PointFacetDistance(p, g, r));
            EXPECT_TRUE(Near3(q, r, 0));
          }
        }
        TSysFacet* f;
        TVector3f q;
        cube.FindClosestInRadius(p, f, q, 1.2f);
        ASSERT_EQ(f, PlainClosest(cube, p, 1.2)) << p.X << " " << p.Y << " " << p.Z;
      }
    };
    check();
    searchfix::RemoveAndReinsert(m, cube);
    check();
  }
}

// Each cell's items in the order a query meets them, for every cell.
std::vector<std::vector<void*>> CellContents(TSearchCube3D& cube) {
  std::vector<std::vector<void*>> cells;
  const TpuBoundBox3i& b = *cube.CellBox;
  TList list;
  for (int32_t i = b.MinX; i <= b.MaxX; ++i)
    for (int32_t j = b.MinY; j <= b.MaxY; ++j)
      for (int32_t k = b.MinZ; k <= b.MaxZ; ++k) {
        list.SetCount(0);
        cube.CollectCell(i, j, k, list);
        cube.UnmarkList(list);
        cells.emplace_back(list.begin(), list.end());
      }
  return cells;
}

// Built in one pass, both facet cubes hold in every cell what inserting the
// facets one by one enters, in the same order, so ties resolve alike.
TEST(ijFacetSearchCube, BuiltCellsEqualInsertedOnes) {
  TSysModel m;
  searchfix::MakeMesh(m, TShape::ScanSphere, 3000, 31);
  TpuBoundBox3f box(-12, 12, -12, 12, -12, 12);
  TSysFacetList none;
  for (float cellSize : {0.6f, 2.5f}) {
    SCOPED_TRACE(cellSize);
    TijFacetSearchCube built(m.Facets, cellSize, &box, /*SelectedOnly=*/false);
    TijFacetSearchCube inserted(none, cellSize, &box, /*SelectedOnly=*/false);
    for (TSysFacet* f : m.Facets) inserted.Insert(f);
    EXPECT_EQ(built.RefCount(), inserted.RefCount());
    EXPECT_GT(built.RefCount(), m.Facets.Count);
    EXPECT_EQ(CellContents(built), CellContents(inserted));

    TFacetSearchCube plain(m.Facets, cellSize, &box);
    TFacetSearchCube plainInserted(none, cellSize, &box);
    for (TSysFacet* f : m.Facets) plainInserted.Insert(f);
    EXPECT_EQ(plain.RefCount(), plainInserted.RefCount());
    EXPECT_EQ(CellContents(plain), CellContents(plainInserted));

    // The keys went in with their items: every closest point agrees.
    for (const TVector3f& p : searchfix::MakeQueries(searchfix::Positions(m.Vertices), 60, 32)) {
      TSysFacet *f, *g;
      TVector3f q, r;
      EXPECT_EQ(built.FindClosest(p, f, q, 1e20f), inserted.FindClosest(p, g, r, 1e20f));
      EXPECT_EQ(f, g);
      EXPECT_EQ(plain.FindClosest(p, f, q, 1e20f), plainInserted.FindClosest(p, g, r, 1e20f));
      EXPECT_EQ(f, g);
    }
  }
}

TEST(ijFacetSearchCube, SmallCases) {
  TSysModel m;
  // An obtuse corner at (5, 1): beside it, outside both its edges, the
  // nearest point lies on an edge, not on that corner; a second facet lies
  // between the two distances.
  TSysFacet* obtuse = m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({5, 1, 0}), m.AddVertex({10, 0, 0}));
  TSysFacet* other =
      m.AddFacet(m.AddVertex({2.9f, 2.9f, 2.5f}), m.AddVertex({3.1f, 2.9f, 2.5f}), m.AddVertex({3, 3.1f, 2.5f}));
  TijFacetSearchCube cube(m.Facets, 1, nullptr, /*SelectedOnly=*/false);
  TSysFacet* f;
  TVector3f q;
  EXPECT_NEAR(std::fabs(cube.FindClosest({3, 3, 0}, f, q, 1e20f)), 12 / std::sqrt(26.0), 1e-5);
  EXPECT_EQ(f, obtuse);
  EXPECT_NEAR(std::fabs(cube.FindClosestInRadius({3, 3, 2}, f, q, 1)), 0.5, 1e-5);
  EXPECT_EQ(f, other);

  // A corner at exactly the radius fails the all-corners test.
  TList list;
  EXPECT_EQ(cube.FindInRadius({5, 1, -10}, list, 10, true), 0);
  EXPECT_EQ(cube.FindInRadius({5, 0.4f, 0}, list, 5.1f, true), 2);
  EXPECT_EQ(AsSet(list), (std::set<void*>{obtuse, other}));

  // Nothing within MaxDist: nil and 1e20.
  EXPECT_EQ(cube.FindClosest({5, 0, 40}, f, q, 3), 1e20f);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(cube.EstimateDistance({5, 0, 40}, 3), -1);

  TSysModel none;
  TijFacetSearchCube empty(none.Facets, 0, nullptr, /*SelectedOnly=*/false);
  EXPECT_EQ(empty.FindClosest({0, 0, 0}, f, q, 1e20f), 1e20f);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(empty.IntersectSegment({0, 0, 0}, {0, 0, 1}, f, q), std::numeric_limits<float>::infinity());
  EXPECT_EQ(empty.FindInRadius({0, 0, 0}, list, 5, false), 2) << "the list keeps what it held";
}

TEST(ijFacetSearchCube, SelectedOnly) {
  TSysModel m;
  searchfix::MakeMesh(m, TShape::Plane, 800, 24);
  int n = 0;
  for (TSysFacet* f : m.Facets) f->Flags = n++ % 3 == 0 ? 1 : 0;
  TijFacetSearchCube cube(m.Facets, 0, nullptr, /*SelectedOnly=*/true);
  EXPECT_EQ(cube.RecordCount(), (m.Facets.Count + 2) / 3);
  TList list;
  cube.CollectAll(list);
  for (void* f : list) EXPECT_TRUE(static_cast<TSysFacet*>(f)->Flags & 1);
}

TEST(ijFacetSearchCube, RecordArraysGrowWithoutMoving) {
  TSysModel small, large;
  searchfix::MakeMesh(small, TShape::Random, 400, 25);
  searchfix::MakeMesh(large, TShape::Random, 10000, 26);
  const TpuBoundBox3f room(-20, 25, -20, 25, -20, 25);
  TijFacetSearchCube a(small.Facets, 0, &room, /*SelectedOnly=*/false);
  TijFacetSearchCube b(large.Facets, 0, nullptr, /*SelectedOnly=*/false);
  EXPECT_EQ(a.Arrays[0].size(), 1000u);
  EXPECT_EQ(b.Arrays[0].size(), 15000u);
  EXPECT_TRUE(b.Arrays[1].empty());

  // Fill the first array of the small cube and go beyond it.
  const TFacetRecord* first = &a.Arrays[0][0];
  std::vector<TSysFacet*> added;
  for (int i = 0; i < 700; ++i) {
    const int column = i % 30, row = i / 30;  // a grid 30 facets wide
    const float x = float(column) - 15, y = float(row) - 12;
    TSysFacet* f = small.Facets.AddEmpty();
    f->Vertex[0] = small.Vertices.Add({x, y, 20});
    f->Vertex[1] = small.Vertices.Add({x + 0.5f, y, 20});
    f->Vertex[2] = small.Vertices.Add({x, y + 0.5f, 20});
    f->Normal = {0, 0, 1};
    a.Insert(f);
    added.push_back(f);
  }
  EXPECT_EQ(a.CurrentArray, &a.Arrays[1]);
  EXPECT_EQ(a.Arrays[1].size(), 1500u);
  EXPECT_EQ(&a.Arrays[0][0], first) << "earlier records keep their addresses";
  EXPECT_EQ(a.RecordCount(), 1100);
  TSysFacet* f;
  TVector3f q;
  for (TSysFacet* g : {added.front(), added[350], added.back()}) {
    const TVector3f c{g->Vertex[0]->X + 0.1f, g->Vertex[0]->Y + 0.1f, 20.5f};
    EXPECT_NEAR(a.FindClosest(c, f, q, 5), 0.5f, 1e-5);
    EXPECT_EQ(f, g);
  }

  // Removal through the tree: the facet is no longer found; a facet that
  // was never entered changes nothing.
  TSysFacet* gone = added[350];
  const TVector3f c{gone->Vertex[0]->X + 0.1f, gone->Vertex[0]->Y + 0.1f, 20.5f};
  TSysFacet stranger;
  a.Remove(&stranger);
  EXPECT_EQ(a.FindClosest(c, f, q, 5), 0.5f);
  a.Remove(gone);
  ASSERT_NE(a.Tree, nullptr);
  EXPECT_EQ(a.Tree->Count, 1099);
  EXPECT_GT(a.FindClosest(c, f, q, 5), 0.5f);
  EXPECT_NE(f, gone);
  a.Remove(gone);
  EXPECT_EQ(a.Tree->Count, 1099);
  // Inserted after the tree exists: it gets a node, so it can go again.
  a.Insert(gone);
  EXPECT_EQ(a.Tree->Count, 1100);
  EXPECT_EQ(a.FindClosest(c, f, q, 5), 0.5f);
  a.Remove(gone);
  EXPECT_GT(a.FindClosest(c, f, q, 5), 0.5f);
}

TEST(ijFacetSearchCube, VisitStampsAreRenumberedBeforeTheyWrap) {
  TSysModel m;
  searchfix::MakeMesh(m, TShape::ScanSphere, 500, 27);
  TijFacetSearchCube cube(m.Facets, 0, nullptr, /*SelectedOnly=*/false);
  TSysFacet* f;
  TVector3f q;
  const TVector3f p = m.Vertices.First->Position();
  const float want = cube.FindClosest(p, f, q, 1e20f);
  cube.VisitStamp = std::numeric_limits<int32_t>::max() - 3;
  TList list;
  for (int i = 0; i < 8; ++i) {
    ASSERT_GT(cube.VisitStamp, 0);
    EXPECT_EQ(cube.FindClosest(p, f, q, 1e20f), want);
    list.SetCount(0);
    EXPECT_GT(cube.FindInRadius(p, list, 3, false), 0) << "records never look visited";
  }
  EXPECT_LT(cube.VisitStamp, 100);
}

}  // namespace
