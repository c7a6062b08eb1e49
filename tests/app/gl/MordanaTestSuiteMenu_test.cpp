// The main window's way into the developer test suite: the Help menu's item
// for the Administrator level opens the one runner window, whose selection
// and run work as in the program.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/gl/MainFormFixture.h"
#include "platform/Registry.h"
#include "selftest/TestSuiteDataUnit.h"
#include "selftest/qt/TestSuiteFormUnit.h"
#include "selftest/qt/TestSuiteOptionsFormUnit.h"
#include "support/TestPaths.h"

namespace {

using ::testing::ElementsAre;

std::vector<std::string> TestSuiteMenuLines(const QListWidget* list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
  return lines;
}

// The folder is made first because QPixmap::save creates no directories. The result of save is not
// looked at, so a picture that can't be written does not fail the test.
void SaveTestSuiteMenuPicture(QWidget& window, const std::string& name) {
  std::filesystem::create_directories(testsupport::TestOutputDir());
  window.grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/" + name));
}

class MordanaTestSuiteMenu : public TMainFormFixture {
 protected:
  void SetUp() override {
    TMainFormFixture::SetUp();
    ::setenv("WB_DATA_ROOT", dir.File("data").c_str(), 1);
    // The registry folder, like the environment variable set above, holds for the whole process,
    // so TearDown clears both before another test runs.
    SetMachineRegistryFolder(dir.File("machine"));
    // Set back to true so that the test begins as a fresh process would, even when an earlier test
    // in it has run the suite.
    TestSuiteFirstRun = true;
  }
  void TearDown() override {
    TMainFormFixture::TearDown();
    ::unsetenv("WB_DATA_ROOT");
    SetMachineRegistryFolder("");
  }
};

TEST_F(MordanaTestSuiteMenu, HelpItemOpensTheOneRunnerForAdministrators) {
  WriteTestSuiteData(dir.File("data"));
  TMordanaMainForm& main = MakeForm();
  ShowForm();
  ASSERT_NE(main.TestSuite1, nullptr);
  EXPECT_EQ(main.TestSuite1->text().toStdString(), "Test suite...");
  EXPECT_TRUE(main.Help1->actions().contains(main.TestSuite1));
  GlobalMordanaProperty().UserLevel = 0;
  // The item's visibility is brought up to date when the menu is about to show. The test emits
  // that signal itself after each change of level instead of popping the menu up: level 0 hides
  // the item, level 1 shows it.
  emit main.Help1->aboutToShow();
  EXPECT_FALSE(main.TestSuite1->isVisible());
  GlobalMordanaProperty().UserLevel = 1;
  emit main.Help1->aboutToShow();
  EXPECT_TRUE(main.TestSuite1->isVisible());

  // Null here proves that the trigger below makes the window, not something before it.
  ASSERT_EQ(testsuite, nullptr);
  main.TestSuite1->trigger();
  ASSERT_NE(testsuite, nullptr);
  Ttestsuite* runner = testsuite;
  // windowHandle() is null until the native window exists, so it is tested before isExposed() is
  // called on it.
  WaitUntil([&] { return runner->windowHandle() && runner->windowHandle()->isExposed(); });
  EXPECT_TRUE(runner->isVisible());
  EXPECT_EQ(runner->windowTitle().toStdString(), "UnitTest");
  // A second trigger must bring back the same window, so the pointer kept from the first one still
  // has to match.
  main.TestSuite1->trigger();
  EXPECT_EQ(testsuite, runner);

  // Before a first run the selection holds "Run all tests" alone.
  runner->ActiveTestUnits->click();
  auto* selection = runner->findChild<TActiveTestUnits*>();
  ASSERT_NE(selection, nullptr);
  EXPECT_THAT(TestSuiteMenuLines(selection->activeTestUnits), ElementsAre("Run all tests"));
  selection->activeTestUnits->item(0)->setCheckState(Qt::Checked);
  selection->StoreSelection();
  selection->close();
  // Lets the events queued by the closing run before the tests start.
  QCoreApplication::processEvents();

  // click() calls the connected slots before it returns, so the status bar can be read on the next
  // line. The totals add up: 1513 + 21 = 1534.
  runner->RunUnitTest->click();
  // Every unit: the collision unit's known failures among them.
  EXPECT_EQ(runner->StatusBar->currentMessage().toStdString(),
            "Unittest status: FAILED       All:1534   OK:1513   Failed:21");
  SaveTestSuiteMenuPicture(*runner, "selftest_menu_testsuite.png");

  runner->ActiveTestUnits->click();
  // Looked up again, so that nothing rests on the pointer taken before the first window was
  // closed.
  selection = runner->findChild<TActiveTestUnits*>();
  ASSERT_NE(selection, nullptr);
  WaitUntil([&] { return selection->windowHandle() && selection->windowHandle()->isExposed(); });
  EXPECT_THAT(TestSuiteMenuLines(selection->activeTestUnits),
              ElementsAre("Run all tests", "TMatrix", "LaPack", "lyUtilUnit", "lyPCAUnit", "lyICPUnit", "puCollision",
                          "FileFormat", "zeVarOdiUnit"));
  SaveTestSuiteMenuPicture(*selection, "selftest_menu_active_test_units.png");

  // The runner goes with the program's main window.
  form.reset();
  EXPECT_EQ(testsuite, nullptr);
}

}  // namespace
