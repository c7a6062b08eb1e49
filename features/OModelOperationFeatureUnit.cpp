/*
 * Gives mesh operations two rebuild cycles: RebuildOutput reports a failure under the feature's
 * key, and RebuildFeatureOrRaise throws it on behind a prefix.
 */
#include "features/OModelOperationFeatureUnit.h"

#include "features/AssemblyFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Reflection.h"

WB_REGISTER_CLASS(TOModelOperationFeature);

TSysModel* TOModelOperationFeature::OutputMesh() const { return dynamic_cast<TSysModel*>(FOutputModel); }

void TOModelOperationFeature::RegisterLanguageKeys(const std::string& filter) {
  TOFeature::RegisterLanguageKeys(filter);
  if (TAssemblyForm* document = GetAssemblyForm(); document && !FErrorKey.empty())
    document->RegisterText(FErrorKey, FErrorText, filter);
}

bool TOModelOperationFeature::RebuildOutput(const std::function<void(TSysModel& output)>& operate) {
  return RunRebuild(3, FErrorKey, FErrorText, [this, &operate] {
    TSysModel* output = OutputMesh();
    if (!output) return;
    // Starting from a fresh copy keeps a repeated rebuild from stacking the operation on its own
    // result. Without an input, the operation works on what the output already holds.
    if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
    operate(*output);
    output->RenderInvalid = 1;
  });
}

void TOModelOperationFeature::RebuildOrRaise(const std::string& prefix, const std::function<void()>& work) {
  RebuildFeatureOrRaise(*this, prefix, work);
}

void RebuildFeatureOrRaise(TFeature& feature, const std::string& prefix, const std::function<void()>& work) {
  // The qualified name bypasses virtual dispatch; a plain Rebuild call would re-enter an override
  // that itself calls this function, without end.
  feature.TFeature::Rebuild();
  try {
    if (!feature.BeginRebuildSync(3)) return;
    work();
    feature.EndRebuildSync(3);
  } catch (const EAbort&) {
    // A cancel stays silent.
    throw;
  } catch (const EDependantRebuild&) {
    // A dependant's failure carries its own prefix.
    throw;
  } catch (const std::exception& e) {
    throw Exception(prefix + ExceptionMessage(e));
  }
}
