#pragma once
// The lag of the scanner's rotation axis (radians per unit of speed).

#include "scanner/calibration/zeLagBaseUnit.h"

class TzeRotationLag : public TzeLagBaseUnit {
  WB_CLASS(TzeRotationLag, TzeLagBaseUnit)
 public:
  TzeRotationLag() = default;

  int32_t Calibrate() override;
  void WriteReport(TStringList& lines) const override;
};
