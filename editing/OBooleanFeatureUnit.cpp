/*
 * Rebuild picks the two operands, copies them where they will be repaired or overwritten, and
 * hands them to the cavity component, which writes the result into the output. CleanUpModel serves
 * both ends: it repairs the operand copies before the cut and the output after it. The component
 * lives as long as the feature and keeps its method between runs, while the operand pointers are
 * cleared at the end of each cut.
 */
#include "editing/OBooleanFeatureUnit.h"

#include "features/AssyFormUnit.h"
#include "features/OModelOperationFeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/MeshCheckUnit.h"
#include "meshops/puCavityComponentB.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TOBooleanFeature);

namespace {

constexpr uint16_t kBlockVersion = 1;
constexpr const char* kNotWatertight = "The input model is not watertight before cavity";

}  // namespace

TOBooleanFeature::TOBooleanFeature(TAssemblyForm* document)
    : TOModelLinkFeature(document), FCavityComponent(std::make_unique<TpuCavityComponentB>()) {}

TOBooleanFeature::~TOBooleanFeature() = default;

void TOBooleanFeature::DeclareProperties(TPropertyTable<TOBooleanFeature>& p) {
  WB_FIELD(ComboBoxIndex);
  WB_FIELD(CleanUp);
  WB_FIELD(Watertight);
  // The link goes through its getter and setter, while the entries above bind plain fields.
  p.Property("FeatureLink", &Self::GetFeatureLink, &Self::SetFeatureLink);
}

void TOBooleanFeature::CleanUpModel(TSysModel& model) {
  TSysModel* m = &model;
  int32_t found = 0, removed = 0;
  // The links are built here, so callers need not prepare the model, but a caller that had links
  // must build them again afterwards.
  m->BuildVertexFacetLinks(/*UsePool=*/true);
  // Facets with repeated corners go first because the later checks expect three different corners.
  // The counts are required by the calls and not used here.
  RemoveFacetsWithRepeatedVertex(m, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, found, removed);
  RemoveNonManifoldEdgeFacets(m, false, true, found, removed);
  FixFacetOrientation(m, false, true, found, removed);
  RemoveNonManifoldVertexFans(m, false, true, found, removed);
  // Angle limits of 180 degrees: no test on the normals' turn.
  CollapseShortEdges(m, false, true, 0.0015f, found, removed, /*SelectedOnly=*/false, 180);
  RemoveSliverFacets(m, false, true, 0.001f, found, removed, /*SelectedOnly=*/false, 180);
  CheckInvalidBoundaryEdges(m, /*Remove=*/true, /*Colour=*/false);
  m->FreeVertexFacetLinks();
}

void TOBooleanFeature::Rebuild() {
  RebuildFeatureOrRaise(*this, "Boolean error:", [this] {
    SetRebuildSucceeded(/*value=*/false);
    TSysModel* output = OutputMesh();
    TPModelFeature* shape = WorkShape();
    TSysModel* shapeModel = shape ? shape->GetModel() : nullptr;
    if (!output || !shapeModel) return;
    // From here on a null input means that operand A stands in the output itself.
    TSysModel* input = FInputModel && FInputModel != output ? FInputModel : nullptr;
    if (input) CopyVertexSelection(output, input);
    // The component writes into the output, which may be where A stands:
    // then A is read from a copy.
    std::unique_ptr<TSysModel> copyA, copyB;
    TSysModel* a = input;
    TSysModel* b = shapeModel;
    // Two separate reasons for a copy: the repairs must not alter the source model, and an operand
    // standing in the output would be overwritten while it is read.
    if (CleanUp || !a) {
      copyA = std::make_unique<TSysModel>();
      copyA->Assign(input ? *input : *output);
      a = copyA.get();
    }
    if (CleanUp) {
      copyB = std::make_unique<TSysModel>();
      copyB->Assign(*shapeModel);
      b = copyB.get();
      // Only reached with copies in both places. Without CleanUp, b stays the linked node's own
      // model.
      CleanUpModel(*a);
      CleanUpModel(*b);
    }
    TpuCavityComponentB& cut = *FCavityComponent;
    cut.IModel = a;
    cut.OModel = output;
    cut.ProbeModel = b;
    cut.CreateCutBoundaries = false;
    // Clears the operand pointers on every way out, including the early return and exceptions,
    // because the component outlives the copies. Declared after copyA and copyB, it also runs
    // before they are destroyed.
    struct TRelease {
      TpuCavityComponentB& C;
      ~TRelease() {
        C.IModel = nullptr;
        C.ProbeModel = nullptr;
      }
    } release{cut};
    // Tested after the repairs, which may have closed or opened a model, and before the cut, so a
    // refusal leaves the output's mesh untouched.
    if (Watertight && (!IsModelClosed(a) || !IsModelClosed(b))) {
      ShowMessageWide(kNotWatertight);
      return;
    }
    switch (ComboBoxIndex) {
      case 0:
        cut.CavityMethod = cmOR;
        break;
      case 1:
        cut.CavityMethod = cmSUB;
        break;
      case 2:
        cut.CavityMethod = cmAND;
        break;
      // CavityMethod is not assigned, so the component keeps its earlier value.
      default:
        break;
    }
    const int32_t result = cut.Execute();
    // Only -1 counts as failure; any other result is a success, and the clean-up and redraw below
    // run either way.
    SetRebuildSucceeded(result != -1);
    copyA.reset();
    copyB.reset();
    // The cut makes new facets along the crossing curves, so the result is repaired even when
    // CleanUp is off.
    CleanUpModel(*output);
    // The work shape itself went into the result; it would hide it.
    if (!CleanUp) shapeModel->DisplayFlags = 0;
    if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
    output->RenderInvalid = 1;
  });
}

void TOBooleanFeature::SaveToStream(TStream& stream) { SavePropertyBlock(stream, kBlockVersion, nullptr); }

void TOBooleanFeature::LoadFromStream(TStream& stream) { LoadPropertyBlock(stream, nullptr); }

void RegisterBooleanFeature() {
  RegisterFeatureClass("TOBooleanFeature", [](TAssyForm* d) { return std::make_unique<TOBooleanFeature>(d); });
}

namespace {
const bool kOBooleanFeatureRegistered = (RegisterBooleanFeature(), true);
}  // namespace
