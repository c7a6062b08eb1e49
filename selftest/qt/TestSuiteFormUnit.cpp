/*
 * Runs the selected test units from a window while they occupy the window's own thread. Stored
 * files and check boxes give a run its selection and options; a collector takes the results and
 * hands its lines to TListUnitTestOutput, which paints them without waiting for the event loop.
 * Long parts poll StopRequested, which lets a Stop click through to set FStopRequested. FRunning
 * keeps a second run from starting inside the first, and RunSafely turns exceptions from the
 * window's commands into messages.
 */
#include "selftest/qt/TestSuiteFormUnit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <fstream>

#include "geometry/puMiscUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "selftest/qt/TestSuiteOptionsFormUnit.h"

Ttestsuite* testsuite = nullptr;
bool TestSuiteFirstRun = true;

void TListUnitTestOutput::Clear() { FList->clear(); }

void TListUnitTestOutput::AddLine(const std::string& line) { FList->addItem(QString::fromStdString(line)); }

void TListUnitTestOutput::RepaintLines() {
  FList->scrollToBottom();
  FList->repaint();
}

void TListUnitTestOutput::SetProgress(int32_t position) {
  // QProgressBar ignores a value outside its range, so the position is clamped first: with 0 to
  // 100, a position of 130 fills the bar instead of leaving it where it was.
  FBar->setValue(std::clamp(position, FBar->minimum(), FBar->maximum()));
  FBar->repaint();
}

bool TListUnitTestOutput::StopRequested() {
  // Without a flag there is nothing for a click to set, so no events are let through either.
  if (FStop == nullptr) return false;
  // A tenth of a second between two looks keeps the steps of the long
  // parts fast.
  if (FLastEvents == 0 || HighResElapsed(FLastEvents) > 0.1) {
    // The Stop button's click handler runs inside this call, so the flag read below already shows
    // a click that was waiting.
    QCoreApplication::processEvents();
    // The time is taken after the events, so a slow handler does not use up the next interval.
    FLastEvents = HighResElapsed(0);
  }
  return *FStop;
}

namespace {

QCheckBox* TestSuiteCheckBox(QWidget* parent, const char* name, const char* caption, const char* hint) {
  auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setToolTip(QString::fromLatin1(hint));
  return box;
}

QPushButton* TestSuiteButton(QWidget* parent, const char* name, const char* caption, const char* hint) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  if (hint[0] != '\0') button->setToolTip(QString::fromLatin1(hint));
  return button;
}

}  // namespace

Ttestsuite::Ttestsuite(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("testsuite"));
  setWindowTitle(QStringLiteral("UnitTest"));
  OutputBox = new QListWidget(this);
  OutputBox->setObjectName(QStringLiteral("OutputBox"));
  OutputBox->setToolTip(QStringLiteral("Double click on me to run the test suite, please"));
  OutputBox->setFont(QFont(QStringLiteral("Monospace")));
  // The list itself gets the focus events while its viewport gets the mouse events, so the filter
  // sits on both.
  OutputBox->installEventFilter(this);
  OutputBox->viewport()->installEventFilter(this);
  RunUnitTest = TestSuiteButton(this, "RunUnitTest", "RunUnitTest", "Run the bloody test suite");
  FailAtOnce = TestSuiteCheckBox(this, "FailAtOnce", "Fail-at-once", "Stop after the first failed test");
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  ShowFiles = TestSuiteCheckBox(this, "ShowFiles", "Show files", "Show all the file units that are tested");
  ShowCases = TestSuiteCheckBox(this, "ShowCases", "Show cases", "Show all the test cases that are evaluated");
  ShowSubCases = TestSuiteCheckBox(this, "ShowSubCases", "Show subcases", "Show all the subcases that are evaluated");
  ShowFailedOnly = TestSuiteCheckBox(this, "ShowFailedOnly", "Show failed only", "Only show the test that fails");
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  StatusBar->setAutoFillBackground(true);
  VerboseTest = TestSuiteCheckBox(this, "VerboseTest", "Verbose test", "Run a DEEP, SLOWer test");
  CreateRef =
      TestSuiteCheckBox(this, "CreateRef", "Create references", "Creat new references for the test suite - DANGEROUS!");
  ActiveTestUnits = TestSuiteButton(this, "ActiveTestUnits", "ActiveTestUnits", "");
  StopUnitTest = TestSuiteButton(this, "StopUnitTest", "Stop", "End the long parts of the running test");
  StopUnitTest->setEnabled(false);

  auto* controls = new QVBoxLayout;
  controls->addWidget(RunUnitTest);
  for (QCheckBox* box : {FailAtOnce, ShowFiles, ShowCases, ShowSubCases, ShowFailedOnly, VerboseTest, CreateRef})
    controls->addWidget(box);
  controls->addStretch(1);
  controls->addWidget(ActiveTestUnits);
  controls->addWidget(StopUnitTest);
  auto* grid = new QGridLayout(this);
  grid->addWidget(OutputBox, 0, 0);
  grid->addLayout(controls, 0, 1);
  grid->addWidget(ProgressBar, 1, 0, 1, 2);
  grid->addWidget(StatusBar, 2, 0, 1, 2);
  grid->setColumnStretch(0, 1);
  resize(640, 420);
  // The list would run the suite as the window opens if it took the focus
  // first.
  setFocusProxy(RunUnitTest);
  RunUnitTest->setFocus();

  connect(RunUnitTest, &QPushButton::clicked, this, [this] { RunSafely(&Ttestsuite::RunUnitTestClick); });
  connect(ActiveTestUnits, &QPushButton::clicked, this, [this] { RunSafely(&Ttestsuite::ActiveTestUnitsClick); });
  connect(StopUnitTest, &QPushButton::clicked, this, [this] { FStopRequested = true; });
}

Ttestsuite::~Ttestsuite() {
  // The base class frees the child windows after this body, so a selection window still open at
  // that point finds testsuite null.
  if (testsuite == this) testsuite = nullptr;
}

// A focus event starts the run first and then goes on to the list; a double click is used up here
// by returning true.
bool Ttestsuite::eventFilter(QObject* watched, QEvent* event) {
  if (watched == OutputBox && event->type() == QEvent::FocusIn && !FRunning) RunSafely(&Ttestsuite::RunUnitTestClick);
  // Anywhere on the list, also below its last line.
  if (watched == OutputBox->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    RunSafely(&Ttestsuite::SaveDump);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void Ttestsuite::RunSafely(void (Ttestsuite::*command)()) {
  // An error (an options file that cannot be written) must not leave the
  // window through Qt's event loop.
  try {
    (this->*command)();
  } catch (const Exception& e) {
    ShowError(e.Message());
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

// No stop flag is passed, so an output made here answers StopRequested with false and lets no
// events through.
std::unique_ptr<IUnitTestOutput> Ttestsuite::MakeOutput() {
  return std::make_unique<TListUnitTestOutput>(OutputBox, ProgressBar);
}

void Ttestsuite::SetStatus(const QString& text, const char* colour) {
  StatusBar->setStyleSheet(QStringLiteral("QStatusBar { background-color: %1; }").arg(QLatin1String(colour)));
  StatusBar->showMessage(text);
  StatusBar->repaint();
}

void Ttestsuite::RunActiveUnits(TUnitTest& collector) {
  FRunner.RunActiveUnits(collector, [this] {
    OutputBox->repaint();
    repaint();
  });
}

void Ttestsuite::RunUnitTestClick() {
  // A click let through by StopRequested can call this again from within the run.
  if (FRunning) return;
  FRunning = true;
  // While the run lets events through, only Stop acts: a new selection
  // would change the table under the run.
  FStopRequested = false;
  StopUnitTest->setEnabled(true);
  ActiveTestUnits->setEnabled(false);
  // The destructor puts the flag and the two buttons back on each way out, also when an exception
  // leaves the run.
  struct TRunningGuard {
    Ttestsuite& Form;
    ~TRunningGuard() {
      Form.FRunning = false;
      Form.StopUnitTest->setEnabled(false);
      Form.ActiveTestUnits->setEnabled(true);
    }
  } guard{*this};

  SetStatus(QStringLiteral("Runnig..."), "#ffff00");
  OutputBox->clear();
  // The collector holds a plain pointer to the output, so the output is declared first and thereby
  // destroyed last.
  auto output = std::make_unique<TListUnitTestOutput>(OutputBox, ProgressBar, &FStopRequested);
  auto collector = std::make_unique<TUnitTest>(output.get());
  collector->LoadOptions(UnitTestOptionsFileName());
  LoadPrefs();
  // Only the first run copies the stored options into the boxes, with verbose and reference
  // creation switched off whatever the file says. In later runs the boxes decide.
  if (TestSuiteFirstRun) {
    TestSuiteFirstRun = false;
    collector->VerboseTest = false;
    FailAtOnce->setChecked(collector->FailAtOnce);
    ShowFiles->setChecked(collector->ShowFiles);
    ShowCases->setChecked(collector->ShowCases);
    ShowSubCases->setChecked(collector->ShowSubCases);
    ShowFailedOnly->setChecked(collector->ShowFailedOnly);
    VerboseTest->setChecked(collector->VerboseTest);
    CreateRef->setChecked(false);
  }
  collector->FailAtOnce = FailAtOnce->isChecked();
  collector->ShowFiles = ShowFiles->isChecked();
  collector->ShowCases = ShowCases->isChecked();
  collector->ShowSubCases = ShowSubCases->isChecked();
  collector->ShowFailedOnly = ShowFailedOnly->isChecked();
  collector->VerboseTest = VerboseTest->isChecked();
  collector->CreateRef = CreateRef->isChecked();
  // The options were loaded before the boxes were copied over them, so those without a box here,
  // such as AnswerYesAll, go back as they were read.
  collector->SaveOptions(UnitTestOptionsFileName());

  RegisterAllUnitTests();
  RunActiveUnits(*collector);

  // Twelve cases, eleven passed and one failed, give "All:12   OK:11   Failed:1" on red; without
  // failures the bar turns grey.
  SetStatus(QStringLiteral("Unittest status: %1       All:%2   OK:%3   Failed:%4")
                .arg(QString::fromStdString(collector->StatusWord()))
                .arg(collector->CaseCount)
                .arg(collector->PassCount)
                .arg(collector->FailCount),
            collector->FailCount != 0 ? "#ff0000" : "#808080");
  collector.reset();
  // The tick lasts for one run: left set, it would make the next run create references again.
  CreateRef->setChecked(false);
  show();
}

void Ttestsuite::ActiveTestUnitsClick() {
  // Nobody keeps this pointer: the form deletes itself when closed, or goes with this window as
  // its parent.
  auto* form = new TActiveTestUnits(this);
  form->setEnabled(true);
  form->show();
}

void Ttestsuite::SaveDump() {
  const std::string fileName = UnitTestDumpFileName();
  ShowMessageWide("Dumping data into " + fileName);
  MakeUnitTestFileFolder(fileName);
  // Binary mode keeps each line end a single LF on every platform, and truncation drops what is
  // left of an earlier, longer dump.
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < OutputBox->count(); ++i) out << OutputBox->item(i)->text().toStdString() << '\n';
  out.flush();
  // Stream errors stick, so this one test after the flush covers a failed open, write or flush.
  // After a double click, RunSafely shows the message.
  if (!out) throw EWriteError("Cannot write the dump file " + fileName);
}
