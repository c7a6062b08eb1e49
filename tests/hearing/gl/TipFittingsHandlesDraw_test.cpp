// The transducer-exit editor's handles drawn in an off-screen view over the
// plate, seen from the front: the point P as a blue sphere, the direction
// handle H purple above it, the offset handle G red between them, and P
// yellow while it is dragged. The view is pictured.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <memory>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/gl/DrawingView.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/shell/OShapeBoolFixtures.h"
#include "hearing/shell/qt/OTipFittingsFeatureBaseFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/gl/OffscreenRender.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr int kTipHandlesViewSize = 300;

// Pixels around (X0, Y0) where Pick says yes.
template <class Pick>
int TipHandlesCount(const QImage& img, int x0, int y0, int r, Pick pick) {
  int n = 0;
  for (int y = std::max(0, y0 - r); y <= std::min(img.height() - 1, y0 + r); ++y)
    for (int x = std::max(0, x0 - r); x <= std::min(img.width() - 1, x0 + r); ++x) n += pick(img.pixelColor(x, y));
  return n;
}

}  // namespace

TEST(TipFittingsHandlesDraw, HandlesAlongTheAxis) {
  drawfix::TFormTestScope scope;
  QtTestApp();
  TTempDir programDir;
  TSysModel input, output;
  oshapeboolfix::AddGridBox(input, {-10, 0, -10}, {10, 4, 10}, 1.0f);
  output.Assign(input);
  auto off = std::make_unique<TOffscreenGLView>(kTipHandlesViewSize, kTipHandlesViewSize);
  PinGLDriverModules();
  TwyOpenGLWindowComponentA& view = off->View();
  auto doc = std::make_unique<TAssyForm>();
  doc->InitFeatureTree();
  setenv("WB_PROGRAM_DIR", programDir.Path().c_str(), 1);
  doc->SetView(&view);
  unsetenv("WB_PROGRAM_DIR");
  // From the front (+z towards the eye), the axis up the picture.
  TCamera& camera = *view.Camera;
  camera.Eye = {0, 0, 250};
  camera.Target = {0, 0, 0};
  camera.Up = {0, 1, 0};
  camera.FieldOfView = 25;
  camera.Aspect = 1;
  camera.Perspective = false;
  view.ObjectTransform->Scale = {12, 12, 12};
  view.ObjectTransform->Translation = {0, -72, 0};
  view.SetupLighting(1, /*DoRepaint=*/false);
  {
    TOTipFittingsFeature feature(doc.get());
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
    feature.MaxTilt = 20;
    TOTipFittingsFeatureBaseForm form(doc.get());
    form.SetFeature(&feature);
    form.GetSettingsFromFeature();
    form.PressRay({0.05f, 20, 0.03f}, {0, -1, 0}, {0, 0, -1});
    ASSERT_TRUE(form.HasPoint());
    const auto draw = [&] { form.OpenGLDraw(0); };
    const QImage dragged = RenderOffscreen(*off, draw, "tip-fittings-handles-dragged").mirrored();
    form.Release();
    ASSERT_TRUE(feature.GetRebuildSucceeded()) << scope.Sink.LastText();
    const QImage img = RenderOffscreen(*off, draw, "tip-fittings-handles").mirrored();
    const auto blue = [](const QColor& c) { return c.blue() > c.red() + 80 && c.blue() > c.green() + 80; };
    const auto red = [](const QColor& c) { return c.red() > c.green() + 80 && c.red() > c.blue() + 80; };
    const auto purple = [](const QColor& c) { return c.red() > c.green() + 40 && c.blue() > c.green() + 40; };
    const auto yellow = [](const QColor& c) { return c.red() > c.blue() + 80 && c.green() > c.blue() + 80; };
    int x = 0, y = 0;
    drawfix::ModelPointPixel(view, form.Point(), x, y);
    EXPECT_GT(TipHandlesCount(img, x, y, 3, blue), 10) << x << ' ' << y;
    EXPECT_GT(TipHandlesCount(dragged, x, y, 3, yellow), 10) << "P while dragged";
    drawfix::ModelPointPixel(view, form.DirectionHandle(), x, y);
    EXPECT_GT(TipHandlesCount(img, x, y, 2, purple), 5) << x << ' ' << y;
    drawfix::ModelPointPixel(view, form.OffsetHandle(), x, y);
    EXPECT_GT(TipHandlesCount(img, x, y, 1, red), 3) << x << ' ' << y;
    EXPECT_EQ(TipHandlesCount(img, 5, 5, 3, blue), 0) << "nothing in the corner";
  }
}
