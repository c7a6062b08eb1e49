/*
 * Rebuilds the output from the incoming model and then adds a clone of each object held in the
 * feature's private model. Because the originals stay in that private model, overwriting the
 * output does not lose them. Clearing therefore edits the private list first and rebuilds
 * afterwards to carry the change into the output. A namespace-scope constant registers the class
 * with the feature factory during static initialization.
 */
#include "scanproc/features/OAnnotationsFeatureUnit.h"

#include <vector>

#include "features/AssyFormUnit.h"
#include "geometry/qeSysObjectAnnotationUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"

WB_REGISTER_CLASS(TOAnnotationsFeature);

void RemoveTextAnnotations(TSysObjectList& List) {
  // Matches are gathered first because deleting from List inside the range-for would change the
  // container being walked.
  std::vector<TSysObject*> doomed;
  for (TSysObject* o : List)
    if (dynamic_cast<TSysObjectAnnotation*>(o) != nullptr) doomed.push_back(o);
  for (TSysObject* o : doomed) List.Delete(o);
}

TOAnnotationsFeature::TOAnnotationsFeature(TAssemblyForm* document)
    : TOFeature(document), FAnnotationModel(std::make_unique<TSysModel>()) {}

TOAnnotationsFeature::~TOAnnotationsFeature() = default;

TSysObjectList* TOAnnotationsFeature::GetObjects() const {
  return FAnnotationModel ? FAnnotationModel->SysObjects.get() : nullptr;
}

TSysModel* TOAnnotationsFeature::OutputMesh() const { return dynamic_cast<TSysModel*>(FOutputModel); }

bool TOAnnotationsFeature::QueryFlag() {
  OutputShowsAnnotations = false;
  return true;
}

void TOAnnotationsFeature::Rebuild() {
  const bool built = RunRebuild(3, "OAnnotations_str_Error1", "Unable to handle annotations", [this] {
    if (TSysModel* output = OutputMesh()) {
      if (FInputModel != nullptr && FInputModel != output) output->Assign(*FInputModel);
      // Clones give the output objects of its own, separate from the originals that the next
      // rebuild clones again.
      for (TSysObject* o : *GetObjects()) output->SysObjects->Add(o->Clone());
      output->RenderInvalid = 1;
    }
  });
  if (built) OutputShowsAnnotations = true;
}

void TOAnnotationsFeature::ClearAnnotations() {
  RemoveTextAnnotations(*GetObjects());
  Rebuild();
}

void RegisterAnnotationsFeature() {
  RegisterFeatureClass("TOAnnotationsFeature", [](TAssyForm* d) { return std::make_unique<TOAnnotationsFeature>(d); });
}

namespace {
const bool kRegistered = (RegisterAnnotationsFeature(), true);
}  // namespace
