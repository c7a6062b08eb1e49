#pragma once
// Axis models with every Taylor term set, shared by the axis and the
// calibration component tests.

#include "foundation/math/wyMath3DUnit.h"
#include "scanner/calibration/ijSwingAxisBaseUnit.h"
#include "scanner/calibration/kuLinearAxisBaseUnit.h"

namespace calibtest {

// Small terms of the size a fitted axis has; all of them, whatever the order.
inline TkuLinearAxisBase CurvedLinearAxis(uint8_t order) {
  TkuLinearAxisBase a;
  a.Orientation = {0.999, 0.02, -0.01};
  a.Length = VectorLength3d(a.Orientation);
  a.SecondOrder = {2e-5, -1e-5, 3e-6};
  a.ThirdOrder = {1e-7, 2e-7, -1e-7};
  a.FirstOrderRot = {1e-4, -2e-4, 5e-5};
  a.SecondOrderRot = {2e-6, 1e-6, -3e-6};
  a.SetOrder(order);
  return a;
}

// An axis whose direction and offset drift with the angle.
inline TijSwingAxisBase DriftingSwingAxis(uint8_t order) {
  TijSwingAxisBase s;
  s.DirectionY = 0.01;
  s.DirectionZ = -0.02;
  s.Offset = {21.5, 1.2};
  s.FirstOrderOffset = {0.1, -0.2, 0.05};
  s.SecondOrderOffset = {0.01, 0.02, -0.03};
  s.FirstOrderOrientation = {0.003, -0.001};
  s.SecondOrderOrientation = {-0.002, 0.004};
  s.SetOrder(order);
  return s;
}

}  // namespace calibtest
