#include "platform/Timer.h"

#include <utility>

namespace {

TTimerFactory& Factory() {
  static TTimerFactory factory;
  return factory;
}

}  // namespace

void TTimer::SetInterval(int32_t milliseconds) {
  if (milliseconds == FInterval) return;
  FInterval = milliseconds;
  Changed();
}

void TTimer::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  Changed();
}

void TTimer::Fire() {
  if (Running() && OnTimer) OnTimer(this);
}

void TManualTimer::Elapse(int32_t milliseconds) {
  if (!Running() || milliseconds <= 0) return;
  FElapsed += milliseconds;
  while (Running() && FElapsed >= GetInterval()) {
    FElapsed -= GetInterval();
    const int32_t interval = GetInterval();
    Fire();
    // A handler that changed the timer started its count again.
    if (!Running() || GetInterval() != interval) break;
  }
}

std::unique_ptr<TTimer> CreateTimer() {
  if (Factory()) return Factory()();
  return std::make_unique<TManualTimer>();
}

TTimerFactory SetTimerFactory(TTimerFactory factory) {
  std::swap(Factory(), factory);
  return factory;
}
