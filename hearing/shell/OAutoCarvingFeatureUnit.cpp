/*
 * Passes the input model on unchanged and keeps carving parameters together with a link to a
 * placement feature. The link has two forms: a pointer once resolved, and before that a document
 * index in FPendingPlaceComponents. Loading sets the index, ResolveReferences turns it into the
 * pointer through LinkFeature, and saving turns the pointer back into an index.
 */
#include "hearing/shell/OAutoCarvingFeatureUnit.h"

#include <memory>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "meshops/ivAutoCarvingComponentA.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/voSysCoreListsUnit.h"
#include "platform/Exceptions.h"
#include "platform/WideException.h"

WB_REGISTER_CLASS(TOAutoCarvingFeature);

TOAutoCarvingFeature::TOAutoCarvingFeature(TAssemblyForm* document)
    : TOFeature(document), FModels(std::make_unique<TSysModelCoreListOwner>()) {
  // Initialize clears FModels, so the list has to be created in the initialiser list before this
  // call.
  Initialize(document);
}

TOAutoCarvingFeature::~TOAutoCarvingFeature() {
  // The placement must not keep a dependant that is gone.
  UnlinkPlaceComponents();
}

void TOAutoCarvingFeature::Initialize(TAssemblyForm* /*document*/) {
  Radius = 0.0f;
  // The angle is in radians: pi / 2 is about 1.5708, or 90 degrees.
  MaxFacetAngle = static_cast<float>(std::numbers::pi / 2);
  AutoRadius = true;
  AutoRadiusFactor = 3.0f;
  AmplitudeFactor = 1.1f;
  CutFacets = false;
  Iterate = true;
  Method = 0;
  RefineMesh = false;
  FModels->Clear();
}

void TOAutoCarvingFeature::Rebuild() {
  TOFeature::Rebuild();
  auto* output = dynamic_cast<TSysModel*>(FOutputModel);
  // Does nothing when a model is missing or the output is the input itself, where Clear would
  // destroy the source of the copy.
  const auto copyInput = [this, output] {
    if (FInputModel && output && FInputModel != output) {
      output->Clear();
      output->Assign(*FInputModel);
      output->RenderInvalid = 1;
    }
  };
  copyInput();
  // The components of the carving are made as the older design made them,
  // but the feature carves nothing: the form does.
  auto carving = std::make_unique<TivAutoCarvingComponentA>();
  auto planeCut = std::make_unique<TwyPlaneCutComponentA>();
  auto closeHole = std::make_unique<TkuClosePlanarHoleComponentA>();
  try {
    BeginRebuildSync(3);
    EndRebuildSync(3);
    SetRebuildSucceeded(true);
  } catch (const WideException&) {
    SetRebuildSucceeded(false);
    copyInput();
  }
}

// ---- The link to the placement

void TOAutoCarvingFeature::LinkFeature(TFeature* feature) {
  auto* placement = dynamic_cast<TOPlaceComponentsFeature*>(feature);
  if (!placement) return;
  // The old placement is released before the new one is asked, so if the new one refuses, the
  // feature ends up with no link at all.
  if (FPlaceComponents && FPlaceComponents != placement) UnlinkPlaceComponents();
  FPendingPlaceComponents = 0;
  if (placement->AddDependantFeature(this) == 0) return;
  FPlaceComponents = placement;
}

void TOAutoCarvingFeature::UnlinkFeature(TFeature* feature) {
  TOFeature::UnlinkFeature(feature);
  // Only the pointer is dropped here; the placement is not called back.
  if (feature && static_cast<TFeature*>(FPlaceComponents) == feature) FPlaceComponents = nullptr;
}

void TOAutoCarvingFeature::UnlinkPlaceComponents() {
  TOPlaceComponentsFeature* placement = FPlaceComponents;
  // The pointer is cleared before the call, so if that call comes back through UnlinkFeature it
  // finds no link left.
  FPlaceComponents = nullptr;
  FPendingPlaceComponents = 0;
  if (placement) placement->RemoveDependantFeature(this);
}

uint16_t TOAutoCarvingFeature::GetFeatureLinkPlaceComponents() const {
  TAssemblyForm* document = GetAssemblyForm();
  if (!document) return 0;
  // An index not yet resolved is returned as it stands, so saving before ResolveReferences does
  // not lose the link.
  if (!FPlaceComponents) return FPendingPlaceComponents;
  // Cast without the range test, index 70000 would become 4464.
  const int32_t index = document->GetFeatureIndex(FPlaceComponents);
  // An index beyond 16 bits would name another item.
  return index > 0 && index <= 0xFFFF ? static_cast<uint16_t>(index) : 0;
}

void TOAutoCarvingFeature::SetFeatureLinkPlaceComponents(uint16_t value) {
  UnlinkPlaceComponents();
  // Set after the unlinking, which resets the pending index to 0.
  FPendingPlaceComponents = value;
}

void TOAutoCarvingFeature::ResolveReferences() {
  TOFeature::ResolveReferences();
  TAssemblyForm* document = GetAssemblyForm();
  const uint16_t index = FPendingPlaceComponents;
  // Without a document the index stays pending, so a later call can still resolve it.
  if (!document || index == 0) return;
  FPendingPlaceComponents = 0;
  auto* placement = dynamic_cast<TOPlaceComponentsFeature*>(document->GetFeatureByIndex(index));
  if (placement)
    LinkFeature(placement);
  else
    UnlinkPlaceComponents();
}

// ---- Tree file

void TOAutoCarvingFeature::SaveToStream(TStream& stream) { SavePropertyBlock(stream, kRecordVersion, nullptr); }

// The published properties are the whole record, with no extra data to read. The link is among
// them as an index and waits for ResolveReferences.
void TOAutoCarvingFeature::LoadFromStream(TStream& stream) { LoadPropertyBlock(stream, nullptr); }

void RegisterAutoCarvingFeature() {
  RegisterFeatureClass("TOAutoCarvingFeature", [](TAssyForm* d) { return std::make_unique<TOAutoCarvingFeature>(d); });
}

namespace {
// Runs the registration during static initialisation.
const bool kOAutoCarvingFeatureRegistered = (RegisterAutoCarvingFeature(), true);
}  // namespace
