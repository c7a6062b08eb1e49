#include "features/qt/OperationCancelUnit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>
#include <exception>

#include "platform/Exceptions.h"
#include "view/qt/wyOpenGLWidget.h"

namespace {

bool OnUserInterfaceThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool IsUserInput(const QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    // The window system's close button; a close from the program's own
    // code goes through.
    case QEvent::Close:
      return event.spontaneous();
    default:
      return false;
  }
}

int32_t& LiveCancellableGauges() {
  static int32_t count = 0;
  return count;
}

class TOperationEventFilter : public QObject {
 public:
  explicit TOperationEventFilter(QWidget* target) : FTarget(target) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A timer's tick that is passed over comes again after its interval, so
    // nothing a timer starts runs in the middle of the operation.
    if (event->type() == QEvent::Timer) return true;
    if (!IsUserInput(*event)) return false;
    // The window hands input on to the widget under the mouse or with the
    // focus; the widget decides.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return !watched->isWindowType();
    return !(FTarget && (widget == FTarget || FTarget->isAncestorOf(widget)));
  }

 private:
  QPointer<QWidget> FTarget;
};

}  // namespace

void ProcessEventsDuringOperation(QWidget* target) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !OnUserInterfaceThread()) return;
  TOperationEventFilter filter(target);
  app->installEventFilter(&filter);
  const TScenePaintHold hold;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  app->removeEventFilter(&filter);
}

bool CancellableOperationRunning() { return LiveCancellableGauges() > 0; }

TCancellableGauge::~TCancellableGauge() { --LiveCancellableGauges(); }

TCancellableGauge::TCancellableGauge(TGauge* real, QWidget* cancelButton)
    : FReal(real), FCancelButton(cancelButton), FLastTurn(std::chrono::steady_clock::now()) {
  ++LiveCancellableGauges();
  if (!real) return;
  TGauge::SetMinValue(real->GetMinValue());
  TGauge::SetMaxValue(real->GetMaxValue());
  TGauge::SetProgress(real->GetProgress());
  TGauge::SetVisible(real->GetVisible());
}

void TCancellableGauge::SetMinValue(int32_t value) {
  TGauge::SetMinValue(value);
  if (FReal) FReal->SetMinValue(value);
}

void TCancellableGauge::SetMaxValue(int32_t value) {
  TGauge::SetMaxValue(value);
  if (FReal) FReal->SetMaxValue(value);
}

void TCancellableGauge::SetVisible(bool value) {
  TGauge::SetVisible(value);
  if (FReal) FReal->SetVisible(value);
}

void TCancellableGauge::SetProgress(int32_t value) {
  const int32_t before = GetProgress();
  TGauge::SetProgress(value);
  if (FReal) FReal->SetProgress(value);
  // A gauge put back (as scope guards do on the way out), a report while an
  // error unwinds or one from another thread neither lets events through
  // nor raises, and one at the range's start does not raise.
  if (value < before || std::uncaught_exceptions() > 0 || !OnUserInterfaceThread()) return;
  const auto now = std::chrono::steady_clock::now();
  if (!FCancelRequested && now - FLastTurn >= kEventInterval) {
    // The interval runs from the end of a turn, so a slow repaint cannot
    // take more than its share of the operation's time.
    ProcessEventsDuringOperation(FCancelButton);
    ++FEventTurns;
    FLastTurn = std::chrono::steady_clock::now();
  }
  if (FCancelRequested && value > GetMinValue()) throw EAbort();
}
