#include "meshops/ymUtilUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/qeUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Exceptions.h"

namespace {

double ArcCos(double x) { return std::acos(x); }

TEST(TymLookupTable, ArcCosTableFollowsAcos) {
  TymLookupTable t(1000, ArcCos, 1.0, 0.0);
  // Linear interpolation of acos is poor close to 1, where its slope grows
  // without bound: within 1e-6 between samples up to 0.85, exact at the
  // samples everywhere.
  for (int32_t i = 0; i <= 1000; ++i) EXPECT_NEAR(t.Lookup(i / 1000.0), std::acos(i / 1000.0), 1e-6) << i;
  for (double x = 0.0005; x < 0.85; x += 0.001) EXPECT_NEAR(t.Lookup(x), std::acos(x), 1e-6) << x;
  EXPECT_NEAR(TableAngle(t, -0.5), std::acos(-0.5), 1e-6);
  EXPECT_NEAR(TableAngle(t, 2.0), 0.0, 1e-12);
  EXPECT_NEAR(TableAngle(t, -3.0), std::acos(-1.0), 1e-12);
}

TEST(TymLookupTable, BadParametersRaise) {
  for (auto [count, max, min] : {std::tuple{0, 1.0, 0.0}, {-3, 1.0, 0.0}, {10, 0.0, 1.0}}) {
    try {
      TymLookupTable t(count, ArcCos, max, min);
      ADD_FAILURE() << count;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Input parameter error.");
    }
  }
}

TEST(TymLookupTable, InterpolatesLinearly) {
  TymLookupTable t(
      4, [](double x) { return x * x; }, 2.0, -2.0);
  EXPECT_DOUBLE_EQ(t.Lookup(-2.0), 4.0);
  EXPECT_DOUBLE_EQ(t.Lookup(0.5), 0.5);
  EXPECT_DOUBLE_EQ(t.Lookup(2.0), 4.0);
}

}  // namespace

namespace {

// A flat grid of N x N vertices 1 apart at height Z, two facets per cell
// facing +Z, without the cells that Skip names; appended to M.
std::vector<TSysVertex*> AddGrid(TSysModel& m, int32_t n, float x0, const std::function<bool(int, int)>& skip = {}) {
  std::vector<TSysVertex*> v;
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i) v.push_back(m.AddVertex({x0 + static_cast<float>(i), static_cast<float>(j), 0}));
  auto at = [&](int32_t i, int32_t j) { return v[static_cast<size_t>(j * n + i)]; };
  for (int32_t j = 0; j + 1 < n; ++j)
    for (int32_t i = 0; i + 1 < n; ++i) {
      if (skip && skip(i, j)) continue;
      FacetNormal3d(m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1)));
      FacetNormal3d(m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1)));
    }
  return v;
}

TEST(ScanMeshHelpers, RemoveSmallPatchesBySize) {
  for (auto [minSize, facets, vertices] : {std::tuple{1, 21, 23}, {2, 20, 20}, {18, 18, 16}, {100, 0, 0}}) {
    TSysModel m;
    AddGrid(m, 4, 0);   // 18 facets
    AddGrid(m, 2, 10);  // 2 facets
    TSysVertex* a = m.AddVertex({20, 0, 0});
    TSysVertex* b = m.AddVertex({21, 0, 0});
    m.AddFacet(a, b, m.AddVertex({20, 1, 0}));  // 1 facet
    RemoveSmallPatches(m, minSize);
    EXPECT_EQ(m.Facets.Count, facets) << minSize;
    EXPECT_EQ(m.Vertices.Count, vertices) << minSize;
    for (TSysFacet* f = m.Facets.First; f != nullptr; f = f->Next) EXPECT_EQ(f->Flags & 0xC0u, 0u);
  }
}

TEST(ScanMeshHelpers, FoldMeasureAndNeighbours) {
  TSysModel m;
  const std::vector<TSysVertex*> grid = AddGrid(m, 4, 0);
  TSysVertex* isolated = m.AddVertex({50, 50, 50});
  m.BuildVertexFacetLinks(true);
  m.BuildEdgeList();
  EXPECT_DOUBLE_EQ(VertexFoldMeasure(grid[5]), -1);
  EXPECT_DOUBLE_EQ(VertexFoldMeasure(isolated), -2);
  // A facet folded over beside one of grid[5]'s facets raises the measure:
  // one of its pairs now counts -1 instead of +1.
  TSysFacet* across = nullptr;
  int32_t pairs = 0;
  for (TSysFacet* f : FacetsOf(grid[5]))
    if (TSysFacet* n = NeighbourFacetOppositeVertex(f, grid[5])) across = n, ++pairs;
  ASSERT_NE(across, nullptr);
  across->Normal = {0, 0, -1};
  EXPECT_NEAR(VertexFoldMeasure(grid[5]), -(pairs - 2.0) / pairs, 1e-12);
  across->Normal = {0, 0, 1};
  // The first facet (0, 1, 5): across from 1 lies the cell's other facet,
  // across from 5 the rim.
  TSysFacet* first = m.Facets.First;
  EXPECT_EQ(NeighbourFacetOppositeVertex(nullptr, grid[0]), nullptr);
  EXPECT_EQ(NeighbourFacetOppositeVertex(first, grid[1]), first->Next);
  EXPECT_EQ(NeighbourFacetOppositeVertex(first, grid[5]), nullptr);
  EXPECT_EQ(NeighbourFacetOppositeVertex(first, isolated), nullptr);
  TSysVertex* lifted = grid[5];
  lifted->Z = 1;
  SmoothVertexToNeighbours(lifted);
  EXPECT_NEAR(lifted->X, 1, 1e-6);
  EXPECT_NEAR(lifted->Y, 1, 1e-6);
  EXPECT_NEAR(lifted->Z, 0, 1e-6);
  for (TSysFacet* f : FacetsOf(lifted)) EXPECT_NEAR(f->Normal.Z, 1, 1e-6);
}

TEST(ScanMeshHelpers, CloseSmallHolesClosesLoopsUpToTheLength) {
  TSysModel m;
  // A one-cell hole (rim 4) and a two-cell hole (rim 6) in a 7 x 7 grid.
  AddGrid(m, 7, 0, [](int i, int j) { return (i == 1 && j == 1) || (j == 4 && (i == 3 || i == 4)); });
  const int32_t before = m.Facets.Count;
  CloseSmallHoles(m, 5);
  EXPECT_EQ(m.Facets.Count, before + 2);
  EXPECT_EQ(m.Boundaries.Count, 0);
  BuildBoundaryLoops(&m, m.Boundaries);
  EXPECT_EQ(m.Boundaries.Count, 2);  // the rim and the larger hole
  m.Boundaries.Clear();
  CloseSmallHoles(m, 6);
  EXPECT_EQ(m.Facets.Count, before + 6);
}

TEST(ScanMeshHelpers, NormalsDirectionsAndRigidInverse) {
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({2, 0, 0});
  TSysVertex* c = m.AddVertex({0, 0, 3});
  TSysFacet* f = m.AddFacet(a, b, c);
  f->Normal = {5, 5, 5};
  FacetNormal3d(f);
  EXPECT_FLOAT_EQ(f->Normal.Y, -1);
  TSysFacet* flat = m.AddFacet(a, b, m.AddVertex({1, 0, 0}));
  flat->Normal = {5, 5, 5};
  FacetNormal3d(flat);
  EXPECT_FLOAT_EQ(flat->Normal.X, 5);

  a->SetScanData({3, 0, 4}, 20);
  b->SetExtendedScanData({0, 0, 1e-9f}, {}, 0, 0, 0, 0, 30);
  NormalizeScanDirections(m);
  EXPECT_FLOAT_EQ(static_cast<TScanData*>(a->Data.Get())->ScanDirection.X, 0.6f);
  EXPECT_FLOAT_EQ(static_cast<TScanData*>(b->Data.Get())->ScanDirection.Z, 1e-9f);

  const float identity[12] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3};
  TMatrix4x4f m1 = RigidInverseToMatrix4x4f(identity);
  EXPECT_FLOAT_EQ(m1[0][3], -1);
  EXPECT_FLOAT_EQ(m1[1][3], -2);
  EXPECT_FLOAT_EQ(m1[2][3], -3);
  EXPECT_FLOAT_EQ(m1[3][3], 1);
  // A quarter turn about Z, then (1, 2, 3): the inverse maps (1, 2, 3) home
  // and (0, 1, 0) + t to the turned-back point.
  const float turn[12] = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3};
  TMatrix4x4f m2 = RigidInverseToMatrix4x4f(turn);
  auto apply = [&](float x, float y, float z, int32_t row) {
    return m2[row][0] * x + m2[row][1] * y + m2[row][2] * z + m2[row][3];
  };
  EXPECT_FLOAT_EQ(apply(1, 2, 3, 0), 0);
  EXPECT_FLOAT_EQ(apply(1, 2, 3, 1), 0);
  EXPECT_FLOAT_EQ(apply(0, 2, 3, 0), 0);  // turned: (-1, 0, 0) + t
  EXPECT_FLOAT_EQ(apply(0, 2, 3, 1), 1);
  EXPECT_FLOAT_EQ(m2[3][0], 0);
}

}  // namespace
