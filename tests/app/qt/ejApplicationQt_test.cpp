#include "app/qt/ejApplicationQt.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QWidget>
#include <memory>

#include "app/ExceptionHandler.h"
#include "platform/MessageSink.h"

namespace {

class TThrowingWidget : public QWidget {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw Exception("Model file could not be read");
    if (e->type() == QEvent::User + 1) throw EAbort();
    return QWidget::event(e);
  }
};

// The binary's one application object is the program's own, made before the
// first test and gone after the last, whichever tests run: a process has one
// application at a time, and the other tests' windows (QtTestApp) take the
// one there is.
class TProgramApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "app_qt_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<TejApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<TejApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const gProgramApplication =
    ::testing::AddGlobalTestEnvironment(new TProgramApplication);

}  // namespace

TEST(TejApplication, ErrorsLeavingAnEventReachTheHandlerAndTheLoopGoesOn) {
  ASSERT_NE(qobject_cast<TejApplication*>(QCoreApplication::instance()), nullptr);
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  TejExceptionHandler handler;

  TThrowingWidget widget;
  QEvent failing(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&widget, &failing));
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_EQ(sink.LastText(), "Model file could not be read.");
  EXPECT_EQ(sink.Requests()[0].Type, TMsgDlgType::mtError);

  QEvent cancelled(QEvent::Type(QEvent::User + 1));
  QCoreApplication::sendEvent(&widget, &cancelled);
  EXPECT_EQ(sink.Count(), 1u);  // the silent cancel shows nothing

  // Posted events go through the same hook from the loop.
  QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
  QCoreApplication::processEvents();
  EXPECT_EQ(sink.Count(), 2u);
}
