// The test suite's tree unit in the program's main window: the 24 trees
// made from their listings into a data folder of the test's own (with the
// stored references) load, rebuild and pass, and the documents they open go
// again; a moved reference vertex fails exactly its compare and reference
// creation renews it (only after Yes); Fail-at-once, the pause question's
// No, a file of another kind and ten open documents each end as they
// should.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/gl/MainFormFixture.h"
#include "app/qt/MordanaTestSuiteHostQt.h"
#include "platform/Registry.h"
#include "production/qt/OCompareFeatureFormUnit.h"
#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyUnitTestUnit.h"
#include "selftest/qt/CavityTreeMakerUnit.h"
#include "selftest/qt/TestSuiteFormUnit.h"
#include "selftest/qt/lyCavityTreesUnit.h"
#include "support/TestPaths.h"

namespace {

class TCavityTreesLines : public IUnitTestOutput {
 public:
  void Clear() override {}
  void AddLine(const std::string& line) override { Lines.push_back(line); }
  void RepaintLines() override {}
  void SetProgress(int32_t /*position*/) override {}
  bool Has(const std::string& part) const {
    for (const std::string& line : Lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> Failed() const {
    std::vector<std::string> failed;
    for (const std::string& line : Lines)
      if (line.find("FAILED") != std::string::npos) failed.push_back(line);
    return failed;
  }
  std::vector<std::string> Lines;
};

std::string CavityTreesFileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CavityTreesUnit : public TMainFormFixture {
 protected:
  void SetUp() override {
    TMainFormFixture::SetUp();
    ::setenv("WB_DATA_ROOT", dir.File("data").c_str(), 1);
    SetMachineRegistryFolder(dir.File("machine"));
    trees = CavityTreeFolder();
    MakeCavityTrees(testsupport::SourcePath("selftest/cavitytrees"),
                    testsupport::SourcePath("tests/data/selftest/cavity"), trees);
    MakeForm();
    ShowForm();
    host = std::make_unique<TMordanaTestSuiteHost>(*form);
    SetTestSuiteDocumentHost(host.get());
    RegisterCavityTreesUnit();
  }
  void TearDown() override {
    SetTestSuiteDocumentHost(nullptr);
    CavityTreesUnitEntry() = TUnitTestEntry{};
    host.reset();
    TMainFormFixture::TearDown();
    ::unsetenv("WB_DATA_ROOT");
    SetMachineRegistryFolder("");
  }
  // The unit alone, through the runner as the window runs it.
  void RunUnit(TUnitTest& collector) {
    TTestSuiteRunner runner;
    runner.RegisterAllUnitTests();
    runner.SetPref(7 + 1, 1);
    runner.RunActiveUnits(collector);
  }
  // Every corner at the first facet's first corner moves a little in X,
  // in the file's own bytes: the same vertex, moved.
  static void MoveOneVertex(const std::string& reference) {
    std::string bytes = CavityTreesFileBytes(reference);
    ASSERT_GT(bytes.size(), 84u + 50u);
    const std::string corner = bytes.substr(84 + 12, 12);
    float x = 0;
    std::memcpy(&x, corner.data(), 4);
    x += 0.01f;
    int moved = 0;
    for (size_t facet = 84; facet + 50 <= bytes.size(); facet += 50)
      for (size_t at = facet + 12; at < facet + 48; at += 12)
        if (bytes.compare(at, 12, corner) == 0) {
          std::memcpy(&bytes[at], &x, 4);
          ++moved;
        }
    ASSERT_GT(moved, 0);
    std::ofstream(reference, std::ios::binary | std::ios::trunc) << bytes;
  }

  std::string trees;
  std::unique_ptr<TMordanaTestSuiteHost> host;
};

// The whole unit as the runner window of the program runs it.
TEST_F(CavityTreesUnit, EveryTreePassesAndLeavesNoDocumentOpen) {
  TestSuiteFirstRun = false;
  form->ToolbarButtonTestSuiteClick();
  ASSERT_NE(testsuite, nullptr);
  Ttestsuite* runner = testsuite;
  WaitUntil([&] { return runner->windowHandle() && runner->windowHandle()->isExposed(); });
  runner->RegisterAllUnitTests();
  runner->SetPref(7 + 1, 1);
  runner->SavePrefs();
  runner->ShowCases->setChecked(true);
  runner->ShowSubCases->setChecked(true);
  runner->ShowFailedOnly->setChecked(false);
  runner->RunUnitTest->click();
  // One result per compare feature; two trees hold two.
  EXPECT_EQ(runner->StatusBar->currentMessage().toStdString(), "Unittest status: OK       All:30   OK:30   Failed:0");
  std::vector<std::string> lines;
  for (int i = 0; i < runner->OutputBox->count(); ++i)
    lines.push_back(runner->OutputBox->item(i)->text().toStdString());
  const auto has = [&lines](const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has("Warning: Cases 30<>1")) << "the unit declares one case";
  EXPECT_TRUE(has("OK    :  [TestTree <" + trees + "test24.qvm>]"));
  EXPECT_FALSE(has("FAILED"));
  EXPECT_TRUE(form->OpenDocuments().empty());
  EXPECT_EQ(form->ActiveDocument(), nullptr);
  EXPECT_FALSE(form->DocumentActive);
  EXPECT_TRUE(form->isVisible());
  // The status bar of a run without failures is grey.
  const QImage picture = runner->grab().toImage();
  const QPoint inBar = runner->StatusBar->geometry().topLeft() + QPoint(runner->StatusBar->width() - 4, 4);
  EXPECT_EQ(picture.pixelColor(inBar * picture.devicePixelRatio()).rgb() & 0xffffff, 0x808080u);
  std::filesystem::create_directories(testsupport::TestOutputDir());
  picture.save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/selftest_cavity_trees_run.png"));
  delete testsuite;
}

TEST_F(CavityTreesUnit, AMovedReferenceVertexFailsItsCompareUntilRenewedOnPurpose) {
  const std::string reference = trees + "references/test05.stl";
  MoveOneVertex(reference);
  const std::string moved = CavityTreesFileBytes(reference);
  {
    TCavityTreesLines lines;
    TUnitTest collector(&lines);
    RunUnit(collector);
    EXPECT_EQ(collector.FailCount, 1);
    ASSERT_EQ(lines.Failed().size(), 1u);
    EXPECT_NE(lines.Failed()[0].find("[TestTree <" + trees + "test05.qvm>]"), std::string::npos) << lines.Failed()[0];
  }
  {
    // Reference creation, answered Cancel: nothing is written.
    TCavityTreesLines lines;
    TUnitTest collector(&lines);
    collector.CreateRef = true;
    messages.Clear();
    messages.ScriptAnswer(mrCancel);
    TestTree(collector, trees + "test05.qvm");
    EXPECT_EQ(CavityTreesFileBytes(reference), moved);
    EXPECT_FALSE(lines.Has("Created new reference file"));
    bool asked = false;
    for (const TMessageRequest& r : messages.Requests())
      asked = asked || r.Text == "Save new reference file: <" + reference + "> ?";
    EXPECT_TRUE(asked);
  }
  {
    TCavityTreesLines lines;
    TUnitTest collector(&lines);
    collector.CreateRef = true;
    collector.AnswerYesAll = true;
    messages.Clear();
    TestTree(collector, trees + "test05.qvm");
    EXPECT_EQ(messages.Count(), 0u) << "Yes to All asks nothing: " << messages.LastText();
    std::vector<std::string> created;
    for (const std::string& line : lines.Lines)
      if (line.find("Created new reference file:") != std::string::npos) created.push_back(line);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_NE(created[0].find("Created new reference file:<" + reference + ">"), std::string::npos);
  }
  EXPECT_NE(CavityTreesFileBytes(reference), moved);
  TUnitTest collector(nullptr);
  TestTree(collector, trees + "test05.qvm");
  EXPECT_EQ(collector.FailCount, 0) << "the renewed reference passes";
  EXPECT_EQ(collector.CaseCount, 1);
}

TEST_F(CavityTreesUnit, StopsAndRefusals) {
  MoveOneVertex(trees + "references/test02.stl");
  {
    // Fail-at-once ends the run at the first failing compare.
    TCavityTreesLines lines;
    TUnitTest collector(&lines);
    collector.FailAtOnce = true;
    RunUnit(collector);
    EXPECT_TRUE(lines.Has("Caught exception...aborting!"));
    EXPECT_FALSE(lines.Has("test03.qvm"));
    // The tree stopped in stays open, as a stopped run leaves it.
    EXPECT_EQ(form->OpenDocuments().size(), 1u);
    form->FreeDocument(form->ActiveDocument());
  }
  {
    // No to the pause question after the first tree.
    TCavityTreesLines lines;
    TUnitTest collector(&lines);
    collector.PauseAfterTreeLoad = true;
    messages.Clear();
    messages.ScriptAnswer(mrNo);
    RunUnit(collector);
    EXPECT_TRUE(lines.Has("Testsuite user break"));
    EXPECT_TRUE(lines.Has("Caught exception...aborting!"));
    ASSERT_GE(messages.Count(), 1u);
    EXPECT_EQ(messages.Requests()[0].Text, "Continue testsuite?");
    EXPECT_EQ(collector.CaseCount, 3) << "the first tree's two compares and the stopped run";
    form->FreeDocument(form->ActiveDocument());
  }
  {
    // A file of another kind, and a missing tree (which would hold no
    // compare to fail), each record one failure and open nothing.
    TCavityTreesLines lines;
    TUnitTest collector(&lines);
    TestTree(collector, trees + "test01.stl");
    EXPECT_EQ(collector.FailCount, 1);
    EXPECT_EQ(collector.CaseCount, 1);
    TestTree(collector, trees + "test99.qvm");
    EXPECT_EQ(collector.FailCount, 2);
    EXPECT_TRUE(lines.Has("Tree file not found: <" + trees + "test99.qvm>"));
    EXPECT_TRUE(form->OpenDocuments().empty());
  }
}

TEST_F(CavityTreesUnit, TenOpenDocumentsLeaveTheTreeFailedAndTheDocumentsAlone) {
  for (int i = 0; i < kMaxDocuments; ++i) form->OpenDocument(/*loadDefaultTree=*/false);
  ASSERT_EQ(form->OpenDocuments().size(), static_cast<size_t>(kMaxDocuments));
  TAssyFormWindow* active = form->ActiveDocument();
  TCavityTreesLines lines;
  TUnitTest collector(&lines);
  TestTree(collector, trees + "test01.qvm");
  EXPECT_EQ(collector.FailCount, 1);
  EXPECT_TRUE(lines.Has("No document window could be opened for <" + trees + "test01.qvm>"));
  EXPECT_EQ(form->OpenDocuments().size(), static_cast<size_t>(kMaxDocuments));
  EXPECT_EQ(form->ActiveDocument(), active);
  EXPECT_TRUE(form->isVisible());
}

}  // namespace

namespace {
// Renews the stored references on purpose, with the unit's own reference
// creation: the trees run with the stored references, each failing compare
// writes its model, and the folder's references are copied to
// $WB_CAVITY_REFERENCES_OUT (tests/data/selftest/cavity), to be checked with
// tests/selftest/tools/cavity_refs_check.py before they are committed.
TEST_F(CavityTreesUnit, DISABLED_RenewStoredReferences) {
  TCavityTreesLines lines;
  TUnitTest collector(&lines);
  collector.CreateRef = true;
  collector.AnswerYesAll = true;
  messages.ScriptAnswer(mrYes);
  RunTestCavityTrees(collector);
  for (const std::string& line : lines.Lines) std::printf("%s\n", line.c_str());
  for (const TMessageRequest& r : messages.Requests()) std::printf("message: %s\n", r.Text.c_str());
  const char* to = std::getenv("WB_CAVITY_REFERENCES_OUT");
  ASSERT_NE(to, nullptr);
  for (const auto& entry : std::filesystem::directory_iterator(trees + "references"))
    std::filesystem::copy_file(entry.path(), std::filesystem::path(to) / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
}
}  // namespace
