// Curve objects drawn into an off-screen framebuffer and read back: the
// B-spline curve through GLU with its control points, the piecewise-linear
// curve left open, and a GLU NURBS error raised after the GLU call.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <string>

#include "formats/niSysObjectMiscUnit.h"
#include "formats/qeSysObjectMiscUnit.h"
#include "formats/qeSysObjectUnit.h"
#include "support/OffscreenDrawing.h"
#include "view/ViewRenderingUnit.h"

namespace {

TEST(CurveDraw, BSplineCurveAndOpenPolyline) {
  TOffscreenDrawing d;
  TSysObjectBSplineCurve spline;
  spline.SetCurve(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{-2, 1, 0}, {-0.5f, 1, 0}, {0.5f, 1, 0}, {2, 1, 0}});
  // The control points lie on this curve: without a depth test they show
  // over it.
  glDisable(GL_DEPTH_TEST);
  spline.Draw({0, 0, -1}, 1, nullptr, /*Outline=*/false, nullptr);
  TSysObjectPwlCurve pwl;
  pwl.Points = {{-2, -2, 0}, {2, -2, 0}, {2, 0, 0}};
  pwl.PointCount = 3;
  pwl.Color = RGBColor(255, 0, 0);
  pwl.Draw({0, 0, -1}, 0, nullptr, /*Outline=*/false, nullptr);
  d.Finish("curve_draw.png");

  EXPECT_TRUE(NearColor(d.At(1.2f, 1), 255, 255, 0)) << "the curve in yellow";
  EXPECT_TRUE(NearColor(d.At(-0.5f, 1), 0, 0, 0)) << "a control point in black";
  EXPECT_TRUE(NearColor(d.At(0, 1.3f), 255, 255, 255, 10)) << "beside the curve";
  EXPECT_TRUE(NearColor(d.At(0, -2), 255, 0, 0)) << "the polyline's first segment";
  EXPECT_TRUE(NearColor(d.At(2, -1), 255, 0, 0)) << "the polyline's second segment";
  EXPECT_TRUE(NearColor(d.At(0, -1), 255, 255, 255, 10)) << "no closing segment";
}

TEST(CurveDraw, NurbsErrorBecomesAnException) {
  TOffscreenDrawing d;
  TSysObjectBSplineCurve spline;
  spline.SetCurve(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{-2, 1, 0}, {-0.5f, 1, 0}, {0.5f, 1, 0}, {2, 1, 0}});
  // Knots set behind the checks, as a broken file might leave them.
  spline.Knots = {1, 1, 1, 1, 0, 0, 0, 0};
  try {
    spline.Draw({0, 0, -1}, 0, nullptr, /*Outline=*/false, nullptr);
    FAIL() << "no error was raised";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("GLUNurbs error: ", 0), 0u) << e.what();
  }
  EXPECT_NO_THROW(RaiseGLUNurbsError());
}

}  // namespace
