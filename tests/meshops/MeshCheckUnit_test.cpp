// The mesh checks: one small fixture per defect, counted and then removed,
// and a clean mesh that no check changes.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "geometry/CleanUpFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/MeshCheckUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puUtilUnit.h"
#include "platform/MessageSink.h"

namespace {

using cleanfix::Snap;

// A flat grid in the plane z = 0 over the given column and row positions,
// facets facing +z, the vertex of column i and row j at j * columns + i.
std::vector<TSysVertex*> FlatGrid(TSysModel& m, const std::vector<float>& xs, const std::vector<float>& ys) {
  std::vector<TSysVertex*> v;
  for (float y : ys)
    for (float x : xs) v.push_back(m.AddVertex({x, y, 0}));
  const size_t n = xs.size();
  auto at = [&](size_t i, size_t j) { return v[j * n + i]; };
  for (size_t j = 0; j + 1 < ys.size(); ++j)
    for (size_t i = 0; i + 1 < n; ++i) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  return v;
}

// A grid of unit cells, N by N.
std::vector<TSysVertex*> FlatGrid(TSysModel& m, int n) {
  std::vector<float> at;
  for (int i = 0; i <= n; ++i) at.push_back(float(i));
  return FlatGrid(m, at, at);
}

bool NoSideAboveTwo(TSysModel& m) {
  for (auto& [side, count] : cleanfix::SideUse(m))
    if (count > 2) return false;
  return true;
}

struct TCheck {
  const char* name;
  std::function<int32_t(TSysModel*, bool)> run;
};

// Every check, counting (false) or removing (true), with colouring.
const std::vector<TCheck>& AllChecks() {
  static const std::vector<TCheck> checks = {
      {"duplicate", [](TSysModel* m, bool r) { return CheckDuplicateFacets(m, r, /*Colour=*/true); }},
      {"complex", [](TSysModel* m, bool r) { return CheckComplexFacets(m, r, /*Colour=*/true); }},
      {"hanging", [](TSysModel* m, bool r) { return CheckInvalidBoundaryEdges(m, r, /*Colour=*/true); }},
      {"sliver", [](TSysModel* m, bool r) { return CleanSliverFacets(m, r, /*Colour=*/true, TSliverParams{}); }},
      {"small", [](TSysModel* m, bool r) { return CheckSmallFacets(m, r, /*Colour=*/true, -1); }},
      {"planar", [](TSysModel* m, bool r) { return CheckPlanarSlivers(m, r, /*Colour=*/true, -1); }},
      {"superfluous",
       [](TSysModel* m, bool r) { return CheckSuperfluousVertices(m, r, /*Colour=*/true, 0.9f, 0.9999f); }},
      {"dents", [](TSysModel* m, bool r) { return CheckDents(m, r); }},
  };
  return checks;
}

TEST(MeshChecks, EmptyAndCleanMeshesAreLeftAsTheyAre) {
  for (const TCheck& c : AllChecks())
    for (bool remove : {false, true}) {
      TSysModel empty;
      EXPECT_EQ(c.run(&empty, remove), 0) << c.name;
      // Fine enough that its fans are flatter than a dent.
      TSysModel m;
      meshfix::MakeSphere(m, 4);
      cleanfix::TSnapshot before = Snap(m);
      EXPECT_EQ(c.run(&m, remove), 0) << c.name << (remove ? " removing" : " counting");
      EXPECT_EQ(Snap(m), before) << c.name << (remove ? " removing" : " counting");
    }
}

TEST(MeshChecks, FacetWithCoincidentCornersGoesEvenWhenCounting) {
  TSysModel m;
  meshfix::MakeSphere(m, 1);
  TSysVertex* v = m.Vertices.First;
  m.AddFacet(v, m.AddVertex(v->Position()), v->Next);
  const int32_t facets = m.Facets.Count;
  EXPECT_EQ(CheckComplexFacets(&m, false, false), 0);
  EXPECT_EQ(m.Facets.Count, facets - 1);
  EXPECT_EQ(m.Vertices.Count, 42) << "its extra vertex went with it";
}

// Duplicates: a pair wound alike keeps one facet, an opposite pair (a fin)
// goes whole; three copies count as two repairs.
TEST(MeshChecks, DuplicatesCountedPerRepairAndRemovedWithoutOpeningTheSurface) {
  struct Case {
    const char* what;
    int copies;
    bool opposite;
    int32_t count, facetsGone;
  } cases[] = {{"pair wound alike", 1, false, 1, 1}, {"opposite pair", 1, true, 1, 2}, {"three alike", 2, false, 2, 2}};
  for (const Case& c : cases) {
    TSysModel m;
    meshfix::MakeSphere(m, 1);
    TSysFacet* f = m.Facets.First->Next;
    for (int i = 0; i < c.copies; ++i)
      c.opposite ? m.AddFacet(f->Vertex[1], f->Vertex[0], f->Vertex[2])
                 : m.AddFacet(f->Vertex[0], f->Vertex[1], f->Vertex[2]);
    const int32_t facets = m.Facets.Count;
    EXPECT_EQ(CheckDuplicateFacets(&m, false, true), c.count) << c.what;
    EXPECT_EQ(m.Facets.Last->GetColor(), kCheckColourDuplicate) << c.what;
    for (TSysFacet* g : m.Facets) EXPECT_EQ(g->Flags, 0u) << "marks cleared";
    EXPECT_EQ(m.Facets.Count, facets) << c.what << ": counting changes nothing";
    EXPECT_EQ(CheckDuplicateFacets(&m, true, false), 0);
    EXPECT_EQ(m.Facets.Count, facets - c.facetsGone) << c.what;
    EXPECT_EQ(CheckDuplicateFacets(&m, false, false), 0) << c.what;
    EXPECT_TRUE(c.opposite || cleanfix::ClosedAndConsistent(m)) << c.what << ": no hole";
  }
}

// A fan of facets standing on one side of a sphere, its other end free:
// a small patch on a non-manifold side goes; a large one stays.
TEST(MeshChecks, ComplexPatchesGoWhenSmall) {
  for (int steps : {5, 60}) {
    TSysModel m;
    meshfix::MakeSphere(m, 2);
    TSysFacet* base = m.Facets.First;
    TSysVertex *a = base->Vertex[0], *b = base->Vertex[1];
    // A strip of 2 x steps facets rising from the side a-b.
    TSysVertex *p = a, *q = b;
    const TVector3f up = VectorScale3f(base->Normal, 0.05f);
    for (int i = 0; i < steps; ++i) {
      TSysVertex* p2 = m.AddVertex(VectorAdd3f(p->Position(), up));
      TSysVertex* q2 = m.AddVertex(VectorAdd3f(q->Position(), up));
      m.AddFacet(q, p, p2);
      m.AddFacet(q, p2, q2);
      p = p2;
      q = q2;
    }
    const int32_t sphere = 320;
    const bool small = steps == 5;
    EXPECT_EQ(CheckComplexFacets(&m, false, true), small ? 1 : 0) << steps;
    EXPECT_EQ(CheckComplexFacets(&m, true, false), 0);
    EXPECT_EQ(m.Facets.Count, small ? sphere : sphere + 2 * steps) << steps;
    EXPECT_TRUE(!small || cleanfix::ClosedAndConsistent(m));
    EXPECT_EQ(m.Vertices.Count, small ? 162 : 162 + 2 * steps) << "the strip's vertices go with it";
    for (TSysFacet* g : m.Facets) EXPECT_EQ(g->Flags, 0u);
  }
}

TEST(MeshChecks, FacetHangingByACornerGoesAndSupportedRimsStay) {
  TSysModel m;
  meshfix::MakeSphere(m, 1);
  TSysVertex* v = m.Vertices.First;
  m.AddFacet(v, m.AddVertex({2, 2, 2}), m.AddVertex({2, 3, 2}));
  // A lone triangle, and a strip of two, are supported.
  TSysVertex* l = m.AddVertex({9, 0, 0});
  m.AddFacet(l, m.AddVertex({9, 1, 0}), m.AddVertex({9, 0, 1}));
  TSysVertex* s0 = m.AddVertex({-9, 0, 0});
  TSysVertex* s1 = m.AddVertex({-9, 1, 0});
  TSysVertex* s2 = m.AddVertex({-9, 0, 1});
  m.AddFacet(s0, s1, s2);
  m.AddFacet(s1, m.AddVertex({-9, 1, 1}), s2);
  const int32_t facets = m.Facets.Count;
  EXPECT_EQ(CheckInvalidBoundaryEdges(&m, false, true), 3) << "three open sides of the hanging facet";
  EXPECT_EQ(m.Facets.Count, facets);
  EXPECT_EQ(CheckInvalidBoundaryEdges(&m, true, false), 0);
  EXPECT_EQ(m.Facets.Count, facets - 1);
  EXPECT_EQ(CheckInvalidBoundaryEdges(&m, false, false), 0);
}

TEST(MeshChecks, SliverQualityAndRemoval) {
  // Quality 1 for an equilateral facet, 0 with a side of no length.
  {
    TSysModel m;
    TSysVertex* a = m.AddVertex({0, 0, 0});
    m.AddFacet(a, m.AddVertex({1, 0, 0}), m.AddVertex({0.5f, std::sqrt(3.0f) / 2, 0}));
    TSliverParams all;
    all.Ratio = 0.999f;
    EXPECT_EQ(CleanSliverFacets(&m, false, false, all), 0);
  }
  // A flat grid with one vertex pushed almost onto its neighbour: the
  // facets between them are slivers, and removal contracts the short side.
  TSysModel m;
  std::vector<TSysVertex*> v = FlatGrid(m, 4);
  v[12]->Y = 1.02f;  // (2, 2) almost onto (2, 1)
  const int32_t facets = m.Facets.Count;
  const int32_t found = CleanSliverFacets(&m, /*Remove=*/false, /*Colour=*/true, TSliverParams{});
  EXPECT_EQ(found, 2);
  EXPECT_EQ(CleanSliverFacets(&m, true, false, TSliverParams{}), 0);
  EXPECT_EQ(m.Facets.Count, facets - 2) << "one contraction takes the two facets of the short side";
  EXPECT_EQ(CleanSliverFacets(&m, false, false, TSliverParams{}), 0);
  EXPECT_EQ(cleanfix::DisagreeingSides(m), 0);
  EXPECT_TRUE(NoSideAboveTwo(m));
}

TEST(MeshChecks, SliverRemovalNeverMovesARimCorner) {
  // A sliver at the grid's corner: its short side joins the rim corner to a
  // vertex just beside it on the other rim side.
  TSysModel m;
  std::vector<TSysVertex*> v = FlatGrid(m, 3);
  v[1]->X = 0.02f;  // (1, 0) pulled next to the corner (0, 0)
  const TVector3f corner = v[0]->Position();
  CleanSliverFacets(&m, /*Remove=*/true, /*Colour=*/false, TSliverParams{});
  bool cornerStays = false;
  for (TSysVertex* w : m.Vertices) cornerStays |= SamePosition(w->Position(), corner);
  EXPECT_TRUE(cornerStays);
  EXPECT_FALSE(CanMoveVertexAlongFeatures(v[0], v[1], 0.98f, 0.98f));
}

TEST(MeshChecks, SmallFacetsAndTheCappedSizeParameter) {
  // One cell of a flat grid is 0.01 wide both ways: its two facets are
  // small, the long thin cells beside it are not.
  TSysModel m;
  const std::vector<float> at = {0, 1, 2, 2.01f, 3, 4};
  FlatGrid(m, at, at);
  EXPECT_EQ(CheckSmallFacets(&m, false, true, -1), 2);
  EXPECT_EQ(CheckSmallFacets(&m, false, false, 1), CheckSmallFacets(&m, false, false, 0.99f)) << "1 is capped";
  EXPECT_LT(CheckSmallFacets(&m, false, false, 1), m.Facets.Count) << "not every facet is small at 1";
  const int32_t facets = m.Facets.Count;
  EXPECT_EQ(CheckSmallFacets(&m, true, false, -1), 0);
  EXPECT_LT(m.Facets.Count, facets);
  // The tiny cell is gone; what its collapse leaves at the rim of the thin
  // columns is refused by the rim rule.
  EXPECT_LE(CheckSmallFacets(&m, false, false, -1), 1);
  EXPECT_TRUE(NoSideAboveTwo(m));
  EXPECT_EQ(cleanfix::DisagreeingSides(m), 0);
}

TEST(MeshChecks, ContractFacetWarnsOnCoincidentCorners) {
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  TSysModel m;
  meshfix::MakeSphere(m, 1);
  TSysFacet* f = m.Facets.First;
  TSysVertex* twin = m.AddVertex(f->Vertex[0]->Position());
  const cleanfix::TSnapshot before = Snap(m);
  EXPECT_FALSE(ContractFacet(&m, f->Vertex[0], twin, f->Vertex[2]));
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_EQ(sink.LastText(), "Check ContractFacet");
  EXPECT_EQ(sink.Requests()[0].Type, TMsgDlgType::mtWarning);
  EXPECT_EQ(Snap(m), before);
}

TEST(MeshChecks, SuperfluousVertexOnAStraightSideIsRemoved) {
  TSysModel m;
  meshfix::MakeSphere(m, 2);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysFacet* f = m.Facets.First;
  TVector3f mid;
  VertexMidPoint(f->Vertex[0], f->Vertex[1], mid);
  TSysVertex* v = m.SplitEdge(f->Vertex[0], f->Vertex[1], mid, /*UpdateNormals=*/false);
  ASSERT_NE(v, nullptr);
  const int32_t vertices = m.Vertices.Count;
  EXPECT_EQ(CheckSuperfluousVertices(&m, false, true, 0.9f, 0.9999f), 1);
  EXPECT_EQ(v->VertexColor, kCheckColourSuperfluous);
  CheckSuperfluousVertices(&m, /*Remove=*/true, /*Colour=*/false, 0.9f, 0.9999f);
  EXPECT_EQ(m.Vertices.Count, vertices - 1);
  EXPECT_EQ(CheckSuperfluousVertices(&m, false, false, 0.9f, 0.9999f), 0);
  EXPECT_TRUE(cleanfix::ClosedAndConsistent(m));
}

TEST(MeshChecks, PlanarSliversAroundFlatCorners) {
  TSysModel plain;
  FlatGrid(plain, 8);
  EXPECT_EQ(CheckPlanarSlivers(&plain, false, false, -1), 0) << "a plain grid has no long facet";
  // A column of cells 3.5 wide: its facets are long, their surroundings flat.
  TSysModel m;
  FlatGrid(m, {0, 1, 2, 3, 4, 7.5f, 8.5f, 9.5f, 10.5f}, {0, 1, 2, 3, 4, 5, 6, 7, 8});
  const int32_t found = CheckPlanarSlivers(&m, /*Remove=*/false, /*Colour=*/true, -1);
  EXPECT_EQ(found, 8) << "the long facets whose corners' facets have no rim side";
  CheckPlanarSlivers(&m, /*Remove=*/true, /*Colour=*/false, -1);
  EXPECT_LT(CheckPlanarSlivers(&m, false, false, -1), found);
  EXPECT_TRUE(NoSideAboveTwo(m));
  EXPECT_EQ(cleanfix::DisagreeingSides(m), 0);
}

TEST(MeshChecks, DentsStoreFlatnessAndFlipSidesOnce) {
  TSysModel m;
  std::vector<TSysVertex*> v = FlatGrid(m, 4);
  TSysVertex* dent = v[12];
  dent->Z = -0.3f;
  EXPECT_EQ(CheckDents(&m, false), 0);
  EXPECT_GT(dent->Value, 0.01f);
  EXPECT_EQ(v[0]->Value, 0.0f);
  const int32_t facets = m.Facets.Count;
  EXPECT_GT(CheckDents(&m, true), 0);
  EXPECT_EQ(m.Facets.Count, facets) << "flips keep the facets";
  EXPECT_FLOAT_EQ(dent->Value, std::fabs(VertexFlatness(dent)));
  EXPECT_TRUE(NoSideAboveTwo(m));
  EXPECT_EQ(cleanfix::DisagreeingSides(m), 0);
}

TEST(MeshCheckHelpers, PositionsFlatnessParametersAndSegments) {
  EXPECT_EQ(ClampUnitParam(-1, 0.3f), 0.3f);
  EXPECT_EQ(ClampUnitParam(1.5f, 0.3f), 1.0f);
  EXPECT_EQ(ClampUnitParam(-0.5f, 0.3f), 0.0f);
  EXPECT_TRUE(SamePosition({1, 2, 3}, {1, 2, 3}));
  EXPECT_FALSE(SamePosition({1, 2, 3}, {1, 2, 3.0001f}));

  TSysModel flat;
  std::vector<TSysVertex*> g = FlatGrid(flat, 4);
  flat.BuildVertexFacetLinks(/*UsePool=*/true);
  EXPECT_NEAR(VertexFlatness(g[12]), 0.0f, 1e-6f) << "a flat fan";
  g[12]->Z = 1;
  EXPECT_GT(VertexFlatness(g[12]), 0.1f) << "a spike";
  TSysModel m;
  std::vector<TSysVertex*> v = meshfix::MakeFan(m, 6, /*closed=*/true);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysVertex* lone = m.AddVertex({0, 0, 9});
  EXPECT_EQ(VertexFlatness(lone), 0.0f);
  EXPECT_EQ(FindOtherEdgeFacet(v[0], v[2], v[1]), m.Facets.First->Next);
  EXPECT_EQ(FindOtherEdgeFacet(v[0], lone, v[1]), nullptr);

  struct Case {
    TVector3f p, a, b;
    bool on;
  } cases[] = {
      {{0.5f, 0, 0}, {0, 0, 0}, {1, 0, 0}, true},      // an axis-aligned segment's middle
      {{0.5f, 0.1f, 0}, {0, 0, 0}, {1, 0, 0}, false},  // beside it
      {{1.5f, 0, 0}, {0, 0, 0}, {1, 0, 0}, false},     // beyond its end
      {{1, 1, 1}, {0, 0, 0}, {2, 2, 2}, true},         // a diagonal's middle
      {{1, 1, 1.2f}, {0, 0, 0}, {2, 2, 2}, false},    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, true},  // a point segment
  };
  for (const Case& c : cases) EXPECT_EQ(PointOnSegmentTol(c.p, c.a, c.b, 1e-4f), c.on) << c.p.X << " " << c.p.Y;
}

// Chains: slivers around the chain's vertices go and the chain stays valid.
TEST(MeshChecks, SliversAlongAChainKeepTheChainValid) {
  TSysModel m;
  std::vector<TSysVertex*> v = FlatGrid(m, 4);
  v[12]->Y = 1.02f;  // a sliver pair at (2, 1)
  TSysEdgeVertexPtrList chain;
  for (int i = 0; i <= 4; ++i) chain.Add(v[static_cast<size_t>(5 + i)]);  // the row j = 1
  chain.Add(v[12]);
  const int32_t facets = m.Facets.Count;
  EXPECT_EQ(CleanSliverFacetsAlongChain(&m, &chain, -1, -1, -1), 0);
  EXPECT_EQ(m.Facets.Count, facets - 2);
  for (TSysVertex* c : chain) {
    bool present = false;
    for (TSysVertex* w : m.Vertices) present |= w == c;
    EXPECT_TRUE(present) << "every node names a vertex of the model";
  }
  EXPECT_EQ(CleanSliverFacets(&m, false, false, TSliverParams{}), 0);
}

}  // namespace
