#pragma once
// What the registration components tell the program's one alignment-progress
// window: a gauge, a few value labels, a line chart drawn segment by segment
// and a histogram of weighted observations. The computing code talks only to
// this interface; the window code installs its window here, and with none
// installed the components skip their reports.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class TRegistrationLabel : uint8_t {
  rlIterations,
  rlStepSize,
  rlTotalDistance,
  rlMaxDistance,
  rlMeanDistance,
  rlMeanSquare,
  rlElapsedTime,
};

// One observation of the histogram: a value (a distance) and its weight.
struct TwyObs {
  float Value = 0;
  float Weight = 0;
};

// Ten numbered lists of observations, each with a flag that says its
// statistics need recomputing.
class TRegistrationHistogram {
 public:
  static constexpr int32_t kListCount = 10;
  // False for a list number outside 0..9; otherwise appends the observation
  // and marks the list.
  bool AddObservation(int32_t List, float Weight, float Value);
  // Empties every list; those that held observations are marked.
  void Clear();
  const std::vector<TwyObs>& Observations(int32_t List) const { return lists_[List]; }
  bool NeedsRecompute(int32_t List) const { return dirty_[List]; }
  void MarkComputed(int32_t List) { dirty_[List] = false; }

 private:
  std::array<std::vector<TwyObs>, kListCount> lists_;
  std::array<bool, kListCount> dirty_{};
};

class TRegistrationProgress {
 public:
  virtual ~TRegistrationProgress() = default;

  // Gauge position in percent.
  virtual void SetGauge(int32_t Position) = 0;
  virtual void SetLabel(TRegistrationLabel Label, const std::string& Text) = 0;
  // Renames a value's caption, for components whose measure is no distance.
  virtual void SetLabelCaption(TRegistrationLabel /*Label*/, const std::string& /*Caption*/) {}
  // Shows or hides the step-size line (caption and value).
  virtual void SetStepSizeVisible(bool Visible) = 0;
  // Whether the chart is shown at all.
  virtual void SetChartVisible(bool Visible) = 0;
  virtual void ClearChart() = 0;
  virtual void SetChartXRange(double Max) = 0;
  virtual void SetChartYRange(double Min, double Max) = 0;
  // A line from (X0, Y0) to (X1, Y1) in a Windows colour value $BBGGRR.
  virtual void AddChartSegment(double X0, double Y0, double X1, double Y1, uint32_t Colour) = 0;
  virtual void ShowWindow() = 0;
  // Brings what was reported onto the screen now.
  virtual void Repaint() = 0;

  TRegistrationHistogram Histogram;
};

// The installed window, nil when there is none. The window code installs it
// and removes it again before it goes; it is not owned here.
TRegistrationProgress* GetRegistrationProgress();
void SetRegistrationProgress(TRegistrationProgress* Progress);

// Seconds as "hh:mm:ss".
std::string FormatElapsedTime(double Seconds);
