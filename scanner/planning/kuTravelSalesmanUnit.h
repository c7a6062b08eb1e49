#pragma once
// Round trips through every node of a complete graph, for the order in
// which a scan path visits its views: a nearest-neighbour tour and the
// walk of the minimum spanning tree. Both start at one node and list every
// node once.

#include <cstdint>
#include <vector>

#include "scanner/planning/kuMinimumSpanningTreePrimUnit.h"

class TkuTravelSalesmanBase : public TkuMinimumSpanningTreePrim {
 public:
  using TkuMinimumSpanningTreePrim::TkuMinimumSpanningTreePrim;
  // Fills Tour with all node indices, Start first.
  virtual void ComputeTour(int32_t start) = 0;

  int32_t TourLength = 0;
  std::vector<int32_t> Tour;
};

// From each node the cheapest edge to a node not visited yet, the first of
// equal edges in the node's edge list winning. Raises EInvalidOperation
// when a node has no edge to the nodes left (the graph is not complete).
class TkuTravelSalesmanNN : public TkuTravelSalesmanBase {
 public:
  using TkuTravelSalesmanBase::TkuTravelSalesmanBase;
  void ComputeTour(int32_t start) override;
};

// The spanning tree from node 0 (Start is not used), walked depth first,
// each node before its children and the children in the order they were
// attached.
class TkuTravelSalesmanMST : public TkuTravelSalesmanBase {
 public:
  using TkuTravelSalesmanBase::TkuTravelSalesmanBase;
  void ComputeTour(int32_t start) override;
};
