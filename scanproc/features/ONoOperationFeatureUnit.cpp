/*
 * Passes the model on unchanged by giving RebuildOutput a step that does nothing, and registers
 * the feature class while static objects are set up.
 */
#include "scanproc/features/ONoOperationFeatureUnit.h"

#include "features/AssyFormUnit.h"

WB_REGISTER_CLASS(TONoOperationFeature);

void TONoOperationFeature::Rebuild() {
  RebuildOutput([](TSysModel&) {});
}

void RegisterNoOperationFeature() {
  RegisterFeatureClass("TONoOperationFeature",
                       [](TAssyForm* document) { return std::make_unique<TONoOperationFeature>(document); });
}

namespace {
const bool kONoOperationFeatureRegistered = (RegisterNoOperationFeature(), true);
}  // namespace
