// The hole-filling grid: access outside the grid, the smoothing window and
// the flood fill inside a ring against one that leaks.

#include "meshops/qe2DGridUtilUnit.h"

#include <gtest/gtest.h>

#include <string>

#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

// Sets the nodes on the border of the square [lo, hi] x [lo, hi].
template <class TGrid>
void SetRing(TGrid& g, int lo, int hi) {
  int32_t err = 0;
  for (int k = lo; k <= hi; ++k) {
    g.SetPosition(lo, k, {1, 0, 1}, err);
    g.SetPosition(hi, k, {1, 0, 1}, err);
    g.SetPosition(k, lo, {1, 0, 1}, err);
    g.SetPosition(k, hi, {1, 0, 1}, err);
  }
}

}  // namespace

// Every kind of node storage answers alike: vertex objects made one by one
// or in one block, and plain samples; the texture coordinates of nodes in a
// block are freed with the grid (the leak check sees them).
template <class TGrid, bool Block>
struct TStorage {
  using Grid = TGrid;
  static constexpr bool OneBlock = Block;
};
template <class T>
class HoleGridStorage : public testing::Test {};
using TStorages =
    testing::Types<TStorage<Tqe2DGrid, false>, TStorage<Tqe2DGrid, true>, TStorage<Tqe2DSampleGrid, true>>;
TYPED_TEST_SUITE(HoleGridStorage, TStorages);

TYPED_TEST(HoleGridStorage, AccessOutsideChangesNothingAndAnswersEmpty) {
  typename TypeParam::Grid g(3, 4, /*OneBlock=*/TypeParam::OneBlock);
  struct Cell {
    int r, c;
  } outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 4}};
  for (const Cell& c : outside) {
    SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.c));
    int32_t err = 0;
    g.SetPosition(c.r, c.c, {1, 2, 3}, err);
    EXPECT_EQ(err, 1);
    err = 0;
    g.SetUnassigned(c.r, c.c, 2, err);
    EXPECT_EQ(err, 1);
    err = 0;
    EXPECT_EQ(g.GetAssign(c.r, c.c, err), -1);
    EXPECT_EQ(err, 1);
    err = 0;
    EXPECT_EQ(g.GetNode(c.r, c.c, err), nullptr);
    EXPECT_EQ(err, 1);
    err = 0;
    EXPECT_EQ(g.GetWeight(c.r, c.c, err), 0.0f);
    EXPECT_EQ(err, 1);
    const TVector3f p = g.GetPosition(c.r, c.c, err);
    EXPECT_EQ(p.X, 0.0f);
    EXPECT_EQ(g.FindSetLeft(c.r, c.c), -1);
  }
  // Inside: fresh nodes are at the marker, unassigned, of weight 1.
  int32_t err = 5;
  EXPECT_EQ(g.GetAssign(2, 3, err), -1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(g.GetPosition(2, 3, err).Y, kGridNeverSet);
  EXPECT_EQ(g.GetWeight(2, 3, err), 1.0f);
  EXPECT_THROW(g.SetUnassigned(1, 1, 0, err), Exception);
  EXPECT_EQ(g.GetAssign(1, 1, err), 0);
  // The Find walks wrap round and answer -1 for a row without set nodes.
  g.SetPosition(0, 1, {}, err);
  EXPECT_EQ(g.FindSetLeft(0, 3), 1);
  EXPECT_EQ(g.FindSetRight(0, 3), 1);
  EXPECT_EQ(g.FindSetLeft(0, 0), 1);
  EXPECT_EQ(g.FindSetUp(2, 1), 1);
  EXPECT_EQ(g.FindSetDown(2, 1), 0);
  EXPECT_EQ(g.FindSetUp(0, 3), -1);
  EXPECT_EQ(g.FindSetLeft(2, 2), -1);
  EXPECT_EQ(g.FindSetDown(0, 3), -1);
  EXPECT_EQ(g.GetTexCoord(0, 1, err).X, 0.0f);
  g.SetTexCoord(0, 1, {0.5f, 0.25f}, err);
  EXPECT_EQ(g.GetTexCoord(0, 1, err).Y, 0.25f);
  // Freed nodes leave the table.
  g.SetTexCoord(2, 2, {0.5f, 0.25f}, err);
  g.FreeNodes();
  EXPECT_EQ(g.GetNode(2, 2, err), nullptr);
  EXPECT_THROW(g.GetAssign(2, 2, err), Exception);
  g.SetTexCoord(1, 2, {0.5f, 0.25f}, err);
}

// Window 3: a node whose window holds only never-set nodes becomes
// unassigned; a node at (-1, -1, -1) counts as set; the border rows and
// columns stay as they were without wrap-round, and wrap round with it.
TYPED_TEST(HoleGridStorage, SmoothAveragesTheSetNodesOfTheWindow) {
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap ? "wrap" : "no wrap");
    typename TypeParam::Grid g(5, 6, /*OneBlock=*/TypeParam::OneBlock);
    int32_t err = 0;
    g.SetPosition(1, 1, {3, 3, 3}, err);
    g.SetTexCoord(1, 1, {0.6f, 0.3f}, err);
    g.SetUnassigned(1, 2, 2, err);  // (-1, -1, -1): counts
    g.SetPosition(0, 5, {6, 0, 0}, err);
    g.Smooth(3, wrap);
    // (2, 1) sees (1, 1) and (1, 2): mean (1, 1, 1), with the texture of (1, 1).
    EXPECT_EQ(g.GetAssign(2, 1, err), 0);
    EXPECT_FLOAT_EQ(g.GetPosition(2, 1, err).X, 1.0f);
    EXPECT_FLOAT_EQ(g.GetTexCoord(2, 1, err).X, 0.6f);
    // (3, 4) sees nothing set: unassigned at (-1, -1, -1).
    EXPECT_EQ(g.GetAssign(3, 4, err), -1);
    EXPECT_EQ(g.GetPosition(3, 4, err).X, -1.0f);
    // Row 0 is never smoothed.
    EXPECT_EQ(g.GetPosition(0, 5, err).X, 6.0f);
    // Column 0 only with wrap-round: (1, 0) then sees (0, 5) across the edge.
    if (wrap) {
      EXPECT_EQ(g.GetAssign(1, 0, err), 0);
      EXPECT_FLOAT_EQ(g.GetPosition(1, 0, err).X, (3.0f + 6.0f) / 2);
    } else {
      EXPECT_EQ(g.GetPosition(1, 0, err).X, kGridNeverSet);
    }
  }
}

// Set nodes only in the last column of a wider grid: a window reaches them
// across the edge only with wrap-round, and one a row too far misses them.
TYPED_TEST(HoleGridStorage, SmoothFindsSetNodesAcrossTheEdgeOnlyWithWrap) {
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap ? "wrap" : "no wrap");
    typename TypeParam::Grid g(9, 12, /*OneBlock=*/TypeParam::OneBlock);
    int32_t err = 0;
    g.SetPosition(3, 11, {2, 0, 0}, err);
    g.SetPosition(4, 11, {4, 0, 0}, err);
    g.Smooth(3, wrap);
    EXPECT_FLOAT_EQ(g.GetPosition(4, 10, err).X, 3.0f);
    EXPECT_EQ(g.GetAssign(6, 10, err), -1);
    EXPECT_EQ(g.GetAssign(4, 5, err), -1);
    if (wrap) {
      EXPECT_EQ(g.GetAssign(5, 0, err), 0);
      EXPECT_FLOAT_EQ(g.GetPosition(5, 0, err).X, 4.0f);
    } else {
      EXPECT_EQ(g.GetPosition(5, 0, err).X, kGridNeverSet);
      EXPECT_EQ(g.GetAssign(5, 1, err), -1);
    }
  }
}

// A window below 1 reaches no neighbour: set nodes keep their place, the
// rest become unassigned, even on the grid's border.
TYPED_TEST(HoleGridStorage, SmoothWindowBelowOneKeepsEachNode) {
  for (int32_t window : {0, -1, -4}) {
    for (bool wrap : {false, true}) {
      SCOPED_TRACE(std::to_string(window) + (wrap ? " wrap" : ""));
      typename TypeParam::Grid g(3, 4, /*OneBlock=*/TypeParam::OneBlock);
      int32_t err = 0;
      g.SetPosition(0, 0, {3, 4, 5}, err);
      g.Smooth(window, wrap);
      EXPECT_EQ(g.GetAssign(0, 0, err), 0);
      EXPECT_EQ(g.GetPosition(0, 0, err).Y, 4.0f);
      EXPECT_EQ(g.GetAssign(2, 3, err), -1);
      EXPECT_EQ(g.GetPosition(2, 3, err).X, -1.0f);
    }
  }
}

// Started inside a closed ring the fill stays in and counts the enclosed
// nodes; started outside it reaches the border and leaks, which the caller
// undoes. A large open grid fills without deep recursion.
TYPED_TEST(HoleGridStorage, FloodFillStaysInsideARingOrLeaks) {
  typename TypeParam::Grid g(12, 10, /*OneBlock=*/TypeParam::OneBlock);
  SetRing(g, 2, 8);
  int32_t count = 0, err = 0;
  bool inside = true;
  g.FloodFill(5, 5, count, inside, 2);
  EXPECT_TRUE(inside);
  EXPECT_EQ(count, 5 * 5);
  EXPECT_EQ(g.GetAssign(3, 3, err), 2);
  EXPECT_EQ(g.GetAssign(1, 1, err), -1);
  EXPECT_EQ(g.GetAssign(2, 2, err), 0);

  count = 0;
  g.FloodFill(0, 0, count, inside, 3);
  EXPECT_FALSE(inside);
  g.ReplaceAssign(3, -1);
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 10; ++c) EXPECT_NE(g.GetAssign(r, c, err), 3);
  EXPECT_EQ(g.GetAssign(5, 5, err), 2);

  typename TypeParam::Grid big(800, 800);
  SetRing(big, 0, 799);
  count = 0;
  inside = true;
  big.FloodFill(700, 700, count, inside, 2);
  EXPECT_TRUE(inside);
  EXPECT_EQ(count, 798 * 798);
}

// Finished nodes handed to the model stay there when the grid goes; a failed
// patch takes them out of the model again with their facets.
TEST(HoleGrid, ModelVerticesOutliveTheGridUnlessThePatchFailed) {
  for (bool failed : {false, true}) {
    TSysModel m;
    {
      Tqe2DGrid g(2, 2);
      int32_t err = 0;
      TSysVertex* v[3];
      for (int k = 0; k < 3; ++k) {
        g.SetPosition(k / 2, k % 2, {static_cast<float>(k), static_cast<float>(k * k), 0}, err);
        g.SetTexCoord(k / 2, k % 2, {0.1f, 0.2f}, err);
        v[k] = g.GetNode(k / 2, k % 2, err);
        m.AppendVertex(v[k]);
        v[k]->Tag = gaModelVertex;
      }
      m.AddFacet(v[0], v[1], v[2]);
      if (failed) g.FreeNodesAndModelVertices(m);
    }
    EXPECT_EQ(m.Vertices.Count, failed ? 0 : 3);
    EXPECT_EQ(m.Facets.Count, failed ? 0 : 1);
    for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->LinkTarget, nullptr);
  }
}
