// Sketch primitives drawn with OpenGL into an off-screen framebuffer and read
// back: filled bands and ellipses cover what their contours enclose, handles
// show in their colours, and each kind draws only in the opaque pass.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "support/TestPaths.h"
#include "view/gl/geometry/SketchCanvas.h"

namespace {

using sketchgl::kSize;
using sketchgl::SketchCanvas;

// A tolerance of 40 per channel still keeps the colours used here apart, as they differ by 255 in
// at least one channel.
bool Vo2DPrimitiveDrawIsColour(const QColor& c, int r, int g, int b) {
  return std::abs(c.red() - r) < 40 && std::abs(c.green() - g) < 40 && std::abs(c.blue() - b) < 40;
}

// Copies the contour's vertices in order and drops Z, giving the flat polygon that
// PointInPolygon2D takes.
std::vector<TVector2f> Outline(const T3DCountour& c) {
  std::vector<TVector2f> out;
  for (const T3DCountourVertex* v : c) out.push_back({v->Position.X, v->Position.Y});
  return out;
}

// Samples a grid: points clearly inside the outline (all four neighbours at
// 0.2 inside too) must show the colour, points clearly outside stay white.
void ExpectCoversOutline(const QImage& image, const std::vector<TVector2f>& outline, int r, int g, int b) {
  auto inside = [&](float x, float y) {
    return PointInPolygon2D({x, y}, outline, static_cast<int32_t>(outline.size()));
  };
  int in = 0, out = 0;
  // Staying within 9.5 keeps the samples and their neighbours inside the visible square. The step
  // gives 52 positions per axis, about 3.7 pixels apart.
  for (float x = -9.5f; x < 9.5f; x += 0.37f)
    for (float y = -9.5f; y < 9.5f; y += 0.37f) {
      const bool here = inside(x, y);
      // The 0.2 margin is 2 pixels on this canvas. Nearer to an edge, rasterization may colour a
      // pixel either way, so such samples are not judged.
      if (here != inside(x + 0.2f, y) || here != inside(x - 0.2f, y) || here != inside(x, y + 0.2f) ||
          here != inside(x, y - 0.2f))
        continue;
      const QColor c = SketchCanvas::At(image, x, y);
      if (here) {
        ++in;
        EXPECT_TRUE(Vo2DPrimitiveDrawIsColour(c, r, g, b)) << "inside at " << x << ", " << y;
      } else {
        ++out;
        EXPECT_TRUE(Vo2DPrimitiveDrawIsColour(c, 255, 255, 255)) << "outside at " << x << ", " << y;
      }
    }
  // Without these counts an empty outline, or one that encloses the whole grid, would pass with
  // one of the two sides never tested.
  EXPECT_GT(in, 30);
  EXPECT_GT(out, 30);
}

TEST(SketchDrawing, FilledBandAndEllipseCoverTheirContours) {
  SketchCanvas canvas;
  T2DPrimitivePolyLine band;
  band.Colour = 0x0000FF;  // red
  band.SetLineWidth(2);
  for (TVector2f v : {TVector2f{-7, -4}, {6, -4}, {6, 7}, {-2, 3}}) band.AddPoint2D(v);
  // Called once the points are in; the ellipse below shows that an incomplete primitive is not
  // drawn.
  band.UpdateCompleteness(/*Allow=*/true);

  band.Draw(/*Transparent=*/true, IdentityMatrix4x4f, 0);
  QImage image = canvas.Read();
  // (0, -4) lies on the segment from (-7, -4) to (6, -4), the middle of the band, so any drawing
  // in this pass would colour it.
  EXPECT_TRUE(Vo2DPrimitiveDrawIsColour(SketchCanvas::At(image, 0, -4), 255, 255, 255))
      << "a band draws in the opaque pass only";

  band.Draw(/*Transparent=*/false, IdentityMatrix4x4f, 0);
  image = canvas.Read();
  // The expected shape comes from the primitive's own contour under the same matrix as the
  // drawing, so this checks that the two agree, corners and line ends included.
  ExpectCoversOutline(image, Outline(*band.ToContours(IdentityMatrix4x4f)->First), 255, 0, 0);

  canvas.Clear();
  band.Highlighted = true;
  band.Draw(/*Transparent=*/false, IdentityMatrix4x4f, 0);
  image = canvas.Read();
  // The highlight replaces the band's own colour: the same probe must now be yellow although
  // Colour is still red.
  EXPECT_TRUE(Vo2DPrimitiveDrawIsColour(SketchCanvas::At(image, 0, -4), 255, 255, 0)) << "highlighted in yellow";

  canvas.Clear();
  T2DPrimitiveElipse ellipse;
  ellipse.Colour = 0x00FF00;  // green
  ellipse.Centre = {1, 2, 0};
  ellipse.RadiusX = 6;
  // The negative radius is deliberate input: together with the turned axes, the filled area must
  // still match the contour.
  ellipse.RadiusY = -3.5f;
  ellipse.SetEllipseAngle(0.6f);
  // Drawn before UpdateCompleteness, and on a cleared canvas, so a white centre shows that nothing
  // was filled.
  ellipse.Draw(/*Transparent=*/false, IdentityMatrix4x4f, 0);
  image = canvas.Read();
  EXPECT_TRUE(Vo2DPrimitiveDrawIsColour(SketchCanvas::At(image, 1, 2), 255, 255, 255))
      << "an incomplete ellipse draws nothing";
  ellipse.UpdateCompleteness(/*Allow=*/true);
  ellipse.Draw(/*Transparent=*/true, IdentityMatrix4x4f, 0);
  image = canvas.Read();
  EXPECT_TRUE(Vo2DPrimitiveDrawIsColour(SketchCanvas::At(image, 1, 2), 255, 255, 255)) << "nor in the transparent pass";
  ellipse.Draw(/*Transparent=*/false, IdentityMatrix4x4f, 0);
  image = canvas.Read();
  ExpectCoversOutline(image, Outline(*ellipse.ToContours(IdentityMatrix4x4f)->First), 0, 255, 0);

  canvas.Clear();
  // The same ellipse was green at its centre when filled, so white there now comes from this
  // switch.
  ellipse.SetOutlineOnly(/*Value=*/true);
  ellipse.Draw(/*Transparent=*/false, IdentityMatrix4x4f, 0);
  image = canvas.Read();
  EXPECT_TRUE(Vo2DPrimitiveDrawIsColour(SketchCanvas::At(image, 1, 2), 255, 255, 255))
      << "an outline leaves the inside";
  // Written as read, without the flip that SketchCanvas::Save makes, so the rows in the file run
  // from the bottom up.
  image.save(QString(testsupport::TestOutputDir()) + "/sketch_ellipse_outline.png");
}

TEST(SketchDrawing, HandlesShowInTheirColours) {
  SketchCanvas canvas;
  T2DPrimitiveList list;
  // The list owns the primitive and Add hands back a pointer to it. The cast holds because the
  // object was created as this very type in the same statement.
  auto* line = static_cast<T2DPrimitivePolyLine*>(list.Add(std::make_unique<T2DPrimitivePolyLine>()));
  for (TVector2f v : {TVector2f{-6, -6}, {0, -6}, {6, -6}}) line->AddPoint2D(v);
  line->UpdateCompleteness(/*Allow=*/true);
  // 0.8 units make a handle of 8 pixels radius, so a probe at a handle's centre is well away from
  // its rim.
  line->HandleRadius = 0.8f;
  line->SelectedPoint = 1;
  auto* ellipse = static_cast<T2DPrimitiveElipse*>(list.Add(std::make_unique<T2DPrimitiveElipse>()));
  ellipse->Centre = {0, 3, 0};
  ellipse->RadiusX = 4;
  ellipse->RadiusY = 3;
  ellipse->UpdateCompleteness(/*Allow=*/true);
  ellipse->HandleRadius = 0.8f;
  // Handle 0 is the centre; the radius handle at (0 + 4, 3 + 3) = (4, 6) stays unselected and
  // keeps the blue.
  ellipse->SelectedHandle = 0;

  list.DrawHandlesInPlane(/*Transparent=*/true, IdentityMatrix4x4f, 0);
  QImage image = canvas.Read();
  EXPECT_TRUE(Vo2DPrimitiveDrawIsColour(SketchCanvas::At(image, -6, -6), 255, 255, 255))
      << "handles draw in the opaque pass only";

  // Draws only the handles, not the primitives themselves, which the two white probes below depend
  // on.
  list.DrawHandles(/*Transparent=*/false, 0);
  image = canvas.Read();
  image.save(QString(testsupport::TestOutputDir()) + "/sketch_handles.png");
  struct Probe {
    float X, Y;
    int R, G, B;
  };
  // The white probes lie between handles: (3, -6) is on the polyline but 3 units from its nearest
  // points, and (2, 3) is inside the ellipse, 2 units from the centre handle.
  const Probe probes[] = {
      {-6, -6, 0, 0, 255},    {6, -6, 0, 0, 255},  // handles: blue
      {0, -6, 0, 255, 255},                        // the selected point: cyan
      {0, 3, 0, 255, 255},                         // the selected centre
      {4, 6, 0, 0, 255},                           // the radius handle at the rectangle's corner
      {3, -6, 255, 255, 255}, {2, 3, 255, 255, 255},
  };
  for (const Probe& p : probes)
    EXPECT_TRUE(Vo2DPrimitiveDrawIsColour(SketchCanvas::At(image, p.X, p.Y), p.R, p.G, p.B)) << p.X << ", " << p.Y;
}

}  // namespace
