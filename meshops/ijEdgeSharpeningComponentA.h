#pragma once
// Sharpening by an inward offset: the model is replaced by its offset
// surface at distance -Radius (the relaxed offset surface component).
//
// Works on OModel (a copy of IModel when one is given); answers 0, or -1 with
// "OModel = nil" or the offset's text of what failed.

#include <cstdint>

#include "model/operations/OperationComponentUnit.h"

class TijEdgeSharpeningComponentA : public TOperationComponent {
  WB_CLASS(TijEdgeSharpeningComponentA, TOperationComponent)
  TijEdgeSharpeningComponentA() = default;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Not published; the simple operation form sets 0.5 before a run.
  float Radius = -0.5f;
};
