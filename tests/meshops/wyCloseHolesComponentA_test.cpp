// Closing holes by ears and bridges: small polygon holes in closed solids,
// round holes, a slot and an annulus cut into a sphere; a closed result must
// satisfy admesh as well as our own checks.

#include "meshops/wyCloseHolesComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "geometry/qeUtilUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "platform/Streams.h"

namespace {

// A sphere of radius 10 with its first facet removed and, with Quad, also
// the facet across that facet's first side: a triangle or a quadrilateral
// hole whose neighbours lie nearly in its plane.
void MakeSmallHole(TSysModel& m, bool quad) {
  holefix::MakeRoundSphere(m, 2, 10);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysFacet* first = m.Facets.First;
  TSysFacet* across = nullptr;
  for (TSysFacet* f : FacetsOf(first->Vertex[0]))
    if (f != first && f->HasVertex(first->Vertex[1])) across = f;
  m.DeleteFacet(first, /*DeleteIsolatedVertices=*/false);
  if (quad) m.DeleteFacet(across, /*DeleteIsolatedVertices=*/false);
  m.FreeVertexFacetLinks();
}

int32_t CloseAll(TSysModel& m, TwyCloseHolesComponentA& c) {
  c.OModel = &m;
  return c.Execute();
}

// The model is closed, wound alike and free of doubled facets.
void ExpectClosed(TSysModel& m) {
  EXPECT_TRUE(IsModelClosed(&m));
  EXPECT_EQ(holefix::CountBadFacets(m), 0);
  meshopsfix::ExpectAdmeshClosed(m);
}

TEST(EarClipping, TriangleAndQuadHoles) {
  struct TCase {
    const char* Name;
    bool Quad;
    int NewFacets;
  };
  for (const TCase& t : {TCase{"triangle", false, 1}, TCase{"quad", true, 2}}) {
    SCOPED_TRACE(t.Name);
    TSysModel m;
    MakeSmallHole(m, t.Quad);
    TwyCloseHolesComponentA c;
    ASSERT_EQ(CloseAll(m, c), 0);
    EXPECT_FALSE(m.LinksBuilt);
    EXPECT_EQ(m.Facets.Count, 320);
    EXPECT_EQ(holefix::CountFlagged(m, 1), t.NewFacets);
    ExpectClosed(m);
    EXPECT_GT(ModelVolume(&m), 3000.0f);
  }
}

// A sphere of radius 10 with round holes of radius 1.5: too smooth for
// ears, so the defaults close them by bridges.
TEST(EarClipping, DefaultsCloseEveryLoop) {
  TSysModel m;
  holefix::MakeRoundSphere(m, 4, 10);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  for (const TVector3f& p : holefix::SpherePoints(5)) holefix::CutHole(m, VectorScale3f(p, 10), 1.5f);
  m.FreeVertexFacetLinks();
  m.Vertices.OrFlags(1);
  ASSERT_EQ(holefix::BoundaryCount(m), 5);
  TwyCloseHolesComponentA c;
  ASSERT_EQ(CloseAll(m, c), 0);
  // The records stay, empty, with MaxBoundarySize 0; bridges add the
  // records of the parts they split off.
  EXPECT_GT(m.Boundaries.Count, 5);
  for (TSysEdgeVertexPtrList* l : m.Boundaries) EXPECT_EQ(l->Count, 0);
  ExpectClosed(m);
  // Loop vertices lose the selection bit, the others keep it.
  EXPECT_GT(CountVerticesWithFlags(&m, 1), 0);
  EXPECT_LT(CountVerticesWithFlags(&m, 1), m.Vertices.Count);
}

TEST(EarClipping, BridgesSplitASlotAndMergeAnAnnulus) {
  struct TCase {
    const char* Name;
    int Loops;
    // Facets removed: those with a corner in the region.
    bool (*Cut)(const TVector3f&);
    // Where the sphere is moved to: far out, the cells of the vertex cube
    // must not depend on the model's distance from the origin.
    float Offset = 0;
  };
  const TCase cases[] = {
      {"slot", 1,
       [](const TVector3f& p) {
         // Within 0.9 of the segment from (-2, 0, 10) to (2, 0, 10).
         const float x = std::clamp(p.X, -2.0f, 2.0f);
         return p.Z > 0 && std::hypot(p.X - x, p.Y) < 0.9f;
       }},
      {"annulus", 2,
       [](const TVector3f& p) {
         const float r = std::hypot(p.X, p.Y);
         return p.Z > 0 && r > 1.0f && r < 2.2f;
       }},
      {"annulus far out", 2,
       [](const TVector3f& p) {
         const float r = std::hypot(p.X, p.Y);
         return p.Z > 0 && r > 1.0f && r < 2.2f;
       },
       -60000},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    TSysModel m;
    holefix::MakeRoundSphere(m, 4, 10);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    for (TSysFacet* f : m.Facets)
      if (t.Cut(f->Vertex[0]->Position()) || t.Cut(f->Vertex[1]->Position()) || t.Cut(f->Vertex[2]->Position()))
        m.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
    m.FreeVertexFacetLinks();
    for (TSysVertex* v : m.Vertices) v->SetPosition(VectorAdd3f(v->Position(), {t.Offset, t.Offset, 0}));
    ASSERT_EQ(holefix::BoundaryCount(m), t.Loops);
    TwyCloseHolesComponentA c;
    ASSERT_EQ(CloseAll(m, c), 0);
    ExpectClosed(m);
  }
}

TEST(EarClipping, WithoutLinksOnlySmallLoopsClose) {
  struct TCase {
    int MaxBoundarySize;
    int Open;
    // Only a loop it was to close and could not counts as left open.
    const char* Message;
  };
  // Loops of 3 and of about 12 vertices.
  for (const TCase t : {TCase{0, 2, ""}, TCase{4, 1, ""}, TCase{100, 1, "1 loop left open ("}}) {
    SCOPED_TRACE(t.MaxBoundarySize);
    TSysModel m;
    holefix::MakeRoundSphere(m, 3, 10);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    m.DeleteFacet(m.Facets.First, /*DeleteIsolatedVertices=*/false);
    holefix::CutHole(m, {0, 0, -10}, 2.5f);
    m.FreeVertexFacetLinks();
    ASSERT_EQ(holefix::BoundaryCount(m), 2);
    TwyCloseHolesComponentA c;
    c.LinkToOthers = false;
    c.MaxBoundarySize = t.MaxBoundarySize;
    ASSERT_EQ(CloseAll(m, c), *t.Message ? 1 : 0);
    if (*t.Message) {
      EXPECT_NE(c.MessageText.find(t.Message), std::string::npos) << c.MessageText;
    } else {
      EXPECT_EQ(c.MessageText, "");
    }
    // The round hole has no ear with the default angles.
    EXPECT_EQ(holefix::BoundaryCount(m), t.Open);
  }
}

TEST(EarClipping, SelectionClosesTheMarkedLoopsAndSmallRecordsGo) {
  TSysModel m;
  holefix::MakeRoundSphere(m, 4, 10);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  holefix::CutHole(m, {0, 0, 10}, 1.5f);
  holefix::CutHole(m, {0, 0, -10}, 1.5f);
  m.FreeVertexFacetLinks();
  ASSERT_EQ(holefix::BoundaryCount(m), 2);
  m.Boundaries.First->Highlighted = 1;
  TwyCloseHolesComponentA c;
  c.Selection = true;
  c.MaxBoundarySize = 1000;
  ASSERT_EQ(CloseAll(m, c), 0);
  // Both records are below the size and go; only the marked hole closed.
  EXPECT_EQ(m.Boundaries.Count, 0);
  EXPECT_EQ(holefix::BoundaryCount(m), 1);
}

// Holes of radius 2.5 and 4 on a sphere of radius 10: no ear fits their
// smooth rims and no bridge reaches across them, so both stay open. The run
// says so instead of answering success; what it did stays, the loops with
// their nodes in the boundary list.
TEST(EarClipping, LoopsLeftOpenAreReported) {
  TSysModel m;
  holefix::MakeRoundSphere(m, 4, 10);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  holefix::CutHole(m, {0, 0, 10}, 2.5f);
  holefix::CutHole(m, {0, 0, -10}, 4);
  m.FreeVertexFacetLinks();
  ASSERT_EQ(holefix::BoundaryCount(m), 2);
  const int first = m.Boundaries.First->Count, second = m.Boundaries.Last->Count;
  const int facets = m.Facets.Count;
  TwyCloseHolesComponentA c;
  EXPECT_EQ(CloseAll(m, c), 1);
  EXPECT_EQ(c.MessageText, "Failed to rebuild wyCloseHolesComponentA: 2 loops left open (" + std::to_string(first) +
                               " and " + std::to_string(second) + " vertices).");
  EXPECT_EQ(m.Facets.Count, facets);
  ASSERT_EQ(m.Boundaries.Count, 2);
  EXPECT_EQ(m.Boundaries.First->Count, first);
  EXPECT_EQ(holefix::BoundaryCount(m), 2);
}

// The spider of the assimp test models: where a rim passes a vertex twice,
// the loops found as the close-holes form finds them include loops of one
// node, which enclose nothing and which no facet can fill. They are no holes
// left open: the defaults of "Close all (best local angle)" (angles 89.9 and
// 120, size 20) close the spider's real holes and succeed.
TEST(EarClipping, LoopsOfOneNodeAreNoHoles) {
  const char* spider = "/usr/share/assimp/models/STL/Spider_binary.stl";
  if (!std::filesystem::exists(spider)) GTEST_SKIP() << "no assimp test models (assimp-testmodels)";
  TSysModel m;
  TFileStream file(spider, TFileMode::fmOpenRead);
  m.LoadFromSTLStream(file, nullptr, 0, 100, /*Repair=*/false);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  m.FindBoundaries();
  int32_t single = 0, holes = 0;
  for (TSysEdgeVertexPtrList* l : m.Boundaries) (l->Count < 3 ? single : holes) += 1;
  ASSERT_GT(single, 0) << "the spider's rims leave loops of one node";
  TwyCloseHolesComponentA c;
  c.Dot1Min = static_cast<float>(std::cos(89.9 * M_PI / 180));
  c.Dot2Max = 0.5f;
  c.MaxBoundarySize = 20;
  const int32_t facets = m.Facets.Count;
  EXPECT_EQ(CloseAll(m, c), 0) << c.MessageText;
  EXPECT_EQ(c.MessageText, "");
  EXPECT_GE(m.Facets.Count, facets + holes) << "every real hole got facets";
}

TEST(EarClipping, NoModel) {
  TwyCloseHolesComponentA c;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil");
}

}  // namespace
