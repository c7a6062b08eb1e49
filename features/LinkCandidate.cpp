/*
 * Finds the feature an "Add" button would link: the document's own offer comes first, then the
 * tree selection. Both public functions differ only in whether the selected item must be a model
 * node.
 */
#include "features/LinkCandidate.h"

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"

namespace {

TObject* SelectedCandidate(TAssemblyForm* document, bool modelNodesOnly) {
  // A document that makes its own offer ends the search here, even when that offer is null.
  if (auto* source = dynamic_cast<ILinkCandidateSource*>(document)) return source->GetLinkCandidate();
  auto* assy = dynamic_cast<TAssyForm*>(document);
  if (!assy) return nullptr;
  TFeatureTreeItem* item = assy->FeatureTree.GetSelected();
  if (!item || (modelNodesOnly && !IsModelNodeKind(TAssyForm::KindOf(item)))) return nullptr;
  TObject* feature = item->GetData();
  // A node never links to itself.
  if (IFeatureEditor* editor = assy->GetActiveFeatureForm(); editor && editor->GetFeature() == feature) return nullptr;
  return feature;
}

}  // namespace

TObject* GetLinkCandidate(TAssemblyForm* document) { return SelectedCandidate(document, /*modelNodesOnly=*/true); }

TObject* GetFeatureLinkCandidate(TAssemblyForm* document) {
  return SelectedCandidate(document, /*modelNodesOnly=*/false);
}
