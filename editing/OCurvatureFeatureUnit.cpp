/*
 * Copies the input mesh over the output, has a component estimate the curvature there with this
 * feature's settings, then has the document redraw. A run that answers -1 marks the rebuild as
 * failed.
 */
#include "editing/OCurvatureFeatureUnit.h"

#include "features/AssyFormUnit.h"
#include "meshops/puMorphBaseComponentA.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TOCurvatureFeature);

TOCurvatureFeature::TOCurvatureFeature(TAssemblyForm* document) : TOModelOperationFeature(document) {}

void TOCurvatureFeature::Rebuild() {
  RebuildOrRaise("Curvature error:", [this] {
    TSysModel* output = OutputMesh();
    if (!output) {
      SetRebuildSucceeded(/*value=*/false);
      return;
    }
    // Without an input, or when both are one mesh, the output is worked on as it stands.
    if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
    TpuCurvatureComponentA component;
    component.IModel = FInputModel;
    component.OModel = output;
    component.AutomaticRadius = Auto;
    component.Radius = Radius;
    component.CreaseThreshold = EdgeValue;
    component.CreaseChainLength = EdgeLength;
    component.ColorTolerance = GrayLevel;
    SetRebuildSucceeded(component.Execute() != -1);
    // The radius the component used replaces the stored one, so turning Auto off later starts from
    // the last automatic value.
    if (Auto) Radius = component.Radius;
    if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
    output->RenderInvalid = 1;
  });
}

void RegisterCurvatureFeature() {
  RegisterFeatureClass("TOCurvatureFeature", [](TAssyForm* d) { return std::make_unique<TOCurvatureFeature>(d); });
}

namespace {
const bool kOCurvatureFeatureRegistered = (RegisterCurvatureFeature(), true);
}  // namespace
