#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "model/search/TriangleCellsUnit.h"
#include "model/search/puCubeSearchUtilUnit.h"

namespace {

std::vector<void*> Chain(const TCubeRefList& list) {
  std::vector<void*> out;
  for (const TCubeRef* r = list.First; r; r = r->Next) out.push_back(r->Item);
  return out;
}

// Removal moves the first item into the removed one's place, with heap and
// pooled references mixed in one chain.
TEST(CubeRefList, RemovalKeepsTheChainShortAndOrdered) {
  TStaticMemoryManager pool(4096, 4096, /*zeroFill=*/false);
  int x, y, z;
  TCubeRefList list;
  list.AddRef(&z);
  {
    TStaticMemoryScope scope(pool);
    EXPECT_TRUE(list.AddStaticRefUnique(&y));
    EXPECT_FALSE(list.AddStaticRefUnique(&y));
    list.AddStaticRef(&x);
  }
  ASSERT_EQ(Chain(list), (std::vector<void*>{&x, &y, &z}));
  EXPECT_EQ(list.Count, 3);
  EXPECT_TRUE(list.RemoveRef(&z));
  EXPECT_EQ(Chain(list), (std::vector<void*>{&y, &x}));
  EXPECT_FALSE(list.RemoveRef(&z));
  list.AddItem(&y, /*AllowDuplicate=*/true);
  EXPECT_EQ(list.Count, 3) << "a duplicate when allowed";
  list.AddItem(&y, /*AllowDuplicate=*/false);
  EXPECT_EQ(list.Count, 3);
  list.Clear();
  EXPECT_EQ(list.First, nullptr);
  EXPECT_EQ(list.Count, 0);
}

// Every cell of Box whose box meets the triangle's bounding box, put to the
// plain triangle-cell test (which answers only for such cells), X outermost.
template <class Visit>
void TestEveryCell(const TpuBoundBox3i& Box, const TVector3f& A, const TVector3f& B, const TVector3f& C,
                   Visit&& visit) {
  auto meets = [&](int axis, int32_t cell) {
    return cell - 0.5f <= std::max({A[axis], B[axis], C[axis]}) && cell + 0.5f >= std::min({A[axis], B[axis], C[axis]});
  };
  for (int32_t i = Box.MinX; i <= Box.MaxX; ++i)
    for (int32_t j = Box.MinY; j <= Box.MaxY; ++j)
      for (int32_t k = Box.MinZ; k <= Box.MaxZ; ++k)
        if (meets(0, i) && meets(1, j) && meets(2, k) && TriangleOverlapsCell(A, B, C, i, j, k)) visit(i, j, k);
}

}  // namespace

// The build's cell walk, which passes over the test for a triangle within
// one cell, visits what the plain test finds among the cells of the box, in
// the same order: tiny, small and long triangles, slivers, a null one, and
// triangles that reach past the grid's box or lie outside it.
TEST(TriangleCells, PreparedWalkVisitsTheTestedCells) {
  const TpuBoundBox3i box(-4, 4, -4, 4, -4, 4);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> at(-6, 6), unit(-1, 1);
  using TCells = std::vector<std::array<int32_t, 3>>;
  int oneCell = 0, clamped = 0;
  for (int n = 0; n < 3000; ++n) {
    const float size = n % 4 == 0 ? 0.05f : n % 4 == 1 ? 0.6f : n % 4 == 2 ? 2.5f : 9.0f;
    const TVector3f a{at(rng), at(rng), at(rng)};
    auto near = [&] { return TVector3f{a.X + size * unit(rng), a.Y + size * unit(rng), a.Z + size * unit(rng)}; };
    TVector3f b = near(), c = n % 97 == 0 ? a : near();
    if (n % 13 == 0) c = {(a.X + b.X) / 2, (a.Y + b.Y) / 2 + 1e-4f, (a.Z + b.Z) / 2};  // a sliver
    TCells walked, tested;
    ForEachOverlappedCell(box, a, b, c, [&](int32_t i, int32_t j, int32_t k) { walked.push_back({i, j, k}); });
    TestEveryCell(box, a, b, c, [&](int32_t i, int32_t j, int32_t k) { tested.push_back({i, j, k}); });
    ASSERT_EQ(walked, tested) << n;
    const std::array<int32_t, 3> cell{RoundToIntClamped(a.X), RoundToIntClamped(a.Y), RoundToIntClamped(a.Z)};
    const bool inside = box.Contains(cell[0], cell[1], cell[2]);
    oneCell += walked.size() == 1 && inside;
    clamped += !inside && !walked.empty();
  }
  EXPECT_GT(oneCell, 100);
  EXPECT_GT(clamped, 100);
}
