#include "features/qt/FeatureFormUnit.h"

#include <vector>

#include "features/FeatureTree.h"

void TFeatureForm::RebuildDependants() {
  if (!FAssemblyForm || !FAssemblyForm->GetAutoRebuild()) {
    TvoBaseFeatureForm::RebuildDependants();
    return;
  }
  std::vector<TFeatureTreeItem*> items;
  for (TObject* entry : FShared.Dependants)
    if (auto* item = dynamic_cast<TFeatureTreeItem*>(entry)) items.push_back(item);
  for (TFeatureTreeItem* item : items) {
    IFeatureInterface* dependant = GetItemFeatureInterface(item);
    if (dependant && dependant->GetState() == rsNeedsRebuild) FAssemblyForm->RebuildItem(item);
  }
}

void TFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseDown) OnMouseDown(AsObject(), button, shift, x, y);
}

void TFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseUp) OnMouseUp(AsObject(), button, shift, x, y);
}
