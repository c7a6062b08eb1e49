#pragma once
// A small weighted graph for ordering the views of a scan path, with Prim's
// minimum spanning tree over it. Nodes are numbered 0 to N - 1; every
// undirected edge sits in the edge lists of both its ends, in the order the
// edges were added, which decides ties in the tours built on the tree.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/containers/BinaryHeap.h"
#include "platform/ObjectRoot.h"

class TkuVertexHeapObject;

class TkuEdge : public TObject {
 public:
  TkuEdge(TkuVertexHeapObject* target, double weight) : Target(target), Weight(weight) {}
  TkuVertexHeapObject* Target;
  double Weight;
};

// A node of the graph. Its heap key is its priority: the negated weight of
// the cheapest known edge into the tree, so that the max-heap pops the
// nearest node first.
class TkuVertexHeapObject : public THeapObject {
 public:
  static constexpr float kFarPriority = -10000000.0f;

  explicit TkuVertexHeapObject(int32_t index) : Index(index) { Key = kFarPriority; }
  float Priority() const { return Key; }

  int32_t Index;
  // In the tree once popped; the nearest-neighbour tour uses it as its
  // visited mark.
  bool InTree = false;
  std::vector<std::unique_ptr<TkuEdge>> Edges;
  TkuVertexHeapObject* Parent = nullptr;
  // In the order they were attached.
  std::vector<TkuVertexHeapObject*> Children;
};

class TkuMinimumSpanningTreePrim : public TObject {
 public:
  explicit TkuMinimumSpanningTreePrim(int32_t count);
  ~TkuMinimumSpanningTreePrim() override;
  TkuMinimumSpanningTreePrim(const TkuMinimumSpanningTreePrim&) = delete;
  TkuMinimumSpanningTreePrim& operator=(const TkuMinimumSpanningTreePrim&) = delete;

  // The undirected edge I - J; EInvalidArgument for a node outside the graph.
  void AddEdge(int32_t i, int32_t j, double weight);
  void ClearEdges();
  // Builds the tree from Start (EInvalidArgument outside the graph): every
  // node gets its parent and children. Nodes that no edge reaches stay
  // without a parent.
  void Compute(int32_t start);

  // -1 until a tree is computed.
  int32_t StartNode() const { return FStartIndex; }
  int32_t NodeCount() const { return static_cast<int32_t>(FNodes.size()); }
  TkuVertexHeapObject& Node(int32_t i) const;

 protected:
  THeap FHeap;
  int32_t FStartIndex = -1;
  std::vector<std::unique_ptr<TkuVertexHeapObject>> FNodes;
};
