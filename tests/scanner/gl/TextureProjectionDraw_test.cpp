// A plane textured from a camera picture of four coloured quarters, drawn
// off-screen through the renderer: each quarter of the drawn plane shows its
// quarter's colour. (The saved picture is upright.)

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QImage>
#include <map>

#include "meshops/voTextureProjectionComponentA.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/QtTestApp.h"
#include "tests/scanner/TextureProjectionFixtures.h"
#include "view/gl/OffscreenRender.h"
#include "view/ibRenderer.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

uint8_t Quarters(int x, int y, int c) {
  static const uint8_t colours[4][3] = {{220, 30, 30}, {30, 200, 30}, {30, 30, 220}, {230, 220, 30}};
  return colours[(y >= 32 ? 2 : 0) + (x >= 32 ? 1 : 0)][c];
}

TEST(TextureProjectionDrawing, PlaneShowsThePictureItWasTexturedFrom) {
  QtTestApp();
  std::unique_ptr<TRenderer> renderer;
  std::unique_ptr<TOffscreenGLView> off = OpenTestView(160, renderer);
  {
    texfix::TCameraScene scene;
    const std::string file = scene.WritePicture("quarters.bmp", 64, 64, Quarters);
    TSysModel model;
    const TVector2d corners[4] = {{4, 4}, {60, 4}, {60, 60}, {4, 60}};
    TSysVertex* v[4];
    for (int k = 0; k < 4; ++k) v[k] = model.AddVertex(scene.PointAt(corners[k], 40));
    model.AddFacet(v[0], v[1], v[2]);
    model.AddFacet(v[0], v[2], v[3]);
    model.RecalcNormals(nullptr, true, true);
    if (VectorDot3f(model.Facets.First->Normal, Vector3dTo3f(scene.view)) > 0)
      for (TSysFacet* f : model.Facets) f->Flip();
    model.RecalcNormals(nullptr, true, true);

    TvoTextureProjectionComponentA c;
    c.SetCalibrationFile(scene.calibrationFile);
    c.TextureWidth = c.TextureHeight = 128;
    c.TextureHandler = renderer->TextureHandler;
    scene.AddImage(c, file);
    c.OModel = &model;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;

    // The plane laid square to the view: picture x to the right, picture
    // rows downwards, so that the drawing shows the picture upright.
    for (int k = 0; k < 4; ++k)
      v[k]->SetPosition({(float(corners[k].X) - 32) / 40, (32 - float(corners[k].Y)) / 40, 0});
    model.RecalcNormals(nullptr, true, true);
    model.Color = RGBColor(255, 255, 255);
    model.DisplayFlags |= 8;  // both sides drawn
    const QImage img = RenderOffscreen(
        *off,
        [&] {
          for (uint8_t pass : {0, 1})
            DrawSysModel(&model, {0, 0, -1}, pass, /*Wireframe=*/false, 1, renderer.get(), /*Lighting=*/false, 1);
        },
        "texture_projection_quarters");
    const auto at = [&](float x, float y) {
      TVector3f w;
      off->View().ConvertPoint(0, {x, y, 0}, w);
      return img.pixelColor(static_cast<int>(w.X), static_cast<int>(w.Y));
    };
    const struct {
      float x, y;
      int quarter;
    } probes[] = {{-0.4f, 0.4f, 0}, {0.4f, 0.4f, 1}, {-0.4f, -0.4f, 2}, {0.4f, -0.4f, 3}};
    for (const auto& p : probes) {
      SCOPED_TRACE(p.quarter);
      const QColor seen = at(p.x, p.y);
      const int x = p.quarter % 2 ? 48 : 16, y = p.quarter / 2 ? 48 : 16;
      EXPECT_NEAR(seen.red(), Quarters(x, y, 0), 12);
      EXPECT_NEAR(seen.green(), Quarters(x, y, 1), 12);
      EXPECT_NEAR(seen.blue(), Quarters(x, y, 2), 12);
    }
  }
  renderer.reset();
}

}  // namespace
