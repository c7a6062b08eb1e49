#pragma once
// The base of inspection feature objects.

#include "features/FeatureUnit.h"

class TIFeature : public TFeature {
  WB_CLASS(TIFeature, TFeature)
 public:
  explicit TIFeature(TAssemblyForm* document = nullptr) : TFeature(document) {}
};
