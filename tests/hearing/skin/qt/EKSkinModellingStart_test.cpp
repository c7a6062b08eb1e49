// The hearing-shell skin's start: the tree and order it chooses, the
// refusals with their messages, the start on the shipped template with a
// generated order beside it, the texts it registers and the close question.

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureUnit.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/qt/SCopyFeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/placement/qt/EKSkinModellingSelectMaterialsFormUnit.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/skin/EKSkinModellingStart.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "hearing/skin/qt/EKSkinModellingFormsQt.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "platform/PopupMenu.h"
#include "production/qt/ODiffMapFeatureFormUnit.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "skins/SkinTestSupport.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "tools/OFilletFeatureUnit.h"

namespace {

// Reads the bytes unchanged, which lets a test compare the working order with the shipped one
// exactly.
std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The suffix is found whatever its case, but written back in its fixed spelling, so
// LEFT_modellingtree.QVM becomes LEFT_ModellingTreeOut.qvm. A name that already ends in Out is
// returned as it is, so saving an output tree again does not pile up suffixes. A name without the
// suffix keeps nothing of its base.
TEST(ModellingOutputTree, NameFollowsTheTreeSuffixIgnoringCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"/x/Left_ModellingTree.qvm", "/x/Left_ModellingTreeOut.qvm"},
      {"LEFT_modellingtree.QVM", "LEFT_ModellingTreeOut.qvm"},
      {"Left_ModellingTreeOut.qvm", "Left_ModellingTreeOut.qvm"},
      {"Left.qvm", "_ModellingTreeOut.qvm"},
  };
  for (const auto& [tree, out] : cases) EXPECT_EQ(GetOutputTreeFileName(tree), out) << tree;
}

// The call creates the file and does not just make up a name, so two calls in a row give two
// different files and the caller has to remove them.
TEST(ModellingOutputTree, TheWorkingOrderIsAFreshTemporaryFile) {
  const std::string a = CreateWorkingOrderFile();
  const std::string b = CreateWorkingOrderFile();
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_TRUE(FileExists(a));
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(std::filesystem::path(a).filename().string().rfind("QVM", 0), 0u);
  std::filesystem::remove(a);
  std::filesystem::remove(b);
}

// The skin stands alone here, with a host but no document, which is enough for choosing the tree
// and the order. Tests that go on to Start use the derived fixture below.
class ModellingStart : public ::testing::Test {
 protected:
  // The forms are registered and the program folder set before the skin exists, and the skin has
  // its host before a test calls ChooseTreeFile.
  void SetUp() override {
    QtTestApp();
    RegisterPartAndSourceForms();
    RegisterSimpleOperationForm();
    RegisterDiffMapOperationForm();
    GlobalBaseProperty().ProgramFolder = GetApplicationDir() + "app/";
    InstallModellingForms();
    skin = std::make_unique<TekSkinModelling>();
    skin->SetHost(&host);
  }
  // Puts back the globals that SetUp and a start change. The base fixture's skin is a member and
  // goes after this, so its destructor runs with the factory already cleared.
  void TearDown() override {
    ModellingFormFactory() = nullptr;
    GlobalBaseProperty().ProgramFolder = folder;
    GlobalMordanaProperty().AutoRebuild = autoRebuild;
    GlobalMordanaProperty().AllowFileReset = allowReset;
    GlobalMordanaProperty().AutoLoad = autoLoad;
  }
  std::string Template() const { return GetApplicationDir() + "app/ModellingTree.qvm"; }
  // The shipped default order with another side and model tree.
  std::string WriteOrder(const std::string& name, const std::string& side, const std::string& tree) {
    std::string text = ReadText(GetApplicationDir() + "app/OstravaDefaultOrder.xml");
    text = std::regex_replace(text, std::regex("<Side>[^<]*</Side>"), "<Side>" + side + "</Side>");
    // The tree is written just as given. The tests pass a bare file name, which the skin has to
    // look for in the order's own folder.
    text = std::regex_replace(text, std::regex("<ModelTree>[^<]*</ModelTree>"), "<ModelTree>" + tree + "</ModelTree>");
    const std::string file = dir.File(name);
    // The stream is a temporary and closes with the statement, so the file can be read as soon as
    // this returns.
    std::ofstream(file) << text;
    return file;
  }
  // Overwrites an earlier copy, so a test can call this again with the same name to get an
  // untouched tree, as the loop over the impression paths does.
  std::string CopyTemplate(const std::string& name) {
    std::filesystem::copy_file(Template(), dir.File(name), std::filesystem::copy_options::overwrite_existing);
    return dir.File(name);
  }
  // Reads through skin, so it is for tests that keep the skin in the fixture. Once it has moved
  // into a document, use s there.
  THNItem_Ear* Ear() const { return skin->GetOrderEar(); }

  // These four are read when the fixture is built, which is before SetUp changes the program
  // folder. Reading them in SetUp after that change would keep the wrong value.
  const std::string folder = GlobalBaseProperty().ProgramFolder;
  const bool autoRebuild = GlobalMordanaProperty().AutoRebuild;
  const bool allowReset = GlobalMordanaProperty().AllowFileReset;
  const bool autoLoad = GlobalMordanaProperty().AutoLoad;
  TTempDir dir;
  TRecordingMessageSink messages;
  // Must follow messages, since it refers to it and has to be gone first.
  TScopedMessageSink scoped{messages};
  TSkinFormsQt forms;
  TRecordingSkinHost host{&forms};
  // Declared last, so it is destroyed first, while the host, forms and message sink it uses still
  // exist.
  std::unique_ptr<TekSkinModelling> skin;
};

// No order lies beside the tree, so the skin takes the program's default order. It works on a
// temporary copy, and the shipped file is never the one being changed.
TEST_F(ModellingStart, ATreeWithoutItsOrderWorksOnACopyOfTheDefaultOrder) {
  const std::string tree = CopyTemplate("Left_ModellingTree.qvm");
  ASSERT_TRUE(skin->ChooseTreeFile(tree));
  EXPECT_TRUE(skin->FDefaultOrderUsed);
  EXPECT_TRUE(skin->FWorkingOrderIsCopy);
  EXPECT_EQ(skin->FLoadFileName, tree);
  // The place where a save would put the order: the tree's name with .xml in place of .qvm. It is
  // only a name at this point.
  EXPECT_EQ(skin->FOrderFileName, dir.File("Left_ModellingTree.xml"));
  EXPECT_FALSE(FileExists(skin->FOrderFileName)) << "the order is written beside the tree only by a save";
  EXPECT_EQ(ReadText(skin->FWorkingOrderFileName), ReadText(GetApplicationDir() + "app/OstravaDefaultOrder.xml"));
  ASSERT_NE(Ear(), nullptr);
  // Shows that the copy was not only made but also read, because this value comes out of the
  // order's contents.
  EXPECT_EQ(Ear()->HAidTypeID, "MOD1");
  // The working copy goes with the skin.
  const std::string working = skin->FWorkingOrderFileName;
  // The name is copied out first, since the field is gone once the skin is destroyed.
  skin.reset();
  EXPECT_FALSE(FileExists(working));
}

// With an empty tree name the skin turns to the command line, where -s is followed by the order
// file, and the order names the tree.
TEST_F(ModellingStart, AnOrderOnTheCommandLineFindsItsTreeBesideIt) {
  CopyTemplate("Right_ModellingTree.qvm");
  const std::string order = WriteOrder("Right.xml", "esRight", "Right_ModellingTree.qvm");
  host.Args = {"-s", order};
  ASSERT_TRUE(skin->ChooseTreeFile(""));
  EXPECT_TRUE(skin->IsCommandLineMode());
  // The given order is used in place, unlike the default order, which is copied.
  EXPECT_FALSE(skin->FWorkingOrderIsCopy);
  EXPECT_EQ(skin->FTreeFileName, dir.File("Right_ModellingTree.qvm"));
  EXPECT_EQ(skin->FLoadFileName, skin->FTreeFileName);
  EXPECT_EQ(skin->FOutputBase, dir.File("Right"));
  EXPECT_EQ(skin->FSaveFolder, dir.File(""));
  EXPECT_TRUE(skin->OrderIsRightEar());
  EXPECT_FALSE(host.Visible["BtnEKOpenLeftTree"]);
  // There is no Right_ModellingTreeOut.qvm in the folder, so the question about an earlier saved
  // tree must not appear either.
  EXPECT_TRUE(messages.Requests().empty()) << messages.LastText();
}

// The two orders after -s belong to the two ears. With one ear already taken in the host, the skin
// must skip A.xml and take B.xml.
TEST_F(ModellingStart, TheSecondEarTakesTheSecondOrderAndThePreviouslySavedTreeIsOffered) {
  CopyTemplate("A_ModellingTree.qvm");
  CopyTemplate("B_ModellingTree.qvm");
  // This output tree beside the plain one is what causes the question.
  CopyTemplate("B_ModellingTreeOut.qvm");
  host.Args = {"-s", WriteOrder("A.xml", "esLeft", "A_ModellingTree.qvm"),
               WriteOrder("B.xml", "esRight", "B_ModellingTree.qvm")};
  TAssyForm left;
  // An occupied first place is the sign that this window is the second one. The document itself
  // stays empty.
  host.Ears[0] = &left;
  for (const int32_t answer : {mrNo, mrYes}) {
    messages.Clear();
    // The answer has to be scripted before ChooseTreeFile, which asks while it runs.
    messages.ScriptAnswer(answer);
    // A new skin for each answer, so the second round does not start from the first one's files.
    auto second = std::make_unique<TekSkinModelling>();
    second->SetHost(&host);
    ASSERT_TRUE(second->ChooseTreeFile(""));
    EXPECT_EQ(second->FTreeFileName, dir.File("B_ModellingTree.qvm"));
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Text, "Do you want to load previously saved file?");
    // The answer decides only which file is loaded. FTreeFileName stays on the plain tree in both
    // rounds, and only mrYes moves the loading to the Out file.
    EXPECT_EQ(second->FLoadFileName, dir.File(answer == mrYes ? "B_ModellingTreeOut.qvm" : "B_ModellingTree.qvm"));
  }
  // The host outlives the local document, so the pointer is taken out before the document goes.
  host.Ears[0] = nullptr;
}

// Each row is one way for ChooseTreeFile to fail. An empty message means the refusal is silent,
// and that silence is checked as well.
TEST_F(ModellingStart, RefusalsAndTheirMessages) {
  struct TCase {
    std::vector<std::string> Args;
    std::string GivenTree;
    std::string Message;
  };
  // A well-formed order whose tree was never put in the folder.
  const std::string missing = WriteOrder("Missing.xml", "esLeft", "Gone_ModellingTree.qvm");
  // This file exists, so the refusal has to come from its format and not from its absence.
  std::ofstream(dir.File("Tree.stl")) << "solid x\nendsolid x\n";
  const std::string notQvm = WriteOrder("NotQvm.xml", "esLeft", "Tree.stl");
  // Stops in the middle of the first tag, so the XML reader has to fail.
  std::ofstream(dir.File("Broken.xml")) << "<HAParameterFile";
  // The first three rows have a message for the user. The others are silent: a file without the
  // .xml extension, a switch other than -s, and a given tree that does not exist.
  const TCase cases[] = {
      {{"-s", dir.File("Broken.xml")}, "", "Invalid XML file \""},
      {{"-s", missing}, "", "File does not exist: " + dir.File("Gone_ModellingTree.qvm")},
      {{"-s", notQvm}, "", "File not in QVM format: " + dir.File("Tree.stl")},
      {{"-s", dir.File("Order.txt")}, "", ""},
      {{"-i", missing}, "", ""},
      {{}, dir.File("Nothing.qvm"), ""},
  };
  for (const TCase& c : cases) {
    messages.Clear();
    host.Args = c.Args;
    // A fresh skin for each row keeps one refusal from affecting the next.
    TekSkinModelling fresh;
    fresh.SetHost(&host);
    EXPECT_FALSE(fresh.ChooseTreeFile(c.GivenTree)) << c.Message;
    // Only the beginning of a message is compared, because the reader's own details may follow, as
    // after Invalid XML file.
    if (c.Message.empty())
      EXPECT_EQ(messages.LastText(), "");
    else
      EXPECT_EQ(messages.LastText().rfind(c.Message, 0), 0u) << messages.LastText();
  }
}

TEST_F(ModellingStart, WithoutATemporaryFileNoWindowOpens) {
  // The text is copied at once, since setenv may invalidate the pointer that getenv returned.
  // Afterwards the pointer is only compared with null, to tell an unset variable from an empty
  // one.
  const char* before = std::getenv("TMPDIR");
  const std::string kept = before ? before : "";
  // The folder does not exist, so no temporary file can be made in it. The fixture's own folder
  // was created earlier and is not affected.
  setenv("TMPDIR", dir.File("gone").c_str(), 1);
  // The result is kept and checked only after the variable is restored, so a failed check cannot
  // leave the wrong folder to later tests. The tree has no order beside it, which is what makes
  // the skin need a temporary copy.
  const bool chosen = skin->ChooseTreeFile(CopyTemplate("Left_ModellingTree.qvm"));
  if (before)
    setenv("TMPDIR", kept.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_FALSE(chosen);
  EXPECT_EQ(messages.LastText(), "Unable to create temporary file");
}

// With no tree given and no command line, the skin opens the file dialog. The output base is the
// picked name without its suffix: Picked_ModellingTree.qvm gives Picked.
TEST_F(ModellingStart, ATreePickedInTheDialogSavesBesideItself) {
  const std::string tree = CopyTemplate("Picked_ModellingTree.qvm");
  // One inner list is the answer to one dialog, and an empty inner list stands for Cancel.
  host.ModelOpenAnswers = {{tree}};
  ASSERT_TRUE(skin->ChooseTreeFile(""));
  EXPECT_EQ(skin->FLoadFileName, tree);
  EXPECT_EQ(skin->FSaveFolder, dir.File(""));
  EXPECT_EQ(skin->FOutputBase, dir.File("Picked"));
  // Cancelled, or a file of another kind: no window.
  host.ModelOpenAnswers = {{}, {dir.File("Tree.stl")}};
  std::ofstream(dir.File("Tree.stl")) << "solid x\nendsolid x\n";
  // Takes the first answer, the cancelled dialog; the next call takes the STL file, which exists
  // but is no tree.
  EXPECT_FALSE(skin->ChooseTreeFile(""));
  EXPECT_FALSE(skin->ChooseTreeFile(""));
}

// Adds a document that takes over the skin, which Start needs. As a member of the derived class
// the document is destroyed before the host and sinks of the base.
class ModellingStartOnTheTemplate : public ModellingStart {
 protected:
  // Moves the fixture's skin into the document, so this works once per test and skin is null
  // afterwards. Files, settings and an early root have to be prepared before the call.
  void Started(const std::string& tree) {
    doc.SetSkin(std::move(skin));
    s = dynamic_cast<TekSkinModelling*>(doc.GetSkin());
    ASSERT_TRUE(s->ChooseTreeFile(tree));
    ASSERT_TRUE(s->Start()) << messages.LastText();
  }
  TAssyForm doc;
  // Borrowed from doc, and null until Started has run.
  TekSkinModelling* s = nullptr;
};

// Start replaces the plain nodes of the template with features that have this edition's editors.
// The test looks each one up by its text in the tree and asks it for its form.
TEST_F(ModellingStartOnTheTemplate, EveryEditorIsAttachedAndTheSettingsFollowTheStart) {
  CopyTemplate("Left_ModellingTree.qvm");
  WriteOrder("Left_ModellingTree.xml", "esLeft", "Left_ModellingTree.qvm");
  // Both are switched on beforehand, so finding them off below shows that the start did it.
  GlobalMordanaProperty().AutoRebuild = true;
  GlobalMordanaProperty().AllowFileReset = true;
  Started(dir.File("Left_ModellingTree.qvm"));
  // This time an order with the matching name lies beside the tree, so the default order is not
  // used.
  EXPECT_FALSE(s->FDefaultOrderUsed);
  EXPECT_FALSE(GlobalMordanaProperty().AutoRebuild);
  EXPECT_FALSE(GlobalMordanaProperty().AllowFileReset);
  EXPECT_FALSE(GlobalMordanaProperty().AutoLoad) << "a working copy of the order";
  EXPECT_EQ(host.Caption, dir.File("Left_ModellingTree.qvm"));
  // The left side is the item's text in the tree, the right side the class its editor must have.
  // Both add/remove items share one class.
  const std::pair<const char*, const char*> editors[] = {
      {"fillet Tip", "TOFilletFeatureOstravaForm"},
      {"transducer Exit", "TOTipFittingsOstravaForm"},
      {"Step Vent 1", "TOStepVentFeatureBaseForm"},
      {"Bool Shapes", "TOBoolShapesFeatureOstravaForm"},
      {"Vent Feature", "TOVentFeatureOstravaForm"},
      {"Cross Section", "TI2DSliceFeatureOstravaForm"},
      {"Distance", "TI3DDistanceFeatureOstravaForm"},
      {"Shell Feature", "TOShellFeatureOstravaForm"},
      {"Plane Cut and Offset", "TOPlaneCutAndOffsetFeatureBaseForm"},
      {"Add/Remove Material 1", "TOAddRemoveMaterialOstravaForm"},
      {"Add/Remove Material 2", "TOAddRemoveMaterialOstravaForm"},
      {"Initial Placement", "TOInitialPlacementOstravaForm"},
      {"Place Components", "TOPlaceComponentsOstravaForm"},
  };
  for (const auto& [item, formClass] : editors) {
    TFeatureTreeItem* node = s->NamedItem(item);
    ASSERT_NE(node, nullptr) << item;
    // The item's data has to be a feature here, and the editor hangs on it. The copy items in the
    // next test hold their form directly instead.
    auto* feature = dynamic_cast<TFeature*>(node->GetData());
    ASSERT_NE(feature, nullptr) << item;
    auto* editor = dynamic_cast<TObject*>(feature->GetForm());
    ASSERT_NE(editor, nullptr) << item;
    // The name is compared exactly, so an editor of a base class would not pass even though it
    // could be cast.
    EXPECT_EQ(editor->ClassName(), formClass) << item;
  }
  // The order and materials reach the plane cut, its models the program's.
  ASSERT_NE(s->FPlaneCutAndOffset, nullptr);
  EXPECT_EQ(s->FPlaneCutAndOffset->GetEar(), s->GetOrderEar());
  // The folder already ends in a slash, so the file name is simply appended.
  EXPECT_EQ(s->FPlaneCutAndOffset->CanalModel, GetApplicationDir() + "app/CanalTemplate.wrl");
  ASSERT_NE(dynamic_cast<TOPlaceComponentsFeature*>(s->FPlaceComponents), nullptr);
  EXPECT_EQ(dynamic_cast<TOPlaceComponentsFeature*>(s->FPlaceComponents)->EditionKey, "Ostrava");
  // A template without control points: the plane cut is not valid yet.
  EXPECT_FALSE(s->FPlaneCutValid);
  // A fresh start stands on the first step, where the tree can be saved but there is no ear to
  // view yet.
  EXPECT_EQ(s->FCurrentStep, 0);
  EXPECT_TRUE(s->FBtnSaveTree->GetEnabled());
  EXPECT_FALSE(s->FBtnViewEar->GetEnabled());
  // The overlay menu: "none", the scale and its four sizes.
  ASSERT_NE(s->FPopupMenu, nullptr);
  std::vector<std::string> captions;
  // Lists only the top level of the menu, where nothing may follow Scale.
  for (const TMenuItem& item : s->FPopupMenu->Items) captions.push_back(item.Caption);
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(captions.front(), "none");
  EXPECT_EQ(captions.back(), "Scale");
  EXPECT_TRUE(host.Visible["BtnOverlays"]);
  EXPECT_TRUE(host.Enabled["BtnOverlays"]);
  EXPECT_EQ(s->FBtnOpen->GetHint(), "Open scanned model");
}

TEST_F(ModellingStartOnTheTemplate, TheCopiesKeepTheirNodesInADocumentThatHasItsRoot) {
  // The program's window makes the root before the skin starts; the tree's
  // links are item positions, so a second root would move each onto the
  // item above its node, which a copy refuses.
  doc.InitFeatureTree();
  // No order is written beside this tree, so the start runs on a copy of the default order.
  CopyTemplate("Left_ModellingTree.qvm");
  Started(dir.File("Left_ModellingTree.qvm"));
  // Counts the items that have no parent and carry the root's text. One is the right number: none
  // would mean the root was lost, two that loading added its own.
  int32_t roots = 0;
  for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i)
    if (doc.FeatureTree.GetItem(i)->GetParent() == nullptr && doc.FeatureTree.GetItem(i)->GetText() == "Assembly")
      ++roots;
  EXPECT_EQ(roots, 1);
  // The copy on the left must link to the item on the right. The texts are compared exactly, and
  // the template writes both model and Model.
  const std::pair<const char*, const char*> copies[] = {{"Copy Shell", "model 27"},
                                                        {"Copy Inner Shell", "model 22"},
                                                        {"Copy Original Impression", "Model 1"},
                                                        {"Copy Loft Model", "Model 11"}};
  for (const auto& [copy, node] : copies) {
    TFeatureTreeItem* item = s->NamedItem(copy);
    ASSERT_NE(item, nullptr) << copy;
    auto* form = dynamic_cast<TSCopyFeatureForm*>(item->GetData());
    ASSERT_NE(form, nullptr) << copy;
    ASSERT_NE(form->LinkedItem(), nullptr) << copy;
    // Checks the text of the linked item and not just that a link exists, because a link shifted
    // by one position would still point at something.
    EXPECT_EQ(form->LinkedItem()->GetText(), node) << copy;
  }
}

// The window gives the document its root before the start; the tree keeps
// that one root, so that a saved tree's links by index find their items
// when it is opened again.
TEST_F(ModellingStartOnTheTemplate, ASavedTreeKeepsItsOneRootAndItsPlacementLinks) {
  CopyTemplate("Left_ModellingTree.qvm");
  WriteOrder("Left_ModellingTree.xml", "esLeft", "Left_ModellingTree.qvm");
  doc.InitFeatureTree();
  Started(dir.File("Left_ModellingTree.qvm"));
  int32_t roots = 0;
  // Walks the siblings from the first item, so only the top level is counted; each comparison adds
  // 0 or 1.
  for (TFeatureTreeItem* item = doc.FeatureTree.GetFirst(); item; item = item->GetNextSibling())
    roots += item->GetText() == "Assembly";
  EXPECT_EQ(roots, 1);
  ASSERT_TRUE(doc.SaveTreeFile(dir.File("Saved.qvm")));
  // A second document without a skin, so nothing but the saved file and the loader can restore the
  // links. It gets its root before loading, just like the first one.
  TAssyForm reopened;
  reopened.InitFeatureTree();
  reopened.LoadTreeFile(dir.File("Saved.qvm"));
  TFeatureTreeItem* shell = nullptr;
  // The item is looked up by its text, since its position is exactly what is in question.
  for (int32_t i = 0; i < reopened.FeatureTree.Count(); ++i)
    if (reopened.FeatureTree.GetItem(i)->GetText() == "model 92") shell = reopened.FeatureTree.GetItem(i);
  ASSERT_NE(shell, nullptr);
  std::vector<std::string> dependants;
  TFeatureLinkList* links = GetItemFeatureInterface(shell)->GetDependants();
  // A missing list and links without a feature are passed over, so the names then stay out and the
  // counts below fail instead of the test crashing.
  for (int32_t i = 0; links && i < links->Count(); ++i)
    if (IFeatureInterface* dependant = GetFeatureInterface(links->Get(i)))
      dependants.push_back(dependant->GetTreeItem()->GetText());
  // Exactly one is expected, so a link that was lost and one that was stored twice both fail.
  EXPECT_EQ(std::count(dependants.begin(), dependants.end(), "Place Components"), 1);
  EXPECT_EQ(std::count(dependants.begin(), dependants.end(), "Initial Placement"), 1);
}

// On a tree without control points the workflow's settings go into the features. They are
// positions and choices of the workflow's controls, so the features may receive different numbers.
TEST_F(ModellingStartOnTheTemplate, TheWorkflowSettingsOfAFreshTree) {
  CopyTemplate("Left_ModellingTree.qvm");
  Started(dir.File("Left_ModellingTree.qvm"));
  TjaOstravaCustomizationStepList* steps = s->GetCustomizationStepList();
  ASSERT_NE(steps, nullptr);
  ASSERT_NE(s->FPlaneCutAndOffset, nullptr);
  // The first number is the choice in the workflow, the second the triangle count the cut must
  // get. Choice 0 gives 0, 4 gives 15000, and 6 and 7 both end at 25000.
  for (const auto& [index, value] :
       std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {4, 15000}, {6, 25000}, {7, 25000}}) {
    steps->GetPlaneCutEarOffsetSurfaceStep()->ReduceTriangles = index;
    s->ApplyStepListSettings();
    EXPECT_EQ(s->FPlaneCutAndOffset->ReduceValue, value) << index;
  }
  // The 5 is a setting and not the radius itself: the feature has to end up with a radius of 3.
  steps->GetAddRemoveMaterialStep()->SetRadius(5);
  steps->GetAddRemoveMaterialStep()->AddMaterial = 0;
  s->ApplyStepListSettings();
  ASSERT_NE(s->FAddRemoveMaterial1, nullptr);
  EXPECT_FLOAT_EQ(s->FAddRemoveMaterial1->Radius, 3.0f);
  // With AddMaterial at 0 the tool takes material away, which shows as an amplitude that is not
  // above zero.
  EXPECT_LE(s->FAddRemoveMaterial1->Amplitude, 0.0f);
}

TEST_F(ModellingStartOnTheTemplate, AReopenedTreeKeepsItsOwnSettingsWhileTheLimitsFollowTheWorkflow) {
  CopyTemplate("Left_ModellingTree.qvm");
  Started(dir.File("Left_ModellingTree.qvm"));
  auto* place = dynamic_cast<TOPlaceComponentsFeature*>(s->FPlaceComponents);
  ASSERT_NE(place, nullptr);
  // The list takes the component over, and the plain pointer stays valid for reading its limits
  // below.
  auto* electronics = new THearingInstrumentMainElectronicsComponent();
  place->Components().Add(electronics);
  // The impression's cut has its control points: a tree already worked on.
  TSysModel plate;
  TSysVertex* a = plate.AddVertex({-10, -10, 0});
  TSysVertex* b = plate.AddVertex({10, -10, 0});
  TSysVertex* c = plate.AddVertex({10, 10, 0});
  TSysVertex* d = plate.AddVertex({-10, 10, 0});
  plate.AddFacet(a, b, c);
  plate.AddFacet(a, c, d);
  plate.RecalcNormals(nullptr, true, true);
  // Each point lies 5 above the plate and looks straight down, so the balls land at (1,1), (-2,1)
  // and (1,-3), all well inside the square.
  for (const TVector3f& at : {TVector3f{1, 1, 5}, TVector3f{-2, 1, 5}, TVector3f{1, -3, 5}})
    ASSERT_NE(s->FPlaneCutAndOffset->AddBall(plate, at, {0, 0, -1}), nullptr);
  ASSERT_EQ(s->FPlaneCutAndOffset->BallCount(), 3);
  auto* file = dynamic_cast<IFileSourceForm*>(s->FFileImpression);
  ASSERT_NE(file, nullptr);
  // From here the tree gets values that differ from what the workflow will ask for, so overwriting
  // would show.
  file->SetFileName("kept.stl");
  s->FPlaneCutAndOffset->ReduceValue = 1234;
  auto* fillet = dynamic_cast<TOFilletFeature*>(s->FNewFilletTip);
  ASSERT_NE(fillet, nullptr);
  fillet->SlideDist = 9.0f;

  TjaOstravaCustomizationStepList* steps = s->GetCustomizationStepList();
  // Choice 4 would give 15000 on a fresh tree, as the test above shows; here the tree's 1234 has
  // to survive.
  steps->GetPlaneCutEarOffsetSurfaceStep()->ReduceTriangles = 4;
  steps->GetFilletStep()->SetSlideDist(2.0f);
  steps->GetAddRemoveMaterialStep()->SetRadius(9);
  steps->GetElectronicsPlacementStep()->SetMaxTilt(3);
  s->ApplyStepListSettings();
  EXPECT_EQ(file->GetSourceFileName(), "kept.stl");
  EXPECT_EQ(s->FPlaneCutAndOffset->ReduceValue, 1234);
  EXPECT_FLOAT_EQ(fillet->SlideDist, 9.0f);
  // Still the radius from the start, although the workflow's setting has moved to 9.
  EXPECT_FLOAT_EQ(s->FAddRemoveMaterial1->Radius, 5.0f);
  // The tilt limits are the exception and follow the workflow on a reopened tree too. A setting of
  // 3 ends as 5 on both axes, while 40 below arrives unchanged.
  EXPECT_EQ(electronics->GetTiltLimitZ(), 5);
  EXPECT_EQ(electronics->GetTiltLimitX(), 5);
  steps->GetElectronicsPlacementStep()->SetMaxTilt(40);
  s->ApplyStepListSettings();
  EXPECT_EQ(electronics->GetTiltLimitZ(), 40);
}

// Started is not used because it expects Start to succeed. Here choosing the tree still works, and
// only Start finds that the template it needs is not there.
TEST_F(ModellingStartOnTheTemplate, AQuickShellTreeWithoutTheTemplateStopsTheStart) {
  // Only a short header and no tree, the kind of file that has to be built up from the template.
  std::ofstream(dir.File("Quick_ModellingTree.qvm"), std::ios::binary) << "Kestrel tree header";
  // A folder that does not exist, so the template cannot be found. TearDown puts the program's
  // folder back.
  GlobalBaseProperty().ProgramFolder = dir.File("empty/");
  doc.SetSkin(std::move(skin));
  s = dynamic_cast<TekSkinModelling*>(doc.GetSkin());
  ASSERT_TRUE(s->ChooseTreeFile(dir.File("Quick_ModellingTree.qvm")));
  EXPECT_FALSE(s->Start());
  EXPECT_EQ(messages.LastText(), "Ostrava template file " + dir.File("empty/") + "ModellingTree.qvm is missing.");
  // Besides the message, the start has to ask the host to end the program.
  EXPECT_TRUE(host.Terminated);
  EXPECT_EQ(s->FPlaneCutAndOffset, nullptr) << "nothing of a tree that was never loaded is bound";
}

TEST_F(ModellingStartOnTheTemplate, AnOrdersImpressionKeepsItsWholePath) {
  // A name past 255 characters: cut short it would name another file. A
  // scan outside the order's folder, which the save leaves absolute, is
  // taken as it stands.
  const std::string longName = std::string(260, 'e') + ".stl";
  // The first reference is a bare name and has to be completed with the order's folder. The second
  // is already absolute and must come back unchanged. The scans themselves are never created,
  // since only the stored path is checked.
  const std::pair<std::string, std::string> cases[] = {{longName, dir.File(longName)},
                                                       {dir.File("scans/ear.stl"), dir.File("scans/ear.stl")}};
  for (const auto& [reference, expected] : cases) {
    CopyTemplate("Long_ModellingTree.qvm");
    std::string text = ReadText(WriteOrder("Long.xml", "esLeft", "Long_ModellingTree.qvm"));
    // The shipped order has an empty ScanModel element; the pattern allows white space before its
    // slash and puts the reference in its place.
    text = std::regex_replace(text, std::regex("<ScanModel\\s*/>"), "<ScanModel>" + reference + "</ScanModel>");
    std::ofstream(dir.File("Long.xml")) << text;
    host.Args = {"-s", dir.File("Long.xml")};
    // Each round has its own document and skin, since a skin goes through its start once. The
    // fixture's doc and skin are left alone.
    TAssyForm document;
    auto fresh = std::make_unique<TekSkinModelling>();
    fresh->SetHost(&host);
    document.SetSkin(std::move(fresh));
    auto* started = dynamic_cast<TekSkinModelling*>(document.GetSkin());
    ASSERT_TRUE(started->ChooseTreeFile(""));
    ASSERT_TRUE(started->Start()) << messages.LastText();
    auto* file = dynamic_cast<IFileSourceForm*>(started->FFileImpression);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetSourceFileName(), expected) << reference;
  }
  // A path with a drive letter counts as absolute even where the platform's own paths have none,
  // so the order's folder must not be put in front.
  EXPECT_EQ(TekSkinModelling::OrderReferencePath("c:\\Orders\\A.xml", "d:\\Scans\\ear.stl"), "d:\\Scans\\ear.stl");
}

// Nothing has been saved after the start, so CloseQuery has to ask. Ignore closes the window and
// Cancel keeps it open.
TEST_F(ModellingStartOnTheTemplate, TheCloseQuestionUntilTheDocumentIsSaved) {
  CopyTemplate("Left_ModellingTree.qvm");
  Started(dir.File("Left_ModellingTree.qvm"));
  for (const auto& [answer, closes] : std::vector<std::pair<int32_t, bool>>{{mrIgnore, true}, {mrCancel, false}}) {
    messages.Clear();
    messages.ScriptAnswer(answer);
    // Starts as the opposite of the expected result, so the test passes only if CloseQuery really
    // sets it.
    bool canClose = !closes;
    s->CloseQuery(canClose);
    EXPECT_EQ(canClose, closes);
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Buttons, mbCancel | mbIgnore);
    // The file's name stands between the two fixed parts, so they are checked separately: this one
    // at the very start, the other anywhere after it.
    EXPECT_EQ(messages.Requests()[0].Text.rfind("The file\n\r", 0), 0u);
    EXPECT_NE(messages.Requests()[0].Text.find("is not saved. You are about to close without saving!"),
              std::string::npos);
  }
  // Saved since the last process click: nothing is asked.
  messages.Clear();
  s->FCaptionChanged = true;
  bool canClose = true;
  s->CloseQuery(canClose);
  EXPECT_TRUE(canClose);
  // Without a question there is no scripted answer to fall back on, so the close has to be allowed
  // by the flag alone.
  EXPECT_TRUE(messages.Requests().empty());
}

// The keys of the skin's own texts, as a language file lists them.
class TKeyShell : public IDocumentShell {
 public:
  // Joins key and text into one entry, so a single comparison covers the key, its text and its
  // place in the order. The third argument is not recorded.
  void RegisterLanguageText(const std::string& key, const std::string& text, const std::string&) override {
    Keys.push_back(key + "=" + text);
  }
  std::vector<std::string> Keys;
};

TEST_F(ModellingStartOnTheTemplate, TheRegisteredKeysInTheirOrder) {
  CopyTemplate("Left_ModellingTree.qvm");
  Started(dir.File("Left_ModellingTree.qvm"));
  TKeyShell shell;
  // The shell is a local object and the document outlives it, so it is attached just for this call
  // and taken out again right after.
  doc.Shell = &shell;
  s->RegisterLanguageKeys("");
  doc.Shell = nullptr;
  // The comparison is exact in spelling and order, so a new text of the skin needs its entry at
  // the matching place. Some texts occur twice under different prefixes, such as Shell, and both
  // entries are needed.
  const std::vector<std::string> expected = {
      "Ostrava_MainForm_LeftAlreadyLoaded=Modelling tree for the left ear is already loaded.",
      "Ostrava_MainForm_RightAlreadyLoaded=Modelling tree for the right ear is already loaded.",
      "Ostrava_strCloseNotSavedWarning1=The file",
      "Ostrava_strCloseNotSavedWarning2=is not saved. You are about to close without saving!",
      "Ostrava_strSaved=saved",
      "Ostrava_strWarningTemporaryFile=Unable to create temporary file",
      "Ostrava_strQuestionLoadPrevioslySavedFile=Do you want to load previously saved file?",
      "Ostrava_strWarningNotqvmFormat=File not in QVM format",
      "Ostrava_strFileDoesNotExist=File does not exist",
      "Ostrava_strTemplateFile=Ostrava template file",
      "Ostrava_strTemplateMissing=ModellingTree.qvm is missing.",
      "Ostrava_strSaveTree=Save tree",
      "Ostrava_strOpenScannedModel=Open scanned model",
      "Ostrava_strOffsetSurface=Offset surface",
      "Ostrava_strRemoveArtefacts=Remove artefacts",
      "Ostrava_strFillet=Fillet",
      "Ostrava_strAddRemoveMaterial=Add/remove material",
      "Ostrava_strStepVent=Step vent",
      "Ostrava_strInitialPlacement=Initial electronics placement",
      "Ostrava_strIntersectionCut=Intersection cut",
      "Ostrava_strShell=Shell",
      "Ostrava_strVent=Vent",
      "Ostrava_strTransducerExit=Transducer exit",
      "Ostrava_strFinalElectronicsPlacement=Final electronics placement",
      "Ostrava_strFinal=Final",
      "Ostrava_strSaveModel=Save model",
      "Ostrava_strChooseElectronics=Choose electronics",
      "Ostrava_strViewOriginalImpression=View original impression",
      "Ostrava_strViewEar=View Ear",
      "Ostrava_strViewShell=View shell",
      "Ostrava_strViewElectronics=View Electronics",
      "Ostrava_strViewTransducer=View Transducer",
      "Ostrava_strViewWaxTrap=View wax guard",
      "Ostrava_strViewFacePlate=View face plate",
      "Ostrava_strViewSpline=View spline",
      "Ostrava_strViewDifference=View Difference",
      "Ostrava_strViewOriginalFacePlate=View original face plate",
      "Ostrava_strViewHead=View Head",
      "Ostrava_strViewInSkinColor=View in skin color",
      "Ostrava_strActiveTransformBar=ActiveTransformBar",
      "Ostrava_strTransformElectronics=Transform Electronics",
      "Ostrava_strTransformExtraElectronics=Transform Extra Electronics",
      "Ostrava_strTransformTransducer=Transform Transducer",
      "Ostrava_strPlaceVent=Place Vent",
      "Ostrava_strTransformEar=Transform Ear",
      "Ostrava_strTransformShell=Transform Shell",
      "Ostrava_Skin_strRebuilding=Rebuilding ...",
      "Ostrava_Skin_strInitialElectronicsPlacement=Initial electronics placement",
      "Ostrava_Skin_strBuilding=Building...",
      "Ostrava_Skin_strPreparingData=Preparing data",
      "Ostrava_Skin_strPreparingAddRemove=Preparing add/remove material...",
      "Ostrava_Skin_strPreparingIntersectionCut=Preparing intersection cut...",
      "Ostrava_Skin_strCopyShell=Copy shell",
      "Ostrava_Skin_strBuildingShell=Building Shell...",
      "Ostrava_Skin_strLoft=Loft",
      "Ostrava_Skin_strShell=Shell",
      "Ostrava_Skin_strFinalizing=Finalizing...",
      "Ostrava_Skin_strPlacingComponents=Placing components",
      "Ostrava_Skin_strPlaneCut=Plane cut",
      "Ostrava_Skin_strOffsetSurface=Offset surface",
      "Ostrava_Skin_strRemoveArtefacts=Remove artefacts",
      "Ostrava_Skin_strFillet=Fillet",
      "Ostrava_Skin_strStepVent=Step vent",
      "Ostrava_Skin_strAddRemove=Add/remove material",
      "Ostrava_Skin_strCopyShellModel=Copy shell model",
      "Ostrava_Skin_strIntersectionCut=Intersection cut",
      "Ostrava_Skin_strSticker=Sticker",
      "Ostrava_Skin_strCopyDifferenceModel=Copy difference model",
      "Ostrava_strTransformTeleCoil=Transform Tele Coil",
      "Ostrava_strNone=none",
      "Ostrava_strNA=N/A",
      "Ostrava_strFileName=File Name",
      "Ostrava_strVolume=Volume",
      "Ostrava_strScale=Scale",
      "Ostrava_strFree=Free",
  };
  // The skin's own keys come last, after the base skin's and the forms'.
  ASSERT_GT(shell.Keys.size(), expected.size());
  // Takes as many entries from the end as the list has. The check before it guarantees that there
  // are more than that, so the start of the range stays inside the vector.
  EXPECT_EQ(std::vector<std::string>(shell.Keys.end() - static_cast<std::ptrdiff_t>(expected.size()), shell.Keys.end()),
            expected);

  // Super user: the titles and the button's hint of the other level.
  host.ImageIndices["BtnEKSkinSuperUser"] = 28;
  s->UpdateLanguage();
  EXPECT_EQ(GlobalMordanaProperty().Title, "Ostrava (Super User)");
  EXPECT_EQ(host.Hints["BtnEKSkinSuperUser"], "Normal User");
  host.ImageIndices["BtnEKSkinSuperUser"] = 27;
  s->UpdateLanguage();
  EXPECT_EQ(GlobalMordanaProperty().Title, "Ostrava");
  EXPECT_EQ(host.Hints["BtnEKSkinSuperUser"], "Super User");
}

}  // namespace
