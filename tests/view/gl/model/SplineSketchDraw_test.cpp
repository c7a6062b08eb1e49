// Splines and sketches drawn into an off-screen framebuffer and read back:
// a tube in its colour, a pixel line, control points, and a sketch's border,
// grid and axis halves where they belong.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdlib>

#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/OffscreenDrawing.h"

namespace {

// The channel must exceed twice each of the others plus 20, so a shaded green such as (0, 120, 0)
// still counts while grey and white fail. Any letter other than r or g tests blue.
bool Dominant(const QColor& c, char channel) {
  const int r = c.red(), g = c.green(), b = c.blue();
  switch (channel) {
    case 'r':
      return r > 2 * g + 20 && r > 2 * b + 20;
    case 'g':
      return g > 2 * r + 20 && g > 2 * b + 20;
    default:
      return b > 2 * r + 20 && b > 2 * g + 20;
  }
}

// The spline is allocated here and not freed by the tests; each caller adds it to a model's
// Splines list.
TSysSpline* Line(float y, float z, TColor colour) {
  auto* s = new TSysSpline();
  s->AddPoint({-3, y, z});
  s->AddPoint({0, y, z});
  s->AddPoint({3, y, z});
  s->Color = colour;
  return s;
}

TEST(SplineDraw, TubeLineAndControlPoints) {
  TOffscreenDrawing d;
  TSysModel m;
  TSysSpline* tube = Line(1.5f, 0, RGBColor(0, 200, 0));
  tube->SetRadius(0.4f);
  m.Splines->Add(tube);
  TSysSpline* pixels = Line(-1.5f, 0, RGBColor(255, 0, 0));
  // In this mode the radius is not a size in model units: a tube of radius 3 would cover the
  // sample at y = -1.8, which has to stay white.
  pixels->DrawPixels = true;
  pixels->SetRadius(3);
  m.Splines->Add(pixels);
  TSysSpline* points = Line(0, 0, RGBColor(0, 0, 0));
  points->DrawPixels = true;
  points->SetRadius(1);
  points->PointsVisible = true;
  // With vertex colours off the points take PointColor, so blue can be told from the spline's own
  // black.
  points->UseVertexColor = false;
  points->PointColor = RGBColor(0, 0, 255);
  points->PointSize = 0.3f;
  m.Splines->Add(points);
  DrawSysModel(&m, {0, 0, -1}, 0, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/true, 1.0f);
  d.Finish("spline_draw.png");

  // The third coordinate lifts the sample to the front of the tube, whose radius is 0.4.
  EXPECT_TRUE(Dominant(d.At(-1.5f, 1.5f, 0.4f), 'g')) << "the tube";
  EXPECT_TRUE(Dominant(d.At(1.5f, 1.5f, 0.4f), 'g')) << "the tube";
  // The tube spans y = 1.1 to 1.9, so 2.2 is clear of it by 0.3.
  EXPECT_TRUE(NearColor(d.At(-1.5f, 2.2f), 255, 255, 255, 10)) << "beside the tube";
  EXPECT_TRUE(Dominant(d.At(-1.5f, -1.5f), 'r')) << "the pixel line";
  EXPECT_TRUE(NearColor(d.At(-1.5f, -1.8f), 255, 255, 255, 10)) << "beside the line";
  for (float x : {-3.0f, 0.0f, 3.0f}) EXPECT_TRUE(Dominant(d.At(x, 0, 0.3f), 'b')) << "control point at " << x;
}

TEST(SketchDraw, BorderGridAndAxes) {
  TOffscreenDrawing d;
  TSysSketch s;
  s.AxisU = {1, 0, 0};
  s.AxisV = {0, 1, 0};
  // The area is centred on the origin, so a width of 6 and a height of 4 put the borders at U = -3
  // and 3 and V = -2 and 2.
  s.SetWidth(6);
  s.SetHeight(4);
  s.SetGridSpacing(0.5f);
  s.BorderColor = RGBColor(255, 0, 255);
  s.BorderWidth = 3;
  s.GridColor = RGBColor(0, 0, 255);
  glDisable(GL_LIGHTING);
  // Both passes are run so that each part appears whichever pass it belongs to.
  s.Draw({0, 0, -1}, /*TransparentPass=*/false, /*UsePlaneMatrix=*/false, 0);
  s.Draw({0, 0, -1}, /*TransparentPass=*/true, /*UsePlaneMatrix=*/false, 0);
  d.Finish("sketch_draw.png");

  // With a spacing of 0.5, the coordinate 1.25 falls halfway between the grid lines at 1.0 and
  // 1.5, so the sample meets the border alone.
  EXPECT_TRUE(NearColor(d.At(3, 1.25f), 255, 0, 255)) << "right border";
  EXPECT_TRUE(NearColor(d.At(-1.25f, -2), 255, 0, 255)) << "bottom border";
  EXPECT_TRUE(Dominant(d.At(-1.25f, 0.5f), 'b')) << "a grid line parallel to U";
  EXPECT_TRUE(Dominant(d.At(-1.5f, 1.25f), 'b')) << "a grid line parallel to V";
  EXPECT_TRUE(NearColor(d.At(-1.25f, 1.25f), 255, 255, 255, 10)) << "between grid lines";
  // U = 1.75 lies between the grid lines at 1.5 and 2.0, so only the centre line along V = 0 can
  // colour this sample.
  EXPECT_TRUE(Dominant(d.At(1.75f, 0), 'r')) << "the positive U half of the centre line";
  EXPECT_TRUE(Dominant(d.At(-1.75f, 0), 'b')) << "the negative U half";
  EXPECT_TRUE(Dominant(d.At(0, 1.25f), 'g')) << "the positive V half";
  EXPECT_TRUE(NearColor(d.At(3.4f, 0), 255, 255, 255, 10)) << "outside the area";

  // A grid colour with an alpha byte is drawn in the transparent pass only.
  TOffscreenDrawing t;
  s.GridColor = static_cast<TColor>(0x80FF0000u);
  // Border and axes are switched off so that only the grid could colour the sample.
  s.BorderWidth = 0;
  s.ShowAxes = false;
  s.Draw({0, 0, -1}, /*TransparentPass=*/false, /*UsePlaneMatrix=*/false, 0);
  t.Finish("sketch_opaque_pass.png");
  // The same spot was blue in the first picture, where the grid colour had no alpha byte.
  EXPECT_TRUE(NearColor(t.At(-1.25f, 0.5f), 255, 255, 255, 10)) << "nothing in the opaque pass";
}

}  // namespace
