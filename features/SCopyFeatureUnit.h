#pragma once
// The copy source as a feature object: its model node receives a copy of the
// model of a linked model node. The link is also a dependency, so the copy
// rebuilds after the node it copies.

#include <cstdint>
#include <string>

#include "features/SFeatureUnit.h"

class TSCopyBaseFeature : public TSFeature {
  WB_CLASS(TSCopyBaseFeature, TSFeature)
 public:
  explicit TSCopyBaseFeature(TAssemblyForm* document = nullptr) : TSFeature(document) {}
  // Leaves the linked node's dependants.
  ~TSCopyBaseFeature() override;

  bool QueryFlag() override { return false; }
  // Copies the linked node's model when that is built; empties the output
  // model otherwise.
  void Rebuild() override;
  void SaveToStream(TStream& stream) override { SaveProperties(stream); }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }
  void GetTypeName(std::string& name) override { name = "Copy"; }

  // The link while the linked feature is still among the inputs: the
  // document may drop links wholesale (when it clears them all).
  TFeature* GetLinkedFeature() const;
  // The linked feature's tree index as the tree file counts it; 0 without
  // link or document. An index beyond 16 bits is stored as 0 with a warning,
  // since it would name another item.
  uint16_t GetFeatureLinkCopyModel() const;
  // Non-zero: kept until ResolveReferences; 0 clears the link.
  void SetFeatureLinkCopyModel(uint16_t value);

  static void DeclareProperties(TPropertyTable<TSCopyBaseFeature>& p);

 protected:
  TFeature* FLinkedFeature = nullptr;
  uint16_t FPendingIndex = 0;
};

class TSCopyFeature : public TSCopyBaseFeature {
  WB_CLASS(TSCopyFeature, TSCopyBaseFeature)
 public:
  explicit TSCopyFeature(TAssemblyForm* document = nullptr);

  void UnlinkFeature(TFeature* feature) override;
  void ResolveReferences() override;
  std::string FormClass() const override { return "TSCopyFeatureBaseForm"; }

  // Links the first model node of the document's current source: of the
  // whole branch from its start, or of the visible features from the end.
  virtual void SelectModel(bool wholeBranch);
  // Drops the current link; links Feature unless that would close a cycle,
  // which is refused with a message.
  virtual void SetLinkedFeature(TFeature* feature);
  // The linked node's item text, or "None".
  std::string LinkedName();
};
