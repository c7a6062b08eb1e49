// The vertex grid: construction, bounds, the walks along a row, thinning and
// the average filters.
#include "tools/qeGridClassUnit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/ErrorText.h"

namespace {

// Frees a free grid's vertices whatever the test does.
struct FreeGrid {
  TqeGridClass Grid;
  FreeGrid(int32_t Rows, int32_t Cols) : Grid(Rows, Cols) {}
  // A destructor frees them even when a failed ASSERT returns early or a call throws.
  ~FreeGrid() { Grid.FreeVertices(); }
};

TEST(qeGridClass, CreateGivesUnsetCellsAndZeroRowLengths) {
  FreeGrid G(2, 3);
  EXPECT_EQ(G.Grid.RowCount(), 2);
  EXPECT_EQ(G.Grid.ColCount(), 3);
  EXPECT_EQ(G.Grid.RowLength, (std::vector<int32_t>{0, 0}));
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t c = 0; c < 3; ++c) {
      // A new cell already holds a vertex and is never null; the -1 tag and the -20000 coordinates
      // are what mark it as unset.
      const TSysVertex* V = G.Grid.GetVertex(r, c);
      EXPECT_EQ(V->Position().X, -20000.0f);
      EXPECT_EQ(V->Position().Y, -20000.0f);
      EXPECT_EQ(V->Position().Z, -20000.0f);
      EXPECT_EQ(V->Tag, -1);
      EXPECT_EQ(V->Value, 1.0f);
    }
}

TEST(qeGridClass, EdgeCasesRaiseTheirTexts) {
  FreeGrid G(2, 3);
  TqeGridClass& g = G.Grid;
  const std::string Outside = "Outside dimension of TqeGridClass";
  const std::string ShouldNot = "TqeGridClass: Should not go here";
  struct Case {
    const char* Name;
    std::function<void()> Call;
    std::string Text;
  };
  const Case Cases[] = {
      {"row past the end", [&] { g.GetPoint(2, 0); }, Outside},
      {"column -1", [&] { g.GetPoint(0, -1); }, Outside},
      {"column past the end", [&] { g.SetPoint(0, 3, {}); }, Outside},
      {"negative row", [&] { g.GetTag(-1, 0); }, Outside},
      {"mark with tag 0", [&] { g.MarkCell(1, 1, 0); }, ShouldNot},
      {"forward walk on a row without a valid cell", [&] { g.ValidPointAtOrAfter(0, 1); }, ShouldNot},
      {"backward walk on a row without a valid cell", [&] { g.ValidVertexAtOrBefore(0, 1); }, ShouldNot},
      {"next valid column on such a row", [&] { g.NextValidColumn(0, 2); }, ShouldNot},
  };
  for (const Case& C : Cases) EXPECT_EQ(ErrorOf(C.Call), C.Text) << C.Name;
  // The refused mark still wrote the cell.
  EXPECT_EQ(g.GetPoint(1, 1).X, -1.0f);
  EXPECT_EQ(g.GetTag(1, 1), 0);
}

TEST(qeGridClass, WalksWrapAroundTheRow) {
  FreeGrid G(1, 4);
  // Column 3 is the only valid cell, so a backward walk from column 0 has to wrap to find it.
  G.Grid.SetPoint(0, 3, {3, 0, 0});
  EXPECT_EQ(G.Grid.ValidPointAtOrBefore(0, 0).X, 3.0f);
  EXPECT_EQ(G.Grid.NextValidColumn(0, 0), 3);
  G.Grid.SetPoint(0, 1, {1, 0, 0});
  EXPECT_EQ(G.Grid.ValidPointAtOrAfter(0, 3).X, 3.0f);
  EXPECT_EQ(G.Grid.NextValidColumn(0, 2), 3);
  EXPECT_EQ(G.Grid.ValidVertexAtOrBefore(0, 2), G.Grid.GetVertex(0, 1));
  // A tag of 1 makes the cell invalid again: the search from column 2 passes 3 and 0 and ends at
  // 1.
  G.Grid.MarkCell(0, 3, 1);
  EXPECT_EQ(G.Grid.NextValidColumn(0, 2), 1);
}

TEST(qeGridClass, ResetCellPutsAFreshVertexWithTheTag) {
  FreeGrid G(1, 2);
  G.Grid.SetPoint(0, 1, {5, 5, 5});
  G.Grid.ResetCell(0, 1, 1);
  EXPECT_NE(G.Grid.GetVertex(0, 1), nullptr);
  EXPECT_EQ(G.Grid.GetTag(0, 1), 1);
  EXPECT_EQ(G.Grid.GetPoint(0, 1).X, 0.0f);
}

TEST(qeGridClass, RemoveShortEdgesDropsEverySecondCellOfAHalfUnitRing) {
  // A square of side 2 walked in steps of 0.5: every kept pair lies 1.0 apart
  // along a side, the corners among the kept cells.
  TqeGridClass Grid(1, 16);
  for (int32_t c = 0; c < 16; ++c) {
    // c / 4 picks the side and c % 4 the step along it: c = 5 gives s = 0.5 on the second side,
    // the point (2, 0.5, 0).
    const float s = 0.5f * static_cast<float>(c % 4);
    const TVector3f P[] = {{s, 0, 0}, {2, s, 0}, {2 - s, 2, 0}, {0, 2 - s, 0}};
    Grid.SetPoint(0, c, P[c / 4]);
  }
  // A pair exactly 1.0 apart is long enough to stay. Dropped cells keep their column and are only
  // tagged 10, so column 2 still holds its own point.
  Grid.RemoveShortEdges(0, 1.0f);
  for (int32_t c = 0; c < 16; ++c) EXPECT_EQ(Grid.GetTag(0, c), c % 2 == 0 ? 0 : 10) << c;
  EXPECT_EQ(Grid.GetPoint(0, 2).X, 1.0f);
  // Vertices must be released before Clear, which empties the grid and with it the way to reach
  // them.
  Grid.FreeRemovedVertices();
  // The freed cells are gone; the kept ones remain for the caller.
  for (int32_t c = 0; c < 16; c += 2) delete Grid.GetVertex(0, c);
  Grid.Clear();
  EXPECT_EQ(Grid.RowCount(), 0);
}

TEST(qeGridClass, AverageFilterWindows) {
  FreeGrid G(3, 3);
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c)
      G.Grid.SetPoint(r, c, {static_cast<float>(r * 3 + c), static_cast<float>(r * r), static_cast<float>(c)});
  G.Grid.AverageFilter(1, false);
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(G.Grid.GetPoint(r, c).X, static_cast<float>(r * 3 + c));
  G.Grid.AverageFilter(3, false);
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c) {
      // Only the centre has a full 3 x 3 window, so the eight border cells keep their points.
      if (r != 1 || c != 1) {
        EXPECT_EQ(G.Grid.GetPoint(r, c).X, static_cast<float>(r * 3 + c));
      }
    }
  const TVector3f M = G.Grid.GetPoint(1, 1);
  // X averages 0 to 8 and Z averages 0, 1 and 2, both equal to the old value; Y shows the filter
  // at work, going from 1 to (0 + 1 + 4) / 3.
  EXPECT_FLOAT_EQ(M.X, 4.0f);
  EXPECT_FLOAT_EQ(M.Y, 5.0f / 3.0f);
  EXPECT_FLOAT_EQ(M.Z, 1.0f);
}

TEST(qeGridClass, AverageFilterSkipsNeverAssignedCells) {
  FreeGrid G(3, 3);
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c)
      if (r != 0 || c != 0) G.Grid.SetPoint(r, c, {1, 2, 3});
  G.Grid.AverageFilter(3, false);
  // The centre averages the eight assigned cells. Counting the unset corner at -20000 would pull X
  // to about -2221.
  const TVector3f M = G.Grid.GetPoint(1, 1);
  EXPECT_FLOAT_EQ(M.X, 1.0f);
  EXPECT_FLOAT_EQ(M.Y, 2.0f);
  EXPECT_FLOAT_EQ(M.Z, 3.0f);
  // Cyclic on one row of a 3-row grid: every column of row 1, wrapping.
  FreeGrid H(3, 4);
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 4; ++c) H.Grid.SetPoint(r, c, {static_cast<float>(c), 0, 0});
  H.Grid.AverageFilter(3, true);
  EXPECT_FLOAT_EQ(H.Grid.GetPoint(1, 0).X, (3.0f + 0.0f + 1.0f) / 3.0f);
  // Wrapping applies to columns only; row 0 has no row above it and is left alone.
  EXPECT_FLOAT_EQ(H.Grid.GetPoint(0, 0).X, 0.0f);
  // SkipRows keeps the rows next to the ends.
  FreeGrid K(5, 3);
  for (int32_t r = 0; r < 5; ++r)
    for (int32_t c = 0; c < 3; ++c) K.Grid.SetPoint(r, c, {static_cast<float>(r * 3 + c), 0, 0});
  // Rows 1 and 3 have full windows but are skipped; (2, 1) becomes the mean of 3 to 11, which is
  // 7.
  K.Grid.AverageFilterRows(3, 1, false);
  EXPECT_EQ(K.Grid.GetPoint(1, 1).X, 4.0f);
  EXPECT_FLOAT_EQ(K.Grid.GetPoint(2, 1).X, 7.0f);
  EXPECT_EQ(K.Grid.GetPoint(3, 1).X, 10.0f);
}

TEST(qeGridClass, AverageFilterMarksCellsWithoutNeighbours) {
  FreeGrid G(3, 3);
  G.Grid.AverageFilter(3, false);
  // With no assigned cell in the window there is nothing to divide by, so the cell is marked with
  // -1 instead of averaged.
  EXPECT_EQ(G.Grid.GetTag(1, 1), -1);
  EXPECT_EQ(G.Grid.GetPoint(1, 1).X, -1.0f);
}

}  // namespace
