#pragma once
// The editor base of the inspection feature objects: OK, Cancel and Apply
// below the editor's own controls. These features produce no model, so
// Apply does not count a change of the tree; a background rebuild, when a
// descendant's feature asks for one, locks the editor and the document as
// the operation editors do.

#include "features/qt/OFeatureBaseFormUnit.h"

class TIFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TIFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

 protected:
  // After a group folded or unfolded: the form as high as its groups and
  // the buttons below them, once the layouts have taken the new heights.
  void FitToGroups();
};
