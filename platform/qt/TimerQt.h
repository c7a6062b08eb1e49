#pragma once
// Timers of the program's event loop: each one a QTimer that fires the
// timer's handler.

#include <QTimer>

#include "platform/Timer.h"

class TQtTimer : public TTimer {
 public:
  TQtTimer();

 protected:
  void Changed() override;

 private:
  QTimer FTimer;
};

// Makes CreateTimer answer event-loop timers from now on; the program calls
// it once at start-up, before its first document.
void InstallQtTimers();
