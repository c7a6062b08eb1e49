// The runner and selection windows of the test suite, on Qt's offscreen
// platform: their controls, a run from the selection to the status line,
// and the dump.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "selftest/SelfTestFixtures.h"
#include "selftest/TestSuiteDataUnit.h"
#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyUnitTestUnit.h"
#include "selftest/qt/TestSuiteFormUnit.h"
#include "selftest/qt/TestSuiteOptionsFormUnit.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"

namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::StartsWith;

std::vector<std::string> TestSuiteFormLines(const QListWidget* list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
  return lines;
}

void SaveTestSuiteFormPicture(QWidget& form, const std::string& name) {
  // The pictures are for looking at; no check reads them back.
  std::filesystem::create_directories(testsupport::TestOutputDir());
  form.grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/" + name));
}

// The status bar's colour beside its text.
QRgb TestSuiteStatusColour(QStatusBar* bar) {
  const QImage picture = bar->grab().toImage();
  // Three pixels from the right edge at half height lies clear of the message, which starts at the
  // left. The mask drops the alpha byte, so 0xFF808080 compares as 0x808080.
  return picture.pixel(picture.width() - 3, picture.height() / 2) & 0xFFFFFF;
}

class TestSuiteForms : public ::testing::Test {
 protected:
  TestSuiteForms() {
    // Qt needs its application object before the first widget is made, so this call comes before
    // the form.
    QtTestApp();
    // The flag is global and outlives a form, so it is set again here; otherwise a test would
    // depend on which one ran before it.
    TestSuiteFirstRun = true;
    testsuite = new Ttestsuite();
  }
  ~TestSuiteForms() override { delete testsuite; }

  std::string StatusText() const { return testsuite->StatusBar->currentMessage().toStdString(); }

  // A member is built before the constructor's body and destroyed after the destructor's, so the
  // form lives wholly inside the test environment.
  TSelfTestEnvironment env_;
};

TEST_F(TestSuiteForms, RunnerControlsHaveTheirCaptionsAndHints) {
  EXPECT_EQ(testsuite->windowTitle(), "UnitTest");
  const struct {
    const char* Name;
    const char* Caption;
    const char* Hint;
  } controls[] = {
      {"RunUnitTest", "RunUnitTest", "Run the bloody test suite"},
      {"FailAtOnce", "Fail-at-once", "Stop after the first failed test"},
      {"ShowFiles", "Show files", "Show all the file units that are tested"},
      {"ShowCases", "Show cases", "Show all the test cases that are evaluated"},
      {"ShowSubCases", "Show subcases", "Show all the subcases that are evaluated"},
      {"ShowFailedOnly", "Show failed only", "Only show the test that fails"},
      {"VerboseTest", "Verbose test", "Run a DEEP, SLOWer test"},
      {"CreateRef", "Create references", "Creat new references for the test suite - DANGEROUS!"},
      {"ActiveTestUnits", "ActiveTestUnits", ""},
      {"StopUnitTest", "Stop", "End the long parts of the running test"},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.Name);
    // The lookup goes by object name. QAbstractButton is the common base of push buttons and check
    // boxes, so one loop covers both.
    auto* button = testsuite->findChild<QAbstractButton*>(c.Name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), c.Caption);
    EXPECT_EQ(button->toolTip().toStdString(), c.Hint);
  }
  EXPECT_EQ(testsuite->OutputBox->toolTip().toStdString(), "Double click on me to run the test suite, please");
  for (const char* name : {"OutputBox", "ProgressBar", "StatusBar"})
    EXPECT_NE(testsuite->findChild<QWidget*>(name), nullptr) << name;
}

TEST_F(TestSuiteForms, SelectionThenRunShowsTheStatusLine) {
  WriteTestSuiteData(env_.dir.File("data"));
  // Saved options that the first run must not take over.
  {
    TUnitTest saved(nullptr);
    saved.VerboseTest = saved.CreateRef = saved.ShowCases = true;
    saved.SaveOptions(UnitTestOptionsFileName());
  }
  testsuite->show();

  // Before the first run the table is empty.
  auto before = std::make_unique<TActiveTestUnits>(testsuite);
  EXPECT_THAT(TestSuiteFormLines(before->activeTestUnits), ElementsAre("Run all tests"));
  // Deleted before the run, although the runner as its parent would delete it too: the selection
  // opened later has to be built from the filled table.
  before.reset();

  env_.messages.Clear();
  // The first run clears this box again, and VerboseTest with it, although the saved options have
  // both on. ShowCases does come from that file.
  testsuite->CreateRef->setChecked(true);
  testsuite->RunUnitTest->click();
  // No preference file has been stored yet, so the run reports it and goes on with no unit active:
  // zero results, and still the status OK.
  EXPECT_EQ(env_.messages.LastText(), "Could not load testsuite preference file <" + UnitTestPrefsFileName() + ">");
  EXPECT_EQ(StatusText(), "Unittest status: OK       All:0   OK:0   Failed:0");
  EXPECT_EQ(TestSuiteStatusColour(testsuite->StatusBar), 0x808080u);
  EXPECT_FALSE(testsuite->VerboseTest->isChecked());
  EXPECT_FALSE(testsuite->CreateRef->isChecked());
  EXPECT_TRUE(testsuite->ShowCases->isChecked());
  // Nothing ran: at most the heap's growth around the run is reported.
  EXPECT_THAT(TestSuiteFormLines(testsuite->OutputBox), Each(StartsWith("    Warning: memleak of ")));

  auto* selection = new TActiveTestUnits(testsuite);
  selection->show();
  // Its collector works on the runner's list: the list is emptied, and with
  // cases shown the freed collector reports its count against no total.
  EXPECT_THAT(TestSuiteFormLines(testsuite->OutputBox), Contains("    Warning: Total cases 0<>-1"));
  EXPECT_THAT(TestSuiteFormLines(selection->activeTestUnits),
              ElementsAre("Run all tests", "TMatrix", "LaPack", "lyUtilUnit", "lyPCAUnit", "lyICPUnit", "puCollision",
                          "FileFormat", "zeVarOdiUnit"));
  // Row numbers are the preference slots, with "Run all tests" at 0, so rows 3 and 7 come back
  // below as GetPref(3) and GetPref(7).
  selection->activeTestUnits->item(3)->setCheckState(Qt::Checked);
  selection->activeTestUnits->item(7)->setCheckState(Qt::Checked);
  selection->AnswerYesAll->setChecked(true);
  SaveTestSuiteFormPicture(*selection, "selftest_active_test_units.png");
  selection->StoreSelection();
  {
    // A fresh runner and a fresh collector read the files back, so the checks see what was stored
    // and not what the windows hold in memory.
    TTestSuiteRunner stored;
    stored.LoadPrefs(UnitTestPrefsFileName());
    EXPECT_EQ(stored.GetPref(0), 0);
    EXPECT_EQ(stored.GetPref(3), 1);
    EXPECT_EQ(stored.GetPref(7), 1);
    TUnitTest options(nullptr);
    ASSERT_TRUE(options.LoadOptions(UnitTestOptionsFileName()));
    EXPECT_TRUE(options.AnswerYesAll);
    // The file saved at the start had this flag on. It is off now because the first run cleared it
    // and StoreSelection wrote the options anew.
    EXPECT_FALSE(options.VerboseTest);
  }
  delete selection;

  testsuite->ShowCases->setChecked(false);
  testsuite->ShowFailedOnly->setChecked(false);
  testsuite->RunUnitTest->click();
  // The utility unit gives 13 results and the file format unit 6, together 19.
  EXPECT_EQ(StatusText(), "Unittest status: OK       All:19   OK:19   Failed:0");
  EXPECT_EQ(TestSuiteStatusColour(testsuite->StatusBar), 0x808080u);
  EXPECT_EQ(testsuite->ProgressBar->value(), 100);
  const std::vector<std::string> lines = TestSuiteFormLines(testsuite->OutputBox);
  ASSERT_GE(lines.size(), 20u);
  EXPECT_EQ(lines[0], "File: <lyTestUtilUnit>");
  // Only ShowFiles is still on among the flags that indent, hence four blanks.
  EXPECT_EQ(lines[1], "    OK    : lyUtilUnit [Faculty]");
  SaveTestSuiteFormPicture(*testsuite, "selftest_testsuite.png");

  // Without the PLY files the run fails and says so in red.
  std::filesystem::remove_all(env_.dir.File("data/UnitTest/TestData/ply"));
  testsuite->ShowFailedOnly->setChecked(true);
  testsuite->RunUnitTest->click();
  // The 13 utility results still pass. The file format unit now gives 4 results instead of 6, all
  // failed, so the total is 13 + 4 = 17.
  EXPECT_EQ(StatusText(), "Unittest status: FAILED       All:17   OK:13   Failed:4");
  EXPECT_EQ(TestSuiteStatusColour(testsuite->StatusBar), 0xFF0000u);
  SaveTestSuiteFormPicture(*testsuite, "selftest_testsuite_failed.png");
}

TEST_F(TestSuiteForms, StopEndsTheVerboseStressPart) {
  WriteTestSuiteData(env_.dir.File("data"));
  testsuite->show();
  // A first run would clear VerboseTest, and the stress part needs it. With the flag off, the test
  // has to fill the table and set the slot itself.
  TestSuiteFirstRun = false;
  testsuite->RegisterAllUnitTests();
  testsuite->SetPref(6, 1);  // the collision unit's slot
  testsuite->SavePrefs();
  testsuite->VerboseTest->setChecked(true);
  testsuite->ShowFailedOnly->setChecked(true);
  EXPECT_FALSE(testsuite->StopUnitTest->isEnabled());
  bool enabledDuringRun = false;
  // The click comes through the events the stress part lets through.
  QTimer::singleShot(0, testsuite, [&] {
    // Read before the click on Stop, so that the values are those of the running test.
    enabledDuringRun = testsuite->StopUnitTest->isEnabled() && !testsuite->ActiveTestUnits->isEnabled();
    testsuite->StopUnitTest->click();
  });
  testsuite->RunUnitTest->click();
  EXPECT_TRUE(enabledDuringRun);
  // The stop comes during the first pass, which does not count as done.
  EXPECT_THAT(TestSuiteFormLines(testsuite->OutputBox),
              Contains("            Stress test stopped on request, 0 of 1 passes done"));
  // The end of the run puts both buttons back: Stop off, the selection on.
  EXPECT_FALSE(testsuite->StopUnitTest->isEnabled());
  EXPECT_TRUE(testsuite->ActiveTestUnits->isEnabled());
  SaveTestSuiteFormPicture(*testsuite, "selftest_testsuite_stopped.png");
}

TEST_F(TestSuiteForms, DoubleClickDumpsTheLines) {
  testsuite->OutputBox->addItems({QStringLiteral("File: <x>"), QStringLiteral("    FAILED: y")});
  // Called directly, without a mouse event, so this covers the dump and its message but not the
  // double click itself.
  testsuite->SaveDump();
  EXPECT_EQ(env_.messages.LastText(), "Dumping data into " + UnitTestDumpFileName());
  std::ifstream in(UnitTestDumpFileName());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // One line per list item, in list order and with the leading blanks kept.
  EXPECT_THAT(lines, ElementsAre("File: <x>", "    FAILED: y"));
}

}  // namespace
