#pragma once
// Work that must not hold the caller's thread, such as a network transfer
// that may stall: it runs on a worker thread while the caller waits. The
// windowed program installs a runner that keeps its windows live meanwhile
// and shows the work's progress with a Cancel button; without one the
// caller just waits for the worker.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

struct TBackgroundWork {
  // What the progress window says.
  std::string Caption;
  // Moved by the work from its thread: the bytes (or steps) done of Total
  // (0 when the total is unknown).
  std::atomic<int64_t> Done{0};
  std::atomic<int64_t> Total{0};
  // Set by the runner's Cancel; the work reads it at its own pace.
  std::atomic<bool> Cancelled{false};
  // Called on the caller's thread while the work runs, about ten times a
  // second, and once after it ended; may stay empty.
  std::function<void()> OnTick;
};

class IBackgroundRunner {
 public:
  virtual ~IBackgroundRunner() = default;
  // Runs Work on another thread and returns once it has ended.
  virtual void Run(TBackgroundWork& state, const std::function<void()>& work) = 0;
};

// Runs Work through the installed runner; an exception that leaves Work is
// raised again in the caller.
void RunInBackground(TBackgroundWork& state, const std::function<void()>& work);
// Installs a runner (nullptr restores the plain wait); answers the one before.
IBackgroundRunner* SetBackgroundRunner(IBackgroundRunner* runner);
