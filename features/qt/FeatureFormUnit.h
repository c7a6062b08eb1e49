#pragma once
// The form that is the feature, with the document's view input forwarded to
// it and auto rebuild of its dependants. The source, operation and part form
// bases derive from it.

#include <cstdint>
#include <functional>

#include "features/qt/voBaseFeatureFormUnit.h"
#include "platform/MouseInput.h"

class ISelectionHandlerBox;
class QPushButton;
class QTabWidget;

class TFeatureForm : public TvoBaseFeatureForm {
  Q_OBJECT
  WB_CLASS(TFeatureForm, TvoBaseFeatureForm)

 public:
  using TvoBaseFeatureForm::TvoBaseFeatureForm;

  // With the setting AUTO REBUILD on, dependants of every kind that need it;
  // otherwise the dependant model nodes only.
  void RebuildDependants() override;
  // Whether one of the item's inputs waits in rsNeedsRebuild: the form then
  // leaves its rebuild for later, when that input has been rebuilt.
  bool AnInputNeedsRebuild() const;
  // The view's mouse buttons, forwarded by the document: they fire the
  // form's events.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  // The user level changed while the form is open: a form with controls
  // for the administrator alone updates them. Nothing in the base.
  virtual void UpdateForUserLevel(int32_t /*userLevel*/) {}
  // Shows or hides the form's panel of the two-ear (or the milling)
  // edition; nothing for a form without one.
  virtual void ShowEditionPanel(bool /*show*/) {}
  // The view's mouse moves; whether the form used the move.
  virtual bool FreeMouseMove(TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) { return false; }
  // The document hands a form that is the feature its view input through
  // the three above.
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) final { return FreeMouseMove(shift, x, y); }
  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) final {
    MouseDown(button, shift, x, y);
  }
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) final { MouseUp(button, shift, x, y); }

  // The first selection handler box among the form's components; null for
  // a form without one.
  ISelectionHandlerBox* SelectionHandler();

  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;

  // The frame that the source, operation and part forms share (made by
  // BuildFormFrame): the tab control TC1 with the settings panel and a
  // second panel, above OK, Cancel and Apply.
  QTabWidget* TC1 = nullptr;
  QWidget* PanelSettings = nullptr;
  QPushButton* BtnOK = nullptr;
  QPushButton* BtnCancel = nullptr;
  QPushButton* BtnApply = nullptr;

 protected:
  // While a selection handler box shows its marks the document's cached
  // model rendering is off (it would not show them change); Saved keeps the
  // setting it had.
  void SuspendCachedRendering(bool& saved);
  void RestoreCachedRendering(bool saved);
  // The main window's selection toolbar; nothing without one.
  void SetSelectionToolbarVisible(bool visible);

  struct TFormFrameTexts {
    const char* Caption;
    const char* SecondPanel;
    const char* SecondTab;
    // The buttons' keywords are KeyPrefix + "_BtnOK" and so on.
    const char* KeyPrefix;
    const char* OK;
    const char* Cancel;
  };
  // Answers the second panel.
  QWidget* BuildFormFrame(const TFormFrameTexts& texts);
};
