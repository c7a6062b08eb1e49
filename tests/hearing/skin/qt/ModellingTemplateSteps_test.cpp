// The process steps on the shipped template with the real features: an
// ear-impression-like body loaded, the plane cut set by rays, the steps
// built in order up to the intersection cut, and on to the shell once a cut
// line is drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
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
#include "skins/qt/SkinFormsQt.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "tests/hearing/skin/qt/ModellingTemplateFixtures.h"

namespace modelling_template_steps {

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

    ASSERT_NO_FATAL_FAILURE(templatefix::PrepareSteps(doc, *skin, dir));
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
  TSysModel empty;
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

// With a cut line drawn in the intersection cut's editor, the shell's step
// builds the cut, the top, the loft and the faceplate cut on the real
// features and opens the shell's editor.
TEST_F(ModellingTemplateSteps, TheShellStepIsReachedOnceTheCutLineIsDrawn) {
  skin->GoToProcessStep(9);
  ASSERT_NO_FATAL_FAILURE(templatefix::DrawCutLine(*skin));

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
