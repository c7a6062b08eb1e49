#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "model/search/puCubeSearch2DUnit.h"

namespace {

using TCells = std::set<std::pair<int32_t, int32_t>>;

// The cells that hold Item.
TCells CellsOf(TpuSearchCube2D& g, void* item) {
  TCells out;
  for (int32_t i = g.MinI; i <= g.MaxI; ++i)
    for (int32_t j = g.MinJ; j <= g.MaxJ; ++j) {
      TList l;
      g.CollectCell(i, j, l);
      if (std::count(l.begin(), l.end(), item)) out.insert({i, j});
    }
  return out;
}

int RefsIn(TpuSearchCube2D& g, int32_t i, int32_t j) {
  TList l;
  g.CollectCell(i, j, l);
  return l.Count();
}

TEST(SearchCube2D, GridBounds) {
  TpuSearchCube2D g(0, 0, 10, 5, 1);
  EXPECT_EQ(g.NX, 11);
  EXPECT_EQ(g.NY, 6);
  EXPECT_EQ(g.CellCount, 66);
  TpuSearchCube2D two(-3, 0, 3, 1, 2);
  EXPECT_EQ(two.MinI, -2);  // floor(-1.5)
  EXPECT_EQ(two.MaxI, 2);   // ceil(1.5)
  TpuSearchCube2D odd(0.3f, 0, 4.2f, 2, 1);
  for (float x : {0.0f, 2.5f, 5.0f}) EXPECT_TRUE(odd.InGrid({x, 1})) << x;
  for (float x : {-0.01f, 5.01f}) EXPECT_FALSE(odd.InGrid({x, 1})) << x;
  EXPECT_FALSE(odd.InGrid({1, 2.5f}));
  // Flat rectangles make no grid; nothing can be entered or found.
  TpuSearchCube2D flat(0, 1, 5, 1, 1);
  EXPECT_TRUE(flat.Cells.empty());
  int item;
  flat.AddPoint({0, 1}, &item);
  flat.AddTriangle({0, 0}, {3, 0}, {0, 3}, &item, /*AllowDuplicates=*/true);
  TList l;
  EXPECT_FALSE(flat.CollectInRect({0, 0}, {5, 5}, l, false));
  EXPECT_FALSE(flat.CollectAtPoint({0, 1}, l, false));
}

TEST(SearchCube2D, PointsAndDuplicates) {
  TpuSearchCube2D g(-5, -5, 5, 5, 1);
  int a, b;
  g.AddPoint({2.5f, -2.5f}, &a);
  EXPECT_EQ(CellsOf(g, &a), (TCells{{3, -3}}));
  g.AddPoint({2.6f, -2.9f}, &a);
  EXPECT_EQ(RefsIn(g, 3, -3), 1);
  g.AddPoint({2.6f, -2.9f}, &b);
  TList l;
  g.CollectCell(3, -3, l);
  EXPECT_EQ(l.First(), &b) << "newest first";
  g.AddPoint({50, 0}, &b);  // outside: passed over
  EXPECT_EQ(CellsOf(g, &b).size(), 1u);

  // The triangle fill reaches edge cells twice; with duplicates allowed a
  // cell keeps every visit.
  int t;
  g.AddTriangle({-4, -4}, {1.3f, -3.6f}, {-3.1f, 2.2f}, &t, /*AllowDuplicates=*/true);
  int most = 0;
  for (int32_t i = -5; i <= 5; ++i)
    for (int32_t j = -5; j <= 5; ++j) most = std::max(most, RefsIn(g, i, j));
  EXPECT_GT(most, 1);
}

TEST(SearchCube2D, SegmentWalk) {
  struct Case {
    TVector2f a, b;
    bool addEnds;
    TCells cells;
  } cases[] = {
      {{0.2f, 0.2f}, {0.4f, 0.3f}, false, {}},
      {{0.2f, 0.2f}, {0.4f, 0.3f}, true, {{0, 0}}},
      {{0, 0}, {2, 1}, false, {{0, 0}, {1, 0}, {1, 1}, {2, 1}}},
      // The border between columns 0 and 1 is crossed at height 0.5, a row
      // border: both rows are entered.
      {{0, 0}, {2, 2}, false, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {2, 2}}},
      // Steep: rows step, columns follow.
      {{0, 0}, {1, 3}, false, {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {1, 3}}},
      {{0.2f, 0.2f}, {1.9f, 0.3f}, true, {{0, 0}, {1, 0}, {2, 0}}},
  };
  for (const Case& c : cases) {
    TpuSearchCube2D g(-1, -1, 4, 4, 1);
    int item;
    g.AddSegment(c.a, c.b, &item, c.addEnds);
    EXPECT_EQ(CellsOf(g, &item), c.cells) << c.a.X << "," << c.a.Y << " - " << c.b.X << "," << c.b.Y;
    if (c.cells.empty()) continue;
    TList l;
    EXPECT_TRUE(g.CollectAlongSegment(c.a, c.b, l, true));
    EXPECT_EQ(l.Count(), 1);
  }
  // A segment reaching out of the grid is walked over its part inside; one
  // beside the grid meets nothing.
  TpuSearchCube2D g(0, 0, 4, 4, 1);
  int item;
  g.AddToCell(4, 2, &item, /*AllowDuplicates=*/false);
  TList l;
  EXPECT_TRUE(g.CollectAlongSegment({2, 2}, {9, 2}, l, false));
  EXPECT_FALSE(g.CollectAlongSegment({6, 0}, {9, 9}, l, false));
}

TEST(SearchCube2D, TriangleFillCoversTheTriangle) {
  // A level top edge: the stepping alone leaves cells (0, -6) and (1, -6),
  // under the triangle, empty.
  {
    TpuSearchCube2D g(-10, -10, 10, 10, 1);
    int t;
    g.AddTriangle({-1.14236f, -5.79716f}, {5.60189f, -7.32792f}, {5.60189f, -5.79716f}, &t, /*AllowDuplicates=*/false);
    const TCells got = CellsOf(g, &t);
    EXPECT_TRUE(got.count({0, -6}) && got.count({1, -6}));
  }
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-9, 9);
  for (int q = 0; q < 300; ++q) {
    TpuSearchCube2D g(-10, -10, 10, 10, q % 2 ? 1.0f : 0.7f);
    const float s = 1 / g.InvCellSize;
    TVector2f p[3] = {{u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}};
    if (q % 5 == 0) p[2] = {p[1].X, p[0].Y};  // axis-parallel edges
    int t;
    g.AddTriangle(p[0], p[1], p[2], &t, /*AllowDuplicates=*/false);
    const TCells got = CellsOf(g, &t);
    // Every cell that a point of the triangle lies in (away from the cell
    // borders, where either side is right) holds the item.
    for (int a = 0; a <= 80; ++a)
      for (int b = 0; b <= 80 - a; ++b) {
        const float wa = a / 80.0f, wb = b / 80.0f;
        const float x = (p[0].X + (p[1].X - p[0].X) * wa + (p[2].X - p[0].X) * wb) / s;
        const float y = (p[0].Y + (p[1].Y - p[0].Y) * wa + (p[2].Y - p[0].Y) * wb) / s;
        if (std::fabs(std::fabs(x - std::round(x)) - 0.5f) < 1e-3f ||
            std::fabs(std::fabs(y - std::round(y)) - 0.5f) < 1e-3f)
          continue;
        const std::pair<int32_t, int32_t> cell{int32_t(std::lround(x)), int32_t(std::lround(y))};
        if (!got.count(cell)) {
          ADD_FAILURE() << "triangle " << q << " missed cell " << cell.first << "," << cell.second;
          break;
        }
      }
    // No cell lies beyond a cell or so of the triangle's box.
    const float lx = std::min({p[0].X, p[1].X, p[2].X}), hx = std::max({p[0].X, p[1].X, p[2].X});
    const float ly = std::min({p[0].Y, p[1].Y, p[2].Y}), hy = std::max({p[0].Y, p[1].Y, p[2].Y});
    for (const auto& [i, j] : got)
      EXPECT_TRUE(i * s > lx - 2 * s && i * s < hx + 2 * s && j * s > ly - 2 * s && j * s < hy + 2 * s)
          << "triangle " << q << " entered far cell " << i << "," << j;
  }
}

TEST(SearchCube2D, Collections) {
  TpuSearchCube2D g(-6, -6, 6, 6, 1);
  std::vector<int> items(169);
  for (int32_t i = -6; i <= 6; ++i)
    for (int32_t j = -6; j <= 6; ++j)
      g.AddToCell(i, j, &items[size_t((i + 6) * 13 + j + 6)], /*AllowDuplicates=*/false);
  auto cellOf = [&](void* p) {
    const auto n = static_cast<int*>(p) - items.data();
    return std::pair<int32_t, int32_t>{int32_t(n / 13 - 6), int32_t(n % 13 - 6)};
  };
  TList l;
  EXPECT_TRUE(g.CollectInCircle({0.3f, 0.2f}, l, 0, false));
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(cellOf(l.First()), (std::pair<int32_t, int32_t>{0, 0}));
  l.SetCount(0);
  EXPECT_FALSE(g.CollectInCircle({20, 0}, l, 0, false));
  // The circle enters cell (2, 0) through the middle of its side: the side
  // is 1.2 from P, its corners 1.30.
  EXPECT_TRUE(g.CollectInCircle({0.3f, 0}, l, 1.25f, false));
  std::set<std::pair<int32_t, int32_t>> got;
  for (void* p : l) got.insert(cellOf(p));
  EXPECT_TRUE(got.count({2, 0}));
  EXPECT_FALSE(got.count({2, 1}));
  EXPECT_EQ(got.size(), size_t(l.Count())) << "each item once";

  l.SetCount(0);
  EXPECT_FALSE(g.CollectInRect({3, 0}, {1, 0}, l, false));
  EXPECT_TRUE(g.CollectInRect({-1, -1}, {1, 1}, l, false));
  EXPECT_EQ(l.Count(), 9);
  // The cells come columns outermost, each cell's items newest first;
  // without duplicates each item stays where it was first met.
  TList dup;
  void* neighbour = &items[70];  // the item of cell (-1, -1)
  g.AddToCell(0, 0, neighbour, /*AllowDuplicates=*/false);
  g.CollectInRect({-1, -1}, {0, 0}, dup, /*KeepDuplicates=*/true);
  EXPECT_EQ(dup.Count(), 5);
  EXPECT_EQ(cellOf(dup.Get(0)), (std::pair<int32_t, int32_t>{-1, -1}));
  TList sorted;
  g.CollectInRect({-1, -1}, {0, 0}, sorted, /*KeepDuplicates=*/false);
  ASSERT_EQ(sorted.Count(), 4) << "the neighbour's item once";
  std::vector<void*> firstMet;
  for (void* p : dup)
    if (std::find(firstMet.begin(), firstMet.end(), p) == firstMet.end()) firstMet.push_back(p);
  EXPECT_EQ(std::vector<void*>(sorted.begin(), sorted.end()), firstMet);

  TList at;
  at.Add(&items[84]);  // the item of cell (0, 0)
  EXPECT_TRUE(g.CollectAtPoint({40, 40}, at, false)) << "entries the list held count";
  EXPECT_EQ(at.Count(), 1);
  EXPECT_TRUE(g.CollectAtPoint({0, 0}, at, false));
  EXPECT_EQ(at.Count(), 2) << "the repeat is dropped";
  g.ClearCells();
  EXPECT_EQ(g.CellCount, 169);
  EXPECT_EQ(RefsIn(g, 0, 0), 0);
}

}  // namespace
