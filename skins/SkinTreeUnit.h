#pragma once
// How the skins find their way in a document's tree: an item's feature told
// by its class's registered name (the class or a descendant of it, so that
// a rule holds for whichever kinds this build has), a feature's item, and
// the model node that feeds an item.

#include <string_view>

class TAssemblyForm;
class TFeatureTreeItem;
class TObject;

// True when Object's class is the registered class ClassName or descends
// from it; false for null and for a name no class of this build carries.
bool IsOfClass(const TObject* object, std::string_view className);
// The tree item of a feature (object or form); null for null or a feature
// without one.
TFeatureTreeItem* ItemOfFeature(const TObject* feature);
// The document of an item's feature; null when it has none.
TAssemblyForm* DocumentOfItem(const TFeatureTreeItem* item);
// The nearest model node (afPModel or afPModelFeature) at or before Item in
// tree order; null when there is none.
TFeatureTreeItem* NearestModelNodeAbove(TFeatureTreeItem* item);
