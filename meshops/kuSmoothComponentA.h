#pragma once
// Lambda/mu smoothing: the umbrella operator applied twice per iteration,
// once with a positive factor Lambda and once with a negative factor Mu, so
// that the mesh is smoothed without the shrinking of plain Laplacian
// smoothing (a band-pass filter with pass-band frequency Kpb).
//
// The run works on OModel (a copy of IModel when one is given). With
// Selection only vertices whose facets are all selected move, and the
// vertices' selection bits are left set on exactly those. A neighbour closer
// than 0.001 is merged into the vertex before a step, since inverse edge
// lengths blow up there. A failure is stored in MessageText and shown in a
// message box; a cancel through the gauge leaves the iterations done so far.

#include <cstdint>

#include "model/operations/OperationComponentUnit.h"

WB_ENUM(TWeighting, uint8_t, wUniform, wInvEdgeLength);
WB_ENUM(TAntiShrinkage, uint8_t, asNone, asBandPass, asVolumeInvariant);

class TkuSmoothComponentA : public TOperationComponent {
  WB_CLASS(TkuSmoothComponentA, TOperationComponent)
  TkuSmoothComponentA();

  int32_t Execute() override;
  bool CanExecute() const override { return false; }

  // Raises, in this order, "Kpb should be smaller than 2.", "Lambda should
  // fullfil 0 < Lambda < 1.", "Mu should be smaller than -Lambda." and
  // "|f(k)| > 1. Cuases instability. Chose smaller values of Lambda or
  // Kpb."; values that fail are not taken, so the previous ones stay.
  void SetLambdaKpb(float ALambda, float AKpb);
  float GetLambda() const { return Lambda; }
  float GetMu() const { return Mu; }
  float GetKpb() const { return Kpb; }

  int32_t Iterations = 100;
  TWeighting Weighting = wInvEdgeLength;
  TAntiShrinkage AntiShrinkage = asBandPass;

  static void DeclareProperties(TPropertyTable<TkuSmoothComponentA>& p) {
    WB_FIELD(Iterations);
    WB_FIELD(Weighting);
    WB_FIELD(AntiShrinkage);
  }

 private:
  float Lambda = 0.6f;
  float Kpb = 0.1f;
  float Mu = 0.0f;
};
