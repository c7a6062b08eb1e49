// Cutting lines and sketches drawn into an off-screen framebuffer: they show
// only while the view looks along the direction they were made from, only
// in the opaque pass and only with annotations shown; the plane face stays
// off; a copied sketch draws no strokes.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <memory>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "scanproc/SysObjectPlaneAnnotationUnit.h"
#include "scanproc/SysObjectSketchAnnotationUnit.h"
#include "support/OffscreenDrawing.h"
#include "view/ibRenderer.h"

namespace {

const TVector3f kFront{0, 0, -1}, kSide{1, 0, 0};

bool White(const QColor& c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; }

// Pixels that are not white.
int CountColoured(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += White(image.pixelColor(x, y)) ? 0 : 1;
  return n;
}

// One picture: a fresh framebuffer and a renderer on its view (declared
// after it, so that the renderer goes first).
struct TShot {
  TOffscreenDrawing d;
  TRenderer renderer;
  QImage image;
  TShot() { renderer.SetView(&d.View()); }
  TShot& Draw(TSysObject& o, const TVector3f& view, uint8_t pass, const char* name) {
    o.Draw(view, pass, nullptr, false, &renderer);
    image = d.Finish(name);
    return *this;
  }
  int Coloured() const { return CountColoured(image); }
};

class AnnotationViews : public ::testing::Test {
 protected:
  void SetUp() override {
    cut.EndPoint(0).Position = {-0.5f, 0, 0};
    cut.EndPoint(1).Position = {0.5f, 0, 0};
    cut.EndPoint(0).Radius = cut.EndPoint(1).Radius = 0.03f;
    cut.PlaneAnchor = {-0.5f, 0, -0.5f};
    cut.ViewDirection = kFront;
    sketch.ViewDirection = kFront;
    sketch.Lines.AddPoint({-0.5f, 0.3f, 0}, true, 0x00FFFF, 5);
    sketch.Lines.AddPoint({0.5f, 0.3f, 0}, false, 0x00FFFF, 5);
  }
  void TearDown() override { GlobalBaseProperty().ShowAnnotations = true; }

  TSysObjectPlaneAnnotation cut;
  TSysObjectSketchAnnotation sketch;
};

TEST_F(AnnotationViews, CuttingLineOnlyAlongItsDirection) {
  {
    TShot front;
    front.Draw(cut, kFront, 0, "plane_annotation_front.png");
    // The line, orange (red 255, green 128, blue 64), between the ends.
    EXPECT_TRUE(NearColor(front.d.At(0.2f, 0), 255, 128, 64, 40));
    EXPECT_TRUE(NearColor(front.d.At(-0.2f, 0), 255, 128, 64, 40));
    EXPECT_TRUE(White(front.d.At(0, 0.3f)));
  }
  EXPECT_EQ(TShot().Draw(cut, kSide, 0, "plane_annotation_side.png").Coloured(), 0);
  EXPECT_EQ(TShot().Draw(cut, kFront, 1, "plane_annotation_pass1.png").Coloured(), 0);
  GlobalBaseProperty().ShowAnnotations = false;
  EXPECT_EQ(TShot().Draw(cut, kFront, 0, "plane_annotation_hidden.png").Coloured(), 0);
}

TEST_F(AnnotationViews, SketchOnlyAlongItsDirectionAndNotInACopy) {
  {
    TShot front;
    front.Draw(sketch, kFront, 0, "sketch_annotation_front.png");
    EXPECT_TRUE(NearColor(front.d.At(0, 0.3f), 255, 255, 0, 40));
    EXPECT_TRUE(White(front.d.At(0, -0.3f)));
  }
  EXPECT_EQ(TShot().Draw(sketch, kSide, 0, "sketch_annotation_side.png").Coloured(), 0);
  // Looking from the back is another direction too.
  EXPECT_EQ(TShot().Draw(sketch, {0, 0, 1}, 0, "sketch_annotation_back.png").Coloured(), 0);
  std::unique_ptr<TSysObject> copy(sketch.Clone());
  EXPECT_EQ(TShot().Draw(*copy, kFront, 0, "sketch_annotation_copy.png").Coloured(), 0);
  GlobalBaseProperty().ShowAnnotations = false;
  EXPECT_EQ(TShot().Draw(sketch, kFront, 0, "sketch_annotation_hidden.png").Coloured(), 0);
}

// Nothing switches the face on; when it is on, the face shows from the side.
TEST_F(AnnotationViews, PlaneFaceOnlyWhenSwitchedOn) {
  EXPECT_FALSE(cut.ShowPlane);
  cut.ShowPlane = true;
  // A face the camera (looking down -z) sees flat.
  cut.PlaneAnchor = {-0.5f, -0.5f, 0};
  EXPECT_GT(TShot().Draw(cut, {0, -1, 0}, 0, "plane_annotation_face.png").Coloured(), 100);
}

}  // namespace
