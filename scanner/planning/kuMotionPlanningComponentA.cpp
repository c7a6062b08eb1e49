#include "scanner/planning/kuMotionPlanningComponentA.h"

WB_REGISTER_CLASS(TkuMotionPlanningComponentA);

TkuMotionPlanningComponentA::TkuMotionPlanningComponentA() { FVisibility->SetCalibration(&FCalibration); }

void TkuMotionPlanningComponentA::SetIterations(int32_t value) {
  if (value != 0) throw Exception("The number of iterations must only be set to zero!");
  FIterations = value;
}

void TkuMotionPlanningComponentA::SetMaxSpeed(int32_t axis, double value) {
  if (axis == 0 || axis == 2)
    MaxSpeed[static_cast<size_t>(axis)] = value * 360.0 / 60.0;
  else if (axis == 1)
    MaxSpeed[1] = value / 60.0;
  else
    throw Exception("Try to set max speed for undefined axes!");
}
