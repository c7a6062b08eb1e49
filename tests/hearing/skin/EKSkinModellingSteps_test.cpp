// The hearing-shell skin's process steps: a request builds the steps before
// it in order under the progress window and opens the requested step's
// editor; a step that fails sends the user back to the step to correct.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/OFeatureUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "hearing/skin/ModellingStepRecorders.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "skins/SkinTestSupport.h"
#include "support/TempDir.h"

namespace {

using modellingsteps::TStepLog;
using modellingsteps::TStepRecordingFeature;
using modellingsteps::TStepsImpressionForm;

// The impression and the features of steps 2 to 6, bound to the skin, with
// the toolbars made and the message sink recording.
class ModellingSteps : public ::testing::Test {
 protected:
  // The order matters: the skin goes into the document first, then the tree is filled, and only
  // then are the items bound, so that the skin finds a feature behind each name.
  void SetUp() override {
    auto skin = std::make_unique<TekSkinModelling>();
    // The raw pointer is taken before the move, since the document owns the skin afterwards.
    Skin = skin.get();
    Document.SetSkin(std::move(skin));
    Skin->SetHost(&Host);
    Host.Active = &Document;

    // The STL holds no facets. It only has to exist on disk for the steps after the impression to
    // be allowed.
    std::ofstream(Folder.File("ear.stl")) << "solid ear\nendsolid ear\n";
    auto impression = std::make_unique<TStepsImpressionForm>();
    impression->File = Folder.File("ear.stl");
    Impression = impression.get();
    Document.FeatureTree.Add(nullptr, "File Impression")->SetData(impression.release());

    PlaneCut = Add<TOPlaneCutAndOffsetFeature>("Plane Cut and Offset");
    Sphere.reset(new TSysModel);
    meshfix::MakeSphere(*Sphere, 2);
    // Three control points on the axes, each with a direction from its origin back towards the
    // centre, such as (0,0,5) with (0,0,-5). With only two of them, step 3 answers with a warning
    // instead of opening.
    for (const TVector3f& origin : {TVector3f{0, 0, 5}, TVector3f{5, 0, 0}, TVector3f{0, 5, 0}})
      ASSERT_NE(PlaneCut->AddBall(*Sphere, origin, {-origin[0], -origin[1], -origin[2]}), nullptr);
    RemoveArtefacts = Add<TOFeature>("Remove Artefacts");
    Fillet = Add<TOFeature>("fillet Tip");
    StepVent = Add<TOFeature>("Step Vent 1");
    AddRemove1 = Add<TOAddRemoveMaterialFeature>("Add/Remove Material 1");
    Vent = Add<TOVentFeature>("Vent Feature");
    NoOperation2 = Add<TOFeature>("No Operation Temp 2");
    SubtractVent = Add<TOFeature>("Substract Vent");
    TransducerExit = Add<TOTipFittingsFeature>("transducer Exit");
    CopyOuterShell = Add<TOFeature>("Copy Outer Shell");
    PlaceComponents = Add<TOFeature>("Place Components");
    Skin->BindTreeItems();
    Skin->CreateToolbars();
  }

  // Wraps a feature type in a recorder that writes its rebuilds and edits to the shared Log, and
  // hangs it in the tree under the given name. It starts as needing a rebuild, so a run has work
  // to do at each step. The fixture keeps a plain pointer and never deletes the feature.
  template <class TBase>
  TStepRecordingFeature<TBase>* Add(const std::string& name) {
    auto* feature = new TStepRecordingFeature<TBase>(&Document, name, Log);
    TFeatureTreeItem* item = Document.FeatureTree.Add(nullptr, name);
    item->SetData(feature);
    feature->SetTreeItem(item);
    feature->SetState(rsNeedsRebuild);
    return feature;
  }

  TTempDir Folder;
  TRecordingSkinHost Host;
  TRecordingMessageSink Messages;
  // Must stay below Messages: members are built in declaration order and destroyed in reverse, so
  // the sink is in place only while Messages exists.
  TScopedMessageSink Sink{Messages};
  TAssyForm Document;
  TekSkinModelling* Skin = nullptr;
  TStepsImpressionForm* Impression = nullptr;
  std::unique_ptr<TSysModel> Sphere;
  TStepLog Log;
  TStepRecordingFeature<TOPlaneCutAndOffsetFeature>* PlaneCut = nullptr;
  TStepRecordingFeature<TOFeature>* RemoveArtefacts = nullptr;
  TStepRecordingFeature<TOFeature>* Fillet = nullptr;
  TStepRecordingFeature<TOFeature>* StepVent = nullptr;
  TStepRecordingFeature<TOAddRemoveMaterialFeature>* AddRemove1 = nullptr;
  TStepRecordingFeature<TOVentFeature>* Vent = nullptr;
  TStepRecordingFeature<TOFeature>* NoOperation2 = nullptr;
  TStepRecordingFeature<TOFeature>* SubtractVent = nullptr;
  TStepRecordingFeature<TOTipFittingsFeature>* TransducerExit = nullptr;
  TStepRecordingFeature<TOFeature>* CopyOuterShell = nullptr;
  TStepRecordingFeature<TOFeature>* PlaceComponents = nullptr;
};

TEST_F(ModellingSteps, BuildsTheStepsBeforeTheRequestedOneInOrderThenOpensItsEditor) {
  Skin->GoToProcessStep(6);

  EXPECT_EQ(Log, (TStepLog{"rebuild Plane Cut and Offset", "rebuild Remove Artefacts", "rebuild fillet Tip",
                           "rebuild Step Vent 1", "edit Add/Remove Material 1"}));
  ASSERT_EQ(Host.ProgressShows.size(), 1u);
  EXPECT_EQ(Host.ProgressShows[0], "Building...||6");
  EXPECT_EQ(Host.ProgressSteps, 5);
  EXPECT_FALSE(Host.ProgressVisible);
  EXPECT_EQ(Skin->FCurrentStep, 6);
  // 0 means that no step asked for the run to stop.
  EXPECT_EQ(Skin->FStopStep, 0);
  EXPECT_EQ(PlaneCut->HearingAidSide, haSide_Left);
  EXPECT_EQ(Messages.Count(), 0u);

  // The next step needs no intermediate build and no progress window.
  Log.clear();
  // Going back to step 3 finds the plane cut already built, so the log holds the editor alone.
  Skin->GoToProcessStep(3);
  EXPECT_EQ(Log, (TStepLog{"edit Remove Artefacts"}));
  EXPECT_EQ(Host.ProgressShows.size(), 1u);
}

TEST_F(ModellingSteps, AFailedStepStopsTheRunAndOpensTheStepToCorrect) {
  struct TCase {
    const char* Failing;
    uint8_t Stop;
    const char* Warning;
  };
  const TCase cases[] = {
      {"Plane Cut and Offset", 2, "Failed to perform plane cut and offset!"},
      {"Remove Artefacts", 3, ""},
      {"fillet Tip", 4, ""},
      {"Step Vent 1", 5, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Failing);
    // A row leaves the features before its failing one built, and a built step is not rebuilt.
    // Without this reset the next row's log would lack entries.
    for (auto* f : std::vector<TObject*>{PlaneCut, RemoveArtefacts, Fillet, StepVent}) {
      GetFeatureInterface(f)->SetState(rsNeedsRebuild);
    }
    PlaneCut->Fail = std::string(c.Failing) == PlaneCut->Name;
    RemoveArtefacts->Fail = std::string(c.Failing) == RemoveArtefacts->Name;
    Fillet->Fail = std::string(c.Failing) == Fillet->Name;
    StepVent->Fail = std::string(c.Failing) == StepVent->Name;
    Skin->FCurrentStep = 0;
    Log.clear();
    Messages.Clear();

    Skin->GoToProcessStep(6);

    // Nothing after the failing step is built, the requested step's editor
    // stays shut and the failing step's opens.
    ASSERT_FALSE(Log.empty());
    // With "fillet Tip" failing, the log ends in "rebuild fillet Tip", "edit fillet Tip". The
    // search finds the first of these, so the distance to the end is 2. A later step being built,
    // or the editor of step 6 opening, would make it larger.
    EXPECT_EQ(Log.back(), std::string("edit ") + c.Failing);
    const auto failed = std::find(Log.begin(), Log.end(), std::string("rebuild ") + c.Failing);
    ASSERT_NE(failed, Log.end());
    EXPECT_EQ(Log.end() - failed, 2);
    EXPECT_EQ(Skin->FCurrentStep, c.Stop);
    EXPECT_FALSE(Host.ProgressVisible);
    if (*c.Warning) {
      ASSERT_EQ(Messages.Count(), 1u);
      // Searching backwards from position 0 can match only at the start, so this is a prefix test
      // and the message may go on after the expected text.
      EXPECT_EQ(Messages.LastText().rfind(c.Warning, 0), 0u) << Messages.LastText();
    } else {
      EXPECT_EQ(Messages.Count(), 0u);
    }
  }
}

TEST_F(ModellingSteps, RemoveArtefactsFailureDuringALongerRunLeavesTheLaterStepsUnbuilt) {
  RemoveArtefacts->Fail = true;
  Skin->GoToProcessStep(6);
  EXPECT_EQ(Log, (TStepLog{"rebuild Plane Cut and Offset", "rebuild Remove Artefacts", "edit Remove Artefacts"}));
  EXPECT_EQ(Skin->FCurrentStep, 3);
  EXPECT_EQ(GetFeatureInterface(Fillet)->GetState(), rsNeedsRebuild);
  EXPECT_EQ(GetFeatureInterface(StepVent)->GetState(), rsNeedsRebuild);
}

TEST_F(ModellingSteps, RemoveArtefactsWithTwoControlPointsWarnsAndOpensThePlaneCut) {
  // Removes the last of the three balls, which leaves two.
  PlaneCut->DeleteBall(2);
  Skin->FCurrentStep = 2;
  // The answer is queued before the request, because the warning form asks for it while the step
  // is still running.
  Messages.ScriptAnswer(mrOk);

  Skin->GoToProcessStep(3);

  ASSERT_EQ(Messages.Count(), 1u);
  // For a form, the sink records the class name as the text.
  EXPECT_EQ(Messages.LastText(), "TMissingPlaneCutWarningForm");
  EXPECT_EQ(Log, (TStepLog{"edit Plane Cut and Offset"}));
}

TEST_F(ModellingSteps, WithoutTheImpressionFileTheImpressionIsOpenedFirst) {
  Impression->File = Folder.File("missing.stl");
  Skin->GoToProcessStep(4);
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(Skin->FCurrentStep, 1);
  EXPECT_TRUE(Host.ProgressShows.empty());
}

TEST_F(ModellingSteps, TransducerExitAndFinalPlacementBuildFromTheVentOn) {
  // With the vent already built, the run to step 14 starts at the feature after it, and the vent
  // does not show up in the log.
  Vent->SetState(rsBuilt);
  Skin->FCurrentStep = 12;

  Skin->GoToProcessStep(14);

  EXPECT_EQ(Log, (TStepLog{"rebuild No Operation Temp 2", "rebuild Substract Vent", "rebuild transducer Exit",
                           "rebuild Copy Outer Shell", "edit Place Components"}));
  EXPECT_EQ(Skin->FCurrentStep, 14);
  EXPECT_FALSE(Host.ProgressVisible);
  EXPECT_EQ(Messages.Count(), 0u);

  // Back at the transducer exit, only what is not built yet is rebuilt.
  Log.clear();
  Skin->GoToProcessStep(13);
  // "No Operation Temp 2" is logged a second time, while "Substract Vent", built in the run above,
  // is not.
  EXPECT_EQ(Log, (TStepLog{"rebuild No Operation Temp 2", "edit transducer Exit"}));
}

TEST_F(ModellingSteps, AVentThatDoesNotCutSendsTheUserBackWithTheVentWarning) {
  // Without an order ear there is no vent to correct: back to the
  // intersection cut, whose entry is not part of this fixture.
  struct TCase {
    bool VentBuilt;
    bool SubtractFails;
  };
  // Two causes lead to the same warning and the same step 9: a vent that was never built, and a
  // built vent whose subtraction fails.
  for (const TCase& c : {TCase{false, false}, TCase{true, true}}) {
    SCOPED_TRACE(c.VentBuilt);
    Vent->SetState(c.VentBuilt ? rsBuilt : rsNeedsRebuild);
    SubtractVent->SetState(rsNeedsRebuild);
    SubtractVent->Fail = c.SubtractFails;
    Skin->FCurrentStep = 12;
    Log.clear();
    Messages.Clear();

    Skin->GoToProcessStep(13);

    ASSERT_EQ(Messages.Count(), 1u);
    EXPECT_EQ(Messages.LastText(), "TCavityWarningVentForm");
    // Counted instead of comparing the whole log, since the rebuilds tried before the failure may
    // differ between the two rows.
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "edit transducer Exit"), 0);
    EXPECT_EQ(Skin->FCurrentStep, 9);
  }

  // During a run the same failure stops before the final placement.
  Vent->SetState(rsBuilt);
  // The subtraction still fails here, because the last row of the loop left its Fail flag set.
  // Reordering the rows would change this part too.
  Skin->FCurrentStep = 12;
  Log.clear();
  Skin->GoToProcessStep(14);
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "rebuild Copy Outer Shell"), 0);
  EXPECT_EQ(Skin->FCurrentStep, 9);
}

}  // namespace
