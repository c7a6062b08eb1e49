// The model node, file, copy and new-model sources of the older design at
// work in a document: loading, labels, display settings, Save As (checked by
// admesh, assimp and ezdxf where installed) and the copy links.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureMenu.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/SCopyFeatureUnit.h"
#include "features/SFileFeatureUnit.h"
#include "features/qt/PFacetmodelFeatureFormUnit.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/qt/SCopyFeatureFormUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "formats/lyFileFormatUnit.h"
#include "formats/niFileFormatunit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/MessageSink.h"
#include "platform/qt/RadioGroupQt.h"
#include "support/AdmeshReport.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

using testsupport::AdmeshFigure;
using testsupport::HaveTool;
using testsupport::NumberAfter;
using testsupport::RunCommand;

// Runs model nodes and their sources in a live document tree, with a recording message sink and,
// for browsing, a substitute open dialog. A source is a parent item and its model node a child
// item, so a rebuild of the source fills the child's model, and the tests reach that model through
// the first child. The same pattern is used for the form kinds and for the plain feature objects
// that stand beside them. Application settings are one global record that the tests change freely,
// so the fixture saves it before a test and puts it back afterwards. Failures show in three
// places: the success flag, the state and the last message.
class PartSourceForms : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before a widget is constructed, and the tests below
    // construct many.
    QtTestApp();
    RegisterPartAndSourceForms();
    // A copy of the whole record, taken before the next line changes it, so TearDown also undoes
    // the edition, user level and load settings that single tests set.
    savedApp = GlobalMordanaProperty();
    // AddFileFeatureForm still loads its file with this off, as the first test shows; the other
    // tests call Rebuild or press OK themselves.
    GlobalMordanaProperty().AutoRebuild = false;
    doc.InitFeatureTree();
    // Level 2 gives the 320 facets asserted throughout. The figures are those of an icosahedron
    // whose faces are split in four at each level: 20 * 4 * 4 = 320, and level 3 gives 20 * 64 =
    // 1280.
    meshfix::MakeSphere(sphere, 2);
    sphere.SaveToSTLFile(dir.File("ball.stl"), nullptr);
  }
  void TearDown() override { GlobalMordanaProperty() = savedApp; }

  // The source is added with ensureOutput false and so gets its model node by hand, as a child,
  // where GetFirstChild finds it. The kind must be one whose form is a TSFileFeatureForm, because
  // the cast result is used at once.
  TSFileFeatureForm* AddFileForm(TAssyFeature kind) {
    auto* form = dynamic_cast<TSFileFeatureForm*>(doc.AddFeature(kind, nullptr, "NONE", false, false));
    doc.AddFeature(afPModel, form->GetTreeItem(), "NONE", /*asChild=*/true, /*ensureOutput=*/false);
    return form;
  }
  // Gives null for a null item and for an item that holds something other than a form node, so a
  // caller that is not sure of the item asserts on the result first.
  TPFacetmodelFeatureForm* NodeForm(TFeatureTreeItem* item) {
    return dynamic_cast<TPFacetmodelFeatureForm*>(item ? item->GetData() : nullptr);
  }
  // Keeps the event loop turning while the time passes; a plain sleep would hold up the Qt timers
  // that the callers are waiting for. It lasts at least ms, and an event handler can make it last
  // longer.
  void Wait(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  // Holds a reference to messages and so is declared after it: members are built in this order and
  // destroyed in reverse, which ends the redirection before the sink itself goes.
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TSysModel sphere;
  // Declared last and therefore destroyed first, while the sink and the temporary folder still
  // exist.
  TAssyForm doc;
};

TEST_F(PartSourceForms, AFileFormLoadsIntoItsNodeAndReportsAMissingFile) {
  auto* form = dynamic_cast<TSFileFeatureForm*>(doc.AddFileFeatureForm(dir.File("ball.stl")));
  ASSERT_NE(form, nullptr);
  // The label is the file name without its folder, followed by a number.
  EXPECT_EQ(form->GetTreeItem()->GetText(), "ball.stl 1");
  TPFacetmodelFeatureForm* node = NodeForm(form->GetTreeItem()->GetFirstChild());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetModel()->Facets.Count, 320);
  EXPECT_EQ(form->GetState(), rsBuilt);
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  // A name that cannot be added ends in an exception and not in a message: the count is still 0
  // further down.
  EXPECT_THROW(doc.AddFileFeatureForm(dir.File("ball.xyz")), std::exception);

  // An empty name loads nothing and succeeds.
  form->SetFileName("");
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.Count(), 0u);

  const std::string missing = dir.File("gone.stl");
  form->SetFileName(missing);
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  // A failed load does not go on to rsBuilt. The state stays where the rebuild had put it, so the
  // success flag is what tells a failure from a rebuild under way.
  EXPECT_EQ(form->GetState(), rsRebuilding);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.LastText(), "Unable to load model " + missing + " (File not found), try with another filename");
  // The popup's first item reloads.
  EXPECT_EQ(form->GetPopupMenu().GetItem(0)->Name, "PopupMenuMR_ReloadFile");
  // The menu item reads whatever name the form holds when it is clicked, so the good name goes in
  // first. The successful load then sets the flag that the missing file had cleared.
  form->SetFileName(dir.File("ball.stl"));
  form->GetPopupMenu().GetItem(0)->Click();
  EXPECT_TRUE(form->GetRebuildSucceeded());
}

// A relative name that names no file from the working folder reads the
// program folder's file of that name (either separator) and is kept as
// given; a full name is never looked for there.
TEST_F(PartSourceForms, ARelativeNameReadsTheProgramFoldersFileAndIsKept) {
  std::filesystem::create_directories(dir.File("program/Shipped"));
  sphere.SaveToSTLFile(dir.File("program/Shipped/ball.stl"), nullptr);
  // Tells the program which folder is its own. The last argument makes setenv replace a value that
  // the environment may already hold.
  setenv("WB_PROGRAM_DIR", dir.File("program").c_str(), 1);
  TSFileFeatureForm* form = AddFileForm(afSFile);
  TPFacetmodelFeatureForm* node = NodeForm(form->GetTreeItem()->GetFirstChild());
  ASSERT_NE(node, nullptr);
  // On a POSIX system a backslash is an ordinary character in a file name, so the first spelling
  // finds the file only if the separator is translated on the way.
  for (const char* name : {"Shipped\\ball.stl", "Shipped/ball.stl"}) {
    // Without this the second name would pass on the 320 facets left by the first, even if it
    // loaded nothing.
    node->GetModel()->Clear();
    form->SetFileName(name);
    form->Rebuild();
    EXPECT_TRUE(form->GetRebuildSucceeded()) << name << ": " << messages.LastText();
    EXPECT_EQ(node->GetModel()->Facets.Count, 320) << name;
    EXPECT_EQ(form->GetFileName(), name) << "the name stays as the tree gave it";
  }
  // The tail of this name, Shipped/ball.stl, does exist in the program folder. A lookup that
  // stripped the front of a full name would find it and succeed, which is the mistake this case
  // would catch.
  const std::string full = dir.File("elsewhere/Shipped/ball.stl");
  for (const std::string& name : {std::string("Shipped/none.stl"), full}) {
    form->SetFileName(name);
    form->Rebuild();
    EXPECT_FALSE(form->GetRebuildSucceeded()) << name;
    EXPECT_EQ(messages.LastText(), "Unable to load model " + name + " (File not found), try with another filename");
  }
  // The environment belongs to the process, so a value left here would reach the tests that run
  // later.
  unsetenv("WB_PROGRAM_DIR");
}

TEST_F(PartSourceForms, AReadTreeReloadsAndExpandsItsFileFormsAsTheHeaderSays) {
  TSFileFeatureForm* form = AddFileForm(afSReferenceFile);
  form->SetFileName(dir.File("ball.stl"));
  GlobalMordanaProperty().AllowFileReset = true;
  GlobalMordanaProperty().AutoLoad = true;
  GlobalMordanaProperty().ExpansionState = 1;
  // The settings are written along with the tree, and reading the bytes applies them. This file
  // says load and expand; the one below holds the same tree with both turned off and comes back
  // folded, with 0 facets.
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  // InitFeatureTree makes the root at index 0, so the first source added is item 1 and its node
  // hangs below it.
  TFeatureTreeItem* item = back.FeatureTree.GetItem(1);
  EXPECT_TRUE(item->GetExpanded());
  EXPECT_EQ(NodeForm(item->GetFirstChild())->GetModel()->Facets.Count, 320);
  EXPECT_EQ(GetItemFeatureInterface(item)->GetState(), rsBuilt);

  GlobalMordanaProperty().AutoLoad = false;
  GlobalMordanaProperty().ExpansionState = 0;
  const std::vector<uint8_t> quiet = BuildTreeFile(doc, GlobalMordanaProperty());
  TAssyForm idle;
  idle.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(idle, quiet, GlobalMordanaProperty(), "test").Complete);
  EXPECT_FALSE(idle.FeatureTree.GetItem(1)->GetExpanded());
  EXPECT_EQ(NodeForm(idle.FeatureTree.GetItem(1)->GetFirstChild())->GetModel()->Facets.Count, 0);
  // A file that was left unloaded is no error and gives no message.
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
}

TEST_F(PartSourceForms, InTheOsmarEditionsThePanelsNameIsLoaded) {
  TSFileFeatureForm* form = AddFileForm(afSFile);
  GlobalMordanaProperty().Edition = 26;
  // Edition 26 together with user level 0 brings up the panel and makes its name the one that
  // counts. Level 1 in the same edition hides the panel again, as the end of the test shows.
  GlobalMordanaProperty().UserLevel = 0;
  form->EditOsmarFile->setText(QString::fromStdString(dir.File("ball.stl")));
  // A decoy: Rebuild must overwrite this field with the panel's name before it loads. If typed.stl
  // were used instead, the load would fail, since no such file was written.
  form->EditSFile->setText("typed.stl");
  form->Rebuild();
  EXPECT_EQ(form->EditSFile->text().toStdString(), dir.File("ball.stl"));
  EXPECT_EQ(NodeForm(form->GetTreeItem()->GetFirstChild())->GetModel()->Facets.Count, 320);
  form->show();
  EXPECT_TRUE(form->panelOsmarSkin->isVisible());
  form->hide();
  // An empty name loads nothing, which OK refuses here.
  NodeForm(form->GetTreeItem()->GetFirstChild())->GetModel()->Clear();
  form->EditOsmarFile->clear();
  // OK is stricter than Rebuild here. A bare Rebuild with an empty name succeeds, as the first
  // test shows, while OK in this mode reports the empty name and leaves the success flag false.
  form->BtnOKClick();
  EXPECT_EQ(messages.LastText(), "Please enter a valid filename");
  EXPECT_FALSE(form->GetRebuildSucceeded());
  GlobalMordanaProperty().UserLevel = 1;
  form->show();
  EXPECT_FALSE(form->panelOsmarSkin->isVisible());
  form->hide();
}

// A skin's after-load hook runs when OK has loaded the file, not when the
// load failed; an empty hook removes it.
TEST_F(PartSourceForms, OKRunsTheAfterLoadHookOnlyAfterALoad) {
  TSFileFeatureForm* form = AddFileForm(afSFile);
  // The form keeps this address, and the form lives in the fixture's document, which outlasts the
  // test body. Removing the hook near the end also takes the pointer out.
  TObject skin;
  int runs = 0;
  form->SetAfterLoad(&skin, [&runs] { ++runs; });
  EXPECT_EQ(form->GetAfterLoadSkin(), &skin);
  form->SetFileName(dir.File("gone.stl"));
  form->BtnOKClick();
  // The missing file makes the load fail inside OK, so the hook is skipped.
  EXPECT_EQ(runs, 0);
  form->SetFileName(dir.File("ball.stl"));
  form->BtnOKClick();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(NodeForm(form->GetTreeItem()->GetFirstChild())->GetModel()->Facets.Count, 320);
  // An empty function drops the hook and its owner together, which is why the skin reads back as
  // null.
  form->SetAfterLoad(&skin, {});
  EXPECT_EQ(form->GetAfterLoadSkin(), nullptr);
  // The same good file is loaded once more; a count still at 1 shows that the hook is gone and not
  // merely waiting for a new name.
  form->BtnOKClick();
  EXPECT_EQ(runs, 1);
}

TEST_F(PartSourceForms, RepairRunsOnTheNodesModelAlsoWithoutAFile) {
  TSFileFeatureForm* form = AddFileForm(afSFile);
  TSysModel* model = NodeForm(form->GetTreeItem()->GetFirstChild())->GetModel();
  // A sphere with one edge far below the short-edge limit.
  model->Assign(sphere);
  TSysVertex* a = model->AddVertex({5, 5, 5});
  // The edge from a to b is 0.0001 long while the other two are about 1. Near 5 a float can tell
  // values about 0.0000005 apart, so the two corners really are different points.
  TSysVertex* b = model->AddVertex({5.0001f, 5, 5});
  TSysVertex* c = model->AddVertex({5, 6, 5});
  model->AddFacet(a, b, c);
  // Built after the last facet is in, so that the links cover the three new vertices as well as
  // the sphere's.
  model->BuildVertexFacetLinks(/*UsePool=*/true);
  // Proves that the model starts out in need of repair; otherwise the closing check could pass
  // without any repair having run.
  ASSERT_TRUE(MeshNeedsCleaning(model));
  form->ChBoxRepairModel->setChecked(true);
  // The form has no file name, so nothing is loaded over the node's model and the repair works on
  // the mesh that was put there by hand.
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_FALSE(MeshNeedsCleaning(model));
}

TEST_F(PartSourceForms, TheLabelNamesWhatTheFileHolds) {
  TSFileFeatureForm* form = AddFileForm(afSFile);
  sphere.SaveToVRML(dir.File("ball.wrl"), "ball", 0, 100, nullptr);
  SavePLY(dir.File("ball.ply"), &sphere, nullptr);
  SaveASCIISTL(dir.File("text.stl"), &sphere, nullptr);
  form->show();
  struct TCase {
    const char* File;
    const char* Label;
  };
  // A binary STL holds an 80-byte header and then a 32-bit facet count, so the first label can be
  // read without loading the mesh. The text STL has no such number there, and its label is
  // cleared.
  const TCase cases[] = {{"ball.stl", "Triangles : 320"},
                         {"ball.ply", "Unknown file format!"},
                         {"ball.wrl", "before"},  // left as it was
                         {"text.stl", ""},        // no count at offset 80
                         {"none.stl", "File does not exist"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    // A known text beforehand tells a label that was left alone, as for the VRML file, from one
    // that was set to empty, as for the text STL.
    form->LabelElementCount->setText("before");
    form->EditSFile->setText(QString::fromStdString(dir.File(c.File)));
    // Calls the timer's handler directly, so the result does not depend on when the next tick
    // comes.
    form->UpdateTimerTimer();
    EXPECT_EQ(form->LabelElementCount->text().toStdString(), c.Label);
  }
  // The label is polled while the form is on screen; hiding the form must stop the timer.
  EXPECT_TRUE(form->UpdateTimer->isActive());
  form->hide();
  EXPECT_FALSE(form->UpdateTimer->isActive());
}

TEST_F(PartSourceForms, BrowseOpensHalfASecondAfterAFirstShowWithoutAName) {
  int asked = 0;
  // Stands in for the file dialog: it counts the calls and returns false, as a user who cancels
  // would, so the form still has no name afterwards.
  TModelOpenDialog previous =
      SetModelOpenDialog([&](const std::string&, const std::string&, const std::string&, std::string&) {
        ++asked;
        return false;
      });
  TSFileFeatureForm* form = AddFileForm(afSFile);
  EXPECT_EQ(form->windowTitle(), "File feature");
  form->show();
  EXPECT_TRUE(form->GroupAdvanced->GetCollapsed());
  EXPECT_FALSE(form->BtnApply->isVisible());
  // At 300 ms the half second is not yet over and nothing may have been asked. The next wait
  // brings the total to 700 ms, past the limit, and exactly one question is expected.
  Wait(300);
  EXPECT_EQ(asked, 0);
  Wait(400);
  EXPECT_EQ(asked, 1);
  // Folding re-lays the form.
  const int folded = form->height();
  form->GroupAdvanced->SetCollapsed(false);
  EXPECT_GT(form->height(), folded);
  form->hide();
  // Hidden before its half second, it asks nothing.
  form->show();
  form->hide();
  Wait(700);
  EXPECT_EQ(asked, 1);
  // The substitute refers to the local counter, so it has to be taken out before that variable
  // goes out of scope.
  SetModelOpenDialog(previous);
}

TEST_F(PartSourceForms, TheInputFormTogglesBothNodeKindsTheReferenceFormTheOlderOne) {
  for (TAssyFeature kind : {afSInputFile, afSReferenceFile}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // The cast holds for both kinds, so the reference form is also a TSInputFileFeatureForm and
    // shares its menu; the two differ in which nodes the menu item reaches.
    auto* form = dynamic_cast<TSInputFileFeatureForm*>(AddFileForm(kind));
    ASSERT_NE(form, nullptr);
    // Puts a node object into a branch that already has a form node. The form node is then the
    // first child and the object the last.
    doc.InsertFeature(afPModelFeature, form->GetTreeItem(), "NONE", /*asChild=*/true, false, false);
    IFeatureInterface* older = GetItemFeatureInterface(form->GetTreeItem()->GetFirstChild());
    IFeatureInterface* object = GetItemFeatureInterface(form->GetTreeItem()->GetLastChild());
    // With a single child, first and last would be the same item and the checks below would say
    // nothing about the two kinds.
    ASSERT_NE(older, object);
    older->SetVisible(true);
    object->SetVisible(true);
    form->GetPopupMenu().Find("ModelVisible")->Click();
    EXPECT_FALSE(form->ModelVisible->Checked);
    EXPECT_FALSE(older->GetVisible());
    // For the input form the comparison is false, so the object must be hidden too; for the
    // reference form it is true, so the object must stay visible.
    EXPECT_EQ(object->GetVisible(), kind == afSReferenceFile);
  }
}

TEST_F(PartSourceForms, TheNodeFormsDisplaySettings) {
  TPFacetmodelFeatureForm node(&doc);
  EXPECT_EQ(node.windowTitle(), "Facetmodel feature");
  EXPECT_EQ(node.TrackBarSmoothAngle->value(), 70);
  // Turning smoothing off shows the angle as 0 and locks the slider, but the form remembers 70 and
  // brings it back on the next click.
  node.ChBoxEnableSmoothShading->click();
  EXPECT_EQ(node.TrackBarSmoothAngle->value(), 0);
  EXPECT_FALSE(node.TrackBarSmoothAngle->isEnabled());
  node.ChBoxEnableSmoothShading->click();
  EXPECT_EQ(node.TrackBarSmoothAngle->value(), 70);
  // Moving a control does not change the model by itself; this call carries the angle over.
  node.ApplySettingsToModel();
  EXPECT_EQ(node.GetModel()->SmoothAngle, 70);

  meshfix::MakeSphere(*node.GetModel(), 3);
  // The model already has its facets at this point. The counts in the menu are refreshed by
  // Rebuild, not by a change to the mesh.
  EXPECT_EQ(node.PopupMenuMR_FacetCount->Caption, "---");
  node.Rebuild();
  // Thousands are parted by a dot, so 1280 reads 1.280, and the caption starts with a space. 642
  // is too short to need the dot.
  EXPECT_EQ(node.PopupMenuMR_FacetCount->Caption, " 1.280");
  EXPECT_EQ(node.PopupMenuMR_VertexCount->Caption, " 642");
  EXPECT_EQ(node.PopupMenuMR_FacetCount->Hint, "Facets");

  // Whatever object sits in the slot serves here, since the test only looks at whether hiding the
  // node empties it.
  node.GetModel()->RenderObjects[0] = new TFeatureMenuItem();
  node.SetVisible(false);
  EXPECT_EQ(node.GetModel()->RenderObjects[0], nullptr);
  // Bit 0 of DisplayFlags stands for the node's visibility, so SetVisible must clear it and set it
  // again.
  EXPECT_EQ(node.GetModel()->DisplayFlags & 1, 0);
  node.SetVisible(true);
  EXPECT_EQ(node.GetModel()->DisplayFlags & 1, 1);

  node.RadioGroupColors->SetItemIndex(2);
  TPFacetModelFeatureFormState state;
  node.GetFormState(state);
  EXPECT_EQ(state.Colors, 2);
  // 5 is not a choice the group offers. The form falls back to the first one, index 0, for which
  // the model's ColorFlags is 1.
  state.Colors = 5;
  node.SetFormState(state);
  EXPECT_EQ(node.RadioGroupColors->GetItemIndex(), 0);
  EXPECT_EQ(node.GetModel()->ColorFlags, 1);
}

TEST_F(PartSourceForms, ANewFormNodeTakesThePreviousNodesAttributesIntoItsControls) {
  TSFileFeatureForm* file = AddFileForm(afSFile);
  TPFacetmodelFeatureForm* first = NodeForm(file->GetTreeItem()->GetFirstChild());
  // Written straight into the model, past the first node's controls, so what the second node
  // receives must come from the model.
  first->GetModel()->SmoothAngle = 25;
  // Bits 0 and 1: visible, with triangle edges. Bit 3, the back face, is clear, so the two boxes
  // checked at the end must differ.
  first->GetModel()->DisplayFlags = 0x03;
  // Added beside the first node and not below it, which makes the first node the previous one for
  // CopyPreviousModelAttributes.
  TObject* second = doc.AddFeature(afPModel, first->GetTreeItem(), "NONE", /*asChild=*/false, false);
  doc.CopyPreviousModelAttributes(GetFeatureInterface(second)->GetTreeItem());
  auto* node = dynamic_cast<TPFacetmodelFeatureForm*>(second);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetModel()->SmoothAngle, 25);
  EXPECT_EQ(node->TrackBarSmoothAngle->value(), 25);
  EXPECT_TRUE(node->ChBoxShowTriangleEdges->isChecked());
  EXPECT_FALSE(node->ChBoxShowBackFace->isChecked());
}

TEST_F(PartSourceForms, SaveAsWritesEveryOfferedFormatAndRefusesTheOthers) {
  TPFacetmodelFeatureForm node(&doc);
  meshfix::MakeSphere(*node.GetModel(), 2);
  auto* spline = new TSysSpline();
  // Four points in a zigzag, (0,0), (1,1), (2,0) and (3,1), give the model a curve besides its
  // facets.
  for (int i = 0; i < 4; ++i) spline->AddPoint({static_cast<float>(i), static_cast<float>(i % 2), 0});
  node.GetModel()->Splines->Add(spline);
  for (const char* ext : {"", ".stl", ".txt", ".ply", ".pts", ".pta", ".asc", ".wrl", ".emf", ".dxf", ".z3"}) {
    SCOPED_TRACE(ext);
    // The extension goes into the name as well, so the outputs stay apart: .stl gives outstl.stl
    // and .ply gives outply.ply, the names the outside tools open below. The empty extension gives
    // outplain.
    const std::string name = dir.File(std::string("out") + (*ext ? ext + 1 : "plain") + ext);
    EXPECT_TRUE(node.SaveModelAs(name)) << messages.LastText();
    // A name without an extension is saved as STL, with .stl added to it, so that is the file to
    // look for.
    EXPECT_GT(GetFileSize64(*ext ? name : name + ".stl"), 0);
  }
  // FEM files are an element file named with ELEM beside its node file.
  EXPECT_TRUE(node.SaveModelAs(dir.File("fem_elem.dat"))) << messages.LastText();
  EXPECT_GT(GetFileSize64(dir.File("fem_elem.dat")), 0);
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  // The IGES writer takes no triangle model and says so itself.
  EXPECT_FALSE(node.SaveModelAs(dir.File("out.igs")));
  EXPECT_EQ(messages.LastText(), "Cannot save triangle model to IGES file");
  for (const char* ext : {".scp", ".dfm"}) {
    EXPECT_FALSE(node.SaveModelAs(dir.File(std::string("refused") + ext)));
    EXPECT_EQ(messages.LastText(), "File format not supported");
    // The refusal has to come before the file is opened for writing, or an empty file would be
    // left behind.
    EXPECT_FALSE(FileExists(dir.File(std::string("refused") + ext)));
  }

  if (HaveTool("admesh")) {
    const std::string report = RunCommand("admesh '" + dir.File("outstl.stl") + "'");
    EXPECT_EQ(AdmeshFigure(report, "Number of facets", false), 320) << report;
    EXPECT_EQ(AdmeshFigure(report, "Backwards edges", false), 0) << report;
  }
  if (HaveTool("assimp")) {
    for (const char* file : {"outstl.stl", "outply.ply"}) {
      const std::string info = RunCommand(std::string("assimp info '") + dir.File(file) + "'");
      // The line break in front ties the search to the start of a line, so the word inside other
      // text is not taken for the figure.
      EXPECT_EQ(NumberAfter(info, "\nFaces:"), 320) << info;
    }
  }
  // The script prints 1 only when the import works. A missing interpreter or module gives other
  // output, and the DXF check is skipped.
  if (RunCommand("/usr/bin/python3 -c 'import ezdxf; print(1)'") == "1\n") {
    const std::string out = RunCommand(
        "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); a=d.audit(); "
        "print(len(a.errors), len(d.modelspace()))\" '" +
        dir.File("outdxf.dxf") + "'");
    // The script prints the number of audit errors and then the number of entities. A result of "0
    // 12" would pass: no errors and something drawn. "0 0" has no errors either but means an empty
    // drawing, which the next check rejects.
    EXPECT_EQ(out.substr(0, 2), "0 ") << out;
    EXPECT_NE(out, "0 0\n") << out;
  }
}

TEST_F(PartSourceForms, CopyFeatureLinksRefusesCyclesAndFollowsDeletion) {
  // The last argument, ensureOutput, is true here, so the source comes with its own model node as
  // first child. The form tests pass false and add the node themselves.
  auto* file = dynamic_cast<TSFileFeature*>(doc.AddFeature(afSFileFeature, nullptr, "NONE", false, true));
  ASSERT_NE(file, nullptr);
  auto* node = dynamic_cast<TPModelFeature*>(file->GetTreeItem()->GetFirstChild()->GetData());
  node->GetModel()->Assign(sphere);
  node->SetState(rsBuilt);
  auto* copy = dynamic_cast<TSCopyFeature*>(doc.AddFeature(afSCopyFeature, nullptr, "NONE", false, true));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetLinkedFeature(), nullptr);
  // The link is stored as a tree index. 0 is the root, which is no model node, so it is free to
  // mean no link.
  EXPECT_EQ(copy->GetFeatureLinkCopyModel(), 0);
  TSysModel* output = copy->GetOutputModel();
  ASSERT_NE(output, nullptr);

  // Its own model node depends on it.
  auto* own = dynamic_cast<TPModelFeature*>(copy->GetTreeItem()->GetFirstChild()->GetData());
  // The copy would be reading from the node it fills. The link is refused with a message and the
  // copy stays unlinked.
  copy->SetLinkedFeature(own);
  EXPECT_EQ(copy->GetLinkedFeature(), nullptr);
  EXPECT_EQ(messages.LastText(), "Unable to set model because of cyclic references.");

  copy->SetLinkedFeature(node);
  EXPECT_EQ(copy->GetFeatureLinkCopyModel(), node->GetTreeItem()->AbsoluteIndex());
  copy->Rebuild();
  EXPECT_EQ(output->Facets.Count, 320);
  // A stored index naming an item that is no model node links nothing.
  copy->SetFeatureLinkCopyModel(static_cast<uint16_t>(file->GetTreeItem()->AbsoluteIndex()));
  // Setting the index merely stores a number; this call looks it up in the tree and makes or drops
  // the link. The bad index therefore replaces the good link set above by null, and the next pair
  // of calls restores it.
  copy->ResolveReferences();
  EXPECT_EQ(copy->GetLinkedFeature(), nullptr);
  copy->SetFeatureLinkCopyModel(static_cast<uint16_t>(node->GetTreeItem()->AbsoluteIndex()));
  copy->ResolveReferences();
  EXPECT_EQ(copy->GetLinkedFeature(), node);

  // Deleting the source takes its node along, so the copy must let go of a feature that is no
  // longer there.
  doc.DeleteItem(file->GetTreeItem());
  EXPECT_EQ(copy->GetLinkedFeature(), nullptr);
  // Without a link the rebuild empties the output; the 320 facets copied earlier must not stay as
  // if they were current.
  copy->Rebuild();
  EXPECT_EQ(output->Facets.Count, 0);
}

TEST_F(PartSourceForms, ACopyFeaturesLinkTravelsThroughATreeFile) {
  auto* file = dynamic_cast<TSFileFeature*>(doc.AddFeature(afSFileFeature, nullptr, "NONE", false, true));
  auto* copy = dynamic_cast<TSCopyFeature*>(doc.AddFeature(afSCopyFeature, nullptr, "NONE", false, true));
  TFeatureTreeItem* nodeItem = file->GetTreeItem()->GetFirstChild();
  copy->SetLinkedFeature(dynamic_cast<TFeature*>(nodeItem->GetData()));
  // The source has no file name here, and the link has to come back without its model being
  // loaded.
  GlobalMordanaProperty().AutoLoad = false;
  const std::vector<uint8_t> bytes = BuildTreeFile(doc, GlobalMordanaProperty());
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, bytes, GlobalMordanaProperty(), "test").Complete);
  // Reading keeps the order of the items, so the copy's index in the first document also finds it
  // in the second.
  auto* read = dynamic_cast<TSCopyFeature*>(back.FeatureTree.GetItem(copy->GetTreeItem()->AbsoluteIndex())->GetData());
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->GetLinkedFeature(), nullptr);
  // The two documents hold separate objects, so the link is compared by index and by name and not
  // by pointer.
  EXPECT_EQ(read->GetLinkedFeature()->GetTreeItem()->AbsoluteIndex(), nodeItem->AbsoluteIndex());
  EXPECT_EQ(read->LinkedName(), nodeItem->GetText());
}

TEST_F(PartSourceForms, ALinkBeyondSixteenBitsIsStoredEmptyWithAWarning) {
  // Plain items up front push the node's index past 65535.
  for (int32_t i = 0; i < 65536; ++i) doc.FeatureTree.Add(nullptr, "spacer");
  auto* file = dynamic_cast<TSFileFeature*>(doc.AddFeature(afSFileFeature, nullptr, "NONE", false, true));
  auto* copy = dynamic_cast<TSCopyFeature*>(doc.AddFeature(afSCopyFeature, nullptr, "NONE", false, true));
  // The root is item 0 and the spacers are 1 to 65536, which puts the file at 65537 and its node
  // at 65538. Cut to sixteen bits that would be 2, a spacer, so a silent cut would store a wrong
  // link.
  copy->SetLinkedFeature(dynamic_cast<TFeature*>(file->GetTreeItem()->GetFirstChild()->GetData()));
  ASSERT_NE(copy->GetLinkedFeature(), nullptr);
  // From here on the single message can only come from asking for the stored index.
  messages.Clear();
  EXPECT_EQ(copy->GetFeatureLinkCopyModel(), 0);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_NE(messages.LastText().find("cannot be stored"), std::string::npos) << messages.LastText();
}

TEST_F(PartSourceForms, SetLinksTheModelNodeOfTheSelectedSourcesBranch) {
  auto* file = dynamic_cast<TSFileFeature*>(doc.AddFeature(afSFileFeature, nullptr, "NONE", false, true));
  TFeatureTreeItem* nodeItem = file->GetTreeItem()->GetFirstChild();
  file->GetTreeItem()->SetExpanded(true);
  auto* copy = dynamic_cast<TSCopyFeature*>(doc.AddFeature(afSCopyFeature, nullptr, "NONE", false, true));
  TSCopyFeatureBaseForm editor(&doc);
  editor.SetFeature(copy);
  // Fills the label from the feature set on the line before; a copy without a link shows None.
  editor.GetSettingsFromFeature();
  EXPECT_EQ(editor.lblModel->text(), "None");
  // The button takes its source from the tree's focused item, so the focus has to be set before
  // the click.
  doc.FeatureTree.SetFocused(nodeItem);
  editor.btnSetOriginalModel->click();
  EXPECT_EQ(copy->GetLinkedFeature(), nodeItem->GetData());
  EXPECT_EQ(editor.lblModel->text().toStdString(), nodeItem->GetText());
}

TEST_F(PartSourceForms, TheOlderCopyFormCopiesAndClearsTheReferenceOnly) {
  TSFileFeatureForm* file = AddFileForm(afSFile);
  TFeatureTreeItem* sourceNode = file->GetTreeItem()->GetFirstChild();
  NodeForm(sourceNode)->GetModel()->Assign(sphere);
  NodeForm(sourceNode)->SetState(rsBuilt);
  auto* copy = dynamic_cast<TSCopyFeatureForm*>(doc.AddFeature(afSCopy, nullptr, "NONE", false, false));
  ASSERT_NE(copy, nullptr);
  // The copy was added with ensureOutput false, so it needs this node as the place its rebuild
  // writes to.
  doc.AddFeature(afPModel, copy->GetTreeItem(), "NONE", /*asChild=*/true, false);
  TSysModel* destination = NodeForm(copy->GetTreeItem()->GetFirstChild())->GetModel();

  copy->AddFeatureLink(file->GetTreeItem());  // no model node: nothing
  EXPECT_EQ(copy->LinkedItem(), nullptr);
  copy->AddFeatureLink(sourceNode);
  EXPECT_EQ(copy->LinkedItem(), sourceNode);
  EXPECT_EQ(copy->ListBoxBaseModel->item(0)->text().toStdString(), sourceNode->GetText());
  // The source mesh is emptied as part of the copy. It has to happen after the facets are taken
  // over, which is why the destination ends with 320 and the source with 0.
  copy->ChBoxClearRefModel->setChecked(true);
  copy->Rebuild();
  EXPECT_TRUE(copy->GetRebuildSucceeded());
  EXPECT_EQ(destination->Facets.Count, 320);
  EXPECT_EQ(NodeForm(sourceNode)->GetModel()->Facets.Count, 0);
  // Just the mesh is cleared; the source node still counts as built and keeps its place in the
  // tree.
  EXPECT_EQ(NodeForm(sourceNode)->GetState(), rsBuilt);

  copy->ReleaseLink();
  EXPECT_EQ(copy->LinkedItem(), nullptr);
  EXPECT_EQ(copy->ListBoxBaseModel->count(), 0);
}

TEST_F(PartSourceForms, AFormNodeConvertsToANodeObjectWithItsModelAndState) {
  TSFileFeatureForm* file = AddFileForm(afSFile);
  // Held as a plain TObject pointer because the conversion takes the variable itself and sets it
  // to null.
  TObject* form = file->GetTreeItem()->GetFirstChild()->GetData();
  TPFacetmodelFeatureForm* node = NodeForm(file->GetTreeItem()->GetFirstChild());
  node->GetModel()->Assign(sphere);
  node->ChBoxShowAsWireframe->setChecked(true);
  // The box alone changes nothing in the model, so the setting is applied before the conversion.
  node->ApplySettingsToModel();
  node->SetState(rsBuilt);
  node->SetRebuildSucceeded(true);
  // After this call node still holds the address of the converted form, so it must not be used
  // again; what follows reads the new object.
  auto* object = dynamic_cast<TPModelFeature*>(doc.ConvertModelFormToFeature(form));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(object->GetModel()->Facets.Count, 320);
  EXPECT_TRUE(object->ShowAsWireframe);
  EXPECT_EQ(object->GetState(), rsBuilt);
  EXPECT_TRUE(object->GetRebuildSucceeded());
  EXPECT_EQ(object->GetTreeItem()->GetParent(), file->GetTreeItem());
  // First and last child are the same item, so the object has taken the form's place and does not
  // stand beside it.
  EXPECT_EQ(file->GetTreeItem()->GetFirstChild(), object->GetTreeItem());
  EXPECT_EQ(file->GetTreeItem()->GetLastChild(), object->GetTreeItem());
}

}  // namespace
