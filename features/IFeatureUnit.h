#pragma once
// The base of inspection feature objects.

#include "features/FeatureUnit.h"

class TIFeature : public TFeature {
  WB_CLASS(TIFeature, TFeature)
 public:
  explicit TIFeature(TAssemblyForm* document = nullptr) : TFeature(document) {}

  // The family's own entry, so that descendants of the family can be told
  // apart by it; the editor is made and shown as for every feature object.
  IFeatureEditor* ShowForm() override;
};
