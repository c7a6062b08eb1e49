// Boundary loops in a plane, nearest loops and points, loop runs and the
// rim plane (the closed slices filled into flat patches are the mesh
// operations' tests: the planar-hole closer fills them).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/SectionFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/qeUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "support/ErrorText.h"

namespace {

// Appends a loop to the model's own boundaries. Each point becomes a new vertex, so two loops over
// the same places share none.
TSysEdgeVertexPtrList* AddLoop(TSysModel& m, std::initializer_list<TVector3f> points, bool circular = true) {
  TSysEdgeVertexPtrList* loop = m.Boundaries.AddLoop();
  for (const TVector3f& p : points) loop->Add(m.AddVertex(p));
  loop->SetCircular(circular);
  return loop;
}

// Reads a loop as its X values in node order, which identifies the nodes as long as the points
// differ in X.
std::vector<float> Xs(const TSysEdgeVertexPtrList& loop) {
  std::vector<float> x;
  for (const TSysVertex* v : loop) x.push_back(v->X);
  return x;
}

using sectionfix::SlicePerimeter;

TEST(KeepBoundariesInPlane, KeepsTheRimInThePlaneAndHandsItOver) {
  TSysModel tube;
  sectionfix::MakeCylinder(tube, 2, 3, 4, 12, /*capped=*/false);
  // The caller owns the returned list, hence the unique_ptr. An open tube has a rim at each end,
  // and only the one in the plane z = 3 may be left.
  std::unique_ptr<TSysBoundaryList> kept(KeepBoundariesInPlane(&tube, {0, 0, 3}, {0, 0, 1}, 0.001f));
  ASSERT_EQ(kept->Count, 1);
  EXPECT_EQ(kept->First->Count, 12);
  for (const TSysVertex* v : *kept->First) EXPECT_FLOAT_EQ(v->Z, 3);
  // Count and First must both be cleared, or the model would still reach loops that now belong to
  // kept.
  EXPECT_EQ(tube.Boundaries.Count, 0);
  EXPECT_EQ(tube.Boundaries.First, nullptr);
  // No rim lies at z = 1.5; the answer is then an empty list, not null.
  std::unique_ptr<TSysBoundaryList> none(KeepBoundariesInPlane(&tube, {0, 0, 1.5f}, {0, 0, 1}, 0.001f));
  EXPECT_EQ(none->Count, 0);
}

TEST(BoundaryLoops, CentroidLengthAndNearestLoops) {
  TSysModel m;
  EXPECT_EQ(NearestBoundaryToPoint(&m, {0, 0, 0}), nullptr);
  // A loop without nodes is put first on purpose: the searches must skip it, and with nothing else
  // in the list they still return null.
  TSysEdgeVertexPtrList* empty = m.Boundaries.AddLoop();
  EXPECT_EQ(NearestBoundaryToPoint(&m, {0, 0, 0}), nullptr);
  TSysEdgeVertexPtrList* square = AddLoop(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  TSysEdgeVertexPtrList* far = AddLoop(m, {{10, 0, 0}, {11, 0, 0}, {11, 1, 0}});
  TSysEdgeVertexPtrList* twin = AddLoop(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  TVector3f c;
  BoundaryLoopCentroid(*square, c);
  EXPECT_FLOAT_EQ(c.X, 0.5f);
  EXPECT_FLOAT_EQ(c.Y, 0.5f);
  // c still holds 0.5 from the square, so the 0 shows that an empty loop sets the result and does
  // not divide by its count.
  BoundaryLoopCentroid(*empty, c);
  EXPECT_FLOAT_EQ(c.X, 0);
  EXPECT_FLOAT_EQ(BoundaryLoopLength(*square), 4);  // the closing side counts

  // The empty first loop is passed over; of equal distances the first wins.
  EXPECT_EQ(NearestBoundaryToPoint(&m, {0.2f, 0.2f, 0}), square);
  EXPECT_EQ(NearestBoundaryToPoint(&m, {9, 0, 0}), far);
  // The loop passed in is left out, though it is at distance 0 from itself; twin lies on the same
  // places and is found instead. From far, square and twin are equally near and the earlier one
  // wins.
  EXPECT_EQ(NearestOtherBoundary(&m, square), twin);
  EXPECT_EQ(NearestOtherBoundary(&m, far), square);
  TSysModel one;
  TSysEdgeVertexPtrList* only = AddLoop(one, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  EXPECT_EQ(NearestOtherBoundary(&one, only), nullptr);
}

TEST(BoundaryLoops, ClosestPointAndDistance) {
  // One triangle: its sides are the loop. The side from (0, 0, 0) to
  // (0.5, 0, 0) is 0.5 long.
  TSysModel m;
  m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({0.5f, 0, 0}), m.AddVertex({0.25f, -3, 0}));
  // The side is shorter than 1 so that a length along it cannot pass for a fraction of it: 0.6 is
  // below 1 but beyond the side's end at 0.5, so the corner is nearest.
  struct Case {
    TVector3f p, q;
    const char* what;
  } cases[] = {
      {{0.4f, 0.1f, 0}, {0.4f, 0, 0}, "foot 0.4 along the side"},
      {{0.6f, 0.1f, 0}, {0.5f, 0, 0}, "foot 0.6 along: the corner"},
      {{0.5f, 0, 0}, {0.5f, 0, 0}, "on a corner"},
  };
  for (const auto& c : cases) {
    TVector3f q;
    ClosestPointOnBoundaries(&m, c.p, q);
    EXPECT_NEAR(q.X, c.q.X, 1e-6) << c.what;
    EXPECT_NEAR(q.Y, c.q.Y, 1e-6) << c.what;
    TSysVertex v(c.p);
    // The distance functions take the list itself and raise an error on an empty one, so the
    // triangle's loop has to be in m.Boundaries by now.
    EXPECT_NEAR(DistanceToBoundaries(&v, m.Boundaries), std::sqrt(VectorSqrDistance3f(c.p, c.q)), 1e-6) << c.what;
    EXPECT_NEAR(DistanceToBoundaryList(&v, m.Boundaries), std::sqrt(VectorSqrDistance3f(c.p, c.q)), 1e-6) << c.what;
  }
  TVector3f q;
  ClosestBoundaryPoint(&m, {0.1f, 0.5f, 0}, q);
  // The foot on the upper side is at X = 0.1; a search among vertices alone would give the corner
  // at 0.
  EXPECT_NEAR(q.X, 0.1f, 1e-6);

  TSysModel closed;
  sectionfix::MakeCylinder(closed, 2, 3, 3, 8, /*capped=*/true);
  ClosestPointOnBoundaries(&closed, {7, 7, 7}, q);
  EXPECT_FLOAT_EQ(q.X, 7);  // no loop: P itself
  TSysBoundaryList loops;
  TSysVertex v(TVector3f{0, 0, 0});
  // A closest point can fall back on P, but a distance has no such value, so a list without
  // boundaries raises an error.
  EXPECT_EQ(ErrorOf([&] { DistanceToBoundaries(&v, loops); }), "No boundary pressent.");
  loops.AddLoop();  // a loop without nodes is no boundary either
  EXPECT_EQ(ErrorOf([&] { DistanceToBoundaries(&v, loops); }), "No boundary pressent.");

  EXPECT_TRUE(PointProjectsInsideSegment({0.5f, 1, 0}, {0, 0, 0}, {1, 0, 0}));
  // The point projects exactly onto an end of the segment, and the ends do not count as inside.
  EXPECT_FALSE(PointProjectsInsideSegment({0, 1, 0}, {0, 0, 0}, {1, 0, 0}));
  EXPECT_FALSE(PointProjectsInsideSegment({1.5f, 1, 0}, {0, 0, 0}, {1, 0, 0}));
}

TEST(MoveBoundaryRun, RingsAndOpenLoops) {
  TSysModel m;
  // X equals the node's index, so the lists read as indices. Both ends of a run go to the target
  // and also stay in the source; only the nodes between them leave it. From 1 to 4 the target gets
  // 1, 2, 3, 4 and the source loses 2 and 3.
  struct Case {
    bool circular;
    int from, to;
    std::vector<float> moved, left;
    const char* what;
  } cases[] = {
      {true, 1, 2, {1, 2}, {0, 1, 2, 3, 4, 5}, "neighbours: two copied, nothing deleted"},
      {true, 1, 4, {1, 2, 3, 4}, {0, 1, 4, 5}, "a run inside"},
      {true, 4, 1, {4, 5, 0, 1}, {1, 2, 3, 4}, "a run over the ring's start"},
      {false, 4, 1, {4, 5}, {0, 1, 2, 3, 4, 5}, "off the end of an open loop: stops there"},
      {false, 2, 0, {2, 3, 4, 5}, {0, 1, 2, 5}, "stops at the end, which becomes the other end"},
  };
  for (const auto& c : cases) {
    TSysEdgeVertexPtrList* source =
        AddLoop(m, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}}, c.circular);
    // The nodes are collected before the move, which takes some of them out of the source.
    std::vector<TSysVertexPtr*> nodes;
    for (TSysVertexPtr* n : source->Nodes()) nodes.push_back(n);
    TSysEdgeVertexPtrList target;
    MoveBoundaryRun(*source, target, nodes[size_t(c.from)], nodes[size_t(c.to)]);
    // The target takes over the source's Circular flag even when it receives only part of the
    // ring.
    EXPECT_EQ(target.Circular, c.circular) << c.what;
    EXPECT_EQ(Xs(target), c.moved) << c.what;
    std::vector<float> left = Xs(*source);
    // A ring has no fixed start, and the move may change which node comes first, so it is turned
    // to begin at its smallest X. An open loop is compared in the order it has.
    if (c.circular) std::rotate(left.begin(), std::min_element(left.begin(), left.end()), left.end());
    EXPECT_EQ(left, c.left) << c.what;
  }
}

TEST(FindRimPlane, RestsOnATiltedOpening) {
  // A cup about the y axis: flat bottom at y = 0, its open rim in the plane
  // y = 10 + 0.4 x.
  TSysModel cup;
  const TVector3f bottom{0, 0, 0};
  const int rings = 6, segments = 36;
  sectionfix::MakeRingMesh(
      cup, rings, segments,
      [&](int i, int j) {
        // The height runs from 0 at i = 0 to the full tilted height at i = 5: 12 at x = 5 and 8 at
        // x = -5. The product is formed in float before the division, so no integer division
        // flattens the rings.
        const double ph = 2 * sectionfix::kPi * j / segments;
        const float x = float(5 * std::cos(ph)), z = float(5 * std::sin(ph));
        return TVector3f{x, (10 + 0.4f * x) * i / (rings - 1), z};
      },
      &bottom);
  TVector3f point, normal;
  ASSERT_TRUE(FindRimPlane(&cup, point, normal, 0.66, 3, 5));
  // The rim plane y - 0.4 x = 10 has the normal (-0.4, 1, 0). The sign of the one found is left
  // open, hence the absolute value.
  const TVector3f rimNormal = VectorNormalize3f({-0.4f, 1, 0});
  EXPECT_NEAR(std::fabs(VectorDot3f(normal, rimNormal)), 1, 1e-5);
  // The plane through the rim meets the y axis at 10; it starts 0.65 higher
  // and rises by 0.1 at least once.
  EXPECT_GT(point.Y, 10.7f);
  EXPECT_LT(point.Y, 10 + 0.65f + 3.2f);
  // The point is moved along the cup's axis only, so its X stays 0 despite the tilt.
  EXPECT_FLOAT_EQ(point.X, 0);
  EXPECT_EQ(cup.Boundaries.Count, 1);

  TSysModel closed;
  sectionfix::MakeCylinder(closed, 2, 3, 3, 8, /*capped=*/true);
  // Without an opening there is no rim to rest on; a closed mesh and an empty model both give
  // false rather than an error.
  EXPECT_FALSE(FindRimPlane(&closed, point, normal, 0.66, 3, 5));
  TSysModel nothing;
  EXPECT_FALSE(FindRimPlane(&nothing, point, normal, 0.66, 3, 5));
}

}  // namespace
