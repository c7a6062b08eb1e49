#pragma once
// The window that every feature form and editor lives in: a tool window of
// the program's main window that keeps itself above it while the program is
// active, and the helpers that run an action with the user interface locked.
//
// A drop-down list that a form opens must not end up behind it: the form then
// pauses or suspends its hold on the top until the list closes.

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>

class QEvent;
class TObject;

// The program's main window, the owner of the tool windows; null when the
// program has none (tests, batch runs). The main window sets it.
void SetFeatureMainWindow(QWidget* mainWindow);
QWidget* FeatureMainWindow();

// The main window's close query (CanClose starts true). The main window asks
// it before it closes; an editor that rebuilds in the background replaces it
// meanwhile. Empty: closing is allowed.
using TMainWindowCloseQuery = std::function<void(TObject* sender, bool& canClose)>;
void SetMainWindowCloseQuery(TMainWindowCloseQuery query);
const TMainWindowCloseQuery& GetMainWindowCloseQuery();
// Whether the query lets the main window close now.
bool MainWindowMayClose();

class TStayOnTopForm : public QDialog {
  Q_OBJECT
 public:
  // A tool window above Window, else above the main window. The form is
  // not Window's child: its owner frees it.
  explicit TStayOnTopForm(QWidget* window = nullptr);

  // Suspend also lets the window leave the top; Pause only stops putting it
  // back. Resume puts it on top again.
  void SuspendStayOnTop();
  void PauseStayOnTop();
  void ResumeStayOnTop();
  bool TopMostSuspended() const { return FTopMostSuspended; }
  // Whether the window keeps itself on top at all (on by default).
  bool StayOnTop() const { return FStayOnTop; }
  void SetStayOnTop(bool value) { FStayOnTop = value; }

 protected:
  bool event(QEvent* event) override;

 private:
  // Back on top, without moving, sizing or activating it, while the program
  // is active and its active window is this form or the main window.
  void KeepOnTop();

  // The window this one stays above, when it has one.
  QWidget* OwnerWindow() const;

  QPointer<QWidget> FOwnerWindow;
  bool FTopMostSuspended = false;
  bool FStayOnTop = true;
};

// Runs Action with the hourglass shown and Form and the main window disabled,
// and undoes both afterwards, also when Action raises (the error then goes
// on). Off the main thread Action simply runs.
void RunLockedProc(QWidget* form, const std::function<void()>& action);
// As above, but Form stays enabled and the busy cursor shows: Action lets
// the waiting events through now and then (ProcessEventsDuringOperation),
// and of the user's input only what goes to Usable (a control on Form, such
// as its Cancel button) is taken.
void RunLockedProc(QWidget* form, QWidget* usable, const std::function<void()>& action);
int32_t RunLockedFunc(QWidget* form, const std::function<int32_t()>& action);

// The system replaces no busy window by a ghost copy here; kept so that the
// program entry reads as it does elsewhere.
void DisableWindowGhosting();
