/*
 * Creates the two cameras and the object transform together with the calculator, so their
 * accessors can return plain references.
 */
#include "scanproc/planning/ibVisibilityCalculator.h"

#include "view/ibCamera.h"
#include "view/ibObjectTransform.h"

TibVisibilityCaculator::TibVisibilityCaculator()
    : FCameraView(std::make_unique<TCamera>()),
      FLaserView(std::make_unique<TCamera>()),
      FObjectTransform(std::make_unique<TObjectTransform>()) {}

TibVisibilityCaculator::~TibVisibilityCaculator() = default;
