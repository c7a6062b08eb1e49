#pragma once
// The preparation of a model for an edge fillet, in place on OModel (IModel
// is never copied): every facet keeps only flag bits 1 to 5, facet and vertex
// normals are recomputed and pooled vertex-facet links built. Answers 0; -1
// with "OModel = nil" (result code 1) without a model.

#include <cstdint>

#include "model/operations/OperationComponentUnit.h"

class TivEdgeFilletComponentA : public TOperationComponent {
  WB_CLASS(TivEdgeFilletComponentA, TOperationComponent)
  TivEdgeFilletComponentA();

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Radians.
  float CornerAngle;
  float CornerCosine;
  // Of the last run: 0 success, 1 no model.
  int32_t ResultCode = 0;
  uint8_t FlagByte = 1;
};
