/*
 * Walks the facets once and offers each one's longest edge for a flip; Execute is the same
 * PrepareLinks, Restart and Step sequence that a caller can drive by hand.
 */
#include "meshops/wySwapEdgeComponentA.h"

#include "meshops/MeshStepUnit.h"
#include "meshops/ModelTailUnit.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TwySwapEdgeComponentA);

int32_t TwySwapEdgeComponentA::Execute() {
  return RunGuarded([&] {
    TSysModel& m = PrepareOutputModel();
    // A lone facet has no neighbour to flip with.
    if (m.Facets.Count <= 1) return;
    PrepareLinks();
    Restart();
    while (Step() == 0) {
    }
  });
}

void TwySwapEdgeComponentA::PrepareLinks() {
  if (OModel) OModel->BuildVertexFacetLinks(/*UsePool=*/true);
}

void TwySwapEdgeComponentA::Restart() { current_ = OModel ? OModel->Facets.First : nullptr; }

int32_t TwySwapEdgeComponentA::Step() {
  if (current_ == nullptr) return -1;
  TryFlipLongestEdge(current_, MaxNormalChange, MaxGeometryChange);
  current_ = TModelTail::Next(*OModel, current_);
  return 0;
}
