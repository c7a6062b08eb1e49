/*
 * Runs a caller's chain of steps in place on the output model, which first receives a copy of the
 * input. The outcome becomes the success flag and, if asked for, a redraw; a failure puts the
 * input back and reaches the caller as an exception with its own prefix.
 */
#include "scanproc/features/OScanContainerFeatureUnit.h"

#include "features/AssemblyFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/WideException.h"

WB_REGISTER_CLASS(TOScanContainerFeature);

TSysModel* TOScanContainerFeature::OutputMesh() const { return dynamic_cast<TSysModel*>(FOutputModel); }

void TOScanContainerFeature::RebuildContainer(const std::string& failurePrefix, bool redraw,
                                              const std::function<void(TSysModel& output)>& steps,
                                              const std::function<void()>& onFailure) {
  TFeature::Rebuild();
  TSysModel* output = OutputMesh();
  // The success flag drops first, then onFailure runs while the output still holds the
  // half-processed model; the copy of the input comes last.
  const auto restore = [this, output, &onFailure] {
    SetRebuildSucceeded(/*value=*/false);
    if (onFailure) onFailure();
    if (FInputModel && output && FInputModel != output) output->Assign(*FInputModel);
  };
  try {
    if (!BeginRebuildSync(3)) return;
    if (output) {
      if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
      steps(*output);
      output->RenderInvalid = 1;
    }
    EndRebuildSync(3);
    if (redraw)
      if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
    // A completed run counts as a success; without an output model nothing
    // was built.
    if (output) SetRebuildSucceeded(/*value=*/true);
  } catch (const EAbort&) {
    restore();
    throw;
  } catch (const std::exception& e) {
    restore();
    throw WideException(failurePrefix + ExceptionMessage(e));
  }
}
