#include "features/qt/OperationCancelUnit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <vector>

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

// The forms that an operation locks while their Cancel stays usable.
std::vector<QPointer<QWidget>>& LockedForms() {
  static std::vector<QPointer<QWidget>> forms;
  return forms;
}

bool InLockedForm(const QWidget& widget) {
  for (const QPointer<QWidget>& form : LockedForms())
    if (form && (form == &widget || form->isAncestorOf(&widget))) return true;
  return false;
}

// Depth of ProcessEventsDuringOperation's turns.
int32_t& EventTurnDepth() {
  static int32_t depth = 0;
  return depth;
}

// A copy of input that can wait; nil for input that cannot (a drop's data
// dies with the drag; touch and tablet points are shared with their device).
std::unique_ptr<QEvent> WaitingCopy(const QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      // Built anew, since a copy would share its point with the original,
      // which Qt moves on as it hands the event to the parents.
      const auto& mouse = static_cast<const QMouseEvent&>(event);
      return std::make_unique<QMouseEvent>(mouse.type(), mouse.position(), mouse.scenePosition(),
                                           mouse.globalPosition(), mouse.button(), mouse.buttons(), mouse.modifiers(),
                                           mouse.pointingDevice());
    }
    case QEvent::Wheel: {
      const auto& wheel = static_cast<const QWheelEvent&>(event);
      return std::make_unique<QWheelEvent>(wheel.position(), wheel.globalPosition(), wheel.pixelDelta(),
                                           wheel.angleDelta(), wheel.buttons(), wheel.modifiers(), wheel.phase(),
                                           wheel.inverted(), wheel.source(), wheel.pointingDevice());
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
      return std::unique_ptr<QEvent>(event.clone());
    // The window system's close button: the window is closed afterwards.
    case QEvent::Close:
      return std::make_unique<QEvent>(QEvent::Close);
    default:
      return nullptr;
  }
}

// The user's input that came during an operation and went elsewhere than
// its Cancel: handed on in the order given once the operation is over, so
// that a drag or typing that went on meanwhile is not lost. Input that comes
// while some still waits queues behind it. Input to a control that was
// disabled or locked when it came is dropped, as the control itself would
// drop it.
class TWaitingInput : public QObject {
 public:
  static TWaitingInput& Instance() {
    // Goes with the application object, which a test may make anew.
    static QPointer<TWaitingInput> waiting;
    if (!waiting) waiting = new TWaitingInput(QCoreApplication::instance());
    return *waiting;
  }

  // Answers whether the event waits (else it is dropped).
  bool Keep(QObject* receiver, const QEvent& event) {
    if (auto* widget = qobject_cast<QWidget*>(receiver); widget && (!widget->isEnabled() || InLockedForm(*widget)))
      return false;
    std::unique_ptr<QEvent> copy = WaitingCopy(event);
    if (!copy) return false;
    FItems.push_back({receiver, std::move(copy)});
    if (!FWatching) {
      QCoreApplication::instance()->installEventFilter(this);
      FWatching = true;
    }
    if (!FTimer.isActive()) FTimer.start(0);
    return true;
  }

  // The operation is over: hand the waiting input on soon.
  void OperationEnded() {
    if (!FItems.empty() && !FTimer.isActive()) FTimer.start(0);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Turns of an operation decide themselves; input that a handed-on event
    // brings about (a menu it opens) is taken at once, and so is input to a
    // dialog that shows meanwhile.
    if (EventTurnDepth() > 0 || FHanding > 0 || QApplication::activeModalWidget()) return false;
    if (!IsUserInput(*event)) return false;
    if (watched->isWindowType() && !watched->isWidgetType()) return false;
    return Keep(watched, *event);
  }

 private:
  explicit TWaitingInput(QObject* parent) : QObject(parent) {
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] { HandOn(); });
  }

  void HandOn() {
    if (FHanding > 0) return;
    // Not while an operation runs or a dialog asks something: the input
    // was given to the windows below.
    if (EventTurnDepth() > 0 || CancellableOperationRunning() || QApplication::activeModalWidget()) {
      FTimer.start(50);
      return;
    }
    ++FHanding;
    while (!FItems.empty() && EventTurnDepth() == 0 && !CancellableOperationRunning() &&
           !QApplication::activeModalWidget()) {
      TItem item = std::move(FItems.front());
      FItems.pop_front();
      if (!item.Receiver) continue;
      if (item.Event->type() == QEvent::Close) {
        if (auto* widget = qobject_cast<QWidget*>(item.Receiver.data())) widget->close();
        continue;
      }
      QCoreApplication::sendEvent(item.Receiver, item.Event.get());
    }
    --FHanding;
    if (!FItems.empty()) {
      FTimer.start(50);
    } else if (FWatching) {
      QCoreApplication::instance()->removeEventFilter(this);
      FWatching = false;
    }
  }

  struct TItem {
    QPointer<QObject> Receiver;
    std::unique_ptr<QEvent> Event;
  };
  std::deque<TItem> FItems;
  QTimer FTimer;
  bool FWatching = false;
  int32_t FHanding = 0;
};

class TOperationEventFilter : public QObject {
 public:
  explicit TOperationEventFilter(QWidget* target) : FTarget(target) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A timer's tick that is passed over comes again after its interval, so
    // nothing a timer starts runs in the middle of the operation.
    if (event->type() == QEvent::Timer) return true;
    if (!IsUserInput(*event)) return false;
    // A query whether a control takes a key has no effect of its own.
    if (event->type() == QEvent::ShortcutOverride) return false;
    // The window hands input on to the widget under the mouse or with the
    // focus; the widget decides.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget && watched->isWindowType()) return false;
    if (widget && FTarget && (widget == FTarget || FTarget->isAncestorOf(widget))) return false;
    TWaitingInput::Instance().Keep(watched, *event);
    return true;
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
  struct TTurn {
    TTurn() { ++EventTurnDepth(); }
    ~TTurn() { --EventTurnDepth(); }
    TTurn(const TTurn&) = delete;
    TTurn& operator=(const TTurn&) = delete;
  } turn;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  app->removeEventFilter(&filter);
}

TOperationFormLock::TOperationFormLock(QWidget* form) {
  if (form) LockedForms().emplace_back(form);
  FForm = form;
}

TOperationFormLock::~TOperationFormLock() {
  auto& forms = LockedForms();
  if (FForm) {
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
      if (*it == FForm) {
        forms.erase(std::next(it).base());
        break;
      }
  }
  std::erase_if(forms, [](const QPointer<QWidget>& form) { return form.isNull(); });
}

bool CancellableOperationRunning() { return LiveCancellableGauges() > 0; }

TCancellableGauge::~TCancellableGauge() {
  if (--LiveCancellableGauges() == 0 && QCoreApplication::instance()) TWaitingInput::Instance().OperationEnded();
}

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
