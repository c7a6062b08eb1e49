#pragma once
// The window shown while the program starts: the edition's picture, the
// maker's logo, web address and notice, and the version. It closes itself
// when its timer fires and is then gone for good: the program's reference to
// it is cleared, so later code sees no splash.

#include <QWidget>

#include "platform/ObjectRoot.h"

class QFrame;
class QLabel;
class QTimer;
class TniImageComponentA;

class TSplashForm : public QWidget, public TObject {
  Q_OBJECT
 public:
  explicit TSplashForm(QWidget* parent = nullptr);
  ~TSplashForm() override;

  QFrame* Panel1 = nullptr;
  QFrame* Shape1 = nullptr;
  TniImageComponentA* Image = nullptr;
  TniImageComponentA* ImageQuorinLogo = nullptr;
  QLabel* LabelWeb = nullptr;
  QLabel* LabelNotice = nullptr;
  QLabel* LabelVersionCaption = nullptr;
  QLabel* LabelVersion = nullptr;
  // Stopped until the main window's show step sets and starts it.
  QTimer* CloseTimer = nullptr;

  void FormShow();
  // Hides the window, frees it after the current message and clears the
  // program's reference.
  void CloseTimerTimer();
  // Returns once the program's splash has closed; at once when none shows.
  // MainWindow stays disabled meanwhile (see WaitForSplash).
  static void WaitUntilClosed(QWidget* mainWindow = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
};

// The program's splash; null once it closed (or before it was made). The
// window sets it when made and clears it when freed.
extern TSplashForm* SplashForm;

// While the splash shows and its timer runs: MainWindow (the program's main
// window when null) is disabled and messages are processed until the splash
// is gone, then the window is enabled again. Returns at once otherwise.
void WaitForSplash(QWidget* mainWindow = nullptr);
