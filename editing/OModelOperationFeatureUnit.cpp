/*
 * Gives the model operations their common rebuild frame: fetch the output mesh, fill it from the
 * input, run the operation, mark it for rendering.
 */
#include "editing/OModelOperationFeatureUnit.h"

#include "features/AssemblyFormUnit.h"
#include "model/core/kuSysCoreUnit.h"

TSysModel* TOModelOperationFeature::OutputMesh() const { return dynamic_cast<TSysModel*>(FOutputModel); }

void TOModelOperationFeature::RegisterLanguageKeys(const std::string& filter) {
  TOFeature::RegisterLanguageKeys(filter);
  if (TAssemblyForm* document = GetAssemblyForm()) document->RegisterText(FErrorKey, FErrorText, filter);
}

bool TOModelOperationFeature::RebuildOutput(const std::function<void(TSysModel& output)>& operate) {
  return RunRebuild(3, FErrorKey, FErrorText, [this, &operate] {
    TSysModel* output = OutputMesh();
    if (!output) return;
    // Skipped when both are one model, which is then edited in place.
    if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
    operate(*output);
    output->RenderInvalid = 1;
  });
}
