/*
 * Hands the input model on as a copy and reports success whenever there is an output model;
 * registration and the editor's texts make up the rest.
 */
#include "editing/OPrepareCADModelFeatureUnit.h"

#include "features/AssyFormUnit.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TOPrepareCADModelFeature);

TOPrepareCADModelFeature::TOPrepareCADModelFeature(TAssemblyForm* document) : TOModelOperationFeature(document) {}

void TOPrepareCADModelFeature::Rebuild() {
  TFeature::Rebuild();
  if (!BeginRebuildSync(3)) return;
  if (TSysModel* output = OutputMesh()) {
    // In place, or without an input, the output stays as it is and the rebuild still succeeds.
    if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
    SetRebuildSucceeded(/*value=*/true);
  } else {
    SetRebuildSucceeded(/*value=*/false);
  }
  EndRebuildSync(3);
}

void TOPrepareCADModelFeature::RegisterLanguageKeys(const std::string& filter) {
  TOModelOperationFeature::RegisterLanguageKeys(filter);
  TAssemblyForm* document = GetAssemblyForm();
  // With a form open no temporary editor is needed; otherwise one lives just for this call.
  if (!document || GetForm()) return;
  if (std::unique_ptr<IFeatureEditor> editor = CreateFeatureEditor(FormClass(), document))
    editor->RegisterLanguageKeys(filter);
}

void RegisterPrepareCADModelFeature() {
  RegisterFeatureClass("TOPrepareCADModelFeature",
                       [](TAssyForm* d) { return std::make_unique<TOPrepareCADModelFeature>(d); });
}

namespace {
// The comma supplies a value, since the registration call returns none.
const bool kOPrepareCADModelFeatureRegistered = (RegisterPrepareCADModelFeature(), true);
}  // namespace
