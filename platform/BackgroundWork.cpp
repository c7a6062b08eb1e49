/*
 * Runs work on a fresh thread while the calling thread waits and ticks. RunInBackground wraps the
 * work so that an exception is caught on the worker, lets the installed runner or the plain one
 * run it, and rethrows in the caller.
 */
#include "platform/BackgroundWork.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// Waits for the worker, ticking the caller meanwhile.
class TPlainRunner : public IBackgroundRunner {
 public:
  void Run(TBackgroundWork& state, const std::function<void()>& work) override {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread worker([&] {
      work();
      const std::lock_guard<std::mutex> guard(lock);
      done = true;
      ended.notify_all();
    });
    std::unique_lock<std::mutex> guard(lock);
    while (!ended.wait_for(guard, std::chrono::milliseconds(100), [&] { return done; })) {
      // The lock is open during the tick, so a slow OnTick does not keep the worker from setting
      // done.
      guard.unlock();
      if (state.OnTick) state.OnTick();
      guard.lock();
    }
    guard.unlock();
    worker.join();
  }
};

TPlainRunner plainRunner;
std::atomic<IBackgroundRunner*> installed{nullptr};

}  // namespace

IBackgroundRunner* SetBackgroundRunner(IBackgroundRunner* runner) { return installed.exchange(runner); }

void RunInBackground(TBackgroundWork& state, const std::function<void()>& work) {
  std::exception_ptr failure;
  IBackgroundRunner* runner = installed.load();
  (runner ? *runner : plainRunner).Run(state, [&] {
    try {
      work();
    } catch (...) {
      // An exception that left the thread's function would terminate the program.
      failure = std::current_exception();
    }
  });
  if (state.OnTick) state.OnTick();
  if (failure) std::rethrow_exception(failure);
}
