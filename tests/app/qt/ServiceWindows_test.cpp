#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <cstdlib>

#include "app/qt/AboutFormUnit.h"
#include "app/qt/SplashFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "view/qt/niPictureComponents.h"

namespace {

// Saves a picture of Window when WB_SCREENSHOT_DIR names a folder, so that
// the windows can be looked at after a run.
void SaveScreenshot(QWidget& window, const char* name) {
  const char* folder = std::getenv("WB_SCREENSHOT_DIR");
  if (folder == nullptr || *folder == '\0') return;
  window.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
}

class ServiceWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    savedVersion_ = GlobalMordanaProperty().VersionText;
    GlobalMordanaProperty().VersionText = BuildVersionText(GlobalMordanaProperty());
  }
  void TearDown() override { GlobalMordanaProperty().VersionText = savedVersion_; }

 private:
  std::string savedVersion_;
};

// Runs the event loop until Done or the time runs out.
template <typename F>
bool ProcessUntil(F done, int milliseconds = 3000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

}  // namespace

TEST_F(ServiceWindows, SplashShowsTheVersionAndItsTimerReleasesItAndClearsTheReference) {
  QPointer<TSplashForm> splash = new TSplashForm();
  ASSERT_EQ(SplashForm, splash.data());
  EXPECT_EQ(splash->windowTitle(), "SplashForm");
  EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(splash->CloseTimer->isActive());
  EXPECT_EQ(splash->LabelVersion->text(), "?.??");

  splash->Image->SetFilename("Images\\Mordana.bmp");
  splash->show();
  EXPECT_EQ(splash->LabelVersion->text(), "4.4 (build 051117) Professional");
  SaveScreenshot(*splash, "splash");

  splash->CloseTimer->setInterval(30);
  splash->CloseTimer->start();
  // Released, not hidden: the reference goes at once, the window after the
  // current message.
  ASSERT_TRUE(ProcessUntil([&] { return SplashForm == nullptr; }));
  EXPECT_TRUE(ProcessUntil([&] { return splash.isNull(); }));
}

TEST_F(ServiceWindows, WaitForSplashHoldsTheMainWindowOnlyWhileTheSplashTimerRuns) {
  QWidget mainWindow;
  mainWindow.show();
  // No splash: returns at once.
  WaitForSplash(&mainWindow);
  EXPECT_TRUE(mainWindow.isEnabled());

  QPointer<TSplashForm> splash = new TSplashForm();
  splash->show();
  // Shown but its timer not started: nothing to wait for.
  WaitForSplash(&mainWindow);
  EXPECT_NE(SplashForm, nullptr);

  bool disabledMeanwhile = false;
  QTimer::singleShot(10, [&] { disabledMeanwhile = !mainWindow.isEnabled(); });
  splash->CloseTimer->setInterval(80);
  splash->CloseTimer->start();
  QElapsedTimer clock;
  clock.start();
  WaitForSplash(&mainWindow);
  EXPECT_EQ(SplashForm, nullptr);
  EXPECT_GE(clock.elapsed(), 60);
  EXPECT_TRUE(disabledMeanwhile);
  EXPECT_TRUE(mainWindow.isEnabled());
  // After the timer fired: returns at once.
  clock.restart();
  WaitForSplash(&mainWindow);
  EXPECT_LT(clock.elapsed(), 50);
  EXPECT_TRUE(ProcessUntil([&] { return splash.isNull(); }));
}

TEST_F(ServiceWindows, AboutShowsTheVersionTheMakerAndIsPlacedByItsCaller) {
  TAboutForm about;
  EXPECT_EQ(about.windowTitle(), "About");
  about.Image->SetFilename("Images\\Mordana.bmp");
  about.show();
  EXPECT_EQ(about.LabelVersion->text(), "4.4 (build 051117) Professional");
  EXPECT_FALSE(about.LabelName->text().isEmpty());
  EXPECT_FALSE(about.LabelAddress->text().isEmpty());
  EXPECT_FALSE(about.LabelPhone->text().isEmpty());
  EXPECT_TRUE(about.PanelInfo->isVisible());
  SaveScreenshot(about, "about");
  about.hide();

  // Shown again where the main window put it, not back in the middle.
  about.move(37, 41);
  about.show();
  EXPECT_EQ(about.pos(), QPoint(37, 41));
}
