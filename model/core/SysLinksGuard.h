#pragma once
// A routine that needs the vertex-facet links borrows them through this
// guard: they are built (pooled) when missing and freed again when the
// routine returns, however it returns, so the model keeps the state its
// caller gave it.

#include "model/core/kuSysCoreUnit.h"

class TBorrowedVertexFacetLinks {
 public:
  explicit TBorrowedVertexFacetLinks(TSysModel& Model) : model_(Model), had_(Model.LinksBuilt) {
    Model.BuildVertexFacetLinks(/*UsePool=*/true);
  }
  ~TBorrowedVertexFacetLinks() {
    if (!had_) model_.FreeVertexFacetLinks();
  }
  TBorrowedVertexFacetLinks(const TBorrowedVertexFacetLinks&) = delete;
  TBorrowedVertexFacetLinks& operator=(const TBorrowedVertexFacetLinks&) = delete;

 private:
  TSysModel& model_;
  bool had_;
};
