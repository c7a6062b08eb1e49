// The scanning skin's implant workflow on a real document: the scan-type
// prompt's rules and the scan each choice prepares, the registration of the
// cylinder CAD model on a cast with cylinders from the post-processing and
// from "Load Parts From Files", and the scan-type prompt itself (pictured).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "scanproc/features/OMultiPtRegisterFeatureUnit.h"
#include "scanproc/features/ORegisterFeatureUnit.h"
#include "scanproc/qt/OImplantCylindersRegistrationFeatureFormUnit.h"
#include "scanproc/qt/OMultiPtRegisterFeatureBaseFormUnit.h"
#include "scanproc/ymImplantRegistrationUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"
#include "skins/qt/ImplantPromptTypeFormUnit.h"
#include "support/RunCommand.h"
#include "support/TestPaths.h"
#include "tests/scanproc/registration/ImplantPostFixtures.h"
#include "tests/scanproc/registration/RegistrationFixtures.h"
#include "tests/skins/qt/ScanningSkinTestSupport.h"
#include "view/qt/ValueEdits.h"

using namespace skintest;

namespace {

// SetUp writes the files the skin reads and registers the editors; a test then calls StartImplant,
// or prepares another tree and starts the skin itself. From then on the tests fill the models of
// the sub-trees by hand, script the answers of the host and the message boxes, and call the skin
// as its buttons would.
class ImplantWorkflowTest : public ScanningSkinTest {
 protected:
  void SetUp() override {
    ScanningSkinTest::SetUp();
    GlobalMordanaProperty().UserLevel = 1;
    // The editors are registered before the tree is made, because the callback in MakeImplantTree
    // works on the form of the simple operation.
    RegisterSimpleOperationForm();
    RegisterMultiPtRegisterFeature();
    RegisterMultiPtRegisterEditor();
    std::ofstream(program + "Trees/PelvaraImplant.xml") << "<SkinDefinitions ver=\"1.5\"/>";
    MakeImplantTree();
    // The cylinder model on disk. Tests that want it found pass this path as EditCylinderPathName,
    // the others name a missing file.
    cylinderFile = dir.File("post.stl");
    TSysModel post;
    posttest::MakePostModel(post);
    post.SaveToSTLFile(cylinderFile, nullptr);
  }

  // Sub-tree 0 works on every scan (subscan alignment and transform, each
  // with its model); sub-trees 1 to 7 each begin at a new-model source with
  // its model; 1 and 6 register onto the case's scans, 5 registers the
  // cylinder model, 7 the superstructure by picked points.
  void MakeImplantTree() {
    std::vector<TTreeItem> items = {
        {afPSkinScanPref, "Scan Preferences"}, {afSScan, "Scan"}, {afPModel, "Model Scan", 1}};
    // The lambda hands out pointers into these strings. A deque leaves its elements in place when
    // it grows, while a vector would move them and the earlier pointers would dangle.
    std::deque<std::string> names;
    const auto name = [&names](const std::string& text) { return names.emplace_back(text).c_str(); };
    // Each sub-tree runs from its source to its save node. The helpers below rely on this order of
    // the nodes when they look for a model above or below one.
    for (int k = 0; k <= 7; ++k) {
      const std::string n = std::to_string(k);
      items.push_back({afSNewModel, name("Source " + n)});
      items.push_back({afPModelFeature, name("Model " + n), 1});
      if (k == 0)
        items.insert(items.end(), {{afOSimpleOperation, "Align"},
                                   {afPModelFeature, "Aligned"},
                                   {afOTransform, "Transform"},
                                   {afPModelFeature, "Transformed"}});
      if (k == 1 || k == 5 || k == 6) {
        items.push_back({afORegister, name("Register " + n)});
        items.push_back({afPModelFeature, name("Registered " + n)});
      }
      if (k == 7) {
        items.push_back({afOMultiPtRegister, "Register superstructure"});
        items.push_back({afPModelFeature, "Superstructure"});
      }
      items.push_back({afOSaveModel, name("Save " + n)});
    }
    MakeLinkedTree("ScanningTreeImplant.qvm", items, [](TObject* made) {
      if (auto* simple = dynamic_cast<TOSimpleOperationFeatureForm*>(made))
        simple->ComboBoxOperation->setCurrentText("Align subscans");
    });
  }

  // The definitions have to be written before Start reads them. The assertions leave only this
  // helper when they fail, not the test that called it.
  void StartImplant(const TComponents& extra = {}) {
    TComponents presets = TypePresets(5, "Implant");
    presets.insert(presets.end(), extra.begin(), extra.end());
    WriteDefinitions("1.5", presets);
    std::filesystem::remove(UserDefinitions());
    ASSERT_TRUE(Start());
    ASSERT_EQ(skin->SubTreeCount(), 8);
    // The tree's settings of the cylinder registration.
    TORegisterFeature* f = Register();
    ASSERT_NE(f, nullptr);
    // The tree made by hand carries no such settings, so they are set on the feature after the
    // start. The test of the shipped tree expects the first three from the tree itself.
    f->TransformType = trtymRegistration;
    f->RoughRegType = trrCylinder;
    f->OnlySelectedFacets = true;
    f->Radius = 1;
    f->MatchPercentage = 20;
  }
  TORegisterFeature* Register() { return dynamic_cast<TORegisterFeature*>(skin->SubTree(5)->RegisterFeature); }
  // The model that the sub-tree saves, at the end of its chain. In sub-tree 6 this is the
  // registered cast, while SourceModel gives the cast before registration; in sub-tree 3, which
  // has a single model, both give the same one.
  TSysModel* ModelOf(int k) {
    return Document().GetItemModel(NearestModelNodeAbove(ItemOfFeature(skin->SubTree(k)->SaveForm)));
  }
  // The model right below sub-tree K's source.
  TSysModel* SourceModel(int k) { return Document().GetItemModel(skin->SubTree(k)->SourceItem->GetNext()); }
  // The model that a feature writes to, as it is the next item in the tree: for the alignment of
  // sub-tree 0 that is the node Aligned.
  TSysModel* Below(TObject* feature) { return Document().GetItemModel(ItemOfFeature(feature)->GetNext()); }
  // Null as long as the register feature has no form or has one of another class, which some tests
  // use to show that no editor was opened.
  TOImplantCylindersRegistrationFeatureForm* Editor() {
    return dynamic_cast<TOImplantCylindersRegistrationFeatureForm*>(Register()->GetForm());
  }
  std::string ScanSetting(const char* control) { return forms.ControlValue(skin->GetScanForm(), control); }
  bool Enabled(const char* button) { return skin->Button(button)->GetEnabled(); }

  // The cast stands in a pose other than the identity, so points and axes have to be asked of this
  // object and not assumed along X, Y or Z.
  posttest::TImplantCast scan{regtest::RigidTransform({0.2f, 0, 1}, 15, {3, 2, -1})};
  std::string cylinderFile;
};

// The shift sits in the W component of the first three rows, so a point is multiplied as a column
// on the right of the matrix.
TMatrix4x4f Translation(const TVector3f& t) {
  TMatrix4x4f m = IdentityMatrix4x4f;
  m[0].W = t.X;
  m[1].W = t.Y;
  m[2].W = t.Z;
  return m;
}

// Bit 0 of the flags is the mark of a facet, and other bits are ignored.
int32_t MarkedFacets(const TSysModel& model) {
  int32_t n = 0;
  for (TSysFacet* f : model.Facets) n += (f->Flags & 1u) ? 1 : 0;
  return n;
}

}  // namespace

TEST_F(ImplantWorkflowTest, ThePromptFollowsTheScansMadeAndEachChoicePreparesItsScan) {
  StartImplant();
  // The first three flags say which models hold a scan: sub-trees 3, 4 and 0. In these rows the
  // superstructure cast button is hidden without a cylinder cast, and merging needs both a
  // superstructure cast and a scan in the work. The last row has a scan in the work too, so it
  // offers merging although the cylinders are missing.
  struct TCase {
    const char* Name;
    bool CastCylinders, CastSuperstructure, Current;
    bool Hide, Merge;
    int32_t Preferred;
  } cases[] = {
      {"nothing scanned", false, false, false, true, false, 0},
      {"cast with cylinders", true, false, false, false, false, 1},
      {"both casts", true, true, false, false, false, 2},
      {"both casts and a scan in the work", true, true, true, false, true, 3},
      {"a superstructure cast alone", false, true, true, true, true, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (auto [k, filled] : {std::pair{3, c.CastCylinders}, {4, c.CastSuperstructure}, {0, c.Current}}) {
      // The models keep their content from row to row, so each is emptied before it is filled.
      ModelOf(k)->Clear();
      if (filled) ModelOf(k)->Assign(scan.Cast);
    }
    skin->SetCurrentSubTree(0);
    // The value -1 stands for Cancel, so the prompt is shown and recorded but no scan is prepared.
    host->ImplantChoice = -1;
    host->ImplantPrompts.clear();
    host->Active = &Document();
    skin->PerformScan(0);
    ASSERT_EQ(host->ImplantPrompts.size(), 1u);
    const TImplantPrompt& p = host->ImplantPrompts[0];
    EXPECT_EQ(p.HideCastSuperstructure, c.Hide);
    EXPECT_EQ(p.MergeEnabled, c.Merge);
    EXPECT_EQ(p.PreferredChoice, c.Preferred);
    EXPECT_EQ(skin->GetScanObjectKind(), 0) << "Cancel leaves no object";
  }
  // Choice is the button pressed, Object the kind of scan that must result and SubTree the place
  // where it goes.
  struct TChoice {
    int32_t Choice, Object, SubTree;
    const char* Sequence;
    const char* Speed;
  } choices[] = {{0, 8, 3, "Server\\Teeth\\Swing\\ImplantCastCylinders PreScan.txt", "250"},
                 {1, 9, 4, "Server\\Teeth\\Swing\\ImplantCastSuperstructure PreScan.txt", "320"}};
  for (const TChoice& c : choices) {
    SCOPED_TRACE(c.Choice);
    // Filled again for each choice, so that an empty model afterwards is the work of this choice.
    ModelOf(3)->Assign(scan.Cast);
    ModelOf(5)->Assign(scan.Cast);
    host->ImplantChoice = c.Choice;
    skin->PerformScan(0);
    EXPECT_EQ(skin->GetScanObjectKind(), c.Object);
    EXPECT_EQ(skin->GetCurrentSubTree(), c.SubTree);
    EXPECT_EQ(ScanSetting("Edit_SequenceFile"), c.Sequence);
    EXPECT_EQ(ScanSetting("EditLinearAxisSpeed"), c.Speed);
    EXPECT_EQ(ScanSetting("EditBottom"), "20");
    EXPECT_EQ(ScanSetting("EditHeight"), "30");
    EXPECT_EQ(ScanSetting("ChBoxRemovePtsWithLowQual"), "-1");
    EXPECT_EQ(ScanSetting("ComboBoxThreshRemovePtsWithLowQual"), "3") << "the item of quality 20";
    // The cast with the superstructure starts the case's registrations
    // afresh.
    EXPECT_EQ(ModelOf(3)->Facets.Count == 0, c.Choice == 1);
  }
}

// The superstructure is scanned at its own diameter: the scan settings
// applied after the prompt set the diameter of their track bar, which must
// not replace it; the rotation speed follows the diameter as the settings
// tie them (the product of the two stays).
TEST_F(ImplantWorkflowTest, TheSuperstructureScanKeepsItsDiameterPastTheScanSettings) {
  StartImplant();
  ModelOf(3)->Assign(scan.Cast);
  // The first scan is of another kind and serves only to learn the diameter and speed that the
  // settings give.
  host->ImplantChoice = 0;
  skin->PerformScan(0);
  const double diameter = SettingNumber(ScanSetting("EditDiameter"));
  const double product = diameter * SettingNumber(ScanSetting("EditRotationSpeed"));
  // With a diameter of 0 the product would be 0 as well, and the comparison of speeds would mean
  // nothing.
  ASSERT_GT(diameter, 0);
  ASSERT_NE(diameter, 65) << "the settings' own diameter must differ for the test to tell";
  ModelOf(4)->Assign(scan.Cast);
  host->ImplantChoice = 2;
  skin->PerformScan(0);
  EXPECT_EQ(skin->GetScanObjectKind(), 10);
  EXPECT_EQ(SettingNumber(ScanSetting("EditDiameter")), 65);
  EXPECT_EQ(ScanSetting("EditBottom"), "30");
  EXPECT_EQ(ScanSetting("EditHeight"), "50");
  EXPECT_EQ(ScanSetting("Edit_SequenceFile"), "Server\\Teeth\\Swing\\Implant prescan.txt");
  // If the settings gave, say, diameter 80 and speed 10, the product 800 would ask for a speed of
  // about 12.3 at diameter 65. The one percent allows for a speed that is rounded for its edit
  // field.
  EXPECT_NEAR(65 * SettingNumber(ScanSetting("EditRotationSpeed")), product, 0.01 * product);
  // The next scan takes the settings' diameter again.
  host->ImplantChoice = 0;
  skin->PerformScan(0);
  // Compared exactly: the diameter of 65 must leave no trace in the next scan.
  EXPECT_EQ(SettingNumber(ScanSetting("EditDiameter")), diameter);
}

TEST_F(ImplantWorkflowTest, ACastWithCylindersGetsItsCylindersRegisteredAndCutOut) {
  StartImplant({{"EditCylinderPathName", cylinderFile}});
  ModelOf(3)->Assign(scan.Cast);
  const int32_t castFacets = scan.Cast.Facets.Count;
  // The current sub-tree tells the post-processing which scan has just ended; 3 is the cast with
  // cylinders.
  skin->SetCurrentSubTree(3);
  // An arbitrary colour, so that the check below sees the change and not a value that was grey
  // before.
  GlobalBaseProperty().MarkedBoundaryColour = 0x123456;
  skin->CompleteImplantPostProcessing();
  EXPECT_EQ(GlobalBaseProperty().MarkedBoundaryColour, kGreyHoleColour) << "the holes are shown grey";
  TOImplantCylindersRegistrationFeatureForm* editor = Editor();
  ASSERT_NE(editor, nullptr) << "sub-tree 5's register feature has the cylinders editor";
  EXPECT_EQ(editor->windowTitle().toStdString(), "Implant cylinders");
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(Register()->CylinderOffset, 1.8);
  EXPECT_EQ(editor->CylinderRadius, 12);
  // The same object, not a copy: the cut made when the editor closes must show in sub-tree 6.
  ASSERT_EQ(editor->CastModel, SourceModel(6)) << "the cast is registered in the merged cast";
  EXPECT_EQ(editor->CastModel->Facets.Count, castFacets);
  EXPECT_EQ(editor->CylinderModel->Facets.Count, skin->ImplantManager().CylinderModel->Facets.Count);
  EXPECT_FALSE(Enabled("btnekScanPerformScan")) << "the process buttons wait for the registration";

  // Takes the place of the user's click on the scanned wall of the first cylinder. The
  // registration starts from this point, so it has to be set before RegisterCylinder.
  Register()->DestMatchPoint = scan.WallPoint(0, 4, 0.3);
  editor->RegisterCylinder();
  ASSERT_EQ(editor->Registrations.size(), 1u);
  // Registering only marks the facets of the scanned cylinder; they are still in the cast until
  // the editor closes.
  EXPECT_GT(MarkedFacets(*SourceModel(6)), 0);
  // Show Difference colours the placed cylinder by its distance to the cast
  // and shows the editor's colour scale for it; up takes both back.
  TSysModel* placed = Register()->OutputMesh();
  skin->ShowDifferenceColours("ToolbarPelvaraVisualBtnShowDifference", true);
  EXPECT_EQ(placed->ColorFlags, 4);
  EXPECT_TRUE(editor->ColorMap->isVisible());
  EXPECT_FLOAT_EQ(editor->ColorMap->Range, 0.2f);
  EXPECT_FLOAT_EQ(editor->ColorMap->Tolerance, 0.02f);
  skin->ShowDifferenceColours("ToolbarPelvaraVisualBtnShowDifference", false);
  EXPECT_EQ(placed->ColorFlags, 1);
  EXPECT_FALSE(editor->ColorMap->isVisible());
  // Closing the editor asks a question, so the answer has to be waiting before the click.
  messages.ScriptAnswer(mrOk);
  editor->BtnCloseCylindersClick();
  EXPECT_FALSE(editor->isVisible());
  // The manager has the cylinder; the merged cast keeps the scan with the
  // scanned cylinder cut out and without the CAD cylinder.
  ASSERT_EQ(skin->ImplantRegistrations().size(), 1u);
  EXPECT_EQ(skin->ImplantManager().Count, 1);
  const TVector3f base = skin->ImplantManager().GetBaseCentre(0);
  // Measured from the axis of the post and not from a point, so the height of the base along the
  // axis is left free.
  EXPECT_LT(posttest::LineDistance(base, scan.PostCentre[0], scan.Up()), 0.2);
  EXPECT_EQ(MarkedFacets(*SourceModel(6)), 0);
  // No mark is left and at least 501 facets are gone, so the marked ones were removed and not just
  // unmarked.
  EXPECT_LT(SourceModel(6)->Facets.Count, castFacets - 500);
  EXPECT_TRUE(Enabled("btnekScanPerformScan"));
}

TEST_F(ImplantWorkflowTest, ACylinderModelThatCannotBeLoadedStopsTheRegistration) {
  StartImplant({{"EditCylinderPathName", dir.File("missing.stl")}});
  // The cast is there, so the missing cylinder file is the one thing that can stop the
  // registration.
  ModelOf(3)->Assign(scan.Cast);
  skin->SetCurrentSubTree(3);
  try {
    skin->CompleteImplantPostProcessing();
    ADD_FAILURE() << "nothing raised";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cylinder CAD model cannot be loaded.");
  }
  // The path in the settings leads nowhere, so the user is asked once. No file is chosen here, and
  // the error follows.
  ASSERT_EQ(host->OpenDialogs.size(), 1u) << "a missing file is asked for";
  EXPECT_EQ(host->OpenDialogs[0].first, "Load Cylinder CAD Model");
  EXPECT_EQ(host->OpenDialogs[0].second, "Stl files (*.stl)|*.stl|All files (*.*)|*.*");
  // The failure comes before an editor is made, so nothing half set up is left on the screen.
  EXPECT_EQ(Editor(), nullptr);
}

TEST_F(ImplantWorkflowTest, ATreeWithoutTheImplantSubTreesSaysSo) {
  // Another tree is written under the file name of the implant tree. StartImplant cannot be used,
  // as it insists on eight sub-trees.
  MakeTree("ScanningTreeImplant.qvm", EarTree());
  WriteDefinitions("1.5", TypePresets(5, "Implant"));
  ASSERT_TRUE(Start());
  skin->SetCurrentSubTree(3);
  const std::string file = cylinderFile;
  // A cylinder model that loads takes the flow past that check, on to the search for the
  // registration.
  forms.SetControlValue(skin->GetScanSettingsForm(), "EditCylinderPathName", file);
  try {
    skin->CompleteImplantPostProcessing();
    ADD_FAILURE() << "nothing raised";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The scanning tree has no cylinder registration.");
  }
}

TEST_F(ImplantWorkflowTest, LoadingPartsMergesTheCylindersOfTheFileAndSaysWhyItCannot) {
  const std::string castFile = dir.File("cast.stl");
  scan.Cast.SaveToSTLFile(castFile, nullptr);
  StartImplant({{"EditCylinderPathName", dir.File("missing.stl")}});
  TMergeImplantParts parts;
  parts.CastCylinders = castFile;
  host->MergeParts = parts;
  // Clicked as a button, the same failure that the test above catches as an exception arrives as a
  // message.
  skin->ProcessButtonClick(*skin->Button("btnekMergeImplant"));
  EXPECT_EQ(messages.LastText(), "Cylinder CAD model cannot be loaded.");
  EXPECT_EQ(Editor(), nullptr);

  // With the cylinder model found the cast of the file is registered.
  host->OpenAnswer = cylinderFile;
  // Cleared so that the count below belongs to the second click alone.
  messages.Clear();
  skin->ProcessButtonClick(*skin->Button("btnekMergeImplant"));
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  ASSERT_NE(Editor(), nullptr);
  EXPECT_TRUE(Editor()->isVisible());
  // The cast read from the file goes where a scanned one would go, with no facet lost.
  EXPECT_EQ(SourceModel(6)->Facets.Count, scan.Cast.Facets.Count);
  EXPECT_EQ(Setting("EditCylinderPathName"), cylinderFile) << "the chosen cylinder model is kept";
  ASSERT_EQ(host->MergeForms.size(), 2u);
  // The third form is told that the cylinders are already merged.
  skin->ProcessButtonClick(*skin->Button("btnekMergeImplant"));
  EXPECT_TRUE(host->MergeForms.back().CylindersMerged);
}

TEST_F(ImplantWorkflowTest, TheAlignImplantScansEditorIsSetUpAtStart) {
  StartImplant();
  // The base class is enough here, since only the form is needed and its parts are found by their
  // object names.
  auto* feature = dynamic_cast<TFeature*>(skin->SubTree(1)->RegisterFeature);
  ASSERT_NE(feature, nullptr);
  auto* editor = dynamic_cast<QWidget*>(feature->GetForm());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle().toStdString(), "Align Implant Scans");
  EXPECT_EQ(editor->findChild<QLabel*>("LabelInfo3")->text().toStdString(), "and the lower implant.");
  // The button is there but cannot be used, so this alignment is not left by Cancel.
  EXPECT_FALSE(editor->findChild<QWidget*>("BtnCancel")->isEnabled());
}

// The tree the program ships, made from its listing by the build's tree
// maker, binds every sub-tree the flow works on.
TEST_F(ImplantWorkflowTest, TheShippedTreeBindsTheSubTreesOfTheFlow) {
  // Replaces the tree that SetUp made, so it must come before Start. StartImplant would set the
  // registration values by hand and hide whether the shipped tree has them.
  ASSERT_TRUE(MakeShippedTree("ScanningTreeImplant.txt", program));
  WriteDefinitions("1.5", TypePresets(5, "Implant"));
  std::filesystem::remove(UserDefinitions());
  ASSERT_TRUE(Start());
  ASSERT_EQ(skin->SubTreeCount(), 8);
  // Every scanned sub-tree copies the scan and makes it a closed mesh; the
  // others are filled by the flow.
  struct TScanned {
    int32_t Index;
    const char* Save;
  } scanned[] = {{0, "Save Work 1"}, {3, "Save Cast Cylinders 1"}, {4, "Save Cast Superstructure 1"}};
  for (const TScanned& c : scanned) {
    SCOPED_TRACE(c.Index);
    TScanSubTree* sub = skin->SubTree(c.Index);
    EXPECT_TRUE(IsOfClass(sub->SourceItem->GetData(), "TSCopyFeatureForm"));
    EXPECT_NE(sub->AlignForm, nullptr);
    EXPECT_NE(sub->TriangulateContainer, nullptr);
    EXPECT_NE(sub->HoleCloseContainer, nullptr);
    EXPECT_EQ(ItemText(sub->SaveForm), c.Save);
    EXPECT_NE(sub->SavedModelItem, nullptr);
  }
  EXPECT_NE(skin->SubTree(0)->TransformForm, nullptr) << "the superstructure's mesh is turned onto its cast";
  // The sub-trees that no scan is written to directly begin at a new model, ready to be filled
  // from others.
  for (int32_t k : {1, 2, 5, 6, 7})
    EXPECT_TRUE(IsOfClass(skin->SubTree(k)->SourceItem->GetData(), "TSNewModelFeatureForm")) << k;
  // The earlier implant is laid onto the scan in the work, and the cylinder cast onto the
  // superstructure cast.
  EXPECT_EQ(RegisterDestinationText(skin->SubTree(1)->RegisterFeature), "Model Work 1");
  EXPECT_EQ(RegisterDestinationText(skin->SubTree(6)->RegisterFeature), "Model Cast Superstructure 1");
  // The cylinders are placed by the line fit on the scanned wall, then
  // fitted on the facets it marked near the pick.
  auto* cylinders = dynamic_cast<TORegisterFeature*>(skin->SubTree(5)->RegisterFeature);
  ASSERT_NE(cylinders, nullptr);
  EXPECT_EQ(cylinders->TransformType, trtymRegistration);
  EXPECT_EQ(cylinders->RoughRegType, trrCylinder);
  EXPECT_TRUE(cylinders->OnlySelectedFacets);
  EXPECT_NE(skin->SubTree(7)->MultiPtRegister, nullptr);
  // Start-up gave sub-tree 1's registration its editor.
  auto* previous = dynamic_cast<TFeature*>(skin->SubTree(1)->RegisterFeature);
  ASSERT_NE(previous, nullptr);
  auto* editor = dynamic_cast<QWidget*>(previous->GetForm());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle().toStdString(), "Align Implant Scans");
}

// "Register to previous implant?" before each superstructure scan: never
// without an earlier scan, and after a Yes not on the next scan.
TEST_F(ImplantWorkflowTest, RegisterToPreviousImplantComesOnEverySecondScan) {
  StartImplant();
  TScanSubTree* work = skin->SubTree(0);
  // The first scan is made with empty models, so there is nothing it could be registered to.
  host->ImplantChoice = 2;
  skin->PerformScan(0);
  EXPECT_EQ(messages.Count(), 0u) << "no earlier scan: not asked";
  EXPECT_EQ(skin->GetScanObjectKind(), 10);
  EXPECT_EQ(skin->GetCurrentSubTree(), 0);
  EXPECT_EQ(ScanSetting("EditBottom"), "30");
  EXPECT_EQ(ScanSetting("EditHeight"), "50");
  EXPECT_EQ(ScanSetting("Edit_SequenceFile"), "Server\\Teeth\\Swing\\Implant prescan.txt");
  EXPECT_FALSE(host->Down["ToolbarPelvaraVisualBtnShowHoles"]);

  const struct {
    int Answer;
    bool Asked, Registered;
  } scans[] = {{mrYes, true, true}, {mrYes, false, false}, {mrNo, true, false}, {mrYes, true, true}};
  int n = 0;
  for (const auto& c : scans) {
    SCOPED_TRACE(n++);
    // The previous scan: its aligned points and its transformed mesh.
    Below(work->AlignForm)->Assign(scan.Cast);
    Below(work->TransformForm)->Assign(scan.Cast);
    // Emptied in each round, so that whatever is found there afterwards was put there by this
    // scan.
    SourceModel(1)->Clear();
    SourceModel(2)->Clear();
    messages.Clear();
    messages.ScriptAnswer(c.Answer);
    skin->PerformScan(0);
    EXPECT_EQ(messages.Count(), c.Asked ? 1u : 0u);
    if (c.Asked) {
      EXPECT_EQ(messages.LastText(), "Register to previous implant?");
    }
    // The points in sub-tree 1 are the sign that the earlier scan was handed over for
    // registration; the rest of the round makes sense only then.
    ASSERT_EQ(SourceModel(1)->Vertices.Count > 0, c.Registered);
    if (!c.Registered) continue;
    // Turned about Z and moved by 80 along Y.
    const TSysVertex* from = scan.Cast.Vertices.First;
    const TSysVertex* to = SourceModel(2)->Vertices.First;
    // A half turn about Z negates X and Y, and the shift then adds 80 to Y: a point (10, 5, 2)
    // goes to (-10, 75, 2).
    EXPECT_FLOAT_EQ(to->X, -from->X);
    EXPECT_FLOAT_EQ(to->Y, 80 - from->Y);
    EXPECT_FLOAT_EQ(to->Z, from->Z);
    EXPECT_EQ(SourceModel(1)->Facets.Count, scan.Cast.Facets.Count);
    EXPECT_EQ(Below(work->AlignForm)->Vertices.Count, 0) << "the work's models are emptied for the scan";
  }
}

TEST_F(ImplantWorkflowTest, TheCastsMergeAroundTheCylindersAndAFailedRegistrationKeepsTheCast) {
  StartImplant();
  // The skin gives only read access to its manager. The test needs to write to it, to put a
  // registered cylinder there without going through the editor.
  TymImplantManager& manager = const_cast<TymImplantManager&>(skin->ImplantManager());
  posttest::MakePostModel(*manager.CylinderModel);
  TymImplantCylinderRegistration onPost;
  // The post model is first shifted onto its place in the unposed cast and then takes the pose of
  // the cast, so the order of the factors matters.
  onPost.Transform = MatrixMultiply4x4f(scan.Pose, Translation({-10, 1.5f, 0}));
  std::vector<TymImplantCylinderRegistration*> list{&onPost};
  manager.SetRegistrations(&list);
  ModelOf(4)->Assign(scan.Cast);
  const TVector3f base = manager.GetBaseCentre(0);
  // Counts the facets whose first corner lies within 8 of the cylinder's base. There must be more
  // than 100 before the merge, or finding none afterwards would prove nothing.
  const auto near = [&] {
    int n = 0;
    for (TSysFacet* f : ModelOf(4)->Facets)
      n += VectorDistance3f({f->Vertex[0]->X, f->Vertex[0]->Y, f->Vertex[0]->Z}, base) < 8 ? 1 : 0;
    return n;
  };
  ASSERT_GT(near(), 100);
  // The casts' registration has no destination: it fails.
  TORegisterFeature* casts = dynamic_cast<TORegisterFeature*>(skin->SubTree(6)->RegisterFeature);
  SourceModel(6)->Assign(scan.Cast);
  // The output starts empty, so the facets found in it after the failure can only have come from
  // the input.
  Below(casts)->Clear();
  skin->SetCurrentSubTree(4);
  host->GaugeLabels.clear();
  skin->CompleteImplantPostProcessing();
  // Exactly one switch on and one off, in this order, even though the registration inside fails.
  EXPECT_EQ(host->WaitCursorCalls, (std::vector<bool>{true, false})) << "the wait cursor for the merge, then back";
  EXPECT_EQ(near(), 0) << "the cast around the cylinder is left out";
  EXPECT_LT(ModelOf(4)->Facets.Count, scan.Cast.Facets.Count);
  EXPECT_EQ(Below(casts)->Facets.Count, scan.Cast.Facets.Count) << "the failed registration leaves the input";
  ASSERT_FALSE(host->GaugeLabels.empty());
  EXPECT_EQ(host->GaugeLabels.front().rfind("Two implant scans are being merged. Please wait...", 0), 0u);
  // The last label is empty, so the text about waiting does not stay on the gauge.
  EXPECT_EQ(host->GaugeLabels.back(), "");
  EXPECT_TRUE(Enabled("btnekScanPerformScan"));
  // The manager was given the address of a local list, which has to be taken back before the list
  // goes out of scope.
  manager.SetRegistrations(nullptr);
}

// The superstructure merge takes the transform of the registration that
// has just closed into the report.
TEST_F(ImplantWorkflowTest, MergingTheSuperstructureReportsTheRegistrationJustClosed) {
  StartImplant();
  TymImplantManager& manager = const_cast<TymImplantManager&>(skin->ImplantManager());
  posttest::MakePostModel(*manager.CylinderModel);
  TymImplantCylinderRegistration onPost;
  onPost.Transform = Translation({-10, 1.5f, 0});
  std::vector<TymImplantCylinderRegistration*> list{&onPost};
  manager.SetRegistrations(&list);
  // A cast in the identity pose, so the cylinder needs just its shift and the expected points
  // below can be computed directly.
  posttest::TImplantCast flat{IdentityMatrix4x4f};
  ModelOf(4)->Assign(flat.Cast);
  // The scan in the work plays the superstructure. Together with the cast in sub-tree 4 it is what
  // makes merging the preferred choice.
  ModelOf(0)->Assign(flat.Cast);
  skin->SetCurrentSubTree(0);
  host->ImplantChoice = 3;
  skin->PerformScan(0);
  EXPECT_EQ(host->ImplantPrompts.back().PreferredChoice, 3);
  EXPECT_EQ(host->WaitCursorCalls, (std::vector<bool>{true, false})) << "back before the registration opens";
  EXPECT_EQ(skin->GetScanObjectKind(), 11);
  // The superstructure, turned, is registered with all its facets.
  TSysModel* superstructure = SourceModel(7);
  ASSERT_EQ(superstructure->Facets.Count, flat.Cast.Facets.Count);
  // For this registration the whole superstructure takes part, while of the cast only a region
  // does.
  EXPECT_EQ(MarkedFacets(*superstructure), superstructure->Facets.Count);
  // The expected place is computed from the same vertex with the turn alone, half a turn about one
  // axis and a quarter about another, without any shift.
  const TVector3f p =
      PointTransform4x4f({flat.Cast.Vertices.First->X, flat.Cast.Vertices.First->Y, flat.Cast.Vertices.First->Z},
                         EulerToMatrix4x4f(3.14159265358979323846L, 0, -3.14159265358979323846L / 2));
  EXPECT_NEAR(superstructure->Vertices.First->X, p.X, 1e-4);
  EXPECT_NEAR(superstructure->Vertices.First->Y, p.Y, 1e-4);
  // The cast's facets near the cylinder and above its base are marked; the
  // work is emptied; the registration is open and the buttons wait.
  const int32_t marked = MarkedFacets(*ModelOf(4));
  EXPECT_GT(marked, 0);
  EXPECT_LT(marked, ModelOf(4)->Facets.Count);
  EXPECT_EQ(ModelOf(0)->Facets.Count, 0);
  auto* multi = dynamic_cast<TOMultiPtRegisterFeature*>(skin->SubTree(7)->MultiPtRegister);
  ASSERT_NE(multi, nullptr);
  ASSERT_NE(multi->GetForm(), nullptr);
  EXPECT_TRUE(multi->GetForm()->GetVisible());
  EXPECT_NE(multi->InfoImageFileName.find("PelvaraSkin_Cast_superstructure_Reg.bmp"), std::string::npos);
  EXPECT_FALSE(Enabled("btnekScanPerformScan"));

  // The registration closes with its result: the report carries it.
  multi->LastTransform = Translation({1, 2, 3});
  const std::string report = dir.File("transforms.txt");
  // The report's file name has to be ready before the callback runs, as the callback opens the
  // save dialog.
  host->SaveAnswers = {report};
  ASSERT_TRUE(multi->FOnEditAccepted);
  multi->FOnEditAccepted();
  ASSERT_EQ(host->SaveDialogs.size(), 1u);
  EXPECT_EQ(host->SaveDialogs[0].Title, "Save Transfor Information");
  EXPECT_EQ(host->SaveDialogs[0].Filter, "Text files (*.txt)|*.TXT");
  const std::string text = ReadAll(report);
  // The matrix text comes from the manager's own function, so the test fixes the heading and which
  // transform is written, not the number format. Lines end in CR and LF.
  const std::string expected =
      "Superstructure -> Cast_superstructure\r\n" + TymImplantManager::MatrixText(Translation({1, 2, 3}));
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_NE(text.find("Cylinder 0 -> Cast_cylinders"), std::string::npos);
  EXPECT_TRUE(Enabled("btnekScanPerformScan"));
  manager.SetRegistrations(nullptr);
}

TEST(ImplantPromptTypeForm, ChoicesHidingAndTheFocusOfThePreferredButton) {
  // Comes first, since Qt allows no widget before the application object exists.
  QtTestApp();
  struct TCase {
    int32_t Preferred;
    bool Hide, Merge;
    const char* Focused;
  } cases[] = {{0, true, false, "BtnCastCylinders"},
               {1, false, false, "BtnCastSuperstructure"},
               {2, false, false, "BtnSuperstructure"},
               {3, false, true, "BtnMerge"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Preferred);
    TImplantPromptTypeForm form;
    if (c.Hide) form.HideCastSuperstructure();
    // The form is set up completely before it is shown, as the skin does not step in afterwards
    // and the focus is checked right after opening.
    form.BtnMerge->setEnabled(c.Merge);
    form.PreferredChoice = c.Preferred;
    form.show();
    // Lets Qt deliver the events of showing and focusing; before that the focus may not be
    // settled.
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle().toStdString(), "Scan Type");
    EXPECT_EQ(form.BtnCastSuperstructure->isVisible(), !c.Hide);
    if (c.Hide) {
      // Without the superstructure cast button the form takes this width.
      EXPECT_EQ(form.width(), 397);
    }
    EXPECT_FALSE(form.BtnExport->isVisible());
    EXPECT_FALSE(form.BtnClear->isEnabled());
    // With no focus at all the name is empty and the comparison fails, instead of reading through
    // a null pointer.
    EXPECT_EQ(form.focusWidget() ? form.focusWidget()->objectName().toStdString() : "", c.Focused);
    // The picture is taken once, in the row where merging is enabled.
    if (c.Preferred == 3) {
      std::filesystem::create_directories(testsupport::TestOutputDir());
      form.grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/ImplantPrompt.png"));
    }
    form.hide();
  }
  // Pointers to members, listed in the order of the choices: the position in the array is the
  // value that the button must give.
  QPushButton* TImplantPromptTypeForm::*buttons[] = {
      &TImplantPromptTypeForm::BtnCastCylinders, &TImplantPromptTypeForm::BtnCastSuperstructure,
      &TImplantPromptTypeForm::BtnSuperstructure, &TImplantPromptTypeForm::BtnMerge};
  for (int32_t i = 0; i < 4; ++i) {
    // A new form for each button, so that no result is left over from the click before. The form
    // is not shown, which click does not need; it would do nothing on a disabled button.
    TImplantPromptTypeForm form;
    (form.*buttons[i])->click();
    EXPECT_EQ(form.Choice, i);
    EXPECT_EQ(form.result(), mrOk);
  }
}
