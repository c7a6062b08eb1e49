// Pictures and texts on a sketch drawn with OpenGL and read back: upright,
// mirrored, in the pass that matches their blending; and the sketch popup
// that removes the polyline point nearest to a pick ray.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPixmap>

#include "geometry/ni2DPrimitiveUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "support/PictureFixtures.h"
#include "support/TestPaths.h"
#include "view/gl/geometry/SketchCanvas.h"
#include "view/niRenderingContext.h"
#include "view/qt/TextRasterizerQt.h"
#include "view/qt/niSketchPopupQt.h"

namespace {

using sketchgl::kSize;

// The canvas with a texture handler on its view's contexts.
class PictureCanvas : public sketchgl::SketchCanvas {
 public:
  // The base class has already built the view and made its context current, so the handler can be
  // taken from it here.
  PictureCanvas() { Handler.RCHandler = View().GetRCHandler(); }
  // This body runs before the base class destroys the view, so the context whose texture names are
  // deleted still exists.
  ~PictureCanvas() { Handler.DeleteNamesOfRC(Handler.RCHandler->CurrentContext()); }

  TTextureHandler Handler;
};

// Each channel may be off by up to 29, which absorbs rounding in blending and texture filtering;
// alpha is not compared.
bool Ni2DPrimitivePicturesDrawIsColour(const QColor& c, int r, int g, int b) {
  return std::abs(c.red() - r) < 30 && std::abs(c.green() - g) < 30 && std::abs(c.blue() - b) < 30;
}

// 40 x 20 pixels: the top half red, the bottom half blue, the left quarter
// of the bottom half green.
TPicture Flag() {
  // Row 0 is the top and the triples run blue, green, red: {0, 0, 255} for y < 10 is the red top
  // half, and {255, 0, 0} is the blue below it.
  return PictureOf(40, 20, [](int x, int y) {
    if (y < 10) return std::array<int32_t, 3>{0, 0, 255};
    return x < 10 ? std::array<int32_t, 3>{0, 255, 0} : std::array<int32_t, 3>{255, 0, 0};
  });
}

TEST(SketchPictureDrawing, PictureIsUprightInTheMatchingPassAndMirrors) {
  PictureCanvas canvas;
  T2DPrimitiveBitmap picture;
  ASSERT_NE(picture.SetBitmap(Flag(), &canvas.Handler, false, 0), nullptr);
  // Height follows the 40 x 20 image, so the picture spans x -8 .. 8 and y -4 .. 4. Green then
  // covers x -8 .. -4 below y = 0, with the probe (-6, -2) at its middle, while (0, 5) and (9, 0)
  // lie one unit outside.
  picture.SetWidth(16);  // 16 x 8 about the origin
  const TMatrix4x4f id = IdentityMatrix4x4f;

  // The pass that must draw nothing comes first, while the canvas is still white; after the opaque
  // draw a white probe could no longer show it.
  picture.Draw(/*Transparent=*/true, id, 0);
  QImage image = canvas.Read();
  EXPECT_TRUE(Ni2DPrimitivePicturesDrawIsColour(PictureCanvas::At(image, 0, 2), 255, 255, 255))
      << "opaque pictures skip the transparent pass";

  picture.Draw(/*Transparent=*/false, id, 0);
  image = canvas.Read();
  PictureCanvas::Save(image, "sketch_picture.png");
  EXPECT_TRUE(Ni2DPrimitivePicturesDrawIsColour(PictureCanvas::At(image, 0, 2), 255, 0, 0)) << "top half up";
  EXPECT_TRUE(Ni2DPrimitivePicturesDrawIsColour(PictureCanvas::At(image, 2, -2), 0, 0, 255));
  EXPECT_TRUE(Ni2DPrimitivePicturesDrawIsColour(PictureCanvas::At(image, -6, -2), 0, 255, 0))
      << "green at the lower left";
  EXPECT_TRUE(Ni2DPrimitivePicturesDrawIsColour(PictureCanvas::At(image, 6, -2), 0, 0, 255));
  EXPECT_TRUE(Ni2DPrimitivePicturesDrawIsColour(PictureCanvas::At(image, 0, 5), 255, 255, 255))
      << "nothing beyond the picture";
  EXPECT_TRUE(Ni2DPrimitivePicturesDrawIsColour(PictureCanvas::At(image, 9, 0), 255, 255, 255));

  // Without clearing, the red expected at (0, 2) after mirroring could be left over from the first
  // drawing.
  canvas.Clear();
  picture.MirrorImage();
  picture.Draw(/*Transparent=*/false, id, 0);
  image = canvas.Read();
  EXPECT_TRUE(Ni2DPrimitivePicturesDrawIsColour(PictureCanvas::At(image, 6, -2), 0, 255, 0))
      << "mirrored: green at the lower right";
  EXPECT_TRUE(Ni2DPrimitivePicturesDrawIsColour(PictureCanvas::At(image, -6, -2), 0, 0, 255));
  EXPECT_TRUE(Ni2DPrimitivePicturesDrawIsColour(PictureCanvas::At(image, 0, 2), 255, 0, 0)) << "still upright";

  // A placement moves and turns the whole picture.
  canvas.Clear();
  // The translation stands in the fourth column: x' = 1 - y and y' = x. The red point (0, 2)
  // therefore lands on (-1, 0) and the blue point (0, -2) on (3, 0). The picture is still mirrored
  // here, but both probes lie on its middle axis, where that makes no difference.
  const TMatrix4x4f turned = {{{0, -1, 0, 1}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  picture.Draw(/*Transparent=*/false, turned, 0);
  image = canvas.Read();
  EXPECT_TRUE(Ni2DPrimitivePicturesDrawIsColour(PictureCanvas::At(image, -1, 0), 255, 0, 0))
      << "the top turned to the left";
  EXPECT_TRUE(Ni2DPrimitivePicturesDrawIsColour(PictureCanvas::At(image, 3, 0), 0, 0, 255));

  // Asked for transparency, it leaves the opaque pass to the transparent one;
  // without an image its colour shows with alpha 255 - 128.
  canvas.Clear();
  T2DPrimitiveBitmap plain;
  plain.Colour = 0x0000FF;
  plain.SetWidth(10);
  // Set after SetWidth, because SetWidth can change Height itself, as the text test below checks.
  plain.Height = 10;
  plain.Draw(/*Transparent=*/false, id, 128);
  image = canvas.Read();
  EXPECT_TRUE(Ni2DPrimitivePicturesDrawIsColour(PictureCanvas::At(image, 0, 0), 255, 255, 255));
  plain.Draw(/*Transparent=*/true, id, 128);
  image = canvas.Read();
  // Alpha is 255 - 128 = 127, so over white the red stays 255 while green and blue become 255 * (1
  // - 127/255) = 128.
  EXPECT_TRUE(Ni2DPrimitivePicturesDrawIsColour(PictureCanvas::At(image, 0, 0), 255, 128, 128));
  glDisable(GL_BLEND);
}

TEST(SketchPictureDrawing, TextShowsOnTheSketch) {
  PictureCanvas canvas;
  // The rasterizer and the texture handler are both in place before SetText, since the image size
  // is read straight after it.
  InstallQtTextRasterizer();
  T2DPrimitiveText text;
  text.SetTextureHandler(&canvas.Handler);
  text.SetText("Impression 42");
  ASSERT_EQ(text.GetText(), "Impression 42");
  // An assertion that ends the test, because ImageWidth is the divisor in the height check below.
  ASSERT_GT(text.ImageWidth, 40);
  text.SetWidth(18);
  EXPECT_NEAR(text.Height, 18.0f * text.ImageHeight / text.ImageWidth, 1e-4);
  text.Draw(/*Transparent=*/false, IdentityMatrix4x4f, 0);
  const QImage image = canvas.Read();
  PictureCanvas::Save(image, "sketch_text.png");
  int dark = 0, outsideDark = 0;
  for (int x = 0; x < kSize; ++x)
    for (int y = 0; y < kSize; ++y) {
      // At 10 pixels per unit the 18 wide text reaches 90 pixels either side of the centre, and
      // its height reaches Height * 5 pixels up and down. The area is symmetric, so the bottom-up
      // row order does not matter.
      const bool inside = std::abs(x - kSize / 2) < 90 && std::abs(y - kSize / 2) < text.Height / 20 * kSize / 2;
      // Pale pixels at the smoothed edges of letters count neither as text nor as stray marks.
      const bool isDark = image.pixelColor(x, y).lightness() < 100;
      if (isDark && inside) ++dark;
      if (isDark && !inside) ++outsideDark;
    }
  EXPECT_GT(dark, 100) << "the letters show";
  EXPECT_EQ(outsideDark, 0);
}

TEST(SketchPopup, RemovesThePointNearestToTheRay) {
  // Qt widgets need an application object; the other tests get it through the canvas, which this
  // one does not use.
  QtTestApp();
  TSysSketch sketch;
  sketch.AxisU = {1, 0, 0};
  sketch.AxisV = {0, 1, 0};
  // With these axes a ray straight down z meets the plane z = 5 at sketch coordinates equal to its
  // own x and y.
  sketch.PlaneOrigin = {0, 0, 5};
  TniSketchPopup popup;
  EXPECT_FALSE(popup.AddItem->isEnabled());
  EXPECT_EQ(popup.RemoveItem->text(), "Remove");
  popup.ShowAt(100, 100, {1, 1, 20}, {0, 0, -1}, sketch);
  EXPECT_FALSE(popup.isVisible()) << "no polyline, no menu";

  auto line = std::make_unique<T2DPrimitivePolyLine>();
  for (const TVector2f& p : {TVector2f{0, 0}, {4, 0}, {4, 4}}) line->AddPoint2D(p);
  // The list takes ownership of the polyline on the next line, so this plain pointer is kept for
  // the later checks and stays usable only while the list holds the line.
  T2DPrimitivePolyLine* l = line.get();
  sketch.SketchPrimitives->Add(std::move(line));
  int removed = 0;
  popup.OnPointRemoved = [&] { ++removed; };

  // The ray meets the sketch at (4.6, 0), nearest to point 1 at (4, 0). The point is still
  // reported as selected, but beyond the pick distance the item is disabled and the menu stays
  // hidden.
  popup.ShowAt(100, 100, {4.6f, 0, 20}, {0, 0, -1}, sketch);
  EXPECT_EQ(popup.SelectedPoint, 1);
  EXPECT_FALSE(popup.RemoveItem->isEnabled()) << "0.6 from the ray is too far";
  EXPECT_FALSE(popup.isVisible());

  // Here the hit (4.3, 3.8) is about 0.36 from point 2 at (4, 4), which is close enough to offer
  // removal.
  popup.ShowAt(100, 100, {4.3f, 3.8f, 20}, {0, 0, -1}, sketch);
  EXPECT_EQ(popup.SelectedPolyLine, l);
  EXPECT_EQ(popup.SelectedPoint, 2);
  EXPECT_TRUE(popup.RemoveItem->isEnabled());
  EXPECT_TRUE(popup.isVisible());
  QApplication::processEvents();
  popup.grab().save(QString(testsupport::TestOutputDir()) + "/sketch_popup.png");
  popup.RemoveItem->trigger();
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(l->PointCount(), 2);
  EXPECT_EQ(popup.SelectedPoint, -1);
  // Removal has reset the selection to -1, so a second call must leave the polyline alone and not
  // run the callback again.
  popup.RemovePoint();
  EXPECT_EQ(removed, 1) << "nothing selected, nothing removed";
  popup.close();
}

}  // namespace
