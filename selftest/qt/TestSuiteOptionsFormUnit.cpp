/*
 * Edits the runner's selection and two options of the options file in a window without an OK
 * button. FillList loads both files into check marks; when the window loses activation,
 * changeEvent has CloseForm write them back through StoreSelection. The selection lives in the
 * runner behind testsuite, so without that window neither loading nor storing does anything.
 */
#include "selftest/qt/TestSuiteOptionsFormUnit.h"

#include <QCheckBox>
#include <QEvent>
#include <QListWidget>
#include <QVBoxLayout>
#include <memory>

#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyUnitTestUnit.h"
#include "selftest/qt/TestSuiteFormUnit.h"

namespace {

// The slot whose element a line stands for, one below: line 0 "Run all
// tests" stands for element 0.
constexpr int kActiveUnitsElementRole = Qt::UserRole + 1;

}  // namespace

TActiveTestUnits::TActiveTestUnits(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("ActiveTestUnits"));
  setWindowTitle(QStringLiteral("ActiveTestUnits"));
  activeTestUnits = new QListWidget(this);
  activeTestUnits->setObjectName(QStringLiteral("activeTestUnits"));
  PauseAfterTreeLoad = new QCheckBox(QStringLiteral("Pause after tree load"), this);
  PauseAfterTreeLoad->setObjectName(QStringLiteral("PauseAfterTreeLoad"));
  AnswerYesAll = new QCheckBox(QStringLiteral("Answer Yes to All"), this);
  AnswerYesAll->setObjectName(QStringLiteral("AnswerYesAll"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(activeTestUnits, 1);
  layout->addWidget(PauseAfterTreeLoad);
  layout->addWidget(AnswerYesAll);
  resize(240, 300);
  // Comes last because FillList writes into the list and both check boxes made above.
  FormCreate();
}

void TActiveTestUnits::FormCreate() {
  FillList();
  repaint();
}

void TActiveTestUnits::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The event comes on gaining as well as on losing activation; only losing it stores. CloseForm
  // writes the files but leaves the window open.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) CloseForm();
}

void TActiveTestUnits::CloseForm() {
  // Leaving the window must not raise through the event loop: a file that
  // cannot be written is reported.
  try {
    StoreSelection();
  } catch (const Exception& e) {
    ShowError(e.Message());
  }
}

void TActiveTestUnits::FillList() {
  if (testsuite == nullptr) return;
  activeTestUnits->clear();
  auto addLine = [this](const QString& text, int32_t element) {
    auto* item = new QListWidgetItem(text, activeTestUnits);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setData(kActiveUnitsElementRole, element);
    item->setCheckState(testsuite->GetPref(element) != 0 ? Qt::Checked : Qt::Unchecked);
  };
  // Must come before the first addLine, which takes its check mark from GetPref.
  testsuite->LoadPrefs();
  addLine(QStringLiteral("Run all tests"), 0);
  const TTestSuiteRunner& runner = testsuite->Runner();
  for (int32_t slot = 0; slot < runner.UnitCount(); ++slot) {
    const std::string name = runner.UnitDisplayName(slot, false);
    // Slots without a name get no line, so a row number is no element number: with only slot 1
    // unnamed, slot 2 sits in row 2 but carries element 3.
    if (!name.empty()) addLine(QString::fromStdString(name), slot + 1);
  }
  std::unique_ptr<IUnitTestOutput> output = testsuite->MakeOutput();
  TUnitTest collector(output.get());
  collector.LoadOptions(UnitTestOptionsFileName());
  PauseAfterTreeLoad->setChecked(collector.PauseAfterTreeLoad);
  AnswerYesAll->setChecked(collector.AnswerYesAll);
}

void TActiveTestUnits::StoreSelection() {
  if (testsuite == nullptr) return;
  for (int i = 0; i < activeTestUnits->count(); ++i) {
    const QListWidgetItem* item = activeTestUnits->item(i);
    // A ticked line is stored as 1, whatever nonzero value made FillList tick it; slots without a
    // line are not touched here.
    testsuite->SetPref(item->data(kActiveUnitsElementRole).toInt(), item->checkState() == Qt::Checked ? 1 : 0);
  }
  testsuite->SavePrefs();
  std::unique_ptr<IUnitTestOutput> output = testsuite->MakeOutput();
  TUnitTest collector(output.get());
  // The file is read first so that saving changes just these two options and keeps what the runner
  // window stored.
  collector.LoadOptions(UnitTestOptionsFileName());
  collector.PauseAfterTreeLoad = PauseAfterTreeLoad->isChecked();
  collector.AnswerYesAll = AnswerYesAll->isChecked();
  collector.SaveOptions(UnitTestOptionsFileName());
}
