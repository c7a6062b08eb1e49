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

void RebuildItemsInTurn(const std::vector<TFeatureTreeItem*>& items,
                        const std::function<void(TFeatureTreeItem* item)>& rebuild) {
  bool failed = false;
  std::string first;
  for (TFeatureTreeItem* item : items) {
    try {
      rebuild(item);
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      if (!failed) first = ExceptionMessage(e);
      failed = true;
    }
  }
  if (failed) throw EDependantRebuild(first);
}
