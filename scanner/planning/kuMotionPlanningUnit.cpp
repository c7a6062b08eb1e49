#include "scanner/planning/kuMotionPlanningUnit.h"

#include <algorithm>
#include <string>

#include "model/search/puUtilUnit.h"
#include "platform/Exceptions.h"

TkuEvalOcclusion::TkuEvalOcclusion(int32_t camera, int32_t laser) : StopWatch(std::make_unique<TpuStopWatch>()) {
  if (camera < 0 || camera >= kMotionCameraCount || laser < 0 || laser >= kMotionLaserCount)
    throw EInvalidArgument("No configuration of camera " + std::to_string(camera) + " and laser " +
                           std::to_string(laser));
  Flags[static_cast<size_t>(camera)] = 1;
  Flags[static_cast<size_t>(kMotionFirstLaserFlag + laser)] = 1;
}

TkuEvalOcclusion::~TkuEvalOcclusion() = default;

int32_t TkuEvalOcclusion::CountFlags(int32_t first, int32_t last) const {
  int32_t n = 0;
  for (int32_t i = std::max(first, 0); i <= std::min(last, kMotionFlagCount - 1); ++i)
    if (Flags[static_cast<size_t>(i)] != 0) ++n;
  return n;
}

int32_t TkuEvalOcclusion::FirstCamera() const {
  for (int32_t i = 0; i < kMotionCameraCount; ++i)
    if (UsesCamera(i)) return i;
  return -1;
}

int32_t TkuEvalOcclusion::FirstLaser() const {
  for (int32_t i = 0; i < kMotionLaserCount; ++i)
    if (UsesLaser(i)) return i;
  return -1;
}

void TkuEvalOcclusion::StoreBest() {
  BestAxisPosition = AxisPosition;
  BestLinearStart = LinearStart;
  BestLinearEnd = LinearEnd;
  BestCriterion = Criterion;
  BestVisibility = Visibility;
  BestCameraArea = CameraArea;
  BestLaserArea = LaserArea;
  BestMeanArea = MeanArea;
}

TkuMotion::~TkuMotion() {
  while (!Configurations.empty()) Configurations.pop_back();
}
