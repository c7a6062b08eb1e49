// The scan form with "Motion Planning" on, in a document whose 3-D view
// draws off-screen: after the planner's pass over a prescan of our
// simulator, the "Motion Planning 2" page shows the planned view's texts,
// the chosen configuration's camera cone and the facet model are drawn in
// the document's view, and "Save Facet Model" writes binary STL only.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <memory>
#include <numbers>
#include <string>

#include "features/AssyFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "scanner/planning/PlanningFixtures.h"
#include "scanner/qt/SScanFeatureFormUnit.h"
#include "scanner/qt/ScanFormTestSupport.h"
#include "support/ScanServerPeers.h"
#include "support/TestPaths.h"
#include "view/gl/PinGLDriver.h"
#include "view/qt/OffscreenGLCanvas.h"
#include "view/qt/ValueEdits.h"

namespace {

using scanformtest::RunUntil;

constexpr int kSize = 400;

class ScanFormPlanning : public scanformtest::TScanFormFixture {
 protected:
  void SetUp() override {
    TScanFormFixture::SetUp();
    savedBase = GlobalBaseProperty();
    GlobalBaseProperty().BackgroundColour = 0xFFFFFF;
    view = std::make_unique<TOffscreenGLView>(kSize, kSize);
    PinGLDriverModules();
    doc.SetView(&view->View());
  }
  void TearDown() override {
    doc.SetView(nullptr);
    view.reset();
    GlobalBaseProperty() = savedBase;
    TScanFormFixture::TearDown();
  }
  // The document's view as it draws now, saved under Name.
  QImage Frame(const char* name) {
    doc.Redraw();
    QImage image = view->ToImage().mirrored();
    QDir().mkpath(testsupport::TestOutputDir());
    image.save(QString(testsupport::TestOutputDir()) + "/" + name);
    return image;
  }

  TGlobalBaseProperty savedBase;
  std::unique_ptr<TOffscreenGLView> view;
};

int CountPixels(const QImage& image, const std::function<bool(const QColor&)>& kind) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += kind(image.pixelColor(x, y)) ? 1 : 0;
  return n;
}

TEST_F(ScanFormPlanning, SecondPageAfterAPass) {
  const std::string mesh = dir.File("part.stl");
  plantest::WriteStl(mesh, plantest::PocketedPart());
  testsupport::TScanServerSimulator sim(mesh, {"--scanner-type", "0", "--steps-on"});
  ASSERT_GT(sim.Port, 0);
  TSScanFeatureForm* form = AddScanForm(doc);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->CheckBoxMotionPlanning->isEnabled());
  form->SetScanServerAddress("127.0.0.1");
  form->SetScanServerPort(sim.Port);
  form->Edit_SequenceFile->setText("server\\ear\\Prescan.txt");
  form->CheckBoxMotionPlanning->setChecked(true);
  form->CheckBoxShowFacetModel->setChecked(true);
  form->EditMaxIterations->SetValue(1);
  // Opened as the document's editor, so that it draws in the view.
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  form->BtnOK->click();
  TScanSession& session = form->Session();
  // Right after the pass, while its sequence is being scanned.
  ASSERT_TRUE(RunUntil([&] { return session.Planner().GetIterations() == 1 || session.GetScanState() >= 5; }, 300000))
      << form->LabelStatus->text().toStdString();
  ASSERT_EQ(session.GetScanState(), 4) << form->LabelStatus->text().toStdString();
  ASSERT_FALSE(session.Planner().Motions.empty());
  const TkuMotion& view0 = *session.Planner().Motions.front();
  // Once the scan has reached the first planned view.
  ASSERT_TRUE(RunUntil([&] { return view0.ActualRotation != 0 || session.GetScanState() >= 5; }, 300000));
  EXPECT_EQ(form->LabelASIterations->text(), "AS iterations : 1");
  // The scanner's set-up of a turntable scanner was written back.
  EXPECT_DOUBLE_EQ(form->SpinMinBoundaryLengthIte1->GetValue(), 15.0);

  form->TC1->setCurrentIndex(3);
  form->EditHoleNumber->SetValue(0);
  form->EditHoleNumberChange();
  const TkuEvalOcclusion& best = *view0.Configurations.front();
  const double degrees = 180 / std::numbers::pi;
  EXPECT_EQ(form->LabelMPCriterion->text().toStdString(),
            Format("Opt. criterion : %f (%d)", {best.BestCriterion, static_cast<int32_t>(view0.EvaluationMethod)}));
  EXPECT_EQ(
      form->LabelMPRotation->text().toStdString().rfind(Format("Rotation : %f (", {view0.PathRotation * degrees}), 0),
      0u);
  EXPECT_EQ(form->LabelMPVisibility->text().toStdString(), Format("Visibility : %f ", {best.BestVisibility * 100}));
  EXPECT_EQ(form->LabelMPLength->text().toStdString(), Format("Length : %f ", {view0.Length}));
  EXPECT_TRUE(form->LabelMPLinear->text().startsWith("Linear : "));
  EXPECT_EQ(form->RadioButtonCamView->text().toStdString(),
            Format("Active Cameras: %d (%f)", {best.FirstCamera(), best.BestCameraArea}));
  EXPECT_EQ(form->RadioButtonLaserView->text().toStdString(),
            Format("Active Lasers: %d (%f)", {best.FirstLaser(), best.BestLaserArea}));
  EXPECT_EQ(view0.Loop->Highlighted, 1);
  EXPECT_EQ(form->editEval->GetMaxValue(), static_cast<int32_t>(view0.Configurations.size()) - 1);
  // The camera's rays onto the hole and the facet model in the document's
  // view, the model where the scanner holds it for the view.
  ASSERT_GE(form->ViewCone().size(), 9u);
  const QImage shown = Frame("scan_form_mp2_view.png");
  const int cone =
      CountPixels(shown, [](const QColor& c) { return c.red() > 200 && c.green() > 150 && c.blue() < 90; });
  const int drawn = CountPixels(shown, [](const QColor& c) { return c != QColor(255, 255, 255); });
  EXPECT_GT(cone, 50);
  EXPECT_GT(drawn, 2000);
  form->adjustSize();
  EXPECT_TRUE(form->grab().save(QString(testsupport::TestOutputDir()) + "/scan_form_mp2.png", "PNG"));
  // The laser's cone; none for a configuration without a camera.
  form->RadioButtonLaserView->click();
  EXPECT_GE(form->ViewCone().size(), 9u);
  form->RadioButtonCamView->click();
  auto& flags = session.Planner().Motions.front()->Configurations.front()->Flags;
  const auto kept = flags;
  for (int i = 0; i < kMotionCameraCount; ++i) flags[static_cast<size_t>(i)] = 0;
  form->ShowEvaluation();
  EXPECT_TRUE(form->ViewCone().empty());
  flags = kept;
  // A hole number outside the plan shows nothing.
  form->EditHoleNumber->SetMaxValue(1000);
  form->EditHoleNumber->SetValue(999);
  form->EditHoleNumberChange();
  EXPECT_TRUE(form->LabelMPCriterion->text().isEmpty());
  EXPECT_TRUE(form->ViewCone().empty());

  // "Save Facet Model": binary STL, another extension refused.
  form->SaveFacetModel(dir.File("facets.stl"));
  TSysModel saved;
  saved.LoadFromFile(dir.File("facets.stl"), nullptr, 0, 100, /*Repair=*/false);
  EXPECT_EQ(saved.Facets.Count, session.FacetModel().Facets.Count);
  EXPECT_GT(saved.Facets.Count, 1000);
  form->SaveFacetModel(dir.File("facets.obj"));
  EXPECT_EQ(messages.LastText(), "File format not supported");
  messages.Clear();

  ASSERT_TRUE(RunUntil([&] { return session.GetScanState() >= 5; }, 300000)) << form->LabelStatus->text().toStdString();
  EXPECT_EQ(session.GetScanState(), 5);
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
}

}  // namespace
