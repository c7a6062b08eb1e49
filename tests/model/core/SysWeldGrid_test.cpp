// Welding corners into shared vertices: the first-made match of a corner's
// unit cell, at any scale of the coordinates.

#include "model/core/SysWeldGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr float kTolerance = 0.00001f;

// The welding rule written out plainly: each unit cell keeps its points in
// the order made, a corner takes the first within the tolerance on every
// axis; handed over cell by cell (z, then y, then x ascending).
struct TReferenceWeld {
  struct TCell {
    float Key[3];
    std::vector<int> Points;
  };
  std::vector<TCell> Cells;
  std::vector<TVector3f> Positions;

  int Weld(const TVector3f& p) {
    const float key[3] = {std::nearbyint(p.X) + 0.0f, std::nearbyint(p.Y) + 0.0f, std::nearbyint(p.Z) + 0.0f};
    auto cell = std::find_if(Cells.begin(), Cells.end(), [&](const TCell& c) {
      return c.Key[0] == key[0] && c.Key[1] == key[1] && c.Key[2] == key[2];
    });
    if (cell == Cells.end()) cell = Cells.insert(Cells.end(), TCell{{key[0], key[1], key[2]}, {}});
    for (int id : cell->Points) {
      const TVector3f& q = Positions[static_cast<size_t>(id)];
      if (std::fabs(q.X - p.X) < kTolerance && std::fabs(q.Y - p.Y) < kTolerance && std::fabs(q.Z - p.Z) < kTolerance)
        return id;
    }
    Positions.push_back(p);
    cell->Points.push_back(static_cast<int>(Positions.size() - 1));
    return cell->Points.back();
  }

  std::vector<TVector3f> HandOver() const {
    std::vector<TCell> cells = Cells;
    std::stable_sort(cells.begin(), cells.end(), [](const TCell& a, const TCell& b) {
      for (int axis = 2; axis >= 0; --axis)
        if (a.Key[axis] != b.Key[axis]) return a.Key[axis] < b.Key[axis];
      return false;
    });
    std::vector<TVector3f> out;
    for (const TCell& c : cells)
      for (int id : c.Points) out.push_back(Positions[static_cast<size_t>(id)]);
    return out;
  }
};

// The corners of a wavy 8 x 8 grid of triangles, every occurrence of a grid
// point moved a little: repeats stay within the tolerance of each other,
// except at every fifth point, whose second occurrence lies 1.6 tolerances
// away (a vertex of its own) and whose third lies 0.8 tolerances from both
// (it takes the first made). The offsets are in absolute units, so the
// welding is the same at every scale.
std::vector<TVector3f> Corners(float Scale) {
  constexpr int n = 8;
  std::vector<int> seen((n + 1) * (n + 1), 0);
  auto point = [&](int i, int j) {
    const int index = j * (n + 1) + i;
    const int k = seen[static_cast<size_t>(index)]++;
    static const float wobble[6] = {0, 0.3f, -0.3f, 0.3f, -0.3f, 0};
    float dx = wobble[k % 6], dy = wobble[(k + 2) % 6];
    if (index % 5 == 0 && k == 1) dx = 1.6f, dy = 0;
    if (index % 5 == 0 && k == 2) dx = 0.8f, dy = 0;
    return TVector3f{(float(i) + 0.25f) * Scale + dx * kTolerance, (float(j) + 0.25f) * Scale + dy * kTolerance,
                     (0.25f + 0.125f * float((i * 3 + j) % 4)) * Scale};
  };
  std::vector<TVector3f> corners;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      for (const auto& [a, b] : {std::pair{i, j}, {i + 1, j}, {i + 1, j + 1}}) corners.push_back(point(a, b));
      for (const auto& [a, b] : {std::pair{i, j}, {i + 1, j + 1}, {i, j + 1}}) corners.push_back(point(a, b));
    }
  return corners;
}

std::vector<TVector3f> RingPositions(TSysVertexList& list) {
  std::vector<TVector3f> out;
  for (TSysVertex* v : list) out.push_back(v->Position());
  return out;
}

void ExpectSamePositions(const std::vector<TVector3f>& a, const std::vector<TVector3f>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(std::bit_cast<uint32_t>(a[i].X), std::bit_cast<uint32_t>(b[i].X)) << "vertex " << i;
    EXPECT_EQ(std::bit_cast<uint32_t>(a[i].Y), std::bit_cast<uint32_t>(b[i].Y)) << "vertex " << i;
    EXPECT_EQ(std::bit_cast<uint32_t>(a[i].Z), std::bit_cast<uint32_t>(b[i].Z)) << "vertex " << i;
  }
}

TEST(WeldGrid, TakesTheFirstMadeMatchOfTheUnitCellAtEveryScale) {
  std::vector<int> firstPartition;
  for (float scale : {1.0f, 0.01f, 0.001f}) {
    SCOPED_TRACE(scale);
    const std::vector<TVector3f> corners = Corners(scale);
    TReferenceWeld reference;
    std::vector<int> expected;
    for (const TVector3f& c : corners) expected.push_back(reference.Weld(c));

    // Welding one corner at a time.
    TSysWeldGrid welding(kTolerance, corners.size());
    std::vector<TSysVertex*> made;
    for (size_t i = 0; i < corners.size(); ++i) {
      bool created;
      TSysVertex* v = welding.Weld(corners[i], created);
      EXPECT_EQ(created, expected[i] == static_cast<int>(made.size())) << "corner " << i;
      if (created) made.push_back(v);
      ASSERT_LT(expected[i], static_cast<int>(made.size()));
      EXPECT_EQ(v, made[static_cast<size_t>(expected[i])]) << "corner " << i;
    }
    TSysVertexList weldedRing;
    welding.MoveInto(weldedRing);
    ExpectSamePositions(RingPositions(weldedRing), reference.HandOver());

    // Placing every corner first: the same points, numbered alike.
    TSysWeldGrid placing(kTolerance, corners.size());
    std::vector<uint32_t> points;
    for (const TVector3f& c : corners) points.push_back(placing.Place(c));
    for (size_t i = 0; i < corners.size(); ++i) EXPECT_EQ(points[i], static_cast<uint32_t>(expected[i]));
    placing.MakeVertices();
    EXPECT_EQ(placing.VertexOf(points[5])->Position().X, placing.PositionOf(points[5]).X);
    TSysVertexList placedRing;
    placing.MoveInto(placedRing);
    ExpectSamePositions(RingPositions(placedRing), reference.HandOver());

    // The same corners share a vertex whatever the scale.
    if (firstPartition.empty()) firstPartition = expected;
    EXPECT_EQ(expected, firstPartition);
  }
  EXPECT_EQ(*std::max_element(firstPartition.begin(), firstPartition.end()) + 1, 81 + 17);
}

TEST(WeldGrid, BordersInsideAUnitCellDoNotKeepNearCornersApart) {
  // A crowded unit cell is searched by finer cells, and 0.25 lies on one of
  // their borders; corners on either side of it weld, with the first made
  // kept.
  TSysWeldGrid grid(kTolerance, 256);
  bool created;
  constexpr int kCrowd = 100;
  for (int i = 0; i < kCrowd; ++i) grid.Weld({-0.4f + 0.001f * float(i), 0, 0}, created);
  const float below = 0.25f - 0.4f * kTolerance, above = 0.25f + 0.4f * kTolerance;
  TSysVertex* first = grid.Weld({below, below, below}, created);
  EXPECT_TRUE(created);
  EXPECT_EQ(grid.Weld({above, above, above}, created), first);
  EXPECT_FALSE(created);
  EXPECT_EQ(grid.Weld({below, above, below}, created), first);
  EXPECT_EQ(grid.Weld({-0.4f + 0.001f * 7 + 0.5f * kTolerance, 0, 0}, created)->X, -0.4f + 0.001f * 7);

  // A corner that is no number never welds, not even to itself.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TSysVertex* a = grid.Weld({nan, 0, 0}, created);
  EXPECT_TRUE(created);
  EXPECT_NE(grid.Weld({nan, 0, 0}, created), a);
  EXPECT_TRUE(created);
  EXPECT_EQ(grid.VertexCount(), kCrowd + 3u);
  TSysVertexList ring;
  grid.MoveInto(ring);
  EXPECT_EQ(ring.Count, kCrowd + 3);
}

TEST(WeldGrid, CornersInRandomOrderTakeTheFirstMadeMatchAtAnyScale) {
  // A 40 x 40 patch of points 6 tolerances apart at scale 0.001 (all in one
  // unit cell) and the same patch in millimetres, each point met six times
  // within 0.9 tolerances of itself, the corners shuffled: near repeats
  // cross the borders of the fine cells, and many come back only after
  // thousands of others.
  std::mt19937 rng(154);
  std::uniform_real_distribution<float> wobble(-0.9f * kTolerance, 0.9f * kTolerance);
  for (float spacing : {6 * kTolerance, 0.2f}) {
    SCOPED_TRACE(spacing);
    std::vector<TVector3f> corners;
    for (int i = 0; i < 40; ++i)
      for (int j = 0; j < 40; ++j)
        for (int k = 0; k < 6; ++k)
          corners.push_back({0.0123f + float(i) * spacing + (k ? wobble(rng) : 0.f),
                             -0.0071f + float(j) * spacing + (k ? wobble(rng) : 0.f), 0.0042f + wobble(rng)});
    std::shuffle(corners.begin(), corners.end(), rng);
    TReferenceWeld reference;
    TSysWeldGrid grid(kTolerance, 64);  // too small at first: the tables grow
    for (size_t i = 0; i < corners.size(); ++i)
      ASSERT_EQ(grid.Place(corners[i]), static_cast<uint32_t>(reference.Weld(corners[i]))) << "corner " << i;
    grid.MakeVertices();
    TSysVertexList ring;
    grid.MoveInto(ring);
    ExpectSamePositions(RingPositions(ring), reference.HandOver());
  }
}

// Placed all at once, corners weld as placed one by one (which the tests
// above hold to the plain rule): the same corners share a point, each point
// lies where its first corner does, and the hand-over order is the same.
void ExpectPlacedAllAsOneByOne(const std::vector<TVector3f>& corners) {
  TSysWeldGrid oneByOne(kTolerance, corners.size());
  std::vector<uint32_t> expected;
  for (const TVector3f& c : corners) expected.push_back(oneByOne.Place(c));
  TSysWeldGrid grid(kTolerance, corners.size());
  std::vector<uint32_t> points(corners.size());
  grid.PlaceAll(corners.data(), corners.size(), points.data());
  ASSERT_EQ(grid.VertexCount(), oneByOne.VertexCount());
  std::vector<int64_t> pointOf(oneByOne.VertexCount(), -1);  // by point placed one by one
  for (size_t i = 0; i < corners.size(); ++i) {
    int64_t& p = pointOf[expected[i]];
    if (p < 0) p = points[i];
    ASSERT_EQ(points[i], static_cast<uint32_t>(p)) << "corner " << i;
  }
  for (size_t r = 0; r < pointOf.size(); ++r)
    ASSERT_EQ(grid.PositionOf(static_cast<uint32_t>(pointOf[r])).X, oneByOne.PositionOf(static_cast<uint32_t>(r)).X);
  grid.MakeVertices();
  oneByOne.MakeVertices();
  TSysVertexList ring, expectedRing;
  grid.MoveInto(ring);
  oneByOne.MoveInto(expectedRing);
  ExpectSamePositions(RingPositions(ring), RingPositions(expectedRing));
}

TEST(WeldGrid, PlacingAllAtOnceWeldsAsOneByOne) {
  std::mt19937 rng(1540);
  std::uniform_real_distribution<float> wobble(-0.45f * kTolerance, 0.45f * kTolerance);
  // A patch of 300 x 300 points Spacing apart from Origin, each met three
  // times (exactly, or within Wobble tolerances of its first), shuffled:
  // too many points for corners to come back soon, so they are welded by
  // cells and blocks.
  auto patch = [&](float spacing, TVector3f origin, float wobbleShare) {
    std::vector<TVector3f> corners;
    for (int i = 0; i < 300; ++i)
      for (int j = 0; j < 300; ++j)
        for (int k = 0; k < 3; ++k) {
          const float w = k > 0 ? wobbleShare : 0;
          corners.push_back({origin.X + float(i) * spacing + w * wobble(rng),
                             origin.Y + float(j) * spacing + w * wobble(rng),
                             origin.Z + 0.37f * float((i + j) % 3) * spacing + w * wobble(rng)});
        }
    std::shuffle(corners.begin(), corners.end(), rng);
    return corners;
  };
  struct TCase {
    const char* Name;
    std::vector<TVector3f> Corners;
  };
  const std::vector<TCase> cases = {
      // Few corners a cell, near repeats across cell borders.
      {"small cells", patch(0.2f, {0.01f, -0.02f, 0.003f}, 1)},
      // More corners in one cell than a block takes.
      {"crowded cell, exact repeats", patch(0.0003f, {0.01f, -0.02f, 0.003f}, 0)},
      {"crowded cell, near repeats", patch(0.0003f, {0.01f, -0.02f, 0.003f}, 1)},
      // Repeats within a tolerance of points 6 tolerances apart: near
      // corners lie on both sides of block borders.
      {"crowded cell, near points", patch(6 * kTolerance, {0.0123f, -0.0071f, 0.0042f}, 2)},
      {"across a cell border", patch(0.0003f, {0.494f, 2.0f, -1.0f}, 1)},
      // Corners in scan-like order, all at one spot, none.
      {"scan order", Corners(0.001f)},
      {"one spot", std::vector<TVector3f>(5000, TVector3f{0.25f, -3.0f, 7.5f})},
      {"none", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectPlacedAllAsOneByOne(c.Corners);
  }
}

TEST(WeldGrid, FarCoordinatesWeldOnlyWhenEqual) {
  // Floats this large lie farther apart than the tolerance.
  TSysWeldGrid grid(kTolerance, 16);
  bool created;
  const float far = 3e13f, farthest = std::numeric_limits<float>::max();
  TSysVertex* a = grid.Weld({far, 1, -far}, created);
  EXPECT_TRUE(created);
  EXPECT_EQ(grid.Weld({far, 1.000005f, -far}, created), a);
  EXPECT_FALSE(created);
  EXPECT_NE(grid.Weld({std::nextafter(far, 0.0f), 1, -far}, created), a);
  EXPECT_TRUE(created);
  TSysVertex* b = grid.Weld({farthest, -farthest, 0}, created);
  EXPECT_EQ(grid.Weld({farthest, -farthest, 0.000005f}, created), b);
  EXPECT_EQ(grid.VertexCount(), 3u);
}

}  // namespace
