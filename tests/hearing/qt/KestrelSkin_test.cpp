// The quick-shell edition's skin on a tree of the template's shape (the
// heavy modelling steps stood in for by stop items; the shell, vent, plane
// cut, transform, ID tag and add/remove material are the real forms): the
// items it adds, the step driver from a fresh impression to the saved shell
// with the cut plane laid horizontal, the stop at a plane cut without its
// three balls, the options dialog's values, an order's run without dialogs
// and the names the Save form refuses.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "editing/qt/OAddMaterialFeatureFormUnit.h"
#include "editing/qt/OPlaneCutFeatureFormUnit.h"
#include "editing/qt/OShellFeatureFormUnit.h"
#include "editing/qt/OStopFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/ImageHelpersUnit.h"
#include "hearing/shell/qt/OTextLogoFeatureFormUnit.h"
#include "hearing/shell/qt/OVentFeatureFormUnit.h"
#include "inspection/qt/PScaleFeatureFormUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/KestrelSaveFormUnit.h"
#include "skins/qt/KestrelSkinOptionsFormUnit.h"
#include "skins/qt/KestrelSkinUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/AdmeshReport.h"
#include "support/PythonCheck.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TestPaths.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/skins/SkinTestSupport.h"

namespace {

namespace fs = std::filesystem;

// These rules are plain functions of their arguments, so they are checked without a document, a
// host or a dialog.
TEST(KestrelSkinRules, OptionsStepsNamesAndIDs) {
  // One value is fed to both lookups, so each row fixes two rules. Vent choices stay at 0 up to
  // 0.7, and thickness stays at 4 from 1.0 upwards. The rows 1.74 and 1.75 pin the edge of the
  // last vent choice: 1.74 still gives index 2 and 1.75 already gives 3.
  struct {
    double Value;
    int32_t Vent, Thickness;
  } items[] = {{0.4, 0, 0}, {0.6, 0, 1}, {0.7, 0, 2}, {1.0, 1, 4}, {1.3, 2, 4}, {1.74, 2, 4}, {1.75, 3, 4}};
  for (const auto& c : items) {
    EXPECT_EQ(KestrelVentSizeIndex(c.Value), c.Vent) << c.Value;
    EXPECT_EQ(KestrelShellThicknessIndex(c.Value), c.Thickness) << c.Value;
  }
  // Index 2 is the 1.5 mm choice. The same diameters and offsets come back in the options test,
  // which reads them from the vent form's edits, so a change to this row has to be made in both
  // places.
  const TKestrelVentValues v = KestrelVentValues(2);
  EXPECT_DOUBLE_EQ(v.InnerDiameter, 1.5);
  EXPECT_DOUBLE_EQ(v.OuterDiameter, 2.7);
  EXPECT_DOUBLE_EQ(v.InnerOffset, -1.25);
  EXPECT_DOUBLE_EQ(v.OuterOffset, -1.05);
  EXPECT_DOUBLE_EQ(KestrelWallThickness(3), 0.8);
  // The flags reached: 0..1 at creation, 0..4 for the first steps, one
  // beyond the step from the fillet on, none for the save.
  const int32_t limits[] = {1, 4, 4, 4, 5, 6, 7, 8, 9, 10, -1};
  // The index is the current step and the entry the highest reachable one: step 1 gives 4, step 4
  // gives 5, step 9 gives 10, and the save step 10 gives -1.
  for (int32_t s = 0; s <= 10; ++s) EXPECT_EQ(KestrelReachedLimit(s), limits[s]) << s;
  // Both endings come off, so a tree and the copy written after an order's run share one base
  // name, and every output named from it lands beside them.
  EXPECT_EQ(KestrelBaseName("/o/A/A_ModellingTree.qvm"), "/o/A/A");
  EXPECT_EQ(KestrelBaseName("/o/A/A_ModellingTreeOut.qvm"), "/o/A/A");
  // The ID becomes part of a file name, so separators, a colon, two dots in a row, a lone dot and
  // the empty text are refused. A single dot inside a name, as in "a.b" below, is allowed.
  for (const char* bad : {"", "..", "a/b", "a\\b", "c:x", "x..y", "."}) EXPECT_FALSE(IsSafeKestrelID(bad)) << bad;
  for (const char* good : {"xxxx", "R-1234 left", "a.b"}) EXPECT_TRUE(IsSafeKestrelID(good)) << good;
}

// The matrix must turn the given normal onto +Z. The first normal already points there, which is
// the case where a rotation axis cannot be had from a cross product.
TEST(KestrelSkinRules, ShellOrientationLaysTheCutPlaneHorizontal) {
  const TVector3f normals[] = {{0, 0, 1}, {1, 0, 0}, {0.6f, 0.8f, 0}, {0.2f, -0.3f, 0.9f}, {-0.9f, 0.1f, 0.4f}};
  for (const TVector3f& raw : normals) {
    const TVector3f n = VectorNormalize3f(raw);
    // The function gets the raw normal, not the unit one. The fourth has a length of about 0.97,
    // so the result must not depend on the caller normalising first.
    const TMatrix4x4f m = KestrelShellOrientation(raw);
    // W is 0 because a normal is a direction: any translation in the matrix then drops out and
    // only the turn is tested.
    const TVector4f z = VectorTransform4x4f(TVector4f{n.X, n.Y, n.Z, 0}, m);
    EXPECT_NEAR(z.X, 0, 1e-5) << n.X << " " << n.Y << " " << n.Z;
    EXPECT_NEAR(z.Y, 0, 1e-5);
    EXPECT_NEAR(z.Z, 1, 1e-5);
  }
  // A zero normal has no direction to turn, so the expected answer is the identity, compared
  // exactly because no rounding should enter it.
  const TMatrix4x4f none = KestrelShellOrientation({0, 0, 0});
  for (int r = 0; r < 4; ++r) {
    const TVector4f& row = none[r];
    const float expected[] = {r == 0 ? 1.0f : 0.0f, r == 1 ? 1.0f : 0.0f, r == 2 ? 1.0f : 0.0f, r == 3 ? 1.0f : 0.0f};
    EXPECT_EQ(row.X, expected[0]);
    EXPECT_EQ(row.Y, expected[1]);
    EXPECT_EQ(row.Z, expected[2]);
    EXPECT_EQ(row.W, expected[3]);
  }
}

// Dark pixels of text on the dialog's light face.
int32_t InkPixels(QWidget& window, const char* screenshot) {
  // The window is never shown, so it has to be sized to its layout before the grab, or the image
  // could cut off or squash the controls.
  window.adjustSize();
  const QImage image = window.grab().toImage();
  // Pictures are written only when the variable names a folder. The pixel count is the same with
  // or without it.
  if (const char* folder = std::getenv("WB_SCREENSHOT_DIR"))
    image.save(QString::fromUtf8(folder) + "/" + QString::fromUtf8(screenshot) + ".png");
  // qGray runs from 0 (black) to 255 (white). Only values below 80 count, so the light face and
  // the paler edges of smoothed letters stay out of the sum.
  int32_t ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 80;
  return ink;
}

TEST(KestrelDialogs, ShowTheirChoicesAndDrawThem) {
  // Qt allows no widget before its application object exists, so this call has to stand before the
  // first form is constructed.
  QtTestApp();
  TKestrelSkinOptionsForm options;
  EXPECT_EQ(options.windowTitle(), "Options");
  EXPECT_EQ(options.Label1->text(), "Vent Size");
  EXPECT_EQ(options.ComboBoxVentSize->count(), 4);
  // This is the third entry, index 2, which the options test also sees preselected when the vent's
  // diameter is 1.3.
  EXPECT_EQ(options.ComboBoxVentSize->currentText(), "1.5 mm.");
  EXPECT_EQ(options.ComboBoxShellThickness->count(), 5);
  EXPECT_EQ(options.ComboBoxShellThickness->currentText(), "0.7 mm.");
  // The texts checked above could be set and still not be drawn. The ink count shows that
  // something dark reached the image, and its limit is low so that other fonts pass too.
  EXPECT_GT(InkPixels(options, "KestrelSkinOptionsForm"), 100);

  TKestrelSaveForm save;
  EXPECT_EQ(save.windowTitle(), "Save");
  EXPECT_EQ(save.GroupBox1->title(), "Save Settings");
  EXPECT_EQ(save.EditID->text(), "xxxx");
  EXPECT_EQ(save.ChBoxModelingTree->text(), "Modeling Tree (qvm)");
  // The ampersand is part of the text: Qt reads it as the mark for the keyboard shortcut and does
  // not draw it.
  EXPECT_EQ(save.BtnOK->text(), "&Ok");
  EXPECT_GT(InkPixels(save, "KestrelSaveForm"), 200);
}

// Each test writes a tree file with MakeTree, opens it through a skin from NewSkin, clicks the
// skin's buttons and then reads what the host, the message recorder and the document hold.
// ChooseTreeFile has to come before Start, and balls can be placed only once the impression's
// model is loaded.
class KestrelSkinTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    // The tree built by MakeTree and the items the skin adds are made of these kinds, so their
    // forms are registered before any document is created.
    for (auto reg : {RegisterStopForm, RegisterPlaneCutForm, RegisterTransformForm, RegisterAddMaterialForm,
                     RegisterShellForm, RegisterVentForm, RegisterTextLogoForm, RegisterScaleNodeForm})
      reg();
    TDocumentFormTest::SetUp();
    // The copy is taken before the program folder is changed below, so TearDown can put the whole
    // record back for the next test.
    savedBase = GlobalBaseProperty();
    // The edition in force when a tree is saved decides whether IsKestrelTreeFile accepts it: the
    // foreign tree test sets 0 for its save and gets a refusal.
    GlobalMordanaProperty().Edition = 15;
    GlobalMordanaProperty().UserLevel = 0;
    // The closing slash matters because file names are appended to this text directly, as in
    // program + "Kestrel.xml".
    program = dir.File("program") + "/";
    fs::create_directories(program);
    ::setenv("WB_PROGRAM_DIR", program.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    GlobalBaseProperty().ProgramFolder = program;
    // The tests run on the shipped skin description, so a button renamed there shows up here as a
    // failing test.
    fs::copy_file(std::string(testsupport::TestDataDir()) + "/../../skins/shipped/Kestrel.xml",
                  program + "Kestrel.xml");
    TSysModel ball;
    meshfix::MakeSphere(ball, 2);
    // All three coordinates are read before SetPosition changes the vertex. The normals are
    // computed again afterwards because they belong to the moved points.
    for (TSysVertex* v : ball.Vertices) v->SetPosition({v->X * 8, v->Y * 8, v->Z * 8});
    ball.RecalcNormals(nullptr, true, true);
    ball.SaveToSTLFile(dir.File("impression.stl"), nullptr);
    host.FormsObject = &forms;
  }
  void TearDown() override {
    // The document owns the skin, and the skin holds a pointer to the host. Both go first, while
    // the host, the forms and the global settings are still in place.
    job.reset();
    GlobalBaseProperty() = savedBase;
    ::unsetenv("WB_PROGRAM_DIR");
    TDocumentFormTest::TearDown();
  }
  // The template's items, saved as Name; the file source reads File.
  std::string MakeTree(const std::string& name, const std::string& file) {
    // This document lives only long enough to be saved. The skin under test then loads the file
    // from disk, as it would a user's tree.
    TAssyForm tree;
    tree.InitFeatureTree();
    IFeatureInterface* source = GetFeatureInterface(tree.AddFileFeatureForm(file));
    // The texts are keys: tests reach items through Bound by exactly these words, so a change of
    // wording breaks the lookup.
    source->GetTreeItem()->SetText("File Impression");
    source->GetTreeItem()->GetFirstChild()->SetText("Model 1");
    // This is the anchor for the next insertion. It moves on to each new model node, so the items
    // form one chain in the order of the list.
    TFeatureTreeItem* after = source->GetTreeItem()->GetFirstChild();
    const std::pair<TAssyFeature, const char*> items[] = {{afOStop, "Offset Impression"},
                                                          {afOStop, "Remove Artefacts"},
                                                          {afOStop, "Fillet Tip"},
                                                          {afOShell, "Shell Impression"},
                                                          {afOVent, "Vent"},
                                                          {afOPlaneCut, "Plane Cut Impression"},
                                                          {afOStop, "Keep Largest"},
                                                          {afOStop, "Transducer Exit"}};
    // "Model 1" belongs to the file source, so the eight items below get "Model 2" to "Model 9".
    // The models the skin adds itself therefore start at "Model 10", which the first fixture test
    // counts on.
    int32_t model = 2;
    for (const auto& [kind, text] : items) {
      IFeatureInterface* f = GetFeatureInterface(tree.InsertFeature(kind, after, "NONE", false, false, false));
      // GoogleTest's ASSERT macros return without a value and cannot be used in a function
      // returning a string, so a failed insertion is recorded here and the item skipped.
      EXPECT_NE(f, nullptr) << text;
      if (!f) continue;
      f->GetTreeItem()->SetText(text);
      IFeatureInterface* node =
          GetFeatureInterface(tree.InsertFeature(afPModel, f->GetTreeItem(), "NONE", false, false, false));
      node->GetTreeItem()->SetText("Model " + std::to_string(model++));
      after = node->GetTreeItem();
    }
    const std::string path = dir.File(name);
    // The name may carry folders, such as "orders/A/A_ModellingTree.qvm", which have to exist
    // before the save.
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_TRUE(tree.SaveTreeFile(path));
    return path;
  }
  TKestrelSkin* NewSkin(std::vector<std::string> args = {}) {
    host.Args = std::move(args);
    // Assigning the new document destroys the one before it together with its skin, so a skin
    // pointer from an earlier call is dead after this.
    job = std::make_unique<TAssyForm>();
    host.Active = job.get();
    auto owned = std::make_unique<TKestrelSkin>();
    // Ownership moves to the document at the end. This plain pointer stays good until the next
    // NewSkin or TearDown.
    TKestrelSkin* skin = owned.get();
    skin->SetHost(&host);
    // Stands in for the modal dialog: it notes the preselected vent and returns at once. The
    // options test expects the vent and wall to be rewritten even with the answer 2.
    skin->RunOptionsDialog = [this](TKestrelSkinOptionsForm& form) {
      shownVentSize = form.ComboBoxVentSize->currentIndex();
      return 2;
    };
    // The offered ID is noted before it is overwritten with the typed one. Both typedID and
    // saveAnswer are read when the dialog runs, so a test may set them after creating the skin.
    skin->RunSaveDialog = [this](TKestrelSaveForm& form) {
      shownID = form.EditID->text().toStdString();
      form.EditID->setText(QString::fromStdString(typedID));
      return saveAnswer;
    };
    job->SetSkin(std::move(owned));
    return skin;
  }
  int32_t CountOf(const std::string& text) const {
    int32_t n = 0;
    // The comparison adds 1 for each exact match, so a result of 2 would reveal an item added
    // twice.
    for (int32_t i = 0; i < job->FeatureTree.Count(); ++i) n += job->FeatureTree.GetItem(i)->GetText() == text;
    return n;
  }
  // Three balls shot down at the impression's model.
  void PlaceBalls(TKestrelSkin& skin) {
    auto* cut = dynamic_cast<TOPlaneCutFeatureForm*>(skin.Bound("Plane Cut Impression")->GetData());
    TSysModel* input = job->GetItemModel(skin.Bound("Model 1"));
    // A failure here leaves only this helper, not the calling test, since ASSERT just returns from
    // the function it stands in.
    ASSERT_TRUE(cut && input);
    // Hits at different heights: the plane leans by about 14 degrees.
    const TVector3f origins[] = {{6, 0, 20}, {-2, 3, 20}, {-2, -3, 20}};
    for (const TVector3f& o : origins) cut->Operation().AddBall(*input, o, {0, 0, -1});
    ASSERT_EQ(cut->Operation().BallCount(), 3);
    // The plane has to be computed after the last ball, since the saving test reads PlaneNormal
    // from this operation.
    cut->Operation().ComputeFormPlane(false, nullptr);
  }
  std::vector<std::string> Infos() const { return host.ProgressInfos; }

  TGlobalBaseProperty savedBase;
  std::string program;
  // Holds the command line arguments, the scripted file dialog answers and a record of progress,
  // clicks and termination. One host serves all skins of a test, so records are cleared by hand
  // between runs.
  TRecordingSkinHost host;
  TSkinFormsQt forms;
  // Declared after the host and the forms, so it is destroyed before them even if TearDown did not
  // run.
  std::unique_ptr<TAssyForm> job;
  // The value -1 means that the options dialog has not run.
  int32_t shownVentSize = -1;
  std::string shownID, typedID = "R1";
  // 1 accepts the Save form and 2 cancels it.
  int32_t saveAnswer = 1;
};

TEST_F(KestrelSkinTest, StartAddsItsItemsOnceAndTheTreeReopensAsItWasSaved) {
  const std::string tree = MakeTree("A_ModellingTree.qvm", dir.File("impression.stl"));
  EXPECT_TRUE(IsKestrelTreeFile(tree));
  TKestrelSkin* skin = NewSkin();
  ASSERT_TRUE(skin->ChooseTreeFile(tree));
  ASSERT_TRUE(skin->Start());
  // The tree file ends at "Model 9", so all of these come from Start.
  for (const char* text : {"Text", "Model 10", "Transform Shell", "Model 11", "Add/Remove Material", "Model 12",
                           "Copy Original Impression", "Original Impression", "Scale"})
    EXPECT_EQ(CountOf(text), 1) << text;
  EXPECT_EQ(skin->CurrentStep(), 1);
  EXPECT_EQ(host.Caption, tree);
  // Only the open button and the options are live on a fresh tree.
  EXPECT_TRUE(skin->Button("btnOpen")->GetEnabled());
  EXPECT_TRUE(skin->Button("btnOptions")->GetEnabled());
  EXPECT_FALSE(skin->Button("btnOffset")->GetEnabled());
  EXPECT_FALSE(skin->Button("btnViewOriginalImpression")->GetEnabled());
  // Taken after the additions, this is the number the reopened tree must match if Start recognises
  // its own items.
  const int32_t count = job->FeatureTree.Count();
  const std::string saved = dir.File("saved.qvm");
  ASSERT_TRUE(job->SaveTreeFile(saved));
  EXPECT_TRUE(IsKestrelTreeFile(saved));

  // The saved tree already holds the added items, so this Start must find them and not append a
  // second set.
  TKestrelSkin* again = NewSkin();
  ASSERT_TRUE(again->ChooseTreeFile(saved));
  ASSERT_TRUE(again->Start());
  EXPECT_EQ(job->FeatureTree.Count(), count);
  EXPECT_EQ(CountOf("Transform Shell"), 1);
}

TEST_F(KestrelSkinTest, AForeignTreeLoadsTheTemplateAndAMissingTemplateEndsTheProgram) {
  // Saving under another edition makes a file that is readable but not a quick-shell tree. Edition
  // 15 is set again before the skin runs.
  GlobalMordanaProperty().Edition = 0;
  const std::string foreign = MakeTree("foreign.qvm", dir.File("impression.stl"));
  GlobalMordanaProperty().Edition = 15;
  ASSERT_FALSE(IsKestrelTreeFile(foreign));
  TKestrelSkin* skin = NewSkin();
  ASSERT_TRUE(skin->ChooseTreeFile(foreign));
  // A foreign tree sends the skin to the template, which is not in the program folder yet. The
  // host only records the request to end, so the test can go on.
  EXPECT_FALSE(skin->Start());
  EXPECT_TRUE(host.Terminated);
  EXPECT_EQ(messages.LastText(), "Kestrel template file " + program + "QuickShell/ModellingTree.qvm is missing.");

  // The flag would otherwise remain from the first half and hide whether the second Start asked to
  // end again.
  host.Terminated = false;
  fs::create_directories(program + "QuickShell");
  fs::copy_file(MakeTree("template.qvm", dir.File("impression.stl")), program + "QuickShell/ModellingTree.qvm");
  skin = NewSkin();
  ASSERT_TRUE(skin->ChooseTreeFile(foreign));
  ASSERT_TRUE(skin->Start());
  EXPECT_FALSE(host.Terminated);
  EXPECT_EQ(CountOf("Transform Shell"), 1);
}

TEST_F(KestrelSkinTest, SaveOnAFreshImpressionBuildsEveryStepAndLaysTheShellFlat) {
  TKestrelSkin* skin = NewSkin();
  ASSERT_TRUE(skin->ChooseTreeFile(MakeTree("A_ModellingTree.qvm", dir.File("impression.stl"))));
  ASSERT_TRUE(skin->Start());
  // The impression loads first, then the plane cut gets its balls.
  skin->Button("btnOpen")->Click();
  // Opening the impression may leave its editor active. Accepting it is what the user would do,
  // and it closes the step before the next one.
  if (IFeatureEditor* editor = job->GetActiveFeatureForm()) editor->AcceptForm();
  EXPECT_TRUE(skin->Button("btnViewOriginalImpression")->GetEnabled());
  EXPECT_EQ(job->GetItemModel(skin->Bound("Model 1"))->KeepOwnColor, true);
  PlaceBalls(*skin);
  // Loading the impression may have reported progress too. Only the messages of the build are
  // compared below.
  host.ProgressInfos.clear();
  // The dialogs choose the shell's folder; the SLA file is cancelled.
  fs::create_directories(dir.File("out"));
  // The answers are used up in the order the dialogs appear, and an empty one means that dialog
  // was cancelled.
  host.SaveAnswers = {dir.File("out/R1_OutputModel.stl"), dir.File("out/R1_OutputModel_SLS.stl"), "",
                      dir.File("out/R1_ModellingTree.qvm")};
  skin->Button("btnSave")->Click();
  // The impression was the open step itself: steps 2 to 9 are built.
  const std::vector<std::string> expected = {
      "Offset surface", "Remove artefacts", "Fillet tip",     "Add/Remove Material", "Shell",
      "Vent",           "Plane cut",        "Preparing data", "Transducer exit",     "ID-Tag"};
  EXPECT_EQ(Infos(), expected);
  // The 8 counts the steps 2 to 9, while ten messages appear, so some steps report more than one.
  EXPECT_EQ(host.ProgressShows.front(), "Building...||8");
  EXPECT_FALSE(host.ProgressVisible);
  EXPECT_EQ(skin->CurrentStep(), 10);
  auto* cut = dynamic_cast<TOPlaneCutFeatureForm*>(skin->Bound("Plane Cut Impression")->GetData());
  auto* transform = dynamic_cast<TOTransformFeatureForm*>(skin->Bound("Transform Shell")->GetData());
  ASSERT_TRUE(cut && transform);
  const TVector3f n = VectorNormalize3f(cut->Operation().PlaneNormal);
  const TVector4f z = VectorTransform4x4f(TVector4f{n.X, n.Y, n.Z, 0}, transform->CurrentMatrix());
  // Z alone is enough: a unit vector that keeps its length under a rotation and has Z at 1 has
  // nothing left for X and Y.
  EXPECT_NEAR(z.Z, 1, 1e-5);
  // The save form showed the ID tag's text; its ID starts the names the
  // dialogs offered: shell, SLS, SLA and the tree.
  ASSERT_EQ(host.SaveDialogs.size(), 4u);
  EXPECT_EQ(host.SaveDialogs[0].FileName, "R1_OutputModel.stl");
  EXPECT_EQ(host.SaveDialogs[1].FileName, "R1_OutputModel_SLS.stl");
  EXPECT_EQ(host.SaveDialogs[2].FileName, "R1_OutputModel_SLA.stl");
  EXPECT_EQ(host.SaveDialogs[3].FileName, "R1_ModellingTree.qvm");
  EXPECT_EQ(host.SaveDialogs[3].Filter, "Quorin file (*.qvm)|*.qvm");
  // The second dialog opens in the folder chosen in the first, so the user picks it only once.
  EXPECT_EQ(host.SaveDialogs[1].InitialDir, dir.File("out/"));
  EXPECT_TRUE(fs::exists(dir.File("out/R1_OutputModel.stl")));
  EXPECT_TRUE(fs::exists(dir.File("out/R1_OutputModel_SLS.stl")));
  EXPECT_FALSE(fs::exists(dir.File("out/R1_OutputModel_SLA.stl")));
  EXPECT_TRUE(IsKestrelTreeFile(dir.File("out/R1_ModellingTree.qvm")));
  EXPECT_EQ(shownID, "");  // the ID tag's text was still empty

  // Save Current Model writes the last visible model node up to the shell.
  host.SaveDialogs.clear();
  host.SaveAnswers = {dir.File("out/current.stl")};
  skin->SaveCurrentModel();
  ASSERT_EQ(host.SaveDialogs.size(), 1u);
  EXPECT_EQ(host.SaveDialogs[0].FileName, "Model.stl");
  EXPECT_TRUE(fs::exists(dir.File("out/current.stl")));
}

TEST_F(KestrelSkinTest, FewerThanThreeBallsStopAtThePlaneCut) {
  TKestrelSkin* skin = NewSkin();
  ASSERT_TRUE(skin->ChooseTreeFile(MakeTree("A_ModellingTree.qvm", dir.File("impression.stl"))));
  ASSERT_TRUE(skin->Start());
  // Before the impression is opened the later steps are off.
  skin->Button("btnSave")->Click();
  EXPECT_EQ(skin->CurrentStep(), 1);
  skin->Button("btnOpen")->Click();
  if (IFeatureEditor* editor = job->GetActiveFeatureForm()) editor->AcceptForm();
  skin->Button("btnSave")->Click();
  // Steps up to the plane cut are built, and the driver stays on step 7, where the balls have to
  // be placed.
  EXPECT_EQ(skin->CurrentStep(), 7);
  EXPECT_EQ(messages.LastText(),
            "No plane cut was specified. Please place three control points to define the plane cut.");
  EXPECT_TRUE(host.SaveDialogs.empty());
  // In a full build "Transducer exit" follows this message, so the run ended before that step
  // began.
  EXPECT_EQ(Infos().back(), "Preparing data");
  // The progress window has to be closed on the way out of a failed build as well.
  EXPECT_FALSE(host.ProgressVisible);
}

TEST_F(KestrelSkinTest, OptionsRewriteTheVentAndWallAndMoveTheStepBack) {
  TKestrelSkin* skin = NewSkin();
  ASSERT_TRUE(skin->ChooseTreeFile(MakeTree("A_ModellingTree.qvm", dir.File("impression.stl"))));
  ASSERT_TRUE(skin->Start());
  TObject* vent = skin->Bound("Vent")->GetData();
  TObject* shell = skin->Bound("Shell Impression")->GetData();
  // Neither value is one of the dialog's choices. 1.3 goes to index 2 and is written back as 1.5,
  // and 0.82 goes to index 3 and is written back as 0.8.
  ASSERT_TRUE(forms.SetControlValue(vent, "EditVentInnerDiameter", "1.3"));
  ASSERT_TRUE(forms.SetControlValue(shell, "EditWallThickness", "0.82"));
  // Starts well past the shell and the vent, so that the move back is visible.
  skin->SetCurrentStep(8);
  skin->Button("btnOptions")->Click();
  EXPECT_EQ(shownVentSize, 2);
  // 1.5 has an exact binary form and may be compared directly, while 2.7 and the others need a
  // tolerance.
  EXPECT_EQ(std::stod(forms.ControlValue(vent, "EditVentInnerDiameter")), 1.5);
  EXPECT_NEAR(std::stod(forms.ControlValue(vent, "EditVentOuterDiameter")), 2.7, 1e-6);
  EXPECT_NEAR(std::stod(forms.ControlValue(vent, "EditVentInnerOffsetFromSurface")), -1.25, 1e-6);
  EXPECT_NEAR(std::stod(forms.ControlValue(vent, "EditVentOuterOffsetFromSurface")), -1.05, 1e-6);
  EXPECT_NEAR(std::stod(forms.ControlValue(shell, "EditWallThickness")), 0.8, 1e-6);
  // Step 4 lies before the shell, so shell and vent are built again with the new values.
  EXPECT_EQ(skin->CurrentStep(), 4);
}

TEST_F(KestrelSkinTest, AnOrderRunsWithoutDialogsAndWritesItsOutputs) {
  // The order file stands beside the tree's folder and bears its name: orders/A.xml for orders/A.
  // From there "../impression.stl" leads to the file written in SetUp.
  const std::string order = dir.File("orders/A.xml");
  const std::string tree = MakeTree("orders/A/A_ModellingTree.qvm", dir.File("impression.stl"));
  // The order names its impression relative to its own folder.
  std::ofstream(order) << "<Order><HearingAid><ScanModel>../impression.stl</ScanModel></HearingAid></Order>\n";
  TKestrelSkin* skin = NewSkin({"-s", tree});
  // With an empty name the tree comes from the host's arguments, here the one after "-s".
  ASSERT_TRUE(skin->ChooseTreeFile(""));
  EXPECT_TRUE(skin->CommandLineMode());
  EXPECT_EQ(skin->BaseName(), dir.File("orders/A/A"));
  EXPECT_EQ(host.Visible["BtnEKOpenLeftTree"], false);
  ASSERT_TRUE(skin->Start());
  // The order's impression is loaded at start; the open button stays off.
  EXPECT_TRUE(skin->Button("btnViewOriginalImpression")->GetEnabled());
  EXPECT_FALSE(skin->Button("btnOpen")->GetEnabled());
  EXPECT_TRUE(skin->Button("btnOffset")->GetEnabled());
  EXPECT_GT(job->GetItemModel(skin->Bound("Model 1"))->Facets.Count, 0) << messages.LastText();
  PlaceBalls(*skin);
  skin->Button("btnSave")->Click();
  EXPECT_TRUE(host.SaveDialogs.empty());
  EXPECT_EQ(shownID, "");  // no Save form either
  const std::string base = skin->BaseName();
  std::vector<std::string> contents;
  for (const char* suffix : {"_OutputModel.stl", "_OutputModel_SLS.stl", "_OutputModel_SLA.stl"}) {
    std::ifstream in(base + suffix, std::ios::binary);
    ASSERT_TRUE(in) << suffix;
    contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A binary STL file has an 80 byte header and a 4 byte facet count, so more than 84 bytes means
  // at least some facet data.
  EXPECT_GT(contents[0].size(), 84u);
  EXPECT_EQ(contents[0], contents[1]);
  EXPECT_EQ(contents[0], contents[2]);
  // admesh reads the three as the same closed binary mesh.
  if (testsupport::HaveTool("admesh")) {
    std::vector<std::string> reports;
    for (const char* suffix : {"_OutputModel.stl", "_OutputModel_SLS.stl", "_OutputModel_SLA.stl"}) {
      std::string report = testsupport::RunCommand("admesh '" + base + suffix + "'");
      EXPECT_NE(report.find("Binary STL file"), std::string::npos) << report;
      // Only the file's name differs between the reports.
      for (size_t name; (name = report.find(base)) != std::string::npos;)
        report.erase(name, report.find('\n', name) - name);
      reports.push_back(report);
    }
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(reports[0], reports[2]);
    EXPECT_GT(testsupport::AdmeshFigure(reports[0], "Number of facets", false), 0) << reports[0];
    // A facet with no neighbour on some edge would count here, so zero means the surface is
    // closed.
    EXPECT_EQ(testsupport::AdmeshFigure(reports[0], "Total disconnected facets", false), 0) << reports[0];
  }
  // The result goes to a name of its own, so the order's input tree is not overwritten.
  EXPECT_TRUE(IsKestrelTreeFile(base + "_ModellingTreeOut.qvm"));
  // numpy on the saved shell: the cut's cap lies flat at the top, facing +Z.
  const std::vector<double> cap = testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
raw = open(')" + base + R"(_OutputModel.stl', 'rb').read()
n = int(np.frombuffer(raw[80:84], dtype='<u4')[0])
rec = np.dtype([('n', '<f4', 3), ('v', '<f4', (3, 3)), ('a', '<u2')])
f = np.frombuffer(raw[84:84 + 50 * n], dtype=rec)
v = f['v'].astype(float)
top = v[:, :, 2].max()
flat = np.all(np.abs(v[:, :, 2] - top) < 1e-4, axis=1)
normals = np.cross(v[flat, 1] - v[flat, 0], v[flat, 2] - v[flat, 0])
normal = normals.sum(axis=0)
normal /= np.linalg.norm(normal)
print(flat.sum(), normal[0], normal[1], normal[2])
)",
                                                                {0});
  ASSERT_EQ(cap.size(), 4u);
  EXPECT_GT(cap[0], 3);
  // The sum was scaled to length 1, so a Z of 1 means the cap faces straight up. A reversed
  // winding would give -1.
  EXPECT_NEAR(cap[3], 1, 1e-4) << cap[1] << " " << cap[2];

  // The saved tree is offered next time, and only then.
  messages.ScriptAnswer(mrNo);
  // The run above left a saved tree, so the question appears. The scripted No keeps the tree named
  // on the command line.
  skin = NewSkin({"-s", tree});
  ASSERT_TRUE(skin->ChooseTreeFile(""));
  EXPECT_EQ(messages.LastText(), "Do you want to load previously saved file?");
  EXPECT_EQ(skin->TreeToLoad(), tree);
}

TEST_F(KestrelSkinTest, CommandLineFailuresAndRefusedNames) {
  // This file exists but has another extension, which separates the format message from the one
  // for a file that is not there.
  std::ofstream(dir.File("notes.txt")) << "x";
  struct {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"-s", dir.File("missing.qvm")}, "File does not exist: " + dir.File("missing.qvm")},
      {{"-s", dir.File("notes.txt")}, "File not in QVM format: " + dir.File("notes.txt")},
      {{"-x", dir.File("notes.txt")}, ""},
  };
  for (const auto& c : cases) {
    // The third case expects no message at all, so one kept from the case before would make it
    // fail.
    messages.Clear();
    TKestrelSkin* skin = NewSkin(c.Args);
    EXPECT_FALSE(skin->ChooseTreeFile(""));
    EXPECT_EQ(messages.LastText(), c.Message);
    EXPECT_FALSE(skin->CommandLineMode());
  }
  // An order naming an impression longer than the file source holds loads
  // nothing rather than a cut name.
  const std::string tree = MakeTree("orders/B/B_ModellingTree.qvm", dir.File("impression.stl"));
  // 300 letters plus the slash and the extension are well beyond the 255 characters allowed.
  std::ofstream(dir.File("orders/B.xml"))
      << "<Order><HearingAid><ScanModel>/" << std::string(300, 'a') << ".stl</ScanModel></HearingAid></Order>\n";
  TKestrelSkin* skin = NewSkin({"-s", tree});
  ASSERT_TRUE(skin->ChooseTreeFile(""));
  // The overlong name is reported but does not stop the start: the tree is open, only without its
  // impression.
  ASSERT_TRUE(skin->Start());
  EXPECT_NE(messages.LastText().find("longer than 255 characters"), std::string::npos);
  EXPECT_FALSE(skin->Button("btnViewOriginalImpression")->GetEnabled());

  // An ID that reaches into another folder saves nothing.
  for (const char* id : {"../x", "a/b", ""}) {
    messages.Clear();
    host.SaveDialogs.clear();
    typedID = id;
    // No arguments this time, because the Save form, and with it the typed ID, appears only
    // outside an order's run.
    TKestrelSkin* byHand = NewSkin();
    ASSERT_TRUE(byHand->ChooseTreeFile(tree));
    ASSERT_TRUE(byHand->Start());
    byHand->SaveOutputs();
    // The refusal comes before the first file dialog, so no path is ever formed from such an ID.
    EXPECT_TRUE(host.SaveDialogs.empty()) << id;
    EXPECT_NE(messages.LastText().find("cannot be used"), std::string::npos) << id;
  }
  // A cancelled Save form saves nothing and says nothing.
  messages.Clear();
  typedID = "R1";
  saveAnswer = 2;
  TKestrelSkin* cancelled = NewSkin();
  ASSERT_TRUE(cancelled->ChooseTreeFile(tree));
  ASSERT_TRUE(cancelled->Start());
  cancelled->SaveOutputs();
  EXPECT_TRUE(host.SaveDialogs.empty());
}

TEST_F(KestrelSkinTest, TheScaleBarTurnsToParallelProjectionAndBack) {
  TKestrelSkin* skin = NewSkin();
  ASSERT_TRUE(skin->ChooseTreeFile(MakeTree("A_ModellingTree.qvm", dir.File("impression.stl"))));
  ASSERT_TRUE(skin->Start());
  IFeatureInterface* scale = GetItemFeatureInterface(skin->Bound("Scale"));
  ASSERT_NE(scale, nullptr);
  EXPECT_FALSE(scale->GetVisible());
  // The test needs perspective on at the start, otherwise the scale bar would have nothing to
  // switch off and restore.
  ASSERT_TRUE(host.Down["PerspectiveBtn"]);
  host.Clicked.clear();
  skin->Button("btnScaleBar")->Click();
  EXPECT_TRUE(scale->GetVisible());
  EXPECT_TRUE(skin->Button("btnScaleBar")->GetDown());
  // The skin remembers the earlier projection, and the second click relies on this to turn
  // perspective on again.
  EXPECT_TRUE(skin->PerspectiveWasOn());
  ASSERT_EQ(host.Clicked.size(), 1u);
  // The false is the button's new state, released; the second click below must record true.
  EXPECT_EQ(host.Clicked[0], std::make_pair(std::string("PerspectiveBtn"), false));
  skin->Button("btnScaleBar")->Click();
  EXPECT_FALSE(scale->GetVisible());
  ASSERT_EQ(host.Clicked.size(), 2u);
  EXPECT_EQ(host.Clicked[1], std::make_pair(std::string("PerspectiveBtn"), true));
  // Skin colour is a toggle of its own.
  skin->Button("btnViewOptimalAttr")->Click();
  EXPECT_TRUE(skin->SkinColour());
  skin->Button("btnViewOptimalAttr")->Click();
  EXPECT_FALSE(skin->SkinColour());
}

TEST_F(KestrelSkinTest, StepsWithoutTheirItemsDoNothing) {
  // A quick-shell tree holding the impression alone.
  TAssyForm tree;
  // Without a vent, shell or plane cut item, lookups of those texts find nothing, which is the
  // state each button has to survive.
  tree.InitFeatureTree();
  IFeatureInterface* source = GetFeatureInterface(tree.AddFileFeatureForm(dir.File("impression.stl")));
  source->GetTreeItem()->SetText("File Impression");
  source->GetTreeItem()->GetFirstChild()->SetText("Model 1");
  ASSERT_TRUE(tree.SaveTreeFile(dir.File("bare.qvm")));
  TKestrelSkin* skin = NewSkin();
  ASSERT_TRUE(skin->ChooseTreeFile(dir.File("bare.qvm")));
  ASSERT_TRUE(skin->Start());
  EXPECT_EQ(CountOf("Transform Shell"), 0);  // nothing to hang it on
  skin->Button("btnOpen")->Click();
  if (IFeatureEditor* editor = job->GetActiveFeatureForm()) editor->AcceptForm();
  // The clicks run in a row on one skin, so a step that finds no item must also leave the document
  // fit for the next click.
  for (const char* name : {"btnOffset", "btnVent", "btnIDTag", "btnOptions", "btnSave"}) skin->Button(name)->Click();
  EXPECT_EQ(skin->CurrentStep(), 7);  // the missing plane cut stops the build
  EXPECT_TRUE(host.SaveDialogs.empty());
}

}  // namespace
