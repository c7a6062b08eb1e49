// The stored points of a selection drawn as lit spheres, read back.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>

#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"
#include "view/drawing/voSelectionComponentADraw.h"
#include "view/qt/OffscreenGLCanvas.h"

namespace {

// Each expectation compares channels by ratio, since lighting changes a sphere's brightness but
// leaves its dominant channels recognisable.
TEST(StoredPoints, EndsAndMiddleInTheirColours) {
  QtTestApp();
  TSysModel sheet;
  TSysVertex* a = sheet.AddVertex({-3, -1, 0});
  TSysVertex* b = sheet.AddVertex({3, -1, 0});
  TSysVertex* c = sheet.AddVertex({3, 1, 0});
  TSysVertex* d = sheet.AddVertex({-3, 1, 0});
  sheet.AddFacet(a, b, c);
  sheet.AddFacet(a, c, d);
  sheet.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  TvoSelectionComponentA points;
  points.OModel = &sheet;
  // The rays start at z = 5 and run down to the sheet at z = 0. With y = 0.1 the middle ray misses
  // the diagonal shared by the two facets, which passes through the origin.
  for (float x : {-1.5f, 0.0f, 1.5f}) points.StoreClosest({x, 0.1f, 5}, {0, 0, -1});

  TOffscreenGLView off(200, 100);
  TwyOpenGLWindowComponentA& v = off.View();
  v.ObjectTransform->Scale = {4, 4, 4};
  v.SetupLighting(1, /*DoRepaint=*/false);
  v.MakeCurrent();
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  v.SetupViewMatrices();
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_MODELVIEW);
  DrawStoredPoints(points, /*HighlightFirst=*/true, /*HighlightLast=*/true, RGBColor(255, 0, 0), RGBColor(0, 0, 255),
                   RGBColor(0, 255, 0), RGBColor(255, 0, 255), 0.4f);
  v.SwapGLBuffers();
  const QImage img = off.ToImage();
  QDir().mkpath(testsupport::TestOutputDir());
  img.save(QString(testsupport::TestOutputDir()) + "/stored_points.png");
  auto at = [&](float x, float y) {
    TVector3f w;
    v.ConvertPoint(0, {x, y, 0}, w);
    // Window y counts up from the bottom and image rows count down from the top, so a w.Y of 30
    // reads row 69. The 100 must match the view's height.
    return img.pixelColor(int(w.X), 100 - 1 - int(w.Y));
  };
  // The first end is highlighted, as there are several points.
  const QColor first = at(-1.5f, 0.1f), middle = at(0, 0.1f), last = at(1.5f, 0.1f);
  // Strong red and blue with little green is the magenta passed as the fourth colour, which
  // replaces the first point's red.
  EXPECT_GT(first.red(), 2 * first.green());
  EXPECT_GT(first.blue(), 2 * first.green());
  EXPECT_GT(middle.green(), 2 * middle.red());
  EXPECT_GT(middle.green(), 2 * middle.blue());
  EXPECT_GT(last.red(), 2 * last.green());
  EXPECT_GT(last.blue(), 2 * last.green());
  // The sheet serves only for picking and is not drawn, so the white clear colour remains here.
  EXPECT_EQ(at(-0.75f, 0.1f), QColor(255, 255, 255)) << "nothing between the points";

  // One point is the first and is not highlighted.
  points.DeleteLast();
  points.DeleteLast();
  v.MakeCurrent();
  // Depth is cleared too: the remaining sphere is redrawn at the same depth, which OpenGL's
  // default GL_LESS test would reject.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  DrawStoredPoints(points, /*HighlightFirst=*/true, /*HighlightLast=*/false, RGBColor(255, 0, 0), RGBColor(0, 0, 255),
                   RGBColor(0, 255, 0), RGBColor(255, 0, 255), 0.4f);
  v.SwapGLBuffers();
  const QImage one = off.ToImage();
  TVector3f w;
  v.ConvertPoint(0, {-1.5f, 0.1f, 0}, w);
  const QColor only = one.pixelColor(int(w.X), 100 - 1 - int(w.Y));
  // HighlightFirst is still true, so low blue proves that a lone point keeps its plain red.
  EXPECT_GT(only.red(), 2 * only.blue());
  EXPECT_GT(only.red(), 2 * only.green());
}

}  // namespace
