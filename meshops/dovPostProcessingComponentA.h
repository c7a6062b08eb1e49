#pragma once
// A mesh turned into its offset mesh with a facet budget: the vertices are
// offset (TkuOffsetComponentA), the offset points thinned
// (TwyReduceComponentA) and triangulated again (TwyTriangulateComponentA),
// from other start directions while too little of the surface was covered,
// and the result is decimated to the budget (TkuDecimateComponentB).
//
// IModel is required; without OModel the component makes one, which it owns
// and OModel points to until the component goes. Execute answers 0, 1 passed
// on from a sub-step, or -1; MessageText collects the sub-steps' messages.
// A failing offset ends the run at once; later failures only mark the
// result, and the run goes on to the end.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"

class TSysModel;

class TdovPostProcessingComponentA : public TOperationComponent {
  WB_CLASS(TdovPostProcessingComponentA, TOperationComponent)
  TdovPostProcessingComponentA();
  ~TdovPostProcessingComponentA() override;

  int32_t Execute() override;

  float OffsetValue = 0.1f;
  // The facet budget; 0 or less takes the plain mean side length as the
  // spacing and neither retries nor decimates.
  int32_t ReduceVaule = 10000;

  // The start directions of the last run's triangulations, in order.
  std::vector<TVector3f> TriangulationDirections;

  static void DeclareProperties(TPropertyTable<TdovPostProcessingComponentA>& p) {
    WB_FIELD(OffsetValue);
    WB_FIELD(ReduceVaule);
  }

 private:
  int32_t Run();

  std::unique_ptr<TSysModel> ownOutput_;
};
