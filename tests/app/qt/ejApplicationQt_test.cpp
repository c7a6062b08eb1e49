#include "app/qt/ejApplicationQt.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QWidget>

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

}  // namespace

TEST(TejApplication, ErrorsLeavingAnEventReachTheHandlerAndTheLoopGoesOn) {
  static int argc = 1;
  static char name[] = "app_qt_tests";
  static char* argv[] = {name, nullptr};
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  TejApplication app(argc, argv);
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
