// The spline extraction drawn in an off-screen view looking down -Z: a curve
// drawn over the top of a tube along x, rebuilt while its form is hidden,
// shows a sphere of radius 1 in the inspection colour at each control point
// on the surface, and nothing between them. The picture is saved.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "features/gl/DrawingView.h"
#include "inspection/gl/TubeDrawFixtures.h"
#include "inspection/gl/WindowProjection.h"
#include "inspection/qt/ISplineExtractFeatureFormUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/TempDir.h"
#include "tools/qt/voSelectionHandlerComponentA.h"

namespace {

constexpr int kSize = 200;

TEST(SplineExtractionDraw, SpheresAtTheControlPointsOnTheSurface) {
  drawfix::TFormTestScope scope;
  drawfix::TEditorDrawView view(kSize, 10, /*accelerated=*/false);
  TTempDir dir;
  tubefix::PrepareDocument(view);
  TwyOpenGLWindowComponentA& gl = view.View().View();
  ASSERT_NE(tubefix::OpenTube(view.Document(), dir, 0, 5, -6, 6, 6, 64), nullptr);
  auto* form = tubefix::AddForm<TISplineExtractFeatureForm>(view.Document(), afISplineExtract);
  ASSERT_NE(form, nullptr);
  TvoSelectionComponentA picks;
  for (float x : {-4.0f, 0.0f, 4.0f}) picks.StoreClosest({x, 0, 20}, {0, 0, -1});
  TssaSelectionPtr* op = form->voSelectionHandlerComponentA1->SelectionComponent().StoreSpline(
      false, picks, 0.1f, 0.25f, false, 0, 0.1f, 0.3f, 0.01f);
  ASSERT_NE(op, nullptr);
  // Where the picks went, lifted off the surface: the rebuild lays them
  // back on it.
  float x = -4;
  for (TSysVertex* p : op->DataAs<TssaSplineSelection>()->Spline->Points()) {
    p->SetPosition({x, 0.5f, 7});
    x += 4;
  }
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
  ASSERT_FALSE(form->isVisible());
  form->SetVisible(true);
  const QImage img = RenderOffscreen(
      view.View(),
      [form] {
        form->OpenGLDraw(0);
        form->OpenGLDraw(1);
      },
      "inspection-spline-extraction");
  auto pixel = [&](const TVector3f& p) {
    double x = 0, y = 0;
    inspfix::ProjectToWindow(gl, p, x, y);
    return img.pixelColor(int(std::lround(x)), kSize - 1 - int(std::lround(y)));
  };
  int spheres = 0;
  ASSERT_EQ(form->Splines().size(), 1u);
  for (TSysVertex* p : form->Splines().front()->Points()) {
    EXPECT_NEAR(p->X, -4 + 4 * spheres, 0.05) << "a control point in its place";
    // On the tube's top, within the facets' sag.
    EXPECT_NEAR(std::hypot(p->Y, p->Z), 5, 0.01);
    const QColor c = pixel(p->Position());
    EXPECT_NE(c, QColor(Qt::white)) << p->X;
    EXPECT_GT(c.green(), c.red() + 20) << "the inspection colour at " << p->X;
    ++spheres;
  }
  EXPECT_EQ(spheres, 3);
  EXPECT_EQ(pixel({-2, 0, 5}), QColor(Qt::white));
  EXPECT_EQ(pixel({0, 2.5f, 5}), QColor(Qt::white));
  view.Document().SetView(nullptr);
}

}  // namespace
