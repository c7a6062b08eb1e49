#include "inspection/qt/InspectionFormRecordUnit.h"

#include <algorithm>
#include <utility>

#include "features/FeatureTree.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "inspection/qt/IFeatureFormUnit.h"

namespace {

constexpr const char* kModelLink = "IFacetModelFeatureForm_SAVELINK";
constexpr uint16_t kInspectionRecordVersion = 1;

}  // namespace

TTreeFileKindHandler InspectionFormRecord(TAssyFeature kind, std::vector<TInspectionRecordLink> ownLinks) {
  auto resolve = [ownLinks = std::move(ownLinks)](TFeatureTreeItem& item, const TTreeFileReadContext& context,
                                                  const TParkedLinks& links) {
    auto* form = dynamic_cast<TIFeatureForm*>(item.GetData());
    if (!form) return;
    // The model node: what the file says, nothing else.
    form->LinkModelNode(nullptr);
    for (const auto& [name, reference] : links)
      if (name == kModelLink) form->LinkModelNode(context.ItemAt(reference));
    for (const auto& [name, reference] : links) {
      auto own = std::find_if(ownLinks.begin(), ownLinks.end(),
                              [&name = name](const TInspectionRecordLink& link) { return link.Name == name; });
      if (own == ownLinks.end()) continue;
      if (own->Clear) own->Clear(*form);
      if (TFeatureTreeItem* target = context.ItemAt(reference)) form->AddFeatureLink(target);
    }
  };
  return ComponentStateRecord(kind, kInspectionRecordVersion, std::move(resolve));
}
