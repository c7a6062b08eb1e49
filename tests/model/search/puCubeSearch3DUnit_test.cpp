/*
 * Checks a grid of cubic cells that keeps a chain of item pointers per cell, first the walk
 * through one cell and then the collections that gather several. The walk keeps its place in the
 * grid's own cursor, so FirstInCell has to come before NextInCell.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "model/search/puCubeSearch3DUnit.h"

namespace {

TEST(CubeSearch3D, GridAndCursor) {
  // A cell size of 0 acts as 1, so 0 to 3 gives the four cells 0, 1, 2 and 3.
  TpuSearchCube3D zero(0, 0, 0, 3, 3, 3, 0);
  EXPECT_EQ(zero.InvCellSize, 1);
  EXPECT_EQ(zero.NX, 4);
  TpuSearchCube3D inverted(0, 0, 0, -1, 3, 3, 1);
  EXPECT_TRUE(inverted.Cells.empty());
  int a, b;
  inverted.AddPoint({0, 0, 0}, &a);
  EXPECT_EQ(inverted.FirstInCell(0, 0, 0), nullptr);

  TpuSearchCube3D g(-2, -2, -2, 2, 2, 2, 0.5f);
  g.AddPoint({0.1f, 0.1f, 0.1f}, &a);
  g.AddPoint({0.1f, 0.1f, 0.1f}, &a);  // the duplicate check
  EXPECT_EQ(g.FirstInCell(0, 0, 0), &a);
  EXPECT_EQ(g.Cursor, nullptr) << "one item leaves the cursor at the end";
  EXPECT_EQ(g.NextInCell(), nullptr);
  g.AddToCell(0, 0, 0, &a, /*AllowDuplicate=*/true);
  g.AddPoint({0.2f, 0, 0}, &b);
  std::vector<void*> walked;
  for (void* p = g.FirstInCell(0, 0, 0); p; p = g.NextInCell()) walked.push_back(p);
  EXPECT_EQ(walked, (std::vector<void*>{&b, &a, &a}));
  EXPECT_EQ(g.FirstInCell(9, 0, 0), nullptr);
  g.ClearCells();
  EXPECT_EQ(g.FirstInCell(0, 0, 0), nullptr);
}

TEST(CubeSearch3D, CollectionsListEachItemOnce) {
  TpuSearchCube3D g(-4, -4, -4, 4, 4, 4, 1);
  int t, p, far;
  g.AddTriangle({-2, -2, 0}, {2, -2, 0}, {0, 2, 0}, &t);
  g.AddPoint({0.4f, 0, 0}, &p);
  g.AddPoint({3.9f, 3.9f, 3.9f}, &far);
  TList list;
  EXPECT_TRUE(g.CollectInRadius({0, 0, 0.2f}, list, 1.7f));
  EXPECT_EQ(list.Count(), 2) << "the triangle lies in many reached cells";
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), std::less<void*>()));
  // The sphere reaches cell (0, 0, 2) through the middle of its face only.
  TList face;
  int top;
  g.AddToCell(0, 0, 2, &top, /*AllowDuplicate=*/false);
  // The near face of cell (0, 0, 2) is at z = 1.5, 1.13 from the centre, but its corners are 1.33
  // away, so testing corners alone would miss it.
  EXPECT_TRUE(g.CollectInRadius({0, 0, 0.37f}, face, 1.236f));
  EXPECT_TRUE(std::count(face.begin(), face.end(), &top));

  TList cell;
  cell.Add(&p);
  // The list starts with p, and the cell adds t and p again.
  EXPECT_TRUE(g.CollectPointCell({0.1f, 0, 0}, cell, false));
  EXPECT_EQ(cell.Count(), 3) << "kept what the list held, repeats included";
  EXPECT_TRUE(g.CollectPointCell({0.1f, 0, 0}, cell, true));
  EXPECT_EQ(cell.Count(), 2);
  // False although the list still holds two entries.
  EXPECT_FALSE(g.CollectPointCell({9, 9, 9}, cell, true));
}

}  // namespace
