#pragma once
// The base of the source forms of the older design, which are the feature:
// a source fills the model of the model node below it. OK rebuilds and, when
// that succeeded, rebuilds the dependants; Apply rebuilds in place.

#include <functional>
#include <memory>

#include "features/qt/FeatureFormUnit.h"

class ISelectionHandlerBox;
class TSysModel;

class TSFeatureForm : public TFeatureForm {
  Q_OBJECT
  WB_CLASS(TSFeatureForm, TFeatureForm)

 public:
  explicit TSFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TSFeatureForm() override;

  // With a selection handler box: its input copy is dropped, it is bound to
  // the source's model and its list re-applied.
  void BeginRebuild(uint8_t mode) override;
  // View input goes to a shown selection handler box; moves are never taken
  // from the view's navigation.
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  void AcceptForm() override { BtnOKClick(); }
  void CancelForm() override { BtnCancelClick(); }
  // Rebuilds (once more when the selection handler's list changed since it
  // was applied), hides and, when the rebuild succeeded, rebuilds the
  // dependants.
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

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  // The handler bound to Input (kept by the form) and the source's model,
  // its list re-applied.
  void BindSelectionHandler(ISelectionHandlerBox& handler, std::unique_ptr<TSysModel> input);

  // The selection handler's input while the form shows: a copy of the
  // source's model as it was shown.
  std::unique_ptr<TSysModel> FSelectionInput;
};
