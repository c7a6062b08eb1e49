#pragma once
// Edge swapping by angle: one pass over the facet list in list order flips
// each facet's longest edge where that raises the smallest corner angle of
// the pair, keeps the normals within MaxNormalChange degrees and moves the
// diagonal by less than MaxGeometryChange. Flips that would join two
// vertices already joined are refused, so a manifold mesh stays one.
//
// Besides Execute the run can be driven step by step (an editor's Reset and
// Step): PrepareLinks, Restart, then Step until it answers -1. The stepping
// state points into OModel, which nobody else may change between steps.
// Execute works on OModel (a copy of IModel when one is given) and answers
// 0, or -1 with the text of what failed.

#include <cstdint>

#include "model/operations/OperationComponentUnit.h"

class TSysFacet;

class TwySwapEdgeComponentA : public TOperationComponent {
  WB_CLASS(TwySwapEdgeComponentA, TOperationComponent)
  TwySwapEdgeComponentA() = default;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Pooled vertex-facet links of OModel.
  void PrepareLinks();
  // The pass starts again at OModel's first facet.
  void Restart();
  // One facet; -1 once the pass is through, else 0.
  int32_t Step();
  TSysFacet* CurrentFacet() const { return current_; }

  // Degrees.
  float MaxNormalChange = 90.0f;
  float MaxGeometryChange = 0.01f;

  static void DeclareProperties(TPropertyTable<TwySwapEdgeComponentA>& p) {
    WB_FIELD(MaxNormalChange);
    WB_FIELD(MaxGeometryChange);
  }

 private:
  TSysFacet* current_ = nullptr;
};
