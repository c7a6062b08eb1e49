// The process steps on the shipped template with the real features: an
// ear-impression-like body loaded, the plane cut set by rays, the steps
// built in order up to the intersection cut, and on to the shell once a cut
// line is drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/placement/voTemplatePlacementInformation.h"
#include "hearing/shell/qt/OSplineCutBFeatureFormUnit.h"
#include "hearing/skin/EKSkinModellingShippedFiles.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "skins/SkinTestSupport.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "tests/hearing/skin/qt/ModellingTemplateFixtures.h"

namespace modelling_template_steps {

// An ear impression about 20 x 28 mm: a canal that narrows and bends off a
// rounder concha along +Y, closed.
void MakeImpression(TSysModel& m) {
  meshfix::MakeSphere(m, 4);
  for (TSysVertex* v : m.Vertices) {
    const float t = (v->Y + 1) / 2;
    const float r = 9.0f * (1 - 0.55f * std::pow(t, 1.5f));
    const float x = r * v->X * (1 + 0.15f * std::cos(3 * 3.14159265f * t)) + 6.0f * t * t;
    v->SetPosition({x, 14.0f * v->Y, r * v->Z * 0.8f});
  }
  m.VerticesMoved();
}

class ModellingTemplateSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    templatefix::RegisterModellingTemplateForms();
    GlobalMordanaProperty().AutoRebuild = false;
    ASSERT_TRUE(std::filesystem::exists(templatefix::ModellingTemplateFile()));
    doc.SetSkin(std::make_unique<TekSkinModelling>());
    skin = dynamic_cast<TekSkinModelling*>(doc.GetSkin());
    doc.LoadTreeFile(templatefix::ModellingTemplateFile());
    ASSERT_GT(doc.FeatureTree.Count(), 1) << messages.LastText();
    skin->SetHost(&host);
    host.Active = &doc;
    skin->BindTreeItems();
    skin->CreateToolbars();

    TSysModel impression;
    MakeImpression(impression);
    impression.SaveToSTLFile(dir.File("ear.stl"), nullptr);
    file = dynamic_cast<TSFileFeatureForm*>(skin->NamedItem("File Impression")->GetData());
    ASSERT_NE(file, nullptr);
    file->SetFileName(dir.File("ear.stl"));
    file->BtnOKClick();
    ASSERT_EQ(Model("Model 1").Facets.Count, impression.Facets.Count) << messages.LastText();

    // The faceplate the cavities cut by, as the material selection loads it.
    ASSERT_FALSE(WriteModellingShippedFiles(dir.Path().string() + "/").empty());
    auto* faceplate = dynamic_cast<TSFileFeatureForm*>(Item("File Faceplate")->GetData());
    ASSERT_NE(faceplate, nullptr);
    faceplate->SetFileName(dir.File("Settings/Faceplates/FPS1/Top.stl"));
    faceplate->BtnOKClick();
    ASSERT_GT(Model("model 19").Facets.Count, 0) << messages.LastText();

    // A canal instrument's electronics and transducer, as the material
    // selection gives them, put by the template's "Canal" item.
    auto* place = dynamic_cast<TOPlaceComponentsFeature*>(Item("Place Components")->GetData());
    ASSERT_NE(place, nullptr);
    place->Components().Add(new THearingInstrumentMainElectronicsComponent);
    place->Components().Add(new THearingInstrumentTransducerComponent);
    skin->FTemplatePlacement = std::make_unique<TvoTemplatePlacementInformation>();
    skin->FTemplatePlacement->AddNamedItem("Canal");
    skin->FTemplatePlacement->First()->Electronics = IdentityMatrix4x4f;
    skin->FTemplatePlacement->First()->Extra = IdentityMatrix4x4f;
    skin->FTemplatePlacement->First()->Transducer = TranslationMatrix4x4f(0, 6, 0);
    skin->FPlaneCutValid = false;

    // Three points around the concha, a third of the way up, found by rays
    // towards the body's axis.
    cut = dynamic_cast<TOPlaneCutAndOffsetFeature*>(skin->NamedItem("Plane Cut and Offset")->GetData());
    ASSERT_NE(cut, nullptr);
    for (const auto& [origin, direction] :
         {std::pair{TVector3f{30, -5, 0}, TVector3f{-1, 0, 0}}, std::pair{TVector3f{-30, -5, 0}, TVector3f{1, 0, 0}},
          std::pair{TVector3f{0, -5, 30}, TVector3f{0, 0, -1}}})
      ASSERT_NE(cut->AddBall(Model("Model 1"), origin, direction), nullptr);
  }
  void TearDown() override { GlobalMordanaProperty().AutoRebuild = autoRebuild; }

  TFeatureTreeItem* Item(const std::string& text) const {
    for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i)
      if (doc.FeatureTree.GetItem(i)->GetText() == text) return doc.FeatureTree.GetItem(i);
    ADD_FAILURE() << "no item " << text;
    return nullptr;
  }
  TSysModel& Model(const std::string& node) {
    TFeatureTreeItem* item = Item(node);
    TSysModel* model = item ? doc.GetItemModel(item) : nullptr;
    return model ? *model : empty;
  }
  TRebuildState State(const std::string& name) {
    IFeatureInterface* feature = GetItemFeatureInterface(Item(name));
    EXPECT_NE(feature, nullptr) << name;
    return feature ? feature->GetState() : rsNeedsRebuild;
  }

  const bool autoRebuild = GlobalMordanaProperty().AutoRebuild;
  TTempDir dir;
  // The skin reaches its feature forms through the program's form access.
  TSkinFormsQt forms;
  TRecordingSkinHost host{&forms};
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  std::unique_ptr<TAssyForm> owned = (QtTestApp(), std::make_unique<TAssyForm>());
  TAssyForm& doc = *owned;
  TekSkinModelling* skin = nullptr;
  TSFileFeatureForm* file = nullptr;
  TSysModel empty;
  TOPlaneCutAndOffsetFeature* cut = nullptr;
};

TEST_F(ModellingTemplateSteps, TheIntersectionCutIsReachedThroughTheRealSteps) {
  skin->GoToProcessStep(9);
  for (const TMessageRequest& request : messages.Requests()) ADD_FAILURE() << "warning: " << request.Text;
  EXPECT_EQ(skin->FCurrentStep, 9);
  EXPECT_EQ(skin->FStopStep, 0);
  ASSERT_FALSE(host.ProgressShows.empty());
  EXPECT_EQ(host.ProgressShows[0], "Building...||9");
  EXPECT_TRUE(skin->FIntersectionCutOpened);

  // Each step's features built, and the model each writes not empty.
  const std::pair<const char*, const char*> steps[] = {
      {"Plane Cut and Offset", "Model 2"},   {"Remove Artefacts", "Model 3"},
      {"fillet Tip", "Step Vent 1 input"},   {"Step Vent 1", "model 9"},
      {"Add/Remove Material 1", "model 22"}, {"Copy Inner Shell", "Model Inner Shell"},
      {"Shell Inner Surface", "model 92"},   {"Copy Outer Shell", "model 93"},
      {"Initial Placement", "Model 58"},     {"Faceplate Transformation", "Model 20"},
      {"Add/Remove Material 2", "model 27"}, {"Copy Shell", "Model 8"},
      {"Close By Plane Cut", "Model 60"},    {"Keep Largest", "Model 51"}};
  for (const auto& [feature, node] : steps) {
    SCOPED_TRACE(feature);
    EXPECT_EQ(State(feature), rsBuilt);
    EXPECT_GT(Model(node).Facets.Count, 0) << node;
  }
  // The plane cut opens the ear; the preparation of the cut closes it again
  // under the electronics' plane, one body.
  EXPECT_LT(Model("Model 2").Facets.Count, Model("Model 1").Facets.Count);
  EXPECT_GT(Model("Model 60").Facets.Count, Model("Model 8").Facets.Count);
  for (const char* node : {"Model 1", "Model 60", "Model 51"}) {
    SCOPED_TRACE(node);
    meshopsfix::ExpectAdmeshClosed(Model(node));
  }
}

// The start hands the plane cut the program folder's canal and reference
// templates, which turn its offset into the registration onto them: the
// impression, coarser than the offset's facet budget, still gives the whole
// cut ear (it once gave one facet).
TEST_F(ModellingTemplateSteps, TheOffsetOntoTheProgramFoldersTemplatesKeepsTheEar) {
  struct TFolderGuard {
    std::string Kept = GlobalBaseProperty().ProgramFolder;
    ~TFolderGuard() { GlobalBaseProperty().ProgramFolder = Kept; }
  } folder;
  GlobalBaseProperty().ProgramFolder = GetApplicationDir() + "app/";
  skin->HandOrderToFeatures();
  ASSERT_TRUE(std::filesystem::exists(cut->ReferenceModel)) << cut->ReferenceModel;
  // The largest facet budget the workflow settings offer.
  cut->ReduceValue = 25000;
  skin->GoToProcessStep(3);
  for (const TMessageRequest& request : messages.Requests()) ADD_FAILURE() << "warning: " << request.Text;
  EXPECT_EQ(skin->FCurrentStep, 3);
  EXPECT_EQ(State("Plane Cut and Offset"), rsBuilt);
  EXPECT_GT(Model("Model 2").Facets.Count, Model("Model 1").Facets.Count / 4);
  EXPECT_FALSE(MatrixEquals4x4f(cut->GetTemplateTransform(), IdentityMatrix4x4f)) << "the ear was registered";
}

// Each ear step draws its own result, and the difference view, shown and
// hidden again, gives the ear back; hidden while it was not shown (as each
// step's views do) it once hid the ear with every other view.
TEST_F(ModellingTemplateSteps, EachEarStepDrawsItsResult) {
  const auto drawn = [this](const char* node) {
    const std::unique_ptr<TFeatureLinkList> shown = doc.GetFeatureList(/*onlyVisible=*/true, nullptr);
    return shown->IndexOf(Item(node)->GetData()) >= 0;
  };
  // The process buttons, as the user goes from step to step.
  const std::tuple<int, const char*, const char*> steps[] = {{2, "btnEKOffsetSurface", "Model 2"},
                                                             {3, "btnEKRemoveCracks", "Model 3"},
                                                             {4, "btnEKFillet", "Step Vent 1 input"}};
  for (const auto& [step, name, node] : steps) {
    SCOPED_TRACE(node);
    TSkinButton* button = skin->GetProcessToolbar()->FindButton(name);
    ASSERT_NE(button, nullptr);
    skin->ProcessButtonClick(*button);
    ASSERT_EQ(skin->FCurrentStep, step);
    EXPECT_TRUE(Item("File Impression")->GetExpanded());
    EXPECT_TRUE(drawn(node));
    EXPECT_GT(Model(node).Facets.Count, 0);
  }
  skin->ShowDifference();
  EXPECT_FALSE(drawn("Step Vent 1 input"));
  skin->ShowDifference();
  skin->HideDifference();
  EXPECT_TRUE(drawn("Step Vent 1 input")) << "the views before the difference come back";
  EXPECT_TRUE(skin->FBtnViewEar->GetDown());
}

// With a cut line drawn in the intersection cut's editor, the shell's step
// builds the cut, the top, the loft and the faceplate cut on the real
// features and opens the shell's editor.
TEST_F(ModellingTemplateSteps, TheShellStepIsReachedOnceTheCutLineIsDrawn) {
  skin->GoToProcessStep(9);
  auto* form = dynamic_cast<TOSplineCutBFeatureForm*>(skin->FSplineCutFull);
  ASSERT_NE(form, nullptr);
  TSysModel* input = form->GetInputModel();
  ASSERT_NE(input, nullptr);
  // Three balls round the canal, shot at it from outside, and the line
  // through them.
  form->Balls().IModel = nullptr;
  form->Balls().OModel = input;
  for (int k = 0; k < 3; ++k) {
    const double a = 2 * M_PI * (k + 0.2) / 3;
    const TVector3f from{float(2 + 20 * std::cos(a)), 2.0f, float(20 * std::sin(a))};
    form->Balls().MarkClosest(true, from, VectorScale3f(VectorNormalize3f({from.X - 2, 0, from.Z}), -1), ssaef_Facets);
  }
  form->Balls().OModel = nullptr;
  ASSERT_EQ(form->Balls().Count, 3);
  form->AddSplineSelectionThroughBalls();
  ASSERT_EQ(form->CutSelection().Count, 1);

  skin->GoToProcessStep(10);
  for (const TMessageRequest& request : messages.Requests()) ADD_FAILURE() << "warning: " << request.Text;
  EXPECT_EQ(skin->FCurrentStep, 10);
  const std::pair<const char*, const char*> steps[] = {
      {"Spline Cut Full", "model 30"}, {"Append Top", "model 31"}, {"Loft", "Model 11"}, {"Cut Faceplate", "model 12"}};
  for (const auto& [feature, node] : steps) {
    SCOPED_TRACE(feature);
    EXPECT_EQ(State(feature), rsBuilt);
    EXPECT_GT(Model(node).Facets.Count, 0) << node;
  }
  // The cut changed the ear, and the loft closes it into the milling model.
  EXPECT_NE(Model("model 30").Facets.Count, Model("Model 51").Facets.Count);
  meshopsfix::ExpectAdmeshClosed(Model("Model 11"));
}

}  // namespace modelling_template_steps
