// The intersection cut form in a document with an off-screen view looking
// down -Z on the full-concha pair (the tube along y, the disc above it):
// "Place" puts both splines round the seam, a point of the bottom spline is
// dragged by mouse events through the view's rays, the preview lofts the
// band; the splines and the preview are pictured.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/gl/DrawingView.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/shell/OSplineCutBFixtures.h"
#include "hearing/shell/qt/OSplineCutBFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/gl/OffscreenRender.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr int kSplineCutBViewSize = 320;

// Pixels of the spline green ($8000: pure green of half strength, lit).
int SplineCutBGreenPixels(const QImage& picture) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (c.green() > 60 && c.red() < 40 && c.blue() < 40) ++count;
    }
  return count;
}

}  // namespace

TEST(SplineCutBDraw, PlaceDragAndPreviewOnTheFullConchaPair) {
  drawfix::TFormTestScope scope;
  QtTestApp();
  RegisterPartAndSourceForms();
  RegisterSplineCutBForm();
  struct TRestore {
    TGlobalBaseProperty Saved = GlobalBaseProperty();
    TGlobalMordanaProperty SavedApp = GlobalMordanaProperty();
    ~TRestore() {
      GlobalBaseProperty() = Saved;
      GlobalMordanaProperty() = SavedApp;
    }
  } restore;
  GlobalBaseProperty().UseAcceleration = false;
  GlobalMordanaProperty().AutoRebuild = false;
  GlobalMordanaProperty().AutoLoad = true;
  GlobalMordanaProperty().Edition = 0;
  GlobalMordanaProperty().UserLevel = 1;
  auto off = std::make_unique<TOffscreenGLView>(kSplineCutBViewSize, kSplineCutBViewSize);
  PinGLDriverModules();
  {
    TTempDir dir;
    TTempDir programDir;
    auto doc = std::make_unique<TAssyForm>();
    doc->InitFeatureTree();
    setenv("WB_PROGRAM_DIR", programDir.Path().c_str(), 1);
    doc->SetView(&off->View());
    unsetenv("WB_PROGRAM_DIR");
    TwyOpenGLWindowComponentA& view = off->View();
    drawfix::LookDownZ(view);
    view.ObjectTransform->Scale = {6, 6, 6};

    splinecutbfix::TSplineCutBModels models;
    models.Joined->SaveToSTLFile(dir.File("joined.stl"), nullptr);
    models.Top->SaveToSTLFile(dir.File("top.stl"), nullptr);
    models.Impression->SaveToSTLFile(dir.File("impression.stl"), nullptr);
    const auto open = [&](const std::string& name) {
      auto* file = doc->AddFileFeatureForm(dir.File(name));
      return GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    };
    TFeatureTreeItem* joined = open("joined.stl");
    TFeatureTreeItem* top = open("top.stl");
    TFeatureTreeItem* impression = open("impression.stl");
    auto* form =
        dynamic_cast<TOSplineCutBFeatureForm*>(doc->InsertFeature(afOSplineCutB, joined, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    form->SetFullConga(true);
    form->HighlightReference(form->ListBoxFullTopReference);
    form->AddFeatureLink(top);
    form->HighlightReference(form->ListBoxExtendedImpressionReference);
    form->AddFeatureLink(impression);
    form->ChBoxFast->click();
    form->show();
    // "From edge": a click on the tube just below the seam traces the seam
    // as the loop (above it the disc's rim, another crease, is nearer).
    form->ChBoxFromEdge->setChecked(true);
    int sx, sy;
    drawfix::ModelPointPixel(view, {0, 0, splinecutbfix::kSeamRadius}, sx, sy);
    form->MouseDown(mbLeft, TShiftState{ssLeft}, sx, sy + 2);
    EXPECT_EQ(form->Op.IntersectionLoop().Count, splinecutbfix::kSplineCutBSegments);
    EXPECT_NEAR(form->Op.IntersectionLoopLength(), 31.08, 0.05) << "the seam's ring, not the rim's";
    form->ChBoxFromEdge->setChecked(false);
    form->BtnAutoPlace->click();
    TSysSpline& bottom = form->Op.BottomSpline();
    ASSERT_GT(bottom.PointCount, 3);
    ASSERT_GT(form->Op.TopSpline().PointCount, 3);
    TSysModel* output = form->GetOutputModel();
    ASSERT_NE(output, nullptr);

    const TVector3f down{0, 0, -1};
    const auto draw = [&] {
      glEnable(GL_LIGHTING);
      DrawSysModel(output, down, 0, false, 1, nullptr, true, 1.0f);
      form->OpenGLDraw(0);
      form->OpenGLDraw(1);
    };
    std::filesystem::create_directories(testsupport::TestOutputDir());
    const std::string out = std::string(testsupport::TestOutputDir()) + "/";
    const QImage splines = RenderOffscreen(*off, draw, "spline-cut-b-splines").mirrored();
    splines.save(QString::fromStdString(out + "spline-cut-b-splines.png"));
    EXPECT_GT(SplineCutBGreenPixels(splines), 50) << "both splines are drawn round the seam";

    // The control point nearest the viewer of the spline on the tube (the
    // view looks along the disc's underside), dragged 12 pixels sideways.
    TVector3f centreA{}, centreB{};
    bottom.GetCenter(centreA);
    form->Op.TopSpline().GetCenter(centreB);
    TSysSpline& onTube = centreA.Y < centreB.Y ? bottom : form->Op.TopSpline();
    TSysVertex* front = onTube.FirstPoint;
    for (TSysVertex* v : onTube.Points())
      if (v->Z > front->Z) front = v;
    const TVector3f before = front->Position();
    int x, y;
    drawfix::ModelPointPixel(view, before, x, y);
    form->MouseDown(mbLeft, TShiftState{ssLeft}, x, y);
    form->FreeMouseMove(TShiftState{ssLeft}, x + 6, y);
    form->FreeMouseMove(TShiftState{ssLeft}, x + 12, y);
    form->MouseUp(mbLeft, TShiftState{}, x + 12, y);
    const TVector3f after = front->Position();
    EXPECT_GT(VectorDistance3f(before, after), 0.5f) << "the grabbed point followed the mouse";
    EXPECT_TRUE(form->Op.BottomPreviewOutOfDate);

    form->BtnEKSkinPreviewSplines->click();
    ASSERT_TRUE(form->Op.PreviewApplied) << scope.Sink.LastText();
    output->BuildVertexFacetLinks(true);
    output->FindBoundaries();
    EXPECT_EQ(output->Boundaries.Count, 0) << "the loft closed the band";
    const QImage preview = RenderOffscreen(*off, draw, "spline-cut-b-preview").mirrored();
    preview.save(QString::fromStdString(out + "spline-cut-b-preview.png"));
    form->grab().save(QString::fromStdString(out + "spline-cut-b-gl-form.png"));
    EXPECT_NE(preview, splines);
    // The overlay is sorted once after each transparent pass.
    EXPECT_TRUE(form->SortTick());
    EXPECT_FALSE(form->SortTick());
    form->BtnOK->click();
    EXPECT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
    doc.reset();
  }
  off.reset();
}
