// Slices and slice layers drawn into an off-screen view and read back:
// closed slices as loops, open ones as strips, in their exact colour
// whatever blending and lighting the caller left on.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <functional>
#include <memory>

#include "geometry/PlaneSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/QtTestApp.h"
#include "view/gl/OffscreenRender.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// The view shows about 1.6 units across.
constexpr int kSliceDrawingSize = 120;

TvoSlice* MakeSlice(std::initializer_list<TVector3f> points, bool closed) {
  auto* s = new TvoSlice();
  for (const TVector3f& p : points) s->Append(new TvoSliceVertex(p));
  s->Closed = closed;
  return s;
}

class SliceDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    off = OpenTestView(kSliceDrawingSize, renderer);
  }
  void TearDown() override {
    renderer.reset();
    off.reset();
  }

  // Drawn with blending and lighting on, as a caller may leave them: an
  // alpha of 0 (the colours' own) would then hide the lines.
  QImage Render(const std::function<void()>& Draw, const char* Name) {
    return RenderOffscreen(
        *off,
        [&] {
          glEnable(GL_BLEND);
          glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
          glEnable(GL_LIGHTING);
          Draw();
        },
        Name);
  }

  QColor At(const QImage& img, float x, float y) {
    TVector3f w;
    off->View().ConvertPoint(0, {x, y, 0}, w);
    return img.pixelColor(static_cast<int>(w.X), static_cast<int>(w.Y));
  }

  std::unique_ptr<TOffscreenGLView> off;
  std::unique_ptr<TRenderer> renderer;
};

TEST_F(SliceDrawingTest, ClosedSlicesLoopAndOpenOnesDoNot) {
  TvoSliceLayer layer;
  layer.Add(MakeSlice({{-0.6f, -0.6f, 0}, {0.6f, -0.6f, 0}, {0.6f, 0.6f, 0}, {-0.6f, 0.6f, 0}}, /*closed=*/true));
  layer.Add(MakeSlice({{-0.25f, -0.25f, 0}, {0.25f, -0.25f, 0}, {0.25f, 0.25f, 0}}, /*closed=*/false));
  std::unique_ptr<TvoSlice> single(MakeSlice({{-0.7f, -0.75f, 0}, {0.7f, -0.75f, 0}}, /*closed=*/false));
  const QColor red(255, 0, 0), blue(0, 0, 255), white(255, 255, 255);
  const QImage img = Render(
      [&] {
        DrawSliceLayer3D(layer, RGBColor(255, 0, 0), 2);
        DrawSlice3D(*single, RGBColor(0, 0, 255), 2);
      },
      "slices_layer");
  EXPECT_EQ(At(img, 0, -0.6f), red) << "the square's first side";
  EXPECT_EQ(At(img, -0.6f, 0), red) << "the square's closing side";
  EXPECT_EQ(At(img, 0, -0.25f), red) << "the open slice";
  EXPECT_EQ(At(img, 0.25f, 0), red);
  EXPECT_EQ(At(img, 0, 0), white) << "an open slice has no closing side";
  EXPECT_EQ(At(img, -0.12f, 0.12f), white);
  EXPECT_EQ(At(img, 0, -0.75f), blue);

  const QImage none = Render(
      [&] {
        DrawSliceLayer3D(layer, RGBColor(255, 0, 0), -1);
        DrawSlice3D(*single, RGBColor(0, 0, 255), -1);
        DrawSliceLayer3D(TvoSliceLayer(), RGBColor(255, 0, 0), 2);
      },
      nullptr);
  int drawn = 0;
  for (int y = 0; y < kSliceDrawingSize; ++y)
    for (int x = 0; x < kSliceDrawingSize; ++x) drawn += none.pixelColor(x, y) != white ? 1 : 0;
  EXPECT_EQ(drawn, 0) << "negative widths and an empty layer draw nothing";
}

TEST_F(SliceDrawingTest, SectionOfASphereOverTheModel) {
  TSysModel sphere;
  meshfix::MakeSphere(sphere, 3);
  for (TSysVertex* v : sphere.Vertices) v->SetPosition(VectorScale3f(v->Position(), 0.6f));  // inside the view
  sphere.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  sphere.Color = RGBColor(200, 200, 200);
  // A tilted plane through the centre: one closed contour round the sphere.
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(&sphere, {0, 0, 0}, VectorNormalize3f({0, 1, 0.4f})));
  ASSERT_EQ(layer->Count, 1);
  ASSERT_TRUE(layer->First->Closed);
  const QImage img = Render(
      [&] {
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        for (uint8_t pass : {0, 1})
          DrawSysModel(&sphere, {0, 0, -1}, pass, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/true, 1);
        // Over the model, as a section overlay is shown.
        glDisable(GL_DEPTH_TEST);
        DrawSliceLayer3D(*layer, RGBColor(255, 0, 0), 2);
      },
      "slices_sphere_section");
  // The contour's rightmost point lies on the sphere's outline.
  const TvoSliceVertex* rightmost = layer->First->First;
  for (const TvoSliceVertex* v : *layer->First)
    if (v->Position.X > rightmost->Position.X) rightmost = v;
  EXPECT_EQ(At(img, rightmost->Position.X - 0.01f, rightmost->Position.Y), QColor(255, 0, 0));
  const QColor model = At(img, 0, 0.45f);
  EXPECT_NE(model, QColor(255, 0, 0)) << "away from the contour the model shows";
  EXPECT_NE(model, QColor(255, 255, 255));
}

}  // namespace
