#pragma once
// Keeps the part of a mesh of largest area (of parts alike, the one holding
// the earliest facet), connected across shared sides, and deletes every
// other facet with the vertices it leaves isolated. Works on OModel; always
// answers 0.

#include "model/operations/OperationComponentUnit.h"

class TpuRemoveLoseFacets : public TOperationComponent {
  WB_CLASS(TpuRemoveLoseFacets, TOperationComponent)
  TpuRemoveLoseFacets() = default;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }
};
