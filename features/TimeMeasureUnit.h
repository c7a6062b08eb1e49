#pragma once
// How long a user works on a document: the total time since it was opened,
// the passive time (pauses between two redraws longer than the idle
// threshold), the active rest, and named timers for the steps of a workflow.
// Durations come from a monotonic clock, so changes of the system time do
// not disturb them; the report shows hours past 24 as they are.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ObjectRoot.h"
#include "platform/StringList.h"

// The two clocks of a measurement; tests give fixed ones.
struct TTimeMeasureClock {
  // Monotonic seconds.
  std::function<double()> Seconds;
  // The date and time of day that the report shows.
  std::function<std::chrono::system_clock::time_point()> WallTime;

  static TTimeMeasureClock System();
};

class TTimeMeasureTimer : public TObject {
 public:
  double Start = 0;  // clock seconds of the last start
  std::string Name;
  double Total = 0;  // seconds
  // Completed runs.
  int32_t Count = 0;
  bool Running = false;
};

class TTimeMeasure : public TObject {
 public:
  explicit TTimeMeasure(TTimeMeasureClock clock = TTimeMeasureClock::System());

  // Empties the report and frees every timer.
  void Clear();
  // Clear, and the measurement starts now.
  void Start();
  // Called at every redraw of the document's view: a pause longer than the
  // threshold since the last one counts as passive time.
  void Touch();
  // Stops the running timers and starts the timer of that name (a new one
  // the first time).
  void StartTimer(const std::string& name);
  // Stops the running timers and takes the total time.
  void Stop();
  // Builds the report and saves its lines to FileName, unless a file of that
  // name exists that is not a report; answers whether it was written.
  bool SaveReport(const std::string& fileName);
  // Builds the report into Report.
  void BuildReport();
  // "HH mm ss" of a duration; hours go past 24.
  static std::string FormatDuration(double seconds);

  int32_t IdleThreshold = 60;  // seconds
  double LastActivity = 0;
  double PassiveTime = 0;
  TStringList Report;
  std::vector<std::unique_ptr<TTimeMeasureTimer>> Timers;
  std::string StepLog;
  double StartTime = 0;
  double TotalTime = 0;

 private:
  void StopAllTimers(double now);

  TTimeMeasureClock clock_;
};
