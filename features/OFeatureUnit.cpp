/*
 * Registers the class and refreshes the output from the input before editing.
 */
#include "features/OFeatureUnit.h"

#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TOFeature);

void TOFeature::ResetOutputForEditor() {
  auto* output = dynamic_cast<TSysModel*>(FOutputModel);
  if (FInputModel && output && output != FInputModel) output->Assign(*FInputModel);
}
