#pragma once
// The base of the source forms of the older design, which are the feature:
// a source fills the model of the model node below it. OK rebuilds and, when
// that succeeded, rebuilds the dependants; Apply rebuilds in place.

#include <functional>

#include "features/qt/FeatureFormUnit.h"

class TSysModel;

class TSFeatureForm : public TFeatureForm {
  Q_OBJECT
  WB_CLASS(TSFeatureForm, TFeatureForm)

 public:
  explicit TSFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);

  void AcceptForm() override { BtnOKClick(); }
  void CancelForm() override { BtnCancelClick(); }
  virtual void BtnOKClick();
  // A failed rebuild leaves the state rsRebuilding.
  virtual void BtnApplyClick();
  virtual void BtnCancelClick();

  QWidget* PanelAdvanced = nullptr;

  // The model the source fills, set by the concrete form from its model
  // node; not owned.
  TSysModel* FOutputModel = nullptr;
  bool FSavedRendererEnabled = false;
  // After OK; the workflows set it.
  std::function<void()> OnEditorClosed;
};
