// Self-intersection removal and loose facets: the records of the search
// beside CGAL's crossing pairs, two per crossing pair, a mesh without
// crossings left as it was, the cut mesh free of crossings and loose parts,
// and the per-facet lists freed however a run ends.

#include "meshops/puSelfIntersectComponentA.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "HoleFixtures.h"
#include "MeshopsFixtures.h"
#include "meshops/puRemoveLoosFacetsComponentA.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using TPairs = std::set<std::pair<int, int>>;

std::unordered_map<const TSysFacet*, int> FacetIndex(TSysModel& m) {
  std::unordered_map<const TSysFacet*, int> index;
  for (TSysFacet* f : m.Facets) index.emplace(f, int(index.size()));
  return index;
}

TPairs RecordPairs(TSysModel& m, TpuFacetIntersectList& list) {
  const auto index = FacetIndex(m);
  TPairs pairs;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const int a = index.at(list.GetItem(i)->FacetA), b = index.at(list.GetItem(i)->FacetB);
    pairs.emplace(std::min(a, b), std::max(a, b));
  }
  return pairs;
}

TPairs CgalPairs(TSysModel& m) {
  TTempDir dir;
  const std::string off = dir.File("mesh.off");
  holefix::WriteOff(m, off);
  std::istringstream in(
      testsupport::RunCommand(std::string(testsupport::ToolPath("cgal_self_pairs")) + " '" + off + "'"));
  TPairs pairs;
  for (int a, b; in >> a >> b;) pairs.emplace(a, b);
  return pairs;
}

using holefix::CgalSelfIntersects;

// A scan-like closed mesh with spikes planted through its far wall: a few
// vertices moved through the centre to beyond the opposite side, so that
// their fans cross facets that are no neighbours of theirs.
void MakeSpikedSphere(TSysModel& m, int spikes, int levels = 3) {
  meshopsfix::MakeBumpySphere(m, levels);
  int i = 0;
  for (TSysVertex* v : m.Vertices) {
    if (i++ % 97 != 50 || spikes-- <= 0) continue;
    v->SetPosition(VectorAdd3f(VectorScale3f(v->Position(), -1.15f), {0.731f, -0.417f, 0.293f}));
  }
  m.RecalcNormals(nullptr, true, true);
}

TEST(SelfIntersections, SamePairsAsCgalOnAScanLikeMesh) {
  TSysModel m;
  MakeSpikedSphere(m, 3);
  TpuSelfIntersectComponentA c;
  c.IModel = &m;
  const int32_t n = c.FindSelfIntersections(/*Store=*/false);
  EXPECT_TRUE(c.GetFound());
  const TPairs ours = RecordPairs(m, c.GetIntersections());
  EXPECT_GT(ours.size(), 10u);
  const TPairs cgal = CgalPairs(m);
  EXPECT_EQ(ours, cgal);
  for (const auto& p : ours)
    if (!cgal.count(p)) ADD_FAILURE() << "only ours " << p.first << ' ' << p.second;
  for (const auto& p : cgal)
    if (!ours.count(p)) ADD_FAILURE() << "only CGAL's " << p.first << ' ' << p.second;
  // Each pair once from each of its facets.
  EXPECT_EQ(size_t(n), 2 * ours.size());
}

// One record as the test sees it: its facets by list position, its end
// points and edge codes.
using TRecordKey = std::tuple<int, int, double, double, double, double, double, double, int, int>;

std::vector<TRecordKey> RecordKeys(TSysModel& m, TpuFacetIntersectList& list) {
  const auto index = FacetIndex(m);
  std::vector<TRecordKey> keys;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TpuFacetIntersect* r = list.GetItem(i);
    keys.emplace_back(index.at(r->FacetA), index.at(r->FacetB), r->StartPoint.X, r->StartPoint.Y, r->StartPoint.Z,
                      r->EndPoint.X, r->EndPoint.Y, r->EndPoint.Z, r->StartEdge, r->EndEdge);
  }
  return keys;
}

// The whole-mesh search gives the records, in order, of the search facet by
// facet through the search cube: on a mesh large enough to be shared out
// among threads, on a small one, on one whose stored normal no longer fits
// its facet, with facets across the whole mesh among small ones, and
// stopping at each facet's first crossing.
TEST(SelfIntersections, WholeMeshSearchGivesTheRecordsOfTheSearchFacetByFacet) {
  struct TCase {
    const char* Name;
    int Levels;
    bool StaleNormal;
    int Across;
    bool Speed;
  } cases[] = {
      {"threads", 5, false, 0, false},
      {"small", 3, false, 0, false},
      {"stale normal", 3, true, 0, false},
      {"facets across the mesh", 5, false, 40, false},
      {"first crossing only", 5, false, 0, true},
  };
  for (const TCase& t : cases) {
    TSysModel m;
    MakeSpikedSphere(m, 6, t.Levels);
    for (int i = 0; i < t.Across; ++i) {
      const float d = 0.37f * float(i);
      m.AddFacet(m.AddVertex({-12, -12 + d, -12}), m.AddVertex({12, 12, 12 - d}), m.AddVertex({-12 + d, 12, -12}));
    }
    if (t.Across > 0) m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
    if (t.StaleNormal) {
      TSysVertex* v = (*m.Facets.begin())->Vertex[0];
      v->SetPosition(VectorScale3f(v->Position(), 1.05f));
    }
    TpuSelfIntersectComponentA whole;
    whole.IModel = &m;
    whole.CollisionSpeed = t.Speed;
    const int32_t n = whole.FindSelfIntersections(/*Store=*/false);
    EXPECT_GT(n, 20) << t.Name;
    const std::vector<TRecordKey> found = RecordKeys(m, whole.GetIntersections());
    TpuSelfIntersectComponentA single;
    single.IModel = &m;
    single.CollisionSpeed = t.Speed;
    for (TSysFacet* f : m.Facets) single.FindFacetSelfIntersections(f, /*Store=*/false);
    EXPECT_EQ(found, RecordKeys(m, single.GetIntersections())) << t.Name;
  }
}

// k separate pairs of crossing facets give 2k records, stored or not.
TEST(SelfIntersections, KCrossingPairsGiveTwoKRecords) {
  for (int k : {1, 3}) {
    for (bool store : {false, true}) {
      TSysModel m;
      for (int i = 0; i < k; ++i) {
        const float x = 10.0f * i;
        m.AddFacet(m.AddVertex({x, 0, 0}), m.AddVertex({x + 4, 0, 0}), m.AddVertex({x + 2, 4, 0}));
        m.AddFacet(m.AddVertex({x + 2, 1, -1}), m.AddVertex({x + 2, 1, 1}), m.AddVertex({x + 2, -3, 0}));
      }
      TpuSelfIntersectComponentA c;
      c.IModel = &m;
      EXPECT_EQ(c.FindSelfIntersections(store), 2 * k) << k << store;
      int lists = 0;
      for (TSysFacet* f : m.Facets)
        if (f->GetTraceData()) ++lists;
      EXPECT_EQ(lists, store ? 2 * k : 0);
      ReleaseFacetRecordLists(m);
    }
  }
}

TEST(SelfIntersectExecute, MeshWithoutCrossingsIsUnchanged) {
  for (bool withInput : {false, true}) {
    TSysModel in, out;
    meshopsfix::MakeBumpySphere(withInput ? in : out, 2);
    TpuSelfIntersectComponentA c;
    c.IModel = withInput ? &in : nullptr;
    c.OModel = &out;
    EXPECT_EQ(c.Execute(), 0);
    EXPECT_EQ(out.Facets.Count, 320);
    EXPECT_EQ(c.GetIntersections().Count(), 0);
    for (TSysFacet* f : out.Facets) EXPECT_EQ(f->GetTraceData(), nullptr);
  }
  TpuSelfIntersectComponentA c;
  EXPECT_EQ(c.Execute(), -1);
}

// Two outward scan-like shells run into each other: the removal leaves the
// outer surface of both.
void MakeOverlappingShells(TSysModel& m) {
  meshopsfix::MakeBumpySphere(m, 3);
  TSysModel second;
  meshopsfix::MakeBumpySphere(second, 3, 8.0f);
  for (TSysVertex* v : second.Vertices) v->SetPosition(VectorAdd3f(v->Position(), {9.3f, 1.7f, -0.9f}));
  m.AppendModel(second, /*SelectedOnly=*/false);
  m.RecalcNormals(nullptr, true, true);
}

TEST(SelfIntersectExecute, CutMeshNoLongerCrossesItselfAndHasNoLooseFacets) {
  TSysModel in, out;
  MakeOverlappingShells(in);
  ASSERT_TRUE(CgalSelfIntersects(in));
  TpuSelfIntersectComponentA c;
  c.IModel = &in;
  c.OModel = &out;
  EXPECT_EQ(c.Execute(), 0) << c.MessageText;
  for (TSysFacet* f : in.Facets) EXPECT_EQ(f->GetTraceData(), nullptr);
  EXPECT_GT(out.Facets.Count, 1500);
  // The records kept for drawing name only cut vertices that stayed.
  std::set<const TSysVertex*> vertices;
  for (TSysVertex* v : out.Vertices) vertices.insert(v);
  int named = 0;
  for (int32_t i = 0; i < c.GetIntersections().Count(); ++i)
    for (const TSysVertex* v :
         {c.GetIntersections().GetItem(i)->StartVertex, c.GetIntersections().GetItem(i)->EndVertex})
      if (v) {
        ++named;
        EXPECT_TRUE(vertices.count(v));
      }
  EXPECT_GT(named, 0);
  EXPECT_FALSE(CgalSelfIntersects(out));
  const std::string r = meshopsfix::AdmeshReport(out);
  if (!r.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Total disconnected facets", true), 0) << r;
  }
}

// One or two vertices pushed through the far wall: the spikes' tips beyond
// the wall go, and the sphere stays whole, with tunnels where the spikes
// ran through it: one closed piece without crossings. The records kept for
// the forms are those of the search, as found.
TEST(SelfIntersectExecute, SpikesThroughTheFarWallGoAndTheSphereStays) {
  // Both spikes run through one point in the middle, so their tunnels
  // cross there: one tunnel with four mouths, of genus 3.
  struct TCase {
    int Spikes, Levels, Genus;
  } cases[] = {{1, 3, 1}, {2, 4, 3}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(testing::Message() << t.Spikes << " spikes, level " << t.Levels);
    TSysModel in, out;
    MakeSpikedSphere(in, t.Spikes, t.Levels);
    TpuSelfIntersectComponentA search;
    search.IModel = &in;
    search.FindSelfIntersections(/*Store=*/true);
    const std::vector<TRecordKey> found = RecordKeys(in, search.GetIntersections());
    ReleaseFacetRecordLists(in);
    TpuSelfIntersectComponentA c;
    c.IModel = &in;
    c.OModel = &out;
    EXPECT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_EQ(RecordKeys(in, c.GetIntersections()), found);
    EXPECT_GT(out.Facets.Count, in.Facets.Count);
    EXPECT_FALSE(CgalSelfIntersects(out));
    meshopsfix::ExpectAdmeshClosed(out);
    meshopsfix::ExpectOpen3dManifold(out);
    EXPECT_EQ(meshopsfix::ClosedGenus(out), t.Genus);
    const std::string r = meshopsfix::AdmeshReport(out);
    if (!r.empty()) {
      EXPECT_EQ(testsupport::AdmeshFigure(r, "Facets reversed", true), 0) << r;
    }
  }
}

// A gauge that cancels when the search reports its end: the lists hung on
// the facets and the records are freed once (AddressSanitizer checks).
class TCancellingGauge : public TGauge {
 public:
  void SetProgress(int32_t value) override {
    if (value >= 100) throw EAbort("cancelled");
    TGauge::SetProgress(value);
  }
};

TEST(SelfIntersectExecute, CancelFreesThePerFacetLists) {
  TSysModel in, out;
  MakeSpikedSphere(in, 2);
  TCancellingGauge gauge;
  TpuSelfIntersectComponentA c;
  c.IModel = &in;
  c.OModel = &out;
  c.ProgressGauge = &gauge;
  EXPECT_THROW(c.Execute(), EAbort);
  for (TSysFacet* f : in.Facets) EXPECT_EQ(f->GetTraceData(), nullptr);
  EXPECT_EQ(c.IModel, &in);
}

// Two pieces apart, in either order: the large one stays, without the
// mark the flood left.
TEST(RemoveLoseFacets, KeepsTheLargestPieceWhereverItsFacetsStand) {
  for (const bool largeFirst : {true, false}) {
    SCOPED_TRACE(largeFirst ? "large piece first" : "small piece first");
    TSysModel small, large;
    meshopsfix::MakeBumpySphere(small, 1, 2.0f);
    meshopsfix::MakeBumpySphere(large, 2);
    for (TSysVertex* v : small.Vertices) v->SetPosition(VectorAdd3f(v->Position(), {50, 0, 0}));
    const int32_t kept = large.Facets.Count, keptVertices = large.Vertices.Count;
    TSysModel both;
    both.Assign(largeFirst ? large : small);
    both.AppendModel(largeFirst ? small : large, /*SelectedOnly=*/false);
    TpuRemoveLoseFacets r;
    r.OModel = &both;
    EXPECT_EQ(r.Execute(), 0);
    EXPECT_EQ(both.Facets.Count, kept);
    EXPECT_EQ(both.Vertices.Count, keptVertices);
    for (TSysVertex* v : both.Vertices) EXPECT_LT(v->X, 20);
    for (TSysFacet* f : both.Facets) EXPECT_EQ(f->Flags & 0x40u, 0u);
  }
}

}  // namespace
