#pragma once
// The windowed program's runner of background work: while the work's thread
// runs, the event loop keeps the windows painted, and after a moment a
// progress window with a Cancel button shows, modal to the program's other
// windows, so that nothing else starts meanwhile. The work's thread has
// ended when Run returns.

#include "platform/BackgroundWork.h"

class TQtBackgroundRunner : public IBackgroundRunner {
 public:
  void Run(TBackgroundWork& state, const std::function<void()>& work) override;
};

// Installs the runner for the lifetime of the guard.
class TScopedQtBackgroundRunner {
 public:
  TScopedQtBackgroundRunner() : previous_(SetBackgroundRunner(&runner_)) {}
  ~TScopedQtBackgroundRunner() { SetBackgroundRunner(previous_); }
  TScopedQtBackgroundRunner(const TScopedQtBackgroundRunner&) = delete;
  TScopedQtBackgroundRunner& operator=(const TScopedQtBackgroundRunner&) = delete;

 private:
  TQtBackgroundRunner runner_;
  IBackgroundRunner* previous_;
};
