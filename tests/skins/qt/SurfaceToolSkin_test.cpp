// The surface tool skin over a template tree whose operations record their
// rebuilds: the missing items are added under their names, the surface
// chain runs in order with its progress ranges, a second Surface rebuilds
// nothing once the final model is built, Save runs the steps before it
// first, and the language keys carry the hints.

#include "skins/qt/SurfaceToolSkinUnit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/OFeatureUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/skins/SkinTestSupport.h"

namespace {

// Every rebuild in order, with the progress range the item had then.
std::vector<std::string>& Rebuilt() {
  // The operations are made by registered factories that receive only the document, so there is no
  // way to hand them a list of the test's own. They share this one, and SetUp empties it for each
  // test.
  static std::vector<std::string> rebuilt;
  return rebuilt;
}

// It stands in for the real operations, so a test can see which items the skin rebuilds, and in
// what order, without doing any mesh work.
class TRecordingOperation : public TOFeature {
 public:
  using TOFeature::TOFeature;
  void Rebuild() override {
    // The entry is made before the base class runs, so it holds the range the skin had set at the
    // call, for example "Delete 0-5".
    Rebuilt().push_back(GetTreeItem()->GetText() + " " + std::to_string(GetProgressMin()) + "-" +
                        std::to_string(GetProgressMax()));
    TOFeature::Rebuild();
  }
};

// A kind missing here would not be recorded, and the expected chain would come out short. Each
// kind stands once even if the tree uses it twice, as it does afOCleanup.
const TAssyFeature kRecordedKinds[] = {afOTransform, afOReduce,   afODelete,          afOTriangulate,
                                       afOCleanup,   afOSmooth,   afOExtendHoles,     afOSplineClose,
                                       afORefine,    afODecimate, afOSimpleOperation, afOSurfaceToolSquareSelection};

class SurfaceToolSkinTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    for (TAssyFeature kind : kRecordedKinds)
      RegisterFeatureClass(FeatureClassName(kind), [](TAssyForm* d) -> std::unique_ptr<TObject> {
        return std::make_unique<TRecordingOperation>(d);
      });
    TDocumentFormTest::SetUp();
    // Emptied after the base set-up, so that a test starts from an empty record whatever ran
    // before it.
    Rebuilt().clear();
  }
  void TearDown() override {
    // The document and its recording operations go first, while their classes are still
    // registered. The registrations would outlast this test, so they are then taken back for the
    // ones that follow.
    job.reset();
    for (TAssyFeature kind : kRecordedKinds) UnregisterFeatureClass(FeatureClassName(kind));
    TDocumentFormTest::TearDown();
  }
  // The template tree without "Select Square" and "Normals on outside".
  TSurfaceToolSkin& MakeSkin() {
    // The result refers to a skin that the document owns, so it is valid until TearDown or until
    // another call replaces the document.
    job = std::make_unique<TAssyForm>();
    host.Active = job.get();
    job->InitFeatureTree();
    TFeatureTreeItem* input =
        GetFeatureInterface(job->AddFeature(afSFile, nullptr, "Input Model", false, false))->GetTreeItem();
    const std::pair<TAssyFeature, const char*> items[] = {{afOTransform, "Transform Input Model"},
                                                          {afPModel, "Model Original"},
                                                          {afOReduce, "Reduce"},
                                                          {afPModel, "Model Reduced"},
                                                          {afODelete, "Delete"},
                                                          {afOTriangulate, "Triangulate"},
                                                          {afOCleanup, "Cleanup Mesh 1"},
                                                          {afOSmooth, "Smooth"},
                                                          {afOExtendHoles, "Extend Holes"},
                                                          {afOCleanup, "Cleanup Mesh 2"},
                                                          {afOSplineClose, "Spline Close"},
                                                          {afORefine, "Refine"},
                                                          {afODecimate, "Decimate"},
                                                          {afPModel, "Model Final"}};
    // The first item becomes a child of the input, and each later one is inserted behind the one
    // before it. All of them are thus siblings in the input's branch, in the order of the table.
    bool first = true;
    TFeatureTreeItem* after = input;
    for (const auto& [kind, text] : items) {
      IFeatureInterface* f =
          GetFeatureInterface(first ? job->AddFeature(kind, input, text, /*asChild=*/true, false)
                                    : job->InsertFeature(kind, after, text, false, /*insertBefore=*/false, false));
      // The function returns a reference, so it cannot use ASSERT_. A failed item is reported and
      // skipped, and the next one goes behind the last that was made.
      EXPECT_NE(f, nullptr) << text;
      if (!f) continue;
      // The skin and the tests look items up by their text, so the exact name is set here.
      f->GetTreeItem()->SetText(text);
      after = f->GetTreeItem();
      first = false;
    }
    auto owned = std::make_unique<TSurfaceToolSkin>();
    TSurfaceToolSkin* skin = owned.get();
    skin->SetHost(&host);
    job->SetSkin(std::move(owned));
    // This adds the two items the table leaves out. It comes before any click, since the steps
    // look for them by name.
    skin->AddMissingItems();
    skin->CreateToolbars();
    skin->EnableButtons(0);
    return *skin;
  }
  // The handler is called directly, so the button's enabled state does not matter; the save test
  // relies on this to click a disabled button. A step that opens a form gets it accepted at once,
  // as if the user had confirmed it.
  void Click(TSurfaceToolSkin& skin, const char* name) {
    skin.ProcessButtonClick(*skin.GetProcessToolbar()->FindButton(name));
    if (IFeatureEditor* editor = job->GetActiveFeatureForm()) editor->AcceptForm();
  }

  TSkinFormsQt forms;
  TRecordingSkinHost host{&forms};
  std::unique_ptr<TAssyForm> job;
};

TEST_F(SurfaceToolSkinTest, MissingItemsAreAddedUnderTheirNames) {
  TSurfaceToolSkin& skin = MakeSkin();
  TFeatureTreeItem* square = skin.Item("Select Square");
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(TAssyForm::KindOf(square), afOSurfaceToolSquareSelection);
  EXPECT_EQ(square->GetPrevSibling(), skin.Item("Model Reduced"));
  TFeatureTreeItem* normals = skin.Item("Normals on outside");
  ASSERT_NE(normals, nullptr);
  EXPECT_EQ(TAssyForm::KindOf(normals), afOSimpleOperation);
  ASSERT_NE(normals->GetPrevSibling(), nullptr);
  // Two items were added here, not one: a model item behind "Decimate" and then "Normals on
  // outside". The pointer is checked above because this line and the next walk back through it.
  EXPECT_EQ(normals->GetPrevSibling()->GetText(), "Model 41");
  EXPECT_EQ(normals->GetPrevSibling()->GetPrevSibling(), skin.Item("Decimate"));
}

TEST_F(SurfaceToolSkinTest, SaveRunsTheStepsBeforeItAndASecondSurfaceRebuildsNothing) {
  TSurfaceToolSkin& skin = MakeSkin();
  TSkinToolbar& bar = *skin.GetProcessToolbar();
  EXPECT_TRUE(bar.FindButton("btnOpen")->GetEnabled());
  EXPECT_FALSE(bar.FindButton("btnSave")->GetEnabled());
  Click(skin, "btnSave");
  // Reduce and Select Square each fill a progress bar of their own. From Delete on the items share
  // one, each beginning where the last ended: 0-5, 5-20, 20-25 and so on up to 100. "Transform
  // Input Model" is of a recorded kind too, so its absence shows that Save does not rebuild it.
  const std::vector<std::string> chain = {"Reduce 0-100",       "Select Square 0-100",  "Delete 0-5",
                                          "Triangulate 5-20",   "Cleanup Mesh 1 20-25", "Smooth 25-35",
                                          "Extend Holes 35-45", "Cleanup Mesh 2 45-50", "Spline Close 50-80",
                                          "Refine 80-90",       "Decimate 90-100",      "Normals on outside 100-100"};
  EXPECT_EQ(Rebuilt(), chain);
  EXPECT_EQ(skin.CurrentStep(), 4);
  EXPECT_EQ(host.Dialogs["SaveDialogModel"].Filter, "STL file (*.stl)|*.stl");
  // With the final model built, Surface builds nothing again.
  GetFeatureInterface(skin.Item("Model Final")->GetData())->SetState(rsBuilt);
  // The record still holds the first run, so it is emptied to leave only what the next click
  // rebuilds.
  Rebuilt().clear();
  Click(skin, "btnFinal");
  EXPECT_TRUE(Rebuilt().empty());
}

TEST_F(SurfaceToolSkinTest, TheLoadedInputFoldsOnlyWhenTheSurfaceLiesOutsideItsBranch) {
  TSurfaceToolSkin& skin = MakeSkin();
  TFeatureTreeItem* input = job->FindItemOfKind(afSFile);
  ASSERT_NE(input, nullptr);
  input->SetText("Input Model");
  // A folded branch hides its models: folded, the cloud and the surface
  // below the input would not be drawn.
  input->SetExpanded(false);
  // At this point "Model Final" is still a child of the input, so loading has to open the branch
  // that was folded above.
  skin.InputModelLoaded();
  EXPECT_TRUE(input->GetExpanded());
  // Inserted behind the input rather than below it, the new item becomes its sibling. Two items
  // now bear the name, and the assertion below makes sure that the lookup finds the outer one
  // before the test goes on.
  IFeatureInterface* outside =
      GetFeatureInterface(job->InsertFeature(afPModel, input, "Model Final", false, /*insertBefore=*/false, false));
  ASSERT_NE(outside, nullptr);
  outside->GetTreeItem()->SetText("Model Final");
  ASSERT_NE(skin.Item("Model Final")->GetParent(), input) << "the surface now lies outside the input's branch";
  // The branch is open from the first call, so if it is folded afterwards, this call did it.
  skin.InputModelLoaded();
  EXPECT_FALSE(input->GetExpanded());
}

TEST_F(SurfaceToolSkinTest, TheHintsAndTextsAreLanguageKeys) {
  TSurfaceToolSkin& skin = MakeSkin();
  EXPECT_EQ(skin.GetProcessToolbar()->FindButton("btnSelect")->GetHint(), "Remove Selection");
  skin.UpdateLanguage();
  EXPECT_EQ(host.Hints["btnSkinNew"], "New");
  // The toolbar can still be asked for its buttons afterwards. What changes is the state: the step
  // is 0 and btnOpen, which MakeSkin had enabled, is off.
  skin.DestroyToolbars();
  EXPECT_EQ(skin.CurrentStep(), 0);
  EXPECT_FALSE(skin.GetProcessToolbar()->FindButton("btnOpen")->GetEnabled());
}

}  // namespace
