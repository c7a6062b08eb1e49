#pragma once
// Stopping an operation that runs on the user interface thread. While the
// operation reports progress, the events that wait are handled at intervals
// so that the windows repaint: the views show the picture they drew last
// (never the half-built model), the progress bar moves, and of the user's
// input only what goes to the form's Cancel button gets through; the rest
// waits and is handed on in order once the operation is over (input to a
// disabled window is dropped, as the window would drop it). A report of
// progress past the range's start after Cancel was pressed raises the silent
// abort, which the operation's components turn into a failed result.

#include <chrono>
#include <cstdint>

#include <QPointer>

#include "platform/Gauge.h"

class QWidget;

class TCancellableGauge : public TGauge {
 public:
  // How often at most the waiting events are handled.
  static constexpr std::chrono::milliseconds kEventInterval{50};

  // Real (may be nil) shows the values; CancelButton is the one control
  // that takes input meanwhile. Neither is owned.
  TCancellableGauge(TGauge* real, QWidget* cancelButton);
  ~TCancellableGauge() override;
  TCancellableGauge(const TCancellableGauge&) = delete;
  TCancellableGauge& operator=(const TCancellableGauge&) = delete;

  void SetMinValue(int32_t value) override;
  void SetMaxValue(int32_t value) override;
  void SetProgress(int32_t value) override;
  void SetVisible(bool value) override;

  void RequestCancel() { FCancelRequested = true; }
  bool CancelRequested() const { return FCancelRequested; }
  // How often the waiting events were handled.
  int32_t EventTurns() const { return FEventTurns; }

 private:
  TGauge* FReal;
  QPointer<QWidget> FCancelButton;
  std::chrono::steady_clock::time_point FLastTurn;
  int32_t FEventTurns = 0;
  bool FCancelRequested = false;
};

// Handles the events that wait, user input reaching only Target (and the
// controls on it) while the rest waits, timers held back until the
// operation is over; the views keep their last picture meanwhile.
void ProcessEventsDuringOperation(QWidget* target);
// While it lives, the user's input to Form (but to the control that the
// operation's turns let through) is dropped as if Form were disabled: Form
// stays enabled so that its Cancel can be pressed.
class TOperationFormLock {
 public:
  explicit TOperationFormLock(QWidget* form);
  ~TOperationFormLock();
  TOperationFormLock(const TOperationFormLock&) = delete;
  TOperationFormLock& operator=(const TOperationFormLock&) = delete;

 private:
  QPointer<QWidget> FForm;
};
// Whether an operation that Cancel can stop is running: its own gauge then
// handles the events, so that the click on its Cancel is not dropped.
bool CancellableOperationRunning();
