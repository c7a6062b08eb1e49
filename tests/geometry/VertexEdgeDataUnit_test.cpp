// Vertex edge data and sharp-edge chains on a finely meshed cube, open rims
// and a fan too large to walk round.

#include "geometry/VertexEdgeDataUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/CreaseFixtures.h"
#include "geometry/GeometryFixtures.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

float ValueOf(TSysVertex* v) {
  CalcVertexEdgeData(v);
  auto* d = static_cast<TVertexEdgeData*>(v->LinkTarget);
  const float value = d->Value;
  delete d;
  v->LinkTarget = nullptr;
  return value;
}

}  // namespace

TEST(VertexEdgeData, SharpnessOnTheCube) {
  TSysModel m;
  creasefix::TLatticeCube cube(m, 6);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  EXPECT_NEAR(ValueOf(cube.At(3, 0, 0)), 0.5f, 1e-5f);
  EXPECT_NEAR(ValueOf(cube.At(0, 0, 0)), 0.25f, 1e-5f);
  EXPECT_NEAR(ValueOf(cube.At(6, 6, 6)), 0.25f, 1e-5f);
  EXPECT_NEAR(ValueOf(cube.At(3, 3, 0)), 0.0f, 1e-6f);

  // A cube-edge vertex's partners are its neighbours along the edge.
  TSysVertex* v = cube.At(2, 0, 6);
  CalcVertexEdgeData(v);
  auto* d = static_cast<TVertexEdgeData*>(v->LinkTarget);
  EXPECT_NEAR(d->Cos1, 0.0f, 1e-6f);
  EXPECT_NEAR(d->Cos2, 0.0f, 1e-6f);
  std::vector<TSysVertex*> partners{d->Partner1, d->Partner2};
  EXPECT_TRUE((partners == std::vector<TSysVertex*>{cube.At(1, 0, 6), cube.At(3, 0, 6)}) ||
              (partners == std::vector<TSysVertex*>{cube.At(3, 0, 6), cube.At(1, 0, 6)}));
  delete d;
  v->LinkTarget = nullptr;
}

// Flagged are the cube-edge vertices whose chains of Count steps each way
// stay clear of the corners (Value 0.25 ends a chain); nothing inside a side.
TEST(VertexEdgeData, SharpChainsOnTheCubeStopAtTheCorners) {
  for (int count : {1, 2, 3}) {
    SCOPED_TRACE(count);
    TSysModel m;
    creasefix::TLatticeCube cube(m, 8);
    MarkSharpEdgeChains(m, count, 0.4f);
    int flagged = 0;
    for (TSysVertex* v : m.Vertices) {
      const bool expected = cube.Boundaries(v) == 2 && cube.StepsToCorner(v) > count;
      EXPECT_EQ((v->Flags & 2) != 0, expected) << v->X << " " << v->Y << " " << v->Z;
      EXPECT_EQ(v->LinkTarget, nullptr);
      flagged += expected;
    }
    EXPECT_EQ(flagged, 12 * (7 - 2 * count));
  }
}

// Rim vertices keep the initial record (Value 1, partners themselves), so
// every chain step passes there; a flat inside has Value 0.
TEST(VertexEdgeData, OpenRimsPassEveryChainStep) {
  TSysModel m;
  geomfix::MakeGrid(m, 4, 4);
  MarkSharpEdgeChains(m, 3, 0.5f);
  for (TSysVertex* v : m.Vertices) {
    const bool rim = v->X == 0 || v->Y == 0 || v->X == 4 || v->Y == 4;
    EXPECT_EQ((v->Flags & 2) != 0, rim) << v->X << " " << v->Y;
  }
  TSysModel none;
  MarkSharpEdgeChains(none, 8, 0.03f);
  EXPECT_EQ(none.Vertices.Count, 0);
}

// The walk round a vertex stops after 100 facets: a fold further round is
// not seen.
TEST(VertexEdgeData, FanWalkStopsAfterAHundredFacets) {
  for (int fold : {50, 110}) {
    SCOPED_TRACE(fold);
    TSysModel m;
    TSysVertex* c = m.AddVertex({0, 0, 0});
    std::vector<TSysVertex*> rim;
    const int n = 120;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * i / n;
      rim.push_back(m.AddVertex(
          {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), i > fold && i < fold + 5 ? 0.5f : 0.0f}));
    }
    for (int i = 0; i < n; ++i) m.AddFacet(c, rim[i], rim[(i + 1) % n]);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    CalcVertexEdgeData(c);
    auto* d = static_cast<TVertexEdgeData*>(c->LinkTarget);
    if (fold < 100)
      EXPECT_LT(d->Cos1, 0.99f);
    else
      EXPECT_GT(d->Cos1, 0.9999f);
    delete d;
    c->LinkTarget = nullptr;
  }
}
