// The shell steps of the hearing-shell skin: the cavities, the vent and the
// collision test built in order with their stops, the faceplate copy that
// follows the shell type, the loft's optimisation switch and the fillet
// turned square to the transducer on a generated canal.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/qt/OLoftFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/HearingShellFormServicesUnit.h"
#include "features/OFeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/SectionFixtures.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLTipFittings.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/ComponentFixtures.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/HearingShellMaterialHostUnit.h"
#include "hearing/placement/OBoolShapesFeatureUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/skin/EKSkinModellingInfoForms.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "hearing/skin/qt/EKSkinModellingInfoFormsQt.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/MessageSink.h"
#include "skins/SkinTestSupport.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/qeCreateLoftComponentA.h"

namespace {

using TStepLog = std::vector<std::string>;

// A step's feature: rebuilds, links, cleared links and opened editors are
// recorded; a rebuild succeeds unless told to fail.
template <class TBase>
class TShellStepFeature : public TBase, public IHearingShellLinkedModels {
 public:
  // The log is held by reference, so features given the same log write into one list and a test
  // can compare the order of calls between them.
  TShellStepFeature(TAssemblyForm* document, std::string name, TStepLog& log)
      : TBase(document), Name(std::move(name)), Log(log) {}
  // The line is logged before the outcome is decided, so a failed attempt counts as well. A
  // failure leaves the state at rsRebuilding, which is how the steps see that the feature did not
  // come out built.
  void Rebuild() override {
    Log.push_back("rebuild " + Name);
    this->SetState(Fail ? rsRebuilding : rsBuilt);
  }
  // No editor is made and null is returned, so the log line is the one trace that a step asked for
  // it.
  IFeatureEditor* ShowForm() override {
    Log.push_back("edit " + Name);
    return nullptr;
  }
  // The line holds the feature's name and then the item's text, for example "link Cavity Lock
  // Model 74".
  void AddFeatureLink(TFeatureTreeItem* item) override { Log.push_back("link " + Name + " " + item->GetText()); }
  void ClearLinkedModels() override { Log.push_back("clear " + Name); }
  std::string Name;
  TStepLog& Log;
  // Read at each rebuild, so a test may change it between runs on the same feature.
  bool Fail = false;
};

// A file source that keeps just the name: nothing is read from disk, and the callback given to
// SetAfterLoad is dropped without being called.
class TShellFileForm : public TObject, public IFileSourceForm {
 public:
  void SetFileName(const std::string& value) override { File = value; }
  std::string GetSourceFileName() const override { return File; }
  void SetAfterLoad(TObject*, std::function<void()>) override {}
  std::string File;
};

// Owns the order's ear and materials. The getters and the fixture hand out raw pointers, which
// hold as long as this selection and its two members do.
class TShellOrderSelection : public TObject, public IHearingShellOrderSelection {
 public:
  THNItem_Ear* GetSelectionEar() const override { return Ear.get(); }
  THearingInstrumentMaterialsFile* GetSelectionMaterialsFile() const override { return Materials.get(); }
  std::unique_ptr<THNItem_Ear> Ear = std::make_unique<THNItem_Ear>();
  std::unique_ptr<THearingInstrumentMaterialsFile> Materials = std::make_unique<THearingInstrumentMaterialsFile>();
};

// Answers at once with the numbers a test has set, in place of forms that would wait for a user.
// Each collision question adds its auto-carve flag to Collisions, so the list's length is the
// number of times the step asked.
class TScriptedInfoForms : public IEKSkinInfoForms {
 public:
  int32_t ShowLoftOptimizationInfo(TAssemblyForm*) override { return LoftAnswer; }
  int32_t ShowCollisionInfo(bool autoCarveEnabled, TAssemblyForm*) override {
    Collisions.push_back(autoCarveEnabled);
    return CollisionAnswer;
  }
  int32_t LoftAnswer = 2;
  // In the collision test below, 3 lets the run go on and 1 stops it.
  int32_t CollisionAnswer = 3;
  std::vector<bool> Collisions;
};

// The features of steps 11 to 15 bound to the skin, an order ear with a
// vent, and the message sink recording.
class ModellingShellSteps : public ::testing::Test {
 protected:
  // The tree must hold its items before BindTreeItems, which comes near the end for that reason. A
  // test that adds items later has to bind again.
  void SetUp() override {
    auto skin = std::make_unique<TekSkinModelling>();
    // Taken before the move: the document receives the skin, and the fixture keeps a plain pointer
    // to it.
    Skin = skin.get();
    Document.SetSkin(std::move(skin));
    Skin->SetHost(&Host);
    Host.Active = &Document;
    auto selection = std::make_unique<TShellOrderSelection>();
    // Both pointers are read while the selection is still held here; after the move below the
    // local variable is null.
    Ear = selection->Ear.get();
    Materials = selection->Materials.get();
    Ear->VentID = "V1";
    Skin->SetSelectMaterialsForm(std::move(selection));
    Skin->InfoForms = &Forms;

    std::ofstream(Folder.File("ear.stl")) << "solid ear\nendsolid ear\n";
    AddFile("File Impression", Folder.File("ear.stl"));
    Lock = AddFile("File Lock", "");
    CopyLoftModel = Add<TOFeature>("Copy Loft Model");
    OffsetInside = Add<TOFeature>("Offset Inside");
    CavityInside = Add<TOFeature>("Cavity Inside Faceplate");
    CavityFaceplate = Add<TOFeature>("Cavity Faceplate");
    LockTransformation = Add<TOFeature>("Lock Transformation");
    CavityLock = Add<TOFeature>("Cavity Lock");
    Vent = Add<TOVentFeature>("Vent Feature");
    CutFaceplate = Add<TOFeature>("Cut Faceplate");
    SubtractVent = Add<TOFeature>("Substract Vent");
    // The order fixes the indices the tests use: Nodes[0] is "Model 69", [1] "Model 74", [2]
    // "model 12", [3] "model 48" and [4] "model 83". New names belong at the end.
    for (const char* name : {"Model 69", "Model 74", "model 12", "model 48", "model 83"}) {
      auto* node = new TPModelFeature(&Document);
      TFeatureTreeItem* item = Document.FeatureTree.Add(nullptr, name);
      item->SetData(node);
      node->SetTreeItem(item);
      Nodes.push_back(node);
    }
    // "model 12" gets real facets, so that a copy of it can be told from an empty model by its
    // facet count.
    meshfix::MakeSphere(*Nodes[2]->GetModel(), 1);
    Skin->BindTreeItems();
    Skin->CreateToolbars();
  }

  // The tree item is given the released form; the pointer returned lets a test change the file
  // name later without looking the item up.
  TShellFileForm* AddFile(const char* name, const std::string& file) {
    auto form = std::make_unique<TShellFileForm>();
    form->File = file;
    TShellFileForm* raw = form.get();
    Document.FeatureTree.Add(nullptr, name)->SetData(form.release());
    return raw;
  }

  // Links item and feature both ways and starts the feature at rsNeedsRebuild, so that a step
  // which skips built features still rebuilds it the first time.
  template <class TBase>
  TShellStepFeature<TBase>* Add(const std::string& name) {
    auto* feature = new TShellStepFeature<TBase>(&Document, name, Log);
    TFeatureTreeItem* item = Document.FeatureTree.Add(nullptr, name);
    item->SetData(feature);
    feature->SetTreeItem(item);
    feature->SetState(rsNeedsRebuild);
    return feature;
  }

  // Two boxes that overlap, away from a small shell, in a built
  // place-components feature bound to the skin.
  TOPlaceComponentsFeature* AddCollidingBoxes() {
    // The shell is a small sphere about the origin, while the boxes start at x = 20, so neither
    // box touches it and the collision found is the one between the boxes.
    meshfix::MakeSphere(Shell, 1);
    auto* place = new TOPlaceComponentsFeature(&Document);
    TFeatureTreeItem* item = Document.FeatureTree.Add(nullptr, "Place Components");
    item->SetData(place);
    place->SetTreeItem(item);
    place->SetInputModel(&Shell);
    place->SetOutputModel(&ShellOutput);
    place->SetState(rsBuilt);
    // Along x the boxes span 20 to 24 and 23 to 25, and b's y and z range lies inside a's, so they
    // share the slab from x = 23 to 24.
    for (const auto& [name, lo, hi] : {std::tuple{"a.stl", TVector3f{20, -2, -2}, TVector3f{24, 2, 2}},
                                       std::tuple{"b.stl", TVector3f{23, -1, -1}, TVector3f{25, 1, 1}}}) {
      auto* box = new THearingInstrumentFreeFloatingComponent();
      place->Components().Add(box);
      component_test::WriteBox(Folder.File(name), lo, hi);
      box->SetVisualModel(Folder.File(name));
    }
    // The refresh comes after both boxes have their files, and the new binding is needed because
    // this tree item was added after SetUp had bound the skin.
    place->RefreshDisplayModels();
    Skin->BindTreeItems();
    return place;
  }

  TSysModel& Model83() { return *Nodes[4]->GetModel(); }
  // Counts the objects that wrap a whole model; other kinds fail the cast and add 0.
  static int32_t SysModelCount(const TSysModel& model) {
    int32_t n = 0;
    for (TSysObject* o : *model.SysObjects) n += dynamic_cast<TSysObjectSysModel*>(o) != nullptr;
    return n;
  }

  // Members are destroyed in reverse order. Shell, ShellOutput, Host and Forms stand before
  // Document because its features and skin keep pointers to them, so they must outlive it.
  TTempDir Folder;
  TSysModel Shell, ShellOutput;
  TRecordingSkinHost Host;
  TRecordingMessageSink Messages;
  // Declared after Messages, which it refers to, so it is also gone before the recorder is.
  TScopedMessageSink Sink{Messages};
  TScriptedInfoForms Forms;
  TAssyForm Document;
  // Skin, Ear and Materials are borrowed: the document holds the skin, and the skin was given the
  // selection that owns the other two.
  TekSkinModelling* Skin = nullptr;
  THNItem_Ear* Ear = nullptr;
  THearingInstrumentMaterialsFile* Materials = nullptr;
  TStepLog Log;
  TShellFileForm* Lock = nullptr;
  std::vector<TPModelFeature*> Nodes;
  TShellStepFeature<TOFeature>* CopyLoftModel = nullptr;
  TShellStepFeature<TOFeature>* OffsetInside = nullptr;
  TShellStepFeature<TOFeature>* CavityInside = nullptr;
  TShellStepFeature<TOFeature>* CavityFaceplate = nullptr;
  TShellStepFeature<TOFeature>* LockTransformation = nullptr;
  TShellStepFeature<TOFeature>* CavityLock = nullptr;
  TShellStepFeature<TOVentFeature>* Vent = nullptr;
  TShellStepFeature<TOFeature>* CutFaceplate = nullptr;
  TShellStepFeature<TOFeature>* SubtractVent = nullptr;
};

// Without a lock the log has 3 + 4 = 7 lines. With one, four more come between the clearing and
// the cavities, 11 in all: the two links, the inside offset and the inside cavity. The lines in
// end are expected in both cases.
TEST_F(ModellingShellSteps, TheCavitiesTakeTheLockOnlyWhenThereIsOneThenTheVentOpens) {
  struct TCase {
    bool WithLock;
    TStepLog Expected;
  };
  const TStepLog start{"rebuild Copy Loft Model", "clear Cavity Faceplate", "clear Cavity Lock"};
  const TStepLog end{"rebuild Cavity Faceplate", "rebuild Lock Transformation", "rebuild Cavity Lock",
                     "edit Vent Feature"};
  TStepLog withLock = start;
  for (const char* line : {"link Cavity Faceplate Model 69", "link Cavity Lock Model 74", "rebuild Offset Inside",
                           "rebuild Cavity Inside Faceplate"})
    withLock.push_back(line);
  withLock.insert(withLock.end(), end.begin(), end.end());
  TStepLog withoutLock = start;
  withoutLock.insert(withoutLock.end(), end.begin(), end.end());
  for (const TCase& c : {TCase{false, withoutLock}, TCase{true, withLock}}) {
    SCOPED_TRACE(c.WithLock);
    // A name of one blank counts as no lock. For the other case the path alone is enough, since
    // lock.stl is not written here.
    Lock->File = c.WithLock ? Folder.File("lock.stl") : " ";
    // Put back for each case, because a loft copy left built by the first would be skipped in the
    // second and its line would be missing.
    CopyLoftModel->SetState(rsNeedsRebuild);
    Skin->FCurrentStep = 10;
    Log.clear();

    // Going from step 10 to 12 builds step 11 on the way and then opens the editor of step 12,
    // hence "edit Vent Feature" as the last line.
    Skin->GoToProcessStep(12);

    EXPECT_EQ(Log, c.Expected);
    EXPECT_EQ(Skin->FCurrentStep, 12);
    EXPECT_EQ(Messages.Count(), 0u);
  }
  // A built loft copy is not built again.
  Log.clear();
  // The loop left the copy at rsBuilt, so the log now starts with the line that came second
  // before.
  Skin->BuildStep(11);
  EXPECT_EQ(Log.front(), "clear Cavity Faceplate");
}

TEST_F(ModellingShellSteps, ACavityThatFailsSendsTheUserBackToThePlacement) {
  // The lock is needed here: "Cavity Inside Faceplate" is rebuilt just in the sequence with a
  // lock, so without one its failure would not be met.
  Lock->File = Folder.File("lock.stl");
  for (auto* failing : {CavityInside, CavityFaceplate, CavityLock}) {
    SCOPED_TRACE(failing->Name);
    // Sets one feature to fail and clears the flag the previous round left on another.
    for (auto* f : {CavityInside, CavityFaceplate, CavityLock}) f->Fail = f == failing;
    Skin->FStopStep = 0;
    Log.clear();
    Messages.Clear();

    Skin->BuildStep(11);

    EXPECT_EQ(Skin->FStopStep, 7);
    ASSERT_EQ(Messages.Count(), 1u);
    EXPECT_EQ(Messages.LastText(), "TCavityWarningElectronicsSplineForm");
    // The search finds attempts, successful or not. "Cavity Lock" is the last of the three, so it
    // is reached just when it is the one that fails; an earlier failure ends the step before it.
    const bool lockBuilt = std::find(Log.begin(), Log.end(), "rebuild Cavity Lock") != Log.end();
    EXPECT_EQ(lockBuilt, failing == CavityLock);
  }
}

TEST_F(ModellingShellSteps, AVentThatFailsOrIsTooShortWarnsAndStops) {
  struct TCase {
    bool Fails;
    bool TooShort;
    const char* VentID;
    const char* Warning;
    uint8_t Stop;
  };
  // The second and fourth rows both fail and give the same warning, but the vent ID differs, and
  // with it the step to return to: 12 or 9. A vent that is built but too short has its own warning
  // and stops at 12.
  const TCase cases[] = {
      {false, false, "V1", "", 0},
      {true, false, "V1", "TCavityWarningVentForm", 12},
      {false, true, "V1", "TCICVentWarningForm", 12},
      {true, false, "", "TCavityWarningVentForm", 9},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Warning);
    Vent->Fail = c.Fails;
    Vent->HalfVentTooShort = c.TooShort;
    Ear->VentID = c.VentID;
    // Cleared for each row, so that a stop left by the row before cannot pass for this one's.
    Skin->FStopStep = 0;
    Messages.Clear();

    Skin->BuildStep(12);

    EXPECT_EQ(Skin->FStopStep, c.Stop);
    if (*c.Warning) {
      ASSERT_EQ(Messages.Count(), 1u);
      EXPECT_EQ(Messages.LastText(), c.Warning);
    } else {
      EXPECT_EQ(Messages.Count(), 0u);
    }
  }
}

TEST_F(ModellingShellSteps, TheIntegratedFaceplateCopyFollowsTheShellType) {
  Ear->ShellType = hist_IntegratedFaceplate;
  // Called twice on purpose: the second call must not add a second copy, so the count below is 1
  // and not 2.
  Skin->UpdateFaceplateIntegration();
  Skin->UpdateFaceplateIntegration();
  ASSERT_EQ(SysModelCount(Model83()), 1);
  auto* copy = static_cast<TSysObjectSysModel*>(Model83().SysObjects->FirstObject);
  // The copy is hidden, yet it carries the full geometry of "model 12", which the facet counts
  // show.
  EXPECT_FALSE(copy->Visible);
  EXPECT_EQ(copy->SysModel->Facets.Count, Nodes[2]->GetModel()->Facets.Count);
  EXPECT_GT(copy->SysModel->Facets.Count, 0);

  // The collision step drops it at its source once it has come through.
  Nodes[3]->GetModel()->SysObjects->Add(copy->Clone());
  // The clone put into "model 48" above plays the copy that has come through. Dropping empties
  // "model 83" and must leave that clone alone.
  Skin->DropIntegratedFaceplateCopy();
  EXPECT_EQ(SysModelCount(Model83()), 0);
  EXPECT_EQ(SysModelCount(*Nodes[3]->GetModel()), 1);

  // After a drop the copy can be made again. In the loop, hist_Faceplate then takes it away, and
  // hist_None finds the model already without one and leaves it so.
  Skin->UpdateFaceplateIntegration();
  ASSERT_EQ(SysModelCount(Model83()), 1);
  for (THearingInstrumentShellType other : {hist_Faceplate, hist_None}) {
    Ear->ShellType = other;
    Skin->UpdateFaceplateIntegration();
    EXPECT_EQ(SysModelCount(Model83()), 0);
  }
}

// Two overlapping boxes in the place-components feature: the collision
// form answers, Transform stops the run at the placement.
TEST_F(ModellingShellSteps, CollisionsAskTheUserAndTransformStopsAtThePlacement) {
  TOPlaceComponentsFeature* place = AddCollidingBoxes();
  // Index 1 is the second box added, b.stl, which is moved away further down.
  TdovComponent* b = place->Components().GetComponent(1);

  struct TCase {
    int32_t Answer;
    uint8_t Stop;
    bool CutBuilt;
  };
  // Answer 1 stops at 14 and leaves the faceplate uncut; answer 3 sets no stop, and the cut is
  // built.
  for (const TCase& c : {TCase{1, 14, false}, TCase{3, 0, true}}) {
    SCOPED_TRACE(c.Answer);
    Forms.CollisionAnswer = c.Answer;
    Forms.Collisions.clear();
    // Reset for each answer, so that a built state can come just from the run of this round.
    CutFaceplate->SetState(rsNeedsRebuild);
    Skin->FStopStep = 0;

    Skin->BuildStep(15);

    // Exactly one question per run, asked with auto-carve off.
    EXPECT_EQ(Forms.Collisions, std::vector<bool>{false});
    EXPECT_EQ(Skin->FStopStep, c.Stop);
    EXPECT_EQ(CutFaceplate->GetState() == rsBuilt, c.CutBuilt);
  }
  EXPECT_EQ(Host.ProgressInfos.back(), "Volume Control");

  // Apart, they are not asked about; a vent subtraction that fails twice
  // sends the user back to the vent.
  b->SetMatrix(TranslationMatrix4x4f(10, 0, 0));
  // Moved by 10, b spans x = 33 to 35, clear of a, which ends at 24.
  place->RefreshDisplayModels();
  Forms.Collisions.clear();
  SubtractVent->SetState(rsNeedsRebuild);
  SubtractVent->Fail = true;
  Log.clear();
  Skin->BuildStep(15);
  EXPECT_TRUE(Forms.Collisions.empty());
  // Two attempts are expected: the failed subtraction is tried once more before the step gives up.
  // FStopStep was 0 after the loop, so the 12 comes from this run.
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "rebuild Substract Vent"), 2);
  EXPECT_EQ(Skin->FStopStep, 12);
}

// The forms the window side installs answer for the steps: the collision
// form's Transform stops the run at the placement, the loft form's Adjust
// answers 1.
TEST_F(ModellingShellSteps, OnScreenTheInformationFormsAnswerTheSteps) {
  // Qt widgets need the application object, so it has to exist before the forms are made.
  QtTestApp();
  AddCollidingBoxes();
  InstallModellingInfoForms(*Skin);
  ASSERT_NE(Skin->InfoForms, nullptr);
  // Must be called before the step. The form blocks its caller in a modal loop, and the zero timer
  // fires inside that loop, when the form is already the active modal widget.
  auto press = [](const char* button) {
    QTimer::singleShot(0, [button] {
      QWidget* form = QApplication::activeModalWidget();
      auto* b = form ? form->findChild<QToolButton*>(QString::fromLatin1(button)) : nullptr;
      if (b) {
        EXPECT_TRUE(b->isVisible()) << button;
        b->click();
      } else {
        ADD_FAILURE() << "no " << button;
        // Without this the modal loop would go on waiting for an answer and the test would hang
        // instead of failing.
        if (form) form->close();
      }
    });
  };
  press("BtnTransform");
  Skin->BuildStep(15);
  EXPECT_EQ(Skin->FStopStep, 14);
  EXPECT_EQ(CutFaceplate->GetState(), rsNeedsRebuild);
  press("BtnAdjust");
  EXPECT_EQ(Skin->InfoForms->ShowLoftOptimizationInfo(&Document), 1);
}

TEST_F(ModellingShellSteps, TheLoftOptimisesWhenTheElectronicsLieDeepBelowTheCut) {
  QtTestApp();
  auto* loft = new TOLoftFeatureForm();
  Document.FeatureTree.Add(nullptr, "Loft")->SetData(loft);
  auto* planeCut = new TOPlaneCutAndOffsetFeature(&Document);
  TFeatureTreeItem* item = Document.FeatureTree.Add(nullptr, "Plane Cut and Offset");
  item->SetData(planeCut);
  planeCut->SetTreeItem(item);
  planeCut->PlanePoint = {0, 5, 0};
  // The normal has length 2, so a depth taken without normalising it would come out twice as
  // large.
  planeCut->PlaneNormal = {0, 2, 0};
  Skin->BindTreeItems();
  // With the plane at y = 5, the heights lie 1.75 below it, 2 below it and 3 above it. Just the
  // second switches the optimisation on, so the limit is above 1.75 and at most 2, and the side of
  // the plane counts.
  for (const auto& [y, optimise] : {std::pair{3.25f, false}, std::pair{3.0f, true}, std::pair{8.0f, false}}) {
    SCOPED_TRACE(y);
    // Starts at the opposite of the expected value, so a call that leaves the box alone fails in
    // each case.
    loft->ChBoxOptimize->setChecked(!optimise);
    Skin->FPlacementMatrix = TranslationMatrix4x4f(1, y, 4);
    Skin->UpdateLoftOptimise();
    EXPECT_EQ(loft->ChBoxOptimize->isChecked(), optimise);
  }

  // The outcome is read from the component of the chosen loft type.
  loft->Operation().SplineLoft().LoftOptimizationResult = stBoundaryPointsAboveFaceplate;
  IHearingShellLoft& service = *loft;
  EXPECT_TRUE(service.GetBoundaryPointsAboveFaceplate());
  // The result was set on the spline loft's component alone. With the Hermite type chosen the
  // service reads another one, which does not report it.
  loft->ComboBoxLoftType->setCurrentIndex(ltHermite);
  EXPECT_FALSE(service.GetBoundaryPointsAboveFaceplate());
}

// The final shell: entered, the custom shapes get their tag, the
// electronics' frame and the faceplate folder, the difference map is
// copied and the custom shapes' editor opens.
TEST_F(ModellingShellSteps, TheFinalShellFramesTheCustomShapesAndOpensThem) {
  auto customization = std::make_unique<TjaOstravaCustomization>();
  // The tag takes the last three characters of the impression's file name without its extension:
  // "ear_4711" gives "711".
  customization->GetIDTagSettings()->SetNOCharFromEOFileName(3);
  Skin->SetCustomization(std::move(customization));
  auto faceplate = std::make_unique<TFaceplateSystem>();
  faceplate->ID = "E1";
  faceplate->SetSTLDir("fp/E1");
  Materials->GetFaceplateSystems()->Add(std::move(faceplate));
  // The same ID as the faceplate system above, which is how the step gets to the folder fp/E1.
  Ear->ElectronicsID = "E1";
  Ear->BatchLabel = "B7";
  std::ofstream(Folder.File("ear_4711.stl")) << "solid ear\nendsolid ear\n";
  static_cast<TShellFileForm*>(Skin->FFileImpression)->File = Folder.File("ear_4711.stl");
  auto* shapes = Add<TOBoolShapesFeature>("Bool Shapes");
  Add<TOFeature>("Copy Difference Map");
  Nodes.push_back(new TPModelFeature(&Document));
  TFeatureTreeItem* item = Document.FeatureTree.Add(nullptr, "Model 29");
  item->SetData(Nodes.back());
  // A value other than 0, so that the check after the first visit shows the step has reset it.
  Nodes.back()->GetModel()->TransparencyLevel = 90;
  auto* place = new TOPlaceComponentsFeature(&Document);
  Document.FeatureTree.Add(nullptr, "Place Components")->SetData(place);
  auto* box = new THearingInstrumentFreeFloatingComponent();
  place->Components().Add(box);
  component_test::WriteBox(Folder.File("box.stl"), {0, 0, 0}, {1, 1, 1});
  box->SetVisualModel(Folder.File("box.stl"));
  place->RefreshDisplayModels();
  place->SetState(rsBuilt);
  auto* initial = new TOInitialPlacementFeature(&Document);
  Document.FeatureTree.Add(nullptr, "Initial Placement")->SetData(initial);
  initial->DisplayModels.push_back(std::make_unique<TSysModel>());
  Skin->BindTreeItems();
  // The product turns first and moves second. The turn has sine 1 and cosine 0, which takes X to Y
  // and Y to -X, and the origin ends at (1, 2, 3). The cut point, normal (-1, 0, 0) and right (0,
  // 1, 0) checked below follow from this.
  Skin->FPlacementMatrix = MatrixMultiply4x4f(TranslationMatrix4x4f(1, 2, 3), RotationMatrixZ4x4f(1, 0));

  struct TCase {
    bool CommandLine;
    const char* Tag;
    const char* Expected;
  };
  // A tag of "xxxx" is replaced, by the file name's characters or, in command line mode, by the
  // batch label. Another tag, such as "ABCD", is kept as it is.
  for (const TCase& c : {TCase{false, "xxxx", "711"}, TCase{false, "ABCD", "ABCD"}, TCase{true, "xxxx", "B7"}}) {
    SCOPED_TRACE(c.Expected);
    Skin->FCommandLineMode = c.CommandLine;
    shapes->SetShellTag(c.Tag);
    Skin->FCurrentStep = 15;
    Skin->FDifferenceMapPending = false;
    // With the shapes already built, entering the step must not rebuild them, so the log has two
    // lines and not three.
    shapes->SetState(rsBuilt);
    Log.clear();

    Skin->GoToProcessStep(16);

    EXPECT_EQ(Log, (TStepLog{"rebuild Copy Difference Map", "edit Bool Shapes"}));
    EXPECT_EQ(shapes->GetShellTag(), c.Expected);
  }
  // On a first visit the shell the difference map copies is built first.
  Skin->FCurrentStep = 15;
  shapes->SetState(rsNeedsRebuild);
  Log.clear();
  Skin->GoToProcessStep(16);
  EXPECT_EQ(Log, (TStepLog{"rebuild Bool Shapes", "rebuild Copy Difference Map", "edit Bool Shapes"}));
  EXPECT_TRUE(Skin->FDifferenceMapPending);
  EXPECT_EQ(Nodes.back()->GetModel()->TransparencyLevel, 0);
  EXPECT_EQ(Host.ProgressShows.back(), "Finalizing...|Preparing data|5");
  EXPECT_FALSE(Host.ProgressVisible);
  const TwyCustomBoolShapesXMLComponentA& component = shapes->GetComponent();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(component.PlaneCutPoint[i], (TVector3f{1, 2, 3})[i], 1e-6);
    EXPECT_NEAR(component.PlaneCutNormal[i], (TVector3f{-1, 0, 0})[i], 1e-6);
    EXPECT_NEAR(component.PlaneCutRight[i], (TVector3f{0, 1, 0})[i], 1e-6);
  }
  // rfind from position 0 equals 0 when the text starts with "fp/E1"; what follows the prefix is
  // left open.
  EXPECT_EQ(shapes->GetFacePlateDir().rfind("fp/E1", 0), 0u);
  // The initial placement's display model started empty, so equal and non-zero counts show that
  // the placed component's geometry was carried over.
  EXPECT_EQ(initial->DisplayModels[0]->Facets.Count, place->DisplayModel(0)->Facets.Count);
  EXPECT_GT(initial->DisplayModels[0]->Facets.Count, 0);

  // A placement that must be built again is corrected first.
  place->SetState(rsNeedsRebuild);
  Skin->FCurrentStep = 15;
  Log.clear();
  Skin->GoToProcessStep(16);
  // The step ends with the warning and the editor stays closed.
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "edit Bool Shapes"), 0);
  EXPECT_EQ(Messages.LastText(), "TCavityWarningElectronicsSplineForm");

  // Built on the way, the shapes are rebuilt before the difference map.
  Log.clear();
  // BuildStep does the step's work without opening the editor, so there is no "edit" line here,
  // unlike with GoToProcessStep.
  Skin->BuildStep(16);
  EXPECT_EQ(Log, (TStepLog{"rebuild Bool Shapes", "rebuild Copy Difference Map"}));
}

TEST_F(ModellingShellSteps, TheElectronicsTakeTheirMandrelOnlyWhenTheyHaveOne) {
  auto* place = new TOPlaceComponentsFeature(&Document);
  Document.FeatureTree.Add(nullptr, "Place Components")->SetData(place);
  auto* main = new THearingInstrumentMainElectronicsComponent();
  place->Components().Add(main);
  component_test::WriteBox(Folder.File("main.stl"), {0, 0, 0}, {2, 2, 2});
  component_test::WriteBox(Folder.File("mandrel.stl"), {0, 0, 0}, {2, 6, 2});
  main->SetVisualModel(Folder.File("main.stl"));
  main->SetVisualModelWithMandrel(Folder.File("mandrel.stl"));
  place->RefreshDisplayModels();
  Skin->BindTreeItems();
  // Measures the first display model along Y. The plain box is 2 high and the one with the mandrel
  // 6, so the height tells which file is shown.
  auto height = [&] {
    float lo = 1e9f, hi = -1e9f;
    for (TSysVertex* v : place->DisplayModel(0)->Vertices) {
      lo = std::min(lo, v->Position()[1]);
      hi = std::max(hi, v->Position()[1]);
    }
    return hi - lo;
  };
  ASSERT_FLOAT_EQ(height(), 2);

  // The component's own setting wins: asked for the mandrel, electronics that do not use one stay
  // in their plain mode.
  main->UseMandrel = false;
  Skin->SetElectronicsMandrel(true);
  EXPECT_FALSE(main->GetMandrelMode());

  main->UseMandrel = true;
  Skin->SetElectronicsMandrel(true);
  EXPECT_TRUE(main->GetMandrelMode());
  EXPECT_FLOAT_EQ(height(), 6);
  Skin->SetElectronicsMandrel(false);
  EXPECT_FALSE(main->GetMandrelMode());
  EXPECT_FLOAT_EQ(height(), 2);

  // The step buttons put them in place: with the mandrel for the
  // placement, without it for the vent.
  place->SetState(rsBuilt);
  Add<TOFeature>("Copy Outer Shell");
  Skin->BindTreeItems();
  // The mandrel is off before the first click and on after it, so each button has to change the
  // mode to pass.
  for (const auto& [button, mandrel] : {std::pair{Skin->FBtnFinalPosition, true}, std::pair{Skin->FBtnVent, false}}) {
    Skin->FCurrentStep = 13;
    Skin->ProcessButtonClick(*button);
    EXPECT_EQ(main->GetMandrelMode(), mandrel) << button->Name();
  }
}

// A fillet whose rebuild only turns its placement points into its plane.
class TPlaneOnlyFillet : public TOFilletFeature {
 public:
  using TOFilletFeature::TOFilletFeature;
  // The base class's rebuild is not called, so the state has to be set here.
  void Rebuild() override {
    UpdatePlaneFromControlPoints();
    SetState(rsBuilt);
  }
};

// A canal (a cylinder of radius 3 along Z) as "Model 65" and as the
// fillet's input, the transducer's axis along Z.
TEST_F(ModellingShellSteps, TheFilletTurnsSquareToTheTransducerOnlyForSmallAngles) {
  THearingInstrumentMaterialsFile materials;
  auto fitting = std::make_unique<TTipFitting>();
  fitting->ID = "A";
  fitting->Active = true;
  fitting->AlignToTransducer = ot_Yes;
  fitting->FittingData = std::make_unique<TftNormalData>();
  materials.GetTipFittings()->Add(std::move(fitting));

  TSysModel canal;
  sectionfix::MakeCylinder(canal, 3, 20, 21, 48, false);
  auto* node = new TPModelFeature(&Document);
  Document.FeatureTree.Add(nullptr, "Model 65")->SetData(node);
  node->GetModel()->Assign(canal);
  auto* fillet = new TPlaneOnlyFillet(&Document);
  TFeatureTreeItem* item = Document.FeatureTree.Add(nullptr, "fillet Tip");
  item->SetData(fillet);
  fillet->SetTreeItem(item);
  fillet->SetInputModel(&canal);
  fillet->TipFittings = &materials;
  auto* place = new TOPlaceComponentsFeature(&Document);
  Document.FeatureTree.Add(nullptr, "Place Components")->SetData(place);
  auto* transducer = new THearingInstrumentTransducerComponent();
  place->Components().Add(transducer);
  // The transducer's Y axis turned onto Z.
  transducer->SetMatrix(RotationMatrixX4x4f(1, 0));
  // Binds "Model 65", the fillet and the placement, which were added to the tree after SetUp.
  Skin->BindTreeItems();

  struct TCase {
    const char* Fitting;
    double Degrees;
    bool Acts;
  };
  // At 10 degrees the fillet turns; at 1 and at 20 it does not, so there is a lower and an upper
  // limit. The last row repeats 10 degrees with another fitting ID and is refused.
  for (const TCase& c : {TCase{"A", 10, true}, TCase{"A", 1, false}, TCase{"A", 20, false}, TCase{"", 10, false}}) {
    SCOPED_TRACE(c.Degrees);
    fillet->SetTipFitting_ID(c.Fitting);
    // The old normal leans from Z towards X by the given angle; for 10 degrees it is about (0.174,
    // 0, 0.985).
    const float s = float(std::sin(c.Degrees * std::numbers::pi / 180)),
                co = float(std::cos(c.Degrees * std::numbers::pi / 180));
    fillet->PlanePoint = {0.5f, 0, 12};
    fillet->PlaneNormal = {s, 0, co};
    // Set again for each row, because a row that acts turns it off.
    fillet->UseCenterLine = true;

    EXPECT_EQ(Skin->AlignFilletToTransducer(), c.Acts);

    if (!c.Acts) {
      // When it refuses, the fillet must be left as it was, its plane and centre line setting
      // included.
      EXPECT_FLOAT_EQ(fillet->PlaneNormal[0], s);
      EXPECT_TRUE(fillet->UseCenterLine);
      continue;
    }
    // Rebuilt from the three new points: square to the axis, through the
    // canal's middle where the old plane met its wall.
    EXPECT_FALSE(fillet->UseCenterLine);
    EXPECT_FALSE(fillet->LegacyControlPoints);
    // The sign is dropped because the new normal may point either way along the axis; 0.9999
    // allows a tilt of about 0.8 degrees.
    EXPECT_GT(std::fabs(VectorNormalize3f(fillet->PlaneNormal)[2]), 0.9999f);
    EXPECT_NEAR(fillet->PlanePoint[0], 0, 0.05);
    EXPECT_NEAR(fillet->PlanePoint[1], 0, 0.05);
    // The old plane, through (0.5, 0, 12), meets the wall at x = 3 at z = 12 - 0.176 * 2.5 = 11.56
    // and at x = -3 at z = 12 + 0.176 * 3.5 = 12.62. The middle is on the axis at about 12.09,
    // inside these bounds.
    EXPECT_GT(fillet->PlanePoint[2], 11);
    EXPECT_LT(fillet->PlanePoint[2], 13);
  }
}

}  // namespace
