#pragma once
// The feature that a document offers to the editors' "Add" link buttons. A
// document may offer its own by implementing the small interface below
// beside its document class; the program's document offers the model node
// selected in its tree (dropping a tree item on the feature links it too).

#include "features/AssemblyFormUnit.h"

class ILinkCandidateSource {
 public:
  virtual ~ILinkCandidateSource() = default;
  // The feature "Add" would link; null for none.
  virtual TObject* GetLinkCandidate() = 0;
};

// Document's link candidate: its own offer if it makes one, else the model
// node selected in its tree. Null without a document, when nothing is
// selected, when the selected item is no model node, or when it holds the
// feature being edited.
TObject* GetLinkCandidate(TAssemblyForm* document);
// The same for an editor that links a feature of any kind (it checks the
// kind itself): the feature of the item selected in the tree, whatever its
// kind, unless the document makes its own offer.
TObject* GetFeatureLinkCandidate(TAssemblyForm* document);
