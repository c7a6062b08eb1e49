// Curve objects drawn into an off-screen framebuffer and read back: the
// B-spline curve through GLU with its control points, the piecewise-linear
// curve left open, and a GLU NURBS error raised after the GLU call.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <cstdlib>
#include <string>

#include "formats/niSysObjectMiscUnit.h"
#include "formats/qeSysObjectMiscUnit.h"
#include "formats/qeSysObjectUnit.h"
#include "geometry/ViewRenderingUnit.h"
#include "support/QtTestApp.h"
#include "view/gl/PinGLDriver.h"
#include "view/qt/OffscreenGLCanvas.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr int kSize = 300;

class TDrawing {
 public:
  TDrawing() : off_(kSize, kSize), v_(off_.View()) {
    PinGLDriverModules();
    v_.ObjectTransform->Scale = {2, 2, 2};
    v_.SetupLighting(1, false);
    v_.MakeCurrent();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    v_.SetupViewMatrices();
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
  }
  void Finish(const char* name) {
    v_.SwapGLBuffers();
    image_ = off_.ToImage();
    QDir().mkpath(WB_TEST_OUTPUT_DIR);
    image_.save(QString(WB_TEST_OUTPUT_DIR) + "/" + name);
  }
  QColor At(float x, float y, float z = 0) {
    TVector3f w;
    v_.ConvertPoint(0, {x, y, z}, w);
    return image_.pixelColor(int(w.X), int(w.Y));
  }

 private:
  struct TAppFirst {
    TAppFirst() { QtTestApp(); }
  } app_;
  TOffscreenGLView off_;
  TwyOpenGLWindowComponentA& v_;
  QImage image_;
};

bool Near(const QColor& c, int r, int g, int b, int tolerance = 60) {
  return std::abs(c.red() - r) < tolerance && std::abs(c.green() - g) < tolerance && std::abs(c.blue() - b) < tolerance;
}

TEST(CurveDraw, BSplineCurveAndOpenPolyline) {
  TDrawing d;
  TSysObjectBSplineCurve spline;
  spline.SetCurve(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{-2, 1, 0}, {-0.5f, 1, 0}, {0.5f, 1, 0}, {2, 1, 0}});
  // The control points lie on this curve: without a depth test they show
  // over it.
  glDisable(GL_DEPTH_TEST);
  spline.Draw({0, 0, -1}, 1, nullptr, false, nullptr);
  TSysObjectPwlCurve pwl;
  pwl.Points = {{-2, -2, 0}, {2, -2, 0}, {2, 0, 0}};
  pwl.PointCount = 3;
  pwl.Color = RGBColor(255, 0, 0);
  pwl.Draw({0, 0, -1}, 0, nullptr, false, nullptr);
  d.Finish("curve_draw.png");

  EXPECT_TRUE(Near(d.At(1.2f, 1), 255, 255, 0)) << "the curve in yellow";
  EXPECT_TRUE(Near(d.At(-0.5f, 1), 0, 0, 0)) << "a control point in black";
  EXPECT_TRUE(Near(d.At(0, 1.3f), 255, 255, 255, 10)) << "beside the curve";
  EXPECT_TRUE(Near(d.At(0, -2), 255, 0, 0)) << "the polyline's first segment";
  EXPECT_TRUE(Near(d.At(2, -1), 255, 0, 0)) << "the polyline's second segment";
  EXPECT_TRUE(Near(d.At(0, -1), 255, 255, 255, 10)) << "no closing segment";
}

TEST(CurveDraw, NurbsErrorBecomesAnException) {
  TDrawing d;
  TSysObjectBSplineCurve spline;
  spline.SetCurve(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{-2, 1, 0}, {-0.5f, 1, 0}, {0.5f, 1, 0}, {2, 1, 0}});
  // Knots set behind the checks, as a broken file might leave them.
  spline.Knots = {1, 1, 1, 1, 0, 0, 0, 0};
  try {
    spline.Draw({0, 0, -1}, 0, nullptr, false, nullptr);
    FAIL() << "no error was raised";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("GLUNurbs error: ", 0), 0u) << e.what();
  }
  EXPECT_NO_THROW(RaiseGLUNurbsError());
}

}  // namespace
