// A B-spline surface drawn through GLU into an off-screen framebuffer and
// read back, and a GLU NURBS error raised after the GLU call.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "formats/niSysObjectBSplineSurfaceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/OffscreenDrawing.h"
#include "view/ViewRenderingUnit.h"

namespace {

// A bicubic patch over x -6 .. 0, y -3 .. 3, bulging towards the viewer.
std::unique_ptr<TSysObjectBSplineSurface> Patch() {
  auto s = std::make_unique<TSysObjectBSplineSurface>();
  s->DegreeU = s->DegreeV = 3;
  s->CountU = s->CountV = 4;
  s->ResizeArrays();
  s->KnotsU = s->KnotsV = {0, 0, 0, 0, 1, 1, 1, 1};
  for (int32_t j = 0; j < 4; ++j)
    for (int32_t i = 0; i < 4; ++i)
      s->SetControlPoint(i, j, {-6 + 2.0f * i, -3 + 2.0f * j, (i % 3 && j % 3) ? 1.5f : 0.0f});
  s->FirstU = s->FirstV = 0;
  s->LastU = s->LastV = 1;
  s->Color = RGBColor(220, 0, 0);
  return s;
}

TEST(BSplineSurfaceDraw, GluSurfaceInTheObjectsColour) {
  TOffscreenDrawing d;
  TSysModel owner;
  owner.ObjectDisplayFlags = kObjectDisplayGLUNurbs;
  owner.KeepOwnColor = true;
  auto s = Patch();
  s->Draw({0, 0, -1}, 0, &owner, /*Outline=*/false, nullptr);
  d.Finish("bspline_surface_draw.png");
  const QColor inside = d.At(-3, 0, 0.8f);
  EXPECT_GT(inside.red(), 80) << "the surface in red";
  EXPECT_LT(inside.green(), 40);
  EXPECT_LT(inside.blue(), 40);
  EXPECT_TRUE(NearColor(d.At(3, 0), 255, 255, 255, 10)) << "beside the surface";
  EXPECT_TRUE(NearColor(d.At(-3, 4.5f), 255, 255, 255, 10)) << "above the surface";
}

TEST(BSplineSurfaceDraw, GluOutlineShowsThePatchBorderOnly) {
  TOffscreenDrawing d;
  TSysModel owner;
  owner.ObjectDisplayFlags = kObjectDisplayGLUNurbs | kObjectDisplayKnotLines;
  owner.Color = RGBColor(0, 0, 220);
  auto s = Patch();
  s->Draw({0, 0, -1}, 0, &owner, /*Outline=*/true, nullptr);
  d.Finish("bspline_surface_outline.png");
  EXPECT_TRUE(NearColor(d.At(-3, 0, 0.8f), 255, 255, 255, 10)) << "no fill inside the outline";
  // The owner's colour along the border (lit, so only its hue is checked).
  const QColor edge = d.At(-6, 0);
  EXPECT_GT(edge.blue(), edge.red() + 40) << "the border in the owner's blue";
}

TEST(BSplineSurfaceDraw, TessellationWithKnotLinesWithoutAnOwner) {
  TOffscreenDrawing d;
  auto s = Patch();
  // Two spans in U: a knot line runs across the middle at x = -3.
  s->CountU = 5;
  s->ResizeArrays();
  s->KnotsU = {0, 0, 0, 0, 0.5f, 1, 1, 1, 1};
  for (int32_t j = 0; j < 4; ++j)
    for (int32_t i = 0; i < 5; ++i) s->SetControlPoint(i, j, {-6 + 1.5f * i, -3 + 2.0f * j, 0});
  s->Draw({0, 0, -1}, 0, nullptr, /*Outline=*/false, nullptr);
  d.Finish("bspline_surface_tessellation.png");
  ASSERT_TRUE(s->Tessellation);
  EXPECT_GT(s->Tessellation->Facets.Count, 0);
  ASSERT_TRUE(s->KnotLines);
  const QColor inside = d.At(-4.5f, 1);
  EXPECT_FALSE(NearColor(inside, 255, 255, 255, 30)) << "the grey mesh";
  EXPECT_NEAR(inside.red(), inside.blue(), 10) << "grey, not the object's red";
  const QColor line = d.At(-3, 1);
  EXPECT_TRUE(line.red() < 60 && line.blue() < 60) << "the knot line in front of the mesh";
  EXPECT_TRUE(NearColor(d.At(3, 0), 255, 255, 255, 10)) << "beside the surface";
}

TEST(BSplineSurfaceDraw, NurbsErrorBecomesAnException) {
  TOffscreenDrawing d;
  TSysModel owner;
  owner.ObjectDisplayFlags = kObjectDisplayGLUNurbs;
  auto s = Patch();
  // Knots set behind the checks, as a broken file might leave them.
  s->KnotsU = {1, 1, 1, 1, 0, 0, 0, 0};
  try {
    s->Draw({0, 0, -1}, 0, &owner, /*Outline=*/false, nullptr);
    FAIL() << "no error was raised";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("GLUNurbs error: ", 0), 0u) << e.what();
  }
  EXPECT_NO_THROW(RaiseGLUNurbsError());
}

}  // namespace
