#pragma once
// Scaling a model about a centre: every vertex and every spline control
// point P becomes Center + ScaleFactor x (P - Center), and the model's
// surface objects are scaled by ScaleFactor. Normals stay as they are. With
// an input model the output first becomes a full copy of it.

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TirScaleComponentA : public TOperationComponent {
  WB_CLASS(TirScaleComponentA, TOperationComponent)
  TirScaleComponentA() = default;

  // 0, or -1 with the reason (no output model, or what the scaling raised).
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  float ScaleFactor = 1.0f;
  TVector3f Center{0, 0, 0};

  static void DeclareProperties(TPropertyTable<TirScaleComponentA>& p) { WB_FIELD(ScaleFactor); }
};
