#include "scanner/planning/kuTravelSalesmanUnit.h"

#include <string>

#include "platform/Exceptions.h"

void TkuTravelSalesmanNN::ComputeTour(int32_t start) {
  TkuVertexHeapObject* current = &Node(start);
  for (auto& n : FNodes) n->InTree = false;
  Tour.clear();
  Tour.reserve(FNodes.size());
  current->InTree = true;
  Tour.push_back(current->Index);
  while (Tour.size() < FNodes.size()) {
    const TkuEdge* best = nullptr;
    for (const auto& e : current->Edges)
      if (!e->Target->InTree && (best == nullptr || e->Weight < best->Weight)) best = e.get();
    if (best == nullptr)
      throw EInvalidOperation("Node " + std::to_string(current->Index) +
                              " has no edge to the nodes not visited yet: the tour needs a complete graph");
    current = best->Target;
    current->InTree = true;
    Tour.push_back(current->Index);
  }
  TourLength = static_cast<int32_t>(Tour.size());
}

void TkuTravelSalesmanMST::ComputeTour(int32_t /*start*/) {
  Tour.clear();
  TourLength = 0;
  if (FNodes.empty()) return;
  Compute(0);
  // Pre-order without recursion: children pushed last first, so that the
  // first attached child is walked first.
  std::vector<TkuVertexHeapObject*> stack{FNodes[0].get()};
  while (!stack.empty()) {
    TkuVertexHeapObject* n = stack.back();
    stack.pop_back();
    Tour.push_back(n->Index);
    for (auto c = n->Children.rbegin(); c != n->Children.rend(); ++c) stack.push_back(*c);
  }
  TourLength = static_cast<int32_t>(Tour.size());
}
