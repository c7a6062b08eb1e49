#pragma once
// Fairing of the regions of high curvature: each pass runs an edge-swap
// smoothing pass (rim kept) and then a curvature step that moves every free
// interior vertex whose curvature measure exceeds MaxCurvature, and every
// free interior vertex of its ring, Lambda of the way to the mean of its ring
// neighbours. Passes go on while one flagged a vertex, at most Iterations of
// them. Rim vertices, and with Selection the vertices of unselected facets,
// never move.
//
// Works on OModel (a copy of IModel when one is given); answers 0, or -1 with
// "OModel = nil" or the text of what failed.

#include <cstdint>

#include "model/operations/OperationComponentUnit.h"

class TSysModel;

class TijImplicitFairingComponentA : public TOperationComponent {
  WB_CLASS(TijImplicitFairingComponentA, TOperationComponent)
  TijImplicitFairingComponentA() = default;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // One swap pass and curvature step on Model; answers the vertices flagged.
  int32_t FairingPass(TSysModel& Model);

  int32_t Iterations = 2;
  float Lambda = 0.1f;
  float MaxCurvature = 3.0f;

  static void DeclareProperties(TPropertyTable<TijImplicitFairingComponentA>& p) {
    WB_FIELD(Iterations);
    WB_FIELD(Lambda);
    WB_FIELD(MaxCurvature);
  }
};
