#pragma once
// The auto-carve feature object ("Auto Carve"): the carving parameters of
// the auto carving form as published properties, beside a link to the
// component placement whose components the shell is carved around. Its
// rebuild hands the input model on unchanged; the parameters are kept for
// the trees that store them and for the upgrade of older trees.
//
// Tree record: u16 block length (patched), u16 version 1, the published
// properties.

#include <cstdint>
#include <memory>
#include <numbers>
#include <string>

#include "features/OFeatureUnit.h"

class TOPlaceComponentsFeature;
class TSysModelCoreListOwner;

class TOAutoCarvingFeature : public TOFeature {
  WB_CLASS(TOAutoCarvingFeature, TOFeature)
 public:
  static constexpr uint16_t kRecordVersion = 1;

  explicit TOAutoCarvingFeature(TAssemblyForm* document = nullptr);
  ~TOAutoCarvingFeature() override;

  // The parameters back to their defaults, the model list emptied.
  void Initialize(TAssemblyForm* document);
  void GetTypeName(std::string& name) override { name = "Auto Carve"; }
  // The output becomes a copy of the input; the carving components are made
  // and freed without running. A WideException marks the rebuild as failed
  // and copies the input again; other failures pass on.
  void Rebuild() override;
  void SaveToStream(TStream& stream) override;
  // Moves to the block's start plus its length (no farther than the
  // data's end).
  void LoadFromStream(TStream& stream) override;
  // Only a place-components feature is taken: this feature becomes its
  // dependant (refused when that closes a cycle, and then not linked).
  void LinkFeature(TFeature* feature) override;
  void UnlinkFeature(TFeature* feature) override;
  // The stored index turned into the placement feature; an index of
  // another class clears the link.
  void ResolveReferences() override;
  // The dependant link to the placement feature is removed and the link
  // cleared.
  void UnlinkPlaceComponents();

  TOPlaceComponentsFeature* GetPlaceComponents() const { return FPlaceComponents; }
  TSysModelCoreListOwner& Models() const { return *FModels; }

  // The document's index of the linked feature (0 without link or
  // document); writing keeps the index for ResolveReferences (0 clears).
  uint16_t GetFeatureLinkPlaceComponents() const;
  void SetFeatureLinkPlaceComponents(uint16_t value);

  float Radius = 0.0f;
  float MaxFacetAngle = static_cast<float>(std::numbers::pi / 2);
  bool AutoRadius = true;
  float AutoRadiusFactor = 3.0f;
  float AmplitudeFactor = 1.1f;
  bool CutFacets = false;
  bool Iterate = true;
  int32_t Method = 0;
  bool RefineMesh = false;

  static void DeclareProperties(TPropertyTable<TOAutoCarvingFeature>& p) {
    WB_FIELD(Radius);
    WB_FIELD(MaxFacetAngle);
    WB_FIELD(AutoRadius);
    WB_FIELD(AutoRadiusFactor);
    WB_FIELD(AmplitudeFactor);
    WB_FIELD(CutFacets);
    WB_FIELD(Iterate);
    WB_FIELD(Method);
    WB_FIELD(RefineMesh);
    WB_PROPERTY(FeatureLinkPlaceComponents);
  }

 private:
  std::unique_ptr<TSysModelCoreListOwner> FModels;
  TOPlaceComponentsFeature* FPlaceComponents = nullptr;
  uint16_t FPendingPlaceComponents = 0;
};

// Makes the class known to the document's factory.
void RegisterAutoCarvingFeature();
