/*
 * Builds the annotated shell view. A rebuild starts the output from the input, loads the
 * components, turns the order's views into view directions and adds clones of the annotation
 * objects. The originals live in the private annotation model, so they outlast the overwriting of
 * the output, and a change to them shows only after another rebuild.
 */
#include "scanproc/features/OShellAnnotationFeatureUnit.h"

#include "features/AssyFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/orders/HollinDispenserUnit.h"
#include "meshops/ymUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "scanproc/features/OAnnotationsFeatureUnit.h"

WB_REGISTER_CLASS(TOShellAnnotationFeature);

TOShellAnnotationFeature::TOShellAnnotationFeature(TAssemblyForm* document)
    : TOFeature(document),
      Transform(IdentityMatrix4x4f),
      FAnnotationModel(std::make_unique<TSysModel>()),
      FComponents(std::make_unique<TShellComponents>()) {}

TOShellAnnotationFeature::~TOShellAnnotationFeature() = default;

TSysObjectList* TOShellAnnotationFeature::GetObjects() const {
  return FAnnotationModel ? FAnnotationModel->SysObjects.get() : nullptr;
}

TSysModel* TOShellAnnotationFeature::OutputMesh() const { return dynamic_cast<TSysModel*>(FOutputModel); }

TVector3f TOShellAnnotationFeature::GetViewDirection(int32_t I) const {
  return I >= 1 && I <= 6 ? ViewDirections[I - 1] : TVector3f{0, 0, 0};
}

bool TOShellAnnotationFeature::LoadComponents() {
  if (ComponentFolder.empty()) return false;
  FComponents->LoadFromFolder(ComponentFolder);
  return FComponents->GetLoaded();
}

void TOShellAnnotationFeature::ClearAnnotations() {
  RemoveTextAnnotations(*GetObjects());
  Rebuild();
}

void TOShellAnnotationFeature::Rebuild() {
  RunRebuild(3, "OAnnotations_str_Error1", "Unable to handle annotations", [this] {
    TSysModel* output = OutputMesh();
    if (output == nullptr) return;
    if (FInputModel != nullptr && FInputModel != output) output->Assign(*FInputModel);
    // The result is not needed: the rebuild goes on without components, and GetLoaded is asked
    // further down.
    LoadComponents();
    if (DispenserOrder != nullptr) {
      float rigid[12];
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) rigid[r * 4 + c] = Transform[r][c];
      const TMatrix4x4f inverse = RigidInverseToMatrix4x4f(rigid);
      for (int i = 0; i < 6; ++i) ViewDirections[i] = PointTransform4x4f(DispenserOrder->Views[i], inverse);
    }
    // The output gets clones because the originals must stay in the private model for the next
    // rebuild.
    for (TSysObject* o : *GetObjects()) output->SysObjects->Add(o->Clone());
    if (FComponents->GetLoaded()) {
      output->DisplayFlags |= 8;
      output->Color = kComponentsModelColour;
    }
  });
}

void RegisterShellAnnotationFeature() {
  RegisterFeatureClass("TOShellAnnotationFeature",
                       [](TAssyForm* d) { return std::make_unique<TOShellAnnotationFeature>(d); });
}

namespace {
const bool kOShellAnnotationFeatureRegistered = (RegisterShellAnnotationFeature(), true);
}  // namespace
