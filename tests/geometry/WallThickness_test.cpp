// The wall-thickness measure: two plates facing away from each other, a
// plate alone, and the angle that decides which facets count.
#include <gtest/gtest.h>

#include <vector>

#include "geometry/WallThicknessUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// A square plate of N x N cells of 1 at height Z, facing up or down.
void WallThicknessPlate(TSysModel& m, float z, int n, bool up) {
  std::vector<TSysVertex*> p;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) p.push_back(m.AddVertex({float(i), float(j), z}));
  auto at = [&](int i, int j) { return p[static_cast<size_t>(j * (n + 1) + i)]; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      if (up) {
        m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
        m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
      } else {
        m.AddFacet(at(i, j), at(i + 1, j + 1), at(i + 1, j));
        m.AddFacet(at(i, j), at(i, j + 1), at(i + 1, j + 1));
      }
    }
}

TEST(WallThickness, TheOppositeSideOfAWallAndNothingWithoutOne) {
  TSysModel wall;
  WallThicknessPlate(wall, 2, 6, /*up=*/true);
  WallThicknessPlate(wall, 0, 6, /*up=*/false);
  wall.BuildVertexFacetLinks(true);
  ComputeWallThickness(wall, 120);
  // A vertex in the middle of the top plate: the nearest bottom facet's
  // centroid lies 2 below and a third of a cell aside.
  const TSysVertex* middle = nullptr;
  for (const TSysVertex* v : wall.Vertices)
    if (v->X == 3 && v->Y == 3 && v->Z == 2) middle = v;
  ASSERT_NE(middle, nullptr);
  EXPECT_GT(middle->Value, 2.0f);
  EXPECT_LT(middle->Value, 2.06f);

  // Facets of the own side never count, however near: a plate alone has
  // nothing opposite.
  TSysModel plate;
  WallThicknessPlate(plate, 0, 3, /*up=*/true);
  plate.BuildVertexFacetLinks(true);
  ComputeWallThickness(plate, 120);
  for (const TSysVertex* v : plate.Vertices) EXPECT_EQ(v->Value, 1e6f);

  // Facing each other at a right angle: within 120 degrees, not counted;
  // with 60, counted.
  TSysModel corner;
  WallThicknessPlate(corner, 0, 2, /*up=*/true);
  TSysVertex* a = corner.AddVertex({0, 0, 1});
  TSysVertex* b = corner.AddVertex({0, 2, 1});
  TSysVertex* c = corner.AddVertex({0, 2, 3});
  corner.AddFacet(a, b, c);  // normal +x, at right angles to the plate's +z
  corner.BuildVertexFacetLinks(true);
  ComputeWallThickness(corner, 120);
  EXPECT_EQ(corner.Vertices.First->Value, 1e6f);
  ComputeWallThickness(corner, 60);
  EXPECT_LT(corner.Vertices.First->Value, 1e6f);
}

}  // namespace
