#include "features/ejFeatureThreads.h"

#include "platform/Exceptions.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/MessageSink.h"

namespace {

// The running-thread slot: set by the main thread, cleared by the worker as
// its last action.
std::atomic<TejFeatureRebuildThread*> gRunningThread{nullptr};

}  // namespace

// ---- Gauge proxy

TejThreadGauge::TejThreadGauge(TejFeatureRebuildThread* thread, TGauge* realGauge)
    : FThread(thread), FRealGauge(realGauge) {
  if (realGauge) {
    SetMinValue(realGauge->GetMinValue());
    SetMaxValue(realGauge->GetMaxValue());
    SetProgress(realGauge->GetProgress());
  }
  FReady = true;
}

void TejThreadGauge::Repaint() {
  if (!FReady) return;
  if (FAbortRequested) throw EAbort("");
  if (!FRealGauge || !FThread) return;
  const int32_t position = GetProgress();
  TGauge* real = FRealGauge;
  FThread->Synchronize([real, position] { real->SetProgress(position); });
}

// ---- Thread

TejFeatureRebuildThread* StartFeatureRebuildThread(TFeature* feature, int32_t mode, TRebuildDoneEvent onDone) {
  if (RebuildThreadRunning()) throw Exception("Rebuild in progress");
  if (!feature) throw EInvalidArgument("No feature to rebuild");
  feature->FCancelRequested = false;
  auto* thread = new TejFeatureRebuildThread();
  // At this moment GetGauge is the document's gauge.
  if (TGauge* gauge = feature->GetGauge()) feature->FThreadGauge = std::make_unique<TejThreadGauge>(thread, gauge);
  thread->FFeature = feature;
  thread->FMode = mode;
  thread->FOnDone = std::move(onDone);
  // The feature's fields change only on the main thread: here, and back in
  // the completion, which the worker waits for.
  thread->FSavedOnError = feature->FOnError;
  feature->FRebuildThread = thread;
  feature->FOnError = [thread](TObject* sender, const std::string& text) { thread->ForwardError(sender, text); };
  gRunningThread = thread;
  thread->Start();
  return thread;
}

bool RebuildThreadRunning() { return gRunningThread.load() != nullptr; }

void TejFeatureRebuildThread::Synchronize(const std::function<void()>& call) { SynchronizeWithMainThread(call); }

void TejFeatureRebuildThread::Execute() {
  try {
    FFeature->Rebuild();
  } catch (...) {
    FError = std::current_exception();
  }
  Complete();
  // The worker cannot free its own thread; the main thread does once it has
  // ended. Queued before the slot is cleared, so that nobody who sees the
  // slot empty can miss the release still to come.
  QueueForMainThread([this] {
    WaitFor();
    delete this;
  });
  gRunningThread = nullptr;
}

void TejFeatureRebuildThread::Complete() {
  try {
    Synchronize([this] {
      FFeature->FOnError = FSavedOnError;
      FFeature->FRebuildThread = nullptr;
      FFeature->FThreadGauge.reset();
      FFeature->FCancelRequested = false;
      // A cancel that was meant to stop the rebuild at once ends as an abort,
      // now that the worker has stopped touching the models.
      std::exception_ptr error = FKillRequested ? std::make_exception_ptr(EAbort("")) : FError;
      if (!FOnDone) return;
      try {
        if (!error) {
          FOnDone(nullptr, FMode);
          return;
        }
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          FOnDone(&e, FMode);
        } catch (...) {
          const Exception unknown("Unknown error");
          FOnDone(&unknown, FMode);
        }
      } catch (...) {
        HandleCurrentException();
      }
    });
  } catch (...) {
    HandleCurrentException();
  }
}

void TejFeatureRebuildThread::ForwardError(TObject* /*sender*/, const std::string& text) {
  FErrorText = text;
  try {
    Synchronize([this] {
      try {
        if (FSavedOnError)
          FSavedOnError(FFeature, FErrorText);
        else if (!FFeature->FCancelRequested)
          MessageDlgWide(FErrorText, TMsgDlgType::mtError, mbOK);
      } catch (...) {
        HandleCurrentException();
      }
    });
  } catch (...) {
    HandleCurrentException();
  }
}

uint8_t TejFeatureRebuildThread::Cancel() {
  TFeature* feature = FFeature;
  if (!feature->FRebuildOptions.Contains(foAbortable)) return kCancelNotPossible;
  const bool kill = feature->FRebuildOptions.Contains(foKillOnAbort);
  // Never stopped from outside: a thread stopped anywhere could leave the
  // models half written. It stops at its next check, and the abort is
  // delivered once it has.
  if (kill) FKillRequested = true;
  if (feature->FRebuildOptions.Contains(foAbortViaGauge) || kill)
    if (auto* gauge = dynamic_cast<TejThreadGauge*>(feature->FThreadGauge.get())) gauge->FAbortRequested = true;
  feature->FCancelRequested = true;
  return kCancelAsked;
}
