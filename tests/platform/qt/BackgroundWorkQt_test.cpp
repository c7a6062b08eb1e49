#include "platform/qt/BackgroundWorkQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <stdexcept>
#include <thread>

// The input devices the progress window makes go before the application.
#include "support/QtInput.h"
#include "support/QtTestApp.h"

namespace {

// While the work runs, the program's windows keep getting their events; its
// progress window shows after a moment, and its Cancel reaches the work.
TEST(QtBackgroundRunner, WindowsStayLiveAndCancelReachesTheWork) {
  QtTestApp();
  const TScopedQtBackgroundRunner installed;
  QWidget window;
  window.show();
  int windowEvents = 0;
  bool progressShown = false;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++windowEvents;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* progress = qobject_cast<QProgressDialog*>(w);
      if (!progress || !progress->isVisible() || progress->objectName() != "BackgroundWorkProgress") continue;
      if (progressShown) continue;
      progressShown = true;
      EXPECT_EQ(progress->labelText(), "Uploading the order");
      if (QPushButton* cancel = progress->findChild<QPushButton*>()) cancel->click();
    }
  });
  timer.start();
  TBackgroundWork state;
  state.Caption = "Uploading the order";
  int ticks = 0;
  state.OnTick = [&] { ++ticks; };
  std::thread::id workThread;
  bool sawCancel = false;
  RunInBackground(state, [&] {
    workThread = std::this_thread::get_id();
    for (int i = 0; i < 1000 && !state.Cancelled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sawCancel = state.Cancelled;
  });
  EXPECT_NE(workThread, std::this_thread::get_id());
  EXPECT_TRUE(progressShown);
  EXPECT_TRUE(sawCancel);
  EXPECT_GT(windowEvents, 10);
  EXPECT_GT(ticks, 3);

  // A failure of the work reaches the caller; short work shows no window.
  progressShown = false;
  EXPECT_THROW(RunInBackground(state, [] { throw std::runtime_error("no route to host"); }), std::runtime_error);
  EXPECT_FALSE(progressShown);
}

}  // namespace
