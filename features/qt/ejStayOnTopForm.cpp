#include "features/qt/ejStayOnTopForm.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include "features/qt/OperationCancelUnit.h"
#include "platform/MainThreadDispatcher.h"

namespace {

QPointer<QWidget>& MainWindowSlot() {
  static QPointer<QWidget> mainWindow;
  return mainWindow;
}

// The lock of RunLockedProc, undone in reverse order whatever the action did.
// With a usable control the form itself stays enabled, so that its controls
// keep their own state (editors read it while they rebuild); the input that
// waits is then let through to that control only.
class TUILock {
 public:
  explicit TUILock(QWidget* form, QWidget* usable = nullptr)
      : form_(form), usable_(usable), formLock_(usable ? form : nullptr) {
    QApplication::setOverrideCursor(QCursor(usable ? Qt::BusyCursor : Qt::WaitCursor));
    if (!usable && form_ && form_->isEnabled()) {
      form_->setEnabled(false);
      formDisabled_ = true;
    }
    QWidget* main = FeatureMainWindow();
    if (main && main != form_ && main->isEnabled()) {
      main->setEnabled(false);
      main_ = main;
    }
    stayOnTop_ = qobject_cast<TStayOnTopForm*>(form_);
    if (stayOnTop_ && (!stayOnTop_->StayOnTop() || stayOnTop_ == main)) stayOnTop_ = nullptr;
    if (stayOnTop_) stayOnTop_->SuspendStayOnTop();
  }
  ~TUILock() {
    // Input given meanwhile to the locked windows is dropped here, while it
    // still finds them locked.
    if (usable_)
      ProcessEventsDuringOperation(usable_);
    else
      QApplication::processEvents();
    if (formDisabled_ && form_) form_->setEnabled(true);
    if (main_) main_->setEnabled(true);
    if (stayOnTop_) stayOnTop_->ResumeStayOnTop();
    QApplication::restoreOverrideCursor();
  }
  TUILock(const TUILock&) = delete;
  TUILock& operator=(const TUILock&) = delete;

 private:
  QPointer<QWidget> form_;
  QPointer<QWidget> usable_;
  QPointer<QWidget> main_;
  QPointer<TStayOnTopForm> stayOnTop_;
  // Destroyed after the closing turn, which still drops input to Form.
  TOperationFormLock formLock_;
  bool formDisabled_ = false;
};

bool OnMainThread() { return TMainThreadDispatcher::Instance().IsMainThread(); }

}  // namespace

static TMainWindowCloseQuery& MainCloseQuerySlot() {
  static TMainWindowCloseQuery query;
  return query;
}

void SetFeatureMainWindow(QWidget* mainWindow) { MainWindowSlot() = mainWindow; }

void SetMainWindowCloseQuery(TMainWindowCloseQuery query) { MainCloseQuerySlot() = std::move(query); }

const TMainWindowCloseQuery& GetMainWindowCloseQuery() { return MainCloseQuerySlot(); }

bool MainWindowMayClose() {
  bool canClose = true;
  if (const TMainWindowCloseQuery& query = MainCloseQuerySlot()) query(nullptr, canClose);
  return canClose;
}

QWidget* FeatureMainWindow() { return MainWindowSlot().data(); }

TStayOnTopForm::TStayOnTopForm(QWidget* window) : QDialog(nullptr, Qt::Tool), FOwnerWindow(window) {}

QWidget* TStayOnTopForm::OwnerWindow() const { return FOwnerWindow ? FOwnerWindow.data() : FeatureMainWindow(); }

void TStayOnTopForm::SuspendStayOnTop() {
  FTopMostSuspended = true;
  // A tool window stays above its owner; leaving the top here means no
  // longer being raised above the other windows of the program.
}

void TStayOnTopForm::PauseStayOnTop() { FTopMostSuspended = true; }

void TStayOnTopForm::ResumeStayOnTop() {
  FTopMostSuspended = false;
  if (FStayOnTop && isVisible()) raise();
}

void TStayOnTopForm::KeepOnTop() {
  if (!FStayOnTop || FTopMostSuspended || !isVisible()) return;
  if (QGuiApplication::applicationState() != Qt::ApplicationActive) return;
  QWidget* active = QApplication::activeWindow();
  if (active != this && (active == nullptr || active != OwnerWindow())) return;
  raise();
}

bool TStayOnTopForm::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
      // The window system keeps a tool window above the window it is
      // transient for.
      if (QWidget* owner = OwnerWindow(); owner && owner != this && windowHandle() && owner->windowHandle())
        windowHandle()->setTransientParent(owner->windowHandle());
      break;
    case QEvent::Paint:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
      KeepOnTop();
      break;
    default:
      break;
  }
  return QDialog::event(event);
}

void RunLockedProc(QWidget* form, const std::function<void()>& action) {
  if (!OnMainThread()) {
    action();
    return;
  }
  TUILock lock(form);
  action();
}

void RunLockedProc(QWidget* form, QWidget* usable, const std::function<void()>& action) {
  if (!OnMainThread()) {
    action();
    return;
  }
  TUILock lock(form, usable);
  action();
}

int32_t RunLockedFunc(QWidget* form, const std::function<int32_t()>& action) {
  if (!OnMainThread()) return action();
  TUILock lock(form);
  return action();
}

void DisableWindowGhosting() {}
