#pragma once
// The scale operation form: the feature that scales the model flowing
// through its place in the tree about a centre (the origin, the centre of
// mass taken when that type is chosen, or typed), reverses the orientation
// of its facets, or mirrors it in the plane z = 0.

#include <string>

#include "editing/OScaleOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QComboBox;
class TPBNumEdit;

class TOScaleFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOScaleFeatureForm, TOFeatureForm)

 public:
  explicit TOScaleFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOScaleFeatureForm() override;

  void Rebuild() override;
  // "Origin" and "Center of Mass" write their centre into the origin
  // edits; the other types leave them.
  void ComboBoxTypeChange();
  TScaleSettings Settings() const;
  TOScaleOperation& Operation() { return FOperation; }

  QComboBox* ComboBoxType = nullptr;
  TPBNumEdit* EditScaleFactor = nullptr;
  TPBNumEdit* EditOriginX = nullptr;
  TPBNumEdit* EditOriginY = nullptr;
  TPBNumEdit* EditOriginZ = nullptr;

 private:
  TOScaleOperation FOperation;
};

// Makes the form known to the document's factory and its record (kind
// afOScale) to the tree file.
void RegisterScaleForm();
