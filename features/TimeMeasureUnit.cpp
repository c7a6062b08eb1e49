#include "features/TimeMeasureUnit.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/DateText.h"
#include "platform/FormatText.h"
#include "platform/Rounding.h"

namespace {

const char* const kSeparator = "-------------------------------------------------------";
const char* const kReportTitle = "Quorin time measure report";

// A file that a report may replace: none yet, or one whose first line is a
// report's title. Anything else (a model exported under the same name) stays.
bool MayReplace(const std::string& fileName) {
  std::error_code error;
  if (!std::filesystem::exists(fileName, error)) return true;
  std::ifstream in(fileName, std::ios::binary);
  std::string first;
  if (!in || !std::getline(in, first)) return false;
  while (!first.empty() && (first.back() == '\r' || first.back() == ' ')) first.pop_back();
  const size_t start = first.find_first_not_of(' ');
  return start != std::string::npos && first.compare(start, std::string::npos, kReportTitle) == 0;
}

// The time of day as the report's long time format "HH mm ss" shows it.
std::string TimeOfDayText(std::chrono::system_clock::time_point time) {
  std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&t, &local);
  return Format("%.2d %.2d %.2d", {local.tm_hour, local.tm_min, local.tm_sec});
}

}  // namespace

TTimeMeasureClock TTimeMeasureClock::System() {
  return {[] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); },
          [] { return std::chrono::system_clock::now(); }};
}

TTimeMeasure::TTimeMeasure(TTimeMeasureClock clock) : clock_(std::move(clock)) {}

void TTimeMeasure::Clear() {
  Report.Clear();
  Timers.clear();
}

void TTimeMeasure::Start() {
  Clear();
  StartTime = LastActivity = clock_.Seconds();
  PassiveTime = 0;
  StepLog.clear();
}

void TTimeMeasure::Touch() {
  double now = clock_.Seconds();
  double gap = now - LastActivity;
  if (gap > IdleThreshold) {
    PassiveTime += gap;
    // The pause comes out of a running step now, since the step's whole run
    // is added when it stops; a total too small to absorb it stays.
    for (auto& timer : Timers)
      if (timer->Running && timer->Total > gap) timer->Total -= gap;
  }
  LastActivity = now;
}

void TTimeMeasure::StopAllTimers(double now) {
  for (auto& timer : Timers) {
    if (!timer->Running) continue;
    timer->Total += now - timer->Start;
    ++timer->Count;
    timer->Running = false;
  }
}

void TTimeMeasure::StartTimer(const std::string& name) {
  double now = clock_.Seconds();
  StopAllTimers(now);
  StepLog += "**" + name + "**";
  TTimeMeasureTimer* timer = nullptr;
  for (auto it = Timers.rbegin(); it != Timers.rend() && !timer; ++it)
    if ((*it)->Name == name) timer = it->get();
  if (!timer) {
    Timers.push_back(std::make_unique<TTimeMeasureTimer>());
    timer = Timers.back().get();
    timer->Name = name;
  }
  timer->Start = now;
  timer->Running = true;
}

void TTimeMeasure::Stop() {
  double now = clock_.Seconds();
  StopAllTimers(now);
  TotalTime = now - StartTime;
}

std::string TTimeMeasure::FormatDuration(double seconds) {
  int64_t whole = seconds > 0 && std::isfinite(seconds) ? static_cast<int64_t>(std::floor(seconds)) : 0;
  return Format("%.2d %.2d %.2d", {whole / 3600, whole / 60 % 60, whole % 60});
}

void TTimeMeasure::BuildReport() {
  TotalTime = clock_.Seconds() - StartTime;
  auto wall = clock_.WallTime();
  Report.Clear();
  Report.Add(std::string("              ") + kReportTitle);
  Report.Add(kSeparator);
  Report.Add(Format("Date : %s", {ShortDateText(wall)}));
  Report.Add(Format("Time : %s", {TimeOfDayText(wall)}));
  Report.Add(Format("Total modelling time    : %s", {FormatDuration(TotalTime)}));
  Report.Add(Format("Active modelling time   : %s", {FormatDuration(TotalTime - PassiveTime)}));
  Report.Add(Format("Pasive time             : %s", {FormatDuration(PassiveTime)}));
  Report.Add(StepLog);
  Report.Add(kSeparator);
  double sum = 0;
  for (const auto& timer : Timers) sum += timer->Total;
  for (const auto& timer : Timers) {
    std::string line = Format("%25s %10s #%d Running=", {timer->Name, FormatDuration(timer->Total), timer->Count});
    line += timer->Running ? "True   " : "False  ";
    if (sum > 0) line += std::string(static_cast<size_t>(RoundHalfEven(timer->Total / sum * 100)), '#');
    Report.Add(line);
  }
  Report.Add(Format("%25s %10s", {"Total", FormatDuration(sum)}));
  Report.Add(kSeparator);
  Report.Add("END");
  Report.Add(kSeparator);
}

bool TTimeMeasure::SaveReport(const std::string& fileName) {
  BuildReport();
  if (!MayReplace(fileName)) return false;
  Report.SaveToFile(fileName);
  return true;
}
