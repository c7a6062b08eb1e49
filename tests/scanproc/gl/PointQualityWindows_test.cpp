// The point-quality and homogenise editors beside a real document window on
// the X server: the colour display of the linked scan's distances with the
// colour map's scale in the view, the fitted spheres drawn in red, the
// scanner test form and the homogenise editor. Screenshots go to the test
// output folder.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <memory>
#include <random>
#include <string>

#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/gl/DocumentWindowFixture.h"
#include "features/qt/AssyFormWindowQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanproc/HomogeniseFixtures.h"
#include "scanproc/PointQualityFixtures.h"
#include "scanproc/SphereFixtures.h"
#include "scanproc/features/OHomogeniseMeshFeatureUnit.h"
#include "scanproc/features/OPointQualityFeatureUnit.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "scanproc/qt/OHomogeniseMeshFeatureBaseFormUnit.h"
#include "scanproc/qt/OPointQualityFeatureBaseFormUnit.h"
#include "scanproc/quality/ewCylinderExtractionUnit.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// The program's logo sits in the view's lower right corner; the counts
// leave the view's bottom rows out.
constexpr int kLogoRows = 90;

// Pixels of strong colour: one channel well away from another, as neither
// the background, the grey models nor white points are.
int Saturated(const QImage& img, int x0 = 0, int x1 = -1) {
  if (x1 < 0) x1 = img.width();
  int n = 0;
  for (int y = 0; y < img.height() - kLogoRows; ++y)
    for (int x = x0; x < x1; ++x) {
      const QColor c = img.pixelColor(x, y);
      const int hi = std::max({c.red(), c.green(), c.blue()}), lo = std::min({c.red(), c.green(), c.blue()});
      n += hi - lo > 90;
    }
  return n;
}

int Red(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height() - kLogoRows; ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      n += c.red() > c.green() + 80 && c.red() > c.blue() + 80;
    }
  return n;
}

class PointQualityWindows : public TEditorWindowTest {
 protected:
  PointQualityWindows() : TEditorWindowTest(800, 520) {}
  void ZoomAll() {
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, nullptr);
    View().ObjectTransform->Assign(t);
  }

  pqtest::TDataRoot root;
  TSysModel output;
};

TEST_F(PointQualityWindows, ColourDisplayOfTheDistancesWithItsScale) {
  // A flat reference and a wavy scan over it.
  TPModelFeature* reference = AddNode("Reference", RGBColor(200, 200, 200));
  homtest::MakeUnevenSheet(*reference->GetModel(), 12, 16);
  for (TSysVertex* v : reference->GetModel()->Vertices) v->Z = 0;
  reference->GetModel()->RecalcNormals(nullptr, true, true);
  reference->SetVisible(false);
  TPModelFeature* scan = AddNode("Scan 1", RGBColor(190, 190, 200));
  homtest::MakeUnevenSheet(*scan->GetModel(), 36, 48);
  ZoomAll();
  const QImage plain = Picture("point_quality_view_plain");
  EXPECT_LT(Saturated(plain), 50) << "grey before the colour display";

  auto* f = new TOPointQualityFeature(&Doc());
  f->SetInputModel(reference->GetModel());
  f->SetOutputModel(&output);
  f->LinkFeature(scan);
  f->ReferenceType = qrTriangleModel;
  f->BoxFitting = false;
  f->MaxDistance = 2;
  auto* form = Edit<TOPointQualityFeatureBaseForm>(f, afOPointCloudQuality, "Point Cloud Quality 1");
  form->ComboBoxReference->setCurrentIndex(qrTriangleModel);
  form->BtnApplyClick();
  ASSERT_TRUE(f->GetRebuildSucceeded());
  // The rebuild showed its own result; the user shows the scan again.
  scan->SetVisible(true);
  form->PageControl->setCurrentIndex(2);
  form->ChBoxEnableColor->click();
  form->ScrollBarColor->setValue(60);
  Pump();
  const QImage coloured = Picture("point_quality_colour_display");
  SaveForm(*form, "point_quality_editor_histogram");
  EXPECT_GT(Saturated(coloured), 5000) << "the scan in the colours of its distances";
  // The colour map's scale stands at the view's right side.
  const int w = coloured.width();
  EXPECT_GT(Saturated(coloured, w - w / 4, w), 1000);
  form->ChBoxEnableColor->click();
  EXPECT_LT(Saturated(Picture("point_quality_view_after")), 50);
}

TEST_F(PointQualityWindows, SpheresAreDrawnInRed) {
  TPModelFeature* gauge = AddNode("Sphere gauge", RGBColor(200, 200, 200));
  std::mt19937 rng(3);
  spherefix::AddSpherePoints(*gauge->GetModel(), {-8, 0, 0}, 5, 1500, 0.01f, rng);
  spherefix::AddSpherePoints(*gauge->GetModel(), {8, 0, 0}, 5, 1500, 0.01f, rng);
  gauge->SetVisible(false);
  ZoomAll();
  TPModelFeature* scan = AddNode("Scan 1", RGBColor(200, 200, 200));
  scan->SetVisible(false);
  scan->GetModel()->Assign(*gauge->GetModel());
  auto* f = new TOPointQualityFeature(&Doc());
  f->SetInputModel(gauge->GetModel());
  f->SetOutputModel(&output);
  f->LinkFeature(scan);
  auto* form = Edit<TOPointQualityFeatureBaseForm>(f, afOPointCloudQuality, "Point Cloud Quality 1");
  EXPECT_EQ(Red(Picture("point_quality_no_spheres")), 0);
  form->ComboBoxReference->setCurrentIndex(qrSphere);
  form->ComboBoxReferenceChange();
  form->BtnApplyClick();
  ASSERT_TRUE(f->GetRebuildSucceeded());
  ASSERT_NE(f->SphereExtraction(), nullptr);
  EXPECT_EQ(f->SphereExtraction()->Spheres.size(), 2u);
  const QImage img = Picture("point_quality_spheres");
  EXPECT_GT(Red(img), 2000) << "two red spheres";
  SaveForm(*form, "point_quality_editor_results");
}

TEST_F(PointQualityWindows, ScannerTestFormAndHomogeniseEditor) {
  TPModelFeature* sheet = AddNode("Scan", RGBColor(200, 200, 200));
  homtest::MakeUnevenSheet(*sheet->GetModel(), 20, 25);
  ZoomAll();
  auto* h = new TOHomogeniseMeshFeature(&Doc());
  h->SetInputModel(sheet->GetModel());
  h->SetOutputModel(&output);
  h->SplitMaxEdgeLength = 1.5f;
  auto* editor = Edit<TOHomogeniseMeshFeatureBaseForm>(h, afOHomogeniseMesh, "Homogenise Mesh 1");
  editor->BtnApplyClick();
  Pump();
  EXPECT_FALSE(editor->LabelAreaAfter->text().isEmpty());
  SaveForm(*editor, "homogenise_editor_window");
  editor->BtnCancelClick();

  // A gauge block with faces 10 apart.
  TPModelFeature* block = AddNode("Block", RGBColor(200, 200, 200));
  pqtest::MakeBlockMesh(*block->GetModel(), 10);
  auto* f = new TOPointQualityFeature(&Doc());
  f->SetInputModel(block->GetModel());
  f->SetOutputModel(&output);
  f->ReferenceDistance = 10;
  auto* form = Edit<TOPointQualityFeaturePelvaraForm>(f, afOPointCloudQuality, "Point Cloud Quality 1");
  Pump();
  SaveForm(*form, "scanner_test_form");
  EXPECT_EQ(form->LabelTestResult->text().toStdString(), "Scanner passed test. (-1.00)");
  // The shipped picture of the test object stands in "Scanner accuracy":
  // its green faces and blue distance arrow.
  ASSERT_FALSE(form->ImageScannerAccuracy->isHidden());
  const QImage picture = form->ImageScannerAccuracy->grab().toImage();
  int coloured = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      coloured += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 90;
    }
  EXPECT_GT(coloured, 300);
  form->BtnQualityOKClick();
}

}  // namespace
