// The printer supports under the mushroom drawn with the model into an
// off-screen view, seen from the side and a little from below, for a look at
// the picture and a check that the supports show in their colour beside the
// model's. (The saved picture's rows run from the bottom up.)

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "meshops/voGeneratePrinterSupportsComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/OffscreenDrawing.h"
#include "tests/meshops/SupportFixtures.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

TEST(PrinterSupportsDrawing, StrandsShowUnderTheModel) {
  TSysModel model, supports;
  supportfix::MakeMushroom(model);
  TvoGeneratePrinterSupportsComponentA c;
  c.IModel = &model;
  c.OModel = &supports;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  model.Color = 0x808080;

  TOffscreenDrawing d;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // The scene (about 12 wide, 19 high) into the view's few units, the
  // platform at the bottom, turned so that the strands stand upright.
  glScalef(0.6f, 0.6f, 0.6f);
  glRotatef(-75, 1, 0, 0);
  glRotatef(20, 0, 0, 1);
  glTranslatef(0, 0, -9.5f);
  for (TSysModel* m : {&model, &supports})
    for (uint8_t pass : {0, 1}) DrawSysModel(m, {0, 1, 0}, pass, /*Wireframe=*/false, 1, nullptr, true, 1);
  glPopMatrix();
  const QImage picture = d.Finish("printer-supports.png");

  // The supports' pale blue (166, 202, 240 unlit) beside the model's grey.
  int blue = 0, grey = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QColor p = picture.pixelColor(x, y);
      if (p == QColor(255, 255, 255)) continue;
      if (p.blue() > p.red() + 30) ++blue;
      if (std::abs(p.red() - p.blue()) < 10 && std::abs(p.red() - p.green()) < 10) ++grey;
    }
  EXPECT_GT(blue, 500);
  EXPECT_GT(grey, 500);
}

}  // namespace
