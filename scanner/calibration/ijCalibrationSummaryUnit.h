#pragma once
// What the calibration component reports after calibrating: the residual of
// the last fit of each axis lag (-1 until one has run) and the scan server's
// version text.

#include <string>

#include "platform/ClassIdentity.h"

class TijCalibrationSummary : public TObject {
  WB_CLASS(TijCalibrationSummary, TObject)
 public:
  TijCalibrationSummary() = default;

  double LinearLagStdDev = -1;
  double RotationLagStdDev = -1;
  std::string GravikVersion;

  void SetLinearLagStdDev(double value) { LinearLagStdDev = value; }
  void SetRotationLagStdDev(double value) { RotationLagStdDev = value; }
  void SetGravikVersion(const std::string& text) { GravikVersion = text; }
};
