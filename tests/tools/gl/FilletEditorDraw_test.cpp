// The fillet editor on an off-screen view with a known camera: a drag
// across a tube places the cut plane (turned towards the tip and copied
// into the feature), a drag on the ring, once the view looks at the plane
// from above, tilts it; the picture shows the plane with its section, the
// side planes and the preview band; Apply fillets the tube into a closed
// solid.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QImage>
#include <QPushButton>
#include <cmath>
#include <memory>

#include "editing/qt/EditingFormFixtures.h"
#include "features/gl/DrawingView.h"
#include "foundation/math/ibQuaternion.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/PlaneControl.h"
#include "tools/SolidChecks.h"
#include "tools/TubeFixtures.h"
#include "tools/qt/OFilletFeatureBaseFormUnit.h"
#include "view/ExpressionEval.h"
#include "view/gl/OffscreenRender.h"
#include "view/ibCamera.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr int kSize = 320;

struct TViewPixels {
  TwyOpenGLWindowComponentA& View;
  void Of(const TVector3f& p, int& x, int& y) {
    TVector3f w;
    View.ConvertPoint(0, p, w);
    x = static_cast<int>(std::lround(w.X));
    y = kSize - static_cast<int>(std::lround(w.Y));
  }
};

int Count(const QImage& img, bool (*match)(const QColor&)) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += match(img.pixelColor(x, y));
  return n;
}

}  // namespace

TEST(FilletEditorDraw, ADragPlacesThePlaneTheRingTiltsItAndApplyFillets) {
  drawfix::TFormTestScope scope;
  {
    drawfix::TEditorDrawView drawing(kSize, 5, /*accelerated=*/false);
    TwyOpenGLWindowComponentA& view = drawing.View().View();
    drawfix::LookDownZ(view);
    view.ObjectTransform->Translation = {0, 25, 0};
    TViewPixels pixel{view};
    TDrawingDocument& doc = drawing.Document();
    // A tube of radius 3 along -y, its tip's pole at y = 3.
    TSysModel input, output;
    tubefix::TTube t = tubefix::Straight(20, 3);
    t.Around = 30;
    t.Spacing = 0.6;
    tubefix::MakeTube(input, t);
    TOFilletFeature feature;
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
    feature.WallDistance = 1.5f;
    feature.Extend = 1.0f;
    TOFilletFeatureBaseForm form(&doc);
    form.SetFeature(&feature);
    form.Show();
    ASSERT_EQ(form.MainPlane().GetView(), &view);
    EXPECT_FALSE(form.MainPlane().GetPlaced());

    // A drag across the tube, 5 below its tip.
    int x0, y0, x1, y1;
    pixel.Of({-6, -2, 0}, x0, y0);
    pixel.Of({6, -2, 0}, x1, y1);
    form.UserMouseDown(mbLeft, TShiftState{}, x0, y0);
    form.UserMouseMove(TShiftState{ssLeft}, x1, y1);
    form.UserMouseUp(mbLeft, TShiftState{}, x1, y1);
    ASSERT_TRUE(form.MainPlane().GetPlaced());
    EXPECT_TRUE(form.PlaneOriented());
    EXPECT_NEAR(feature.PlaneNormal.Y, 1, 1e-4) << "turned away from most of the tube";
    EXPECT_NEAR(feature.PlanePoint.Y, -2, 0.2);
    EXPECT_NEAR(feature.PlanePoint.X, 0, 0.02);
    EXPECT_TRUE(form.WallPlane().GetVisible());
    EXPECT_TRUE(form.ExtendPlane().GetVisible());

    // Seen from above the plane, the ring's far side is grabbed and pulled
    // towards the tip.
    view.ObjectTransform->Rotation = QuaternionFromAxisAngle({1, 0, 0}, 0.9f);
    const TVector3f p = form.MainPlane().GetPosition();
    const float size = form.MainPlane().GetSize();
    pixel.Of(VectorAdd3f(p, {-size, 0, 0}), x0, y0);
    pixel.Of(VectorAdd3f(p, {-0.6f * size, 0.6f * size, 0}), x1, y1);
    form.UserMouseDown(mbLeft, TShiftState{}, x0, y0);
    ASSERT_TRUE(form.MainPlane().GetRotating());
    form.UserMouseMove(TShiftState{ssLeft}, x1, y1);
    form.UserMouseUp(mbLeft, TShiftState{}, x1, y1);
    EXPECT_FALSE(form.MainPlane().GetRotating());
    const TVector3f n = feature.PlaneNormal;
    EXPECT_NEAR(n.Z, 0, 0.02) << "turned about the axis across the grab";
    EXPECT_GT(std::fabs(n.X), 0.1f) << "tilted";
    EXPECT_NEAR(VectorLength3f(n), 1, 1e-5);
    EXPECT_TRUE(form.BtnApply->isEnabled());

    // The editor's drawing over the uncut tube.
    const TVector3f down{0, 0, -1};
    const auto draw = [&] {
      glEnable(GL_LIGHTING);
      DrawSysModel(&output, down, 0, false, 1, nullptr, true, 1.0f);
      form.OpenGLDraw(0);
      DrawSysModel(&output, down, 1, false, 1, nullptr, true, 1.0f);
      form.OpenGLDraw(1);
    };
    const QImage img = RenderOffscreen(drawing.View(), draw, "fillet-editor-view");
    editfix::SaveShot(form, "fillet-editor-form.png");
    // The discs and the band, teal over the grey tube and the white ground.
    const int teal = Count(img, [](const QColor& c) { return c.green() > c.red() + 25 && c.blue() > c.red() + 25; });
    const int section = Count(img, [](const QColor& c) { return c.green() > 90 && c.red() < 60 && c.blue() < 60; });
    EXPECT_GT(teal, 2000);
    EXPECT_GT(section, 20) << "the section in the plane";
    ASSERT_GT(form.PreviewModel()->Facets.Count, 0);

    form.BtnApplyClick();
    ASSERT_TRUE(feature.GetRebuildSucceeded());
    solidfix::ExpectClosedSolid(output, 1, "the tube filleted at the tilted plane");
    EXPECT_EQ(scope.Sink.Count(), 0u);
    form.BtnCancel->click();
  }
}
