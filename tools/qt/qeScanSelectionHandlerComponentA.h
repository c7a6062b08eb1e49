#pragma once
// The selection handler box with a Finish button that hands control back to
// its owner: the scan form lets the operator cut parts away from a fresh
// scan with it before the scan is processed further.

#include <functional>

#include "tools/qt/voSelectionHandlerComponentA.h"

class QObject;

// Called with the Finish button as the sender.
using TScanSelectionFinishCallbackMethod = std::function<void(QObject* sender)>;

class TqeScanSelectionHandlerComponentA : public TvoSelectionHandlerComponentA {
  Q_OBJECT
  WB_CLASS(TqeScanSelectionHandlerComponentA, TvoSelectionHandlerComponentA)

 public:
  explicit TqeScanSelectionHandlerComponentA(QWidget* parent = nullptr);

  // The inherited layout with Finish left of Apply and Clear.
  void ArrangeControls() override;
  void ClearClick() override;
  // Nothing while no callback is set.
  void FinishClick();

  TScanSelectionFinishCallbackMethod ScanSelectionFinishCallback;
  QPushButton* BtnFinish = nullptr;

 protected:
  TSelectionHandlerLayout Layout() const override;
};
