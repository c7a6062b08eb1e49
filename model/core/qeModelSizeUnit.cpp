#include "model/core/qeModelSizeUnit.h"

#include <algorithm>

#include "model/core/kuSysCoreUnit.h"
#include "model/core/niUtilUnitSplines.h"

float ModelFitScale(const TSysModel& Model) {
  float minX, maxX, minY, maxY, minZ, maxZ;
  Model.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  const float extent = std::max({maxX - minX, maxY - minY, maxZ - minZ});
  if (!(extent > 0)) return 1.0f;
  return 20.0f / extent;
}

float ModelSizeOnePercent(const TSysModel& Model) {
  float minX, maxX, minY, maxY, minZ, maxZ;
  Model.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  const float extent = std::max({maxX - minX, maxY - minY, maxZ - minZ});
  return extent > 0 ? extent / 100 : 0.0f;
}

float NormalizeModelSize(TSysModel& Model) {
  const float f = ModelFitScale(Model);
  ScaleModelBy(Model, f);
  return f;
}
