// The four placement forms of the hearing-shell skin in its shipped
// template, the skin bound to the tree: each shows its own panel, a handle
// drag moves its part, a click on another part opens that part's form, and
// the placements saved with the tree, read back and rebuilt give the same
// parts.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "hearing/skin/qt/ModellingTemplateFixtures.h"
#include "meshops/OffsetFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "skins/SkinToolbarUnit.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/qt/ValueEdits.h"

namespace {

constexpr std::array<const char*, 4> kPlacementForms = {"Transform Electronics", "Transform Extra Electronics",
                                                        "Transform Tele Coil", "Transform Transducer"};

std::vector<TVector3f> VertexPositions(const TSysModel& model) {
  std::vector<TVector3f> p;
  for (const TSysVertex* v : model.Vertices) p.push_back(v->Position());
  return p;
}

class PlacementFormsInTheTemplate : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    templatefix::RegisterModellingTemplateForms();
    RegisterTransformForm();
    GlobalMordanaProperty().Edition = 1;
    GlobalMordanaProperty().UserLevel = 0;
    GlobalMordanaProperty().AutoRebuild = false;
    ASSERT_TRUE(std::filesystem::exists(templatefix::ModellingTemplateFile()))
        << templatefix::ModellingTemplateFile() << " is made by the build";
    // Each part a cube of its own, spaced along x, so that a ray picks one.
    for (size_t i = 0; i < kPlacementForms.size(); ++i) {
      TSysModel cube;
      const float x = 10.0f * static_cast<float>(i);
      offsetfix::MakeGridCube(cube, 2, 1.0f, [x](const TVector3f& p) { return VectorAdd3f(p, {x, 0, 0}); });
      cube.RecalcNormals(nullptr, true, true);
      cube.SaveToSTLFile(dir.File("part" + std::to_string(i) + ".stl"), nullptr);
    }
  }
  void TearDown() override { GlobalMordanaProperty() = saved; }

  // The template with the four placement forms added at its end, each on
  // its part, and the skin bound to it.
  std::unique_ptr<TAssyForm> TemplateWithPlacements() {
    auto doc = std::make_unique<TAssyForm>();
    doc->SetSkin(std::make_unique<TekSkinModelling>());
    doc->LoadTreeFile(templatefix::ModellingTemplateFile());
    EXPECT_GT(doc->FeatureTree.Count(), 1) << messages.LastText();
    for (size_t i = 0; i < kPlacementForms.size(); ++i) {
      auto* file = doc->AddFileFeatureForm(dir.File("part" + std::to_string(i) + ".stl"));
      // Built, so that the form does not wait for its input.
      doc->RebuildItem(GetFeatureInterface(file)->GetTreeItem());
      TFeatureTreeItem* model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
      auto* form =
          dynamic_cast<TOTransformFeatureForm*>(doc->InsertFeature(afOTransform, model, "NONE", false, false, true));
      EXPECT_NE(form, nullptr);
      if (!form) continue;
      form->GetTreeItem()->SetText(kPlacementForms[i]);
      // The shell models the panels link for their 2-D views come from the
      // template's earlier steps, which an empty template has not built.
      form->SetIgnoreRebuildState(true);
    }
    Skin(*doc).BindTreeItems();
    return doc;
  }
  static TekSkinModelling& Skin(TAssyForm& doc) { return *dynamic_cast<TekSkinModelling*>(doc.GetSkin()); }
  static TOTransformFeatureForm* Form(TAssyForm& doc, const char* name) {
    TFeatureTreeItem* item = Skin(doc).NamedItem(name);
    return item ? dynamic_cast<TOTransformFeatureForm*>(item->GetData()) : nullptr;
  }

  const TGlobalMordanaProperty saved = GlobalMordanaProperty();
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
};

TEST_F(PlacementFormsInTheTemplate, EachFormShowsItsPanelAndThePlacementsComeBackFromTheFile) {
  std::unique_ptr<TAssyForm> doc = TemplateWithPlacements();
  TekSkinModelling& skin = Skin(*doc);
  skin.CreateToolbars();
  std::array<TOTransformFeatureForm*, 4> forms{};
  for (size_t i = 0; i < forms.size(); ++i) {
    forms[i] = Form(*doc, kPlacementForms[i]);
    ASSERT_NE(forms[i], nullptr) << kPlacementForms[i] << " is not bound";
  }
  const std::array<QWidget*, 4> panels = {forms[0]->PanelEKSkin, forms[1]->PanelEKSkinExtraElectronics,
                                          forms[2]->PanelOstravaTeleCoil, forms[3]->PanelEKSkinTelphone};
  const std::array<const char*, 4> captions = {"Electronics Placement", "Extra Electronics Placement",
                                               "Tele Coil Placement", "Transducer Placement"};
  const std::array<const char*, 4> shots = {"template-electronics-panel.png", "template-extra-electronics-panel.png",
                                            "template-tele-coil-panel.png", "template-transducer-panel.png"};
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE(kPlacementForms[i]);
    doc->EditItem(forms[i]->GetTreeItem());
    ASSERT_TRUE(forms[i]->isVisible());
    EXPECT_EQ(forms[i]->ShownShellPanel(), panels[i]);
    EXPECT_FALSE(forms[i]->TC1->isVisible()) << "the panel instead of the full form";
    EXPECT_EQ(forms[i]->windowTitle().toStdString(), captions[i]);
    editfix::SaveShot(*forms[i], shots[i]);
    if (i == 1) {
      EXPECT_TRUE(forms[i]->EditShellThicknessExtraElectronics->isVisible());
      EXPECT_TRUE(forms[i]->findChild<QLabel*>(QStringLiteral("LabelShellThicknessUnit"))->isHidden());
    }
    // A drag of the y handle, seen down -z, moves the part by 2 along x.
    const TVector3f handle = forms[i]->CurrentShellHandles().At[shY];
    ASSERT_TRUE(forms[i]->ShellMouseDown({handle.X, handle.Y, 50}, {0, 0, -1}));
    ASSERT_EQ(forms[i]->ShellDrag().Handle, shY);
    EXPECT_TRUE(forms[i]->ShellMouseMove({handle.X + 2, handle.Y, 50}, {0, 0, -1}));
    forms[i]->ShellMouseUp();
    EXPECT_NEAR(forms[i]->CurrentMatrix()[0][3], 2, 1e-4);
    forms[i]->BtnOK->click();
    EXPECT_FALSE(forms[i]->isVisible());
  }

  // A click on the transducer's cube from the electronics form opens the
  // transducer's form and presses its button.
  doc->EditItem(forms[0]->GetTreeItem());
  ASSERT_TRUE(forms[0]->ShellMouseDown({32.2f, 0.3f, 50}, {0, 0, -1}));
  EXPECT_FALSE(forms[0]->isVisible());
  EXPECT_TRUE(forms[3]->isVisible());
  EXPECT_TRUE(skin.FBtnActiveTransducer->GetDown());
  forms[3]->BtnOK->click();

  std::array<std::vector<TVector3f>, 4> placed;
  for (size_t i = 0; i < forms.size(); ++i) {
    placed[i] = VertexPositions(*forms[i]->GetOutputModel());
    ASSERT_FALSE(placed[i].empty());
    EXPECT_NEAR(placed[i].front().X - forms[i]->GetInputModel()->Vertices.First->Position().X, 2, 1e-4)
        << kPlacementForms[i] << " keeps its drag";
  }
  const std::string file = dir.File("placed.qvm");
  ASSERT_TRUE(doc->SaveTreeFile(file));
  doc.reset();

  auto again = std::make_unique<TAssyForm>();
  again->SetSkin(std::make_unique<TekSkinModelling>());
  again->LoadTreeFile(file);
  Skin(*again).BindTreeItems();
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE(kPlacementForms[i]);
    TOTransformFeatureForm* form = Form(*again, kPlacementForms[i]);
    ASSERT_NE(form, nullptr);
    again->RebuildItem(form->GetTreeItem());
    const std::vector<TVector3f> rebuilt = VertexPositions(*form->GetOutputModel());
    ASSERT_EQ(rebuilt.size(), placed[i].size());
    for (size_t k = 0; k < rebuilt.size(); ++k) EXPECT_NEAR(VectorDistance3f(rebuilt[k], placed[i][k]), 0, 1e-5);
  }
}

}  // namespace

// The skin's simplified mode, which no step of its workflow switches on, as
// a form reads it: the transducer's panel then offers "Auto place", and the
// exit comes from the template's own "transducer Exit" fitting.
TEST_F(PlacementFormsInTheTemplate, AutoPlaceInTheSimplifiedModeTakesTheFittingsExit) {
  std::unique_ptr<TAssyForm> doc = TemplateWithPlacements();
  TekSkinModelling& skin = Skin(*doc);
  skin.CreateToolbars();
  TOTransformFeatureForm* transducer = Form(*doc, "Transform Transducer");
  ASSERT_NE(transducer, nullptr);

  doc->EditItem(transducer->GetTreeItem());
  EXPECT_FALSE(skin.GetSimplifiedMode());
  EXPECT_FALSE(transducer->BtnEKSkinTelphoneAutoPlace->isVisible()) << "the skin's own mode has no Auto place";
  EXPECT_TRUE(transducer->TrackBar1->isVisible());
  // The "Advanced" group keeps the height laid out for its rows, or what
  // its rows need when the fonts ask more.
  EXPECT_EQ(transducer->GroupTelphoneAdvanced->maximumHeight(),
            std::max(102, transducer->GroupTelphoneAdvanced->sizeHint().height()));
  transducer->BtnOK->click();

  // The fitting's model: a cube of half size 1 about (0, 30, 0), its exit
  // picked straight down onto its top at y = 31; the tube runs down.
  TOTipFittingsFeature* fitting = skin.FNewTransducerExit;
  ASSERT_NE(fitting, nullptr) << "the template has its transducer exit";
  auto* fittingModel = dynamic_cast<TSysModel*>(fitting->GetOutputModel());
  ASSERT_NE(fittingModel, nullptr);
  offsetfix::MakeGridCube(*fittingModel, 2, 1.0f, [](const TVector3f& p) { return VectorAdd3f(p, {0, 30, 0}); });
  fittingModel->RecalcNormals(nullptr, true, true);
  fitting->FittingRayOrigin = {0.2f, 40, 0.1f};
  fitting->FittingRayDirection = {0, -20, 0};
  fitting->SetFittingDirection({0, 1, 0});
  ASSERT_FALSE(std::filesystem::is_regular_file(fitting->GetOuterTransducerExit()));

  skin.FElectronicsTransformMode = true;
  doc->EditItem(transducer->GetTreeItem());
  ASSERT_TRUE(transducer->isVisible());
  EXPECT_EQ(transducer->ShownShellPanel(), transducer->PanelEKSkinTelphone);
  EXPECT_TRUE(transducer->BtnEKSkinTelphoneAutoPlace->isVisible());
  EXPECT_TRUE(transducer->EditTransducerTubeLength->isVisible());
  EXPECT_FALSE(transducer->TrackBar1->isVisible());
  EXPECT_EQ(transducer->GroupTelphoneAdvanced->maximumHeight(),
            std::max(79, transducer->GroupTelphoneAdvanced->sizeHint().height()));
  editfix::SaveShot(*transducer, "template-transducer-simplified-panel.png");

  transducer->EditTransducerTubeLength->SetValue(2.0);
  transducer->BtnEKSkinTelphoneAutoPlace->click();
  // Exit 31 less the offset height, the fitting's depth further down, then
  // the optimal length and the transducer's top (its cube reaches y = 1).
  const float expected = 31 + fitting->GetOffsetHeight() - fitting->GetDepth() - 2 - 1;
  const TMatrix4x4f& m = transducer->CurrentMatrix();
  EXPECT_NEAR(m[0][3], 0.2f, 1e-4);
  EXPECT_NEAR(m[1][3], expected, 1e-4);
  EXPECT_NEAR(m[2][3], 0.1f, 1e-4);
  // Its y axis points back up the tube to the exit.
  EXPECT_NEAR(m[1][1], 1, 1e-5);
  transducer->BtnOK->click();
}
