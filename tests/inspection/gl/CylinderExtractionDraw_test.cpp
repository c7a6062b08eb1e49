// The cylinder extraction drawn in an off-screen view looking down -Z: a
// tube lying along x, fitted while its form is hidden, shows as a
// translucent band of the inspection colour (both walls over each other)
// with its two end bands opaque, and white beside it. The picture is saved.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <cmath>

#include "features/gl/DrawingView.h"
#include "inspection/gl/TubeDrawFixtures.h"
#include "inspection/gl/WindowProjection.h"
#include "inspection/qt/ICylinderExtractFeatureFormUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/TempDir.h"
#include "tools/qt/voSelectionHandlerComponentA.h"

namespace {

constexpr int kCylinderExtractionDrawSize = 200;

TEST(CylinderExtractionDraw, ATubeAlongXIsATranslucentBandWithOpaqueEnds) {
  drawfix::TFormTestScope scope;
  // A unit about 70 pixels.
  drawfix::TEditorDrawView view(kCylinderExtractionDrawSize, 40, /*accelerated=*/false);
  TTempDir dir;
  tubefix::PrepareDocument(view);
  TwyOpenGLWindowComponentA& gl = view.View().View();
  // Radius 0.8 about the x axis, from x = -1 to 1.
  ASSERT_NE(tubefix::OpenTube(view.Document(), dir, 0, 0.8f, -1, 1, 8, 32), nullptr);
  auto* form = tubefix::AddForm<TICylinderExtractFeatureForm>(view.Document(), afICylinderExtract);
  ASSERT_NE(form, nullptr);
  form->ComboBoxExtractionMethod->setCurrentIndex(0);
  form->voSelectionHandlerComponentA1->SelectionComponent().AddAll(false, ssaef_Facets);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
  ASSERT_TRUE(form->GetHasResult());
  EXPECT_NEAR(form->CylinderRadius, 0.8f, 0.01f);
  ASSERT_FALSE(form->isVisible());
  form->SetVisible(true);

  const QImage img = RenderOffscreen(
      view.View(),
      [form] {
        form->OpenGLDraw(0);
        form->OpenGLDraw(1);
      },
      "inspection-cylinder-extraction");
  auto window = [&](const TVector3f& p) {
    double x = 0, y = 0;
    inspfix::ProjectToWindow(gl, p, x, y);
    return QPoint(int(std::lround(x)), int(std::lround(y)));
  };
  // (32, 128, 128) at alpha 128 twice over white.
  const QColor wall = img.pixelColor(window({0.3f, 0.5f, 0}));
  EXPECT_NEAR(wall.red(), 88, 4);
  EXPECT_NEAR(wall.green(), 160, 4);
  EXPECT_NEAR(wall.blue(), 160, 4);
  EXPECT_EQ(img.pixelColor(window({0.3f, 1.1f, 0})), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(window({1.3f, 0.5f, 0})), QColor(Qt::white));
  // The end bands: black, or light grey while the item is selected.
  const int band = form->GetTreeItem()->GetSelected() ? 192 : 0;
  for (float x : {-0.985f, 0.985f}) {
    const QColor end = img.pixelColor(window({x, 0.5f, 0}));
    EXPECT_NEAR(end.red(), band, 4) << x;
    EXPECT_NEAR(end.green(), band, 4) << x;
  }
  view.Document().SetView(nullptr);
}

}  // namespace
