#pragma once
// The Boolean feature combines the model flowing through its place in the
// tree with the model of a linked node (the work shape): union, difference
// or intersection along the curves where their facets cross. Copies of both
// may be repaired first, the result always is, and closed models can be
// required.

#include <cstdint>
#include <memory>
#include <string>

#include "features/OModelLinkFeatureUnit.h"

class TpuCavityComponentB;

class TOBooleanFeature : public TOModelLinkFeature {
  WB_CLASS(TOBooleanFeature, TOModelLinkFeature)
 public:
  explicit TOBooleanFeature(TAssemblyForm* document = nullptr);
  ~TOBooleanFeature() override;

  // Failures raise "Boolean error:" + the message. Without output or work
  // shape, or with Watertight and an open model, the rebuild fails and the
  // output keeps what it had.
  void Rebuild() override;
  std::string FormClass() const override { return "TOBooleanFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Boolean"; }

  // Version 1: the property block, the link's tree index among the
  // properties. A record without a block (as older trees have) keeps the
  // defaults and no link.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  // The repairs both inputs (with CleanUp) and every result go through, in
  // this order: repeated corners, non-manifold sides, orientation,
  // non-manifold fans, short sides (0.0015), slivers (0.001), hanging
  // boundary sides. The vertex-facet links are freed afterwards.
  static void CleanUpModel(TSysModel& model);

  TPModelFeature* WorkShape() const { return GetDestinationFeature(); }
  TpuCavityComponentB& CavityComponent() const { return *FCavityComponent; }

  // 0 union, 1 difference, 2 intersection; any other value keeps the
  // component's method of the last run.
  int32_t ComboBoxIndex = 0;
  bool CleanUp = true;
  bool Watertight = false;
  static void DeclareProperties(TPropertyTable<TOBooleanFeature>& p);

 private:
  std::unique_ptr<TpuCavityComponentB> FCavityComponent;
};

void RegisterBooleanFeature();
