// The to-plane spline cut editor in a document with an off-screen view
// looking down -Z on a sphere of radius 10: a closed curve entered by real
// clicks on its top, the extrude length set and Apply: the cap inside the
// curve is left with its wall down to the floor plane 3 below the curve's
// plane; the view and the form are pictured.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QImage>
#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/gl/DrawingView.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/features/OSplineCutAndExtrudeToPlaneFeatureUnit.h"
#include "hearing/features/qeSplineCutAndExtrudeToPlaneComponentA.h"
#include "hearing/features/qt/OSplineCutAndExtrudeToPlaneFeatureBaseFormUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/gl/OffscreenRender.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// Runs the to-plane cut from mouse input to finished mesh, with the feature and its form built
// directly on a document instead of being inserted through its tree. Clicks sent to the form add
// points to the feature's spline, and a last click on the first point closes it. Only then are the
// extrude size set and Apply pressed, after which the output vertices are measured and the result
// is drawn. The feature works on models owned by the test, so these are declared before it, and
// the form after it.
constexpr int kSplineCutViewSize = 320;

// ProgramDir is declared before Doc, so it already exists when the constructor body uses its path
// and is removed only after the document is gone.
struct TSplineCutViewDocument {
  explicit TSplineCutViewDocument(TOffscreenGLView& off) : Doc(std::make_unique<TAssyForm>()) {
    Doc->InitFeatureTree();
    setenv("WB_PROGRAM_DIR", ProgramDir.Path().c_str(), 1);
    Doc->SetView(&off.View());
    unsetenv("WB_PROGRAM_DIR");
    drawfix::LookDownZ(off.View());
  }
  TTempDir ProgramDir;
  std::unique_ptr<TAssyForm> Doc;
};

}  // namespace

TEST(SplineCutDraw, CurveClickedOnASphereCutsTheCapWithAWallToTheFloor) {
  drawfix::TFormTestScope scope;
  QtTestApp();
  struct TRestore {
    TGlobalBaseProperty Saved = GlobalBaseProperty();
    ~TRestore() { GlobalBaseProperty() = Saved; }
  } restore;
  GlobalBaseProperty().UseAcceleration = false;
  auto off = std::make_unique<TOffscreenGLView>(kSplineCutViewSize, kSplineCutViewSize);
  PinGLDriverModules();
  {
    TSplineCutViewDocument real(*off);
    TwyOpenGLWindowComponentA& view = off->View();
    view.ObjectTransform->Scale = {4, 4, 4};
    TSysModel sphere, output;
    meshfix::MakeSphere(sphere, 4);
    // Scales the fixture's vertices by 10 in place. Normals are recalculated afterwards, once the
    // vertices are in their final positions.
    for (TSysVertex* v : sphere.Vertices) v->SetPosition(VectorScale3f(v->Position(), 10));
    sphere.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    TOSplineCutAndExtrudeToPlaneFeature feature(real.Doc.get());
    feature.SetInputModel(&sphere);
    feature.SetOutputModel(&output);
    // The sphere's bottom cap lies inside the default prism too.
    feature.GetCutComponent().PrismHalfHeight = 5;
    TOSplineCutAndExtrudeToPlaneFeatureBaseForm form(real.Doc.get());
    form.SetFeature(&feature);
    form.Show();
    // A reference to the feature's own spline, so the checks below see what the clicks on the form
    // have done.
    TSysSpline& curve = *feature.GetCutSpline();
    const auto click = [&](int x, int y) {
      form.UserMouseDown(mbLeft, TShiftState{ssLeft}, x, y);
      form.UserMouseUp(mbLeft, TShiftState{}, x, y);
    };
    // Height of the sphere at distance 4 from its axis: 10 * 10 - 4 * 4 = 84, so z is about 9.17
    // and the clicked points lie on the surface.
    const float z = std::sqrt(84.0f);
    for (int i = 0; i < 10; ++i) {
      // The angles run from 10.8 to 334.8 degrees in steps of 36. Neighbouring points are about
      // 2.47 apart, the last and the first included, so none of these ten clicks should hit the
      // first point and close the curve early.
      const float a = 2 * std::numbers::pi_v<float> * (static_cast<float>(i) + 0.3f) / 10;
      int x, y;
      drawfix::ModelPointPixel(view, {4 * std::cos(a), 4 * std::sin(a), z}, x, y);
      click(x, y);
    }
    ASSERT_EQ(curve.PointCount, 10);
    EXPECT_FALSE(curve.AllSet);
    int x0, y0;
    // Uses the stored position of the point, which can differ slightly from the aimed one because
    // clicks fall on whole pixels. The click goes one pixel beside it, so closing must not depend
    // on an exact hit.
    drawfix::ModelPointPixel(view, curve.FirstPoint->Position(), x0, y0);
    click(x0 + 1, y0);
    ASSERT_TRUE(curve.AllSet);
    EXPECT_TRUE(curve.GetClosed());
    ASSERT_NE(feature.PrismReference, nullptr) << "closing the curve previews the prism";

    form.editExtrudeSize->SetValue(3);
    // The change handler is called directly so that the new size is taken up before Apply.
    form.editExtrudeSizeChange();
    form.BtnApply->click();
    ASSERT_TRUE(feature.GetRebuildSucceeded()) << scope.Sink.LastText();
    // With no vertices at all, lowest would stay at 1e9 and fail the floor check.
    float lowest = 1e9f, widest = 0;
    for (TSysVertex* v : output.Vertices) {
      lowest = std::min(lowest, v->Z);
      widest = std::max(widest, std::hypot(v->X, v->Y));
    }
    // Read back from the component because the clicked points are only near z = 9.17; the floor
    // then lies at about 6.17.
    const float plane = feature.GetCutComponent().PlanePoint.Z;
    EXPECT_NEAR(lowest, plane - 3, 1e-3) << "the floor 3 below the curve's plane";
    // The curve has radius 4, while the sphere reaches 10 at its equator, so a shell left uncut or
    // kept on the wrong side of the curve would exceed 5.5.
    EXPECT_LT(widest, 5.5f);

    const TVector3f down{0, 0, -1};
    const auto draw = [&] {
      glEnable(GL_LIGHTING);
      DrawSysModel(&output, down, 0, false, 1, nullptr, true, 1.0f);
      form.OpenGLDraw(0);
      feature.OpenGLDraw(1);
    };
    const QImage picture = RenderOffscreen(*off, draw, "spline-cut-view").mirrored();
    std::filesystem::create_directories(testsupport::TestOutputDir());
    picture.save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/spline-cut-view.png"));
    form.grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/spline-cut-form.png"));
    // The cap is lit in the middle of the view; the corners stay background.
    const QColor middle = picture.pixelColor(kSplineCutViewSize / 2, kSplineCutViewSize / 2);
    const QColor corner = picture.pixelColor(2, 2);
    // The axis of the cap runs through the middle of the view, so equal colours here would mean
    // that the cap wasn't drawn.
    EXPECT_NE(middle, corner);
    EXPECT_EQ(scope.Sink.Count(), 0u) << scope.Sink.LastText();
    form.BtnOK->click();
  }
  // The view goes last, after the inner block has destroyed the form, the feature and the document
  // that use it.
  off.reset();
}
