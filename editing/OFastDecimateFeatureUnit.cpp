/*
 * Passes the feature's settings and progress range to the fast decimation component, which reads
 * the input model and writes the output. The component lives only for one rebuild, so nothing
 * carries over between runs.
 */
#include "editing/OFastDecimateFeatureUnit.h"

#include "features/AssyFormUnit.h"
#include "meshops/puFastDecimateComponentA.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TOFastDecimateFeature);

TOFastDecimateFeature::TOFastDecimateFeature(TAssemblyForm* document) : TOModelOperationFeature(document) {}

void TOFastDecimateFeature::Rebuild() {
  RebuildOrRaise("Fast decimate error:", [this] {
    TSysModel* output = OutputMesh();
    // A missing model fails the rebuild quietly, without an exception.
    if (!FInputModel || !output) {
      SetRebuildSucceeded(/*value=*/false);
      return;
    }
    TpuFastDecimateComponentA component;
    component.IModel = FInputModel;
    component.OModel = output;
    component.EndCount = iFacetCount;
    component.EndSize = fFacetArea;
    component.Selection = bSelected;
    component.ProgressStart = GetProgressMin();
    component.ProgressEnd = GetProgressMax();
    component.ProgressGauge = GetGauge();
    // Only -1 marks the rebuild as failed; the redraw and the render flag follow in either case.
    SetRebuildSucceeded(component.Execute() != -1);
    if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
    output->RenderInvalid = 1;
  });
}

IFeatureEditor* TOFastDecimateFeature::ShowForm() {
  // FForm has to be set before the base class's ShowForm runs; later calls reuse the same editor.
  if (!FForm) FForm = CreateFeatureEditor("TOFastDecimateFeatureBaseForm", GetAssemblyForm());
  return TOModelOperationFeature::ShowForm();
}

void RegisterFastDecimateFeature() {
  RegisterFeatureClass("TOFastDecimateFeature",
                       [](TAssyForm* d) { return std::make_unique<TOFastDecimateFeature>(d); });
}

namespace {
const bool kOFastDecimateFeatureRegistered = (RegisterFastDecimateFeature(), true);
}  // namespace
