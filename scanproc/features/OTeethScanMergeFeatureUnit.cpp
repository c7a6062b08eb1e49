/*
 * Copies the input into the output and lets a merge component work the linked model into that
 * copy. Output and linked model must both exist before the component runs; if one is absent the
 * rebuild ends without success and without an error. The success flag is set last, after the
 * merge, the recalculated normals and the redraw have gone through.
 */
#include "scanproc/features/OTeethScanMergeFeatureUnit.h"

#include <memory>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/WideException.h"
#include "scanproc/registration/puTeethRegisterComponentA.h"

WB_REGISTER_CLASS(TOTeethScanMergeFeature);

void TOTeethScanMergeFeature::DeclareProperties(TPropertyTable<TOTeethScanMergeFeature>& p) {
  WB_FIELD(fRejectDist);
  WB_FIELD(OnlyRemoveOverlappingMesh);
  p.Property("FeatureLink", &Self::GetFeatureLink, &Self::SetFeatureLink);
}

void TOTeethScanMergeFeature::Rebuild() {
  try {
    TOModelLinkFeature::Rebuild();
    TSysModel* linked = LinkedModel();
    TSysModel* output = OutputMesh();
    // Copied ahead of the test for a linked model, so that without a link the output still shows
    // the unmerged input.
    if (output && FInputModel && FInputModel != output) output->Assign(*FInputModel);
    if (!output || !linked) {
      SetRebuildSucceeded(/*value=*/false);
      return;
    }
    if (!BeginRebuild(3)) return;
    TGauge* gauge = GetGauge();
    if (gauge) gauge->SetVisible(/*value=*/true);
    SetProgress(0);
    TpuTeethRegisterComponentA merge;
    merge.Models.push_back(linked);
    merge.OnlyRemoveOverlap = OnlyRemoveOverlappingMesh;
    merge.OModel = output;
    merge.RejectDist = fRejectDist;
    // The component moves the gauge within this feature's mapped 0 to 99; 100 is set once the
    // normals are recalculated.
    merge.ProgressStart = MapProgress(0);
    merge.ProgressEnd = MapProgress(99);
    merge.ProgressGauge = gauge;
    // A merge that failed half-way would otherwise pass for a success.
    if (merge.Execute() < 0) throw Exception(merge.MessageText);
    RegisterError = merge.Error;
    output->RecalcNormals(nullptr, true, true);
    SetProgress(100);
    if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
    output->RenderInvalid = 1;
    EndRebuild(3);
    SetRebuildSucceeded(/*value=*/true);
  } catch (const EAbort&) {
    // A cancel passes through unchanged, without the prefix that the handler below adds.
    throw;
  } catch (const std::exception& e) {
    throw WideException("Merge error:" + ExceptionMessage(e));
  }
}

void RegisterTeethScanMergeFeature() {
  RegisterFeatureClass("TOTeethScanMergeFeature",
                       [](TAssyForm* document) { return std::make_unique<TOTeethScanMergeFeature>(document); });
}

namespace {
const bool kOTeethScanMergeFeatureRegistered = (RegisterTeethScanMergeFeature(), true);
}  // namespace
