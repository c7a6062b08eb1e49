// The reference copies of the loft components.
#include "tools/qeLoftReferenceUnit.h"

#include "model/core/kuSysCoreUnit.h"
#include "model/search/wySearchUnit.h"

std::string LoftFailureText(const std::exception& Raised) {
  return std::string("Failed to rebuild loft: Unknown error. (") + Raised.what() + ")";
}

TqeLoftReferences::TqeLoftReferences() = default;
// Defined here, where TSysModel and TSearch3D are complete types, as the unique_ptr members need.
// Search is declared last, so it is destroyed before the model it was built on.
TqeLoftReferences::~TqeLoftReferences() = default;

namespace {

// A model with vertices but no facets counts as empty too.
bool IsEmptyModel(const TSysModel* Model) {
  return Model == nullptr || Model->Vertices.Count == 0 || Model->Facets.Count == 0;
}

std::unique_ptr<TSysModel> LinkedCopy(TSysModel& Model) {
  auto Copy = std::make_unique<TSysModel>();
  Copy->Assign(Model);
  Copy->BuildVertexFacetLinks(true);
  return Copy;
}

}  // namespace

// Folds in an earlier finding: starting from stOK, refusing both the ear and the face plate ends
// at stEmptyFaceplate_RefEar, whichever is set first. For a usable model Optimize and Result stay
// untouched.
bool RefuseEmptyReferenceEar(const TSysModel* Model, bool& Optimize, TqeLoftOptimizationResult& Result) {
  if (!IsEmptyModel(Model)) return false;
  Optimize = false;
  Result = Result == stEmptyFaceplate ? stEmptyFaceplate_RefEar : stEmptyRefEar;
  return true;
}

bool RefuseEmptyFacePlate(const TSysModel* Model, bool& Optimize, TqeLoftOptimizationResult& Result) {
  if (!IsEmptyModel(Model)) return false;
  Optimize = false;
  Result = Result == stEmptyRefEar ? stEmptyFaceplate_RefEar : stEmptyFaceplate;
  return true;
}

int32_t TqeLoftReferences::SetReferenceEar(TSysModel* Model, bool& Optimize, TqeLoftOptimizationResult& Result,
                                           std::string& Message) {
  if (RefuseEmptyReferenceEar(Model, Optimize, Result)) return 0;
  try {
    // The search was built on the old copy, so it goes before that copy is replaced. If the
    // copying throws, the old copy stays and ReferenceSearch can build on it again.
    Search.reset();
    ReferenceModel = LinkedCopy(*Model);
    // Built now rather than at first use, so that a failure lands in Message.
    ReferenceSearch();
    return 0;
  } catch (const std::exception& E) {
    Message = E.what();
    return -1;
  }
}

int32_t TqeLoftReferences::SetFacePlate(TSysModel* Model, bool& Optimize, TqeLoftOptimizationResult& Result,
                                        std::string& Message) {
  if (RefuseEmptyFacePlate(Model, Optimize, Result)) return 0;
  try {
    FacePlateModel = LinkedCopy(*Model);
    return 0;
  } catch (const std::exception& E) {
    Message = E.what();
    return -1;
  }
}

bool TqeLoftReferences::HasReference() const { return !IsEmptyModel(ReferenceModel.get()); }
bool TqeLoftReferences::HasFacePlate() const { return !IsEmptyModel(FacePlateModel.get()); }

TSearch3D* TqeLoftReferences::ReferenceSearch() {
  if (!Search && HasReference()) {
    // Stored after the build has succeeded, so a throw leaves Search empty and the next call tries
    // again.
    auto Built = std::make_unique<TSearch3D>();
    Built->BuildForFacets(*ReferenceModel, false, nullptr, 0, 100);
    Search = std::move(Built);
  }
  return Search.get();
}

void TqeLoftReferences::FreeReferenceSearch() { Search.reset(); }
