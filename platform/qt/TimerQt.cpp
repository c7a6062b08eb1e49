/*
 * Changed mirrors the timer's running state and interval onto a QTimer, whose timeouts call Fire.
 */
#include "platform/qt/TimerQt.h"

TQtTimer::TQtTimer() {
  QObject::connect(&FTimer, &QTimer::timeout, [this] { Fire(); });
  Changed();
}

void TQtTimer::Changed() {
  if (Running())
    FTimer.start(GetInterval());
  else
    FTimer.stop();
}

void InstallQtTimers() {
  SetTimerFactory([] { return std::make_unique<TQtTimer>(); });
}
