#pragma once
// The base of the registration features that work against a second model
// node of the tree (the cast a die is registered onto, the die merged into
// the cast, the reference of a point-pair registration). The node is linked
// by dropping its tree item on the feature; the link is also a dependency,
// so the feature rebuilds after the node. In a feature-tree file the link
// is the node's tree index, turned back into the node once the whole tree
// is read.

#include <cstdint>
#include <functional>

#include "features/OFeatureUnit.h"

class TPModelFeature;
class TSysModel;
struct TVector3f;

// The distance along a pick ray that stands for a model the ray missed.
inline constexpr float kPickMissed = 1e8f;
// Where the ray from Origin along Direction first meets Model (Hit) and its
// distance from Origin; kPickMissed for a miss or a model without facets.
// The editors of the linked features pick with it.
float ModelHitAlong(TSysModel* Model, const TVector3f& Origin, const TVector3f& Direction, TVector3f& Hit);

class TOModelLinkFeature : public TOFeature {
  WB_CLASS(TOModelLinkFeature, TOFeature)
 public:
  explicit TOModelLinkFeature(TAssemblyForm* document = nullptr) : TOFeature(document) {}
  ~TOModelLinkFeature() override;

  // A dropped model node replaces the link; a visible editor reloads.
  void LinkFeature(TFeature* feature) override;
  void UnlinkFeature(TFeature* feature) override;
  // The stored index becomes the model node at that tree index, else none.
  void ResolveReferences() override;

  // The linked node while it is still among the inputs.
  TPModelFeature* GetDestinationFeature() const;
  // Drops the old link and links Node (nil: none). False when the link
  // would close a cycle; nothing is linked then.
  bool SetDestinationFeature(TPModelFeature* node);
  // The linked node's model; nil without link.
  TSysModel* LinkedModel() const;
  TSysModel* OutputMesh() const;

  // The linked node's tree index; 0 without link or document, or for an
  // index that 16 bits cannot hold.
  uint16_t GetFeatureLink() const;
  // Keeps the raw index until ResolveReferences; 0 drops the link.
  void SetFeatureLink(uint16_t value);

  // The block after the inherited data: length, version 2, the published
  // properties, the link's tree index.
  void SaveToStream(TStream& stream) override;
  // Reads the same fields whatever the version and moves to the block end.
  void LoadFromStream(TStream& stream) override;

 protected:
  // The rebuild of a registration onto the linked model: Destination takes
  // the linked model afresh (a node unlinked since leaves no stale model
  // behind), then Register moves the output onto it; without output or link
  // the rebuild fails quietly. Errors other than a cancel come back as
  // "Register error:" with their text.
  void RebuildOntoLinkedModel(TSysModel*& Destination, const std::function<void(TSysModel&)>& Register);

 private:
  TPModelFeature* FDestination = nullptr;
  uint16_t FPendingIndex = 0;
};
