#pragma once
// The runner window of the built-in test suite ("UnitTest"): runs the units
// that the selection chooses, with the options of its check boxes, prints
// the result lines into its list, moves its bar and ends with a status line;
// a double click on the list writes the lines into the dump file. The
// program makes it once and keeps it in testsuite.

#include <QWidget>
#include <memory>
#include <string>

#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyUnitTestUnit.h"

class QCheckBox;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStatusBar;

// The collector's lines in a list and its progress in a bar, painted at once
// while the run holds the thread. With a stop flag, the long parts of a run
// that ask for it let the window's events through now and then, so that a
// click can set the flag.
class TListUnitTestOutput : public IUnitTestOutput {
 public:
  TListUnitTestOutput(QListWidget* list, QProgressBar* bar, const bool* stop = nullptr)
      : FList(list), FBar(bar), FStop(stop) {}
  void Clear() override;
  void AddLine(const std::string& line) override;
  void RepaintLines() override;
  void SetProgress(int32_t position) override;
  bool StopRequested() override;

 private:
  QListWidget* FList;
  QProgressBar* FBar;
  const bool* FStop;
  double FLastEvents = 0;
};

class Ttestsuite : public QWidget {
  Q_OBJECT
 public:
  explicit Ttestsuite(QWidget* parent = nullptr);
  ~Ttestsuite() override;

  void RegisterAllUnitTests() { FRunner.RegisterAllUnitTests(); }
  void LoadPrefs() { FRunner.LoadPrefs(UnitTestPrefsFileName()); }
  void SavePrefs() { FRunner.SavePrefs(UnitTestPrefsFileName()); }
  double GetPref(int32_t index) const { return FRunner.GetPref(index); }
  void SetPref(int32_t index, double value) { FRunner.SetPref(index, value); }
  bool GetUnitEntry(int32_t index, TUnitTestEntry& entry) const { return FRunner.GetUnitEntry(index, entry); }
  const TTestSuiteRunner& Runner() const { return FRunner; }
  // Repaints the list and the window after every slot.
  void RunActiveUnits(TUnitTest& collector);

  // A run with the options and the selection as stored and checked. Also
  // started when the list takes the focus; never while a run goes on.
  void RunUnitTestClick();
  // A new selection window each time.
  void ActiveTestUnitsClick();
  // The list's lines into the dump file, after a message naming it.
  void SaveDump();

  // An output on the list and the bar, for the collectors of this window and
  // of the selection window.
  std::unique_ptr<IUnitTestOutput> MakeOutput();

  QListWidget* OutputBox = nullptr;
  QPushButton* RunUnitTest = nullptr;
  QCheckBox* FailAtOnce = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QCheckBox* ShowFiles = nullptr;
  QCheckBox* ShowCases = nullptr;
  QCheckBox* ShowSubCases = nullptr;
  QCheckBox* ShowFailedOnly = nullptr;
  QStatusBar* StatusBar = nullptr;
  QCheckBox* VerboseTest = nullptr;
  QCheckBox* CreateRef = nullptr;
  QPushButton* ActiveTestUnits = nullptr;
  // Enabled while a run goes on: ends its long parts (the verbose stress
  // passes) at their next step.
  QPushButton* StopUnitTest = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetStatus(const QString& text, const char* colour);
  void RunSafely(void (Ttestsuite::*command)());

  TTestSuiteRunner FRunner;
  bool FRunning = false;
  bool FStopRequested = false;
};

// The program's one runner window; null until the first request.
extern Ttestsuite* testsuite;
// Set at program start, cleared by the first run.
extern bool TestSuiteFirstRun;
