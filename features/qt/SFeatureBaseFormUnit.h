#pragma once
// The editor base of source feature objects.

#include "features/qt/FeatureEditorFormUnit.h"

class TSFeatureBaseForm : public TFeatureEditorForm {
  Q_OBJECT
 public:
  using TFeatureEditorForm::TFeatureEditorForm;
};
