// The graph under the scan path: Prim's tree, the two tours built on it, and
// the flags of a candidate configuration.

#include <gtest/gtest.h>

#include <vector>

#include "scanner/planning/kuMotionPlanningUnit.h"
#include "scanner/planning/kuTravelSalesmanUnit.h"
#include "support/ErrorText.h"

namespace {

// An edge counts in both directions: {1, 2, 1} also leads from 2 to 1, which the first test's tree
// relies on.
struct TEdge {
  int32_t I, J;
  double W;
};

// Works for either tour class, as both offer AddEdge, ComputeTour, Tour and TourLength. Edges go
// in as listed, because that order settles ties.
template <class Tour>
std::vector<int32_t> TourOf(int32_t nodes, const std::vector<TEdge>& edges, int32_t start = 0) {
  Tour t(nodes);
  for (const TEdge& e : edges) t.AddEdge(e.I, e.J, e.W);
  t.ComputeTour(start);
  EXPECT_EQ(t.TourLength, static_cast<int32_t>(t.Tour.size()));
  return t.Tour;
}

TEST(MotionTours, ThreeNodesGiveTheSameTreeAndTours) {
  // Going from 0 to 1 directly costs 5, while by way of 2 each step is cheaper (2, then 1). So
  // both the tree and the nearest-neighbour walk take 2 first.
  const std::vector<TEdge> edges = {{0, 1, 5}, {0, 2, 2}, {1, 2, 1}};
  TkuMinimumSpanningTreePrim prim(3);
  for (const TEdge& e : edges) prim.AddEdge(e.I, e.J, e.W);
  EXPECT_EQ(prim.StartNode(), -1);
  prim.Compute(0);
  EXPECT_EQ(prim.StartNode(), 0);
  EXPECT_EQ(prim.Node(0).Parent, nullptr);
  // Parents are compared by address, so Node must answer the stored node itself and not a copy.
  EXPECT_EQ(prim.Node(2).Parent, &prim.Node(0));
  EXPECT_EQ(prim.Node(1).Parent, &prim.Node(2));
  EXPECT_EQ(TourOf<TkuTravelSalesmanMST>(3, edges), (std::vector<int32_t>{0, 2, 1}));
  EXPECT_EQ(TourOf<TkuTravelSalesmanNN>(3, edges), (std::vector<int32_t>{0, 2, 1}));
}

TEST(MotionTours, NearestNeighbourTakesTheFirstOfEqualEdges) {
  EXPECT_EQ(TourOf<TkuTravelSalesmanNN>(3, {{0, 2, 1}, {0, 1, 1}, {1, 2, 3}}), (std::vector<int32_t>{0, 2, 1}));
  // The same graph with the first two edges swapped: both cost 1, and the tour now goes to 1
  // first.
  EXPECT_EQ(TourOf<TkuTravelSalesmanNN>(3, {{0, 1, 1}, {0, 2, 1}, {1, 2, 3}}), (std::vector<int32_t>{0, 1, 2}));
  // The edge lists decide, not the node numbers: from 2 the edge to 0 was
  // added before the one to 1.
  EXPECT_EQ(TourOf<TkuTravelSalesmanNN>(3, {{2, 0, 4}, {2, 1, 4}, {0, 1, 9}}, 2), (std::vector<int32_t>{2, 0, 1}));
}

TEST(MotionTours, SpanningTreeTourWalksChildrenInTheOrderTheyJoined) {
  // The tree: 1 and then 2 join 0, 3 and then 4 join 1. Pre-order from 0
  // whatever the start asked for.
  const std::vector<TEdge> edges = {{0, 1, 1}, {0, 2, 3},  {1, 3, 1}, {1, 4, 2}, {0, 3, 9},
                                    {0, 4, 9}, {2, 3, 10}, {2, 4, 9}, {3, 4, 9}, {1, 2, 9}};
  // Rooted at 3, the same tree would read 3, 1, 0, 2, 4, so this result shows that the start is
  // ignored.
  EXPECT_EQ(TourOf<TkuTravelSalesmanMST>(5, edges, 3), (std::vector<int32_t>{0, 1, 3, 4, 2}));
}

TEST(MotionTours, BadNodesAndIncompleteGraphsAreRefused) {
  TkuTravelSalesmanNN t(3);
  EXPECT_NE(ErrorOf([&] { t.AddEdge(0, 3, 1); }), "(no error)");
  EXPECT_NE(ErrorOf([&] { t.Compute(-1); }), "(no error)");
  t.AddEdge(0, 1, 1);
  // Node 2 has no edge yet, so a tour from 0 gets stuck after 1.
  EXPECT_NE(ErrorOf([&] { t.ComputeTour(0); }), "(no error)");
  t.ClearEdges();
  EXPECT_TRUE(t.Node(0).Edges.empty());
}

TEST(MotionRecords, ConfigurationFlagsAndBestState) {
  TkuEvalOcclusion c(3, 1);
  // Both ends of a range count. Cameras hold flags 0 to 5 and lasers 6 to 8, so camera 3 and laser
  // 1 set flags 3 and 7.
  EXPECT_EQ(c.CountFlags(0, 5), 1);
  EXPECT_EQ(c.CountFlags(6, 8), 1);
  EXPECT_EQ(c.CountFlags(0, 8), 2);
  EXPECT_EQ(c.FirstCamera(), 3);
  EXPECT_EQ(c.FirstLaser(), 1);
  EXPECT_TRUE(c.LaserPlaneLinear);
  EXPECT_EQ(c.Criterion, 0);
  c.AxisPosition = {1, 2, 3};
  c.LinearStart = -4;
  c.LinearEnd = 5;
  c.Criterion = 6;
  c.Visibility = 0.5f;
  c.CameraArea = 7;
  c.LaserArea = 8;
  c.MeanArea = 7.5f;
  c.StoreBest();
  EXPECT_EQ(c.BestAxisPosition, (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(c.BestLinearStart, -4);
  EXPECT_EQ(c.BestLinearEnd, 5);
  EXPECT_EQ(c.BestCriterion, 6);
  // 0.5 and 7.5 are exact in binary, so float and double values can be compared for equality here.
  EXPECT_EQ(c.BestVisibility, 0.5);
  EXPECT_EQ(c.BestCameraArea, 7);
  EXPECT_EQ(c.BestLaserArea, 8);
  EXPECT_EQ(c.BestMeanArea, 7.5);
  // Camera 6 and laser 3 are the first numbers past their ranges.
  EXPECT_NE(ErrorOf([] { TkuEvalOcclusion(6, 0); }), "(no error)");
  EXPECT_NE(ErrorOf([] { TkuEvalOcclusion(0, 3); }), "(no error)");
}

}  // namespace
