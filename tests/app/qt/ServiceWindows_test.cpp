#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "app/qt/AboutFormUnit.h"
#include "app/qt/ProgressFormUnit.h"
#include "app/qt/SplashFormUnit.h"
#include "app/qt/voInfoDialogUnit.h"
#include "app/qt/voPasswordFormUnit.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"
#include "view/qt/niPictureComponents.h"
#include "view/qt/voInfoPanel.h"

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

TEST_F(ServiceWindows, ProgressWorksWithoutAnAnimationFile) {
  // The program folder of the tests holds no "Images\\progress.avi".
  TProgressForm progress;
  EXPECT_EQ(progress.windowTitle(), "Progress");
  EXPECT_TRUE(progress.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(progress.Label1->text(), "Building, please wait...");
  EXPECT_FALSE(progress.Animate1->HasAnimation());
  progress.Label1->setText("Building...");
  progress.Label2->clear();
  progress.ProgressBar->setMaximum(3);
  progress.ProgressBar->setValue(0);
  progress.show();
  progress.Animate1->Play(1, 201, -1);
  EXPECT_FALSE(progress.Animate1->GetActive());
  for (int step = 1; step <= 3; ++step) progress.ProgressBar->setValue(step);
  EXPECT_EQ(progress.ProgressBar->value(), 3);
  SaveScreenshot(progress, "progress");
  progress.hide();
}

TEST_F(ServiceWindows, AnimationLoopsOverItsFramesAndStopsWhenTheWindowHides) {
  TProgressForm progress;
  ASSERT_TRUE(progress.Animate1->SetFileName(testsupport::TestDataPath("app/animation4.gif")));
  EXPECT_EQ(progress.Animate1->FrameCount(), 4);
  progress.show();
  // Frames 2 to 3 without end: the animation never leaves that range.
  progress.Animate1->Play(2, 3, -1);
  EXPECT_TRUE(progress.Animate1->GetActive());
  bool sawThird = false;
  for (int i = 0; i < 30; ++i) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const int frame = progress.Animate1->CurrentFrame();
    EXPECT_TRUE(frame == 2 || frame == 3) << frame;
    sawThird = sawThird || frame == 3;
  }
  EXPECT_TRUE(sawThird);
  progress.hide();
  EXPECT_FALSE(progress.Animate1->GetActive());

  // Played once through the range, it rests on its last frame.
  progress.show();
  progress.Animate1->Play(1, 2, 1);
  EXPECT_TRUE(ProcessUntil([&] { return !progress.Animate1->GetActive(); }));
  EXPECT_EQ(progress.Animate1->CurrentFrame(), 2);

  // A file the decoders cannot read, or none, is no animation.
  EXPECT_FALSE(progress.Animate1->SetFileName(testsupport::SourcePath("app/README.md")));
  EXPECT_FALSE(progress.Animate1->HasAnimation());
  EXPECT_FALSE(progress.Animate1->SetFileName(testsupport::TestDataPath("app/missing.avi")));
  EXPECT_EQ(progress.Animate1->CurrentFrame(), 0);
}

namespace {

// Answers the modal prompt once it shows: types Text, then presses Button.
void AnswerPrompt(const QString& text, const char* button) {
  QTimer::singleShot(0, [=] {
    auto* form = qobject_cast<TvoPasswordForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    form->EditPassword->setText(text);
    EXPECT_EQ(form->EditPassword->displayText(), QString(text.size(), '*'));
    EXPECT_EQ(form->width(), 326);
    SaveScreenshot(*form, "password");
    (button == std::string("BtnOK") ? form->BtnOK : form->BtnCancel)->click();
  });
}

}  // namespace

TEST_F(ServiceWindows, PasswordIsAnsweredOnlyWhenThePromptClosesWithOK) {
  AnswerPrompt("s3cret pass", "BtnOK");
  EXPECT_EQ(AskPassword(nullptr), "s3cret pass");
  AnswerPrompt("typed but cancelled", "BtnCancel");
  EXPECT_EQ(AskPassword(nullptr), "");

  // Translated with the store when one is given.
  TvoMultiLanguageSupport store;
  store.AddKey("Mordana_PasswordForm_LabelPassword");
  store.FindKey("Mordana_PasswordForm_LabelPassword")->SetText(voLanguage_German, "Kennwort:");
  store.SetDisplayLanguage(voLanguage_German);
  QTimer::singleShot(0, [] {
    auto* form = qobject_cast<TvoPasswordForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->LabelPassword->text(), "Kennwort:");
    form->reject();
  });
  EXPECT_EQ(AskPassword(&store), "");
}

namespace {

// A line of text as an info item of a fixed height.
class TFixedInfoItem : public QLabel, public IInfoInterface {
 public:
  TFixedInfoItem(int32_t height, const char* text) : QLabel(QString::fromUtf8(text)), height_(height) {
    resize(10, height);
    setWordWrap(true);
  }
  int32_t GetRequiredHeight(int32_t) override { return height_; }
  void UpdateSize() override { resize(width(), height_); }

 private:
  int32_t height_;
};

}  // namespace

TEST_F(ServiceWindows, InfoDialogFitsItsHeightToThePanelsVisibleContent) {
  QWidget owner;
  auto* dialog = new TvoInfoDialogForm(&owner);
  EXPECT_EQ(dialog->windowTitle(), "Info");
  dialog->InfoPanel->AddControl(new TFixedInfoItem(40, "The shell is ready to be saved; its vent was placed."));
  dialog->InfoPanel->AddControl(new TFixedInfoItem(25, "Wall thickness 0.80 mm"));
  auto* hidden = new TFixedInfoItem(300, "hidden");
  hidden->hide();
  dialog->InfoPanel->AddControl(hidden);
  dialog->resize(240, 600);
  dialog->show();
  // The panel's top margin, each shown item with its spacing, 12 below.
  EXPECT_EQ(dialog->height(), 21 + (40 + 10) + (25 + 10) + 12);
  EXPECT_EQ(dialog->InfoPanel->geometry(), dialog->rect());
  SaveScreenshot(*dialog, "info");

  // Freed with its dialog.
  QPointer<TvoInfoPanel> panel = dialog->InfoPanel;
  delete dialog;
  EXPECT_TRUE(panel.isNull());
}
