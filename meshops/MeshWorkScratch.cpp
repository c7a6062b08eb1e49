/*
 * Sets up borrowed state on the model and undoes it in the destructor, steered by the flags, while
 * mark bits wait for the list members' own destructors, which run after that body.
 */
#include "meshops/MeshWorkScratch.h"

#include "geometry/kuUtilUnit.h"
#include "meshops/FacetTagUnit.h"
#include "meshops/VertexTypeDataUnit.h"

TMeshWorkScratch::~TMeshWorkScratch() {
  // AttachVertexData sets both flags, so ownership is tested first; the other branch would drop
  // the pointers without freeing their objects.
  if (ownsVertexData_)
    FreeVertexData(Model);
  else if (borrowsVertexPointers_)
    ClearVertexTempPointers(Model);
  if (ownsFacetObjects_)
    for (TSysFacet* f : Model->Facets) f->FreeOwnedObject();
  if (borrowsFacetTags_) ClearFacetTags(Model);
}

void TMeshWorkScratch::BorrowVertexPointers() {
  borrowsVertexPointers_ = true;
  ClearVertexTempPointers(Model);
}

void TMeshWorkScratch::BorrowVertexMarks(uint32_t Bits) { vertexMarks_.emplace_back(Model->Vertices, Bits); }

void TMeshWorkScratch::BorrowFacetMarks(uint32_t Bits) { facetMarks_.emplace_back(Model->Facets, Bits); }

void TMeshWorkScratch::BorrowFacetTags(int32_t Value) {
  borrowsFacetTags_ = true;
  SetFacetTags(Model, Value);
}

void TMeshWorkScratch::OnVertexRemoving(std::function<void(TSysVertex*)> Handler) {
  handler_ = std::move(Handler);
  HookRemoving();
}

void TMeshWorkScratch::HookRemoving() {
  if (removing_) return;
  removing_.emplace(Model->OnVertexRemoving, [this](TSysVertex* v) {
    if (handler_) handler_(v);
    // Freed after handler_ has run, so that it can still read the work object, and cleared before
    // the earlier handler is called.
    if (ownsVertexData_) {
      delete static_cast<TObject*>(v->LinkTarget);
      v->LinkTarget = nullptr;
    }
    if (const TSysVertexEvent& previous = removing_->Saved()) previous(v);
  });
}
