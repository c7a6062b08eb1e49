/*
 * A worker thread hands a call to the main thread, whose Qt event loop runs it; the thread ids
 * show where it ran.
 */
#include "platform/qt/MainThreadDispatcherQt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <thread>

#include "platform/MainThreadDispatcher.h"
#include "support/QtTestApp.h"

namespace {

TEST(QtMainThreadDispatch, TheEventLoopRunsTheWorkersCalls) {
  QtTestApp();
  InstallQtMainThreadDispatch();
  const std::thread::id main = std::this_thread::get_id();
  std::thread::id ranOn;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    SynchronizeWithMainThread([&] { ranOn = std::this_thread::get_id(); });
    done = true;
  });
  // The main thread has to process events before it joins, since the worker's call gets its turn
  // only there.
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  worker.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(ranOn, main);
  TMainThreadDispatcher::Instance().SetWakeUp(nullptr);
}

}  // namespace
