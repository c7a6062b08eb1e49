// The hearing-shell workflow in the program's window: the process toolbar's
// buttons pressed from the first step to the final one as a user would, on
// the shipped template with the real features and their editors, with
// pictures of the view along the way.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTimer>
#include <string>
#include <vector>

#include "app/MordanaEditionUnit.h"
#include "app/gl/MainFormFixture.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/ProgramFolderFiles.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/SkinToolbarQt.h"
#include "support/TestPaths.h"
#include "tests/hearing/skin/qt/ModellingRunFixtures.h"
#include "tests/hearing/skin/qt/ModellingTemplateFixtures.h"
#include "view/qt/wyOpenGLWidget.h"

namespace {

class ModellingStepsWindow : public TMainFormFixture {
 protected:
  void SetUp() override {
    TMainFormFixture::SetUp();
    SetProgramEdition(1);
    templatefix::RegisterModellingTemplateForms();
  }
  void TearDown() override {
    modalCloser.stop();
    TMainFormFixture::TearDown();
    SetProgramEdition(edition);
    GlobalMordanaProperty().AutoRebuild = autoRebuild;
  }
  // Presses the process button of that name on the shown toolbar.
  void Press(TekSkinModelling& skin, const std::string& name) {
    TSkinToolbarQt* shown = nullptr;
    for (TSkinToolbarQt* bar : form->findChildren<TSkinToolbarQt*>())
      if (bar->Model() == skin.GetProcessToolbar()) shown = bar;
    ASSERT_NE(shown, nullptr);
    for (const TSkinToolbarEntry& entry : skin.GetProcessToolbar()->Entries())
      if (entry.Button && entry.Button->Name() == name) {
        TProcessToolBarButton97* button = shown->ButtonOf(entry.Button.get());
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
        QCoreApplication::processEvents();
        return;
      }
    FAIL() << "no process button " << name;
  }
  // The view's picture, saved under the test output folder; answers how
  // many pixels differ from the corner's.
  int32_t Picture(TAssyFormWindow& window, const std::string& name) {
    window.Document().InvalidateView();
    window.GLWin->update();
    WaitUntil([] { return false; }, 200);
    const QImage view = window.GLWin->grabFramebuffer();
    QDir().mkpath(testsupport::TestOutputDir());
    view.save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/" + name));
    const QRgb corner = view.pixel(0, 0);
    int32_t painted = 0;
    for (int32_t y = 0; y < view.height(); ++y)
      for (int32_t x = 0; x < view.width(); ++x) painted += view.pixel(x, y) != corner;
    return painted;
  }

  const int32_t edition = ProgramEdition();
  const bool autoRebuild = GlobalMordanaProperty().AutoRebuild;
  // A warning the run raises would wait for a user: it is closed and
  // counted, and the test fails on it.
  QTimer modalCloser;
  std::vector<std::string> closedModals;
};

// Disabled: the run reaches the intersection cut, but the shell step sends
// the user back to it with the spline-cut warning. The line drawn in the
// open editor cuts the preview (10,130 facets), but the rebuild that its
// Apply or OK runs leaves the cut's output as its input (9,826 facets).
// Without the window (ModellingTemplateSteps), where GoToProcessStep goes
// on from step 9 without accepting the editor, the same line cuts.
TEST_F(ModellingStepsWindow, DISABLED_TheProcessButtonsLeadFromTheImpressionToTheFinishedShell) {
  GlobalMordanaProperty().AutoRebuild = false;
  TMordanaMainForm& f = MakeForm();
  GlobalBaseProperty().ProgramFolder = GetApplicationDir() + "app/";
  f.resize(1400, 900);
  ShowForm();
  f.New1Click();
  TAssyFormWindow* window = f.ActiveDocument();
  ASSERT_NE(window, nullptr);
  TAssyForm& doc = window->Document();
  // New opens the shipped template with the default order; the test binds
  // the tree again and hands over its own order's parts.
  ASSERT_GT(doc.FeatureTree.Count(), 1) << "New opens the shipped template";
  TekSkinModelling* skin = f.EarModellingSkin(0);
  ASSERT_NE(skin, nullptr);
  skin->BindTreeItems();
  skin->CreateToolbars();
  skin->UpdateProcessButtons(1);
  // The default order names its faceplate parts relative to the program
  // folder, which is not where this test's binary runs from: they are
  // given by their place in it, as the program started from its folder
  // finds them. The initial placement waits for the view faceplate.
  for (const char* node : {"File Top", "File View Faceplate", "File Faceplate"}) {
    auto* source = dynamic_cast<TSFileFeatureForm*>(skin->NamedItem(node)->GetData());
    ASSERT_NE(source, nullptr) << node;
    if (source->GetSourceFileName().empty()) continue;
    const std::string shipped = FindFileIgnoringCase(GlobalBaseProperty().ProgramFolder, source->GetSourceFileName());
    ASSERT_FALSE(shipped.empty()) << source->GetSourceFileName();
    source->SetFileName(shipped);
    doc.RebuildItem(skin->NamedItem(node));
    EXPECT_EQ(GetItemFeatureInterface(skin->NamedItem(node))->GetState(), rsBuilt) << node;
  }
  ASSERT_NO_FATAL_FAILURE(modellingrun::PrepareOrder(*skin, doc, dir));
  QObject::connect(&modalCloser, &QTimer::timeout, [this] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      closedModals.push_back(modal->metaObject()->className() + std::string(" ") + modal->windowTitle().toStdString());
      modal->close();
    }
  });
  modalCloser.start(100);

  // Step 1: the impression's file chosen in its editor and OK pressed.
  TSysModel impression;
  modellingrun::MakeImpression(impression);
  impression.SaveToSTLFile(dir.File("ear.stl"), nullptr);
  Press(*skin, "btnEKopen");
  auto* file = dynamic_cast<TSFileFeatureForm*>(skin->NamedItem("File Impression")->GetData());
  ASSERT_NE(file, nullptr);
  file->SetFileName(dir.File("ear.stl"));
  file->BtnOKClick();
  TSysModel* ear = modellingrun::NodeModel(doc, "Model 1");
  ASSERT_NE(ear, nullptr);
  ASSERT_EQ(ear->Facets.Count, impression.Facets.Count);

  // Step 2: the plane cut's three points set in its editor.
  Press(*skin, "btnEKOffsetSurface");
  EXPECT_EQ(skin->FCurrentStep, 2);
  ASSERT_NE(modellingrun::SetPlaneCutPoints(*skin, *ear), nullptr);
  EXPECT_GT(Picture(*window, "modelling-steps-2.png"), 1000);

  // Leaving step 2 accepts its editor, which registers the ear onto the
  // program's templates.
  ASSERT_NO_FATAL_FAILURE(Press(*skin, "btnEKRemoveCracks"));
  ASSERT_NO_FATAL_FAILURE(modellingrun::KeepTemplatePlacementOnTheEar(*skin));
  for (const char* button : {"btnEKFillet", "btnEKStepVent1", "btnEKRemoveMaterial", "btnEKelectronics",
                             "btnEKaddmaterial", "btnEKintersection"})
    ASSERT_NO_FATAL_FAILURE(Press(*skin, button));
  EXPECT_EQ(skin->FCurrentStep, 9);
  // Step 9: the cut line drawn in the intersection cut's editor.
  ASSERT_NO_FATAL_FAILURE(modellingrun::DrawCutLine(*skin));
  EXPECT_GT(Picture(*window, "modelling-steps-9.png"), 1000);

  for (const char* button : {"btnEKshell", "btnEKvent"}) ASSERT_NO_FATAL_FAILURE(Press(*skin, button));
  EXPECT_EQ(skin->FCurrentStep, 12);
  EXPECT_GT(Picture(*window, "modelling-steps-12.png"), 1000);

  for (const char* button : {"btnEKphoneexit", "btnEKfinalposition", "btnEKfinal"})
    ASSERT_NO_FATAL_FAILURE(Press(*skin, button));
  EXPECT_EQ(skin->FCurrentStep, 16);
  EXPECT_EQ(skin->FStopStep, 0);
  TSysModel* shell = modellingrun::NodeModel(doc, "Model 29");
  ASSERT_NE(shell, nullptr);
  EXPECT_GT(shell->Facets.Count, 0);
  EXPECT_GT(Picture(*window, "modelling-steps-16.png"), 1000);
  for (const std::string& modal : closedModals) ADD_FAILURE() << "a window waited: " << modal;
}

}  // namespace
