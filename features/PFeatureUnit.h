#pragma once
// The base of part feature objects (the model node among them); they show no
// rebuild state in the tree.

#include "features/FeatureUnit.h"

class TPFeature : public TFeature {
  WB_CLASS(TPFeature, TFeature)
 public:
  explicit TPFeature(TAssemblyForm* document = nullptr) : TFeature(document) { SetShowState(/*value=*/false); }
};
