#pragma once
// The principal axes of a model as an operation: the centre, the three
// axes by falling variance with their variances, and the matrix that moves
// the centre to the origin and turns the axes onto the coordinate axes.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/lyPCAUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TlyPCAComponentA : public TOperationComponent {
  WB_CLASS(TlyPCAComponentA, TOperationComponent)
  TlyPCAComponentA() = default;

  // -1 "OModel = nil" without an output model. With an input model the
  // output becomes its copy and is analysed; without one nothing is
  // computed. 0 with an empty message, or -1 with the analysis' failure
  // (a model of fewer than two vertices).
  int32_t Execute() override;
  bool CanExecute() const override { return false; }

  const TPCAAxes& GetAxes() const { return Axes; }
  const TVector3f& GetCentre() const { return Centre; }
  const TVector3f& GetEigenValues() const { return EigenValues; }
  TMatrix4x4f GetAlignMatrix() const;

 private:
  TVector3f Centre{};
  TPCAAxes Axes{TVector3f{1, 0, 0}, TVector3f{0, 1, 0}, TVector3f{0, 0, 1}};
  TVector3f EigenValues{};
};
