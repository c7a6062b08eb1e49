#pragma once
// The worker of the open dialog's model preview. The dialog asks for a file
// (Request); the loader's thread loads it while the user keeps browsing,
// gives up a load that a newer request made obsolete (through the abort
// gauge, at the load's next progress step) and hands the loaded model to the
// main thread to be drawn. Only the newest request's result reaches the
// dialog. How a file is loaded and drawn is the dialog's business (the two
// steps), so the threading can be tested without a model or a context.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/Gauge.h"
#include "platform/Picture.h"
#include "platform/Thread.h"

// A gauge that ends the work it follows: once aborted, its next repaint (a
// change of progress) raises the silent cancel.
class TAbortGauge : public TGauge {
 public:
  void Repaint() override;
  void SetAborted(bool Value) { aborted_.store(Value); }
  bool Aborted() const { return aborted_.load(); }

 private:
  std::atomic<bool> aborted_{false};
};

class TImageLoader : public TThread {
 public:
  // Loads FileName on the loader's thread, reporting to Gauge; raises when
  // there is nothing to show.
  using TLoadStep = std::function<void(const std::string& FileName, TAbortGauge& Gauge)>;
  // Draws what was loaded into Bitmap (preview-sized), on the main thread.
  using TRenderStep = std::function<void(TPicture& Bitmap)>;
  // On the main thread, for the newest request only: the preview, or the
  // error text of its load (the bitmap is then not to be shown).
  using TCallback = std::function<void(TImageLoader& Loader, const TPicture& Bitmap, const std::string& ErrorText)>;

  TImageLoader(TCallback Callback, TLoadStep Load, TRenderStep Render);
  // Aborts a running load, stops the thread and waits for it, running the
  // main-thread calls it waits on meanwhile. Main thread.
  ~TImageLoader() override;

  // Main thread: the file the dialog wants now. A load of another file stops
  // at its next progress step; the file asked for last, again, changes
  // nothing (its load goes on, or its preview stays). The first request
  // starts the thread.
  void Request(const std::string& FileName);
  // The preview's size; 0 x 0 draws nothing.
  void SetPreviewSize(int32_t Width, int32_t Height);
  int32_t PreviewWidth() const { return width_.load(); }
  int32_t PreviewHeight() const { return height_.load(); }

  // Loads begun so far (for tests).
  int32_t LoadsStarted() const { return loadsStarted_.load(); }

 protected:
  void Execute() override;

 private:
  // The load of current_ is still wanted (read under the lock).
  bool StillWanted();
  void Publish();

  TLoadStep load_;
  TRenderStep render_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool woken_ = false;     // the wake event, reset by the wait
  std::string requested_;  // guarded by lock_
  TCallback callback_;     // guarded by lock_
  std::string current_;    // written by the loader's thread only
  std::string errorText_;  // written by the loader's thread only
  TPicture bitmap_;        // touched on the main thread only
  TAbortGauge gauge_;
  std::atomic<int32_t> width_{0};
  std::atomic<int32_t> height_{0};
  std::atomic<int32_t> loadsStarted_{0};
  bool started_ = false;  // main thread
};
