// The rotation-axis lag.

#include "scanner/calibration/zeRotationLag.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/Reflection.h"
#include "platform/StringList.h"

WB_REGISTER_CLASS(TzeRotationLag);

int32_t TzeRotationLag::Calibrate() {
  TVector3d p1, n1, p2, n2;
  if (!PrepareMeasurement(0.95, p1, n1, p2, n2)) return -1;
  if (n1.X < 0) n1 = VectorScale3d(n1, -1);
  if (n2.X < 0) n2 = VectorScale3d(n2, -1);
  // Rounding can push the product of two unit normals just above 1, where acos would give NaN.
  double angle = std::acos(std::min(1.0, std::fabs(VectorDot3d(n1, n2))));
  // The arc cosine has no sign, so the X components supply it: (1, 0, 0) and (0.96, 0, 0.28) give
  // +0.284.
  if (!(n1.X > n2.X)) angle = -angle;
  Lag = angle / (Velocity2 - Velocity1);
  LagStdDev = 0;
  return 0;
}

void TzeRotationLag::WriteReport(TStringList& lines) const {
  lines.Add("#### Rotation lag calibration");
  TzeLagBaseUnit::WriteReport(lines);
}
