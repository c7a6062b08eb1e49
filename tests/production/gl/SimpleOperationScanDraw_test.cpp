// The simple-operation form's overlays of the scanner service tools, read
// back from an off-screen view: the arrows of the dot-plate comparison,
// drawn while that operation is chosen, and the planes of the last axis
// calibration on the shared calibration page.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <random>
#include <string>

#include "editing/gl/EditorDrawFixtures.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "production/OSimpleOperationScanToolsUnit.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "support/TempDir.h"
#include "view/gl/OffscreenRender.h"
#include "view/qt/ValueEdits.h"

namespace {

// A 6 x 4 dot plate at home; Jitter moves each dot a little (not rigidly).
void SimpleOpDrawPlate(TSysModel& m, float jitter) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 6; ++i)
      m.AddVertex({4.0f * i - 10 + jitter * u(rng), 4.0f * j - 6 + jitter * u(rng), 0})
          ->SetExtendedScanData({0, 0, 1}, {0, 0, 0}, 0, 3, 0, 0, 30);
}

}  // namespace

TEST(SimpleOperationScanDraw, DotplateArrowsAndCalibrationPlanesAreDrawn) {
  drawfix::TFormTestScope scope;
  RegisterPartAndSourceForms();
  RegisterSimpleOperationForm();
  TTempDir dir;
  drawfix::TEditorDrawView view(200, 6.0f);
  drawfix::LookDownZ(view.View().View());
  TDrawingDocument& doc = view.Document();
  doc.InitFeatureTree();
  TSysModel reference, measured;
  SimpleOpDrawPlate(reference, 0);
  SimpleOpDrawPlate(measured, 0.03f);
  reference.SaveToFile(dir.File("reference.pta"), nullptr);
  measured.SaveToFile(dir.File("measured.pta"), nullptr);
  TObject* referenceForm =
      GetFeatureInterface(doc.AddFileFeatureForm(dir.File("reference.pta")))->GetTreeItem()->GetFirstChild()->GetData();
  TObject* feature = doc.ConvertModelFormToFeature(referenceForm);
  ASSERT_NE(feature, nullptr);
  TFeatureTreeItem* model =
      GetFeatureInterface(doc.AddFileFeatureForm(dir.File("measured.pta")))->GetTreeItem()->GetFirstChild();
  auto* form = dynamic_cast<TOSimpleOperationFeatureForm*>(
      doc.InsertFeature(afOSimpleOperation, model, "NONE", false, false, true));
  ASSERT_NE(form, nullptr);
  form->ComboBoxOperation->setCurrentText(QStringLiteral("Compare two dotplate calibration point sets"));
  form->AddFeatureLink(GetFeatureInterface(feature)->GetTreeItem());
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
  ASSERT_EQ(form->ArrowPairs().size(), 24u);
  const auto draw = [form] {
    form->OpenGLDraw(0);
    form->OpenGLDraw(1);
  };
  const QImage arrows = RenderOffscreen(view.View(), draw, "simple-operation-dotplate-arrows");
  const int blue = drawfix::Dominant(arrows, 2);
  EXPECT_GT(blue, 100);
  // A larger scale makes longer arrows.
  form->PBNumEditScale->SetValue(150);
  EXPECT_GT(drawfix::Dominant(RenderOffscreen(view.View(), draw), 2), blue + 50);
  EXPECT_EQ(drawfix::Dominant(RenderOffscreen(view.View(), draw), 0), 0) << "no planes on this page";

  // "Calibrate swing axis" shows the planes of the last calibration, in
  // red, in the second pass only.
  form->ComboBoxOperation->setCurrentText(QStringLiteral("Calibrate swing axis"));
  EXPECT_EQ(drawfix::Dominant(RenderOffscreen(view.View(), draw), 2), 0) << "the arrows belong to the comparison";
  TecPlaneExtractionComponentA& planes = *form->Calibration().PlaneExtraction;
  auto square = std::make_unique<TSysVertexList>();
  for (const TVector3f& p : {TVector3f{-5, -5, 1}, TVector3f{5, -5, 1}, TVector3f{5, 5, 1}, TVector3f{-5, 5, 1}})
    square->Add(p);
  planes.Outlines.push_back(std::move(square));
  const QImage shown = RenderOffscreen(view.View(), draw, "simple-operation-calibration-planes");
  EXPECT_GT(drawfix::Dominant(shown, 0), 2000);
  EXPECT_EQ(drawfix::Dominant(RenderOffscreen(view.View(), [form] { form->OpenGLDraw(0); }), 0), 0);
}
