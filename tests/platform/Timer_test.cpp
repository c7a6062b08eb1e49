/*
 * Tests the timer that moves only when told how much time has passed, so no test waits on a clock,
 * and the replaceable factory that CreateTimer asks for its timers.
 */
#include "platform/Timer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ManualTimer, FiresOncePerWholeIntervalWhileEnabled) {
  TManualTimer timer;
  int fired = 0;
  TObject* sender = nullptr;
  timer.OnTimer = [&](TObject* s) {
    ++fired;
    sender = s;
  };
  timer.SetInterval(200);
  timer.Elapse(199);
  EXPECT_EQ(fired, 0);
  timer.Elapse(1);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(sender, &timer);
  // 650 holds three whole intervals of 200, taking the count from 1 to 4, and the remaining 50
  // stay as the partial count.
  timer.Elapse(650);
  EXPECT_EQ(fired, 4);
  EXPECT_EQ(timer.GetElapsed(), 50);

  // Stopping drops the partial count; a stopped timer lets time pass.
  timer.SetEnabled(/*value=*/false);
  timer.Elapse(1000);
  EXPECT_EQ(fired, 4);
  timer.SetEnabled(/*value=*/true);
  // Had the earlier 50 been kept, these 150 would complete an interval and fire.
  timer.Elapse(150);
  EXPECT_EQ(fired, 4);
  // A tick fires at once, without a full interval.
  timer.Tick();
  EXPECT_EQ(fired, 5);

  // Without an interval it never fires.
  timer.SetInterval(0);
  timer.Elapse(5000);
  EXPECT_EQ(fired, 5);
}

TEST(ManualTimer, AHandlerThatStopsOrChangesItsTimerEndsTheRun) {
  TManualTimer timer;
  timer.SetInterval(10);
  int fired = 0;
  timer.OnTimer = [&](TObject*) {
    if (++fired == 2) timer.SetEnabled(/*value=*/false);
  };
  // 100 holds ten intervals, but the handler stops the timer at the second.
  timer.Elapse(100);
  EXPECT_EQ(fired, 2);

  timer.SetEnabled(/*value=*/true);
  timer.OnTimer = [&](TObject*) {
    ++fired;
    // The change comes at the first firing, after 10 of the 100; the other 90 are dropped and not
    // counted towards the new interval.
    timer.SetInterval(1000);
  };
  timer.Elapse(100);
  EXPECT_EQ(fired, 3);
  EXPECT_EQ(timer.GetElapsed(), 0) << "the new interval counts from the change";
}

TEST(TimerFactory, MakesManualTimersUntilAMakerIsInstalled) {
  EXPECT_NE(dynamic_cast<TManualTimer*>(CreateTimer().get()), nullptr);
  int made = 0;
  TTimerFactory previous = SetTimerFactory([&] {
    ++made;
    return std::make_unique<TManualTimer>();
  });
  std::unique_ptr<TTimer> timer = CreateTimer();
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(timer->GetEnabled());
  EXPECT_EQ(timer->GetInterval(), 1000);
  // The factory is shared by the whole program, so the earlier one is put back.
  SetTimerFactory(previous);
  CreateTimer();
  EXPECT_EQ(made, 1);
}

}  // namespace
