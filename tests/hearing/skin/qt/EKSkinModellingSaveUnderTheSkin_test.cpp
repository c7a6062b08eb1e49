// The final save on a skin bound to the shipped template, with small closed
// models put into its output nodes: what is written in each mode, the
// milling frame in the written file, the format taken from the order, what
// a cancelled dialog or an empty shell leaves alone; then the save as step
// 17 runs it: the question for skipped steps, the save form's answer, the
// written files checked by outside tools, the ending (the caption, the
// program's end in command-line mode), the optional components' matrices,
// and the clearing of the template when a tree is saved over it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "editing/OAddMaterialOperationUnit.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/OTransformationFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/features/OStepVentFeatureUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/orders/HollinOrderFileUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/HearingShellMaterialHostUnit.h"
#include "hearing/placement/OBoolShapesFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/shell/qt/EKSkinModellingSaveFormUnit.h"
#include "hearing/skin/EKSkinModellingSave.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "hearing/skin/qt/EKSkinModellingSaveQt.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"
#include "production/qt/ODiffMapFeatureFormUnit.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "skins/SkinTestSupport.h"
#include "skins/SkinToolbarUnit.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/OShellFeatureUnit.h"

namespace {

// Runs the final save against a temporary folder and looks at the files, the order's references
// and the dialogs that result. Small cubes go into the template's output nodes; the first fixture
// then calls the saving functions directly, while the derived one adds a material selection with
// an order and a scripted form, and goes through the skin's own SaveModel, SaveOutput, SaveTree
// and SaveShownModel. The skin's save folder and output base shape the names, and the ear item
// collects the references. Answers for the dialogs and the form must be in place before a save
// starts. Both fixtures work with global settings, which TearDown restores.
void MakeCube(TSysModel& m, float x) {
  TSysVertex* v[8];
  for (int i = 0; i < 8; ++i) v[i] = m.AddVertex({x + (i & 1), float((i >> 1) & 1), 3.0f + ((i >> 2) & 1)});
  const int q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& s : q) {
    m.AddFacet(v[s[0]], v[s[1]], v[s[2]]);
    m.AddFacet(v[s[0]], v[s[2]], v[s[3]]);
  }
}

// The material selection as far as the save reads it: its order file.
class TOrderSelection : public TObject, public IModellingMaterialSelection {
 public:
  bool SelectionVisible() const override { return false; }
  void SetSelectionEditor(IFeatureEditor*) override {}
  void ShowSelectionModal() override {}
  // The order file is the one thing a test sets here. It has to be filled in before the selection
  // is moved into the skin, because the test keeps no pointer to it.
  std::string WorkingOrderFile() const override { return Order; }
  std::string Order;
};

// Two matrix texts ("a; b; ...;") with the same 16 numbers to 1e-5.
void ExpectSameMatrixText(const std::string& a, const std::string& b) {
  // Both texts are split at the semicolons and compared number by number, since the same matrix
  // may be printed with different last digits.
  std::istringstream sa(a), sb(b);
  std::string x, y;
  int count = 0;
  while (std::getline(sa, x, ';') && std::getline(sb, y, ';')) {
    // What follows the last semicolon may be blanks, which std::stod would reject with an
    // exception.
    if (x.find_first_not_of(' ') == std::string::npos) break;
    EXPECT_NEAR(std::stod(x), std::stod(y), 1e-5) << a << " / " << b;
    ++count;
  }
  // The loop stops at the end of the shorter text, so without this count two empty or cut-off
  // texts would pass.
  EXPECT_EQ(count, 16) << a;
}

class ModellingSaveUnderTheSkin : public ::testing::Test {
 protected:
  // The forms are registered before the tree is loaded, and the skin is in the document with its
  // host set by then. BindTreeItems comes after loading, because it connects the skin's fields
  // with the items that loading has made.
  void SetUp() override {
    QtTestApp();
    RegisterPartAndSourceForms();
    RegisterSimpleOperationForm();
    RegisterDiffMapOperationForm();
    GlobalMordanaProperty().AutoRebuild = false;
    const std::string tree = GetApplicationDir() + "app/ModellingTree.qvm";
    ASSERT_TRUE(std::filesystem::exists(tree)) << tree << " is made by the build";
    doc.SetSkin(std::make_unique<TekSkinModelling>());
    skin = dynamic_cast<TekSkinModelling*>(doc.GetSkin());
    skin->SetHost(&host);
    doc.LoadTreeFile(tree);
    ASSERT_GT(doc.FeatureTree.Count(), 1) << messages.LastText();
    skin->BindTreeItems();
    // The slash at the end belongs to the value: file names are put directly behind it, and the
    // tests compare folders in this form.
    skin->FSaveFolder = dir.Path().string() + "/";
    skin->FOutputBase = "ear7";
    // Neither the identity nor a pure turn: the three angles and the shift of 2 in X make a model
    // written in the wrong frame differ from the expected one.
    skin->FPlacementMatrix = EulerToMatrix4x4f(0.1, 0.4, -0.3);
    skin->FPlacementMatrix[0].W = 2;
  }
  void TearDown() override {
    GlobalMordanaProperty().AutoRebuild = autoRebuild;
    // Saving a shown model changes this remembered folder for the whole process, so it is put back
    // along with the rebuild setting.
    GlobalBaseProperty().BrowseDirSaveModel = lastSaveFolder;
  }
  // Finds a node by the name of the skin's field. A missing node is reported as a failure here and
  // gives a null pointer, which Fill checks before it uses the model.
  TSysModel* Model(const char* field) {
    TFeatureTreeItem* item = skin->TreeFieldItem(field);
    TSysModel* model = item ? doc.GetItemModel(item) : nullptr;
    EXPECT_NE(model, nullptr) << field;
    return model;
  }
  void Fill(const char* field, float x) {
    if (TSysModel* model = Model(field)) {
      // Emptied first, so that the node holds exactly one cube of 12 facets. The offset x tells
      // the nodes apart: cubes at 0, 5 and 9 do not touch, and a file written from the wrong node
      // has the wrong coordinates.
      model->Clear();
      MakeCube(*model, x);
    }
  }
  bool Written(const std::string& name) const { return FileExists(dir.File(name)); }
  // The main electronics and the transducer placed, the wax trap moved.
  bool PlaceComponents() {
    auto* place = dynamic_cast<TOPlaceComponentsFeature*>(skin->FPlaceComponents);
    auto* wax = dynamic_cast<TOTransformationFeature*>(skin->FWaxTrapTransformation);
    if (!place || !wax) return false;
    // Each matrix is shifted along another axis, X, Z and Y in turn, and each has its own
    // rotation, so mixing up two of them is noticed.
    electronics[0].W = 1.5f;
    phone[2].W = -2;
    trap[1].W = 0.25f;
    auto* main = new THearingInstrumentMainElectronicsComponent;
    main->SetMatrix(electronics);
    place->Components().Add(main);
    auto* receiver = new THearingInstrumentTransducerComponent;
    receiver->SetMatrix(phone);
    place->Components().Add(receiver);
    // The wax trap is no entry in the component list; its matrix comes from a transformation
    // feature of its own.
    wax->SetMatrix(trap);
    return true;
  }
  TMatrix4x4f electronics = EulerToMatrix4x4f(0.2, 0, 0.5);
  TMatrix4x4f phone = EulerToMatrix4x4f(0, -0.4, 0.1);
  TMatrix4x4f trap = EulerToMatrix4x4f(0.3, 0.3, 0);

  const bool autoRebuild = GlobalMordanaProperty().AutoRebuild;
  const std::string lastSaveFolder = GlobalBaseProperty().BrowseDirSaveModel;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TRecordingSkinHost host;
  // The comma makes QtTestApp() run before the document is constructed. Member initialisers come
  // before SetUp, so the call there would be too late for this one.
  std::unique_ptr<TAssyForm> owned = (QtTestApp(), std::make_unique<TAssyForm>());
  // Has to be declared after the pointer that it is bound to. The document is in turn destroyed
  // before the host, the folder and the message sink declared above it.
  TAssyForm& doc = *owned;
  TekSkinModelling* skin = nullptr;
  THNItem_Ear ear;
};

TEST_F(ModellingSaveUnderTheSkin, CommandLineModeWritesEveryFileWithoutQuestions) {
  Fill("FModel29", 0);
  Fill("FModel11", 5);
  Fill("FNewModel52", 9);
  skin->FCommandLineMode = true;
  // Supplies the format: the suffix .HPS makes the three shell files .hps in lower case. The
  // folder "old" is not kept, and the milling and faceplate files, whose references are empty,
  // come out as .stl.
  ear.PrintModel = "old/ear7_OutputModel.HPS";
  TModellingSaveChoices none;
  // Every box of interest is off and the automatic flag is false as well, so it is command-line
  // mode alone that has all five files written without a dialog.
  none.SLA = none.ModelingTree = none.MaterialList = false;
  SaveOutputModels(*skin, none, false, &ear);

  EXPECT_TRUE(host.SaveDialogs.empty());
  for (const char* name : {"ear7_OutputModel.hps", "ear7_MillModel.stl", "ear7_OutputModel_SLS.hps",
                           "ear7_OutputModel_SLA.hps", "ear7_FacePlateModel.stl"})
    EXPECT_TRUE(Written(name)) << name;
  // The references hold whole paths at this point. Making them relative to the order happens in
  // the later step that saves the tree and the order.
  EXPECT_EQ(ear.PrintModel, dir.File("ear7_OutputModel.hps"));
  EXPECT_EQ(ear.MillModel, dir.File("ear7_MillModel.stl"));
  EXPECT_EQ(ear.FaceplateModel, dir.File("ear7_FacePlateModel.stl"));

  // The milling model is "Model 11" in the milling frame.
  TSysModel mill, source;
  mill.LoadFromFile(dir.File("ear7_MillModel.stl"), nullptr, 0, 100, false);
  MakeCube(source, 5);
  source.TransformBy(MillingModelMatrix(skin->FPlacementMatrix), true);
  ASSERT_EQ(mill.Facets.Count, 12);
  for (TSysVertex* w : mill.Vertices) {
    // Compared by the nearest corner and not by index, since an STL file lists loose triangles and
    // says nothing about the original vertex order.
    double best = 1e9;
    for (TSysVertex* s : source.Vertices)
      best = std::min(best, double(VectorLength3f(VectorSub3f(w->Position(), s->Position()))));
    EXPECT_LT(best, 1e-4);
  }
}

TEST_F(ModellingSaveUnderTheSkin, AnEmptyShellWritesNoShellModelsAndKeepsPrintModel) {
  Fill("FModel11", 5);
  // The three shell files come from this node. The milling model has a node of its own, so it must
  // still be written.
  Model("FModel29")->Clear();
  ear.PrintModel = "kept.stl";
  TModellingSaveChoices all;
  all.OutputModel = all.SLS = all.SLA = all.MillingModel = true;
  SaveOutputModels(*skin, all, /*automatic=*/true, &ear);
  EXPECT_FALSE(Written("ear7_OutputModel.stl"));
  EXPECT_FALSE(Written("ear7_OutputModel_SLS.stl"));
  EXPECT_FALSE(Written("ear7_OutputModel_SLA.stl"));
  EXPECT_TRUE(Written("ear7_MillModel.stl"));
  EXPECT_EQ(ear.PrintModel, "kept.stl");
}

TEST_F(ModellingSaveUnderTheSkin, ACancelledDialogSkipsOnlyItsFileAndReference) {
  Fill("FModel29", 0);
  Fill("FModel11", 5);
  ear.PrintModel = "kept.stl";
  ear.MillModel = "kept_mill.stl";
  TModellingSaveChoices chosen;
  chosen.OutputModel = chosen.MillingModel = true;
  chosen.SLA = false;
  // The answers are used in order: the empty one cancels the dialog for the output model, the
  // second names a file in another folder for the milling model.
  host.SaveAnswers = {"", dir.File("other/m.stl")};
  std::filesystem::create_directories(dir.File("other"));
  SaveOutputModels(*skin, chosen, /*automatic=*/false, &ear);

  ASSERT_EQ(host.SaveDialogs.size(), 2u);
  // A dialog offers the output base with the file's own ending, and it does so for the second file
  // even though the first was cancelled.
  EXPECT_EQ(host.SaveDialogs[0].FileName, "ear7_OutputModel.stl");
  EXPECT_EQ(host.SaveDialogs[1].FileName, "ear7_MillModel.stl");
  EXPECT_FALSE(Written("ear7_OutputModel.stl"));
  EXPECT_EQ(ear.PrintModel, "kept.stl");
  EXPECT_TRUE(FileExists(dir.File("other/m.stl")));
  EXPECT_EQ(ear.MillModel, dir.File("other/m.stl"));
  // The folder of the accepted file becomes the new save folder, again with its slash. A cancelled
  // dialog has no such effect.
  EXPECT_EQ(skin->FSaveFolder, dir.File("other/"));
}

TEST_F(ModellingSaveUnderTheSkin, TheAutomaticSaveWritesTheTreeAndCopiesTheOrderBesideIt) {
  auto selection = std::make_unique<TOrderSelection>();
  // The order has to exist on disk, because the save copies this file to a place beside the tree.
  selection->Order = dir.File("working.xml");
  std::ofstream(selection->Order) << "<Order/>";
  skin->SetSelectMaterialsForm(std::move(selection));
  TScopedConfigHome config(dir.File("config"));
  // Whole paths go in and bare names are expected below, as the references are made relative to
  // the folder that the order is saved in.
  ear.ScanModel = dir.File("scan.stl");
  ear.MillModel = dir.File("ear7_MillModel.stl");

  ASSERT_TRUE(SaveOutputTreeAndOrder(*skin, TModellingSaveChoices{}, /*automatic=*/true, &ear));
  EXPECT_TRUE(host.SaveDialogs.empty());
  EXPECT_TRUE(Written("ear7_ModellingTreeOut.qvm"));
  // The order takes the tree's name with the suffix .xml, so the two stay together as a pair.
  EXPECT_EQ(skin->FOrderFileName, dir.File("ear7_ModellingTreeOut.xml"));
  EXPECT_TRUE(Written("ear7_ModellingTreeOut.xml"));
  EXPECT_EQ(ear.ModelTree, "ear7_ModellingTreeOut.qvm");
  EXPECT_EQ(ear.ScanModel, "scan.stl");
  EXPECT_EQ(ear.MillModel, "ear7_MillModel.stl");
  // Asked without an ear, the function answers with the folder of the save just made and leaves
  // its second argument unused.
  EXPECT_EQ(ModellingSaveDirectory(nullptr, "/unused/"), skin->FSaveFolder);

  // The saved tree opens again.
  TAssyForm again;
  // Read into a fresh document, which shows that the file is complete enough to load. The item
  // count is the measure.
  again.LoadTreeFile(dir.File("ear7_ModellingTreeOut.qvm"));
  EXPECT_EQ(again.FeatureTree.Count(), doc.FeatureTree.Count());
}

TEST_F(ModellingSaveUnderTheSkin, TheDialogNeverWritesOverTheProgramsTemplate) {
  TScopedConfigHome config(dir.File("config"));
  skin->RunFormOperation = [](TObject*, const std::string&) { return false; };
  const std::string templateTree = GetApplicationDir() + "app/ModellingTree.qvm";
  // The time stamp shows that the template was not rewritten, even with the same contents.
  const auto before = std::filesystem::last_write_time(templateTree);
  // The program folder's own name, in another case: the user's copy of the
  // template is written instead.
  host.SaveAnswers = {GetApplicationDir() + "MODELLINGTREE.qvm", ""};
  SaveOutputTreeAndOrder(*skin, TModellingSaveChoices{}, /*automatic=*/false, &ear);
  // Needed because the name differs from the template's in case alone. On a file system that tells
  // cases apart, an exact comparison would let this file be created.
  EXPECT_FALSE(FileExists(GetApplicationDir() + "MODELLINGTREE.qvm"));
  EXPECT_EQ(std::filesystem::last_write_time(templateTree), before);
  EXPECT_TRUE(FileExists(UserProgramFileName("ModellingTree.qvm")));
  EXPECT_EQ(ear.ModelTree, "ModellingTree.qvm");
  ear.ModelTree.clear();

  // A cancelled tree dialog writes nothing either.
  SaveOutputTreeAndOrder(*skin, TModellingSaveChoices{}, /*automatic=*/false, &ear);
  EXPECT_FALSE(Written("ear7_ModellingTree.qvm"));
  ASSERT_EQ(host.SaveDialogs.size(), 2u);
  // The dialog offers the plain name ending in _ModellingTree.qvm, whereas the automatic save
  // writes _ModellingTreeOut.qvm.
  EXPECT_EQ(host.SaveDialogs[1].FileName, "ear7_ModellingTree.qvm");
}

TEST_F(ModellingSaveUnderTheSkin, ComponentPositionsGoIntoTheOrdersMatrixTexts) {
  ASSERT_TRUE(PlaceComponents());

  StoreComponentPositions(*skin, ear);
  // The expected texts are made by a second ear item from the matrices that PlaceComponents used,
  // so the number format need not be repeated here.
  THNItem_Ear expected;
  expected.SetElectronicsMatrix(electronics);
  expected.SetPhoneMatrix(phone);
  expected.SetWaxMatrix(trap);
  // The components keep their matrices as rotation and translation, so the
  // texts agree to rounding.
  ExpectSameMatrixText(ear.ElectronicsMatrixString, expected.ElectronicsMatrixString);
  ExpectSameMatrixText(ear.PhoneMatrixString, expected.PhoneMatrixString);
  ExpectSameMatrixText(ear.WaxMatrixString, expected.WaxMatrixString);
  // Keeps the comparison from succeeding on two untouched texts.
  EXPECT_NE(ear.ElectronicsMatrixString, IdentityMatrixText());
}

// The material selection as the save uses it: its ear, its optional
// components and its order file, which WriteOrder writes as XML.
class TSelection : public TObject,
                   public IModellingMaterialSelection,
                   public IHearingShellOrderSelection,
                   public IHearingShellMaterialSelection {
 public:
  bool SelectionVisible() const override { return false; }
  void SetSelectionEditor(IFeatureEditor*) override {}
  void ShowSelectionModal() override {}
  std::string WorkingOrderFile() const override { return Order; }
  // The selection stays the owner of the ear and the list it hands out. The save writes into them
  // through these pointers, and WriteOrder later reads the same objects.
  THNItem_Ear* GetSelectionEar() const override { return Ear.get(); }
  THearingInstrumentMaterialsFile* GetSelectionMaterialsFile() const override { return nullptr; }
  THNItemList_EarOptionalComponent* GetSelectionOptionalComponents() const override { return Optional.get(); }
  void SetOrderComments(const std::string&) override {}
  // Writes whatever the ear holds at that moment, so the references have to be final before it is
  // called. The counter lets a test prove both that an order was written once and that a refused
  // save wrote none.
  void WriteOrder() override {
    ++Writes;
    WriteOrderFile(Order, Ear.get(), &Journal, "", Optional.get(), &Clinic, &Person);
  }
  void ShowSelectionInView() override {}
  std::string Order;
  int Writes = 0;
  std::unique_ptr<THNItem_Ear> Ear = std::make_unique<THNItem_Ear>();
  std::unique_ptr<THNItemList_EarOptionalComponent> Optional = std::make_unique<THNItemList_EarOptionalComponent>();
  THNItem_Journal Journal;
  THNItem_Clinic Clinic;
  THNItem_Person Person;
};

// 16 numbers of a matrix in row order, as JSON.
std::string JsonMatrix(const TMatrix4x4f& m) {
  std::string text = "[";
  // The sum r + c is zero for the first element alone, so a comma goes before the 15 others.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) text += (r + c ? ", " : "") + std::to_string(m[r][c]);
  return text + "]";
}

std::string JsonVertices(TSysModel& model) {
  std::string text = "[";
  for (TSysVertex* v : model.Vertices) {
    // The separator is chosen by length: as long as the text is just the opening bracket, no comma
    // is written.
    const TVector3f p = v->Position();
    text += (text.size() > 1 ? ", [" : "[") + std::to_string(p.X) + ", " + std::to_string(p.Y) + ", " +
            std::to_string(p.Z) + "]";
  }
  return text + "]";
}

// The result is 0 when the command ran and succeeded. A tool that is not installed gives another
// value, so the checks built on this fail instead of being passed over.
int RunTool(const std::string& command) { return std::system(command.c_str()); }

// admesh reads the STL and finds one closed part that needs no repair.
void ExpectAdmeshFindsItClosed(const std::string& stl) {
  // Error output goes into the same report, so a failed check can print all that the tool said.
  // The quotes around the names matter, since one test saves under "shell 12".
  const std::string out = stl + ".admesh.txt";
  ASSERT_EQ(RunTool("admesh '" + stl + "' > '" + out + "' 2>&1"), 0) << stl;
  std::ifstream in(out);
  // The extra parentheses around the first iterator keep the line from being read as the
  // declaration of a function.
  std::string report((std::istreambuf_iterator<char>(in)), {});
  // Without blanks the search does not depend on how the report is aligned: "Number of parts : 1"
  // becomes "Numberofparts:1".
  std::erase(report, ' ');
  for (const char* line :
       {"Numberofparts:1", "Degeneratefacets:0", "Edgesfixed:0", "Backwardsedges:0", "Facetsadded:0"})
    EXPECT_NE(report.find(line), std::string::npos) << stl << " " << line << "\n" << report;
}

// The save as step 17 runs it: with a material selection that holds the
// order, a save form answered by the test and no feature forms to clear.
class ModellingSaveSteps : public ModellingSaveUnderTheSkin {
 protected:
  void SetUp() override {
    // The base creates the skin and the save folder that the rest of this method uses.
    ModellingSaveUnderTheSkin::SetUp();
    auto owned = std::make_unique<TSelection>();
    // The plain pointer is taken before ownership moves to the skin. It remains good for as long
    // as the skin keeps this selection.
    selection = owned.get();
    selection->Order = dir.File("working.xml");
    std::ofstream(selection->Order) << "<Order/>";
    skin->SetSelectMaterialsForm(std::move(owned));
    // Answers false for any operation on a feature form, so clearing the template does not reach
    // real forms. A test that wants to see the calls puts its own function here.
    skin->RunFormOperation = [](TObject*, const std::string&) { return false; };
  }
  // A save form that answers OK with Choices, recording the ID it showed.
  void AnswerForm(const TModellingSaveChoices& choices) {
    // The choices are captured by value, so a test's local variable may change or go afterwards.
    // The whole answer is replaced, including the ID that the skin proposed, which is why that ID
    // is recorded first.
    skin->RunSaveForm = [this, choices](TModellingSaveChoices& asked) {
      shownID = asked.ID;
      ++formRuns;
      asked = choices;
      return true;
    };
  }

  TScopedConfigHome config{dir.File("config")};
  TSelection* selection = nullptr;
  std::string shownID;
  int formRuns = 0;
};

TEST_F(ModellingSaveSteps, SkippedStepsAreListedAndCancelStopsTheSave) {
  // An ordered vent without a placed one counts as skipped. The exit button given to the skin
  // below does the same for the transducer exit.
  selection->Ear->VentID = "V2";
  TSkinToolbar bar("ProcessToolBar");
  TSkinButton exitButton(bar, "btnEKphoneexit");
  skin->FBtnPhoneExit = &exitButton;
  std::string asked;
  bool ignore = false;
  // Captures by reference, so the test can turn the answer from Cancel to Ignore later without
  // setting the function again.
  skin->ShowSaveMissing = [&](const std::string& list) {
    asked = list;
    return ignore;
  };
  AnswerForm(TModellingSaveChoices{});
  EXPECT_FALSE(skin->SaveModel());
  EXPECT_EQ(asked, "Vent, Transducer exit");
  // The question comes ahead of the save form, so a Cancel must keep the form from opening at all.
  EXPECT_EQ(formRuns, 0);

  // A placed exit leaves only the vent; Ignore goes on to the save form.
  ASSERT_NE(skin->FNewTransducerExit, nullptr);
  // A direction other than zero is enough for the exit to count as placed.
  skin->FNewTransducerExit->FittingRayDirection = {0, 0, 1};
  ignore = true;
  EXPECT_TRUE(skin->SaveModel());
  EXPECT_EQ(asked, "Vent");
  EXPECT_EQ(formRuns, 1);

  // Nothing missing: no question.
  selection->Ear->VentID.clear();
  // A marker text: it can only survive if the question is not asked.
  asked = "none";
  EXPECT_TRUE(skin->SaveModel());
  EXPECT_EQ(asked, "none");
}

TEST_F(ModellingSaveSteps, ACancelledOrRefusedFormWritesNothing) {
  Fill("FModel29", 0);
  skin->RunSaveForm = [](TModellingSaveChoices&) { return false; };
  EXPECT_FALSE(skin->SaveOutput());
  TModellingSaveChoices unsafe;
  // An ID that would lead out of the save folder is refused as a whole, though the form answered
  // OK: no file, no order, and the output base keeps its former value.
  unsafe.ID = "../x";
  unsafe.AutoSave = unsafe.OutputModel = true;
  AnswerForm(unsafe);
  EXPECT_FALSE(skin->SaveOutput());
  EXPECT_EQ(skin->FOutputBase, "ear7");
  // Lists the folder instead of testing for single names, so an unexpected file is found too. The
  // order and the configuration folder are put there by the fixture.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_TRUE(entry.path().filename() == "working.xml" || entry.path().filename() == "config") << entry.path();
  EXPECT_EQ(selection->Writes, 0);
  EXPECT_FALSE(skin->FCaptionChanged);
}

TEST_F(ModellingSaveSteps, TheDefaultOrderOffersTheImpressionsNameAsID) {
  auto* impression = dynamic_cast<IFileSourceForm*>(skin->FFileImpression);
  ASSERT_NE(impression, nullptr);
  impression->SetFileName(dir.File("scans/left 4.stl"));
  // Records the proposed ID and then cancels, so nothing is written and the skin can be asked
  // twice.
  skin->RunSaveForm = [this](TModellingSaveChoices& asked) {
    shownID = asked.ID;
    return false;
  };
  skin->SaveOutput();
  EXPECT_EQ(shownID, "ear7");
  skin->FDefaultOrderUsed = true;
  // With the default order the output base gives way to the impression's file name, without folder
  // and suffix: "scans/left 4.stl" is offered as "left 4".
  skin->SaveOutput();
  EXPECT_EQ(shownID, "left 4");
}

TEST_F(ModellingSaveSteps, TheFormsAutomaticSaveWritesCheckedFilesAndMarksTheCaption) {
  Fill("FModel29", 0);
  Fill("FModel11", 5);
  TModellingSaveChoices chosen;
  // The blank in the ID is deliberate input: it must survive in the file names and in the order's
  // references.
  chosen.ID = "shell 12";
  chosen.AutoSave = chosen.OutputModel = chosen.MillingModel = chosen.SLS = true;
  chosen.SLA = false;
  AnswerForm(chosen);
  host.Caption = "left ear";
  selection->Ear->ScanModel = dir.File("scan.stl");
  ASSERT_TRUE(skin->SaveOutput()) << messages.LastText();

  // The form was offered the old base, and its answer then became the new one, from which the
  // names below are built.
  EXPECT_EQ(shownID, "ear7");
  EXPECT_EQ(skin->FOutputBase, "shell 12");
  for (const char* name : {"shell 12_OutputModel.stl", "shell 12_MillModel.stl", "shell 12_OutputModel_SLS.stl"}) {
    ASSERT_TRUE(FileExists(dir.File(name))) << name;
    ExpectAdmeshFindsItClosed(dir.File(name));
  }
  EXPECT_FALSE(FileExists(dir.File("shell 12_OutputModel_SLA.stl")));

  // The order: written by the selection with references relative to it,
  // then copied beside the tree; xmllint reads it.
  EXPECT_EQ(selection->Writes, 1);
  // The order's name follows the new ID as well, since it is derived from the name of the tree.
  const std::string order = dir.File("shell 12_ModellingTreeOut.xml");
  ASSERT_TRUE(FileExists(order));
  EXPECT_EQ(RunTool("xmllint --noout '" + order + "'"), 0);
  EXPECT_EQ(selection->Ear->ModelTree, "shell 12_ModellingTreeOut.qvm");
  EXPECT_EQ(selection->Ear->PrintModel, "shell 12_OutputModel.stl");
  // The absolute path of the scan has been cut down to a bare name, as the scan lies in the
  // order's own folder.
  EXPECT_EQ(selection->Ear->ScanModel, "scan.stl");

  EXPECT_EQ(host.Caption, "(saved) left ear");
  EXPECT_TRUE(skin->FCaptionChanged);
  // A second save (the tree's overwrite answered yes) keeps the caption
  // it marked.
  messages.ScriptAnswer(mrYes);
  // The saved mark is put in front of the caption, so a second save has to work from the original
  // text kept in FSavedCaption. Otherwise the caption would read "(saved) (saved) left ear".
  ASSERT_TRUE(skin->SaveOutput()) << messages.LastText();
  EXPECT_EQ(host.Caption, "(saved) left ear");
  EXPECT_EQ(skin->FSavedCaption, "left ear");
}

TEST_F(ModellingSaveSteps, CommandLineFilesAndOrderPassOutsideChecks) {
  Fill("FModel29", 0);
  Fill("FModel11", 5);
  Fill("FNewModel52", 9);
  auto customization = std::make_unique<TjaOstravaCustomization>();
  // The SLS model alone is set to stand on the transducer exit. SLA keeps its default, so the two
  // files are expected in different frames.
  customization->GetPrinterModels()->SLSRotation = pmrVerticalTransducerExit;
  skin->SetCustomization(std::move(customization));
  TOTipFittingsFeature& exit = *skin->FNewTransducerExit;
  exit.FittingRayDirection = {0, 0, 1};
  exit.FittingDirection = VectorNormalize3f({0.6f, 0.1f, 0.8f});
  ASSERT_TRUE(PlaceComponents());
  auto* impression = dynamic_cast<IFileSourceForm*>(skin->FFileImpression);
  ASSERT_NE(impression, nullptr);
  impression->SetFileName(dir.File("imp.stl"));
  skin->FCommandLineMode = true;
  // As a start from an order gives it: the tree's whole path up to its
  // suffix, which already names the save folder.
  skin->FOutputBase = dir.File("ear7");
  // In this mode the order goes to the file named here, not to a name derived from the tree that
  // is written.
  skin->FOrderFileName = dir.File("ear7_order.xml");
  // This reference must still name the tree that the order came with, although the save itself
  // writes ear7_ModellingTreeOut.qvm.
  selection->Ear->ModelTree = dir.File("in_ModellingTree.qvm");

  ASSERT_TRUE(skin->SaveModel()) << messages.LastText();
  EXPECT_TRUE(FileExists(dir.File("ear7_ModellingTreeOut.qvm")));
  for (const char* name : {"OutputModel", "MillModel", "OutputModel_SLS", "OutputModel_SLA", "FacePlateModel"})
    ExpectAdmeshFindsItClosed(dir.File(std::string("ear7_") + name + ".stl"));
  ASSERT_TRUE(FileExists(skin->FOrderFileName));
  EXPECT_EQ(RunTool("xmllint --noout '" + skin->FOrderFileName + "'"), 0);

  TSysModel shell, mill;
  // The same cubes as in the nodes, rebuilt at the origin of comparison: the outside script gets
  // these corners and a matrix, and the written file has to match the two combined.
  MakeCube(shell, 0);
  MakeCube(mill, 5);
  TVector3f fitting{};
  exit.GetFittingDirection(fitting);
  const TMatrix4x4f upright = PrinterModelMatrix(skin->FPlacementMatrix, true, fitting);
  const TMatrix4x4f lying = PrinterModelMatrix(skin->FPlacementMatrix, false, fitting);
  // The two rotations give two frames.
  EXPECT_GT(VectorLength3f(VectorSub3f(PointTransform4x4f({1, 2, 3}, upright), PointTransform4x4f({1, 2, 3}, lying))),
            0.1f);
  const std::string base = dir.File("ear7_");
  // One entry of the expectation file: the written model, the corners it was made from and the
  // matrix that should lie between them.
  auto model = [](const std::string& file, TSysModel& source, const TMatrix4x4f& m) {
    return "{\"file\": \"" + file + "\", \"source\": " + JsonVertices(source) + ", \"matrix\": " + JsonMatrix(m) + "}";
  };
  // The stream is a temporary, so the file is closed at the end of this statement and is complete
  // before the script opens it.
  std::ofstream(dir.File("expected.json"))
      << "{\"order\": \"" << skin->FOrderFileName << "\", \"refs\": {\"ScanModel\": \"imp.stl\", "
      << "\"PrintModel\": \"ear7_OutputModel.stl\", \"MillModel\": \"ear7_MillModel.stl\", "
      << "\"FaceplateModel\": \"ear7_FacePlateModel.stl\", \"ModelTree\": \"in_ModellingTree.qvm\"}, "
      << "\"matrices\": {\"ElectronicsMatrix\": " << JsonMatrix(electronics)
      << ", \"PhoneMatrix\": " << JsonMatrix(phone) << ", \"WaxMatrix\": " << JsonMatrix(trap) << "}, \"models\": ["
      << model(base + "MillModel.stl", mill, MillingModelMatrix(skin->FPlacementMatrix)) << ", "
      << model(base + "OutputModel_SLS.stl", shell, upright) << ", "
      << model(base + "OutputModel_SLA.stl", shell, lying) << ", "
      << model(base + "OutputModel.stl", shell, IdentityMatrix4x4f) << "]}";
  EXPECT_EQ(RunTool("/usr/bin/python3 '" + testsupport::SourcePath("tests/hearing/skin/save_output_check.py") + "' '" +
                    dir.File("expected.json") + "'"),
            0)
      << "needs Debian's python3-numpy";
}

TEST_F(ModellingSaveSteps, SaveCurrentModelSavesTheShownModelOfTheViewedChain) {
  TSkinToolbar bar("ViewToolBar");
  TSkinButton shellView(bar, "btnEKViewShell"), earView(bar, "btnEKViewEar");
  for (TSkinButton* b : {&shellView, &earView}) b->SetEnabled(true);
  skin->FBtnViewShell = &shellView;
  skin->FBtnViewEar = &earView;
  std::vector<std::pair<TObject*, std::string>> operations;
  // Records which form was asked for which operation and reports success, so no real dialog is
  // opened.
  skin->RunFormOperation = [&](TObject* form, const std::string& operation) {
    operations.emplace_back(form, operation);
    return true;
  };
  // Accepts a null item and items without a feature interface, since the loop below runs over
  // whatever nodes the chain contains.
  auto show = [&](TFeatureTreeItem* item, bool shown) {
    if (IFeatureInterface* f = item ? GetFeatureInterface(item->GetData()) : nullptr) f->SetVisible(shown);
  };
  // Only the items of the shell's chain that a case shows.
  for (TFeatureTreeItem* item = skin->TreeFieldItem("FModel29"); item && item != skin->TreeFieldItem("FCopyShell");
       item = item->GetPrev())
    show(item, false);
  TFeatureTreeItem* shell = skin->TreeFieldItem("FModel29");
  TFeatureTreeItem* feature = skin->TreeFieldItem("FNewModel48");
  ASSERT_TRUE(shell && feature);
  // The two kinds are saved in different ways, a model through its node's form and a model feature
  // through a dialog, so the test first makes sure it has one of each.
  ASSERT_EQ(TAssyForm::KindOf(shell), afPModel);
  ASSERT_EQ(TAssyForm::KindOf(feature), afPModelFeature);

  // Nothing shown in the chain: nothing saved, not even a model above it.
  shellView.SetDown(true);
  // The shell view is on, but nothing in its chain from FModel29 back to FCopyShell is visible.
  // The search must end there and not go on to models further up.
  skin->SaveShownModel();
  EXPECT_TRUE(operations.empty());
  EXPECT_TRUE(host.Dialogs.empty());

  // A model feature further up is saved through its own dialog, preset.
  show(feature, true);
  skin->SaveShownModel();
  EXPECT_TRUE(operations.empty());
  // A model feature has no Save As operation of its own to call here, so the dialog is set up by
  // the skin and the list of operations stays empty.
  ASSERT_EQ(host.Dialogs.count("SaveDialogModel"), 1u);
  EXPECT_EQ(host.Dialogs["SaveDialogModel"].FileName, "Model.stl");
  EXPECT_EQ(host.Dialogs["SaveDialogModel"].InitialDir, skin->FSaveFolder);
  EXPECT_EQ(GlobalBaseProperty().BrowseDirSaveModel, skin->FSaveFolder);

  // The shown shell comes first, through its node's Save As.
  show(shell, true);
  // The feature is still visible as well. The shell wins because the search begins at the end of
  // the chain and stops at the first item shown.
  skin->SaveShownModel();
  ASSERT_EQ(operations.size(), 1u);
  EXPECT_EQ(operations[0].first, shell->GetData());
  EXPECT_EQ(operations[0].second, "PopupMenuMR_SaveAsClick");

  // The ear view saves the shown ear model.
  shellView.SetDown(false);
  earView.SetDown(true);
  show(skin->TreeFieldItem("FModel3"), true);
  skin->SaveShownModel();
  ASSERT_EQ(operations.size(), 2u);
  // The view button that is down decides which chain is searched; the shell is still visible but
  // is not taken.
  EXPECT_EQ(operations[1].first, skin->TreeFieldItem("FModel3")->GetData());
}

TEST_F(ModellingSaveSteps, CommandLineModeEndsTheProgramOnlyForOneEar) {
  auto customization = std::make_unique<TjaOstravaCustomization>();
  auto steps = std::make_unique<TjaOstravaCustomizationStepList>();
  // The skin is given no other step list, so the one under this ID has to be the one that supplies
  // the save step with AutoExit.
  steps->ID = "DEFAULT";
  ASSERT_NE(steps->GetSaveStep(), nullptr);
  steps->GetSaveStep()->AutoExit = true;
  customization->GetStepListList()->Add(std::move(steps));
  skin->SetCustomization(std::move(customization));
  skin->FCommandLineMode = true;
  // The other slot is left empty, which is what makes this a run with one ear.
  host.Ears[0] = &doc;
  ASSERT_TRUE(skin->SaveModel());
  EXPECT_EQ(formRuns, 0);
  EXPECT_TRUE(host.Terminated);
  EXPECT_TRUE(FileExists(dir.File("ear7_ModellingTreeOut.qvm")));
  // The close on the way out asks nothing: the work was just saved.
  messages.Clear();
  // Starts as false, so the true checked below must come from CloseQuery itself.
  bool canClose = false;
  skin->CloseQuery(canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(messages.LastText(), "");

  // With the other ear open too the program keeps running.
  host.Terminated = false;
  // The tree of the first save is still there, so this save may ask whether to overwrite it.
  messages.ScriptAnswer(mrYes);
  TAssyForm other;
  other.SetSkin(std::make_unique<TekSkinModelling>());
  host.Ears[1] = &other;
  ASSERT_TRUE(skin->SaveModel());
  // AutoExit is still on. A second open ear is enough to keep the program from ending, since its
  // work has not been saved.
  EXPECT_FALSE(host.Terminated);
}

TEST_F(ModellingSaveSteps, OptionalComponentsTakeTheMatricesOfTheirPlacedComponents) {
  // The list owns the components that the lambda creates and frees them at the end of the test.
  THearingInstrumentComponentList placed(/*OwnsObjects=*/true);
  TMatrix4x4f m = EulerToMatrix4x4f(0.2, -0.1, 0.4);
  m[1].W = 3;
  auto add = [&](const char* id, const char* visual) {
    auto* c = new THearingInstrumentTransducerComponent;
    c->MaterialsID = id;
    // Component B is added without this call. That difference alone decides whether its matrix is
    // passed on.
    if (*visual) c->SetVisualModel(visual);
    c->SetMatrix(m);
    placed.Add(c);
  };
  add("A", "a.stl");
  add("B", "");
  THNItemList_EarOptionalComponent optional;
  // Three orders for two placed components: A matches and has a visual model, B matches but has
  // none, and C has no placed component at all.
  for (const char* id : {"A", "B", "C"}) {
    auto* item = new THNItem_EarOptionalComponent;
    item->OptionalComponentID = id;
    optional.Add(std::unique_ptr<TniDBItem>(item));
  }
  StoreOptionalComponentPositions(placed, optional);
  THNItem_EarOptionalComponent expected;
  // Built from the matrix that the component gives back and not from m. Storing it may round the
  // numbers, and the texts are compared exactly.
  expected.SetComponentMatrix(placed.GetComponent(0)->GetMatrix());
  EXPECT_EQ(optional.GetItem(0)->MatrixString, expected.MatrixString);
  EXPECT_NE(optional.GetItem(0)->MatrixString, IdentityMatrixText());
  // No visual model, or no placed component: the text stays.
  EXPECT_EQ(optional.GetItem(1)->MatrixString, IdentityMatrixText());
  EXPECT_EQ(optional.GetItem(2)->MatrixString, IdentityMatrixText());
}

TEST_F(ModellingSaveSteps, SavingOverTheTemplateClearsItsWorkIntoTheUsersCopy) {
  auto* impression = dynamic_cast<IFileSourceForm*>(skin->FFileImpression);
  ASSERT_NE(impression, nullptr);
  impression->SetFileName(dir.File("scan.stl"));
  ASSERT_NE(skin->FBoolShapes, nullptr);
  // From here on the template gets traces of work of different kinds: a tag, a shape selection, an
  // exit ray, two vent points and a ball. The reload below looks for each of them.
  skin->FBoolShapes->SetShellTag("R123");
  skin->FBoolShapes->GetComponent().Selections[3].RayDirection = {0, 1, 0};
  skin->FNewTransducerExit->FittingRayOrigin = {1, 2, 3};
  skin->FNewTransducerExit->FittingRayDirection = {0, 0, 1};
  ASSERT_TRUE(skin->FVentFeature && skin->FPlaneCutAndOffset);
  skin->FVentFeature->GetSpline()->AddPoint({1, 2, 3});
  skin->FVentFeature->GetSpline()->AddPoint({2, 2, 3});
  TSysModel ball;
  MakeCube(ball, 0);
  skin->FPlaneCutAndOffset->AddBall(ball, {0.5f, 0.5f, 10}, {0, 0, -1});
  ASSERT_EQ(skin->FPlaneCutAndOffset->BallCount(), 1);

  TModellingSaveChoices treeOnly;
  // The tree is left as the thing to save, so the single scripted dialog answer is the one for the
  // tree.
  treeOnly.MaterialList = treeOnly.SLA = false;
  AnswerForm(treeOnly);
  // The program folder's template, named in another case.
  host.SaveAnswers = {GetApplicationDir() + "MODELLINGTREE.QVM"};
  ASSERT_TRUE(skin->SaveOutput()) << messages.LastText();
  EXPECT_FALSE(FileExists(GetApplicationDir() + "MODELLINGTREE.QVM"));
  const std::string copy = UserProgramFileName("ModellingTree.qvm");
  ASSERT_TRUE(FileExists(copy));
  // Relative to its order, which goes beside it.
  EXPECT_EQ(selection->Ear->ModelTree, "ModellingTree.qvm");
  // The order follows the redirected file, not the name that was typed into the dialog.
  EXPECT_EQ(skin->FOrderFileName, ChangeFileExt(copy, ".xml"));

  // Reloaded: no impression, no top file, no shape selections, no exit.
  TAssyForm again;
  // A second document reads the file back, which proves that the cleared state was written to disk
  // and not just set in the open skin. The skin goes in before the tree is loaded and is bound
  // afterwards, as in the fixture.
  again.SetSkin(std::make_unique<TekSkinModelling>());
  auto* reloaded = dynamic_cast<TekSkinModelling*>(again.GetSkin());
  again.LoadTreeFile(copy);
  reloaded->BindTreeItems();
  for (TObject* file : {reloaded->FFileImpression, reloaded->FFileTop}) {
    auto* form = dynamic_cast<IFileSourceForm*>(file);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetSourceFileName(), "");
  }
  ASSERT_NE(reloaded->FBoolShapes, nullptr);
  // The tag returns to its placeholder text and does not become empty.
  EXPECT_EQ(reloaded->FBoolShapes->GetShellTag(), "xxxx");
  // Goes through all the slots, though the test filled just the one at index 3.
  for (const TBoolShapeSelection& slot : reloaded->FBoolShapes->GetComponent().Selections) EXPECT_FALSE(slot.IsSet());
  ASSERT_NE(reloaded->FNewTransducerExit, nullptr);
  EXPECT_EQ(VectorLength3f(reloaded->FNewTransducerExit->FittingRayDirection), 0.0f);
  EXPECT_EQ(VectorLength3f(reloaded->FNewTransducerExit->FittingRayOrigin), 0.0f);
  ASSERT_TRUE(reloaded->FVentFeature && reloaded->FPlaneCutAndOffset);
  EXPECT_EQ(reloaded->FVentFeature->GetSpline()->PointCount, 0);
  EXPECT_EQ(reloaded->FPlaneCutAndOffset->BallCount(), 0);
}

TEST_F(ModellingSaveSteps, ClearingTheTemplateResetsItsFeaturesAndClearsItsForms) {
  auto* stepVent = dynamic_cast<TOStepVentFeature*>(skin->FStepVent1);
  auto* fillet = dynamic_cast<TOFilletFeature*>(skin->FNewFilletTip);
  auto* shellFeature = dynamic_cast<TOShellFeature*>(skin->FShellFeature);
  ASSERT_TRUE(stepVent && fillet && shellFeature && skin->FAddRemoveMaterial1);
  std::vector<std::pair<TObject*, std::string>> operations;
  skin->RunFormOperation = [&](TObject* form, const std::string& operation) {
    operations.emplace_back(form, operation);
    return true;
  };
  // Gives several features values that differ from a fresh template. The first half of the test
  // shows that they survive, the second that they are reset.
  auto dirty = [&] {
    stepVent->Position = {1, 2, 3};
    stepVent->Direction = {0, 1, 0};
    fillet->UseCenterLine = true;
    fillet->PlaneNormal = {0, 0, 1};
    TOShellFeatureUserPointSequence stroke;
    shellFeature->AddSequence(&stroke);
    skin->FAddRemoveMaterial1->AddStrokeParameters(TAddMaterialPars{});
  };

  // Another name leaves the work as it is.
  dirty();
  // The file name is the template's, but the folder is not the program's. The folder has to count
  // as well, or an ordinary save under this name would wipe the user's work.
  EXPECT_FALSE(skin->ResetTemplateAfterSaveAs(dir.File("ModellingTree.qvm")));
  EXPECT_TRUE(fillet->UseCenterLine);
  EXPECT_EQ(shellFeature->SequenceCount(), 1);
  EXPECT_TRUE(operations.empty());

  // The refused call above changed nothing, so the work from dirty() is still there to be cleared.
  // The name differs in case again.
  EXPECT_TRUE(skin->ResetTemplateAfterSaveAs(GetApplicationDir() + "modellingtree.QVM"));
  // A newly made feature gives the expected values, so the test need not repeat the defaults of
  // the step vent.
  const TOStepVentFeature defaults;
  EXPECT_EQ(VectorLength3f(VectorSub3f(stepVent->Position, defaults.Position)), 0.0f);
  EXPECT_EQ(VectorLength3f(VectorSub3f(stepVent->Direction, defaults.Direction)), 0.0f);
  EXPECT_FALSE(fillet->UseCenterLine);
  EXPECT_EQ(VectorLength3f(fillet->PlaneNormal), 0.0f);
  EXPECT_EQ(shellFeature->SequenceCount(), 0);
  EXPECT_EQ(skin->FAddRemoveMaterial1->StrokeParameterCount(), 0);
  const std::vector<std::pair<TObject*, std::string>> expected = {
      {skin->FSplineCutFull, "BtnEKSkinClearClick"},
      {skin->FSplineCutFull, "BtnOstravaStepVentClearClick"},
      {skin->FRemoveArtefacts, "BtnClearClick"}};
  // Comparing whole vectors demands exactly these three calls in this order, with none besides.
  // The cut's form is cleared twice, once for its splines and once for its step vent.
  EXPECT_EQ(operations, expected);
}

TEST_F(ModellingSaveSteps, TheSaveTreeButtonAlsoClearsTheTemplateItSavesOver) {
  ASSERT_NE(skin->FBoolShapes, nullptr);
  skin->FBoolShapes->SetShellTag("R123");
  // Two answers for two saves: the first names the program's template, the second a file of the
  // user's own.
  host.SaveAnswers = {GetApplicationDir() + "ModellingTree.qvm", dir.File("mine.qvm")};
  skin->SaveTree();
  const std::string copy = UserProgramFileName("ModellingTree.qvm");
  EXPECT_TRUE(FileExists(copy));
  EXPECT_FALSE(FileExists(GetApplicationDir() + "ModellingTree.qvm"));
  EXPECT_EQ(skin->FOrderFileName, ChangeFileExt(copy, ".xml"));
  // The clearing also reaches the open skin, not just the file that was written.
  EXPECT_EQ(skin->FBoolShapes->GetShellTag(), "xxxx");

  // Another name keeps the work.
  skin->FBoolShapes->SetShellTag("R124");
  skin->SaveTree();
  EXPECT_TRUE(FileExists(dir.File("mine.qvm")));
  EXPECT_EQ(skin->FBoolShapes->GetShellTag(), "R124");
}

TEST_F(ModellingSaveSteps, SaveCurrentModelWritesThroughTheModelsOwnSaveAs) {
  // Installs the real functions in place of the fixture's stub for form operations, so this has to
  // come after SetUp.
  InstallModellingSave(*skin);
  Fill("FModel29", 0);
  Fill("FNewModel48", 4);
  TSkinToolbar bar("ViewToolBar");
  TSkinButton shellView(bar, "btnEKViewShell");
  shellView.SetEnabled(true);
  shellView.SetDown(true);
  skin->FBtnViewShell = &shellView;
  std::vector<std::string> folders, names;
  std::string answer;
  // The dialog function is global. The lambda captures the answer by reference, so the test can
  // change the file name between two saves.
  const TModelSaveDialog previous = SetModelSaveDialog(
      [&](const std::string& initialDir, const std::string& initialName, const std::string&, std::string& fileName) {
        folders.push_back(initialDir);
        names.push_back(initialName);
        fileName = answer;
        return true;
      });
  // Puts the previous dialog back even when a fatal check leaves the test early. Without it later
  // tests would call a lambda whose captured variables are gone.
  struct TRestore {
    TModelSaveDialog Dialog;
    ~TRestore() { SetModelSaveDialog(Dialog); }
  } restore{previous};
  auto show = [&](const char* field, bool shown) {
    TFeatureTreeItem* item = skin->TreeFieldItem(field);
    if (IFeatureInterface* f = item ? GetFeatureInterface(item->GetData()) : nullptr) f->SetVisible(shown);
  };
  for (TFeatureTreeItem* item = skin->TreeFieldItem("FModel29"); item && item != skin->TreeFieldItem("FCopyShell");
       item = item->GetPrev())
    if (IFeatureInterface* f = GetFeatureInterface(item->GetData())) f->SetVisible(false);

  // The shell's node, then a model feature of its chain.
  show("FModel29", true);
  answer = dir.File("shell.stl");
  skin->SaveShownModel();
  // The shell has to be hidden again, as it comes first in the search and would be saved a second
  // time in place of the feature.
  show("FModel29", false);
  show("FNewModel48", true);
  answer = dir.File("feature.stl");
  skin->SaveShownModel();

  ASSERT_EQ(folders.size(), 2u);
  // The slash is added before comparing, since the folder may reach the dialog without one.
  for (const std::string& folder : folders) EXPECT_EQ(IncludeTrailingSlashW(folder), skin->FSaveFolder);
  EXPECT_EQ(names[1], "Model.stl");
  for (const char* name : {"shell.stl", "feature.stl"}) {
    ASSERT_TRUE(FileExists(dir.File(name))) << name;
    ExpectAdmeshFindsItClosed(dir.File(name));
  }
}

TEST_F(ModellingSaveSteps, TheSaveFormAnswersItsBoxesOnOk) {
  InstallModellingSave(*skin);
  TModellingSaveChoices choices;
  choices.ID = "ear7";
  const char* shot = std::getenv("WB_SCREENSHOT_DIR");
  // RunSaveForm does not return until its dialog is closed, so the code that answers it is queued
  // beforehand and runs inside the dialog's event loop.
  QTimer::singleShot(0, [&] {
    auto* form = dynamic_cast<TEKSkinModellingSaveForm*>(skin->FSaveForm.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->EditID->text().toStdString(), "ear7");
    form->EditID->setText("left 3");
    form->ChBoxMillingModel->setChecked(true);
    form->ChBoxSLA->setChecked(false);
    const QImage picture = form->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    // A picture file is written only if the environment names a folder for it. The grab above is
    // made in either case, so drawing the form is tested too.
    if (shot) picture.save(QString::fromStdString(std::string(shot) + "/save-form.png"));
    form->BtnOKClick();
  });
  ASSERT_TRUE(skin->RunSaveForm(choices));
  EXPECT_EQ(choices.ID, "left 3");
  EXPECT_TRUE(choices.MillingModel);
  EXPECT_FALSE(choices.SLA);

  // The second run is closed by rejecting it. The form is looked up when the timer fires, because
  // it does not exist yet when this line is reached.
  QTimer::singleShot(0, [&] { skin->FSaveForm ? dynamic_cast<QDialog*>(skin->FSaveForm.get())->reject() : void(); });
  EXPECT_FALSE(skin->RunSaveForm(choices));
}

}  // namespace
