/*
 * Extends the selection box by one button: the base places its own widgets, then this class places
 * the button from the same computed layout, and a click goes out through a callback.
 */
#include "tools/qt/qeScanSelectionHandlerComponentA.h"

#include <QPushButton>

#include "features/qt/FeatureWindowsQt.h"

WB_REGISTER_CLASS(TqeScanSelectionHandlerComponentA);

TqeScanSelectionHandlerComponentA::TqeScanSelectionHandlerComponentA(QWidget* parent)
    : TvoSelectionHandlerComponentA(parent) {
  BtnFinish = NewButton(this, "BtnFinish", "&Finish", "!Mordana_ScanSelectionHandler_BtnFinish");
  BtnFinish->resize(41, 24);
  connect(BtnFinish, &QPushButton::clicked, this, [this] { FinishClick(); });
  // Virtual calls in the base constructor stay in the base, so that pass left no room for the
  // button; arranging again applies the layout that has it.
  ArrangeControls();
}

TSelectionHandlerLayout TqeScanSelectionHandlerComponentA::Layout() const {
  return ArrangeSelectionHandler(width(), height(), GetShowEffectBox(), GetShowLength(), /*withFinish=*/true);
}

void TqeScanSelectionHandlerComponentA::ArrangeControls() {
  TvoSelectionHandlerComponentA::ArrangeControls();
  // The base constructor arranges the box before the button exists.
  if (!BtnFinish) return;
  const TSelectionHandlerLayout l = Layout();
  if (l.Snapped) return;
  Place(BtnFinish, l.Finish);
}

void TqeScanSelectionHandlerComponentA::ClearClick() { TvoSelectionHandlerComponentA::ClearClick(); }

void TqeScanSelectionHandlerComponentA::FinishClick() {
  if (ScanSelectionFinishCallback) ScanSelectionFinishCallback(BtnFinish);
}
