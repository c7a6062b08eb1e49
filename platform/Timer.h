#pragma once
// A repeating timer: OnTimer runs every Interval milliseconds while the timer
// is enabled, on the thread that runs the event loop. Documents and features
// hold timers made by CreateTimer, so that they run without a window: the
// program installs a maker of event-loop timers (InstallQtTimers), and
// without one (tests, batch runs) timers are manual ones, driven by hand.
//
// Main thread only. An OnTimer handler may stop or change its timer but must
// not free it.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Component.h"

class TTimer : public TObject {
 public:
  // Enabled, 1000 ms, no handler: a timer fires only once it has one.
  TTimer() = default;
  ~TTimer() override = default;
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  int32_t GetInterval() const { return FInterval; }
  // An interval of 0 or less keeps the timer from firing.
  void SetInterval(int32_t milliseconds);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool value);

  TNotifyEvent OnTimer;

 protected:
  // Interval or Enabled changed: the count of a running clock starts again.
  virtual void Changed() = 0;
  // Runs OnTimer with the timer as sender, when enabled with an interval.
  void Fire();
  bool Running() const { return FEnabled && FInterval > 0; }

 private:
  int32_t FInterval = 1000;
  bool FEnabled = true;
};

// A timer whose clock moves only when told.
class TManualTimer : public TTimer {
 public:
  // Moves the clock on by Milliseconds; fires once for each whole interval
  // passed while the timer runs.
  void Elapse(int32_t milliseconds);
  // As if one whole interval had passed.
  void Tick() { Elapse(GetInterval()); }
  // Milliseconds passed since the last firing or change.
  int64_t GetElapsed() const { return FElapsed; }

 protected:
  void Changed() override { FElapsed = 0; }

 private:
  int64_t FElapsed = 0;
};

using TTimerFactory = std::function<std::unique_ptr<TTimer>()>;

// A new timer from the installed maker, else a TManualTimer.
std::unique_ptr<TTimer> CreateTimer();
// Installs the maker (empty: manual timers again); answers the previous one.
TTimerFactory SetTimerFactory(TTimerFactory factory);
