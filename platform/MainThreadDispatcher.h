#pragma once
// Calls that other threads hand to the main thread. A worker either waits
// until the main thread has run its call (Synchronize) or leaves it queued
// (Queue). The program's event loop runs the queue through ProcessPending
// whenever the wake-up hook tells it that a call has arrived; tests and
// batch runs pump it by hand.
//
// The main thread is the one that first used the dispatcher, unless
// SetMainThread says otherwise. On the main thread Synchronize runs the call
// at once, so code can be written the same way for both threads.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TMainThreadDispatcher {
 public:
  // The program's one dispatcher.
  static TMainThreadDispatcher& Instance();

  TMainThreadDispatcher();
  TMainThreadDispatcher(const TMainThreadDispatcher&) = delete;
  TMainThreadDispatcher& operator=(const TMainThreadDispatcher&) = delete;

  void SetMainThread(std::thread::id id);
  bool IsMainThread() const;

  // Runs Call on the main thread and returns once it has run. An exception
  // that leaves Call is raised again in the caller.
  void Synchronize(const std::function<void()>& call);
  // Leaves Call for the main thread and returns at once. An exception that
  // leaves it goes to the unhandled-exception handler.
  void Queue(std::function<void()> call);

  // Main thread: runs every call that is waiting, also those that arrive
  // meanwhile; answers how many ran.
  int32_t ProcessPending();
  // Main thread: waits up to Timeout for a call, then runs what is waiting.
  int32_t WaitAndProcess(std::chrono::milliseconds timeout);
  int32_t PendingCount() const;

  // Called from any thread whenever a call arrives; empty for none.
  void SetWakeUp(std::function<void()> wakeUp);

 private:
  struct TCall {
    std::function<void()> Run;
    // Set for a waiting caller: the call's end and its error.
    bool Done = false;
    std::exception_ptr Error;
  };
  void Post(const std::shared_ptr<TCall>& call);

  mutable std::mutex lock_;
  std::condition_variable arrived_;
  std::condition_variable finished_;
  std::deque<std::shared_ptr<TCall>> pending_;
  std::thread::id mainThread_;
  std::function<void()> wakeUp_;
};

// Shorthands for the program's dispatcher.
void SynchronizeWithMainThread(const std::function<void()>& call);
void QueueForMainThread(std::function<void()> call);

// What happens to an error that nobody catches in a call on the main
// thread: the application installs its exception handler; until then the
// message goes to the message sink as an error.
using TUnhandledExceptionHandler = std::function<void(const std::exception& error)>;
TUnhandledExceptionHandler SetUnhandledExceptionHandler(TUnhandledExceptionHandler handler);
// Hands the error to the installed handler; never raises.
void HandleUnhandledException(const std::exception& error);
// The same for the exception being handled (inside a catch block).
void HandleCurrentException();
