// The milling form: a Start job writes the four files and the combined
// program below the data root and runs a stand-in runner script with its
// two arguments; a plain rebuild writes nothing; the failures stop the job
// with the files written before kept; the milling edition's settings per
// faceplate system; the links; the tree record in both versions.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "features/FeatureTree.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Registry.h"
#include "production/qt/OMillingFeatureFormUnit.h"
#include "production/qt/OMillingPreviewFeatureFormUnit.h"
#include "production/voDMCSetupUnit.h"
#include "production/voGCodeGeneratorComponentA.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/production/MillingFixtures.h"
#include "tests/production/MillingJobEnvironment.h"
#include "view/qt/ValueEdits.h"

namespace {

namespace fs = std::filesystem;

// Follows a milling job from the form's start handler through the program files to the runner
// script, in a data root and with a runner set up for the test. BuildJob makes the chain of model,
// fine preview, rough preview and form; Button1Click then writes both programs, joins them and
// starts the runner, which notes its arguments in a file the tests read. This class plays the
// surrounding application for the edition test: it names the faceplate system, says whether an
// order is running and counts the quit requests. Other tests cover the joining rules by
// themselves, the preview links and the layout of the tree record.
class TMillingSkinStandIn : public IMillingSkin {
 public:
  std::string System = "B";
  bool Order = false;
  // Counted and not just flagged, so a second quit request would show.
  int Quits = 0;
  // Both stay null here; the form gets its previews through AddFeatureLink.
  TOMillingPreviewFeatureForm* Fine = nullptr;
  TOMillingPreviewFeatureForm* Rough = nullptr;
  std::string FaceplateSystem() const override { return System; }
  bool StartedForOrder() const override { return Order; }
  void SaveAndQuit() override { ++Quits; }
  TOMillingPreviewFeatureForm* FinePreview() const override { return Fine; }
  TOMillingPreviewFeatureForm* RoughPreview() const override { return Rough; }
};

// Reads in binary and drops one CR at the line end, so files with CR LF and with LF compare alike.
// Empty lines are kept, which matters for an empty runner argument. A file that does not exist
// gives an empty list.
std::vector<std::string> MillingFormLines(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Returns the bytes as they are, CR included, for checks of the line ends and of text inside a
// line.
std::string MillingFormText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The whole line must match; a longer line that merely contains the text does not count.
bool MillingFormHasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Adds the job environment to the document fixture and offers the tests a ready-made job, the
// files it left and the arguments its runner got.
class MillingFormTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterMillingPreviewForm();
    RegisterMillingForm();
    TDocumentFormTest::SetUp();
    // The environment builds on the test directory, so the base goes first here and last in
    // TearDown.
    env.SetUp(dir);
    data = env.Data;
    runner = env.Runner;
  }
  void TearDown() override {
    env.TearDown();
    TDocumentFormTest::TearDown();
  }
  static void SetRunner(const std::string& path) { millfix::TMillingJobEnvironment::SetRunner(path); }
  // Model, fine preview, rough preview and milling form, the previews
  // rebuilt and linked.
  void BuildJob(float shift = 0) {
    // Unshifted, the large shape stands around the axis. A shift picks the smaller one and moves
    // it along X, so that it stands beside the axis.
    millfix::MakeCylinder(cylinder, shift != 0 ? 3 : 8, 0, 3);
    if (shift != 0) cylinder.TransformBy(TranslationMatrixX4x4f(shift), false);
    cylinder.SaveToSTLFile(dir.File("cylinder.stl"), nullptr);
    TFeatureTreeItem* input = OpenFile(dir.File("cylinder.stl"));
    fine = Insert<TOMillingPreviewFeatureForm>(afOMillPreview, input);
    ASSERT_NE(fine, nullptr);
    // Inserted behind the fine preview, and the form behind this one, so the tree order is fine,
    // rough, form.
    rough = Insert<TOMillingPreviewFeatureForm>(afOMillPreview, fine->GetTreeItem());
    ASSERT_NE(rough, nullptr);
    rough->PBSpinEditHeadRadius->SetValue(1.7);
    // The spin edit alone does not reach the component; this hands the 1.7 over before the
    // rebuild.
    rough->CopyControlsToComponent();
    form = Insert<TOMillingFeatureForm>(afOMilling, rough->GetTreeItem());
    ASSERT_NE(form, nullptr);
    // In tree order, because the rough preview stands behind the fine one.
    fine->Rebuild();
    rough->Rebuild();
    ASSERT_TRUE(fine->GetRebuildSucceeded() && rough->GetRebuildSucceeded()) << messages.LastText();
    // The order of the two calls decides the roles: with both places empty, the first link becomes
    // the fine preview and the second the rough one.
    form->AddFeatureLink(fine->GetTreeItem());
    form->AddFeatureLink(rough->GetTreeItem());
    // Leaves the tests with a count of their own messages only.
    messages.Clear();
  }
  // One argument per line, an empty one as an empty line. The list is empty if the runner has not
  // run, and the file stays from one job to the next unless a test removes it.
  std::vector<std::string> RunnerArguments() const { return MillingFormLines(dir.File("runner-args.txt")); }
  // A directory is listed in no particular order, hence the sort before comparing.
  std::vector<std::string> DataFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  millfix::TMillingJobEnvironment env;
  std::string data, runner;
  TSysModel cylinder;
  TOMillingPreviewFeatureForm* fine = nullptr;
  TOMillingPreviewFeatureForm* rough = nullptr;
  TOMillingFeatureForm* form = nullptr;
};

TEST_F(MillingFormTest, StartWritesTheFilesJoinsTheProgramsAndRunsTheRunner) {
  BuildJob();
  EXPECT_EQ(form->ListBoxPreview1->item(0)->text().toStdString(), fine->GetTreeItem()->GetText());
  EXPECT_EQ(form->ListBoxPreviewRough->count(), 1);
  EXPECT_TRUE(form->ApplyEnabled());

  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_TRUE(DataFiles().empty()) << "a tree rebuild writes no file";

  // The speed reaches the controller program times 250: 50 gives VS 12500 below, and the 40 of a
  // later test gives VS 10000.
  form->EditVectorSpeed->SetValue(50);
  form->Button1Click();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  EXPECT_TRUE(form->JobMilled());
  // The names come from 1.nc and 1.dmc with _fine or _rough put before the extension; the plain
  // 1.dmc is the joined program.
  EXPECT_EQ(DataFiles(), (std::vector<std::string>{"1.dmc", "1_fine.dmc", "1_fine.nc", "1_rough.dmc", "1_rough.nc"}));

  const std::string fineNc = MillingFormText(data + "1_fine.nc"), roughNc = MillingFormText(data + "1_rough.nc");
  // Both programs come from one form, but the incision belongs to the rough one alone.
  EXPECT_NE(roughNc.find("(Incision Start)"), std::string::npos);
  EXPECT_EQ(fineNc.find("Incision"), std::string::npos);
  EXPECT_NE(fineNc.find("(Program for Motor 1 (fine))"), std::string::npos);
  const std::vector<std::string> fineDmc = MillingFormLines(data + "1_fine.dmc");
  const std::vector<std::string> roughDmc = MillingFormLines(data + "1_rough.dmc");
  EXPECT_TRUE(MillingFormHasLine(fineDmc, "VS 12500"));
  EXPECT_TRUE(MillingFormHasLine(fineDmc, "VA 75000"));
  EXPECT_TRUE(MillingFormHasLine(roughDmc, "VS 12500"));

  // Rough lines, the thirteen fixed lines, fine lines, and the fine
  // program's open run closed.
  const std::vector<std::string> combined = MillingFormLines(data + "1.dmc");
  // Also guards the ranges below: with fewer lines fixedAt + 13 plus the fine program would run
  // past the end.
  ASSERT_GT(combined.size(), roughDmc.size() + 13 + fineDmc.size());
  EXPECT_TRUE(std::equal(roughDmc.begin(), roughDmc.end(), combined.begin()));
  // The block stands between the two programs. Its PA , -20000 is a length of 20 times -1000; the
  // test of the joining rules passes 12.5 and gets -12500.
  const std::vector<std::string> fixed = {"LE",
                                          "AMS",
                                          "DP ,,0",
                                          "SP 25000, 25000, 25000",
                                          "AC 256000, 256000, 256000",
                                          "DC 256000, 256000, 256000",
                                          "SP 25000, 25000, 25000",
                                          "PA , -20000",
                                          "BG Y",
                                          "AM",
                                          "PA 0",
                                          "BG X",
                                          "AM"};
  const auto fixedAt = combined.begin() + long(roughDmc.size());
  EXPECT_TRUE(std::equal(fixed.begin(), fixed.end(), fixedAt));
  EXPECT_TRUE(std::equal(fineDmc.begin(), fineDmc.end(), fixedAt + 13));
  // The fine program ends inside a run that has begun, so these two lines close it.
  EXPECT_EQ(std::vector<std::string>(combined.end() - 2, combined.end()), (std::vector<std::string>{"LE", "AMS"}));
  // The first LF must directly follow the first CR LF pair's start. A file without any line end
  // fails as well, since npos + 1 is 0.
  EXPECT_EQ(MillingFormText(data + "1.dmc").find("\n"), MillingFormText(data + "1.dmc").find("\r\n") + 1)
      << "controller lines end in CR LF";

  // The system comes first and is passed even when empty, so the program stays the second
  // argument.
  EXPECT_EQ(RunnerArguments(), (std::vector<std::string>{"", data + "1.dmc"})) << "no faceplate system outside";

  // A program name with blanks, quotes and ";" reaches the runner as one
  // argument, verbatim.
  const std::string odd = "c:\\job \"a\"; touch x 'b' $(id).dmc";
  form->EditDMCFileName1->setText(QString::fromStdString(odd));
  form->Button1Click();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(RunnerArguments(), (std::vector<std::string>{"", data + "job \"a\"; touch x 'b' $(id).dmc"}));
  // The suffix goes before the last extension, and the quotes and the semicolon stay part of the
  // name.
  EXPECT_TRUE(fs::exists(data + "job \"a\"; touch x 'b' $(id)_fine.dmc"));
  // A file x would mean that the part after the semicolon had been run as a command.
  EXPECT_FALSE(fs::exists(dir.File("x")));
}

TEST_F(MillingFormTest, FailuresStopTheJobAndKeepTheFiles) {
  BuildJob();
  struct {
    const char* Name;
    std::string Runner;
    // Null leaves the variable unset, so the script ends with its default exit code.
    const char* Exit;
    const char* Expected;
  } cases[] = {
      {"runner not set", "", nullptr, "no milling runner is set"},
      {"runner missing", dir.File("no-such-runner"), nullptr, "cannot be started"},
      {"runner fails", runner, "3", "ended with exit code 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetRunner(c.Runner);
    // The variable outlives a pass of the loop, so each pass sets or removes it explicitly.
    if (c.Exit)
      setenv("MILLING_RUNNER_EXIT", c.Exit, 1);
    else
      unsetenv("MILLING_RUNNER_EXIT");
    messages.Clear();
    form->Button1Click();
    EXPECT_FALSE(form->GetRebuildSucceeded());
    EXPECT_FALSE(form->JobMilled());
    // One failure gives one message, with no second one from a later step.
    ASSERT_EQ(messages.Count(), 1u);
    const std::string text = messages.LastText();
    // rfind with position 0 tests whether the text starts with the phrase.
    EXPECT_EQ(text.rfind("Unable to perform milling (", 0), 0u) << text;
    EXPECT_NE(text.find(c.Expected), std::string::npos) << text;
    // The files are written before the runner is looked up, so even an unset runner leaves all
    // five.
    EXPECT_EQ(DataFiles().size(), 5u) << "the files stay";
  }
  unsetenv("MILLING_RUNNER_EXIT");
  // With the good runner back, the failures below can only come from writing.
  SetRunner(runner);

  // The case with exit code 3 did run the script and left its arguments; without the removal, the
  // later checks that it never ran would find that old file.
  fs::remove(dir.File("runner-args.txt"));
  // An output folder that does not exist: the writer cannot create the file.
  for (const auto& e : fs::directory_iterator(data)) fs::remove(e.path());
  form->EditGFileName1->setText(QStringLiteral("c:\\missing\\1.nc"));
  messages.Clear();
  form->Button1Click();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.LastText().rfind("Unable to perform milling (", 0), 0u) << messages.LastText();
  // The program file is written before its .dmc conversion, so the valid .dmc name leaves nothing
  // behind either.
  EXPECT_TRUE(DataFiles().empty());
  EXPECT_FALSE(fs::exists(dir.File("runner-args.txt"))) << "the runner never ran";
  form->EditGFileName1->setText(QStringLiteral("c:\\1.nc"));

  // A rough path with two slices in a layer: the writer stops with -1, the
  // truncated rough program is kept and nothing is joined or run.
  TvoSliceLayerList& layers = *rough->Component().GetCorrectedSlices();
  // With at least three layers, the middle index is neither the first nor the last: 3 / 2 is 1.
  // The writer thus gets through some layers before it stops.
  ASSERT_GT(layers.Count(), 2);
  TvoSliceLayer& middle = *layers.Get(layers.Count() / 2);
  auto* copy = new TvoSlice();
  copy->Closed = true;
  // The copy gets new vertices instead of the pointers of the first slice, so the two slices share
  // none.
  for (const TvoSliceVertex* v : *middle.First) copy->Append(new TvoSliceVertex(v->Position));
  middle.Add(copy);
  messages.Clear();
  form->Button1Click();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.LastText(),
            "Unable to perform milling (cannot rebuild TvoGCodeGeneratorComponentA (multiple slices in same layer not "
            "supported)), try another set of parameters");
  // The fine program is written and converted first and is complete. The rough one stopped while
  // being written, so it has no .dmc and there is no joined 1.dmc.
  EXPECT_EQ(DataFiles(), (std::vector<std::string>{"1_fine.dmc", "1_fine.nc", "1_rough.nc"}));
  EXPECT_FALSE(fs::exists(dir.File("runner-args.txt")));
}

TEST_F(MillingFormTest, WriterWarningAsksBeforeTheRunner) {
  // A shape next to the axis: the fine path comes too close to the centre
  // line, which the writer only warns about.
  BuildJob(3.5f);
  form->ChBoxPerformIncision1->setChecked(false);
  // The question comes up inside the click, so the answer has to be ready before it.
  messages.ScriptAnswer(mrNo);
  form->Button1Click();
  // Answering no is a choice and not a failure: the rebuild counts as succeeded, while JobMilled
  // stays false.
  EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_NE(messages.LastText().find("to close to the center line"), std::string::npos) << messages.LastText();
  EXPECT_EQ(messages.Requests()[0].Buttons, TMsgDlgButtons(mbYes | mbNo));
  EXPECT_FALSE(form->JobMilled());
  // The question comes after the writing, so the joined program is there in spite of the no.
  EXPECT_EQ(DataFiles().size(), 5u);
  EXPECT_FALSE(fs::exists(dir.File("runner-args.txt")));
  messages.Clear();
  // The same job with yes goes on to the runner, which shows that the warning by itself blocks
  // nothing.
  messages.ScriptAnswer(mrYes);
  form->Button1Click();
  EXPECT_TRUE(form->JobMilled());
  EXPECT_TRUE(fs::exists(dir.File("runner-args.txt")));
}

TEST_F(MillingFormTest, MillingEditionKeepsItsSettingsPerFaceplateSystem) {
  // The panel's overview picture, named in another case than the folder's.
  std::filesystem::create_directories(dir.File("program/Images/Fresko"));
  // The unusual size serves as a mark: the check of 24 x 16 further down can only pass with this
  // picture.
  QImage overview(24, 16, QImage::Format_RGB32);
  overview.fill(Qt::darkCyan);
  ASSERT_TRUE(overview.save(QString::fromStdString(dir.File("program/Images/Fresko/Overview.bmp")), "BMP"));
  BuildJob();
  form->Button1Click();
  ASSERT_TRUE(form->JobMilled()) << messages.LastText();
  // The job above ran without a skin and in another edition, so it must leave no settings behind.
  EXPECT_FALSE(TRegistry(TRegistryRoot::rrLocalMachine).KeyExists("SOFTWARE\\Quorin\\Fresko\\B"))
      << "outside the milling edition";

  // Edition and user level are global and decide what the form shows and stores, so they are set
  // before the form is used again.
  GlobalMordanaProperty().Edition = kMillingEditionNumber;
  GlobalMordanaProperty().UserLevel = 0;
  TvoDMCSetup stored;
  // Written before the panel is first shown. XOffset has a field on the panel and must turn up
  // there; ZAlign is checked at the end to have survived the form's own write.
  stored.ZAlign = 12345;
  stored.XOffset = 0.25f;
  stored.Write("B");
  TMillingSkinStandIn skin;
  skin.Order = true;
  // The form keeps a plain pointer to this local object, so it has to be cleared before the test
  // returns.
  form->Skin = &skin;
  form->Rebuild();
  EXPECT_FALSE(TRegistry(TRegistryRoot::rrLocalMachine).KeyExists("SOFTWARE\\Quorin\\Fresko\\B"))
      << "nothing is written over values the panel never read";

  // Showing the form fills the panel from the stored values; from here on a job may write them
  // back.
  form->show();
  EXPECT_TRUE(form->PanelEKSkinMill->isVisible());
  EXPECT_EQ(form->GroupBoxEKSkinMill->title().toStdString(), "B Settings");
  EXPECT_EQ(form->ImageOverview->pixmap().size(), QSize(24, 16)) << "the overview picture of the program folder";
  EXPECT_DOUBLE_EQ(form->SkinCorrectionX->GetValue(), 0.25);
  editfix::SaveShot(*form, "milling-form-normal-user.png");
  form->EditVectorSpeed->SetValue(40);
  form->SkinCorrectionY->SetValue(-0.5);
  form->PBSSEKSkinMillPerformIncision->setChecked(false);
  // The change made on the panel must reach the form's own box as well.
  EXPECT_FALSE(form->ChBoxPerformIncision1->isChecked()) << "the panel's box mirrors the form's";
  form->Button1Click();
  ASSERT_TRUE(form->JobMilled()) << messages.LastText();
  // With a skin set, its faceplate system becomes the first argument.
  EXPECT_EQ(RunnerArguments(), (std::vector<std::string>{"B", data + "1.dmc"}));
  EXPECT_EQ(skin.Quits, 1) << "an order's job ends in save and quit";
  TRegistry reg(TRegistryRoot::rrLocalMachine);
  // The key that was absent twice above exists now: a job writes it, a plain rebuild did not.
  ASSERT_TRUE(reg.OpenKeyReadOnly("SOFTWARE\\Quorin\\Fresko\\B"));
  EXPECT_EQ(reg.ReadInteger("VectorSpeed"), 40);
  EXPECT_FALSE(reg.ReadBool("PerformIncision"));
  TvoDMCSetup back;
  ASSERT_TRUE(back.Read("B"));
  EXPECT_FLOAT_EQ(back.YOffset, -0.5f);
  // The offsets and the alignment share one stored setup, so writing YOffset must carry along the
  // values the panel did not change.
  EXPECT_EQ(back.ZAlign, 12345) << "the alignment stays";
  // 40 x 250, the speed typed into the form, has gone into the program as well as into the
  // settings.
  EXPECT_TRUE(MillingFormHasLine(MillingFormLines(data + "1_fine.dmc"), "VS 10000"));

  // User level 0 had the panel; at level 1 it is gone, with the edition and the skin unchanged.
  GlobalMordanaProperty().UserLevel = 1;
  form->show();
  EXPECT_FALSE(form->PanelEKSkinMill->isVisible());
  form->TC1->setCurrentIndex(2);
  editfix::SaveShot(*form, "milling-form-administrator.png");
  form->hide();
  // The form is still there in TearDown, when the local skin no longer exists.
  form->Skin = nullptr;
}

TEST_F(MillingFormTest, LinksTakeOnlyPreviewsInTheirOrder) {
  BuildJob();
  TOMillingPreviewFeatureForm* third = Insert<TOMillingPreviewFeatureForm>(afOMillPreview, form->GetTreeItem());
  ASSERT_NE(third, nullptr);
  // Both places are taken and no line is selected, so the form cannot tell which link to replace
  // and keeps both.
  form->AddFeatureLink(third->GetTreeItem());
  EXPECT_EQ(form->FinePreview(), fine) << "both lines unselected: nothing changes";
  EXPECT_EQ(form->RoughPreview(), rough);
  // The selected line names the link that the next pick replaces.
  form->ListBoxPreviewRough->item(0)->setSelected(true);
  form->AddFeatureLink(third->GetTreeItem());
  EXPECT_EQ(form->RoughPreview(), third);
  // The first tree item is no milling preview.
  form->AddFeatureLink(doc.FeatureTree.GetItem(0));
  EXPECT_EQ(form->FinePreview(), fine) << "no other kind is taken";
  // A job needs a name for the controller program, so emptying it switches Apply off although both
  // links are set.
  form->EditDMCFileName1->clear();
  EXPECT_FALSE(form->ApplyEnabled());
  EXPECT_FALSE(form->BtnApply->isEnabled());
}

TEST_F(MillingFormTest, CombinedProgramClosesOpenRuns) {
  // The three inputs differ in how far their last run got: loaded but not started, started with
  // BGS but not ended, and ended with LE and AMS.
  const std::vector<std::string> open = {"LM XYZ", "LI 1, 2, 3", "LI 1, 2, 3"};
  const std::vector<std::string> begun = {"LM XYZ", "LI 1, 2, 3", "LI 1, 2, 3", "BGS", "LI 1, 2, 3"};
  const std::vector<std::string> closed = {"LI 1, 2, 3", "BGS", "LE", "AMS", "PA 1,2,3"};
  struct {
    const std::vector<std::string>& Rough;
    const std::vector<std::string>& Fine;
    // The lines expected on top of the plain joining. An unstarted rough run needs just BGS, as
    // the fixed block itself opens with LE and AMS. After the fine program nothing follows, so
    // there the same state needs BGS, LE and AMS.
    std::vector<std::string> BeforeFixed, AfterFine;
  } cases[] = {
      {closed, closed, {}, {}},
      {open, open, {"BGS"}, {"BGS", "LE", "AMS"}},
      {begun, begun, {}, {"LE", "AMS"}},
  };
  for (const auto& c : cases) {
    // The length is turned into controller units with a minus sign: 12.5 x -1000 gives PA ,
    // -12500.
    const std::vector<std::string> out = TOMillingFeatureForm::CombinedProgram(c.Rough, c.Fine, 12.5f);
    std::vector<std::string> expected = c.Rough;
    expected.insert(expected.end(), c.BeforeFixed.begin(), c.BeforeFixed.end());
    expected.insert(expected.end(), {"LE", "AMS", "DP ,,0", "SP 25000, 25000, 25000", "AC 256000, 256000, 256000",
                                     "DC 256000, 256000, 256000", "SP 25000, 25000, 25000", "PA , -12500", "BG Y", "AM",
                                     "PA 0", "BG X", "AM"});
    expected.insert(expected.end(), c.Fine.begin(), c.Fine.end());
    expected.insert(expected.end(), c.AfterFine.begin(), c.AfterFine.end());
    EXPECT_EQ(out, expected);
  }
}

TEST_F(MillingFormTest, RecordBytesBothVersionsAndTheLink) {
  BuildJob();
  // The record has a whole number for the speed, so 1234.6 is stored as 1235 and also comes back
  // as 1235.
  form->PBSpinEditMaximumSpeed1->SetValue(1234.6);
  form->ChBoxPerformIncision1->setChecked(false);
  form->EditProgramName1->setText(QStringLiteral("Shell 7"));
  form->EditGFileName1->setText(QStringLiteral("c:\\jobs\\a.nc"));
  form->EditDMCFileName1->setText(QStringLiteral("c:\\jobs\\a.dmc"));
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t at = editfix::RecordAt(file, 3, 30);
  ASSERT_GT(at, 0u);
  uint32_t length = 0;
  uint16_t version = 0;
  // The record head has its length at byte 2 and its version at byte 10.
  std::memcpy(&length, &file[at + 2], 4);
  std::memcpy(&version, &file[at + 10], 2);
  EXPECT_EQ(length, 2048u);
  EXPECT_EQ(version, 2);
  const size_t h = at + 288;
  int32_t link = 0, speed = 0;
  // The link starts at the odd offset 3 and the speed at 7, so both are copied out instead of
  // being read through a cast pointer.
  std::memcpy(&link, &file[h + 3], 4);
  std::memcpy(&speed, &file[h + 7], 4);
  EXPECT_GT(link, 0);
  EXPECT_EQ(speed, 1235);
  EXPECT_EQ(file[h + 11], 0);
  // One length byte followed by that many characters. Each name has a slot of 256 bytes, hence the
  // offsets 12, 268 and 524.
  auto shortString = [&](size_t offset) { return std::string(&file[offset + 1], &file[offset + 1] + file[offset]); };
  EXPECT_EQ(shortString(h + 12), "Shell 7");
  EXPECT_EQ(shortString(h + 268), "c:\\jobs\\a.nc");
  EXPECT_EQ(shortString(h + 524), "c:\\jobs\\a.dmc");

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<TOMillingFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again->FinePreviewItem(), nullptr);
  EXPECT_EQ(again->FinePreviewItem()->GetText(), fine->GetTreeItem()->GetText());
  EXPECT_EQ(again->RoughPreview(), nullptr) << "the rough link is not stored";
  EXPECT_EQ(again->ListBoxPreview1->count(), 1);
  EXPECT_DOUBLE_EQ(again->PBSpinEditMaximumSpeed1->GetValue(), 1235);
  EXPECT_FALSE(again->ChBoxPerformIncision1->isChecked());
  EXPECT_EQ(again->EditGFileName1->text().toStdString(), "c:\\jobs\\a.nc");
  // Apply is on although the rough link is missing, so one preview is enough for it.
  EXPECT_TRUE(again->ApplyEnabled());
  const std::vector<uint8_t> rewritten = BuildTreeFile(back, GlobalMordanaProperty());
  const size_t atAgain = editfix::RecordAt(rewritten, 3, 30);
  ASSERT_GT(atAgain, 0u);
  // Writing the loaded tree again must give the same 2048 bytes, including those that no check
  // above names.
  EXPECT_EQ(std::vector<uint8_t>(rewritten.begin() + long(atAgain), rewritten.begin() + long(atAgain) + 2048),
            std::vector<uint8_t>(file.begin() + long(at), file.begin() + long(at) + 2048));

  // Version 1: the names 17 bytes further on.
  std::vector<uint8_t> old = file;
  // The version takes two bytes, low byte first.
  old[at + 10] = 1, old[at + 11] = 0;
  // The names are wiped up to the end of the record first, so a reader using the newer offsets
  // would find no leftover text.
  std::fill(old.begin() + long(h) + 12, old.begin() + long(at) + 2048, uint8_t(0));
  // Moves three slots of 256 bytes from 12 to 29. The copy reads from file and not from old, as
  // the old and new places overlap.
  for (int k = 0; k < 3; ++k)
    std::copy(file.begin() + long(h) + 12 + 256 * k, file.begin() + long(h) + 12 + 256 * (k + 1),
              old.begin() + long(h) + 29 + 256 * k);
  TAssyForm older;
  older.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(older, old, GlobalMordanaProperty(), "test").Complete);
  auto* first = editfix::FirstFormOf<TOMillingFeatureForm>(older);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->EditProgramName1->text().toStdString(), "Shell 7");
  EXPECT_EQ(first->EditGFileName1->text().toStdString(), "c:\\jobs\\a.nc");
  EXPECT_EQ(first->EditDMCFileName1->text().toStdString(), "c:\\jobs\\a.dmc");
  EXPECT_NE(first->FinePreviewItem(), nullptr);

  // An empty preview list is 0 at H+3.
  TOMillingFeatureForm* bare = Insert<TOMillingFeatureForm>(afOMilling, form->GetTreeItem());
  ASSERT_NE(bare, nullptr);
  const std::vector<uint8_t> two = BuildTreeFile(doc, GlobalMordanaProperty());
  std::vector<size_t> millings;
  // Walks the records by their lengths, because the second milling record is needed. The bound of
  // 12 keeps the head fields inside the file.
  for (size_t r = kTreeFileRecordsStart; r + 12 <= two.size();) {
    uint32_t size = 0;
    uint16_t g = 0, k = 0;
    std::memcpy(&size, &two[r + 2], 4);
    std::memcpy(&g, &two[r + 6], 2);
    std::memcpy(&k, &two[r + 8], 2);
    if (g == 3 && k == 30) millings.push_back(r);
    // A length of 0 would leave r where it is and loop forever.
    if (size == 0) break;
    r += size;
  }
  ASSERT_EQ(millings.size(), 2u);
  // The bare form was inserted behind the linked one, so its record is the second.
  std::memcpy(&link, &two[millings[1] + 288 + 3], 4);
  EXPECT_EQ(link, 0);
}

}  // namespace
