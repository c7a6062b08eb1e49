/*
 * Carries calls from other threads to the main thread through one queue guarded by lock_. Post
 * appends an entry and signals arrived_; ProcessPending takes entries off the front, runs them
 * unlocked and signals finished_, on which Synchronize waits. An error in a synchronized call
 * travels back inside its entry, while one in a queued call ends at the process-wide handler,
 * which has a mutex of its own.
 */
#include "platform/MainThreadDispatcher.h"

#include <utility>

#include "platform/Exceptions.h"
#include "platform/MessageSink.h"

TMainThreadDispatcher& TMainThreadDispatcher::Instance() {
  static TMainThreadDispatcher instance;
  return instance;
}

TMainThreadDispatcher::TMainThreadDispatcher() : mainThread_(std::this_thread::get_id()) {}

void TMainThreadDispatcher::SetMainThread(std::thread::id id) {
  std::lock_guard<std::mutex> guard(lock_);
  mainThread_ = id;
}

bool TMainThreadDispatcher::IsMainThread() const {
  std::lock_guard<std::mutex> guard(lock_);
  return std::this_thread::get_id() == mainThread_;
}

void TMainThreadDispatcher::Post(const std::shared_ptr<TCall>& call) {
  // The hook is copied under the lock but called after its release, so it may call back into the
  // dispatcher, for example PendingCount, without deadlocking on lock_.
  std::function<void()> wakeUp;
  {
    std::lock_guard<std::mutex> guard(lock_);
    pending_.push_back(call);
    wakeUp = wakeUp_;
  }
  arrived_.notify_all();
  if (wakeUp) wakeUp();
}

void TMainThreadDispatcher::Synchronize(const std::function<void()>& call) {
  if (!call) return;
  // Waiting here would block the very thread that has to run the queue. The direct call also
  // overtakes calls already pending.
  if (IsMainThread()) {
    call();
    return;
  }
  auto entry = std::make_shared<TCall>();
  // The caller waits, so the call may refer to what lives on its stack.
  entry->Run = [&call] { call(); };
  Post(entry);
  std::unique_lock<std::mutex> guard(lock_);
  // finished_ is shared by all waiters, so each checks its own entry; a call that finished before
  // the wait began is seen at once.
  finished_.wait(guard, [&] { return entry->Done; });
  if (entry->Error) std::rethrow_exception(entry->Error);
}

void TMainThreadDispatcher::Queue(std::function<void()> call) {
  if (!call) return;
  auto entry = std::make_shared<TCall>();
  entry->Run = [call = std::move(call)] {
    try {
      call();
    } catch (...) {
      HandleCurrentException();
    }
  };
  Post(entry);
}

int32_t TMainThreadDispatcher::ProcessPending() {
  int32_t count = 0;
  for (;;) {
    std::shared_ptr<TCall> entry;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Checked anew after each call: with two calls waiting, the first of which queues a third,
      // the answer is 3.
      if (pending_.empty()) return count;
      entry = std::move(pending_.front());
      pending_.pop_front();
    }
    std::exception_ptr error;
    try {
      entry->Run();
    } catch (...) {
      error = std::current_exception();
    }
    {
      // Done changes under the mutex the waiter tests it with; otherwise the notification could
      // slip between its test and its sleep and be lost.
      std::lock_guard<std::mutex> guard(lock_);
      entry->Error = error;
      entry->Done = true;
    }
    finished_.notify_all();
    ++count;
  }
}

int32_t TMainThreadDispatcher::WaitAndProcess(std::chrono::milliseconds timeout) {
  {
    std::unique_lock<std::mutex> guard(lock_);
    arrived_.wait_for(guard, timeout, [&] { return !pending_.empty(); });
  }
  return ProcessPending();
}

int32_t TMainThreadDispatcher::PendingCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<int32_t>(pending_.size());
}

void TMainThreadDispatcher::SetWakeUp(std::function<void()> wakeUp) {
  std::lock_guard<std::mutex> guard(lock_);
  wakeUp_ = std::move(wakeUp);
}

void SynchronizeWithMainThread(const std::function<void()>& call) {
  TMainThreadDispatcher::Instance().Synchronize(call);
}

void QueueForMainThread(std::function<void()> call) { TMainThreadDispatcher::Instance().Queue(std::move(call)); }

namespace {

std::mutex& HandlerLock() {
  static std::mutex lock;
  return lock;
}

TUnhandledExceptionHandler& Handler() {
  static TUnhandledExceptionHandler handler;
  return handler;
}

}  // namespace

TUnhandledExceptionHandler SetUnhandledExceptionHandler(TUnhandledExceptionHandler handler) {
  std::lock_guard<std::mutex> guard(HandlerLock());
  return std::exchange(Handler(), std::move(handler));
}

void HandleUnhandledException(const std::exception& error) {
  // A cancel is silent wherever it ends up.
  if (dynamic_cast<const EAbort*>(&error)) return;
  TUnhandledExceptionHandler handler;
  {
    std::lock_guard<std::mutex> guard(HandlerLock());
    // Copied so that the handler runs unlocked and may itself install another one.
    handler = Handler();
  }
  try {
    if (handler)
      handler(error);
    else
      ShowError(ExceptionMessage(error));
  } catch (...) {
    // The handler of last resort must not raise in its turn.
  }
}

void HandleCurrentException() {
  try {
    // Raises the current exception again to recover its type; outside a catch block this would end
    // the program through std::terminate.
    throw;
  } catch (const std::exception& e) {
    HandleUnhandledException(e);
  } catch (...) {
    HandleUnhandledException(Exception("Unknown error"));
  }
}
