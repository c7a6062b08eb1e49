#pragma once
// The lag of the scanner's linear axis (mm per unit of speed).

#include "scanner/calibration/zeLagBaseUnit.h"

class TzeLinearLag : public TzeLagBaseUnit {
  WB_CLASS(TzeLinearLag, TzeLagBaseUnit)
 public:
  TzeLinearLag() = default;

  int32_t Calibrate() override;
  void WriteReport(TStringList& lines) const override;
};
