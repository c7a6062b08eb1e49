// The heel-and-toe-spring edition over a real document and its forms,
// without the main window: the shipped tree binds every item; a batch run
// opens the last and goes on to the spring adjustment, a changed standard
// and toe spring applied lift the heel, and on Yes the tree and
// COMPLETED=YES alone are written; a save that fails leaves the run open
// and the batch file as it was; the toolbars.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editing/qt/OSaveModelFeatureFormUnit.h"
#include "editing/qt/OScaleFeatureFormUnit.h"
#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "formats/LastCurveUnit.h"
#include "formats/niVRMLFileFormatUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/LastSpringAdjustUnit.h"
#include "lasts/qt/OLastSpringAdjustFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/MessageSink.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SorvikSkinModifyShapeUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tests/lasts/LastFixtures.h"
#include "tests/skins/SkinTestSupport.h"

namespace {

// Binary mode keeps "\r\n" as written, which the byte-for-byte checks of the batch file rely on. A
// file that cannot be opened reads as an empty string.
std::string ModifyShapeFileText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tree, LastFile, Standards and Job each write one input into the temporary directory and return
// its path, and Start then runs a new skin on a new document with the given arguments. A test asks
// for the inputs first, since the batch text has to name their paths.
class ModifyShapeSkin : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterDocumentFeatureClasses();
    RegisterFeatureEditorForms();
    RegisterSaveModelForm();
    RegisterScaleForm();
    RegisterLastSpringAdjustForm();
    savedApp = GlobalMordanaProperty();
    // Of the base settings only ShowSplines is kept, the one that making the toolbars switches
    // off.
    savedSplines = GlobalBaseProperty().ShowSplines;
    GlobalMordanaProperty().Edition = kLastSpringEdition;
    GlobalMordanaProperty().UserLevel = 0;
    GlobalMordanaProperty().AutoRebuild = false;
  }
  void TearDown() override {
    // The document is dropped while the host, the forms and the message sink still exist. The
    // members' own destruction would come only after the settings had been put back.
    document.reset();
    GlobalMordanaProperty() = savedApp;
    GlobalBaseProperty().ShowSplines = savedSplines;
    // The variable belongs to the process and would reach later tests. Removing it is harmless
    // where a test never set it.
    unsetenv("WB_PROGRAM_DIR");
  }
  std::string Tree() {
    const std::string shipped = std::string(testsupport::TestOutputDir()) + "/../app/Trees/LastSpringTree.qvm";
    // An ASSERT macro returns without a value and cannot stand in a function that returns a
    // string. After a failure here, copy_file throws on the missing source and ends the test.
    EXPECT_TRUE(std::filesystem::exists(shipped)) << "made by the build: " << shipped;
    // A copy, because Yes at the save step writes the tree back to the path it was loaded from.
    const std::string tree = dir.File("tree.qvm");
    std::filesystem::copy_file(shipped, tree, std::filesystem::copy_options::overwrite_existing);
    return tree;
  }
  // The fixture last centred along X in the side view, with its curves.
  std::string LastFile() {
    // The last is built in the member, not in a local, so that a test can compare the adjusted
    // curves with the points they started from.
    lastfix::MakeLast(opened);
    // The curves have points of their own besides the facets' vertices. Both are moved by the same
    // half length, as moving one alone would part the curves from the surface.
    for (TSysVertex* v : opened.Vertices) v->X -= lastfix::kLastLength / 2;
    for (TSysSpline* s : *opened.Splines)
      for (TSysVertex* v : s->Points()) v->X -= lastfix::kLastLength / 2;
    TniVRMLfile file;
    file.AddNode(CreateLastInfoNode());
    file.AddModel(opened, "facetModel", std::string(), false, false);
    const std::string name = dir.File("last.wrl");
    SaveVRMLFile(file, name, nullptr, false, 0, 100);
    return name;
  }
  // Nine heel standards: a seat at the height, a sharp heel corner, the back.
  std::string Standards() {
    const std::string folder = dir.File("std");
    std::filesystem::create_directories(folder);
    for (int32_t i = 0; i < kLastHeelStandardCount; ++i) {
      // The seat height follows the table's FileHeight: a value of 50 would give 4 + 50 / 5 = 14.
      const float h = 4.0f + kLastHeelStandards[size_t(i)].FileHeight / 5.0f;
      TSysModel m;
      auto* s = new TSysSpline();
      // Ten seat points run from X = -12 to -25.5 in steps of 1.5, and the loop stops before -27,
      // which is added once as the corner. The back then climbs at X = -27.5 from h + 1.5, so the
      // profile turns upwards within half a unit of X.
      for (float x = -12; x > -26.5f; x -= 1.5f) s->AddPoint({x, h, 0});
      s->AddPoint({-27, h, 0});
      for (float y = h + 1.5f; y < h + 12; y += 1.5f) s->AddPoint({-27.5f, y, 0});
      m.Splines->Add(s);
      // Each file gets the name that belongs to its index, the same naming the tests use for the
      // shipped standards.
      m.SaveToVRML(LastHeelStandardFileName(folder, i), "heelstandard", 0, 0, nullptr);
    }
    return folder;
  }
  std::string Job(const std::string& lines) {
    const std::string job = dir.File("job.txt");
    std::ofstream(job, std::ios::binary) << lines;
    return job;
  }
  // The host has its arguments and active document before the skin starts, since Start takes the
  // batch file from "-i". The result is the skin's own, so a refused start comes back as false.
  bool Start(std::vector<std::string> arguments) {
    document = std::make_unique<TAssyForm>();
    document->InitFeatureTree();
    host = std::make_unique<TRecordingSkinHost>(&forms);
    host->Args = std::move(arguments);
    host->Active = document.get();
    auto made = std::make_unique<TSorvikSkinModifyShape>();
    skin = made.get();
    skin->SetHost(host.get());
    document->SetSkin(std::move(made));
    return skin->Start();
  }
  // Null for an item that was not bound and for a form that is no model node, so callers check the
  // result before use.
  TSysModel* NodeModel(TObject* node) {
    auto* model = dynamic_cast<IModelNodeForm*>(node);
    return model ? model->GetNodeModel() : nullptr;
  }

  TTempDir dir;
  TRecordingMessageSink messages;
  // Declared after the sink it refers to, and therefore destroyed before it.
  TScopedMessageSink scopedMessages{messages};
  TSkinFormsQt forms;
  std::unique_ptr<TRecordingSkinHost> host;
  std::unique_ptr<TAssyForm> document;
  // Borrowed from the document, which holds the skin from SetSkin on. It is not to be used once
  // the document is reset.
  TSorvikSkinModifyShape* skin = nullptr;
  TSysModel opened;
  TGlobalMordanaProperty savedApp;
  bool savedSplines = true;
};

TEST_F(ModifyShapeSkin, ABatchRunAdjustsTheSpringAndWritesCompletedAfterTheSave) {
  const std::string output = dir.File("spring.wrl");
  const std::string tree = Tree();
  const std::string job =
      Job("TREEPATH=" + tree + "\r\nINPUTMODELPATH=" + LastFile() + "\r\nOUTPUTMODELPATH=" + output + "\r\n");
  const std::string folder = Standards();
  // The program folder the build made, with its heel standards.
  setenv("WB_PROGRAM_DIR", (std::string(testsupport::TestOutputDir()) + "/../app").c_str(), 1);
  // WB_PROGRAM_DIR has to be set by now, because the tree names its heel standard relative to the
  // program folder.
  ASSERT_TRUE(Start({"-i", job})) << messages.LastText();
  EXPECT_EQ(messages.Count(), 0u) << "the tree's files read at load and at the step: " << messages.LastText();
  for (const TSkinToolbarEntry& entry : skin->GetProcessToolbar()->Entries())
    if (!entry.Button) {
      EXPECT_FALSE(entry.SeparatorVisible) << "a batch run hides the separator";
    }
  EXPECT_EQ(skin->Messages, std::vector<std::string>{}) << "every item bound";
  for (TObject* bound : {skin->InputModel, skin->HeelStandard, skin->Model1, skin->Model2, skin->Scale1,
                         skin->SpringAdjust1, skin->SaveModel1, skin->Copy1, skin->Model6})
    ASSERT_NE(bound, nullptr);
  // Steps count the buttons and leave out the separator: 0 and 1 load and save the tree, 2 opens
  // the model, 3 adjusts the spring and 4 saves.
  EXPECT_FALSE(skin->ProcessButtons[2]->GetVisible()) << "the open step is hidden";
  EXPECT_EQ(skin->GetCurrentStep(), 3) << "on to the spring adjustment";
  // The heel standard the tree names, read from the program folder at the
  // step and still named as the tree gave it.
  EXPECT_EQ(forms.ControlValue(skin->HeelStandard, "EditSFile"), LastHeelStandardFileName("HeelStandards", 7));
  TSysModel* standard = NodeModel(skin->Model1);
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(standard->Splines->SplineCount, 1) << "the standard's profile read";
  EXPECT_FALSE(GetFeatureInterface(skin->Model1)->GetVisible()) << "its node hidden once read";
  auto* form = dynamic_cast<TOLastSpringAdjustFeatureForm*>(skin->SpringAdjust1);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->isVisible());
  EXPECT_FALSE(form->panelSorvikModifyShapeSkin->isHidden()) << "the compact panel for a normal user";
  EXPECT_EQ(dynamic_cast<QWidget*>(skin->SpringAdjust1)->windowTitle().toStdString(), "Spring adjustment");
  EXPECT_EQ(form->editStandardFilePath->text().toStdString(), "HeelStandards") << "the shipped standards";
  ASSERT_NE(form->StandardSpline(7), nullptr) << "read from the program folder";
  // The folder is changed before the selections, so that they are made among the test's own
  // standards, whose shape is known, and not among the shipped ones.
  form->editStandardFilePath->setText(QString::fromStdString(folder));
  form->ComboBox1->setCurrentIndex(0);
  form->ComboBox2->setCurrentIndex(0);
  // The source lines must be there before the button is pressed. Checked here, a missing line is
  // told apart from a rebuild that fails.
  ASSERT_EQ(form->Lines().Source->SketchPrimitives->Count, 2) << messages.LastText();
  form->Button1->click();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  TSysModel* modified = NodeModel(skin->Model6);
  ASSERT_NE(modified, nullptr);
  // The skin read its last from the file, so the curves in the member still hold the starting
  // heights and serve as the baseline.
  const TSysSpline* before = opened.Splines->FindByName("inFeathCrv");
  const TSysSpline* after = modified->Splines->FindByName("inFeathCrv");
  ASSERT_TRUE(before && after);
  EXPECT_GT(after->FirstPoint->Y - before->FirstPoint->Y, 0.5f) << "the heel rose towards the standard";

  skin->ClickStepButton(4);
  auto* save = dynamic_cast<TOSaveModelFeatureForm*>(skin->SaveModel1);
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(save->isVisible());
  save->findChild<QPushButton*>(QStringLiteral("btnSorvikSkinYes"))->click();
  EXPECT_TRUE(host->Terminated);
  // The whole text is compared: the TREEPATH and model path lines are gone and no result values
  // are added.
  EXPECT_EQ(ModifyShapeFileText(job), "COMPLETED=YES\r\n");
  EXPECT_TRUE(std::filesystem::exists(output));
  EXPECT_NE(ModifyShapeFileText(tree).find("Last spring adjustment 1"), std::string::npos) << "the tree written back";
  EXPECT_NE(ModifyShapeFileText(tree).find(LastHeelStandardFileName("HeelStandards", 7)), std::string::npos)
      << "with the standard's name relative to the program folder";
}

TEST_F(ModifyShapeSkin, AFailedSaveKeepsTheRunOpenAndTheBatchFileAsItWas) {
  // The folder "missing" is never created, so the output file cannot be opened for writing.
  const std::string job = Job("TREEPATH=" + Tree() + "\r\nINPUTMODELPATH=" + LastFile() +
                              "\r\nOUTPUTMODELPATH=" + dir.File("missing/spring.wrl") + "\r\n");
  const std::string text = ModifyShapeFileText(job);
  ASSERT_TRUE(Start({"-i", job}));
  skin->ClickStepButton(4);
  auto* save = dynamic_cast<TOSaveModelFeatureForm*>(skin->SaveModel1);
  ASSERT_NE(save, nullptr);
  save->findChild<QPushButton*>(QStringLiteral("btnSorvikSkinYes"))->click();
  // Finishing is also asked for directly: after a failed save, this too must neither end the
  // program nor touch the batch file.
  skin->FinishJob();
  EXPECT_FALSE(host->Terminated);
  EXPECT_EQ(ModifyShapeFileText(job), text);
}

TEST_F(ModifyShapeSkin, MakesItsToolbars) {
  // No document and no forms are given, as a host alone is enough for making the toolbars.
  TRecordingSkinHost bare;
  TSorvikSkinModifyShape made;
  made.SetHost(&bare);
  made.CreateToolbars();
  std::vector<std::string> names;
  // Each entry becomes one string, name/image/hint for a button and "|" with its size for a
  // separator, so a single comparison covers order and content. The image number is not the
  // position: the save button is step 4 but shows image 5.
  for (const TSkinToolbarEntry& e : made.GetProcessToolbar()->Entries())
    names.push_back(e.Button
                        ? e.Button->Name() + "/" + std::to_string(e.Button->GetImageIndex()) + "/" + e.Button->GetHint()
                        : "|" + std::to_string(e.SeparatorSize));
  EXPECT_EQ(names,
            (std::vector<std::string>{
                "btnSorvikLoadTree/0/Load tree", "btnSorvikSaveTree/1/Save tree", "|40", "btnSorvikOpen/2/Open model",
                "btnSorvikSpringAdjust/3/Adjust heel and toe spring", "btnSorvikSave/5/Save model"}));
  // Each view button has a group number of its own. Before a model is loaded only the details
  // button is enabled, while the modified view is already down though disabled.
  const struct {
    TSkinButton* Button;
    int Group;
    bool Down, Enabled;
  } views[] = {{made.btnSorvikViewModified, 9, true, false},
               {made.btnSorvikViewOriginal, 8, false, false},
               {made.btnSorvikViewSplines, 6, false, false},
               {made.btnSorvikViewDetails, 7, false, true}};
  for (const auto& v : views) {
    EXPECT_EQ(v.Button->GetGroupIndex(), v.Group) << v.Button->Name();
    EXPECT_EQ(v.Button->GetDown(), v.Down) << v.Button->Name();
    EXPECT_EQ(v.Button->GetEnabled(), v.Enabled) << v.Button->Name();
  }
  EXPECT_FALSE(GlobalBaseProperty().ShowSplines) << "the spline display starts off";
}

}  // namespace
