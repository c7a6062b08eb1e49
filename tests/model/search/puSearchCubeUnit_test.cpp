#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "model/search/puSearchCubeUnit.h"

namespace {

struct TItem {
  bool Marked = false;
};

// A grid over plain marked items, enough to drive the base.
class TItemCube : public TSearchCube3D {
 public:
  using TSearchCube3D::TSearchCube3D;
  using TSearchCube3D::WalkLine;
  bool CollectCell(int32_t IX, int32_t IY, int32_t IZ, TList& List) override {
    const TSearchCubeCell* cell = CellAt(IX, IY, IZ);
    if (!cell) return false;
    for (int32_t n = cell->Count - 1; n >= 0; --n) {
      auto* item = static_cast<TItem*>(cell->Items()[n]);
      if (item->Marked) continue;
      item->Marked = true;
      List.Add(item);
    }
    return true;
  }
  void UnmarkList(TList& List) override {
    for (void* item : List) static_cast<TItem*>(item)->Marked = false;
  }
};

std::vector<void*> Listed(TList& list) { return {list.begin(), list.end()}; }

// The items of one cell in list order (newest first).
std::vector<void*> CellItems(TItemCube& cube, int32_t i, int32_t j, int32_t k) {
  TList list;
  cube.CollectCell(i, j, k, list);
  cube.UnmarkList(list);
  return Listed(list);
}

TEST(SearchCube3D, CellSizeAndIndexBounds) {
  for (float size : {0.0f, -2.0f, 9e-6f}) {
    TItemCube cube(0, 0, 0, 4, 4, 4, size);
    EXPECT_EQ(cube.InvCellSize, 1) << size;
    EXPECT_EQ(cube.GetCellSize(), 1) << size;
  }
  TItemCube halves(-1, 0.3f, 2, 1, 2.2f, 2, 0.5f);
  EXPECT_EQ(halves.CellBox->MinX, -2);
  EXPECT_EQ(halves.CellBox->MaxX, 2);
  EXPECT_EQ(halves.CellBox->MinY, 0);     // floor(0.6)
  EXPECT_EQ(halves.CellBox->MaxY, 5);     // ceil(4.4)
  EXPECT_EQ(halves.CellBox->SizeZ(), 1);  // 2 is a multiple of the cell size: floor = ceil
  TItemCube flat(0, 0, 0.3f, 1, 1, 0.3f, 1);
  EXPECT_EQ(flat.CellBox->SizeZ(), 2);  // floor(0.3) and ceil(0.3) differ
  EXPECT_EQ(flat.Cells.size(), size_t(2 * 2 * 2));

  TItemCube inverted(0, 0, 0, -1, 1, 1, 1);
  EXPECT_FALSE(inverted.HasCells());
  EXPECT_EQ(inverted.GetBoundBox(), nullptr);
  TItem item;
  inverted.AddPoint({0, 0, 0}, &item);
  TList list;
  EXPECT_FALSE(inverted.CollectAll(list));
  EXPECT_FALSE(inverted.CollectInRadius({0, 0, 0}, list, 5));
  EXPECT_EQ(inverted.EstimateDistance({0, 0, 0}, 7), 7);
}

TEST(SearchCube3D, PointsRoundHalvesAwayFromZero) {
  TItemCube cube(-4, -4, -4, 4, 4, 4, 1);
  TItem a, b;
  cube.AddPoint({2.5f, -2.5f, 0.49f}, &a);
  EXPECT_EQ(cube.CellFirstItem(3, -3, 0), &a);
  EXPECT_EQ(cube.CellFirstItem(2, -2, 0), nullptr);
  cube.AddPoint({100, 0, 0}, &b);  // outside the grid: ignored
  EXPECT_EQ(cube.RefCount(), 1);
}

TEST(SearchCube3D, DuplicatesAndRemovalOrder) {
  TItemCube cube(0, 0, 0, 2, 2, 2, 1);
  TItem x, y, z;
  cube.AddToCell(1, 1, 1, &x);
  cube.AddToCell(1, 1, 1, &x);
  EXPECT_EQ(CellItems(cube, 1, 1, 1), std::vector<void*>{&x});
  cube.AllowDuplicates = true;
  cube.AddToCell(1, 1, 1, &x);
  EXPECT_EQ(CellItems(cube, 1, 1, 1).size(), 1u) << "a collection lists an item once";
  EXPECT_EQ(cube.RefCount(), 2);
  cube.RemoveFromCell(1, 1, 1, &x);
  EXPECT_EQ(cube.RefCount(), 1);
  cube.RemoveFromCell(1, 1, 1, &x);
  EXPECT_EQ(cube.CellFirstItem(1, 1, 1), nullptr);

  // A cell reading X, Y, Z (X first, the newest): the first item takes the
  // removed one's place.
  struct Case {
    TItem* removed;
    std::vector<void*> left;
  } cases[] = {{&z, {&y, &x}}, {&x, {&y, &z}}, {&y, {&x, &z}}};
  for (const Case& c : cases) {
    TItemCube cell(0, 0, 0, 1, 1, 1, 1);
    cell.AddToCell(0, 0, 0, &z);
    cell.AddToCell(0, 0, 0, &y);
    cell.AddToCell(0, 0, 0, &x);
    ASSERT_EQ(CellItems(cell, 0, 0, 0), (std::vector<void*>{&x, &y, &z}));
    cell.RemoveFromCell(0, 0, 0, c.removed);
    EXPECT_EQ(CellItems(cell, 0, 0, 0), c.left);
  }
}

TEST(SearchCube3D, CollectionsClearTheirMarks) {
  TItemCube cube(0, 0, 0, 3, 3, 3, 1);
  TItem t;
  cube.AddTriangle({0, 0, 0}, {3, 0, 0}, {0, 3, 0}, &t);
  EXPECT_GT(cube.RefCount(), 3);
  for (int pass = 0; pass < 2; ++pass) {
    TList list;
    EXPECT_TRUE(cube.CollectAll(list));
    EXPECT_EQ(Listed(list), std::vector<void*>{&t}) << "pass " << pass;
    EXPECT_FALSE(t.Marked);
  }
  TList list;
  EXPECT_TRUE(cube.CollectInBox({0.6f, 0.6f, -0.4f}, {1.4f, 1.4f, 0.4f}, list));
  EXPECT_EQ(list.Count(), 1);
  list.SetCount(0);
  EXPECT_FALSE(cube.CollectInBox({2, 2, 2}, {3, 3, 3}, list));
  EXPECT_TRUE(cube.CollectCornerCells({2.8f, 2.8f, 2.8f}, {0, 0, 0}, {3, 0, 0}, list));
  EXPECT_EQ(list.Count(), 1);
  list.SetCount(0);
  EXPECT_TRUE(cube.CollectInTriangle({1, 1, -1}, {1, 1, 1}, {1.2f, 1.1f, 1}, list));
  EXPECT_EQ(list.Count(), 1);
  cube.RemoveTriangle({0, 0, 0}, {3, 0, 0}, {0, 3, 0}, &t);
  EXPECT_EQ(cube.RefCount(), 0);
}

// The sphere reaches cell (2, 0, 0) through the middle of its face: the box
// lies 1.13 from P, its nearest corner 1.33, the radius is 1.236.
TEST(SearchCube3D, RadiusReachesCellsThroughTheirFaces) {
  TItemCube cube(-4, -4, -4, 4, 4, 4, 1);
  TItem far, beyond;
  cube.AddToCell(2, 0, 0, &far);
  cube.AddToCell(3, 0, 0, &beyond);
  TList list;
  EXPECT_TRUE(cube.CollectInRadius({0.37f, 0, 0}, list, 1.236f));
  EXPECT_EQ(Listed(list), std::vector<void*>{&far});
  list.SetCount(0);
  EXPECT_FALSE(cube.CollectInRadius({0.37f, 0, 0}, list, 0));  // the cell of P only, which is empty
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_FALSE(cube.CollectInRadius({0.37f, 0, 0}, list, -1));
}

// Cells reached by the sphere are exactly those whose box lies within the
// radius, on random grids, points and radii, against a brute-force scan.
TEST(SearchCube3D, RadiusCollectionMatchesBoxDistances) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-3, 3);
  TItemCube cube(-3, -3, -3, 3, 3, 3, 0.7f);
  const TpuBoundBox3i& b = *cube.CellBox;
  std::vector<TItem> items(size_t(b.SizeX() * b.SizeY() * b.SizeZ()));
  size_t n = 0;
  for (int32_t i = b.MinX; i <= b.MaxX; ++i)
    for (int32_t j = b.MinY; j <= b.MaxY; ++j)
      for (int32_t k = b.MinZ; k <= b.MaxZ; ++k) cube.AddToCell(i, j, k, &items[n++]);
  for (int q = 0; q < 300; ++q) {
    const TVector3f p{u(rng), u(rng), u(rng)};
    const float radius = std::fabs(u(rng));
    TList list;
    cube.CollectInRadius(p, list, radius);
    std::set<void*> got(list.begin(), list.end());
    std::set<void*> want;
    n = 0;
    const double g[3] = {p.X / 0.7, p.Y / 0.7, p.Z / 0.7}, r = radius / 0.7;
    for (int32_t i = b.MinX; i <= b.MaxX; ++i)
      for (int32_t j = b.MinY; j <= b.MaxY; ++j)
        for (int32_t k = b.MinZ; k <= b.MaxZ; ++k, ++n) {
          const int32_t c[3] = {i, j, k};
          double d2 = 0;
          for (int a = 0; a < 3; ++a) {
            const double d = std::max(0.0, std::fabs(g[a] - c[a]) - 0.5);
            d2 += d * d;
          }
          // A hair either side of the radius is left to rounding.
          if (d2 < r * r * (1 - 1e-5)) want.insert(&items[n]);
          if (d2 > r * r * (1 + 1e-5) + 1e-9) {
            EXPECT_FALSE(got.count(&items[n])) << "cell beyond the radius";
          }
        }
    for (void* w : want) EXPECT_TRUE(got.count(w)) << "cell within the radius missed";
    EXPECT_EQ(got.size(), size_t(list.Count())) << "an item listed twice";
  }
}

// Triangles enter every cell they pass through and no cell they keep clear
// of, on random triangles; the truth comes from sampling the triangle.
TEST(SearchCube3D, TrianglesEnterTheCellsTheyCross) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-2.5f, 2.5f);
  for (int q = 0; q < 200; ++q) {
    TItemCube cube(-3, -3, -3, 3, 3, 3, 0.5f);
    TItem t;
    const TVector3f a{u(rng), u(rng), u(rng)}, b{u(rng), u(rng), u(rng)};
    // Every fourth triangle is a sliver.
    const TVector3f c =
        q % 4 ? TVector3f{u(rng), u(rng), u(rng)} : VectorAdd3f(a, VectorScale3f(VectorSub3f(b, a), 0.3f));
    cube.AddTriangle(a, b, c, &t);
    std::set<std::array<int32_t, 3>> sampled;
    std::vector<TVector3f> samples;
    for (int s = 0; s <= 60; ++s)
      for (int v = 0; v <= 60 - s; ++v) {
        const float ws = s / 60.0f, wv = v / 60.0f;
        const TVector3f x =
            VectorAdd3f(a, VectorAdd3f(VectorScale3f(VectorSub3f(b, a), ws), VectorScale3f(VectorSub3f(c, a), wv)));
        samples.push_back(x);
        const TVector3f g = VectorScale3f(x, 2);
        // Points near a cell border are left out: either side is right.
        bool clear = true;
        for (int ax = 0; ax < 3; ++ax) clear = clear && std::fabs(std::fabs(g[ax] - std::round(g[ax])) - 0.5f) > 1e-3f;
        if (clear) sampled.insert({int32_t(std::lround(g.X)), int32_t(std::lround(g.Y)), int32_t(std::lround(g.Z))});
      }
    for (const auto& cell : sampled)
      EXPECT_EQ(cube.CellFirstItem(cell[0], cell[1], cell[2]), &t) << "triangle " << q << " missed a cell";
    // No entered cell lies beyond half a cell diagonal (and the sampling's
    // spacing) from the triangle.
    const TpuBoundBox3i& box = *cube.CellBox;
    for (int32_t i = box.MinX; i <= box.MaxX; ++i)
      for (int32_t j = box.MinY; j <= box.MaxY; ++j)
        for (int32_t k = box.MinZ; k <= box.MaxZ; ++k) {
          if (!cube.CellFirstItem(i, j, k)) continue;
          const TVector3f centre{i * 0.5f, j * 0.5f, k * 0.5f};
          float nearest = 1e9f;
          for (const TVector3f& x : samples) nearest = std::min(nearest, VectorDistance3f(centre, x));
          EXPECT_LE(nearest, 0.5f * 0.867f + 0.15f) << "triangle " << q << " entered a cell it keeps clear of";
        }
  }
}

TEST(SearchCube3D, LineWalks) {
  TItemCube cube(0, 0, 0, 4, 4, 4, 1);
  std::vector<TItem> items(125);
  for (int32_t i = 0; i <= 4; ++i)
    for (int32_t j = 0; j <= 4; ++j)
      for (int32_t k = 0; k <= 4; ++k) cube.AddToCell(i, j, k, &items[size_t(i * 25 + j * 5 + k)]);
  enum { kLine, kThrough, kRay, kSegment };
  auto cells = [&](const TVector3f& p, const TVector3f& d, int how) {
    TList list;
    const TVector3f q = VectorAdd3f(p, d);
    bool any = how == kRay       ? cube.CollectAlongRay(p, q, list)
               : how == kSegment ? cube.CollectAlongSegment(p, q, list)
               : how == kThrough ? cube.CollectOnLineThrough(p, q, list)
                                 : cube.CollectOnLine(p, d, list);
    std::vector<std::array<int, 3>> out;
    for (void* it : list) {
      const auto n = static_cast<TItem*>(it) - items.data();
      out.push_back({int(n / 25), int(n / 5 % 5), int(n % 5)});
    }
    EXPECT_EQ(any, !out.empty());
    return out;
  };
  // Parallel to an axis: only that axis steps, from the entry on, whatever P.
  using C = std::vector<std::array<int, 3>>;
  EXPECT_EQ(cells({2, 1.2f, 3}, {0, -1, 0}, kLine), (C{{2, 4, 3}, {2, 3, 3}, {2, 2, 3}, {2, 1, 3}, {2, 0, 3}}));
  EXPECT_EQ(cells({2, 1.2f, 3}, {0, 0.5f, 0}, kThrough), (C{{2, 0, 3}, {2, 1, 3}, {2, 2, 3}, {2, 3, 3}, {2, 4, 3}}));
  // Steps that tie on two axes go X first, on all three X and Y together.
  EXPECT_EQ(cells({0, 0, 1}, {1, 1, 0}, kLine).size(), 9u);
  C diagonal = cells({0, 0, 0}, {1, 1, 1}, kLine);
  ASSERT_GE(diagonal.size(), 3u);
  EXPECT_EQ(diagonal[0], (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(diagonal[1], (std::array<int, 3>{1, 1, 0}));
  EXPECT_EQ(diagonal[2], (std::array<int, 3>{1, 1, 1}));
  // Outside the bounds nothing is collected.
  EXPECT_TRUE(cells({-1, -1, 9}, {1, 0, 0}, kLine).empty());
  EXPECT_TRUE(cells({2, 2, 2}, {0, 0, 0}, kLine).empty());
  // A ray starts at its own cell inside the grid, at the entry outside it,
  // and runs on past Q; behind P nothing.
  EXPECT_EQ(cells({2, 1.2f, 3}, {0, 0.1f, 0}, kRay), (C{{2, 1, 3}, {2, 2, 3}, {2, 3, 3}, {2, 4, 3}}));
  EXPECT_EQ(cells({2, -3, 3}, {0, 1, 0}, kRay), (C{{2, 0, 3}, {2, 1, 3}, {2, 2, 3}, {2, 3, 3}, {2, 4, 3}}));
  EXPECT_TRUE(cells({2, 7, 3}, {0, 1, 0}, kRay).empty());
  EXPECT_TRUE(cells({2, 2, 2}, {0, 0, 0}, kRay).empty());
  EXPECT_EQ(cells({0, 0, 0}, {1, 1, 1}, kRay), diagonal);
  // A segment stops at its end, is clipped to the grid at both ends and
  // keeps its own cell when it has no length.
  EXPECT_EQ(cells({2, 1.2f, 3}, {0, 1.5f, 0}, kSegment), (C{{2, 1, 3}, {2, 2, 3}, {2, 3, 3}}));
  EXPECT_EQ(cells({2, -3, 3}, {0, 4.2f, 0}, kSegment), (C{{2, 0, 3}, {2, 1, 3}}));
  EXPECT_EQ(cells({2, -3, 3}, {0, 20, 0}, kSegment), (C{{2, 0, 3}, {2, 1, 3}, {2, 2, 3}, {2, 3, 3}, {2, 4, 3}}));
  EXPECT_EQ(cells({2, 3.8f, 3}, {0, -1, 0}, kSegment), (C{{2, 4, 3}, {2, 3, 3}}));
  EXPECT_TRUE(cells({2, -3, 3}, {0, 2, 0}, kSegment).empty());
  EXPECT_TRUE(cells({2, 7, 3}, {0, 1, 0}, kSegment).empty());
  EXPECT_EQ(cells({2, 2, 2}, {0, 0, 0}, kSegment), (C{{2, 2, 2}}));
  EXPECT_EQ(cells({0, 0, 0}, {1.2f, 1.2f, 1.2f}, kSegment), (C{diagonal[0], diagonal[1], diagonal[2]}));
}

// A walk that passes over the cells before its skip point goes on with the
// very cells of the whole walk, ties between axes included; a ray collected
// within a length is the start of the whole ray's list.
TEST(SearchCube3D, ShortenedWalksAreTheWholeWalksPart) {
  TItemCube cube(-6, -6, -6, 6, 6, 6, 0.5f);
  std::vector<TItem> items(25 * 25 * 25);
  for (int32_t i = -12; i <= 12; ++i)
    for (int32_t j = -12; j <= 12; ++j)
      for (int32_t k = -12; k <= 12; ++k)
        cube.AddToCell(i, j, k, &items[size_t((i + 12) * 625 + (j + 12) * 25 + (k + 12))]);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> coordinate(-5, 5);
  std::uniform_int_distribution<int> small(-2, 2);
  using C = std::vector<std::array<int32_t, 3>>;
  for (int n = 0; n < 400; ++n) {
    // Every other line runs through cell corners along a direction of small
    // whole numbers, where axes tie.
    TVector3f p{coordinate(random), coordinate(random), coordinate(random)}, d;
    if (n % 2) {
      p = {std::round(p.X), std::round(p.Y) + 0.25f, std::round(p.Z)};
      d = {float(small(random)), float(small(random)), float(small(random))};
      if (d.X == 0 && d.Y == 0 && d.Z == 0) d = {1, 1, 1};
    } else {
      d = {coordinate(random), coordinate(random), coordinate(random)};
    }
    d = VectorNormalize3f(d);
    auto walk = [&](double skip) {
      C out;
      cube.WalkLine(
          p, d, /*InsideOnly=*/false,
          [&](int32_t i, int32_t j, int32_t k) {
            out.push_back({i, j, k});
            return true;
          },
          false, nullptr, skip);
      return out;
    };
    const C whole = walk(-std::numeric_limits<double>::infinity());
    for (double skip : {-20.0, -3.0, -0.7, 0.0, 2.5, 20.0}) {
      const C part = walk(skip);
      ASSERT_LE(part.size(), whole.size());
      ASSERT_TRUE(std::equal(part.begin(), part.end(), whole.end() - std::ptrdiff_t(part.size())))
          << "line " << n << ", skip " << skip;
      if (skip == -0.7 && !part.empty()) {
        // The first cell kept lies near the skip point: about two cells
        // (0.5 each) around 0.7 behind P.
        const TVector3f c{part[0][0] * 0.5f, part[0][1] * 0.5f, part[0][2] * 0.5f};
        EXPECT_LT(std::fabs(VectorDot3f(VectorSub3f(c, p), d) + 0.7f), 1.0f);
      }
    }
    for (double limit : {0.0, 1.0, 4.0}) {
      TList all, within;
      cube.CollectAlongRay(p, VectorAdd3f(p, d), all);
      cube.CollectAlongRayWithin(p, VectorAdd3f(p, d), limit, within);
      const std::vector<void*> a = Listed(all), w = Listed(within);
      ASSERT_LE(w.size(), a.size());
      EXPECT_TRUE(std::equal(w.begin(), w.end(), a.begin()));
      // Within the length every crossed cell is there (a cell holds at most
      // 0.87 of the line).
      EXPECT_GE(w.size(), std::min(a.size(), size_t(limit / 0.87)));
    }
  }
}

TEST(SearchCube3D, DistanceEstimateBoundsTheNearestItem) {
  TItemCube empty(0, 0, 0, 9, 9, 9, 1);
  EXPECT_EQ(empty.EstimateDistance({5, 5, 5}, 123), 123);

  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(0, 9);
  TItemCube cube(0, 0, 0, 9, 9, 9, 1);
  std::vector<TVector3f> points;
  std::vector<TItem> items(8);
  for (TItem& it : items) {
    points.push_back({u(rng), u(rng), u(rng)});
    cube.AddPoint(points.back(), &it);
  }
  for (int q = 0; q < 200; ++q) {
    const TVector3f p{u(rng) * 1.4f - 2, u(rng), u(rng)};
    double nearest = 1e9;
    for (const TVector3f& x : points) nearest = std::min<double>(nearest, VectorDistance3f(p, x));
    EXPECT_GE(cube.EstimateDistance(p, 1e6f) * (1 + 1e-6), nearest);
  }
  // The growth stops once the block reaches beyond MaxDist.
  TItemCube sparse(0, 0, 0, 9, 9, 9, 1);
  TItem corner;
  sparse.AddPoint({9, 9, 9}, &corner);
  EXPECT_EQ(sparse.EstimateDistance({0, 0, 0}, 2), 2);
  EXPECT_NEAR(sparse.EstimateDistance({0, 0, 0}, 100), std::sqrt(243.0f) + std::sqrt(0.75f), 1e-4);
}

TEST(SearchCube3D, PoolHoldsTheBulkAndHeapTheRest) {
  TItemCube cube(0, 0, 0, 3, 3, 3, 1);
  std::vector<TItem> items(40);
  {
    TStaticMemoryScope scope(*cube.Pool);
    for (size_t n = 0; n < items.size(); ++n) cube.AddPoint({float(n % 4), float(n / 4 % 4), 0}, &items[n]);
  }
  // Later growth and removal keep the contents whatever block a cell sits in.
  TItem extra;
  cube.AddPoint({0, 0, 0}, &extra);
  cube.RemovePoint({1, 0, 0}, &items[1]);
  TList all;
  cube.CollectAll(all);
  EXPECT_EQ(all.Count(), 40);
  EXPECT_EQ(cube.CellFirstItem(0, 0, 0), &extra);
  cube.ClearCells();
  EXPECT_EQ(cube.RefCount(), 0);
  EXPECT_EQ(cube.CellFirstItem(0, 0, 0), nullptr);
}

}  // namespace
