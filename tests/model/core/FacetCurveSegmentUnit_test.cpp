// The per-facet curve pieces readied for the facet cut: check, order, join,
// merge and the plane clip.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "model/core/FacetCurveSegmentUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/puCollisionBaseComponentARecords.h"

namespace {

// A record that counts how often records of its kind are freed.
int freed = 0;
// Deleting a record through a base pointer still reaches this destructor, so the count covers
// records freed by the passes themselves. The counter is shared by all tests and is not reset, so
// a test must save it first and compare the difference.
struct TCountedSegment : TpuFacetIntersect {
  ~TCountedSegment() override { ++freed; }
};

// One or two facets; pieces are added to a facet's list in the order given.
struct TFixture {
  TSysModel m;
  TSysFacet* f;
  TSysFacet* g;
  // The unit square is split along the diagonal from b to c. Side i runs from corner i to the
  // next, so in f side 0 is y = 0, side 1 the diagonal and side 2 is x = 0; in g side 0 is x = 1,
  // side 1 is y = 1 and side 2 the diagonal.
  TFixture() {
    TSysVertex* a = m.AddVertex({0, 0, 0});
    TSysVertex* b = m.AddVertex({1, 0, 0});
    TSysVertex* c = m.AddVertex({0, 1, 0});
    TSysVertex* d = m.AddVertex({1, 1, 0});
    f = m.AddFacet(a, b, c);
    g = m.AddFacet(b, d, c);
  }
  // A destructor's body runs before the members are destroyed, so the facets still exist while
  // their lists are freed.
  ~TFixture() { FreeFacetIntersectLists(m); }
  // The list is made on first use and does not own its records, because one record may sit in the
  // lists of two facets. Asking a facet without a list attaches an empty one, and Items does so
  // too.
  TpuFacetIntersectList& List(TSysFacet* facet) {
    if (!facet->GetTraceData()) facet->SetTraceData(new TpuFacetIntersectList(/*OwnsRecords=*/false));
    return *FacetIntersections(facet);
  }
  // ps and qs are the side numbers on which p and q lie, -1 for a point inside the facet. Both
  // facet fields name the same facet; a test that shares a piece changes FacetB afterwards.
  TpuFacetIntersect* Add(TSysFacet* facet, TVector3d p, int ps, TVector3d q, int qs) {
    auto* s = new TCountedSegment();
    s->FacetA = s->FacetB = facet;
    s->StartPoint = p;
    s->EndPoint = q;
    s->StartEdge = ps;
    s->EndEdge = qs;
    List(facet).Add(s);
    return s;
  }
  std::vector<TpuFacetIntersect*> Items(TSysFacet* facet) {
    std::vector<TpuFacetIntersect*> v;
    for (int32_t i = 0; i < List(facet).Count(); ++i) v.push_back(List(facet).GetItem(i));
    return v;
  }
};

TEST(FacetCurveSegments, CheckFindsChainsEndingInsideAndEndsOffTheirSide) {
  struct TCase {
    const char* what;
    TVector3d p;
    int ps;
    TVector3d q;
    int qs;
    bool ok;
    uint8_t mark;
  };
  const TCase cases[] = {
      {"side 0 to side 2", {0.5, 0, 0}, 0, {0, 0.5, 0}, 2, true, 0},
      {"side 0 to side 1", {0.25, 0, 0}, 0, {0.5, 0.5, 0}, 1, true, 0},
      {"ends inside", {0.5, 0, 0}, 0, {0.2, 0.2, 0}, -1, false, 1},
      {"starts inside", {0.2, 0.2, 0}, -1, {0, 0.5, 0}, 2, false, 1},
      {"start off its side", {0.5, 0.01, 0}, 0, {0, 0.5, 0}, 2, false, 2},
      {"end off its side", {0.5, 0, 0}, 0, {0.01, 0.5, 0}, 2, false, 4},
  };
  for (const TCase& c : cases) {
    TFixture x;
    TpuFacetIntersect* s = x.Add(x.f, c.p, c.ps, c.q, c.qs);
    // A stale bit shows that the check overwrites the flags: the expected marks do not contain
    // 0x80, not even for good pieces.
    s->Flags = 0x80;
    EXPECT_EQ(CheckFacetCurveSegments(&x.m), c.ok) << c.what;
    EXPECT_EQ(s->Flags, c.mark) << c.what;
  }
  TSysModel bare;
  EXPECT_TRUE(CheckFacetCurveSegments(&bare));
}

TEST(FacetCurveSegments, OrderGivesALoneInsideEndItsNearestSideAndReordersChains) {
  TFixture x;
  // The end is 0.05 from side 2, about 0.39 from side 1 and 0.4 from side 0, so side 2 wins.
  TpuFacetIntersect* lone = x.Add(x.f, {0.5, 0, 0}, 0, {0.05, 0.4, 0}, -1);
  OrderFacetCurveSegments(&x.m);
  EXPECT_EQ(lone->EndEdge, 2) << "nearest to the side from corner 2 to corner 0";
  EXPECT_EQ(lone->Flags, 4);
  EXPECT_EQ(lone->EndPoint.X, 0.05) << "the point stays";

  // Pieces 3, 1, 2 of one chain, piece 1 starting on side 0.
  TFixture y;
  TpuFacetIntersect* s3 = y.Add(y.g, {0.8, 0.5, 0}, -1, {1, 0.7, 0}, 0);
  TpuFacetIntersect* s1 = y.Add(y.g, {0.5, 0.5, 0}, 2, {0.6, 0.5, 0}, -1);
  // It starts 0.005 beyond the end of s1, so a chain must be followed across a small gap, not just
  // through equal points.
  TpuFacetIntersect* s2 = y.Add(y.g, {0.605, 0.5, 0}, -1, {0.8, 0.5, 0}, -1);
  // An unchained piece shorter than 0.01 goes; a longer one stays.
  TpuFacetIntersect* stray = y.Add(y.g, {0.9, 0.95, 0}, -1, {0.95, 0.95, 0}, -1);
  y.Add(y.g, {0.7, 0.9, 0}, -1, {0.705, 0.9, 0}, -1);
  const int before = freed;
  OrderFacetCurveSegments(&y.m);
  EXPECT_EQ(freed - before, 1);
  EXPECT_EQ(y.Items(y.g), (std::vector<TpuFacetIntersect*>{s1, s2, s3, stray}));
  EXPECT_EQ(s1->Flags, 1);
  EXPECT_EQ(s2->Flags, 2);
  EXPECT_EQ(s3->Flags, 2);
}

TEST(FacetCurveSegments, JoinClosesGapsInsideTheFacetOnly) {
  TFixture x;
  TpuFacetIntersect* a = x.Add(x.f, {0.5, 0, 0}, 0, {0.2, 0.2, 0}, -1);
  TpuFacetIntersect* b = x.Add(x.f, {0.21, 0.2, 0}, -1, {0, 0.5, 0}, 2);
  TpuFacetIntersect* c = x.Add(x.g, {1, 0.5, 0}, 0, {0.6, 0.6, 0}, -1);
  TpuFacetIntersect* d = x.Add(x.g, {0.60001, 0.6, 0}, -1, {0.5, 0.5, 0}, 1);
  // The first call returns false because it had to move an end: a's end goes from 0.20 to b's
  // start at 0.21. The second call finds nothing left to close and returns true.
  EXPECT_FALSE(JoinFacetCurveSegments(&x.m));
  EXPECT_EQ(a->EndPoint.X, 0.21);
  EXPECT_EQ(b->Flags, 10);
  EXPECT_EQ(c->EndPoint.X, 0.6) << "a gap below 1e-4 stays";
  EXPECT_NE(d->Flags, 10);
  EXPECT_TRUE(JoinFacetCurveSegments(&x.m));
}

TEST(FacetCurveSegments, ShortPiecesMergeAndCollinearOnesJoin) {
  // The lengths lie on either side of the merge limit of 0.005.
  for (double len : {0.004, 0.006}) {
    TFixture x;
    // A turn back through q at right angles, so that no two run on one line.
    TpuFacetIntersect* r = x.Add(x.f, {0.6, 0.1, 0}, 0, {0.3, 0.1, 0}, -1);
    const TVector3d turn{0.3, 0.1 + len, 0};
    TpuFacetIntersect* q = x.Add(x.f, {0.3, 0.1, 0}, -1, turn, -1);
    TpuFacetIntersect* s = x.Add(x.f, turn, -1, {0.6, 0.1 + len, 0}, 2);
    const int before = freed;
    MergeShortFacetCurveSegments(&x.m);
    // Any of the three records may be the freed one, so this branch reads the survivors through
    // the list and not through r, q or s.
    if (len < 0.005) {
      EXPECT_EQ(freed - before, 1);
      ASSERT_EQ(x.List(x.f).Count(), 2);
      EXPECT_EQ(x.Items(x.f).front()->StartPoint.X, 0.6);
      EXPECT_EQ(x.Items(x.f).back()->EndEdge, 2);
      EXPECT_LT(VectorDistance3d(x.Items(x.f).front()->EndPoint, x.Items(x.f).back()->StartPoint), 1e-12);
    } else {
      EXPECT_EQ(freed - before, 0);
      EXPECT_EQ(x.Items(x.f), (std::vector<TpuFacetIntersect*>{r, q, s}));
      EXPECT_EQ(q->EndPoint.Y, turn.Y);
    }
  }
  // Two pieces along one line become one.
  TFixture y;
  // Both pieces lie on x + y = 0.5. The first record survives and takes over the second one's end
  // point and side, so r may still be read after the merge.
  TpuFacetIntersect* r = y.Add(y.f, {0.5, 0, 0}, 0, {0.3, 0.2, 0}, -1);
  y.Add(y.f, {0.3, 0.2, 0}, -1, {0, 0.5, 0}, 2);
  MergeShortFacetCurveSegments(&y.m);
  ASSERT_EQ(y.List(y.f).Count(), 1);
  EXPECT_EQ(r->EndEdge, 2);
  EXPECT_EQ(r->EndPoint.Y, 0.5);
}

TEST(FacetCurveSegments, PrepareRunsTheFourPassesInTurn) {
  // Pieces that each pass changes: a chain out of order with a gap inside
  // the facet, a tiny piece and a lone end inside the other facet.
  auto fill = [](TFixture& x) {
    x.Add(x.g, {0.8, 0.5, 0}, -1, {1, 0.7, 0}, 0);
    x.Add(x.g, {0.5, 0.5, 0}, 2, {0.6, 0.5, 0}, -1);
    // The gap of 0.0002 before this piece is above the 1e-4 that the join leaves alone, and its
    // length of 0.002 is below the merge limit.
    x.Add(x.g, {0.6002, 0.5, 0}, -1, {0.6022, 0.5, 0}, -1);
    x.Add(x.g, {0.6022, 0.5, 0}, -1, {0.8, 0.5, 0}, -1);
    x.Add(x.f, {0.5, 0, 0}, 0, {0.05, 0.4, 0}, -1);
  };
  TFixture apart, together;
  fill(apart);
  fill(together);
  CheckFacetCurveSegments(&apart.m);
  OrderFacetCurveSegments(&apart.m);
  JoinFacetCurveSegments(&apart.m);
  MergeShortFacetCurveSegments(&apart.m);
  PrepareFacetCurveSegments(&together.m);
  for (bool second : {false, true}) {
    const auto a = apart.Items(second ? apart.g : apart.f);
    const auto b = together.Items(second ? together.g : together.f);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i]->StartPoint.X, b[i]->StartPoint.X);
      EXPECT_EQ(a[i]->EndPoint.X, b[i]->EndPoint.X);
      EXPECT_EQ(a[i]->StartEdge, b[i]->StartEdge);
      EXPECT_EQ(a[i]->EndEdge, b[i]->EndEdge);
      EXPECT_EQ(a[i]->Flags, b[i]->Flags);
    }
  }
  // Three pieces along y = 0.5 become one from x = 0.5 to 0.8; the last turns off towards (1, 0.7)
  // and stays separate.
  EXPECT_EQ(apart.Items(apart.g).size(), 2u) << "the tiny piece merged, collinear pieces made one";
}

TEST(FacetCurveSegments, ClipDropsPiecesInFrontFromBothListsOnce) {
  TFixture x;
  TpuFacetIntersect* on = x.Add(x.f, {0.5, 0, 0}, 0, {0, 0.5, 0}, 2);
  // One piece listed by both facets, above the plane z = 0.1; the second
  // facet's list then becomes empty and goes.
  TpuFacetIntersect* shared = x.Add(x.f, {0.4, 0.1, 0.5}, -1, {0.1, 0.6, 0}, -1);
  // The record now names both facets and is in both lists, so freeing it once per list would
  // delete it twice.
  shared->FacetB = x.g;
  x.List(x.g).Add(shared);
  const int before = freed;
  RemoveFacetCurveSegmentsInFront(&x.m, {0, -1, 0}, {0, 0, 0});
  EXPECT_EQ(freed - before, 0) << "ends on the plane and behind it stay";
  // Only the start of the shared piece, at z = 0.5, is in front of the plane; its end at z = 0 is
  // behind. One end in front is enough to drop it.
  RemoveFacetCurveSegmentsInFront(&x.m, {0, 0, 1}, {0, 0, 0.1f});
  EXPECT_EQ(freed - before, 1);
  EXPECT_EQ(x.Items(x.f), (std::vector<TpuFacetIntersect*>{on}));
  // The facet is asked directly because Items would attach a new empty list.
  EXPECT_EQ(x.g->GetTraceData(), nullptr);
}

}  // namespace
