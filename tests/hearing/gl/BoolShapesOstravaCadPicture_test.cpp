// The custom-shapes step form's CAD picture under a real OpenGL context: a
// shape's model file is drawn off-screen, seen along (1, -1, 1), into the
// 96 x 96 picture on the form; a file that does not load leaves no
// picture.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <set>
#include <string>

#include "hearing/placement/ComponentFixtures.h"
#include "hearing/shell/qt/OBoolShapesFeatureOstravaFormUnit.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/gl/PinGLDriver.h"

TEST(BoolShapesOstravaCadPicture, AShapesModelFileIsDrawnIntoTheStepsPicture) {
  QtTestApp();
  PinGLDriverModules();
  TTempDir dir;
  const std::string file = dir.File("logo.stl");
  component_test::WriteBox(file, {0, 0, 0}, {2, 3, 1});
  TOBoolShapesFeatureOstravaForm form;
  form.ImageGeometryCad->hide();
  form.ShowGeometryPicture(dir.File("missing.stl"));
  EXPECT_TRUE(form.ImageGeometryCad->pixmap().isNull());
  EXPECT_TRUE(form.ImageGeometryCad->isHidden());

  form.ShowGeometryPicture(file);
  ASSERT_FALSE(form.ImageGeometryCad->pixmap().isNull());
  EXPECT_FALSE(form.ImageGeometryCad->isHidden());
  const QImage image = form.ImageGeometryCad->pixmap().toImage();
  EXPECT_EQ(image.size(), QSize(96, 96));
  // The box shows as more than the background: shaded faces of its own.
  const QRgb background = image.pixel(0, 0);
  std::set<QRgb> colours;
  int32_t covered = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      colours.insert(image.pixel(x, y));
      covered += image.pixel(x, y) != background ? 1 : 0;
    }
  EXPECT_GT(colours.size(), 2u);
  EXPECT_GT(covered, 200);
  EXPECT_LT(covered, 96 * 96);
  QDir().mkpath(testsupport::TestOutputDir());
  image.save(QString(testsupport::TestOutputDir()) + "/custom-shapes-cad-picture.png");
}
