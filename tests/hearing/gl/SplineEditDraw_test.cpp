// The spline edit editor in a document with an off-screen view looking down
// -Z on a plate: four clicks enter a curve and a click on its first point
// closes it; a point grabbed off its centre keeps that grab offset (through
// the view's window coordinates) while it is dragged; the curve is drawn
// where its points are, and the form is pictured.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/gl/DrawingView.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/features/FeatureFixtures.h"
#include "hearing/features/OSplineEditFeatureUnit.h"
#include "hearing/features/qt/OSplineEditFeatureBaseFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/gl/OffscreenRender.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr int kViewSize = 320;
// System colour value: red.
constexpr TColor kCurveColour = 0x0000FF;

// The view pixel (Y down) of a model point.
void PixelOfPoint(TwyOpenGLWindowComponentA& view, const TVector3f& p, int& x, int& y) {
  TVector3f w;
  view.ConvertPoint(0, p, w);
  x = static_cast<int>(std::lround(w.X));
  y = kViewSize - static_cast<int>(std::lround(w.Y));
}

bool IsRed(const QColor& c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; }

}  // namespace

TEST(SplineEditDraw, EnteredCurveClosesAndAGrabbedPointKeepsItsOffset) {
  drawfix::TFormTestScope scope;
  QtTestApp();
  struct TRestore {
    TGlobalBaseProperty Saved = GlobalBaseProperty();
    ~TRestore() { GlobalBaseProperty() = Saved; }
  } restore;
  GlobalBaseProperty().UseAcceleration = false;
  auto off = std::make_unique<TOffscreenGLView>(kViewSize, kViewSize);
  PinGLDriverModules();
  {
    // A document of the program's own kind, its view the off-screen one.
    TTempDir programDir;
    auto doc = std::make_unique<TAssyForm>();
    doc->InitFeatureTree();
    setenv("WB_PROGRAM_DIR", programDir.Path().c_str(), 1);
    doc->SetView(&off->View());
    unsetenv("WB_PROGRAM_DIR");
    TwyOpenGLWindowComponentA& view = off->View();
    drawfix::LookDownZ(view);
    view.ObjectTransform->Scale = {8, 8, 8};

    TSysModel input, output;
    featurefix::MakeGridPlate(input, 16, 32);
    input.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    TOSplineEditFeature feature(doc.get());
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
    TOSplineEditFeatureBaseForm form(doc.get());
    form.SetFeature(&feature);
    form.Show();
    ASSERT_EQ(output.Facets.Count, input.Facets.Count);

    form.TntButtonAddClick();
    ASSERT_EQ(output.Splines->SplineCount, 1);
    TSysSpline& curve = *output.Splines->FirstSpline;
    curve.PointSize = 1;
    curve.SetRadius(0.3f);
    curve.Color = kCurveColour;
    const std::vector<TVector3f> corners = {{-3.1f, -2.8f, 0}, {3.2f, -2.9f, 0}, {2.9f, 3.1f, 0}, {-3.0f, 3.2f, 0}};
    const auto click = [&](int x, int y) {
      form.UserMouseDown(mbLeft, TShiftState{ssLeft}, x, y);
      form.UserMouseUp(mbLeft, TShiftState{}, x, y);
    };
    for (const TVector3f& p : corners) {
      int x, y;
      PixelOfPoint(view, p, x, y);
      click(x, y);
    }
    ASSERT_EQ(curve.PointCount, 4);
    EXPECT_FALSE(curve.AllSet);
    int x0, y0;
    PixelOfPoint(view, curve.FirstPoint->Position(), x0, y0);
    click(x0 + 1, y0);
    EXPECT_TRUE(curve.GetClosed()) << "a click on the first point closes the curve";
    EXPECT_TRUE(curve.AllSet);
    EXPECT_EQ(curve.PointCount, 4);
    EXPECT_EQ(form.TntListBox1->item(0)->text().toStdString(), " 4  Unknown1");

    // Grabbed 5 pixels right of and 3 above the centre of the third point
    // (within its ball of radius 1): moved by (16, 8) pixels from the grab,
    // the point's centre goes 16 pixels right and 8 down from where it was,
    // not to the pixel the mouse is on.
    TSysVertex* third = curve.FirstPoint->Next->Next;
    TVector3f before{};
    view.ConvertPoint(0, third->Position(), before);
    int x, y;
    PixelOfPoint(view, third->Position(), x, y);
    form.UserMouseDown(mbLeft, TShiftState{ssLeft}, x + 5, y - 3);
    ASSERT_EQ(curve.SelectedPoint, third);
    form.UserMouseMove(TShiftState{ssLeft}, x + 5 + 16, y - 3 + 8);
    form.UserMouseUp(mbLeft, TShiftState{}, x + 21, y + 5);
    EXPECT_EQ(curve.SelectedPoint, nullptr);
    TVector3f after{};
    view.ConvertPoint(0, third->Position(), after);
    EXPECT_NEAR(after.X - before.X, 16, 1.0) << "moved by 16 pixels, not by the 21 of the mouse";
    EXPECT_NEAR(after.Y - before.Y, -8, 1.0) << "moved down by 8 pixels, not by the 5 of the mouse";
    EXPECT_NEAR(third->Z, 0, 1e-4);
    EXPECT_TRUE(feature.PointMoved);

    const TVector3f down{0, 0, -1};
    const auto draw = [&] {
      glEnable(GL_LIGHTING);
      DrawSysModel(&output, down, 0, false, 1, nullptr, true, 1.0f);
      DrawSysModel(&output, down, 1, false, 1, nullptr, true, 1.0f);
    };
    const QImage picture = RenderOffscreen(*off, draw, "spline-edit-view").mirrored();
    std::filesystem::create_directories(testsupport::TestOutputDir());
    form.grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/spline-edit-form.png"));
    // The tube in red and the control points' balls in blue; the plate's
    // middle is neither.
    int red = 0;
    for (int j = 0; j < picture.height(); ++j)
      for (int i = 0; i < picture.width(); ++i) red += IsRed(picture.pixelColor(i, j)) ? 1 : 0;
    EXPECT_GT(red, 1000) << "the curve's tube";
    int px, py, cx, cy;
    PixelOfPoint(view, curve.FirstPoint->Position(), px, py);
    PixelOfPoint(view, {0, 0, 0}, cx, cy);
    const QColor ball = picture.pixelColor(px, py);
    EXPECT_TRUE(ball.blue() > 150 && ball.red() < 90) << "the first point's ball at " << px << " " << py;
    EXPECT_FALSE(IsRed(picture.pixelColor(cx, cy)));
    EXPECT_EQ(scope.Sink.Count(), 0u) << scope.Sink.LastText();
    form.BtnOK->click();
    ASSERT_EQ(output.Splines->SplineCount, 1) << "OK keeps the curve";
  }
  off.reset();
}
