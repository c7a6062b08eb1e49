// The process steps on the shipped template with the real features: an
// ear-impression-like body loaded, the plane cut set by rays, the steps
// built in order up to the intersection cut, and on to the shell once a cut
// line is drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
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
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "skins/SkinTestSupport.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tests/hearing/skin/qt/ModellingRunFixtures.h"
#include "tests/hearing/skin/qt/ModellingTemplateFixtures.h"
#include "tools/OShellFeatureUnit.h"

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

    TSysModel impression;
    modellingrun::MakeImpression(impression);
    impression.SaveToSTLFile(dir.File("ear.stl"), nullptr);
    file = dynamic_cast<TSFileFeatureForm*>(skin->NamedItem("File Impression")->GetData());
    ASSERT_NE(file, nullptr);
    file->SetFileName(dir.File("ear.stl"));
    file->BtnOKClick();
    ASSERT_EQ(Model("Model 1").Facets.Count, impression.Facets.Count) << messages.LastText();

    ASSERT_NO_FATAL_FAILURE(modellingrun::PrepareOrder(*skin, doc, dir));

    cut = modellingrun::SetPlaneCutPoints(*skin, Model("Model 1"));
    ASSERT_NE(cut, nullptr);
  }
  void TearDown() override { GlobalMordanaProperty().AutoRebuild = autoRebuild; }

  // Open3D's distances from Count points on the outer surface of Shell to
  // its inner surface, the two told apart by the shell step's output Wall;
  // empty without Debian's python3-open3d.
  std::vector<double> WallThickness(TSysModel& shell, TSysModel& wall, int count) {
    std::vector<double> out;
    if (!meshopsfix::HaveOpen3d()) return std::vector<double>(count, 1e9);
    meshopsfix::WriteObj(shell, dir.File("shell.obj"));
    meshopsfix::WriteObj(wall, dir.File("wall.obj"));
    std::istringstream text(testsupport::RunCommand(
        "/usr/bin/python3 '" + testsupport::SourcePath("tests/hearing/skin/shell_wall_check.py") + "' '" +
        dir.File("shell.obj") + "' '" + dir.File("wall.obj") + "' " + std::to_string(count)));
    for (double d; text >> d;) out.push_back(d);
    return out;
  }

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
  ASSERT_NO_FATAL_FAILURE(modellingrun::DrawCutLine(*skin));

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

// On to the finished shell: every step from the cut line to the final one
// builds on the real features, and the shell that is saved is closed, keeps
// its wall and leaves room for the components.
TEST_F(ModellingTemplateSteps, TheFinalStepFinishesAClosedShellAroundTheComponents) {
  skin->GoToProcessStep(9);
  ASSERT_NO_FATAL_FAILURE(modellingrun::DrawCutLine(*skin));
  skin->GoToProcessStep(16);
  EXPECT_EQ(skin->FCurrentStep, 16);
  EXPECT_EQ(skin->FStopStep, 0);
  const std::pair<const char*, const char*> steps[] = {
      {"Shell Feature", "model 33"},    {"Cavity Faceplate", "Model 65"},
      {"Cavity Lock", "model 83"},      {"Vent Feature", "model 21"},
      {"Substract Vent", "model 52"},   {"transducer Exit", "Model Extract Channel"},
      {"Place Components", "model 48"}, {"Copy Difference Map", "model 13"}};
  for (const auto& [feature, node] : steps) {
    SCOPED_TRACE(feature);
    EXPECT_EQ(State(feature), rsBuilt);
    EXPECT_GT(Model(node).Facets.Count, 0) << node;
  }
  // No vent was ordered: the channel taken out of the shell is empty, so the
  // wall is whole.
  EXPECT_EQ(Model("Inner Vent").Facets.Count, 0);
  EXPECT_EQ(Model("model 52").Facets.Count, Model("model 21").Facets.Count);

  TSysModel& shell = Model("Model 29");
  ASSERT_GT(shell.Facets.Count, 0);
  meshopsfix::ExpectAdmeshClosed(shell);
  if (meshopsfix::HaveOpen3d()) {
    const meshopsfix::TOpen3dVerdict verdict = meshopsfix::Open3dVerdict(shell);
    EXPECT_EQ(verdict.EdgeManifold, 1);
    EXPECT_EQ(verdict.VertexManifold, 1);
  }

  // The wall at 200 points of the outer surface, against the thickness the
  // shell step was given: within a tenth of it everywhere.
  auto* wall = dynamic_cast<TOShellFeature*>(Item("Shell Feature")->GetData());
  ASSERT_NE(wall, nullptr);
  const std::vector<double> thickness = WallThickness(shell, Model("model 33"), 200);
  ASSERT_EQ(thickness.size(), 200u);
  const double wanted = wall->GetGlobalThickness();
  if (meshopsfix::HaveOpen3d()) {
    int outside = 0;
    for (double d : thickness) outside += std::abs(d - wanted) > 0.1 * wanted;
    EXPECT_EQ(outside, 0) << "of 200 points";
  }

  // The placed components, as the final placement put them, touch no facet
  // of the shell (CGAL's exact triangle test).
  auto* place = dynamic_cast<TOPlaceComponentsFeature*>(Item("Place Components")->GetData());
  ASSERT_NE(place, nullptr);
  const std::string tool = testsupport::ToolPath("cgal_soups_meet");
  holefix::WriteOff(shell, dir.File("shell.off"));
  int checked = 0;
  for (int32_t i = 0; i < place->Components().Count(); ++i) {
    TdovComponent* component = place->Components().GetComponent(i);
    TSysModel* visual = component->GetVisualSysModel();
    if (!visual || visual->Facets.Count == 0) continue;
    TSysModel placed;
    placed.Assign(*visual);
    placed.TransformBy(component->GetMatrix(), true);
    const std::string off = dir.File("component" + std::to_string(i) + ".off");
    holefix::WriteOff(placed, off);
    ++checked;
    if (!tool.empty()) {
      EXPECT_EQ(testsupport::RunCommand(tool + " '" + dir.File("shell.off") + "' '" + off + "'"), "0\n")
          << "component " << i;
    }
  }
  EXPECT_EQ(checked, 2);
}

}  // namespace modelling_template_steps
