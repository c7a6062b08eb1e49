/*
 * Keeps a feature linked to a model node and rebuilds its output against that node's model.
 * SetDestinationFeature makes and drops the link, and GetDestinationFeature answers the stored
 * pointer only while the node is among the inputs. Loading takes two steps: LoadFromStream keeps a
 * tree index, and ResolveReferences later turns it into a node.
 */
#include "features/OModelLinkFeatureUnit.h"

#include "features/AssemblyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/WideException.h"

WB_REGISTER_CLASS(TOModelLinkFeature);

namespace {
constexpr uint16_t kBlockVersion = 2;
}  // namespace

// Hit means something only when the answer is below kPickMissed. The distance is measured between
// the two points, so it does not depend on the length of Direction.
float ModelHitAlong(TSysModel* Model, const TVector3f& Origin, const TVector3f& Direction, TVector3f& Hit) {
  if (!Model || Model->Facets.Count == 0) return kPickMissed;
  TSysFacet* facet = nullptr;
  Model->Facets.GetSearchCube()->IntersectSegment(Origin, Direction, facet, Hit);
  return facet ? VectorLength3f(VectorSub3f(Hit, Origin)) : kPickMissed;
}

TOModelLinkFeature::~TOModelLinkFeature() {
  // Asks GetDestinationFeature rather than the raw pointer, so a node that has already left the
  // inputs is not removed again.
  if (TPModelFeature* node = GetDestinationFeature()) RemoveInputFeature(node);
}

TPModelFeature* TOModelLinkFeature::GetDestinationFeature() const {
  return FDestination && FShared.Inputs.IndexOf(FDestination) >= 0 ? FDestination : nullptr;
}

// The old link goes before the new one is tried, so a refused node leaves the feature with no link
// at all, not with its former one.
bool TOModelLinkFeature::SetDestinationFeature(TPModelFeature* node) {
  TPModelFeature* old = GetDestinationFeature();
  FDestination = nullptr;
  if (old) RemoveInputFeature(old);
  if (!node) return true;
  if (node->AddDependantFeature(this) == 0) return false;
  FDestination = node;
  return true;
}

TSysModel* TOModelLinkFeature::LinkedModel() const {
  TPModelFeature* node = GetDestinationFeature();
  return node ? node->GetModel() : nullptr;
}

TSysModel* TOModelLinkFeature::OutputMesh() const { return dynamic_cast<TSysModel*>(FOutputModel); }

void TOModelLinkFeature::RebuildOntoLinkedModel(TSysModel*& Destination,
                                                const std::function<void(TSysModel&)>& Register) {
  TOFeature::Rebuild();
  SetRebuildSucceeded(/*value=*/false);
  try {
    if (!BeginRebuild(3)) return;
    Destination = LinkedModel();
    TSysModel* output = OutputMesh();
    if (output && Destination)
      Register(*output);
    else
      SetRebuildSucceeded(/*value=*/false);
    EndRebuild(3);
  } catch (const EAbort&) {
    // Caught ahead of std::exception so that a cancel leaves without the "Register error:" prefix.
    throw;
  } catch (const std::exception& e) {
    throw WideException("Register error:" + ExceptionMessage(e));
  }
}

void TOModelLinkFeature::LinkFeature(TFeature* feature) {
  TOFeature::LinkFeature(feature);
  auto* node = dynamic_cast<TPModelFeature*>(feature);
  if (!node) return;
  SetDestinationFeature(node);
  if (IFeatureEditor* form = GetForm(); form && form->GetVisible()) form->FeatureFormShown();
}

void TOModelLinkFeature::UnlinkFeature(TFeature* feature) {
  TOFeature::UnlinkFeature(feature);
  if (feature && feature == FDestination) FDestination = nullptr;
}

// The pending index is used up by the first call, so a second call changes nothing. If the item at
// the index is no model node, the cast gives null and any present link is dropped.
void TOModelLinkFeature::ResolveReferences() {
  TOFeature::ResolveReferences();
  const int32_t index = FPendingIndex;
  FPendingIndex = 0;
  TAssemblyForm* document = GetAssemblyForm();
  if (!document || index == 0) return;
  SetDestinationFeature(dynamic_cast<TPModelFeature*>(document->GetFeatureByIndex(index)));
}

// Tree index 70000 cut to 16 bits would read as 4464, so it is answered as 0, the value for no
// link.
uint16_t TOModelLinkFeature::GetFeatureLink() const {
  TPModelFeature* node = GetDestinationFeature();
  TAssemblyForm* document = GetAssemblyForm();
  if (!node || !document) return 0;
  const int32_t index = document->GetFeatureIndex(node);
  // An index beyond 16 bits would name another item.
  return index > 0 && index <= 0xFFFF ? static_cast<uint16_t>(index) : 0;
}

// A value such as 5 is only remembered: until ResolveReferences runs, GetFeatureLink still answers
// from the present link.
void TOModelLinkFeature::SetFeatureLink(uint16_t value) {
  FPendingIndex = value;
  if (value == 0) SetDestinationFeature(nullptr);
}

void TOModelLinkFeature::SaveToStream(TStream& stream) {
  SavePropertyBlock(stream, kBlockVersion, [this](TStream& data) {
    TByteWriter w(data);
    w.WriteU16(GetFeatureLink());
    w.Flush();
  });
}

void TOModelLinkFeature::LoadFromStream(TStream& stream) {
  LoadPropertyBlock(stream, [this](uint16_t, TStream& data) {
    // With fewer than two bytes left, both the link and the pending index stay as they were.
    if (data.GetSize() - data.GetPosition() < 2) return;
    TByteReader r(data);
    SetFeatureLink(r.ReadU16());
  });
}
