/*
 * Replaces the inherited cut with a component that receives the output model, the cut curve, the
 * settings and, when linked, a second model for extra output. CutModel executes the component,
 * while PreviewCut only prepares it; both then publish its prism through PrismReference for
 * drawing. The extrude link can be set directly or come from the tree as an index, which waits in
 * FPendingLink until ResolveReferences looks the node up.
 */
#include "hearing/features/OSplineCutAndExtrudeToPlaneFeatureUnit.h"

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/PModelFeatureUnit.h"
#include "hearing/features/qeSplineCutAndExtrudeToPlaneComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/LinkedRegistrar.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOSplineCutAndExtrudeToPlaneFeature);

TOSplineCutAndExtrudeToPlaneFeature::TOSplineCutAndExtrudeToPlaneFeature(TAssemblyForm* document)
    : TOSplineCutAndExtrudeFeature(document), FComponent(std::make_unique<TqeSplineCutAndExtrudeToPlaneComponentA>()) {
  // The base class starts with 5; this feature starts with 0.
  ExtrudeSize = 0;
}

TOSplineCutAndExtrudeToPlaneFeature::~TOSplineCutAndExtrudeToPlaneFeature() = default;

void TOSplineCutAndExtrudeToPlaneFeature::Rebuild() {
  TSysSpline* cut = GetCutSpline();
  // A curve stored in the tree record is the user's; the input's curve
  // stands in only for none.
  if (ApplySplineFromIModel && cut && cut->PointCount == 0 && !CutSplineStored && FInputModel && FInputModel->Splines &&
      FInputModel->Splines->FirstSpline) {
    TSysSpline& source = *FInputModel->Splines->FirstSpline;
    // Assign may overwrite the name, so the cut curve's own name is saved first and put back
    // afterwards.
    const std::string name = cut->Name;
    cut->Assign(source, /*CopyModel=*/false);
    cut->Name = name;
    // Set after Assign, so the copy cannot pick up the hidden state; the flags change on the input
    // model's own curve.
    source.Visible = false;
    source.PointsVisible = true;
  }
  // The inherited rebuild comes back through the virtual CutModel or PreviewCut of this class, so
  // the curve must be filled in before this call.
  TOSplineCutAndExtrudeFeature::Rebuild();
}

// Runs before each cut and preview, because the component holds plain pointers and copied settings
// that can be out of date after a rebuild, a new link or an edit.
void TOSplineCutAndExtrudeToPlaneFeature::SetUpComponent() {
  FComponent->IModel = nullptr;
  FComponent->OModel = OutputMesh();
  FComponent->CutSpline = GetCutSpline();
  FComponent->FlipInput = SwapNormals;
  FComponent->ExtrudeSize = ExtrudeSize;
  FComponent->ExtraOutput = FExtrudeLink ? FExtrudeLink->GetModel() : nullptr;
}

void TOSplineCutAndExtrudeToPlaneFeature::CutModel() {
  // Reset first, so a cut that throws or has no output leaves no prism of an earlier run behind.
  PrismReference = nullptr;
  SetUpComponent();
  if (!FComponent->OModel) return;
  // Any result but 0 is a failure; when the cut was started by Rebuild, the exception is caught
  // there and reported with this text.
  if (FComponent->Execute() != 0) throw Exception(FComponent->MessageText);
  PrismReference = &FComponent->GetPrismModel();
  // After a successful cut the preview mesh is emptied, but the model object stays for the next
  // preview.
  if (TSysModel* preview = GetPreviewModel()) preview->ClearMesh();
}

// The inherited preview is not called, so no wall model is built and the output is not cut here.
void TOSplineCutAndExtrudeToPlaneFeature::PreviewCut() {
  EnsurePreviewModel();
  SetUpComponent();
  FComponent->Prepare();
  PrismReference = &FComponent->GetPrismModel();
}

bool TOSplineCutAndExtrudeToPlaneFeature::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const bool result = TOSplineCutAndExtrudeFeature::MouseDown(Button, Shift, X, Y);
  PointMoved = false;
  return result;
}

bool TOSplineCutAndExtrudeToPlaneFeature::MouseUp() {
  const bool result = TOSplineCutAndExtrudeFeature::MouseUp();
  if (PointMoved) {
    PreviewCut();
    TSysModel* output = OutputMesh();
    // A differing facet count is taken as the sign that the output has been cut: with 1000 facets
    // in the input and 940 in the output, the input is copied back so that the edited curve lies
    // on the uncut mesh.
    if (FInputModel && output && FInputModel != output && FInputModel->Facets.Count != output->Facets.Count)
      output->Assign(*FInputModel);
  }
  if (TAssemblyForm* document = GetAssemblyForm()) document->InvalidateView();
  return result;
}

void TOSplineCutAndExtrudeToPlaneFeature::OpenGLDraw(int32_t mode) {
  TOSplineCutAndExtrudeFeature::OpenGLDraw(mode);
  if (mode != 1) return;
  TVector3f direction{1, 0, 0};
  if (TAssemblyForm* document = GetAssemblyForm()) document->GetViewDirection(direction);
  TSysModel* own = &FComponent->GetPrismModel();
  if (own->Facets.Count > 0) DrawSysModel(own, direction, 1, false, 1, nullptr, true, 1);
  // The component's own prism is drawn above, so PrismReference is drawn only when it points to
  // another model.
  if (PrismReference && PrismReference != own && PrismReference->Facets.Count > 0)
    DrawSysModel(PrismReference, direction, 1, false, 1, nullptr, true, 1);
}

void TOSplineCutAndExtrudeToPlaneFeature::LinkExtrudeModel(TFeature* Feature) {
  auto* node = dynamic_cast<TPModelFeature*>(Feature);
  if (!node) return;
  // The old node must lose its dependant before FExtrudeLink is overwritten, or it would keep this
  // feature registered.
  if (FExtrudeLink && FExtrudeLink != node) ClearExtrudeLink();
  if (node->AddDependantFeature(this) == 0) return;
  FExtrudeLink = node;
  if (IFeatureEditor* form = GetForm(); form && form->GetVisible()) form->FeatureFormShown();
}

void TOSplineCutAndExtrudeToPlaneFeature::ClearExtrudeLink() {
  if (FExtrudeLink) FExtrudeLink->RemoveDependantFeature(this);
  FExtrudeLink = nullptr;
  if (IFeatureEditor* form = GetForm(); form && form->GetVisible()) form->FeatureFormShown();
}

void TOSplineCutAndExtrudeToPlaneFeature::UnlinkFeature(TFeature* feature) {
  TOSplineCutAndExtrudeFeature::UnlinkFeature(feature);
  // Only the pointer is forgotten; unlike ClearExtrudeLink, this does not call back into the node
  // being unlinked.
  if (feature && feature == FExtrudeLink) FExtrudeLink = nullptr;
}

uint16_t TOSplineCutAndExtrudeToPlaneFeature::GetFeatureLinkExtrudeModel() const {
  TAssemblyForm* document = GetAssemblyForm();
  if (!FExtrudeLink || !document) return 0;
  const int32_t index = document->GetFeatureIndex(FExtrudeLink);
  // An index beyond 16 bits would name another item.
  return index > 0 && index <= 0xFFFF ? static_cast<uint16_t>(index) : 0;
}

void TOSplineCutAndExtrudeToPlaneFeature::SetFeatureLinkExtrudeModel(uint16_t Value) {
  // A nonzero index is only noted here, since the node it names may not have been read yet.
  FPendingLink = Value;
  if (Value == 0 && FExtrudeLink) ClearExtrudeLink();
}

void TOSplineCutAndExtrudeToPlaneFeature::ResolveReferences() {
  TOSplineCutAndExtrudeFeature::ResolveReferences();
  const uint16_t index = FPendingLink;
  // Taken and zeroed before the lookup, so a second call does not apply the same index again.
  FPendingLink = 0;
  TAssemblyForm* document = GetAssemblyForm();
  if (!document || index == 0) return;
  // An index that yields no model node also drops a link that was already set.
  if (auto* node = dynamic_cast<TPModelFeature*>(document->GetFeatureByIndex(index)))
    LinkExtrudeModel(node);
  else if (FExtrudeLink)
    ClearExtrudeLink();
}

void RegisterSplineCutAndExtrudeToPlaneFeature() {
  RegisterFeatureClass("TOSplineCutAndExtrudeToPlaneFeature",
                       [](TAssyForm* d) { return std::make_unique<TOSplineCutAndExtrudeToPlaneFeature>(d); });
}

WB_LINKED_REGISTRAR(OSplineCutAndExtrudeToPlaneFeatureUnit, RegisterSplineCutAndExtrudeToPlaneFeature());
