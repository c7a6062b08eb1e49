// The linear-axis lag.

#include "scanner/calibration/zeLinearLag.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/Reflection.h"
#include "platform/StringList.h"

WB_REGISTER_CLASS(TzeLinearLag);

int32_t TzeLinearLag::Calibrate() {
  TVector3d p1, n1, p2, n2;
  if (!PrepareMeasurement(0.995, p1, n1, p2, n2)) return -1;
  if (n1.X < 0) n1 = VectorScale3d(n1, -1);
  // Dividing by n1.X turns the shift along the normal into one along x: with n1 = (0.8, 0, 0.6), a
  // shift of 0.4 and speeds 10 and 20, Lag is 0.4 / 0.8 / 10 = 0.05.
  Lag = (VectorDot3d(n1, p1) - VectorDot3d(n1, p2)) / n1.X / (Velocity2 - Velocity1);
  LagStdDev = 0;
  return 0;
}

void TzeLinearLag::WriteReport(TStringList& lines) const {
  lines.Add("#### Linear lag calibration");
  TzeLagBaseUnit::WriteReport(lines);
}
