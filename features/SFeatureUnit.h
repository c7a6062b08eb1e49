#pragma once
// The base of source feature objects: features that fill the model node
// below them.

#include "features/FeatureUnit.h"

class TSysModel;

class TSFeature : public TFeature {
  WB_CLASS(TSFeature, TFeature)
 public:
  explicit TSFeature(TAssemblyForm* document = nullptr) : TFeature(document) {}

  // The model of the model node that the source fills; set by the document.
  virtual void SetOutputModel(TSysModel* model) { FOutputModel = model; }
  TSysModel* GetOutputModel() const { return FOutputModel; }

 protected:
  TSysModel* FOutputModel = nullptr;
};
