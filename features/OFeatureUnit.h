#pragma once
// The base of operation feature objects: features that read the model node
// above them and write the one below.

#include "features/FeatureUnit.h"

class TSysModel;
class TSysModelAbstract;

class TOFeature : public TFeature {
  WB_CLASS(TOFeature, TFeature)
 public:
  explicit TOFeature(TAssemblyForm* document = nullptr) : TFeature(document) {}

  // Set by the document's model flow: the first operation after a model node
  // reads it; later ones before the next node get none and work in place.
  virtual void SetInputModel(TSysModel* model) { FInputModel = model; }
  virtual void SetOutputModel(TSysModelAbstract* model) { FOutputModel = model; }
  TSysModel* GetInputModel() const { return FInputModel; }
  TSysModelAbstract* GetOutputModel() const { return FOutputModel; }
  // Before its editor shows, the document sets the output back to a copy of
  // the input, so that the editor's preview is not applied twice. A feature
  // whose output holds data of its own keeps it here.
  virtual void ResetOutputForEditor();

 protected:
  TSysModel* FInputModel = nullptr;
  TSysModelAbstract* FOutputModel = nullptr;
};
