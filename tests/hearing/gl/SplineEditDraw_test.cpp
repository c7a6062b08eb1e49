// The spline edit editor and its curve handler in a document with an
// off-screen view looking down -Z on a plate and on a sphere: four clicks
// enter a curve and a click on its first point closes it; a point grabbed
// off its centre keeps that grab offset (through the view's window
// coordinates) while it is dragged; the curve is drawn where its points are,
// and the form is pictured; the right-click menu offers what lies in front
// of the surface.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/gl/DrawingView.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/features/FeatureFixtures.h"
#include "hearing/features/OSplineEditFeatureUnit.h"
#include "hearing/features/puSplineEditComponentA.h"
#include "hearing/features/qt/OSplineEditFeatureBaseFormUnit.h"
#include "model/core/MeshFixtures.h"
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

// A document of the program's own kind whose view is the off-screen one,
// looking down -Z.
struct TRealViewDocument {
  explicit TRealViewDocument(TOffscreenGLView& off) : Doc(std::make_unique<TAssyForm>()) {
    Doc->InitFeatureTree();
    setenv("WB_PROGRAM_DIR", ProgramDir.Path().c_str(), 1);
    Doc->SetView(&off.View());
    unsetenv("WB_PROGRAM_DIR");
    drawfix::LookDownZ(off.View());
  }
  TTempDir ProgramDir;
  std::unique_ptr<TAssyForm> Doc;
};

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
    TRealViewDocument real(*off);
    std::unique_ptr<TAssyForm>& doc = real.Doc;
    TwyOpenGLWindowComponentA& view = off->View();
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
      drawfix::ModelPointPixel(view, p, x, y);
      click(x, y);
    }
    ASSERT_EQ(curve.PointCount, 4);
    EXPECT_FALSE(curve.AllSet);
    int x0, y0;
    drawfix::ModelPointPixel(view, curve.FirstPoint->Position(), x0, y0);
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
    drawfix::ModelPointPixel(view, third->Position(), x, y);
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
    drawfix::ModelPointPixel(view, curve.FirstPoint->Position(), px, py);
    drawfix::ModelPointPixel(view, {0, 0, 0}, cx, cy);
    const QColor ball = picture.pixelColor(px, py);
    EXPECT_TRUE(ball.blue() > 150 && ball.red() < 90) << "the first point's ball at " << px << " " << py;
    EXPECT_FALSE(IsRed(picture.pixelColor(cx, cy)));
    EXPECT_EQ(scope.Sink.Count(), 0u) << scope.Sink.LastText();
    form.BtnOK->click();
    ASSERT_EQ(output.Splines->SplineCount, 1) << "OK keeps the curve";
  }
  off.reset();
}

// The right-click menu through the document's own view rays over a sphere
// of radius 10: a point on the near side offers Remove alone, the curve
// between points Add alone, and a point on the far side, behind the
// surface, nothing.
TEST(SplineEditDraw, RightClickOverASphereOffersWhatIsInFront) {
  drawfix::TFormTestScope scope;
  QtTestApp();
  auto off = std::make_unique<TOffscreenGLView>(kViewSize, kViewSize);
  PinGLDriverModules();
  {
    TRealViewDocument real(*off);
    TwyOpenGLWindowComponentA& view = off->View();
    view.ObjectTransform->Scale = {4, 4, 4};
    TSysModel sphere;
    meshfix::MakeSphere(sphere, 4);
    for (TSysVertex* v : sphere.Vertices) v->SetPosition(VectorScale3f(v->Position(), 10));
    sphere.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    const auto onSphere = [](float x, float y, float side) {
      return TVector3f{x, y, side * std::sqrt(100 - x * x - y * y)};
    };
    TSysSplineList splines;
    const auto add = [&](const std::vector<TVector3f>& points) {
      auto* s = new TSysSpline();
      for (const TVector3f& p : points) s->AddPoint(p);
      s->PointSize = 0.5f;
      s->SetRadius(0.3f);
      s->PointsVisible = true;
      s->UpdateLength(&sphere);
      splines.Add(s);
      return s;
    };
    const TSysSpline* near = add({onSphere(-4, 0, 1), onSphere(0, 0, 1), onSphere(4, 0, 1)});
    add({onSphere(-4, 5, -1), onSphere(4, 5, -1)});
    TpuSplineEditComponentA editor;
    editor.SplineList = &splines;
    editor.Model = &sphere;
    editor.AssemblyForm = real.Doc.get();
    struct TCase {
      std::string Name;
      TVector3f At;
      bool Add;
      bool Remove;
    };
    const std::vector<TCase> cases = {
        {"a point in front of the surface", near->FirstPoint->Next->Position(), false, true},
        {"the curve between points", onSphere(2, 0, 1), true, false},
        {"a point behind the surface", onSphere(-4, 5, -1), false, false},
    };
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Name);
      int x, y;
      drawfix::ModelPointPixel(view, c.At, x, y);
      editor.MouseDown(mbRight, TShiftState{ssRight}, x, y);
      EXPECT_EQ(editor.Menu.Items[TpuSplineEditComponentA::kAddItem].Enabled, c.Add);
      EXPECT_EQ(editor.Menu.Items[TpuSplineEditComponentA::kRemoveItem].Enabled, c.Remove);
    }
  }
  off.reset();
}
