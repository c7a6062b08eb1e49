#pragma once
// The form that is the feature, with the document's view input forwarded to
// it and auto rebuild of its dependants. The source, operation and part form
// bases derive from it.

#include <cstdint>
#include <functional>

#include "features/qt/voBaseFeatureFormUnit.h"
#include "platform/MouseInput.h"

class TFeatureForm : public TvoBaseFeatureForm {
  Q_OBJECT
 public:
  using TvoBaseFeatureForm::TvoBaseFeatureForm;

  // With the setting AUTO REBUILD on, dependants of every kind that need it;
  // otherwise the dependant model nodes only.
  void RebuildDependants() override;
  // The view's mouse buttons, forwarded by the document: they fire the
  // form's events.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  // The view's mouse moves; whether the form used the move.
  virtual bool FreeMouseMove(TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) { return false; }

  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
};
