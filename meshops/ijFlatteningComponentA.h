#pragma once
// Flattening: the model is pulled onto the plane of its vertices' principal
// axes (through their centre, normal to the axis of least variance) by the
// least-squares mesh optimisation, which keeps the triangles' sizes while it
// flattens the folds.
//
// Works on OModel (a copy of IModel when one is given); answers 0, or -1 with
// "OModel = nil" or the text of what failed (the principal axes' message for
// a model of fewer than two vertices).

#include <cstdint>

#include "foundation/math/kuImplicitFuncsUnit.h"
#include "model/operations/OperationComponentUnit.h"

// The plane through Centre with the unit Normal: the signed distance
// Normal . (P - Centre).
class TijFlatSurface : public TkuImplicitFuncBase {
 public:
  TVector3f Centre{};
  TVector3f Normal{0, 0, 1};
  double Value(const TVector3f& p) override;
  // The gradient handed back is the negated normal: the mesh optimisation
  // steps to P + value x gradient, the foot of P on the plane.
  void ValueAndGradient(const TVector3f& p, float& value, TVector3f& gradient) override;
};

class TijFlatteningComponentA : public TOperationComponent {
  WB_CLASS(TijFlatteningComponentA, TOperationComponent)
  TijFlatteningComponentA() = default;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }
};
