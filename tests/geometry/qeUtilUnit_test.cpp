// Boundary loops: building from the edge list, tracing from a vertex, and
// the loop queries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/GeometryFixtures.h"
#include "geometry/qeUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

std::vector<TSysVertex*> LoopVertices(const TSysEdgeVertexPtrList* loop) {
  std::vector<TSysVertex*> v;
  for (TSysVertex* w : *loop) v.push_back(w);
  return v;
}

// A loop of the given points added to the model's boundary list (vertices
// are added to the model as well).
TSysEdgeVertexPtrList* AddLoop(TSysModel& m, std::initializer_list<TVector3f> points) {
  TSysEdgeVertexPtrList* loop = m.Boundaries.AddLoop();
  for (const TVector3f& p : points) loop->Add(m.AddVertex(p));
  loop->SetCircular(/*Value=*/true);
  return loop;
}

TEST(BuildBoundaryLoops, ClosedMeshAndSingleTriangle) {
  TSysModel tet;
  geomfix::MakeUnitTetrahedron(tet);
  BuildBoundaryLoops(&tet, tet.Boundaries);
  EXPECT_EQ(tet.Boundaries.Count, 0);
  int32_t index = 0;
  EXPECT_EQ(FindLongestBoundary(&tet, index), 1);
  EXPECT_EQ(index, 100000);
  EXPECT_EQ(BoundaryLength(nullptr), 0.0f);
  EXPECT_FALSE(tet.HasEdgeList()) << "an edge list built for the walk goes again";

  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({1, 0, 0});
  TSysVertex* c = m.AddVertex({0, 1, 0});
  m.AddFacet(a, b, c);
  m.BuildEdgeList();
  TSysVertex* start = m.EdgeList->First->GetBoundaryVertex();
  BuildBoundaryLoops(&m, m.Boundaries);
  EXPECT_TRUE(m.HasEdgeList()) << "an edge list that was there stays";
  for (TSysEdge* e : *m.EdgeList) EXPECT_EQ(e->Flags & 0x40, 0u) << "chain marks cleared";
  ASSERT_EQ(m.Boundaries.Count, 1);
  TSysEdgeVertexPtrList* loop = m.Boundaries.First;
  EXPECT_TRUE(loop->Circular);
  std::vector<TSysVertex*> got = LoopVertices(loop);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], start) << "starts at the end vertex of the first edge";
  // Winding order a -> b -> c, from wherever it starts.
  const std::vector<TSysVertex*> winding = {a, b, c, a, b};
  size_t k = static_cast<size_t>(std::find(winding.begin(), winding.end(), got[0]) - winding.begin());
  EXPECT_EQ(got[1], winding[k + 1]);
  EXPECT_EQ(got[2], winding[k + 2]);
  EXPECT_FLOAT_EQ(BoundaryLength(loop), 2 + std::sqrt(2.0f));
}

TEST(BuildBoundaryLoops, TwoHolesTouchingAtAVertex) {
  TSysModel m;
  std::vector<TSysVertex*> g = geomfix::MakeGrid(m, 4, 4);
  auto at = [&](int i, int j) { return g[static_cast<size_t>(j * 5 + i)]; };
  // Open cells (1, 1) and (2, 2); they meet at vertex (2, 2) only.
  std::vector<TSysFacet*> open;
  for (int cell : {1 * 4 + 1, 2 * 4 + 2})
    for (int k : {0, 1}) open.push_back(geomfix::FacetAt(m, 2 * cell + k));
  for (TSysFacet* f : open) m.DeleteFacet(f, /*DeleteIsolatedVertices=*/false);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  BuildBoundaryLoops(&m, m.Boundaries);
  ASSERT_EQ(m.Boundaries.Count, 3) << "the rim and one loop per hole";
  int holes = 0;
  for (TSysEdgeVertexPtrList* loop : m.Boundaries) {
    if (loop->Count == 16) continue;
    ++holes;
    std::vector<TSysVertex*> hole = LoopVertices(loop);
    ASSERT_EQ(hole.size(), 4u);
    // The four corners of one cell, told by the mean of the loop.
    float mx = 0;
    for (TSysVertex* v : hole) mx += v->X / 4;
    int c = mx < 2 ? 1 : 2;
    for (TSysVertex* v : {at(c, c), at(c + 1, c), at(c + 1, c + 1), at(c, c + 1)})
      EXPECT_NE(std::find(hole.begin(), hole.end(), v), hole.end()) << "hole of cell " << c;
  }
  EXPECT_EQ(holes, 2);
}

// The loops as vertex sequences, each with whether it is circular.
std::vector<std::pair<std::vector<TSysVertex*>, bool>> LoopsOf(const TSysModel& m) {
  std::vector<std::pair<std::vector<TSysVertex*>, bool>> loops;
  for (TSysEdgeVertexPtrList* l : m.Boundaries) loops.emplace_back(LoopVertices(l), l->Circular);
  return loops;
}

// A bumpy 6 x 6 grid with its vertices and facets made in a scrambled
// order and the given cells (i + 6 j) left open.
void MakeScrambledGrid(TSysModel& m, std::initializer_list<int> open) {
  const int n = 6;
  std::vector<int> order((n + 1) * (n + 1));
  for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>((k * 17) % order.size());
  std::vector<TSysVertex*> v(order.size());
  for (int k : order) {
    const int column = k % (n + 1), row = k / (n + 1);  // the grid's own position
    const float x = static_cast<float>(column), y = static_cast<float>(row);
    v[static_cast<size_t>(k)] = m.AddVertex({x, y, 0.3f * std::sin(x) * std::cos(0.7f * y)});
  }
  auto at = [&](int i, int j) { return v[static_cast<size_t>(j * (n + 1) + i)]; };
  for (int c = 0; c < n * n; ++c) {
    const int cell = (c * 7) % (n * n), i = cell % n, j = cell / n;
    if (std::find(open.begin(), open.end(), cell) != open.end()) continue;
    m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
    m.AddFacet(at(i + 1, j + 1), at(i, j + 1), at(i, j));
  }
}

// Two triangles joined at the origin only; Fold stands the second one up,
// Facing turns it the other way round.
void MakeBowtie(TSysModel& m, bool fold, bool facing) {
  TSysVertex* v = m.AddVertex({0, 0, 0});
  m.AddFacet(v, m.AddVertex({1, -0.5f, 0}), m.AddVertex({1, 0.5f, 0}));
  TSysVertex* c = m.AddVertex(fold ? TVector3f{-1, 0, -0.5f} : TVector3f{-1, 0.5f, 0});
  TSysVertex* d = m.AddVertex(fold ? TVector3f{-1, 0, 0.5f} : TVector3f{-1, -0.5f, 0});
  facing ? m.AddFacet(v, d, c) : m.AddFacet(v, c, d);
}

// N triangles around a hub: closed, a bipyramid with a second hub below;
// open, a fan over less than a turn.
void MakeFan(TSysModel& m, int n, bool closed) {
  TSysVertex* top = m.AddVertex({0, 0, 1});
  TSysVertex* bottom = closed ? m.AddVertex({0, 0, -1}) : nullptr;
  std::vector<TSysVertex*> rim;
  const int count = closed ? n : n + 1;
  for (int k = 0; k < count; ++k) {
    const double a = (closed ? 2 * M_PI : 1.5 * M_PI) * k / n;
    rim.push_back(m.AddVertex({static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0}));
  }
  for (int k = 0; k < n; ++k) {
    TSysVertex* a = rim[static_cast<size_t>(k)];
    TSysVertex* b = rim[static_cast<size_t>((k + 1) % count)];
    m.AddFacet(top, a, b);
    if (bottom) m.AddFacet(bottom, b, a);
  }
}

TEST(BuildBoundaryLoops, SameLoopsWithoutAnEdgeList) {
  // Without an edge list the open sides are found without building one;
  // the loops must be those of the edge list walk: the same vertices, order,
  // start vertices and loop order. The pinched cases: a hole touching the
  // rim, holes touching each other, and two triangles joined at a vertex.
  struct TCase {
    const char* Name;
    std::function<void(TSysModel&)> Make;
    std::vector<int32_t> Counts;
  };
  const std::vector<TCase> cases = {
      {"closed", [](TSysModel& m) { geomfix::MakeUnitTetrahedron(m); }, {}},
      {"scrambled, three holes",
       [](TSysModel& m) {
         MakeScrambledGrid(m, {8, 22, 27});
       },
       {24, 4, 4, 4}},
      {"hole touching the rim",
       [](TSysModel& m) {
         MakeScrambledGrid(m, {0, 7});
       },
       {24, 4}},
      {"holes touching",
       [](TSysModel& m) {
         MakeScrambledGrid(m, {7, 14, 21});
       },
       {24, 4, 4, 4}},
      {"bowtie", [](TSysModel& m) { MakeBowtie(m, /*fold=*/false, /*facing=*/false); }, {6}},
      {"bowtie folded", [](TSysModel& m) { MakeBowtie(m, /*fold=*/true, /*facing=*/false); }, {6}},
      {"bowtie facing apart", [](TSysModel& m) { MakeBowtie(m, /*fold=*/false, /*facing=*/true); }, {3, 3}},
      // Hubs of more facets than a vertex is usually looked at with.
      {"closed bipyramid of 20 sides", [](TSysModel& m) { MakeFan(m, 20, /*closed=*/true); }, {}},
      {"open fan of 20", [](TSysModel& m) { MakeFan(m, 20, /*closed=*/false); }, {22}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSysModel m;
    c.Make(m);
    uint32_t k = 0;
    for (TSysVertex* v : m.Vertices) v->Flags = (k++ * 0x9E3779B9u) & ~0x40u;
    std::vector<uint32_t> flags;
    for (TSysVertex* v : m.Vertices) flags.push_back(v->Flags);
    BuildBoundaryLoops(&m, m.Boundaries);
    EXPECT_FALSE(m.HasEdgeList());
    EXPECT_TRUE(m.LinksBuilt);
    const auto fast = LoopsOf(m);
    std::vector<int32_t> counts;
    for (const auto& [loop, circular] : fast) {
      counts.push_back(static_cast<int32_t>(loop.size()));
      EXPECT_TRUE(circular);
    }
    EXPECT_EQ(counts, c.Counts);
    std::vector<uint32_t> after;
    for (TSysVertex* v : m.Vertices) after.push_back(v->Flags);
    EXPECT_EQ(after, flags) << "the vertex flags come back";
    // The mean side taken on the way is the facet list's own, bit for bit.
    float expected = -1, mean = -1;
    m.Facets.GetMeanEdgeLength(expected);
    BuildBoundaryLoops(&m, m.Boundaries, mean);
    EXPECT_EQ(mean, expected);
    EXPECT_EQ(LoopsOf(m), fast);

    m.BuildEdgeList();
    BuildBoundaryLoops(&m, m.Boundaries);
    EXPECT_EQ(LoopsOf(m), fast) << "as walked over the edge list";
    mean = -1;
    BuildBoundaryLoops(&m, m.Boundaries, mean);
    EXPECT_EQ(mean, expected);
  }
}

TEST(BuildBoundaryLoops, SideTwiceInOneWindingRaisesAsTheEdgeListDoes) {
  struct TCase {
    const char* Name;
    std::function<void(TSysModel&)> Make;
  };
  const std::vector<TCase> cases = {
      {"a third facet over a side, wound like one of the two already there",
       [](TSysModel& m) {
         std::vector<TSysVertex*> g = geomfix::MakeGrid(m, 2, 1);
         m.AddFacet(g[0], g[1], m.AddVertex({0.5f, -1, 0}));
       }},
      // Every corner after an end of the shared side is also a corner
      // before it, but the side's far end follows that end twice: no vertex
      // is closed, though none has a side of one facet.
      {"two closed pairs of facets over one side",
       [](TSysModel& m) {
         TSysVertex* v = m.AddVertex({0, 0, 0});
         TSysVertex* a = m.AddVertex({1, 0, 0});
         TSysVertex* b = m.AddVertex({0.5f, 1, 0});
         TSysVertex* c = m.AddVertex({0.5f, -1, 0});
         m.AddFacet(v, a, b);
         m.AddFacet(v, b, a);
         m.AddFacet(v, a, c);
         m.AddFacet(v, c, a);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSysModel reference;
    c.Make(reference);
    std::string expected;
    try {
      reference.BuildEdgeList();
    } catch (const Exception& e) {
      expected = e.Message();
    }
    ASSERT_FALSE(expected.empty());
    TSysModel m;
    c.Make(m);
    try {
      BuildBoundaryLoops(&m, m.Boundaries);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), expected);
    }
    EXPECT_EQ(m.Boundaries.Count, 0);
    EXPECT_FALSE(m.LinksBuilt) << "links built for the search go again, as the edge list build leaves them";
  }
}

TEST(BuildBoundaryLoops, ChainWithoutContinuationRaises) {
  // Two corners on one spot: at that spot the chain finds no side to turn
  // to.
  TSysModel m;
  m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({0, 0, 0}), m.AddVertex({0, 1, 0}));
  try {
    BuildBoundaryLoops(&m, m.Boundaries);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid model");
  }
  ASSERT_EQ(m.Boundaries.Count, 1) << "the unfinished loop stays";
  EXPECT_FALSE(m.Boundaries.First->Circular);
  EXPECT_FALSE(m.HasEdgeList()) << "the edge list built for the walk goes on the error path too";
}

TEST(TraceBoundaryFromVertex, ResultsAndUntouchedValues) {
  TSysModel m;
  std::vector<TSysVertex*> g = geomfix::MakeGrid(m, 2, 1);
  for (TSysVertex* v : g) v->Value = 234234.0f;  // the values carry quality data
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysEdgeVertexPtrList* loop = nullptr;
  ASSERT_EQ(TraceBoundaryFromVertex(loop, g[0], 6), 0);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(LoopVertices(loop), (std::vector<TSysVertex*>{g[0], g[1], g[2], g[5], g[4], g[3]}));
  for (TSysVertex* v : g) EXPECT_EQ(v->Value, 234234.0f);
  delete loop;

  loop = new TSysEdgeVertexPtrList();
  EXPECT_EQ(TraceBoundaryFromVertex(loop, g[1], 5), 4);
  EXPECT_EQ(loop, nullptr) << "a wrong count frees the loop";
  EXPECT_EQ(TraceBoundaryFromVertex(loop, nullptr, 3), 2);
  TSysVertex* loose = m.AddVertex({7, 7, 7});
  m.FreeVertexFacetLinks();
  EXPECT_EQ(TraceBoundaryFromVertex(loop, loose, 3), 3);

  // Two facets over the same corners facing apart: no side is open.
  TSysModel twin;
  TSysVertex* a = twin.AddVertex({0, 0, 0});
  TSysVertex* b = twin.AddVertex({1, 0, 0});
  TSysVertex* c = twin.AddVertex({0, 1, 0});
  twin.AddFacet(a, b, c);
  twin.AddFacet(c, b, a);
  twin.BuildVertexFacetLinks(/*UsePool=*/true);
  EXPECT_EQ(TraceBoundaryFromVertex(loop, a, 1), 1);
  EXPECT_EQ(loop, nullptr);
}

TEST(BoundaryQueries, OnBoundaryNumberingAndSelection) {
  TSysModel m;
  std::vector<TSysVertex*> g = geomfix::MakeGrid(m, 2, 2);
  EXPECT_EQ(NumberBoundaryLoops(&m, true), 1);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  m.BuildEdgeList();
  EXPECT_TRUE(VertexOnBoundary(g[0]));
  EXPECT_FALSE(VertexOnBoundary(g[4]));
  TSysVertex* loose = m.AddVertex({9, 9, 9});
  EXPECT_FALSE(VertexOnBoundary(loose));
  EXPECT_EQ(EdgeCountOf(loose), 0);

  BuildBoundaryLoops(&m, m.Boundaries);
  AddLoop(m, {{5, 5, 5}, {6, 5, 5}});
  EXPECT_EQ(NumberBoundaryLoops(&m, true), 0);
  EXPECT_EQ(m.Boundaries.Last->Index, 1);
  EXPECT_EQ(m.Boundaries.Last->First->Tag, 1);
  EXPECT_EQ(m.Boundaries.First->First->Next->Tag, 0);
  EXPECT_TRUE(g[1]->Flags & vfSelected);
  EXPECT_FALSE(g[4]->Flags & vfSelected);

  m.Vertices.AndFlags(0);
  EXPECT_EQ(SelectFacetsAroundLoop(nullptr), 1);
  TSysEdgeVertexPtrList around;
  around.Add(g[0]);
  EXPECT_EQ(SelectFacetsAroundLoop(&around), 0);
  EXPECT_EQ(geomfix::FacetAt(m, 0)->Flags & 1, 1u);
  EXPECT_EQ(geomfix::FacetAt(m, 2)->Flags & 1, 0u);
  EXPECT_TRUE(g[4]->Flags & vfSelected) << "corners of the selected facets";
  EXPECT_FALSE(g[2]->Flags & vfSelected);
}

TEST(BoundaryQueries, LongestLoopsAndTies) {
  TSysModel two;
  TSysEdgeVertexPtrList* a = AddLoop(two, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  TSysEdgeVertexPtrList* b = AddLoop(two, {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}});
  TSysEdgeVertexPtrList *longest = nullptr, *second = nullptr;
  FindTwoLongestBoundaries(&two, longest, second);
  EXPECT_EQ(longest, b) << "two equal loops: the second is the longest";
  EXPECT_EQ(second, a);
  int32_t index = -1;
  EXPECT_EQ(FindLongestBoundary(&two, index), 0);
  EXPECT_EQ(index, 0) << "the first of equal loops";
  TSysEdgeVertexPtrList* loop = nullptr;
  LongestBoundaryLoop(&two, loop);
  EXPECT_EQ(loop, a);

  TSysModel three;
  TSysEdgeVertexPtrList* p = AddLoop(three, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  AddLoop(three, {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}});
  TSysEdgeVertexPtrList* small = AddLoop(three, {{9, 0, 0}, {9.5f, 0, 0}, {9, 0.5f, 0}});
  TSysEdgeVertexPtrList* big = AddLoop(three, {{0, 9, 0}, {3, 9, 0}, {0, 12, 0}});
  FindTwoLongestBoundaries(&three, longest, second);
  EXPECT_EQ(longest, big);
  EXPECT_EQ(second, p) << "the first of the two equal ones, passed down by the bigger";
  EXPECT_NE(second, small);
  EXPECT_EQ(FindLongestBoundary(&three, index), 0);
  EXPECT_EQ(index, 3);

  TSysModel one;
  AddLoop(one, {{0, 0, 0}, {1, 0, 0}});
  longest = second = nullptr;
  FindTwoLongestBoundaries(&one, longest, second);
  EXPECT_EQ(longest, nullptr) << "nothing written with one loop";
  FindTwoLongestBoundaries(nullptr, longest, second);
}

// A nil model answers as a model without loops, never by a crash.
TEST(BoundaryQueries, NilModelAnswersAsAnEmptyOne) {
  EXPECT_EQ(NumberBoundaryLoops(nullptr, true), 1);
  int32_t index = -1;
  EXPECT_EQ(FindLongestBoundary(nullptr, index), 1);
  EXPECT_EQ(index, 100000);
  TSysModel empty;
  TSysEdgeVertexPtrList* loop = empty.Boundaries.AddLoop();
  EXPECT_EQ(FindBoundaryNearestPoint(nullptr, loop, {0, 0, 0}), 1.0f);
  EXPECT_EQ(loop, nullptr);
  loop = empty.Boundaries.First;
  EXPECT_EQ(FindBoundaryNearestLine(nullptr, loop, {0, 0, 1}, {0, 0, 0}), 1.0f);
  EXPECT_EQ(loop, nullptr);
}

TEST(BoundaryQueries, NearestLoops) {
  TSysModel m;
  TSysEdgeVertexPtrList* empty = nullptr;
  EXPECT_EQ(FindBoundaryNearestPoint(&m, empty, {0, 0, 0}), 1.0f);
  EXPECT_EQ(empty, nullptr);
  TSysEdgeVertexPtrList* a = AddLoop(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  TSysEdgeVertexPtrList* b = AddLoop(m, {{10, 0, 0}, {11, 0, 0}, {10, 1, 0}});
  TSysEdgeVertexPtrList* c = AddLoop(m, {{3, 0, 0}, {4, 0, 0}, {3, 1, 0}});
  TSysEdgeVertexPtrList* got = nullptr;
  EXPECT_EQ(FindBoundaryNearestPoint(&m, got, {10.2f, 0.5f, 0}), 0.0f);
  EXPECT_EQ(got, b);
  FindBoundaryNearestPoint(&m, got, {5000, 0, 0});
  EXPECT_EQ(got, a) << "nothing within 1000: the first loop";
  EXPECT_EQ(FindBoundaryNearestLine(&m, got, {0, 0, 1}, {3.9f, 0.1f, 0}), 0.0f);
  EXPECT_EQ(got, c);
  EXPECT_EQ(FindNearestOtherBoundary(&m, a), c);
  EXPECT_EQ(FindNearestOtherBoundary(&m, b), c);
  TSysEdgeVertexPtrList copy;
  copy.AssignList(*b);
  EXPECT_EQ(FindNearestOtherBoundary(&m, &copy), b) << "a copy finds the loop it came from";
  EXPECT_EQ(FindNearestOtherBoundary(nullptr, a), nullptr);
  // A later loop as near as c, and one nearer in all but its last vertex:
  // the first of equal means stays, the nearer mean wins.
  AddLoop(m, {{3, 0, 0}, {4, 0, 0}, {3, 1, 0}});
  EXPECT_EQ(FindNearestOtherBoundary(&m, a), c);
  TSysEdgeVertexPtrList* e = AddLoop(m, {{0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 2.9f}});
  EXPECT_EQ(FindNearestOtherBoundary(&m, a), e);

  EXPECT_FLOAT_EQ(LoopMinDistance({0, 0, 2}, a), 2.0f);
  EXPECT_FLOAT_EQ(LoopMinDistanceToVertex(m.Vertices.First, c), 3.0f);
  TSysEdgeVertexPtrList none;
  EXPECT_EQ(LoopMinDistance({0, 0, 0}, &none), 3.4e38f);
  try {
    LoopMinDistance({0, 0, 0}, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "No boundary present.");
  }
}

TEST(RemovePathPointsOnBoundaries, RunsAlongALoopKeepTheirEnds) {
  TSysModel m;
  std::vector<TSysVertex*> g = geomfix::MakeGrid(m, 6, 2);
  auto at = [&](int i, int j) { return g[static_cast<size_t>(j * 7 + i)]; };
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  // In along the middle row, then along the bottom rim, then back inside.
  TSysEdgeVertexPtrList path;
  std::vector<TSysVertex*> points = {at(1, 1), at(1, 0), at(2, 0), at(3, 0), at(4, 0), at(5, 0), at(5, 1)};
  for (TSysVertex* v : points) path.Add(v);
  RemovePathPointsOnBoundaries(&m, &path);
  EXPECT_EQ(LoopVertices(&path), (std::vector<TSysVertex*>{at(1, 1), at(1, 0), at(5, 0), at(5, 1)}));
  RemovePathPointsOnBoundaries(nullptr, &path);
  RemovePathPointsOnBoundaries(&m, nullptr);
}

}  // namespace
