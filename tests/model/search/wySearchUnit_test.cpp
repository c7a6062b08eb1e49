#include "model/search/wySearchUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "model/search/SearchFixtures.h"
#include "model/search/SolidFixtures.h"
#include "model/search/puCubeSearch3DUnit.h"
#include "platform/Gauge.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using searchfix::TShape;

// A tetrahedron-free soup of Count facets spread evenly through a cube of
// side Side.
void FillCube(TSysModel& m, int count, float side) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0, side - 0.01f);
  for (int i = 0; i < count; ++i) {
    const TVector3f c{u(rng), u(rng), u(rng)};
    m.AddFacet(m.AddVertex(c), m.AddVertex({c.X + 0.01f, c.Y, c.Z}), m.AddVertex({c.X, c.Y + 0.01f, c.Z}));
  }
  m.AddVertex({0, 0, 0});
  m.AddVertex({side, side, side});
}

// The smallest point-triangle distance over all facets, by the routine the
// search measures with.
float BruteClosestFacet(TSysModel& m, const TVector3f& p) {
  float best = std::numeric_limits<float>::infinity();
  for (TSysFacet* f : m.Facets)
    best = std::min(best, PointTriangleSqrDistance3f(p, f->Normal, f->Vertex[0]->Position(), 1e30f,
                                                     f->Vertex[1]->Position(), f->Vertex[2]->Position()));
  return std::sqrt(best);
}

TEST(Search3D, GridSizing) {
  {
    TSysModel m;
    FillCube(m, 100000, 100);
    TSearch3D s;
    ASSERT_EQ(s.BuildForFacets(m, false, nullptr, 0, 100), 0);
    EXPECT_NEAR(s.CellSize, std::cbrt(1e6 / 2e6), 1e-4) << "capped at two million cells";
    EXPECT_EQ(s.SearchType, 1);
    EXPECT_GT(s.GetGridSizeX(), 120);
  }
  {
    // Flat in z: no volume, the smallest cell size.
    TSysModel m;
    searchfix::MakeMesh(m, TShape::Plane, 2000, 1);
    TSearch3D s;
    ASSERT_EQ(s.BuildForFacets(m, false, nullptr, 0, 100), 0);
    EXPECT_FLOAT_EQ(s.CellSize, 0.1f);
    TSearch3D v;
    ASSERT_EQ(v.BuildForVertices(m, false), 0);
    EXPECT_FLOAT_EQ(v.CellSize, 0.1f);
    EXPECT_EQ(v.SearchType, 2);
  }
  {
    // A point grid over a flat box, or for no points, gets a finite grid.
    TSearch3D s;
    EXPECT_EQ(s.InitPointGrid(1000, 0, 20, 0, 20, 3, 3), 0);
    EXPECT_FLOAT_EQ(s.CellSize, 0.1f);
    EXPECT_EQ(s.GetGridSizeZ(), 1);
    EXPECT_EQ(s.InitPointGrid(0, 0, 5, 0, 5, 0, 5), 0);
    EXPECT_FLOAT_EQ(s.CellSize, 5);
    EXPECT_EQ(s.InitPointGrid(1000, 0, 100, 0, 100, 0, 100), 0);
    EXPECT_FLOAT_EQ(s.CellSize, 10);
  }
  {
    // Points far apart (a stray point of a damaged scan file) get cells
    // wider than 10 rather than a grid too large to allocate.
    TSearch3D s;
    ASSERT_EQ(s.InitPointGrid(2000000, -1e30f, 1e30f, 0, 1e20f, 0, 5e9f), 0);
    EXPECT_LE(double(s.GetGridSizeX()) * s.GetGridSizeY() * s.GetGridSizeZ(), 8e6);
    TSearchPoint far{{1e30f, 0, 0}}, near{{0, 0, 0}};
    s.AddPoint(far.Position, &far);
    s.AddPoint(near.Position, &near);
    TList found;
    s.FindWithinRadius({0, 0, 0}, found, 1);
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(found.Get(0), &near);
    // A few points over a box a hundred metres wide took the whole
    // allowance of eight million cells, seconds to fill in a checked build.
    ASSERT_EQ(s.InitPointGrid(1050, 0, 1e5f, 0, 1e5f, 0, 1e5f), 0);
    EXPECT_LE(double(s.GetGridSizeX()) * s.GetGridSizeY() * s.GetGridSizeZ(), 262144);
  }
}

TEST(Search3D, EmptyBuildsAndSelections) {
  TSysModel m;
  searchfix::MakeMesh(m, TShape::Plane, 200, 1);
  // Some vertices carry the caller's selection; no facet is selected.
  int32_t n = 0;
  for (TSysVertex* v = m.Vertices.First; v; v = m.Vertices.NextOf(v), ++n)
    if (n % 3 == 0) v->Flags |= 1;
  auto selection = [&] {
    std::vector<uint32_t> f;
    for (TSysVertex* v = m.Vertices.First; v; v = m.Vertices.NextOf(v)) f.push_back(v->Flags);
    return f;
  };
  const std::vector<uint32_t> before = selection();
  TSearch3D s;
  EXPECT_EQ(s.BuildForFacets(m, true, nullptr, 0, 100), -1);
  EXPECT_EQ(s.Grid, nullptr);
  TSysFacet* f;
  EXPECT_EQ(s.FindClosestFacet({0, 0, 2.5f}, 10, f), 0);
  EXPECT_EQ(f, nullptr);

  // Two selected facets: only they are found, and the vertices' own
  // selection stays as it was.
  TSysFacet* a = m.Facets.First;
  TSysFacet* b = m.Facets.Last;
  a->Flags |= 1;
  b->Flags |= 1;
  ASSERT_EQ(s.BuildForFacets(m, true, nullptr, 0, 100), 0);
  EXPECT_EQ(selection(), before);
  const TVector3f mid = VectorScale3f(
      VectorAdd3f(VectorAdd3f(a->Vertex[0]->Position(), a->Vertex[1]->Position()), a->Vertex[2]->Position()), 1 / 3.0f);
  EXPECT_FLOAT_EQ(s.FindClosestFacet({mid.X, mid.Y, 3}, 10, f), 0.5f);
  EXPECT_EQ(f, a);
  s.FindClosestFacet({0, 0, 2.5f}, 20, f);
  EXPECT_TRUE(f == a || f == b) << "only selected facets are found";

  TSysModel empty;
  EXPECT_EQ(s.BuildForVertices(empty, false), -1);
  TSysVertex* v;
  EXPECT_EQ(s.FindClosestVertex({0, 0, 0}, 10, v), 0);
  EXPECT_EQ(v, nullptr);
  TList list;
  list.Add(&m);
  EXPECT_FALSE(s.FindCandidates({0, 0, 0}, list, 5));
  EXPECT_EQ(list.Count(), 0);
}

TEST(Search3D, BuildReportsProgressToTheEnd) {
  struct TRecordingGauge : TGauge {
    std::vector<int32_t> Seen;
    void SetProgress(int32_t v) override {
      Seen.push_back(v);
      TGauge::SetProgress(v);
    }
  } gauge;
  TSysModel m;
  searchfix::MakeMesh(m, TShape::Random, 3500, 2);
  TSearch3D s;
  ASSERT_EQ(s.BuildForFacets(m, false, &gauge, 20, 60), 0);
  ASSERT_GE(gauge.Seen.size(), 4u);
  EXPECT_EQ(gauge.Seen.front(), 20);
  EXPECT_EQ(gauge.Seen.back(), 60);
  EXPECT_TRUE(std::is_sorted(gauge.Seen.begin(), gauge.Seen.end()));
}

TEST(Search3D, ClosestFacetAndVertexEqualBruteForce) {
  for (TShape shape : {TShape::Random, TShape::ScanSphere, TShape::Plane, TShape::OnePoint, TShape::Duplicates}) {
    SCOPED_TRACE(searchfix::ShapeName(shape));
    TSysModel m;
    searchfix::MakeMesh(m, shape, 1500, 3);
    searchfix::DropSlivers(m);
    TSearch3D fs, vs;
    ASSERT_EQ(fs.BuildForFacets(m, false, nullptr, 0, 100), 0);
    ASSERT_EQ(vs.BuildForVertices(m, false), 0);
    const std::vector<TVector3f> points = searchfix::Positions(m.Vertices);
    for (const TVector3f& p : searchfix::MakeQueries(points, 200, 4)) {
      TSysFacet* f;
      const float d = fs.FindClosestFacet(p, 1000, f);
      ASSERT_NE(f, nullptr);
      EXPECT_NEAR(std::fabs(d), BruteClosestFacet(m, p), 2e-5 * (1 + std::fabs(d)));
      TSysVertex* v;
      const float dv = vs.FindClosestVertex(p, 1000, v);
      ASSERT_NE(v, nullptr);
      double best = std::numeric_limits<double>::infinity();
      for (const TVector3f& q : points) best = std::min(best, searchfix::SqrDist(p, q));
      EXPECT_NEAR(dv, std::sqrt(best), 1e-5 * (1 + dv));
      EXPECT_NEAR(dv, std::sqrt(searchfix::SqrDist(p, v->Position())), 1e-5 * (1 + dv));
    }
  }
}

// The closest-facet search skips facets by their boxes and measures the
// nearest-looking one of a cell first; it must still answer exactly what the
// plain walk over the grid's cell lists answers: the same facet among equal
// distances (the first met), the same distance and region, also for facets
// whose stored normal is not the triangle's. A grid changed from outside
// is walked plainly, which gives the reference here.
TEST(Search3D, ClosestFacetEqualsThePlainCellWalk) {
  // A folded height field: many vertices where several facets meet at the
  // same distance from a query.
  TSysModel m;
  const int n = 24;
  std::vector<TSysVertex*> v;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) v.push_back(m.AddVertex({0.5f * i, 0.5f * j, 0.4f * float((i * 7 + j * 3) % 5)}));
  for (int i = 0; i + 1 < n; ++i)
    for (int j = 0; j + 1 < n; ++j) {
      TSysVertex *a = v[size_t(i * n + j)], *b = v[size_t(i * n + j + 1)], *c = v[size_t((i + 1) * n + j)],
                 *d = v[size_t((i + 1) * n + j + 1)];
      m.AddFacet(a, c, d);
      m.AddFacet(a, d, b);
    }
  int32_t k = 0;
  for (TSysFacet* f = m.Facets.First; f; f = f->Next, ++k) {
    if (k % 7 == 0) f->Normal = {f->Normal.X * 0.5f, f->Normal.Y * 0.5f, f->Normal.Z * 0.5f};
    if (k % 11 == 0) f->Normal = {f->Normal.Z, f->Normal.X, f->Normal.Y};
    if (k % 13 == 0) f->Normal = {0, 0, 0};
  }
  std::vector<TVector3f> queries;
  std::mt19937 rng(21);
  std::uniform_real_distribution<float> u(-0.3f, 0.3f), w(-1, 13);
  for (TSysVertex* p : v) queries.push_back({p->X + u(rng), p->Y + u(rng), p->Z + 0.3f + u(rng)});
  for (int i = 0; i < 300; ++i) queries.push_back({w(rng), w(rng), w(rng) * 0.3f});
  for (TSearchMode mode : {sm_Exact, sm_Fast}) {
    SCOPED_TRACE(mode == sm_Exact ? "exact" : "fast");
    TSearch3D fast, plain;
    fast.SearchMode = plain.SearchMode = mode;
    fast.CellsPerItem = plain.CellsPerItem = 2;
    ASSERT_EQ(fast.BuildForFacets(m, false, nullptr, 0, 100), 0);
    ASSERT_EQ(plain.BuildForFacets(m, false, nullptr, 0, 100), 0);
    // Entering a listed facet again into its cell changes nothing but marks
    // the grid changed.
    TpuSearchCube3D& g = *plain.Grid;
    const size_t cell =
        size_t(std::find_if(g.Cells.begin(), g.Cells.end(), [](auto* c) { return c; }) - g.Cells.begin());
    ASSERT_LT(cell, g.Cells.size());
    const int32_t ci = int32_t(cell % size_t(g.NX)), cj = int32_t(cell / size_t(g.NX) % size_t(g.NY)),
                  ck = int32_t(cell / size_t(g.NX) / size_t(g.NY));
    g.AddToCell(g.MinX + ci, g.MinY + cj, g.MinZ + ck, g.Cells[cell]->First->Item, /*AllowDuplicate=*/false);
    int ties = 0;
    for (const TVector3f& p : queries) {
      TSysFacet *a, *b;
      const float da = fast.FindClosestFacet(p, 1000, a), db = plain.FindClosestFacet(p, 1000, b);
      ASSERT_EQ(a, b) << p.X << " " << p.Y << " " << p.Z;
      EXPECT_EQ(da, db);
      EXPECT_EQ(fast.LastRegion, plain.LastRegion);
      if (fast.LastRegion >= 1 && fast.LastRegion <= 3) ++ties;
    }
    EXPECT_GT(ties, 50) << "corner hits, where facets tie";
  }
}

// The build fills the cell lists in bulk; they must list what entering the
// facets one by one gave: the same facets per cell, newest first, in both
// modes and for a selection.
TEST(Search3D, BulkCellListsEqualOneByOneEntry) {
  TSysModel m;
  searchfix::MakeTieField(m);
  int k = 0;
  for (TSysFacet* f : m.Facets) f->Flags = (k++ % 3 != 0) ? 1 : 0;
  for (TSearchMode mode : {sm_Exact, sm_Fast})
    for (bool selected : {false, true}) {
      SCOPED_TRACE(testing::Message() << (mode == sm_Exact ? "exact" : "fast") << " selected " << selected);
      TSearch3D s;
      s.SearchMode = mode;
      // Coarser cells in fast mode, where a facet enters one cell only, so
      // that cells list several facets there too.
      s.CellsPerItem = mode == sm_Exact ? 3 : 0.2f;
      ASSERT_EQ(s.BuildForFacets(m, selected, nullptr, 0, 100), 0);
      const TpuSearchCube3D& g = *s.Grid;
      TpuSearchCube3D one(s.Bounds->MinX / s.CellSize, s.Bounds->MinY / s.CellSize, s.Bounds->MinZ / s.CellSize,
                          s.Bounds->MaxX / s.CellSize, s.Bounds->MaxY / s.CellSize, s.Bounds->MaxZ / s.CellSize, 1);
      ASSERT_EQ(one.Cells.size(), g.Cells.size());
      auto scaled = [&](const TVector3f& p) { return TVector3f{p.X / s.CellSize, p.Y / s.CellSize, p.Z / s.CellSize}; };
      for (TSysFacet* f : m.Facets) {
        if (selected && !(f->Flags & 1)) continue;
        if (mode == sm_Fast) {
          const TVector3f c = scaled(f->GetCentroid());
          one.AddToCell(RoundToIntClamped(c.X), RoundToIntClamped(c.Y), RoundToIntClamped(c.Z), f, false);
        } else {
          one.AddTriangle(scaled(f->Vertex[0]->Position()), scaled(f->Vertex[1]->Position()),
                          scaled(f->Vertex[2]->Position()), f);
        }
      }
      size_t entries = 0, crowded = 0, indexed = 0;
      for (TSysFacet* f : m.Facets) indexed += !selected || (f->Flags & 1);
      for (size_t c = 0; c < g.Cells.size(); ++c) {
        std::vector<void*> got, want;
        if (g.Cells[c])
          for (void* item : *g.Cells[c]) got.push_back(item);
        if (one.Cells[c])
          for (void* item : *one.Cells[c]) want.push_back(item);
        ASSERT_EQ(got, want) << "cell " << c;
        entries += got.size();
        crowded += got.size() > 2;
      }
      if (mode == sm_Fast)
        EXPECT_EQ(entries, indexed);
      else
        EXPECT_GT(entries, indexed);
      EXPECT_GT(crowded, size_t(20)) << "cells whose order shows";
    }
}

// A vertex moved after the build is answered where it was entered, as its
// cell is.
TEST(Search3D, VerticesAreMeasuredWhereTheyWereEntered) {
  TSysModel m;
  for (int i = 0; i < 50; ++i) {
    const int layer = i / 25;  // a lattice of 5 x 5 x 2
    m.AddVertex({float(i % 5), float(i / 5 % 5), float(layer)});
  }
  TSearch3D s;
  ASSERT_EQ(s.BuildForVertices(m, false), 0);
  TSysVertex* moved = m.Vertices.First;
  const TVector3f was = moved->Position();
  moved->X += 100;
  TList list;
  s.FindWithinRadius(was, list, 0.1f);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Get(0), moved);
  TSysVertex* v;
  EXPECT_EQ(s.FindClosestVertex({was.X, was.Y, was.Z + 0.25f}, 10, v), 0.25f);
  EXPECT_EQ(v, moved);
}

// Points entered between queries: the search follows every entry.
TEST(Search3D, RadiusQueriesFollowPointsEnteredBetweenThem) {
  std::vector<TVector3f> pts = searchfix::MakePoints(TShape::Random, 600, 9);
  std::vector<TSearchPoint> items(pts.size());
  TSearch3D s;
  s.InitPointGrid(uint32_t(pts.size()), -10, 10, -10, 10, -10, 10);
  TList list;
  for (size_t i = 0; i < pts.size(); ++i) {
    items[i].Position = pts[i];
    s.AddPoint(pts[i], &items[i]);
    const TVector3f& p = pts[(i * 7) % (i + 1)];
    std::set<const void*> want;
    for (size_t k = 0; k <= i; ++k)
      if (float(searchfix::SqrDist(p, pts[k])) <= 4) want.insert(&items[k]);
    s.FindWithinRadius(p, list, 2);
    ASSERT_EQ(std::set<const void*>(list.begin(), list.end()), want) << "after " << i + 1 << " points";
  }
}

TEST(Search3D, ClosestSearchHonoursMaxDist) {
  TSysModel m;
  TSysFacet* f0 = m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({4, 0, 0}), m.AddVertex({0, 4, 0}));
  TSearch3D s;
  ASSERT_EQ(s.BuildForFacets(m, false, nullptr, 0, 100), 0);
  TSysFacet* f;
  EXPECT_FLOAT_EQ(s.FindClosestFacet({1, 1, 2}, 5, f), 2);
  EXPECT_EQ(f, f0);
  EXPECT_EQ(s.FindClosestFacet({1, 1, 30}, 5, f), 0) << "beyond reach";
  EXPECT_EQ(f, nullptr);
  // Found by the shells but not within MaxDist: the facet with MaxDist + 1.
  EXPECT_FLOAT_EQ(s.DistanceToFacet({1, 1, 6}, f0, 5), 6);
  EXPECT_FLOAT_EQ(s.DistanceToFacet({9, 1, 0}, f0, 5), 6) << "by the corner distance";
  EXPECT_EQ(s.LastRegion, 2);
  // A point far outside the grid still finds the facet.
  EXPECT_NEAR(s.FindClosestFacet({300, 1, 0}, 1000, f), std::sqrt(296.0 * 296 + 1), 1e-3);
  EXPECT_EQ(f, f0);
}

TEST(Search3D, DistanceToFacetRegions) {
  TSysModel m;
  TSysFacet* f = m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({4, 0, 0}), m.AddVertex({0, 4, 0}));
  TSearch3D s;
  struct TCase {
    TVector3f P;
    float Want;
    int32_t Region;
  };
  const TCase cases[] = {
      {{1, 1, 3}, 3, 0},
      {{1, 1, -3}, -3, 0},
      {{-1, -1, 1}, std::sqrt(3.0f), 1},
      {{5, -1, 0}, std::sqrt(2.0f), 2},
      {{-1, 6, -1}, -std::sqrt(6.0f), 3},
      {{2, -1, 1}, std::sqrt(2.0f), 4},
      {{3, 3, 0}, std::sqrt(2.0f), 5},
      {{-2, 2, 0}, 2, 6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.P.X << " " << c.P.Y << " " << c.P.Z);
    EXPECT_NEAR(s.DistanceToFacet(c.P, f, 100), c.Want, 1e-6);
    EXPECT_EQ(s.LastRegion, c.Region);
  }
}

TEST(Search3D, SignsAtSharpEdgesAndCornersComeFromAllFacetsThere) {
  solidfix::TSolid solid;
  solidfix::MakeLPrism(solid);
  solid.Model.BuildVertexFacetLinks(/*UsePool=*/false);
  TSearch3D s;
  ASSERT_EQ(s.BuildForFacets(solid.Model, false, nullptr, 0, 100), 0);
  for (const solidfix::TQuery& q : solidfix::DesignedQueries(solid)) {
    SCOPED_TRACE(testing::Message() << q.P.X << " " << q.P.Y << " " << q.P.Z);
    TSysFacet* f;
    const float d = s.FindClosestFacet(q.P, 100, f);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(d < 0, q.Inside);
    EXPECT_EQ(s.LastRegion == 0 ? 0 : s.LastRegion <= 3 ? 1 : 2, q.Feature);
    EXPECT_NEAR(std::fabs(d), BruteClosestFacet(solid.Model, q.P), 1e-4);
  }
}

// Open3D's closest points and an independent numpy brute force (winding
// number for the side, per-triangle Voronoi regions for the feature) over
// the same mesh and points.
TEST(Search3D, SignedDistancesAgreeWithOpen3DAndBruteForce) {
  solidfix::TSolid solid;
  solidfix::MakeLPrism(solid);
  solid.Model.BuildVertexFacetLinks(/*UsePool=*/false);
  std::vector<TVector3f> queries;
  for (const solidfix::TQuery& q : solidfix::DesignedQueries(solid)) queries.push_back(q.P);
  for (const TVector3f& p : solidfix::RandomQueries(solid, 400, 9)) queries.push_back(p);

  TTempDir dir;
  const std::string in = dir.File("mesh.txt"), out = dir.File("answers.txt");
  {
    std::ofstream f(in);
    f.precision(9);
    f << solid.Model.Vertices.Count << " " << solid.Model.Facets.Count << " " << queries.size() << "\n";
    for (TSysVertex* v : solid.V) f << v->X << " " << v->Y << " " << v->Z << "\n";
    for (TSysFacet* t : solid.Model.Facets) {
      for (TSysVertex* v : t->Vertex) f << (std::find(solid.V.begin(), solid.V.end(), v) - solid.V.begin()) << " ";
      f << "\n";
    }
    for (const TVector3f& p : queries) f << p.X << " " << p.Y << " " << p.Z << "\n";
  }
  const std::string command = "/usr/bin/python3 '" +
                              testsupport::SourcePath("tests/model/search/closest_facet_check.py") + "' '" + in +
                              "' '" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << "needs Debian's python3-open3d and python3-numpy";

  TSearch3D s;
  ASSERT_EQ(s.BuildForFacets(solid.Model, false, nullptr, 0, 100), 0);
  std::ifstream answers(out);
  for (const TVector3f& p : queries) {
    SCOPED_TRACE(testing::Message() << p.X << " " << p.Y << " " << p.Z);
    double o3d, cx, cy, cz, winding, brute;
    int feature;
    ASSERT_TRUE(answers >> o3d >> cx >> cy >> cz >> winding >> brute >> feature);
    TSysFacet* f;
    const float d = s.FindClosestFacet(p, 100, f);
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(std::fabs(d), o3d, 2e-4);
    EXPECT_NEAR(std::fabs(d), brute, 2e-5);
    // The closest point that Open3D found lies on our facet.
    TVector3f q;
    EXPECT_NEAR(std::fabs(PointFacetDistance({float(cx), float(cy), float(cz)}, f, q)), 0, 2e-4);
    ASSERT_GT(std::fabs(winding - 0.5), 0.4) << "winding " << winding;
    EXPECT_EQ(d<0, winding> 0.5);
    EXPECT_EQ(s.LastRegion == 0 ? 0 : s.LastRegion <= 3 ? 1 : 2, feature);
  }
}

TEST(Search3D, RadiusQueriesEqualBruteForce) {
  // Vertices, and point items of the caller's own type.
  struct TItem : TSearchPoint {
    int Id;
  };
  std::vector<TVector3f> pts = searchfix::MakePoints(TShape::ScanSphere, 3000, 7);
  std::vector<TItem> items(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) items[i] = {{pts[i]}, int(i)};
  TSysModel m;
  for (const TVector3f& p : pts) m.AddVertex(p);
  TSearch3D vs, ps;
  ASSERT_EQ(vs.BuildForVertices(m, false), 0);
  ps.InitPointGrid(uint32_t(pts.size()), -10, 10, -10, 10, -10, 10);
  for (TItem& it : items) ps.AddPoint(it.Position, &it);
  EXPECT_THROW(ps.AddVertex(m.Vertices.First), EInvalidOperation);

  TList list;
  for (const TVector3f& p : searchfix::MakeQueries(pts, 60, 8)) {
    for (float radius : {0.3f, 1.5f, 4.0f}) {
      std::set<const void*> want, wantItems;
      TSysVertex* v = m.Vertices.First;
      for (size_t i = 0; i < pts.size(); ++i, v = v->Next)
        if (float(searchfix::SqrDist(p, pts[i])) <= radius * radius) {
          want.insert(v);
          wantItems.insert(static_cast<TSearchPoint*>(&items[i]));
        }
      vs.FindWithinRadius(p, list, radius);
      EXPECT_EQ(std::set<const void*>(list.begin(), list.end()), want);
      EXPECT_EQ(want.size(), size_t(list.Count())) << "each once";
      ps.FindWithinRadius(p, list, radius);
      EXPECT_EQ(std::set<const void*>(list.begin(), list.end()), wantItems);
    }
  }
  // An item at exactly the radius stays.
  TSearch3D one;
  one.InitPointGrid(10, 0, 10, 0, 10, 0, 10);
  TSearchPoint at{{4, 3, 0}};
  one.AddPoint(at.Position, &at);
  one.FindWithinRadius({1, 3, 0}, list, 3);
  EXPECT_EQ(list.Count(), 1);
  one.FindWithinRadius({1, 3, 0}, list, 2.999f);
  EXPECT_EQ(list.Count(), 0);
}

TEST(Search3D, NeighboursAreSortedAndLeaveTheVerticesAlone) {
  TSysModel m;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-3, 3);
  for (int i = 0; i < 400; ++i) m.AddVertex({u(rng), u(rng), u(rng)})->Value = float(i);
  TSearch3D s;
  ASSERT_EQ(s.BuildForVertices(m, false), 0);
  TSysVertex* centre = m.Vertices.First->Next;
  TList list;
  s.FindNeighbours(centre->Position(), 2, list, centre, /*FilterByAngle=*/false, 0);
  ASSERT_GT(list.Count(), 5);
  double last = -1;
  int32_t brute = 0;
  for (TSysVertex* v = m.Vertices.First; v; v = m.Vertices.NextOf(v))
    if (v != centre && float(searchfix::SqrDist(v->Position(), centre->Position())) <= 4) ++brute;
  EXPECT_EQ(list.Count(), brute);
  for (void* item : list) {
    auto* v = static_cast<TSysVertex*>(item);
    EXPECT_NE(v, centre) << "the excluded vertex is never listed";
    const double d = searchfix::SqrDist(v->Position(), centre->Position());
    EXPECT_GE(d, last);
    last = d;
  }
  int i = 0;
  for (TSysVertex* v = m.Vertices.First; v; v = m.Vertices.NextOf(v), ++i) EXPECT_EQ(v->Value, float(i));
}

TEST(Search3D, NeighboursBehindNearerOnesAreDropped) {
  // From P at the origin: A at 1 on x; B behind A (beyond the plane through
  // A perpendicular to x); C beside A, not behind it; D behind C only; E at
  // the same side as A but nearer, which hides A in turn.
  TSysModel m;
  TSysVertex* a = m.AddVertex({1, 0, 0});
  TSysVertex* b = m.AddVertex({2, 0.5f, 0});
  TSysVertex* c = m.AddVertex({0, 1.2f, 0});
  TSysVertex* d = m.AddVertex({0.3f, 2.5f, 0});
  TSysVertex* e = m.AddVertex({0.5f, 0, 0.01f});
  TSearch3D s;
  ASSERT_EQ(s.BuildForVertices(m, false), 0);
  TList list;
  s.FindNeighbours({0, 0, 0}, 5, list, nullptr, /*FilterByAngle=*/true, 90);
  // E hides A and B; C hides D. B is dropped by A before A is dropped by E.
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(0), e);
  EXPECT_EQ(list.Get(1), c);
  s.FindNeighbours({0, 0, 0}, 5, list, e, /*FilterByAngle=*/true, 90);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(0), a);
  EXPECT_EQ(list.Get(1), c);
  s.FindNeighbours({0, 0, 0}, 5, list, nullptr, /*FilterByAngle=*/false, 90);
  EXPECT_EQ(list.Count(), 5);
  (void)b;
  (void)d;
}

TEST(Search3D, FastBuildEntersCentroids) {
  TSysModel m;
  searchfix::MakeMesh(m, TShape::ScanSphere, 2000, 12);
  TSearch3D s;
  s.SearchMode = sm_Fast;
  ASSERT_EQ(s.BuildForFacets(m, false, nullptr, 0, 100), 0);
  for (TSysFacet* f : m.Facets) {
    const TVector3f c = VectorScale3f(
        VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
        1 / 3.0f);
    ASSERT_NEAR(f->GetCentroid().X, c.X, 1e-5);
    ASSERT_NEAR(f->GetCentroid().Y, c.Y, 1e-5);
  }
  TSysFacet* f = m.Facets.First->Next->Next;
  TSysFacet* found;
  const float d = s.FindClosestFacet(f->GetCentroid(), 10, found);
  ASSERT_NE(found, nullptr);
  EXPECT_NEAR(d, 0, 1e-4);
}

}  // namespace
