#include "features/qeDialogUnit.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/MainThreadDispatcher.h"

void TAbortGauge::Repaint() {
  if (Aborted()) throw EAbort();
}

TImageLoader::TImageLoader(TCallback Callback, TLoadStep Load, TRenderStep Render)
    : load_(std::move(Load)), render_(std::move(Render)), callback_(std::move(Callback)) {}

TImageLoader::~TImageLoader() {
  gauge_.SetAborted(true);
  {
    std::lock_guard<std::mutex> guard(lock_);
    callback_ = nullptr;
    requested_.clear();
    woken_ = true;
  }
  Terminate();
  wake_.notify_one();
  if (started_) {
    // The thread may be waiting for the main thread (a render or a callback
    // handed over); those calls must run for it to end.
    TMainThreadDispatcher& dispatcher = TMainThreadDispatcher::Instance();
    while (!Finished()) dispatcher.WaitAndProcess(std::chrono::milliseconds(5));
  }
  WaitFor();
}

void TImageLoader::Request(const std::string& FileName) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The file being loaded or shown already is not loaded again.
    if (FileName == requested_ && started_) return;
    gauge_.SetAborted(true);
    requested_ = FileName;
    if (started_) woken_ = true;
  }
  if (!started_) {
    started_ = true;
    Start();
  } else {
    wake_.notify_one();
  }
}

void TImageLoader::SetPreviewSize(int32_t Width, int32_t Height) {
  width_.store(std::max(Width, 0));
  height_.store(std::max(Height, 0));
}

bool TImageLoader::StillWanted() {
  if (width_.load() <= 0 || height_.load() <= 0) return false;
  std::lock_guard<std::mutex> guard(lock_);
  return current_ == requested_;
}

void TImageLoader::Publish() {
  SynchronizeWithMainThread([this] {
    TCallback callback;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (current_ != requested_) return;
      callback = callback_;
    }
    if (callback) callback(*this, bitmap_, errorText_);
  });
}

void TImageLoader::Execute() {
  while (!Terminated()) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      current_ = requested_;
      // Cleared with the copy, so that a request coming after it aborts
      // this load.
      gauge_.SetAborted(false);
    }
    errorText_.clear();
    if (!current_.empty()) {
      loadsStarted_.fetch_add(1);
      bool failed = false;
      try {
        load_(current_, gauge_);
        if (StillWanted()) {
          SynchronizeWithMainThread([this] {
            bitmap_ = TPicture(width_.load(), height_.load(), 24);
            render_(bitmap_);
            if (bitmap_.Empty()) throw Exception("Not available");
          });
        }
      } catch (const std::exception& e) {
        failed = true;
        errorText_ = e.what();
        if (errorText_.empty()) errorText_ = "Not available";
        Publish();
      }
      if (!failed && StillWanted()) Publish();
    }
    std::unique_lock<std::mutex> guard(lock_);
    wake_.wait(guard, [this] { return woken_ || Terminated(); });
    woken_ = false;
  }
}
