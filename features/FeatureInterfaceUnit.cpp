#include "features/FeatureInterfaceUnit.h"

#include "features/FeatureTree.h"

WB_REGISTER_CLASS(TFeatureFormState);

void TFeatureFormState::DeclareProperties(TPropertyTable<TFeatureFormState>& p) {
  WB_FIELD(AssyFeature);
  WB_FIELD(FeatureVisible);
  WB_ANSI_FIELD(Name);
  WB_FIELD(Expanded);
}

IFeatureInterface* GetFeatureInterface(TObject* obj) { return dynamic_cast<IFeatureInterface*>(obj); }

IFeatureInterface* GetItemFeatureInterface(const TFeatureTreeItem* item) {
  return item ? GetFeatureInterface(item->GetData()) : nullptr;
}
