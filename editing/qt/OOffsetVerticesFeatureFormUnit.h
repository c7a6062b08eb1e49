#pragma once
// The offset-vertices operation form: the model that flows through its place
// in the tree is replaced by the vertices of its input moved along their
// normals by a distance, with no facets.

#include "features/qt/OFeatureFormUnit.h"

class QComboBox;
class TPBNumEdit;

class TOOffsetVerticesFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOOffsetVerticesFeatureForm, TOFeatureForm)

 public:
  explicit TOOffsetVerticesFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                       QWidget* window = nullptr);
  ~TOOffsetVerticesFeatureForm() override;

  void Rebuild() override;

  // One item, "Inside", none chosen; the offset's direction is the
  // component's, so the rebuild does not read it.
  QComboBox* ComboBoxType = nullptr;
  TPBNumEdit* EditOffsetDistance = nullptr;
};

// Makes the form known to the document's factory and its record (kind
// afOOffsetVe) to the tree file.
void RegisterOffsetVerticesForm();
