/*
 * Builds Prim's tree over nodes linked by raw pointers: Compute refills a heap with every node,
 * then pops the nearest one, attaches it to its parent and offers its edges to the nodes still
 * outside.
 */
#include "scanner/planning/kuMinimumSpanningTreePrimUnit.h"

#include <string>

#include "platform/Exceptions.h"

TkuMinimumSpanningTreePrim::TkuMinimumSpanningTreePrim(int32_t count) {
  if (count < 0) throw EInvalidArgument("A graph cannot have " + std::to_string(count) + " nodes");
  FNodes.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) FNodes.push_back(std::make_unique<TkuVertexHeapObject>(i));
}

TkuMinimumSpanningTreePrim::~TkuMinimumSpanningTreePrim() {
  // The heap and the edges hold raw pointers to nodes, and FNodes, declared last, is destroyed
  // first, so both are emptied beforehand.
  ClearEdges();
  FHeap.Clear();
}

TkuVertexHeapObject& TkuMinimumSpanningTreePrim::Node(int32_t i) const {
  if (i < 0 || i >= NodeCount())
    throw EInvalidArgument("Node " + std::to_string(i) + " is not in the graph of " + std::to_string(NodeCount()));
  return *FNodes[static_cast<size_t>(i)];
}

void TkuMinimumSpanningTreePrim::AddEdge(int32_t i, int32_t j, double weight) {
  // Both ends are looked up before either list changes, so a bad index leaves no half edge.
  TkuVertexHeapObject& a = Node(i);
  TkuVertexHeapObject& b = Node(j);
  a.Edges.push_back(std::make_unique<TkuEdge>(&b, weight));
  b.Edges.push_back(std::make_unique<TkuEdge>(&a, weight));
}

void TkuMinimumSpanningTreePrim::ClearEdges() {
  for (auto& n : FNodes) n->Edges.clear();
}

void TkuMinimumSpanningTreePrim::Compute(int32_t start) {
  TkuVertexHeapObject& first = Node(start);
  FHeap.Clear();
  for (auto& n : FNodes) {
    n->Key = TkuVertexHeapObject::kFarPriority;
    n->Parent = nullptr;
    n->InTree = false;
    n->Children.clear();
    FHeap.Push(n.get());
  }
  first.Key = 0;
  FHeap.Update(first.HeapIndex);
  while (THeapObject* popped = FHeap.Pop()) {
    auto* q = static_cast<TkuVertexHeapObject*>(popped);
    q->InTree = true;
    // Attached only when popped, since the parent may change until then. With edges 0-1 of 5, 0-2
    // of 1 and 2-1 of 2, node 1 first gets parent 0, then 2.
    if (q->Parent != nullptr) q->Parent->Children.push_back(q);
    for (const auto& e : q->Edges) {
      TkuVertexHeapObject* p = e->Target;
      if (!p->InTree && -static_cast<double>(p->Key) > e->Weight) {
        p->Key = static_cast<float>(-e->Weight);
        p->Parent = q;
        FHeap.Update(p->HeapIndex);
      }
    }
  }
  FStartIndex = start;
}
