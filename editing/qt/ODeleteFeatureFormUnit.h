#pragma once
// The delete operation form: the feature that deletes the selected facets of
// the model flowing through its place in the tree (or, of a point cloud, the
// selected points) and the selected control points of its splines. While
// the form shows, the user's selection on the output is what goes.

#include <string>

#include "features/qt/OFeatureFormUnit.h"

class TODeleteFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TODeleteFeatureForm, TOFeatureForm)

 public:
  explicit TODeleteFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TODeleteFeatureForm() override;

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;

 protected:
  void FormShow() override;
};

// Makes the form known to the document's factory and its record (kind
// afODelete) to the tree file.
void RegisterDeleteForm();
