// The shell QA edition's skin on a tree of its template's shape: the
// buttons at the start, both models loaded and coloured, the fast align and
// reset of both transforms, going back from the difference map, the report
// buttons at any step, the difference callbacks, the defaults a tree from
// New writes, and the model-information window.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "inspection/qt/P2DSliceFeatureFormUnit.h"
#include "inspection/qt/PGenerateReportFeatureFormUnit.h"
#include "inspection/qt/qeReportComponentA.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "production/qt/ODiffMapFeatureFormUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/EKSkinQAUnit.h"
#include "skins/qt/EKSkinQCModelInfoFormUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/QtTestApp.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/skins/SkinTestSupport.h"
#include "tools/qt/OSelectionFeatureFormUnit.h"

namespace {

namespace fs = std::filesystem;

// The window's width is compared at three stages: with the initial dashes, after a longer name,
// and after a name far too long to fit. The first width has to be taken before any name is set,
// since it is the baseline that the growth check depends on.
TEST(ShellQAModelInformation, ShowsBothNamesAndFitsItsWidth) {
  QtTestApp();
  TEKSkinQCModelInfoForm form;
  EXPECT_EQ(form.windowTitle(), "Model information");
  EXPECT_EQ(form.LabelInputModelName->text(), "-");
  const int narrow = form.width();
  form.SetReferenceModelName("/lab/reference/" + std::string(40, 'r') + ".stl");
  form.SetInputModelName("/lab/shells/compared.stl");
  EXPECT_EQ(form.ReferenceModelName().substr(0, 15), "/lab/reference/");
  EXPECT_GT(form.width(), narrow);
  EXPECT_LE(form.width(), form.maximumWidth());
  // With 400 wide letters the width must equal the maximum exactly, so the window stops growing
  // there instead of following the text.
  form.SetReferenceModelName(std::string(400, 'w'));
  EXPECT_EQ(form.width(), form.maximumWidth());
  // A short name replaces the 400 letters before the window is grabbed, so the picture shows
  // ordinary content.
  form.SetReferenceModelName("/lab/reference/r.stl");
  const QImage image = form.grab().toImage();
  if (const char* folder = std::getenv("WB_SCREENSHOT_DIR"))
    image.save(QString::fromUtf8(folder) + "/EKSkinQCModelInfoForm.png");
  // Counts pixels with a grey level below 80. More than 100 of them means dark text really was
  // painted, which the checks on stored names and widths cannot show.
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 80;
  EXPECT_GT(ink, 100);
}

// Each test works with two assemblies. MakeTree builds a template-shaped tree in a temporary one
// and saves it; NewSkin then makes the one kept in job, whose skin loads that file through
// ChooseTreeFile and Start. Tests reach forms by item text, so the texts set in MakeTree must
// match those passed to Form and Bound.
class ShellQASkinTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    // The braced list deduces a single function pointer type, so a registration function added
    // here must have the same signature as the others.
    for (auto reg : {RegisterTransformForm, RegisterSelectionFeatureForm, RegisterDiffMapOperationForm,
                     RegisterGenerateReportForm, RegisterP2DSliceForm})
      reg();
    TDocumentFormTest::SetUp();
    // The copy has to be taken before ProgramFolder is changed below, because TearDown writes it
    // back whole.
    savedBase = GlobalBaseProperty();
    GlobalMordanaProperty().Edition = 6;
    GlobalMordanaProperty().UserLevel = 0;
    // The trailing slash matters: file names are appended to this string directly, as in program +
    // "OstravaQCTree.xml".
    program = dir.File("program") + "/";
    fs::create_directories(program);
    ::setenv("WB_PROGRAM_DIR", program.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    GlobalBaseProperty().ProgramFolder = program;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    // TreeDefaults starts with no entries, so this file supplies none of the item names that the
    // last test looks for.
    std::ofstream(program + "OstravaQCTree.xml") << "<?xml version=\"1.0\"?>\n<TreeDefaults>\n</TreeDefaults>\n";
    // One sphere is written to both files, so the two models have equal geometry and only their
    // paths and tree items tell them apart.
    TSysModel ball;
    meshfix::MakeSphere(ball, 2);
    ball.SaveToSTLFile(dir.File("reference.stl"), nullptr);
    ball.SaveToSTLFile(dir.File("shell.stl"), nullptr);
    host.FormsObject = &forms;
  }
  // The assembly goes first and takes its skin with it, while the global settings still hold the
  // test's values; the saved ones return only after that.
  void TearDown() override {
    job.reset();
    GlobalBaseProperty() = savedBase;
    ::unsetenv("WB_PROGRAM_DIR");
    TDocumentFormTest::TearDown();
  }
  // The template's items: each model from its file, put in place, then the
  // steps on the compared model.
  std::string MakeTree() {
    // This tree lives only until the function returns. What passes to the skin is the saved file's
    // path, never a pointer to one of these items.
    TAssyForm tree;
    tree.InitFeatureTree();
    // Returns the new item so that calls can be chained, each feature going in after the one
    // before it.
    auto add = [&tree](TAssyFeature kind, TFeatureTreeItem* after, const std::string& text) {
      IFeatureInterface* f = GetFeatureInterface(tree.InsertFeature(kind, after, "NONE", false, false, false));
      EXPECT_NE(f, nullptr) << text;
      f->GetTreeItem()->SetText(text);
      return f->GetTreeItem();
    };
    TFeatureTreeItem* last = nullptr;
    // The numbering crosses over here. The first pass gives Model 1, Transform 2 and Model 3 for
    // the reference; the second gives Model 2, Transform 1 and Model 4 for the shell. Tests that
    // ask for a transform by name depend on this.
    for (int m = 1; m <= 2; ++m) {
      IFeatureInterface* file =
          GetFeatureInterface(tree.AddFileFeatureForm(dir.File(m == 1 ? "reference.stl" : "shell.stl")));
      file->GetTreeItem()->SetText("Model file " + std::to_string(m));
      file->GetTreeItem()->GetFirstChild()->SetText("Model " + std::to_string(m));
      last = add(afOTransform, file->GetTreeItem()->GetFirstChild(), m == 1 ? "Transform 2" : "Transform 1");
      last = add(afPModel, last, m == 1 ? "Model 3" : "Model 4");
    }
    // The chain continues from Model 4, the last item of the second pass, so these steps follow
    // the shell. Every operation is followed by a model item, and the order of the rows is the
    // order in the tree.
    const std::pair<TAssyFeature, const char*> steps[] = {{afOTransform, "Transform 3"},        {afPModel, "Model 5"},
                                                          {afOSelection, "Selection 1"},        {afPModel, "Model 7"},
                                                          {afOTransform, "Register transform"}, {afPModel, "Model 8"},
                                                          {afOSelection, "Selection 2"},        {afPModel, "Model 9"},
                                                          {afODiffMap, "Difference map 1"},     {afPModel, "Model 10"}};
    for (const auto& [kind, text] : steps) last = add(kind, last, text);
    GetFeatureInterface(tree.InsertView2DSliceFeature(last))->GetTreeItem()->SetText("2D slice 1");
    GetFeatureInterface(tree.InsertGenerateReportFeature(tree.FeatureTree.GetLast()))
        ->GetTreeItem()
        ->SetText("Generate report 1");
    const std::string path = dir.File("OstravaQCTree.qvm");
    EXPECT_TRUE(tree.SaveTreeFile(path));
    return path;
  }
  // The raw pointer stays valid after the move because job then owns the same object; it dangles
  // once job is reset or replaced. The host and the tree file settings are in place before the
  // skin is handed over.
  TekSkinQA* NewSkin(bool fromNew = false) {
    job = std::make_unique<TAssyForm>();
    host.Active = job.get();
    auto owned = std::make_unique<TekSkinQA>();
    TekSkinQA* skin = owned.get();
    skin->SetHost(&host);
    skin->TreeFileName = program + "OstravaQCTree.xml";
    skin->TreeFileFlag = fromNew ? 1 : 0;
    job->SetSkin(std::move(owned));
    return skin;
  }
  // Uses EXPECT because the ASSERT macros need a function returning void. A failed load is
  // therefore reported, but the skin is still returned.
  TekSkinQA* Started(bool fromNew = false) {
    const std::string tree = MakeTree();
    TekSkinQA* skin = NewSkin(fromNew);
    EXPECT_TRUE(skin->ChooseTreeFile(tree));
    EXPECT_TRUE(skin->Start());
    return skin;
  }
  // The order is fixed: at the start btnQopenreference is disabled, and the first accepted form
  // has to move the skin on. Each click must leave an active form to accept. A failed ASSERT
  // leaves only this helper, not the calling test.
  void OpenBoth(TekSkinQA& skin) {
    for (const char* button : {"btnQopen", "btnQopenreference"}) {
      skin.Button(button)->Click();
      ASSERT_NE(job->GetActiveFeatureForm(), nullptr) << button;
      job->GetActiveFeatureForm()->AcceptForm();
    }
  }
  // Gives null both when no item is bound to the text and when its form has another type, so
  // callers check the result before using it.
  template <class T>
  T* Form(TekSkinQA& skin, const char* text) {
    return skin.Bound(text) ? dynamic_cast<T*>(skin.Bound(text)->GetData()) : nullptr;
  }

  TGlobalBaseProperty savedBase;
  std::string program;
  TRecordingSkinHost host;
  TSkinFormsQt forms;
  std::unique_ptr<TAssyForm> job;
};

TEST_F(ShellQASkinTest, BothModelsLoadColouredAndTheInformationWindowNamesThem) {
  TekSkinQA* skin = Started();
  EXPECT_EQ(skin->CurrentStep(), 1);
  EXPECT_EQ(host.ProgressCornerInsets, std::vector<int32_t>{10});
  EXPECT_TRUE(skin->Button("btnQopen")->GetEnabled());
  EXPECT_FALSE(skin->Button("btnQopenreference")->GetEnabled());
  EXPECT_FALSE(skin->Button("btnQViewModel1")->GetEnabled());
  EXPECT_TRUE(skin->Button("btnQViewFileInfo")->GetEnabled());
  for (const char* report : {"btnReport2DCapture", "btnReport3DCapture", "btnReportText", "btnReportDiffInfo"})
    EXPECT_TRUE(skin->Button(report)->GetEnabled()) << report;
  OpenBoth(*skin);
  // Two accepted forms take the skin from step 1 to step 3.
  EXPECT_EQ(skin->CurrentStep(), 3);
  EXPECT_EQ(skin->InfoForm().ReferenceModelName(), dir.File("reference.stl"));
  EXPECT_EQ(skin->InfoForm().InputModelName(), dir.File("shell.stl"));
  TSysModel* reference = job->GetItemModel(skin->Bound("Model 1"));
  TSysModel* compared = job->GetItemModel(skin->Bound("Model 2"));
  ASSERT_TRUE(reference && compared);
  EXPECT_EQ(reference->Color, 0xC08000u);
  EXPECT_EQ(compared->Color, 0xA0A0A0u);
  EXPECT_TRUE(skin->Button("btnQmanualregister")->GetEnabled());
  EXPECT_FALSE(skin->Button("btnQselection")->GetEnabled());
}

TEST_F(ShellQASkinTest, FastAlignAndResetWorkOnBothTransforms) {
  TekSkinQA* skin = Started();
  OpenBoth(*skin);
  auto* t1 = Form<TOTransformFeatureForm>(*skin, "Transform 1");
  auto* t2 = Form<TOTransformFeatureForm>(*skin, "Transform 2");
  ASSERT_TRUE(t1 && t2);
  // Only one entry differs from the identity, so a reset shows as that entry going from 5 back to
  // 0 on both transforms.
  TMatrix4x4f moved = IdentityMatrix4x4f;
  moved[3].X = 5;
  t1->SetCurrentMatrix(moved);
  t2->SetCurrentMatrix(moved);
  skin->ResetBothTransforms();
  for (auto* t : {t1, t2}) EXPECT_EQ(t->CurrentMatrix()[3].X, 0.0f);
  // The transform form's own buttons reach the skin.
  const TTransformAlignmentForms& alignment = TransformAlignmentFormsFor(job.get());
  EXPECT_TRUE(static_cast<bool>(alignment.QAFastAlign));
  // Both sides are compared as editor interface pointers, which is why the form is cast first.
  EXPECT_EQ(alignment.QAManual,
            dynamic_cast<const IFeatureEditor*>(Form<TOTransformFeatureForm>(*skin, "Transform 3")));
}

TEST_F(ShellQASkinTest, GoingBackFromTheDifferenceMapPutsItsEditorAway) {
  TekSkinQA* skin = Started();
  OpenBoth(*skin);
  // Requires each button to be enabled before its click, so the route is one the skin permits at
  // that moment. A failed ASSERT ends the lambda alone, and the step checks after each call catch
  // a route cut short.
  auto through = [skin](std::initializer_list<const char*> buttons) {
    for (const char* name : buttons) {
      ASSERT_TRUE(skin->Button(name)->GetEnabled()) << name;
      skin->Button(name)->Click();
    }
  };
  // Five clicks from step 3 give step 8, one step per button.
  through({"btnQmanualregister", "btnQselection", "btnQregister", "btnQ2Dslice", "btnQdiffmap"});
  EXPECT_EQ(skin->CurrentStep(), 8);
  auto* map = Form<TODiffMapFeatureForm>(*skin, "Difference map 1");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(job->GetActiveFeatureForm(), dynamic_cast<IFeatureEditor*>(map));
  // Jumps back from step 8 to step 5 in one click. The map's editor must be hidden as well as no
  // longer active, and the selection form must take its place.
  skin->Button("btnQselection")->Click();
  EXPECT_EQ(skin->CurrentStep(), 5);
  EXPECT_FALSE(map->isVisible());
  EXPECT_EQ(job->GetActiveFeatureForm(),
            dynamic_cast<IFeatureEditor*>(Form<TOSelectionFeatureForm>(*skin, "Selection 1")));
  // The difference callbacks hand on the map's last run.
  through({"btnQregister", "btnQ2Dslice", "btnQdiffmap", "btnQreport"});
  EXPECT_EQ(skin->CurrentStep(), 9);
  // The results are written straight into the map, with no calculation run. The values all differ,
  // so a callback that mixed up two of them would fail the comparisons below.
  map->DifferenceMap().MaxAbsDistance = 0.4f;
  map->DifferenceMap().MeanDistance = -0.1f;
  map->DifferenceMap().MeanAbsDistance = 0.2f;
  map->DifferenceMap().SelectedMaxAbsDistance = 0.3f;
  auto* report = Form<TPGenerateReportFeatureForm>(*skin, "Generate report 1");
  ASSERT_NE(report, nullptr);
  float m = 0, mean = 0, abs = 0;
  ASSERT_TRUE(static_cast<bool>(report->Report().DifferenceCallback));
  report->Report().DifferenceCallback(m, mean, abs);
  EXPECT_EQ(m, 0.4f);
  EXPECT_EQ(mean, -0.1f);
  EXPECT_EQ(abs, 0.2f);
  // The variables still hold the first callback's values, so 0.3 in place of 0.4 shows that this
  // one delivers the selected maximum.
  report->Report().DifferenceSelectedCallback(m, mean, abs);
  EXPECT_EQ(m, 0.3f);
}

TEST_F(ShellQASkinTest, ReportButtonsAddAtAnyStepWithoutChangingIt) {
  TekSkinQA* skin = Started();
  auto* report = Form<TPGenerateReportFeatureForm>(*skin, "Generate report 1");
  ASSERT_NE(report, nullptr);
  // Ticked beforehand so that the last check can show that adding an item clears it.
  report->chboxSkip->setChecked(true);
  // The list is compared with its earlier length, so the test does not depend on how many items
  // the form starts with.
  const int before = report->ListBoxReportItems->count();
  skin->Button("btnReportDiffInfo")->Click();
  EXPECT_EQ(skin->CurrentStep(), 1);
  EXPECT_EQ(report->ListBoxReportItems->count(), before + 1);
  EXPECT_FALSE(report->chboxSkip->isChecked());
}

TEST_F(ShellQASkinTest, ATreeFromNewWritesItsFormValuesIntoTheDefaults) {
  {
    TekSkinQA* skin = Started(/*fromNew=*/true);
    ASSERT_NE(skin, nullptr);
    // The assembly and its skin are destroyed before the defaults are read. The inner block ends
    // the skin pointer's scope along with them.
    job.reset();
  }
  // Reads from the path given by UserProgramFileName instead of building one from the program
  // folder.
  std::ifstream in(UserProgramFileName("OstravaQCTree.xml"));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Transform 3"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find("Difference map 1"), std::string::npos);
}

}  // namespace
