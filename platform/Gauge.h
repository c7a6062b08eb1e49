#pragma once
// The plain progress gauge that computing code reports to: a range and a
// position. Changing a value repaints the gauge; an on-screen gauge or a
// wrapper that carries the values on to a visible bar overrides Repaint.
// Values are atomic so that a window can read a gauge that a worker thread
// moves.

#include <atomic>
#include <cstdint>

#include "platform/ObjectRoot.h"

class TGauge : public TObject {
 public:
  TGauge() = default;

  int32_t GetMinValue() const { return minValue_.load(std::memory_order_relaxed); }
  int32_t GetMaxValue() const { return maxValue_.load(std::memory_order_relaxed); }
  int32_t GetProgress() const { return progress_.load(std::memory_order_relaxed); }
  bool GetVisible() const { return visible_.load(std::memory_order_relaxed); }

  virtual void SetMinValue(int32_t value) { Store(minValue_, value); }
  virtual void SetMaxValue(int32_t value) { Store(maxValue_, value); }
  virtual void SetProgress(int32_t value) { Store(progress_, value); }
  virtual void SetVisible(bool value) {
    if (visible_.exchange(value) != value) Repaint();
  }

  // Progress as a percentage of the range, 0 for an empty range.
  int32_t GetPercentDone() const;

  virtual void Repaint() {}

 private:
  void Store(std::atomic<int32_t>& field, int32_t value) {
    if (field.exchange(value) != value) Repaint();
  }

  std::atomic<int32_t> minValue_{0};
  std::atomic<int32_t> maxValue_{100};
  std::atomic<int32_t> progress_{0};
  std::atomic<bool> visible_{true};
};

// A progress bar shown on screen, as the gauge wrapper drives it.
class TProgressBar {
 public:
  virtual ~TProgressBar() = default;
  virtual int32_t GetMin() const = 0;
  virtual int32_t GetMax() const = 0;
  virtual int32_t GetPosition() const = 0;
  virtual bool GetVisible() const = 0;
  virtual void SetMin(int32_t value) = 0;
  virtual void SetMax(int32_t value) = 0;
  virtual void SetPosition(int32_t value) = 0;
  virtual void SetVisible(bool value) = 0;
};
