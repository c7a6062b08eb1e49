#pragma once
// Adds one facet between exactly three selected vertices, wound against the
// facet on the border edge two of them share so that the new facet continues
// the surface.

#include <cstdint>

#include "model/operations/OperationComponentUnit.h"

class TwyConnectSelectedComponentA : public TOperationComponent {
  WB_CLASS(TwyConnectSelectedComponentA, TOperationComponent)
  TwyConnectSelectedComponentA() = default;

  // Always 0; nothing happens without an output model or unless exactly
  // three vertices are selected.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Without the model's links: the facet in list order, or with the first
  // two exchanged.
  bool SwapNormals = false;

  static void DeclareProperties(TPropertyTable<TwyConnectSelectedComponentA>& p) { WB_FIELD(SwapNormals); }
};
