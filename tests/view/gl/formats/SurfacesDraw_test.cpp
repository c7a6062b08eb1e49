// Surfaces drawn into an off-screen framebuffer and read back: trimmed
// surfaces through GLU NURBS with the trimming loop, as the trimmed
// tessellation with knot lines, not at all without an outer boundary, and a
// GLU NURBS error raised after the GLU calls; the surface of revolution's
// tessellation.

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <memory>
#include <string>

#include "formats/SurfaceFixtures.h"
#include "formats/niSysObjectMiscUnit.h"
#include "formats/niSysObjectSurfacesUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "support/OffscreenDrawing.h"

namespace {

// The flat test surface that also hands itself to a GLU NURBS renderer as a
// bilinear patch, so trimmed drawing can be checked without a B-spline
// surface.
class TNurbsTestSurface : public TTestSurface {
 public:
  using TTestSurface::TTestSurface;
  void AddToNurbsRenderer(GLUnurbs* Nurbs) override {
    static GLfloat knots[4] = {0, 0, 1, 1};
    static GLfloat descending[4] = {1, 1, 0, 0};
    GLfloat points[12] = {0, 0, 0, Size, 0, 0, 0, Size, 0, Size, Size, 0};
    gluNurbsSurface(Nurbs, 4, BadKnots ? descending : knots, 4, knots, 3, 6, points, 2, 2, GL_MAP2_VERTEX_3);
  }

  // Hands GLU descending knots, which it refuses.
  bool BadKnots = false;
};

// A 4 x 4 plane at -2..2 (drawn moved by -2), trimmed by a circle of radius
// 1.2 round (-0.12, 0.08), off the knot lines.
std::unique_ptr<TSysObjectTrimmedSurface> TrimmedDisc(bool WithOuter) {
  auto t = std::make_unique<TSysObjectTrimmedSurface>();
  t->BaseSurface = std::make_unique<TNurbsTestSurface>(4, 0, 2, 2);
  if (WithOuter) {
    auto outer = std::make_unique<TSysObjectCurveOnParametricSurface>();
    outer->ParameterCurve.reset(Circle(0.47f, 0.52f, 0.3f, 80, /*Clockwise=*/false));
    t->OuterBoundary = std::move(outer);
  }
  t->Color = RGBColor(255, 0, 0);
  t->SetAccuracy(0.01f);
  return t;
}

bool IsWhite(const QColor& c) { return NearColor(c, 255, 255, 255, 10); }

void DrawMoved(TSysObject& Object, TSysModel* Owner) {
  glPushMatrix();
  glTranslatef(-2, -2, 0);
  Object.Draw({0, 0, -1}, 0, Owner, /*Outline=*/false, nullptr);
  glPopMatrix();
}

TEST(TrimmedSurfaceDraw, ThroughGLUWithTheTrimLoop) {
  TOffscreenDrawing d;
  auto t = TrimmedDisc(/*WithOuter=*/true);
  TSysModel owner;
  owner.ObjectDisplayFlags = kObjectDisplayGLUNurbs | kObjectDisplayTrimmed;
  DrawMoved(*t, &owner);
  d.Finish("trimmed_glu.png");
  const QColor inside = d.At(0.3f, -0.2f);
  EXPECT_GT(inside.red(), 100) << "inside the circle, the surface's red";
  EXPECT_LT(inside.green(), 60);
  EXPECT_TRUE(IsWhite(d.At(-1.8f, -1.8f))) << "the plane's corner is trimmed away";
  EXPECT_TRUE(IsWhite(d.At(1.5f, 0))) << "beyond the rim";
  EXPECT_FALSE(IsWhite(d.At(0.8f, 0))) << "within the rim";
}

TEST(TrimmedSurfaceDraw, BSplineBaseThroughGLU) {
  TOffscreenDrawing d;
  auto t = TrimmedDisc(/*WithOuter=*/true);
  t->BaseSurface.reset(BSplinePlane(-2, 4));
  TSysModel owner;
  owner.ObjectDisplayFlags = kObjectDisplayGLUNurbs | kObjectDisplayTrimmed;
  t->Draw({0, 0, -1}, 0, &owner, /*Outline=*/false, nullptr);
  d.Finish("trimmed_bspline_glu.png");
  const QColor inside = d.At(0.3f, -0.2f);
  EXPECT_GT(inside.red(), 100) << "inside the circle, the surface's red";
  EXPECT_LT(inside.green(), 60);
  EXPECT_TRUE(IsWhite(d.At(-1.8f, -1.8f))) << "the plane's corner is trimmed away";
  EXPECT_TRUE(IsWhite(d.At(1.5f, 0))) << "beyond the rim";
}

TEST(TrimmedSurfaceDraw, AsTrimmedTessellationWithKnotLines) {
  TOffscreenDrawing d;
  auto t = TrimmedDisc(/*WithOuter=*/true);
  // Without an owner: trimmed tessellation and knot lines.
  DrawMoved(*t, nullptr);
  QImage image = d.Finish("trimmed_tessellation.png");
  const QColor inside = d.At(0.3f, -0.2f);
  EXPECT_FALSE(IsWhite(inside)) << "the grey mesh inside the circle";
  EXPECT_LT(std::abs(inside.red() - inside.green()), 40) << "grey, not the object's red";
  EXPECT_TRUE(IsWhite(d.At(-1.8f, -1.8f)));
  EXPECT_TRUE(IsWhite(d.At(1.5f, 0)));
  // The knot line u = 0.5 (x = 0) runs through the disc in black.
  bool black = false;
  TVector3f w;
  d.View().ConvertPoint(0, {0, 0.6f, 0}, w);
  for (int dx = -2; dx <= 2; ++dx) black = black || NearColor(image.pixelColor(int(w.X) + dx, int(w.Y)), 0, 0, 0);
  EXPECT_TRUE(black) << "a knot line across the disc";
}

TEST(TrimmedSurfaceDraw, WithoutOuterBoundaryNothingUnlessTrimmingIsOff) {
  TOffscreenDrawing d;
  auto t = TrimmedDisc(/*WithOuter=*/false);
  TSysModel owner;
  DrawMoved(*t, &owner);
  d.Finish("trimmed_none.png");
  EXPECT_TRUE(IsWhite(d.At(0.3f, -0.2f))) << "flag 2 set and no outer boundary: not drawn";

  TOffscreenDrawing e;
  owner.ObjectDisplayFlags = 0;
  DrawMoved(*t, &owner);
  e.Finish("trimmed_whole.png");
  EXPECT_FALSE(IsWhite(e.At(-1.8f, -1.8f))) << "the whole plane";
}

TEST(TrimmedSurfaceDraw, AnOpenTrimLoopDrawsTheTessellation) {
  TOffscreenDrawing d;
  auto t = TrimmedDisc(/*WithOuter=*/true);
  // Half of the circle, as a broken file might give it: GLU could run
  // without end on it.
  auto* half = dynamic_cast<TSysObjectPwlCurve*>(
      dynamic_cast<TSysObjectCurveOnParametricSurface*>(t->OuterBoundary.get())->ParameterCurve.get());
  half->Points.resize(41);
  half->PointCount = 41;
  TSysModel owner;
  owner.ObjectDisplayFlags = kObjectDisplayGLUNurbs | kObjectDisplayTrimmed;
  DrawMoved(*t, &owner);
  d.Finish("trimmed_open_loop.png");
  const QColor inside = d.At(0, 0.5f);
  EXPECT_FALSE(IsWhite(inside)) << "the half disc, closed along its diameter";
  EXPECT_LT(std::abs(inside.red() - inside.green()), 40) << "as the grey tessellation";
  EXPECT_TRUE(IsWhite(d.At(0, -0.5f))) << "the other half is trimmed away";
}

TEST(TrimmedSurfaceDraw, NurbsErrorBecomesAnException) {
  TOffscreenDrawing d;
  auto t = TrimmedDisc(/*WithOuter=*/true);
  dynamic_cast<TNurbsTestSurface*>(t->BaseSurface.get())->BadKnots = true;
  TSysModel owner;
  owner.ObjectDisplayFlags = kObjectDisplayGLUNurbs | kObjectDisplayTrimmed;
  try {
    DrawMoved(*t, &owner);
    FAIL() << "no error was raised";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("GLUNurbs error: ", 0), 0u) << e.what();
  }
}

TEST(SurfaceOfRevolutionDraw, TheTessellationAndItsKnotLinesWithTheOutlineSwitch) {
  // A cylinder of radius 0.8 about the x axis, seen from the side.
  auto make = [] {
    auto s = std::make_unique<TSysObjectSurfaceOfRevolution>();
    auto* line = new TSysObjectLine();
    line->StartPoint = {-1.5f, 0.8f, 0};
    line->EndPoint = {1.5f, 0.8f, 0};
    s->Generatrix.reset(line);
    s->EndAngle = 2 * 3.1415927f;
    return s;
  };
  TOffscreenDrawing d;
  auto s = make();
  s->Draw({0, 0, -1}, 0, nullptr, /*Outline=*/false, nullptr);
  d.Finish("revolution.png");
  const QColor body = d.At(0.7f, 0.3f);
  EXPECT_FALSE(IsWhite(body)) << "the cylinder";
  EXPECT_LT(std::abs(body.red() - body.green()), 40) << "in grey";
  EXPECT_TRUE(IsWhite(d.At(0, 1.2f))) << "above it";
  EXPECT_TRUE(IsWhite(d.At(1.8f, 0))) << "beyond its end";
  EXPECT_FALSE(s->KnotLines) << "knot lines only with the outline switch";

  TOffscreenDrawing e;
  auto t = make();
  t->Draw({0, 0, -1}, 0, nullptr, /*Outline=*/true, nullptr);
  e.Finish("revolution_outline.png");
  ASSERT_TRUE(t->KnotLines);
  EXPECT_EQ(t->KnotLines->SplineCount, 3 + 2);
}

}  // namespace
