#include "platform/qt/TimerQt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

#include "support/QtTestApp.h"

namespace {

// Runs the event loop until Done or Limit milliseconds have passed.
template <class Predicate>
void RunEventsUntil(Predicate done, int limit = 2000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < limit) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

TEST(QtTimer, TheEventLoopFiresAnEnabledTimerOnly) {
  QtTestApp();
  TTimerFactory previous = SetTimerFactory(nullptr);
  InstallQtTimers();
  std::unique_ptr<TTimer> timer = CreateTimer();
  ASSERT_NE(dynamic_cast<TQtTimer*>(timer.get()), nullptr);
  int fired = 0;
  timer->OnTimer = [&](TObject*) {
    if (++fired == 3) timer->SetEnabled(/*value=*/false);
  };
  timer->SetInterval(5);
  RunEventsUntil([&] { return fired >= 3; });
  EXPECT_EQ(fired, 3);

  // Stopped by its handler: no more firings.
  RunEventsUntil([] { return false; }, 100);
  EXPECT_EQ(fired, 3);
  SetTimerFactory(previous);
}

}  // namespace
