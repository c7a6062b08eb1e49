#pragma once
// The editor base of part feature objects (the model node's editor among
// them). Its Cancel also rebuilds, so the part shows its own values again.

#include "features/qt/FeatureEditorFormUnit.h"

class TPFeatureBaseForm : public TFeatureEditorForm {
  Q_OBJECT
 public:
  using TFeatureEditorForm::TFeatureEditorForm;

 protected:
  void RevertFeature() override;
};
