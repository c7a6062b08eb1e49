#pragma once
// The base of the part and presentation forms of the older design: the
// common frame without a rebuild state in the tree. Concrete part forms give
// OK and Apply their meaning; Cancel hides the form.

#include "features/qt/FeatureFormUnit.h"

class TPFeatureForm : public TFeatureForm {
  Q_OBJECT
  WB_CLASS(TPFeatureForm, TFeatureForm)

 public:
  explicit TPFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);

  void AcceptForm() override;
  void CancelForm() override;

  QWidget* PanelAdvanced = nullptr;

 private:
  bool FCancelling = false;
};
