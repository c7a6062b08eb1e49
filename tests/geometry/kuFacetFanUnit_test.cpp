// The fan check of new facets and the start point on the line of sight.

#include <gtest/gtest.h>

#include <limits>

#include "geometry/kuFacetFanUnit.h"
#include "geometry/kuStartVertexUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// A square fan round the centre c in the plane z = 0, facing +z, with its
// quarter between the corners east and north left open.
struct TOpenFan {
  TSysModel Model;
  TSysVertex* C = Model.AddVertex({0, 0, 0});
  TSysVertex* East = Model.AddVertex({1, 0, 0});
  TSysVertex* North = Model.AddVertex({0, 1, 0});
  TSysVertex* West = Model.AddVertex({-1, 0, 0});
  TSysVertex* South = Model.AddVertex({0, -1, 0});
  TSysVertex* NorthWest = Model.AddVertex({-0.7f, 0.7f, 0});
  TOpenFan() {
    Model.AddFacet(C, North, West);
    Model.AddFacet(C, West, South);
    Model.AddFacet(C, South, East);
    Model.BuildVertexFacetLinks(true);
  }
};

TEST(FacetFitsNeighbourhood, FillsTheGapButNeverFoldsOrOverlaps) {
  TOpenFan f;
  // The open quarter, oriented like the fan.
  EXPECT_TRUE(FacetFitsNeighbourhood(f.C, f.East, f.North, f.Model));
  // The same facet turned over folds against the fan's normal.
  EXPECT_FALSE(FacetFitsNeighbourhood(f.C, f.North, f.East, f.Model));
  // Over the facet C-North-West: overlaps it in the tangent plane.
  EXPECT_FALSE(FacetFitsNeighbourhood(f.C, f.NorthWest, f.West, f.Model));
  EXPECT_FALSE(FacetFitsNeighbourhood(f.C, f.East, f.NorthWest, f.Model));
  // Degenerate.
  EXPECT_FALSE(FacetFitsNeighbourhood(f.C, f.East, f.East, f.Model));
  EXPECT_FALSE(FacetFitsNeighbourhood(f.West, f.C, f.East, f.Model));
  // Corners without facets accept any orientation.
  TSysModel lone;
  TSysVertex* a = lone.AddVertex({0, 0, 0});
  TSysVertex* b = lone.AddVertex({1, 0, 0});
  TSysVertex* c = lone.AddVertex({0, 1, 0});
  lone.BuildVertexFacetLinks(true);
  EXPECT_TRUE(FacetFitsNeighbourhood(a, b, c, lone));
  EXPECT_TRUE(FacetFitsNeighbourhood(a, c, b, lone));
}

TEST(FindStartVertex, NearestToTheEyeWithinTheRadiusOfTheLine) {
  TSysModel m;
  EXPECT_EQ(FindStartVertex(m, {0, 1000, 0}, {0, -1, 0}, 100), nullptr);
  TSysVertex* low = m.AddVertex({0, 0, 0});
  TSysVertex* high = m.AddVertex({50, 20, 0});
  m.AddVertex({150, 500, 0});  // nearer the eye, but off the line
  m.AddVertex({std::numeric_limits<float>::quiet_NaN(), 900, 0});
  EXPECT_EQ(FindStartVertex(m, {0, 1000, 0}, {0, -1, 0}, 100), high);
  EXPECT_EQ(FindStartVertex(m, {0, 1000, 0}, {0, -1, 0}, 40), low);
  EXPECT_EQ(FindStartVertex(m, {0, 1000, 0}, {0, 0, 0}, 100), nullptr);
}

}  // namespace
