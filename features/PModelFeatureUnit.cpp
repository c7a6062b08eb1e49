#include "features/PModelFeatureUnit.h"

WB_REGISTER_CLASS(TPModelFeature);

TPModelFeature::TPModelFeature(TAssemblyForm* document) : TPFeature(document) {}

TPModelFeature::~TPModelFeature() = default;

void TPModelFeature::Rebuild() {
  TFeature::Rebuild();
  if (!BeginRebuild(2)) return;
  FModel->RenderInvalid = 1;
  SetRebuildSucceeded(true);
  EndRebuild(2);
}

TFeatureModelList* TPModelFeature::GetModelList() {
  if (!FModelList) FModelList = std::make_unique<TFeatureModelList>();
  FModelList->Clear();
  FModelList->Add(FModel.get());
  return FModelList.get();
}

float TPModelFeature::EstimateCost(int32_t elementCount, int32_t& resultCount) {
  resultCount = elementCount;
  return 1.0f;
}
