/*
 * Tests the triangulation of point clouds, which lays a seed facet and then grows the mesh facet
 * by facet along a front of directed edges. Tests of single rules build a TtriVertexList from the
 * input, start a TtriTriangulation on it and step it or add facets by hand. Tests of whole runs
 * use the component, through Execute or through the manual sequence in TRun. A recording message
 * sink, where installed, has to be in place before the run so that complaints can be counted
 * afterwards.
 */
#include "meshops/wyTriangulateComponentA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TriangulateFixtures.h"
#include "meshops/triTriangulationUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"

namespace {

using trifix::AddScanPoint;
using trifix::MakeGrid;
using trifix::Topology;

// Compares coordinates exactly, so callers must pass the same float values the points were made
// with. Returns null when the point is absent, for instance after pruning; callers that expect a
// point use the result directly.
TtriVertex* At(TtriVertexList& l, float x, float y, float z = 0) {
  for (TtriVertex* v : l)
    if (v->Position.X == x && v->Position.Y == y && v->Position.Z == z) return v;
  return nullptr;
}

// Links V with each of To, both ways when both carry scan data (a vertex
// leaves its partners' lists when it goes).
void LinkScan(TSysVertex* v, std::initializer_list<TSysVertex*> to) {
  for (TSysVertex* t : to) {
    // v must carry scan data, as there is no check here; a partner without data gets no link back.
    static_cast<TScanData*>(v->Data.Get())->AddLink(t);
    if (t->Data) static_cast<TScanData*>(t->Data.Get())->AddLink(v);
  }
}

// A model holding one facet, to see whether a run touched it.
void OneFacet(TSysModel& m) { m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({1, 0, 0}), m.AddVertex({0, 1, 0})); }

// The scan data value of every output vertex.
std::vector<float> Qualities(TSysModel& m) {
  std::vector<float> q;
  // A vertex without scan data reports -1, so it cannot pass for one of quality 0.
  for (TSysVertex* v : m.Vertices) q.push_back(v->Data ? static_cast<TScanData*>(v->Data.Get())->ScanQuality : -1);
  return q;
}

// The seed (0, 0) with its links, then a U of five unit squares (three along
// the bottom, one arm on each end) grown facet by facet, so that the front
// runs down the left arm's inner side, along the gap's floor and up the
// right arm's inner side. RightTopX moves the right arm's inner top corner.
struct TUFront {
  // Points is built from Input and T runs on Points. Members are destroyed in reverse order, so
  // keeping this order means that the triangulation goes first and the input last.
  TSysVertexList Input;
  TtriVertexList Points;
  TtriTriangulation T;
  explicit TUFront(float RightTopX) {
    TSysVertex* s = AddScanPoint(Input, {0, 0, 0}, {0, 0, -1});
    std::vector<TSysVertex*> v;
    for (auto [x, y] : std::vector<std::pair<float, float>>{
             {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 2}, {1, 2}, {RightTopX, 2}, {3, 2}})
      v.push_back(Input.Add({x, y, 0}));
    // The links go to (1, 0), (1, 1) and (0, 1). The seed facet covers half of the corner square,
    // which leaves the edge from (0, 0) to (1, 1) for the first row below.
    LinkScan(s, {v[0], v[4], v[3]});
    // 1.5 reaches the diagonal of a unit square, 1.414, but not a point two units away.
    Points.Radius = 1.5f;
    Points.Build(Input, {});
    TVector3f seed;
    T.UseScanNormals = false;
    T.Start(Points, {0, 0, 1}, nullptr, false, seed);
    for (auto [from, to, apex] :
         std::vector<std::array<std::pair<float, float>, 3>>{{{{0, 0}, {1, 1}, {0, 1}}},
                                                             {{{1, 1}, {1, 0}, {2, 1}}},
                                                             {{{2, 1}, {1, 0}, {2, 0}}},
                                                             {{{2, 1}, {2, 0}, {3, 1}}},
                                                             {{{3, 1}, {2, 0}, {3, 0}}},
                                                             {{{0, 1}, {1, 1}, {1, 2}}},
                                                             {{{0, 1}, {1, 2}, {0, 2}}},
                                                             {{{2, 1}, {3, 1}, {3, 2}}},
                                                             {{{2, 1}, {3, 2}, {RightTopX, 2}}}}) {
      // The edge is found as the one leaving the from corner, so it must be on the front when its
      // row comes up. The rows therefore depend on their order; the check on V1 catches a row that
      // is out of place.
      TtriEdge* e = At(Points, from.first, from.second)->OutEdge;
      EXPECT_EQ(e->V1, At(Points, to.first, to.second));
      T.AddFacet(e, At(Points, apex.first, apex.second));
    }
  }
};

// A component over its own input and output, run the way the form's
// manual mode runs it.
struct TRun {
  TSysVertexList In;
  TSysModel Out;
  TwyTriangulateComponentA C;
  // The component keeps pointers to In and Out of this same object, so a TRun must not be copied
  // or moved after construction.
  explicit TRun(float Radius) {
    C.IVertexList = &In;
    C.OModel = &Out;
    C.NeighbourRadius = Radius;
  }
  // Prepare lays the seed facet and has to come first. The consistency check sits between the
  // steps and the output, so that a broken front is reported by the triangulation itself.
  void Manual() {
    C.Prepare();
    C.RunSteps(10, 90);
    C.Triangulation->CheckConsistency();
    C.BuildOutput();
  }
};

struct TCase {
  const char* Name;
  // A failed ASSERT inside the function leaves just that function, so the remaining cases still
  // run.
  std::function<void()> Run;
};

TEST(wyTriangulateComponentA, EdgeCases) {
  TRecordingMessageSink sink;
  TScopedMessageSink installed(sink);
  const std::vector<TCase> cases = {
      {"two vertices leave the output untouched",
       [] {
         TSysVertexList l;
         l.Add({0, 0, 0});
         l.Add({1, 0, 0});
         TSysModel out;
         OneFacet(out);
         TwyTriangulateComponentA c;
         c.IVertexList = &l;
         c.OModel = &out;
         // Too few points to form a facet is not an error: the code is 0 and the facet already in
         // the output stays.
         EXPECT_EQ(c.Execute(), 0);
         EXPECT_EQ(out.Facets.Count, 1);
         EXPECT_EQ(out.Vertices.Count, 3);
       }},
      {"no vertex with more than 2 neighbours: cleared output, no seed",
       [] {
         TSysVertexList l;
         for (auto [x, z] : std::vector<std::pair<float, float>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}})
           AddScanPoint(l, {x, 0, z}, {0, 1, 0});
         TSysModel out;
         OneFacet(out);
         TwyTriangulateComponentA c;
         c.IVertexList = &l;
         c.OModel = &out;
         // A reach of 1.2 takes the sides of the unit square but not its diagonal of 1.414, so the
         // four points have two neighbours each, one too few for a seed.
         c.NeighbourRadius = 1.2f;
         // A value other than 0 shows that the run resets the start point when it finds no seed.
         c.StartPoint = {5, 5, 5};
         EXPECT_EQ(c.Execute(), 0);
         EXPECT_EQ(out.Vertices.Count, 0);
         EXPECT_EQ(out.Facets.Count, 0);
         EXPECT_EQ(c.StartPoint.X, 0);
         EXPECT_EQ(c.StartPoint.Y, 0);
         EXPECT_EQ(c.StartPoint.Z, 0);
       }},
      {"pruning cascades along a chain and takes an isolated pair",
       [] {
         TSysVertexList l;
         for (int j = 0; j < 3; ++j)
           for (int i = 0; i < 3; ++i) l.Add({float(i), float(j), 0});
         for (int i = 3; i <= 6; ++i) l.Add({float(i), 0, 0});
         l.Add({20, 0, 0});
         l.Add({21, 0, 0});
         TtriVertexList p;
         p.Radius = 1.5f;
         p.Build(l, {});
         // The chain's end at 6 has one neighbour and goes, which leaves 5 with one, then 4. The
         // point at 3 has two, (2, 0) and (2, 1) at 1.414, and stops the cascade: 9 + 1 = 10. The
         // pair at 20 and 21 has one neighbour each and goes as well.
         EXPECT_EQ(p.Count, 10) << "the grid and the chain's first link stay";
         EXPECT_EQ(At(p, 4, 0), nullptr);
         ASSERT_NE(At(p, 3, 0), nullptr);
         EXPECT_EQ(At(p, 3, 0)->NeighbourCount(), 2);
         for (TtriVertex* v : p) {
           EXPECT_GE(v->NeighbourCount(), 2);
           for (TtriVertex* n : v->Neighbours()) EXPECT_FALSE(n->Removed);
         }
       }},
      {"a tilted grid seen along (0, -1, 0) starts at the largest Y, facing up",
       [] {
         TSysVertexList l;
         for (int j = 4; j >= 0; --j)
           for (int i = 0; i < 5; ++i) l.Add({float(i), 0.5f * j, float(j)});
         TwyTriangulateComponentA c;
         c.IVertexList = &l;
         c.NeighbourRadius = 1.6f;
         c.Prepare();
         // Five points share the largest Y of 2; the start is the first of them in the list, which
         // is filled from that row down.
         EXPECT_EQ(c.StartPoint.X, 0);
         EXPECT_EQ(c.StartPoint.Y, 2);
         EXPECT_EQ(c.StartPoint.Z, 4);
         ASSERT_EQ(c.Triangulation->FacetCount(), 1);
         // The plane rises 0.5 per unit of Z, so its upward normal has a Y of about 0.89; a facet
         // facing down would give a negative value.
         EXPECT_GT(c.Triangulation->FirstFacet()->Normal.Y, 0.5f);
         c.Triangulation->CheckConsistency();
       }},
      {"MaxSteps 1 gives the seed facet and at most one more",
       [] {
         TRun r(1.6f);
         MakeGrid(r.In, 6, 6, 1);
         r.C.MaxSteps = 1;
         r.Manual();
         EXPECT_GE(r.Out.Facets.Count, 1);
         // Prepare has already laid the seed facet, and one step adds at most one more. Two facets
         // that share a side use four points, hence the limit below.
         EXPECT_LE(r.Out.Facets.Count, 2);
         EXPECT_EQ(r.Out.Facets.Count, r.C.Triangulation->FacetCount());
         EXPECT_LE(r.Out.Vertices.Count, 4) << "only the points the facets use";
       }},
      {"a quality of 29.6 comes back as 30; points no facet uses are absent",
       [] {
         TRun r(1.6f);
         MakeGrid(r.In, 5, 5, 1, 29.6f);
         // Below the middle and facing away: no facet can take it.
         AddScanPoint(r.In, {2, -0.05f, 2}, {0, -1, 0}, 29.6f);
         r.Manual();
         EXPECT_EQ(r.Out.Vertices.Count, 25);
         for (TSysVertex* v : r.Out.Vertices) EXPECT_NE(v->Y, -0.05f);
         for (float q : Qualities(r.Out)) EXPECT_EQ(q, 30.0f);
         // Two facets for each of the 4 x 4 squares.
         EXPECT_EQ(r.Out.Facets.Count, 32);
       }},
      {"a front reduced to a triangle closes with a last facet",
       [] {
         // The seed facet (0,0)-(0.5,0.4)-(1,0), then (0.5,1.5) over its two
         // upper sides: the front is the outer triangle, which closes.
         TSysVertexList l;
         TSysVertex* s = AddScanPoint(l, {0, 0, 0}, {0, 0, -1});
         TSysVertex* b = l.Add({1, 0, 0});
         TSysVertex* d = l.Add({0.5f, 0.4f, 0});
         LinkScan(s, {b, d, l.Add({0.5f, 1.5f, 0})});
         TtriVertexList p;
         p.Radius = 2;
         p.Build(l, {});
         TtriTriangulation t;
         t.UseScanNormals = false;
         TVector3f seed;
         t.Start(p, {0, 0, 1}, nullptr, false, seed);
         // The step limit turns a front that does not close into a failure instead of an endless
         // loop.
         for (int i = 0; i < 100 && !t.Finished(); ++i) t.Step();
         EXPECT_TRUE(t.Finished());
         // The seed facet, two over its upper sides and the closing one, which lies over the other
         // three and shares a side with each of the outer edges.
         ASSERT_EQ(t.FacetCount(), 4);
         TtriFacet* last = t.LastFacet();
         for (TtriVertex* v : last->V) {
           EXPECT_TRUE(v->InEdge->Closed);
           EXPECT_EQ(v->InEdge->OtherFacet, last);
         }
         for (TtriVertex* v : p) EXPECT_TRUE(v->Closed);
         t.CheckConsistency();
       }},
      {"the seed facet alone is not closed by its own back side",
       [] {
         TSysVertexList l;
         MakeGrid(l, 4, 4, 1);
         TtriVertexList p;
         p.Radius = 1.6f;
         p.Build(l, {});
         TtriTriangulation t;
         TVector3f seed;
         t.Start(p, {0, -1, 0}, nullptr, false, seed);
         for (int i = 0; i < 1000 && !t.Finished(); ++i) t.Step();
         // Two facets for each of the 3 x 3 squares. The front around the seed facet is itself a
         // triangle, so closing it like the front in the case before would end the run at 2.
         EXPECT_EQ(t.FacetCount(), 18);
         for (TtriFacet* f = t.FirstFacet(); f; f = f->Next) EXPECT_GT(f->Normal.Y, 0.99f);
         t.CheckConsistency();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    sink.Clear();
    c.Run();
    EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
  }
}

// The seed's first facet (0,0)-(1,0)-(0.5,-0.87) faces down z, so the front
// edge from (0,0) to (1,0) grows towards +y, where an equilateral candidate
// scores about 4 and a far one (0.5, 2.3) about 0.13, just above
// Dot1Dot2Min.
TEST(wyTriangulateComponentA, QualityThirtyBeatsABetterScore) {
  // Linking the two candidates in either order shows that the choice comes from the rule and not
  // from which one is met first.
  for (bool farFirst : {false, true})
    for (bool useQuality : {false, true}) {
      SCOPED_TRACE(std::string(farFirst ? "far first" : "near first") + (useQuality ? ", by quality" : ""));
      TSysVertexList l;
      TSysVertex* s = AddScanPoint(l, {0, 0, 0}, {0, 0, -1});
      TSysVertex* b = AddScanPoint(l, {1, 0, 0}, {0, 0, -1});
      TSysVertex* c = AddScanPoint(l, {0.5f, -0.866f, 0}, {0, 0, -1});
      TSysVertex* nearV = AddScanPoint(l, {0.5f, 0.866f, 0}, {0, 0, -1}, 10);
      TSysVertex* farV = AddScanPoint(l, {0.5f, 2.3f, 0}, {0, 0, -1}, 30);
      TSysVertex* first = farFirst ? farV : nearV;
      TSysVertex* second = farFirst ? nearV : farV;
      LinkScan(s, {b, c, first, second});
      LinkScan(b, {c, first, second});
      LinkScan(c, {nearV, farV});
      TtriVertexList p;
      p.Build(l, {});
      TtriTriangulation t;
      t.UsePointQuality = useQuality;
      TVector3f seed;
      t.Start(p, {0, 0, 1}, nullptr, false, seed);
      // The expected choice holds just for this front edge, so the test stops if the run starts on
      // another.
      ASSERT_EQ(t.CurrentEdge()->V1, At(p, 1, 0));
      TtriVertex* chosen = t.FindBestVertex(t.CurrentEdge());
      ASSERT_NE(chosen, nullptr);
      // By score the near point wins, about 4 against 0.13. With UsePointQuality on, the far
      // point's quality of 30 outweighs that, although its score barely passes the minimum.
      EXPECT_EQ(chosen, useQuality ? At(p, 0.5f, 2.3f) : At(p, 0.5f, 0.866f));
      EXPECT_EQ(t.Rule, 1);
    }
}

TEST(wyTriangulateComponentA, BridgesFacingEdgesOnlyWhenSteepAndScoredAboveOne) {
  TRecordingMessageSink sink;
  TScopedMessageSink installed(sink);
  struct TRow {
    const char* Name;
    float RightTopX;
    float PenaltyDistMax;
    bool Bridged;
  };
  // The left edge runs straight down and the right one up. In the square gap their cosine is -1,
  // below the limit of -0.8. With the far corner at 2.8 the right edge is (0.8, 1), of length
  // 1.28, and the cosine -1 / 1.28 = -0.78 misses the limit. The middle row is just as steep but
  // its score falls below 1.
  for (const TRow& row : {TRow{"square gap, score 1.17", 2, 8, true}, TRow{"the far end scores 0.95", 2, 6.5f, false},
                          TRow{"the far edge leans: cosine -0.78", 2.8f, 8, false}}) {
    SCOPED_TRACE(row.Name);
    TUFront u(row.RightTopX);
    u.T.PenaltyDistMax = row.PenaltyDistMax;
    TtriEdge* e = At(u.Points, 1, 2)->OutEdge;
    ASSERT_EQ(e->V1, At(u.Points, 1, 1));
    const int32_t before = u.T.FacetCount();
    EXPECT_EQ(u.T.Bridge(e, -0.8f, 3), row.Bridged);
    if (row.Bridged) {
      // Two facets fill the square gap. The new front edge runs across the top from (1, 2) to (2,
      // 2), and the two floor corners end up inside the mesh.
      EXPECT_EQ(u.T.FacetCount(), before + 2);
      EXPECT_EQ(u.T.BridgeEdgeB, nullptr) << "the gap's floor is one edge and closes";
      ASSERT_NE(u.T.BridgeEdgeA, nullptr);
      EXPECT_EQ(u.T.BridgeEdgeA->V0, At(u.Points, 1, 2));
      EXPECT_EQ(u.T.BridgeEdgeA->V1, At(u.Points, 2, 2));
      EXPECT_TRUE(At(u.Points, 1, 1)->Closed);
      EXPECT_TRUE(At(u.Points, 2, 1)->Closed);
      EXPECT_EQ(At(u.Points, 1, 2)->OutEdge, u.T.BridgeEdgeA);
    } else {
      // A refused bridge must leave the front as it was, which the consistency check below covers
      // too.
      EXPECT_EQ(u.T.FacetCount(), before);
    }
    u.T.CheckConsistency();
    EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
  }
}

TEST(wyTriangulateComponentA, RunsReportMissingInputAndCompletion) {
  TwyTriangulateComponentA c;
  EXPECT_FALSE(c.CanExecute());
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "Error: IVertexList=NIL");

  TRecordingMessageSink sink;
  TScopedMessageSink installed(sink);
  TSysVertexList l;
  MakeGrid(l, 8, 8, 1);
  TSysModel out;
  // The component that has just failed is used again, so a failed run must not block a later one.
  c.IVertexList = &l;
  c.OModel = &out;
  c.NeighbourRadius = 1.6f;
  c.ShowCompletedMessage = true;
  TGauge gauge;
  c.ProgressGauge = &gauge;
  EXPECT_EQ(c.Execute(), 0);
  EXPECT_EQ(gauge.GetProgress(), 100);
  EXPECT_EQ(sink.LastText(), "Triangulation successfully completed");
  // regex_match needs the whole text to fit, so extra text before or after the three numbers fails
  // too.
  EXPECT_TRUE(std::regex_match(c.StatisticsText, std::regex(R"(Rule=\d+, Exp=\d+, !Exp=\d+)"))) << c.StatisticsText;
  const trifix::TTopology t = Topology(out);
  EXPECT_EQ(t.Vertices, 64);
  EXPECT_EQ(t.Facets, 2 * 7 * 7);
  EXPECT_EQ(t.SameDirection + t.Overfull, 0);
  // Vertices minus edges plus facets: 64 - 161 + 98 = 1. The edges are 112 grid sides and 49
  // diagonals, and 28 of the sides form the rim.
  EXPECT_EQ(t.Euler(), 1) << "a disc";
  EXPECT_EQ(t.Rim, 4 * 7);
  for (TSysFacet* f : out.Facets) EXPECT_GT(f->Normal.Y, 0.99f);
}

TEST(wyTriangulateComponentA, ASampledSphereClosesOutwards) {
  TRecordingMessageSink sink;
  TScopedMessageSink installed(sink);
  TRun r(2);
  trifix::MakeSphereCloud(r.In, 3000, 10, 0.01f);
  r.C.MaxDistToVertex = 2;
  r.Manual();
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
  TSysModel& out = r.Out;
  const trifix::TTopology t = Topology(out);
  EXPECT_EQ(t.SameDirection + t.Overfull, 0);
  EXPECT_EQ(t.Rim, 0) << "closed";
  EXPECT_EQ(t.Euler(), 2);
  // Up to ten of the 3000 points may be left out, as the surface can close without them.
  EXPECT_GE(t.Vertices, 2990);
  int inward = 0;
  // The cloud is centred on the origin, so a corner's position points outwards and a product of 0
  // or less marks a facet that faces inwards or edge-on.
  for (TSysFacet* f : out.Facets) inward += VectorDot3f(f->Normal, f->Vertex[0]->Position()) <= 0;
  EXPECT_EQ(inward, 0);
}

// A point file (ASC) carries no scan directions: its points still mesh with
// the scan-normal test on, which such points cannot take part in.
TEST(wyTriangulateComponentA, BarePointsWithoutScanDirectionsStillMesh) {
  TRecordingMessageSink sink;
  TScopedMessageSink installed(sink);
  TRun r(2);
  TSysVertexList scan;
  trifix::MakeSphereCloud(scan, 3000, 10, 0.01f);
  // Copying the coordinates alone leaves the scan data behind.
  for (TSysVertex* v : scan) r.In.AddXYZ(0, v->X, v->Y, v->Z);
  r.C.MaxDistToVertex = 2;
  // The test has a point only while the scan-normal test is on by default.
  ASSERT_TRUE(r.C.UseScanNormals);
  r.Manual();
  const trifix::TTopology t = Topology(r.Out);
  EXPECT_EQ(t.SameDirection + t.Overfull, 0);
  EXPECT_EQ(t.Rim, 0) << "closed";
  EXPECT_EQ(t.Euler(), 2);
  EXPECT_GE(t.Vertices, 2990);
}

}  // namespace

namespace {

using TCorners = std::array<std::array<float, 3>, 3>;

// The facets (or the one facet Only) as sets of corner positions, winding
// left out.
std::set<TCorners> FacetSet(TSysModel& m, TSysFacet* Only = nullptr) {
  std::set<TCorners> s;
  for (TSysFacet* f : m.Facets) {
    if (Only && f != Only) continue;
    TCorners c;
    for (int k = 0; k < 3; ++k) c[size_t(k)] = {f->Vertex[k]->X, f->Vertex[k]->Y, f->Vertex[k]->Z};
    // Sorting the corners makes facets equal whatever their winding or first corner. Positions are
    // compared exactly, so both meshes must hold the same float values.
    std::sort(c.begin(), c.end());
    s.insert(c);
  }
  return s;
}

// An icosphere of radius 10 whose facet pairs below the top have their
// shared sides swapped here and there, so that the front on its own would
// choose other facets.
std::set<TCorners> SwappedSphere(TSysModel& m, float& longest) {
  TSysModel sphere;
  meshfix::MakeSphere(sphere, 3);
  std::vector<TSysVertex*> v;
  for (TSysVertex* x : sphere.Vertices) {
    v.push_back(m.AddVertex(VectorScale3f(x->Position(), 10)));
    // The tag holds the vertex's index in v, which the facet loop below uses to find the copy in
    // m.
    x->Tag = int32_t(v.size() - 1);
  }
  std::vector<std::array<TSysVertex*, 3>> facets;
  for (TSysFacet* f : sphere.Facets)
    facets.push_back({v[f->Vertex[0]->Tag], v[f->Vertex[1]->Tag], v[f->Vertex[2]->Tag]});
  longest = 0;
  for (const auto& f : facets)
    for (int k = 0; k < 3; ++k)
      longest = std::max(longest, VectorDistance3f(f[k]->Position(), f[(k + 1) % 3]->Position()));
  // Maps each directed side to its facet. On a closed, evenly wound mesh the neighbour across (a,
  // b) owns (b, a); on an open one the lookup below would insert a 0 and name the wrong facet.
  std::map<std::pair<TSysVertex*, TSysVertex*>, size_t> sideOf;
  for (size_t i = 0; i < facets.size(); ++i)
    for (int k = 0; k < 3; ++k) sideOf[{facets[i][k], facets[i][(k + 1) % 3]}] = i;
  std::vector<bool> touched(facets.size(), false);
  for (size_t i = 0; i < facets.size(); i += 7) {
    // Facet (a, b, c) and the one across a-b, (b, a, d), become (a, d, c)
    // and (d, b, c).
    auto [a, b, c] = facets[i];
    const size_t j = sideOf[{b, a}];
    // sideOf is not updated after a swap, so facets already touched are skipped: their entries are
    // out of date. Facets near the top stay as they are, which leaves regular facets around the
    // largest Y, where a run starts by default.
    if (touched[i] || touched[j] || a->Y > 8 || b->Y > 8 || c->Y > 8) continue;
    TSysVertex* d = nullptr;
    for (TSysVertex* x : facets[j])
      if (x != a && x != b) d = x;
    if (d->Y > 8) continue;
    // a, b and c are copies made by the structured binding, so overwriting facets[i] does not
    // change them before the next line reads them.
    facets[i] = {a, d, c};
    facets[j] = {d, b, c};
    touched[i] = touched[j] = true;
  }
  std::set<TCorners> swapped;
  for (size_t i = 0; i < facets.size(); ++i) {
    TSysFacet* f = m.AddFacet(facets[i][0], facets[i][1], facets[i][2]);
    // The set for one facet holds one entry. It is a temporary that lives until the insert has
    // copied that entry.
    if (touched[i]) swapped.insert(*FacetSet(m, f).begin());
  }
  return swapped;
}

// The points of a closed reference mesh triangulate to the reference's own
// facets, however the reference is wound, as long as the front can follow
// it: at the first edge where it cannot, the reference is dropped and the
// scores go on, so a good part of the swapped sides is kept, and none
// without the reference.
TEST(wyTriangulateComponentA, FollowsAReferenceWoundEitherWay) {
  for (int run = 0; run < 3; ++run) {
    const bool flipped = run == 1, without = run == 2;
    SCOPED_TRACE(without ? "without the reference" : flipped ? "wound inwards" : "wound outwards");
    TSysModel ref;
    float longest = 0;
    const std::set<TCorners> swapped = SwappedSphere(ref, longest);
    ASSERT_GT(swapped.size(), 100u);
    // The swapped facets were collected before this, but their sets leave winding out and still
    // match.
    if (flipped) ref.FlipNormals();
    TRun r(1.15f * longest);
    // The scan directions point outwards in all three runs, so in the flipped run they disagree
    // with the reference's winding.
    for (TSysVertex* v : ref.Vertices) AddScanPoint(r.In, v->Position(), VectorNormalize3f(v->Position()));
    r.C.MaxDistToVertex = 3 * longest;
    if (!without) r.C.ReferenceModel = &ref;
    ASSERT_EQ(r.C.Execute(), 0);
    const std::set<TCorners> made = FacetSet(r.Out);

    size_t kept = 0;
    // Adds 1 for a swapped facet that the run made as well and 0 otherwise.
    for (const TCorners& c : swapped) kept += made.count(c);
    if (without)
      EXPECT_EQ(kept, 0u);
    else
      EXPECT_GT(kept, swapped.size() / 8);
    // The surface must close in all three runs, also after the reference has been dropped.
    EXPECT_EQ(trifix::Topology(r.Out).Rim, 0);
  }
}

}  // namespace
