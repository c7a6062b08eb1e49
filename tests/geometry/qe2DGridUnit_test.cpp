// Vertex grids: sizes, cell access and the facets a grid makes.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/qe2DGridUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// An open grid makes 2 (rows - 1) (cols - 1) facets. A closed one also joins its last column to
// the first, giving 2 (rows - 1) cols: 24 against 30 for 4 x 5. A single row or column, or no
// cells at all, makes none.
TEST(VertexGrid, FacetCountsOfClosedAndOpenGrids) {
  struct Case {
    int32_t rows, cols;
    bool closed;
    int32_t facets;
  } cases[] = {
      {4, 5, true, 2 * 3 * 5}, {4, 5, false, 2 * 3 * 4}, {1, 6, true, 0},
      {1, 6, false, 0},        {5, 1, false, 0},         {0, 0, true, 0},
  };
  for (const Case& c : cases) {
    TSysModel m;
    T2DBaseGrid g(&m, c.rows, c.cols, /*CreateVertices=*/true);
    // Read when the facets are made, so it must be set before Triangulate.
    g.Closed = c.closed;
    EXPECT_EQ(m.Vertices.Count, c.rows * c.cols);
    g.Triangulate(&m);
    EXPECT_EQ(m.Facets.Count, c.facets) << c.rows << " x " << c.cols << (c.closed ? " closed" : " open");
  }
}

// A tube of 3 rings on the unit circle: every facet faces outward with the
// closed winding when the columns run counter-clockwise, and each takes the
// grid's colour.
TEST(VertexGrid, ClosedTubeWindsOutwardInItsColour) {
  TSysModel m;
  const int rows = 3, cols = 8;
  T2DBaseGrid g(&m, rows, cols, /*CreateVertices=*/true);
  g.Closed = true;
  g.SetColour(0x123456);
  // Starts at a value other than 0, so the check in the loop proves that the call wrote it.
  int32_t err = 9;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      // Column 8 would fall on column 0 again; the seam is left to Closed and no vertex is doubled
      // there.
      double a = 2 * 3.14159265358979 * j / cols;
      g.SetPosition(i, j, err, {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), float(i)});
      ASSERT_EQ(err, 0);
      EXPECT_EQ(g.GetNode(i, j)->Tag, 0) << "a placed vertex loses the -1 tag";
    }
  g.Triangulate(&m);
  ASSERT_EQ(m.Facets.Count, 2 * (rows - 1) * cols);
  for (TSysFacet* f : m.Facets) {
    TVector3f c = VectorScale3f(
        VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
        1.0f / 3);
    // Without its height the facet's centre is a vector straight out from the axis, so a positive
    // product means the normal points outward.
    c.Z = 0;
    EXPECT_GT(VectorDot3f(f->Normal, c), 0.0f);
    EXPECT_EQ(f->GetColor(), 0x123456u);
  }
}

TEST(VertexGrid, CellAccessOutsideEmptyAndFilled) {
  TSysModel m;
  // The cells start out empty. Access reports -1 outside the grid, 1 for an empty cell and 0 on
  // success.
  T2DBaseGrid g(&m, 2, 3, /*CreateVertices=*/false);
  EXPECT_EQ(m.Vertices.Count, 0);
  TVector3f p{7, 7, 7};
  int32_t err = 0;
  for (auto [r, c] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 3}}) {
    g.GetPosition(r, c, p, err);
    EXPECT_EQ(err, -1);
    g.SetPosition(r, c, err, {1, 2, 3});
    EXPECT_EQ(err, -1);
    g.SetNode(r, c, err, nullptr);
    EXPECT_EQ(err, -1);
  }
  g.GetPosition(1, 2, p, err);
  EXPECT_EQ(err, 1) << "empty cell";
  g.SetPosition(1, 2, err, {1, 2, 3});
  EXPECT_EQ(err, 1);
  EXPECT_EQ(p.X, 7.0f) << "nothing written";

  TSysVertex* v = m.AddVertexXYZ(-1, 0, 0, 0);
  // The cell refers to the vertex itself, so a position set through the grid moves v in the model.
  g.SetNode(1, 2, err, v);
  EXPECT_EQ(err, 0);
  g.SetPosition(1, 2, err, {1, 2, 3});
  g.GetPosition(1, 2, p, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(p.Z, 3.0f);
  EXPECT_EQ(v->Z, 3.0f);
}

TEST(VertexGrid, NewVerticesAreTaggedAndParked) {
  TSysModel m;
  T2DBaseGrid g(&m, 2, 2, /*CreateVertices=*/true);
  TVector3f p;
  int32_t err;
  g.GetPosition(1, 1, p, err);
  EXPECT_EQ(err, 0);
  // Vertices that have not been placed wait far off at X = -20000 with tag -1.
  EXPECT_EQ(p.X, -20000.0f);
  EXPECT_EQ(g.GetNode(1, 1)->Tag, -1);
  EXPECT_EQ(g.GetNode(0, 1), m.Vertices.First->Next) << "row by row";
}

// A grid with a cell left empty makes every facet that does not need it.
TEST(VertexGrid, EmptyCellIsSkipped) {
  TSysModel m;
  T2DBaseGrid g(&m, 3, 3, /*CreateVertices=*/true);
  int32_t err;
  g.SetNode(1, 1, err, nullptr);
  g.Triangulate(&m);
  // The centre touches four squares. Two have their diagonal through it and lose both facets, two
  // lose one each: 8 - 6 = 2 remain.
  EXPECT_EQ(m.Facets.Count, 2 * 2 * 2 - 6) << "the centre cell is a corner of six facets of the open grid";
  for (TSysFacet* f : m.Facets)
    for (TSysVertex* c : f->Vertex) EXPECT_NE(c, nullptr);
}

TEST(VertexGridList, AppendsAndOwns) {
  TSysModel m;
  T2DGridList list;
  // Made with new because the list takes them over. The model is declared before the list and so
  // outlives it.
  auto* a = new T2DBaseGrid(&m, 1, 1, /*CreateVertices=*/false);
  auto* b = new T2DBaseGrid(&m, 1, 1, /*CreateVertices=*/false);
  list.Add(a);
  list.Add(b);
  EXPECT_EQ(list.Count, 2);
  EXPECT_EQ(list.First, a);
  EXPECT_EQ(list.Last, b);
  EXPECT_EQ(a->Next, b);
  EXPECT_EQ(b->Prev, a);
  // This list ends in null, unlike the ring of vertices in a model.
  EXPECT_EQ(b->Next, nullptr);
}

}  // namespace
