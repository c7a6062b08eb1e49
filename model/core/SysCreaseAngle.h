#pragma once
// Angles in degrees as the normal routines take them: the cosine of an
// angle, and the cosine below which two facets at a vertex meet at a crease
// (the model's smooth angle). One formula, so that every caller gets the
// same bits.

#include <cmath>

#include "model/core/kuSysCoreUnit.h"

inline float CosOfDegrees(double Degrees) {
  return static_cast<float>(std::cos(Degrees * 3.14159265358979323846 / 180.0));
}

inline float CreaseCosine(const TSysModel& M) { return CosOfDegrees(M.SmoothAngle); }
