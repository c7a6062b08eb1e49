#pragma once
// The feature that a document offers to the editors' "Add" link buttons. A
// document that offers one implements the small interface below beside its
// document class; the program's document offers none, so there links are
// made by dropping tree items on the feature and "Add" links nothing.

#include "features/AssemblyFormUnit.h"

class ILinkCandidateSource {
 public:
  virtual ~ILinkCandidateSource() = default;
  // The feature "Add" would link; null for none.
  virtual TObject* GetLinkCandidate() = 0;
};

// Document's link candidate; null without a document or an offer.
inline TObject* GetLinkCandidate(TAssemblyForm* document) {
  auto* source = dynamic_cast<ILinkCandidateSource*>(document);
  return source ? source->GetLinkCandidate() : nullptr;
}
