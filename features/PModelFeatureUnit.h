#pragma once
// The model node as a feature object: it owns the mesh model that the source
// above it fills and that the operations around it read and write. It
// computes nothing itself; its rebuild shows the model as it was left.

#include <memory>
#include <string>

#include "features/PFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"

class TPModelFeature : public TPFeature {
  WB_CLASS(TPModelFeature, TPFeature)
 public:
  explicit TPModelFeature(TAssemblyForm* document = nullptr);
  ~TPModelFeature() override;

  TSysModel* GetModel() const { return FModel.get(); }
  // Marks the model's render data stale and ends as built.
  void Rebuild() override;
  // A list holding only the node's model.
  TFeatureModelList* GetModelList() override;
  void GetTypeName(std::string& name) override { name = "Model"; }
  float EstimateCost(int32_t elementCount, int32_t& resultCount) override;

  bool ShowAsWireframe = false;

 private:
  std::unique_ptr<TSysModel> FModel = std::make_unique<TSysModel>();
  std::unique_ptr<TFeatureModelList> FModelList;
};
