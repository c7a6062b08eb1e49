/*
 * Finds the way between features, their tree items and their document through the feature
 * interface, answering null or false where a link is missing.
 */
#include "skins/SkinTreeUnit.h"

#include "features/AssemblyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "platform/Reflection.h"

bool IsOfClass(const TObject* object, std::string_view className) {
  if (!object) return false;
  const TClassInfo* info = FindClassInfo(className);
  return info && object->InheritsFrom(*info);
}

TFeatureTreeItem* ItemOfFeature(const TObject* feature) {
  // The lookup takes a non-const object; only GetTreeItem is called on the result.
  IFeatureInterface* f = GetFeatureInterface(const_cast<TObject*>(feature));
  return f ? f->GetTreeItem() : nullptr;
}

TAssemblyForm* DocumentOfItem(const TFeatureTreeItem* item) {
  IFeatureInterface* f = item ? GetFeatureInterface(item->GetData()) : nullptr;
  return f ? f->GetAssemblyForm() : nullptr;
}

TFeatureTreeItem* NearestModelNodeAbove(TFeatureTreeItem* item) {
  // The item itself is tested first, so a model node answers with itself.
  for (TFeatureTreeItem* at = item; at; at = at->GetPrev())
    if (IsModelNodeKind(static_cast<TAssyFeature>(at->GetImageIndex()))) return at;
  return nullptr;
}
