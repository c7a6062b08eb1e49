/*
 * Checks how calls made on a worker thread are carried to the main thread, which runs them while
 * the test pumps the dispatcher, and where their exceptions end up. A synchronized call hands its
 * error back to the waiting worker. A queued call has nobody waiting for it, so its error goes to
 * the installed handler or, without one, to the message sink.
 */
#include "platform/MainThreadDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/MessageSink.h"

namespace {

// Pumps D until Done or a generous deadline.
void PumpUntil(TMainThreadDispatcher& d, const std::atomic<bool>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done && std::chrono::steady_clock::now() < deadline) d.WaitAndProcess(std::chrono::milliseconds(5));
}

TEST(MainThreadDispatcher, WorkersWaitForTheMainThreadAndGetItsErrors) {
  TMainThreadDispatcher d;
  std::atomic<int> wakeUps{0};
  d.SetWakeUp([&] { ++wakeUps; });
  const std::thread::id main = std::this_thread::get_id();
  // Needs no lock: both lambdas that append to it run on the main thread. The worker writes
  // caught, which is read after the join.
  std::vector<std::thread::id> ranOn;
  std::string caught;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    d.Synchronize([&] { ranOn.push_back(std::this_thread::get_id()); });
    try {
      d.Synchronize([] { throw EInvalidArgument("refused on the main thread"); });
    } catch (const EInvalidArgument& e) {
      caught = e.Message();
    }
    d.Queue([&] { ranOn.push_back(std::this_thread::get_id()); });
    done = true;
  });
  PumpUntil(d, done);
  worker.join();
  // Queue does not wait, so done may be set while the last call is still pending. Draining once
  // more after the join makes the second entry in ranOn certain.
  d.ProcessPending();
  EXPECT_EQ(ranOn, (std::vector<std::thread::id>{main, main}));
  EXPECT_EQ(caught, "refused on the main thread");
  // One wake-up per posted call: two through Synchronize, the throwing one included, and one
  // through Queue.
  EXPECT_EQ(wakeUps, 3);
  EXPECT_EQ(d.PendingCount(), 0);

  // On the main thread a call runs at once.
  bool inline_ = false;
  d.Synchronize([&] { inline_ = true; });
  EXPECT_TRUE(inline_);
  EXPECT_EQ(d.PendingCount(), 0);
}

TEST(MainThreadDispatcher, QueuedErrorsGoToTheUnhandledExceptionHandler) {
  TMainThreadDispatcher d;
  std::vector<std::string> handled;
  TUnhandledExceptionHandler previous =
      SetUnhandledExceptionHandler([&](const std::exception& e) { handled.push_back(e.what()); });
  std::vector<int> order;
  d.Queue([&] { order.push_back(1); });
  d.Queue([] { throw std::runtime_error("lost call"); });
  d.Queue([] { throw EAbort(); });
  d.Queue([&] { order.push_back(2); });
  // Calls that throw are counted too, and they do not stop the ones queued behind them, so 2 still
  // follows 1.
  EXPECT_EQ(d.ProcessPending(), 4);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  // The silent abort stays silent.
  EXPECT_EQ(handled, std::vector<std::string>{"lost call"});
  SetUnhandledExceptionHandler(previous);

  // Without a handler the message goes to the sink.
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  previous = SetUnhandledExceptionHandler(nullptr);
  d.Queue([] { throw std::runtime_error("shown"); });
  d.ProcessPending();
  EXPECT_EQ(sink.LastText(), "shown");
  SetUnhandledExceptionHandler(previous);
}

}  // namespace
