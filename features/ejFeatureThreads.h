#pragma once
// The background rebuild of a feature object whose options allow it: the
// feature's Rebuild runs on a worker thread while the main thread keeps
// painting. The worker reaches the document, the tree and the gauge only
// through calls that it hands to the main thread and waits for; progress goes
// through a gauge proxy; a cancel asks the feature to stop at its next test
// of the cancel flag or its next progress report. At most one background
// rebuild runs in the whole program.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "features/FeatureUnit.h"
#include "platform/Gauge.h"
#include "platform/Thread.h"

class TejFeatureRebuildThread;

// The completion: the error that ended the rebuild (null when none; valid
// during the call only) and the mode the rebuild was started with.
using TRebuildDoneEvent = std::function<void(const std::exception* error, int32_t mode)>;

// Stands in for the document's gauge while the worker rebuilds: every change
// of its position is carried to the real gauge on the main thread, or raises
// the silent abort once an abort was requested.
class TejThreadGauge : public TGauge {
 public:
  TejThreadGauge(TejFeatureRebuildThread* thread, TGauge* realGauge);

  void Repaint() override;

  TejFeatureRebuildThread* FThread;
  TGauge* FRealGauge;
  // Written by the main thread, read by the worker.
  std::atomic<bool> FAbortRequested{false};

 private:
  bool FReady = false;
};

class TejFeatureRebuildThread : public TThread, public IFeatureSynchronizer {
 public:
  // Cancel's answers.
  static constexpr uint8_t kCancelAsked = 0;
  static constexpr uint8_t kCancelNotPossible = 2;

  // Main thread: asks the rebuild to stop. 2 when the feature cannot be
  // cancelled (nothing happens); else 0: the feature stops at its next test
  // of its cancel flag (or, with foAbortViaGauge or foKillOnAbort, at its
  // next progress report). With foKillOnAbort the completion then reports
  // the silent abort, whatever the feature did.
  uint8_t Cancel();
  // Runs Call on the main thread and waits for it.
  void Synchronize(const std::function<void()>& call) override;

  TFeature* GetFeature() const { return FFeature; }
  int32_t GetMode() const { return FMode; }

 protected:
  void Execute() override;

 private:
  friend TejFeatureRebuildThread* StartFeatureRebuildThread(TFeature* feature, int32_t mode, TRebuildDoneEvent onDone);
  TejFeatureRebuildThread() = default;
  // The feature's error reports, forwarded to the main thread.
  void ForwardError(TObject* sender, const std::string& text);
  void Complete();

  TFeature* FFeature = nullptr;
  int32_t FMode = 0;
  TRebuildDoneEvent FOnDone;
  TFeature::TErrorEvent FSavedOnError;
  std::string FErrorText;
  std::exception_ptr FError;
  std::atomic<bool> FKillRequested{false};
};

// Main thread: starts the background rebuild of Feature and answers its
// thread, which frees itself once the completion has been delivered (the
// caller drops the pointer in OnDone). Raises "Rebuild in progress" while
// another one runs.
TejFeatureRebuildThread* StartFeatureRebuildThread(TFeature* feature, int32_t mode, TRebuildDoneEvent onDone);
// Whether a background rebuild runs.
bool RebuildThreadRunning();
