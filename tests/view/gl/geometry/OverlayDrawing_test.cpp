// Overlays, projections and whole-view helpers drawn into an off-screen view
// and read back: conversions agree with GLU's, markers keep their pixel
// size, lines in front stay visible, fills cover what the outline encloses,
// callouts stay inside, the view renders into a picture as on the screen,
// box fits and pans land where they should, and view-projected texture
// coordinates map the view's picture onto the model.

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/RGBAImageUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"
#include "platform/Picture.h"
#include "support/PythonCheck.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TestPaths.h"
#include "view/GLMeasureLabels.h"
#include "view/GLOverlayDrawing.h"
#include "view/ViewRenderingUnit.h"
#include "view/ViewTextureProjection.h"
#include "view/drawing/RGBAImageUnitDraw.h"
#include "view/drawing/niUtilUnitMarkerDraw.h"
#include "view/gl/OffscreenRender.h"
#include "view/qt/FontDisplayListsQt.h"
#include "view/qt/ViewRenderingQt.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// Both the width and the height of the test view in pixels. Expected positions and counts are
// worked out from it, so a view that is not square, or a much smaller one, would upset the literal
// limits in the tests as well.
constexpr int kOverlayDrawingSize = 200;

// Gives each test its own view and renderer. A test passes its GL calls to Render as a lambda and
// then examines the returned picture, or asks the view for projected positions and compares the
// two. Row 0 of a picture is the bottom row of the view, so window coordinates from WorldToScreen
// can index the picture without a flip.
class OverlayView : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    off = OpenTestView(kOverlayDrawingSize, renderer);
    // Tests also issue GL calls of their own outside Render, such as glGetDoublev and glGenLists,
    // and these need this view's context to be current.
    View().MakeCurrent();
  }
  void TearDown() override {
    // The renderer goes while the view still exists. Left to the destructors the order would be
    // the reverse, because off is declared after renderer.
    renderer.reset();
    off.reset();
  }
  TwyOpenGLWindowComponentA& View() { return off->View(); }
  QImage Render(const std::function<void()>& draw, const char* name = nullptr) {
    return RenderOffscreen(*off, draw, name);
  }

  std::unique_ptr<TRenderer> renderer;
  std::unique_ptr<TOffscreenGLView> off;
};

// The comparison is strict and made per channel: with the default tolerance (216, 39, 39) still
// counts as red, while (215, 0, 0) does not, since it is off by exactly 40.
bool IsColour(QColor c, int r, int g, int b, int tolerance = 40) {
  return std::abs(c.red() - r) < tolerance && std::abs(c.green() - g) < tolerance && std::abs(c.blue() - b) < tolerance;
}

int CountColour(const QImage& image, int r, int g, int b) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += IsColour(image.pixelColor(x, y), r, g, b) ? 1 : 0;
  return n;
}

// An opaque square at depth Z facing the camera.
void DrawSquare(float half, float z, TColor colour) {
  // Without lighting the square appears in exactly the colour given. Lighting stays off
  // afterwards, so whatever is drawn next in the same lambda starts from that state. The viewer is
  // on the positive Z side: a larger z is nearer.
  glDisable(GL_LIGHTING);
  glColor3ub(static_cast<GLubyte>(ColorRed(colour)), static_cast<GLubyte>(ColorGreen(colour)),
             static_cast<GLubyte>(ColorBlue(colour)));
  glBegin(GL_QUADS);
  glVertex3f(-half, -half, z);
  glVertex3f(half, -half, z);
  glVertex3f(half, half, z);
  glVertex3f(-half, half, z);
  glEnd();
}

// Checks the projection helpers against GLU using the very matrices the view has set, then walks
// back from the screen to the model. The three points lie at different depths and off the centre,
// so a swapped axis or a wrong sign shows.
TEST_F(OverlayView, ProjectionRoundTripsAndAgreesWithGLU) {
  // Has to come before the glGet calls, which read whatever matrices and viewport are set at that
  // moment.
  View().SetupViewMatrices();
  GLdouble model[16], projection[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  for (const TVector3f p : {MakeVector3f(0, 0, 0), MakeVector3f(0.5f, -0.3f, 0.2f), MakeVector3f(-1, 1, -0.5f)}) {
    TVector3f s;
    WorldToScreen(p, View(), s);
    GLdouble wx, wy, wz;
    gluProject(p.X, p.Y, p.Z, model, projection, viewport, &wx, &wy, &wz);
    EXPECT_NEAR(s.X, wx, 1e-3);
    EXPECT_NEAR(s.Y, wy, 1e-3);
    EXPECT_NEAR(s.Z, wz, 1e-5);
    TVector3d back;
    ScreenToWorld(s, View(), /*NoSetup=*/false, back);
    EXPECT_NEAR(back.X, p.X, 1e-3);
    EXPECT_NEAR(back.Y, p.Y, 1e-3);
    // Z is allowed a wider error than X and Y, because a tiny rounding in window depth can stand
    // for a much larger step in model depth.
    EXPECT_NEAR(back.Z, p.Z, 2e-2);
    GLdouble ux, uy, uz;
    gluUnProject(s.X, s.Y, s.Z, model, projection, viewport, &ux, &uy, &uz);
    // Both results invert the same rounded window point, so they must agree more closely than
    // either agrees with the original point.
    EXPECT_NEAR(back.X, ux, 1e-4);
    // One pixel at P's depth, in model units.
    const float px = PixelSizeAtPoint(p, View());
    EXPECT_GT(px, 0);
    TVector3d q;
    ScreenToWorld(MakeVector3f(s.X + 1, s.Y, s.Z), View(), /*NoSetup=*/false, q);
    // A step of one pixel to the right at the same depth, taken to the model and measured on the
    // screen again, must come out as one pixel.
    EXPECT_NEAR(ScreenDistance(p, MakeVector3f(float(q.X), float(q.Y), float(q.Z)), View()), 1.0f, 1e-2);
    // The near plane.
    TVector3f n;
    ProjectToNearPlane(p, View(), n);
    TVector3f sn;
    WorldToScreen(n, View(), sn);
    EXPECT_NEAR(sn.X, s.X, 1e-2);
    // The expected window depth is slightly more than 0, the near plane itself, so the projected
    // point lies just inside the visible range and is not clipped.
    EXPECT_NEAR(sn.Z, 0.001f, 1e-4);
  }
}

TEST_F(OverlayView, PointMarkerKeepsItsPixelSizeAtTwoZooms) {
  int counts[2];
  for (int i = 0; i < 2; ++i) {
    // The second scale is three times the first. A marker sized in model units would cover about
    // nine times as many pixels, roughly 1000 instead of 113, so the tight comparison of the two
    // counts tells the cases apart.
    View().ObjectTransform->Scale = i == 0 ? MakeVector3f(8, 8, 8) : MakeVector3f(24, 24, 24);
    // Colours given as a TColor have blue in the high byte and red in the low one, so 0x0000FF is
    // red here and in the tests below.
    const QImage img = Render([&] { GLDrawPointMarker(MakeVector3f(0.1f, 0.1f, 0), 6, 0x0000FF, View()); },
                              i == 0 ? "overlay_marker_zoom8" : nullptr);
    counts[i] = CountColour(img, 255, 0, 0);
  }
  // A disc of radius 6 covers about 113 pixels.
  EXPECT_NEAR(counts[0], 113, 25);
  EXPECT_NEAR(counts[1], counts[0], 6);
}

TEST_F(OverlayView, LineInFrontIsNeverHiddenByTheModel) {
  // Both ends are at z -0.5, behind the square at z 0, so an ordinary depth-tested line is covered
  // along its whole length.
  const TVector3f a = MakeVector3f(-0.8f, 0, -0.5f), b = MakeVector3f(0.8f, 0, -0.5f);
  const QImage hidden = Render([&] {
    DrawSquare(1, 0, 0x808080);
    GLDrawLine(a, b, 0x0000FF, 3);
  });
  const QImage shown = Render(
      [&] {
        DrawSquare(1, 0, 0x808080);
        GLDrawLineInFront(a, b, 0x0000FF, 3, View());
      },
      "overlay_line_in_front");
  EXPECT_EQ(CountColour(hidden, 255, 0, 0), 0);
  EXPECT_GT(CountColour(shown, 255, 0, 0), 100);
  // The same with nothing given: a negative width draws nothing.
  const QImage none = Render([&] { GLDrawLine(a, b, 0x0000FF, -1); });
  EXPECT_EQ(CountColour(none, 255, 0, 0), 0);
}

TEST_F(OverlayView, ConcaveFillCoversTheOutlinesPixels) {
  // A star of ten points: concave at every inner point.
  TSysSpline star;
  std::vector<double> outline;
  for (int i = 0; i < 10; ++i) {
    // The angle starts at the top and advances by 36 degrees. Even points lie on radius 1.1 and
    // odd ones on 0.45, so point 0 is (0, 1.1) and point 1 is an inner corner.
    const double a = M_PI / 2 + i * M_PI / 5, r = i % 2 == 0 ? 1.1 : 0.45;
    const TVector3f p = MakeVector3f(float(r * std::cos(a)), float(r * std::sin(a)), 0.3f);
    star.AddPoint(p);
    // The outline is stored from the rounded float coordinates, so shapely judges the same polygon
    // that is drawn.
    outline.push_back(p.X);
    outline.push_back(p.Y);
  }
  star.SetClosed(/*Value=*/true);
  const QImage img = Render([&] { GLFillSplinePolygon(star, 0xFF00FF00); }, "overlay_star_fill");
  // Sample a grid of pixel centres away from the edges and ask shapely.
  std::vector<double> input = outline;
  std::vector<std::pair<int, int>> pixels;
  // Samples run 10, 19, ... 199 in both directions, which makes 22 x 22 = 484 points.
  for (int y = 10; y < kOverlayDrawingSize; y += 9)
    for (int x = 10; x < kOverlayDrawingSize; x += 9) {
      TVector3d m;
      // The added half moves from the pixel's corner to its centre, the place that decides whether
      // a polygon covers the pixel.
      ScreenToWorld(MakeVector3f(x + 0.5f, y + 0.5f, 0.5f), View(), /*NoSetup=*/false, m);
      pixels.emplace_back(x, y);
      input.push_back(m.X);
      input.push_back(m.Y);
    }
  const char* script = R"(import sys
from shapely.geometry import Polygon, Point
v = [float(w) for w in open(sys.argv[1]).read().split()]
poly = Polygon([(v[i], v[i + 1]) for i in range(0, 20, 2)])
for i in range(20, len(v), 2):
    p = Point(v[i], v[i + 1])
    print(2 if poly.exterior.distance(p) < 0.02 else (1 if poly.contains(p) else 0))
)";
  TTempDir dir;
  const std::vector<double> inside = testsupport::RunPythonNumbers(dir, script, input);
  // The answers are matched to pixels by index alone, so a script that failed or printed too
  // little must stop the test before the loop.
  ASSERT_EQ(inside.size(), pixels.size());
  int in = 0, checked = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (inside[i] == 2) continue;  // too near the edge to say
    const bool green = IsColour(img.pixelColor(pixels[i].first, pixels[i].second), 0, 255, 0);
    EXPECT_EQ(green, inside[i] == 1) << pixels[i].first << ", " << pixels[i].second;
    in += inside[i] == 1 ? 1 : 0;
    ++checked;
  }
  // Enough samples must fall on either side; otherwise the comparisons above could pass with
  // hardly anything tested.
  EXPECT_GT(in, 40);
  EXPECT_GT(checked - in, 100);
}

TEST_F(OverlayView, TessellationErrorIsReportedOncePerFillAndDrawingGoesOn) {
  // A bow tie crosses itself, which needs a combine callback.
  TSysSpline bow;
  // In this order the edges from (-1, -1) to (1, 1) and from (1, -1) to (-1, 1) cross at the
  // origin. GLU would need a new vertex there and reports an error when no combine callback
  // supplies one.
  for (const TVector3f p :
       {MakeVector3f(-1, -1, 0), MakeVector3f(1, 1, 0), MakeVector3f(1, -1, 0), MakeVector3f(-1, 1, 0)})
    bow.AddPoint(p);
  // The sink is declared before the scope that installs it, so it is destroyed after the scope and
  // outlives its use.
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  Render([&] { GLFillSplinePolygon(bow, 0xFF00FF00); });
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_EQ(sink.LastText().rfind("GLU error: ", 0), 0u) << sink.LastText();
  Render([&] { GLFillSplinePolygon(bow, 0xFF00FF00); });
  // The second fill adds exactly one message: the first error neither silences later ones nor is
  // reported again.
  EXPECT_EQ(sink.Count(), 2u);
  // A fill that failed must not leave lighting switched off for whatever is drawn after it.
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

TEST_F(OverlayView, CalloutStaysInsideTheView) {
  // A fixed measure of 7 pixels per character makes the layout independent of installed fonts: ten
  // characters are 70 wide. It is set globally, so it has to be removed at the end of the test,
  // and w and h below must match it.
  SetTextMeasurer([](const std::string& text, float& w, float& h) {
    w = 7.0f * static_cast<float>(text.size());
    h = 12;
    return true;
  });
  // This test renders nothing, so the matrices are set up by hand before positions are projected.
  View().SetupViewMatrices();
  const float w = 70, h = 12;
  // The label goes from the anchor toward the target, here far beyond it,
  // and is pulled back along the line to the target: from the top right to
  // 10 pixels beside its half width at the left ...
  const TCalloutLayout far =
      CalloutLabelLayout(MakeVector3f(0, 0, 0), "0123456789", 50, MakeVector3f(0.9f, 0.9f, 0), View());
  // The label is centred on its line. With a half width of 35 its centre may come no nearer to the
  // left edge than 45, which puts the text corner at 10.
  EXPECT_NEAR(far.TextCorner.X, 10, 0.5f);
  EXPECT_GE(far.TextCorner.Y + h / 2, 20 - 0.5f);
  // ... from the left to the right, level with the target ...
  const TCalloutLayout right =
      CalloutLabelLayout(MakeVector3f(0, 0, 0), "0123456789", 50, MakeVector3f(-0.9f, 0, 0), View());
  // The right-hand limit is 200 - 10 = 190, so the 70 pixel text begins at 120 and the arrow at
  // 110.
  EXPECT_NEAR(right.TextCorner.X + w, kOverlayDrawingSize - 10, 0.5f);
  EXPECT_NEAR(right.TextCorner.Y + h / 2, right.TargetScreen.Y, 0.5f);
  // ... with the arrow 10 pixels off the text box's edge toward the target,
  EXPECT_NEAR(right.ArrowStart.X, right.TextCorner.X - 10, 0.5f);
  // ... and from below to 20 pixels under the top.
  const TCalloutLayout top = CalloutLabelLayout(MakeVector3f(0, 0, 0), "ab", 50, MakeVector3f(0, -0.9f, 0), View());
  // The vertical limit applies to the text's centre: 180 here, which puts the lower corner at 174
  // for a height of 12.
  EXPECT_NEAR(top.TextCorner.Y + h / 2, kOverlayDrawingSize - 20, 0.5f);
  // Near the anchor it stays where the distance puts it.
  TVector3f sn;
  WorldToScreen(MakeVector3f(0.3f, 0, 0), View(), sn);
  const TCalloutLayout near = CalloutLabelLayout(MakeVector3f(0, 0, 0), "ab", 0.1f, MakeVector3f(0.3f, 0, 0), View());
  // The text "ab" is 14 wide, so adding 7 gives its centre. Dividing the model distance 0.1 by
  // PixelSize, in model units per pixel, turns it into the pixels moved left from the anchor.
  EXPECT_NEAR(near.TextCorner.X + 7, sn.X - 0.1f / near.PixelSize, 0.5f);
  SetTextMeasurer(nullptr);
}

TEST_F(OverlayView, MeasureLabelsAndCalloutsDraw) {
  // An empty picture shows that the background holds no black, so the black pixels counted later
  // come from the measure label's text.
  const QImage before = Render([] {});
  GlobalBaseProperty().FontListBase = BuildFontDisplayLists(ViewTextFont());
  InstallFontTextMeasurer(ViewTextFont());
  const QImage img = Render(
      [&] {
        GLDrawMeasureLabel(MakeVector3f(-0.8f, -0.6f, 0), MakeVector3f(0.6f, 0.4f, 0), "12.34 mm", 0xFF0000, 0x000000,
                           2, View(), 0, /*AsImage=*/false);
        GLDrawCalloutLabel(MakeVector3f(-0.5f, 0.6f, 0), "Tip", 0x00A000, 0x800000, 0.3f, 3, 12, 20,
                           MakeVector3f(0.2f, 0.9f, 0), View());
        // The two directions are 90 degrees apart, so the reflex arc is the one that covers the
        // other 270 degrees.
        GLDrawAngleArc(MakeVector3f(0.5f, -0.5f, 0), MakeVector3f(1, 0, 0), MakeVector3f(0, 1, 0), 0.3f, 0x008080, 2,
                       16, /*Reflex=*/true);
      },
      "overlay_labels");
  // The list base is global, so it is cleared once the picture is taken and does not carry over to
  // a later test.
  GlobalBaseProperty().FontListBase = 0;
  EXPECT_GT(CountColour(img, 0, 0, 255), 50);    // the segment (BGR colours)
  EXPECT_GT(CountColour(img, 0, 160, 0), 20);    // the arrow
  EXPECT_GT(CountColour(img, 0, 0, 0), 10);      // the text
  EXPECT_GT(CountColour(img, 128, 128, 0), 20);  // the arc
  EXPECT_EQ(CountColour(before, 0, 0, 0), 0);
}

// Font lists whose every character is a 4 x 4 block with its lower-left
// corner at the raster position, 6 pixels apart.
class TBlockFont {
 public:
  // Building the font needs a current GL context, and so does destroying it. The object installs
  // its lists and a matching text measurer globally, and its destructor withdraws both; as a local
  // variable in a test it ends before TearDown removes the view.
  TBlockFont() {
    base_ = glGenLists(223);
    static const GLubyte block[4] = {0xF0, 0xF0, 0xF0, 0xF0};
    // Each row of the block is a single byte. With the default alignment of 4, GL would look for
    // every row on a 4 byte boundary and read beyond the array.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (GLuint i = 0; i < 223; ++i) {
      glNewList(base_ + i, GL_COMPILE);
      // The raster position moves on by 6 pixels after each character, which must equal the width
      // per character reported by the measurer below.
      glBitmap(4, 4, 0, 0, 6, 0, block);
      glEndList();
    }
    GlobalBaseProperty().FontListBase = base_;
    SetTextMeasurer([](const std::string& text, float& w, float& h) {
      w = 6.0f * static_cast<float>(text.size());
      h = 14;
      return true;
    });
  }
  ~TBlockFont() {
    glDeleteLists(base_, 223);
    GlobalBaseProperty().FontListBase = 0;
    SetTextMeasurer(nullptr);
  }
  // A copy would delete the same display lists a second time.
  TBlockFont(const TBlockFont&) = delete;
  TBlockFont& operator=(const TBlockFont&) = delete;

 private:
  GLuint base_;
};

// The lowest, then leftmost pixel of a colour: where a block text starts.
QPoint FirstPixel(const QImage& image, int r, int g, int b) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (IsColour(image.pixelColor(x, y), r, g, b)) return {x, y};
  // Lies outside the picture, so a text that was not drawn at all fails the position checks of the
  // callers.
  return {-1, -1};
}

TEST_F(OverlayView, LabelTextsStartAtTheirAnchorsOnTheScreen) {
  TBlockFont font;
  const TVector3f a = MakeVector3f(-0.6f, -0.5f, 0.1f), b = MakeVector3f(0.5f, 0.2f, -0.1f);
  for (int mode = 0; mode <= 2; ++mode) {
    // The line is green and the text red, so the first red pixel belongs to the text and cannot be
    // part of the line.
    const QImage img =
        Render([&] { GLDrawMeasureLabel(a, b, "12.5 mm", 0x00FF00, 0x0000FF, 1, View(), mode, /*AsImage=*/false); });
    TVector3f sa, sb;
    WorldToScreenNear(a, View(), sa);
    WorldToScreenNear(b, View(), sb);
    // The size must be what the block font's measurer returns for "12.5 mm": 7 characters x 6 = 42
    // wide and 14 high.
    const TVector2f p = MeasureLabelAnchor(sa, sb, 42, 14, mode, /*AsImage=*/false);
    const QPoint first = FirstPixel(img, 255, 0, 0);
    EXPECT_NEAR(first.x(), p.X, 1.0f) << "mode " << mode;
    EXPECT_NEAR(first.y(), p.Y, 1.0f) << "mode " << mode;
  }
  // A callout's text begins at its corner.
  const TVector3f target = MakeVector3f(-0.3f, 0.2f, 0), anchor = MakeVector3f(0.4f, 0.5f, 0);
  // The layout is computed with the same target, text, distance and anchor as the drawing below.
  // If the two calls differ, the corner being compared is no longer the one drawn.
  const TCalloutLayout l = CalloutLabelLayout(target, "Tip", 0.2f, anchor, View());
  const QImage img =
      Render([&] { GLDrawCalloutLabel(target, "Tip", 0x00FF00, 0x0000FF, 0.2f, 2, 8, 20, anchor, View()); });
  const QPoint first = FirstPixel(img, 255, 0, 0);
  EXPECT_NEAR(first.x(), l.TextCorner.X, 1.0f);
  EXPECT_NEAR(first.y(), l.TextCorner.Y, 1.0f);
  EXPECT_GT(CountColour(img, 0, 255, 0), 10);  // the arrow
}

TEST_F(OverlayView, ViewRendersIntoAPictureAsOnTheScreen) {
  GlobalBaseProperty().FontListBase = BuildFontDisplayLists(ViewTextFont());
  // The scene sets its own background, clears and enables the depth test, because it is also run
  // by RenderViewToBitmap and must give the same picture there without relying on state left by
  // Render.
  auto scene = [&] {
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    DrawSquare(0.6f, 0, 0x3060C0);
    GLDrawText3D(MakeVector3f(-0.9f, 0.8f, 0.2f), "Report", 0x000000, View());
    GLDrawPointMarker(MakeVector3f(0.7f, -0.7f, 0), 5, 0x0000FF, View());
  };
  const QImage screen = Render(scene, "overlay_screen");
  // Starts with 32 bits per pixel on purpose: rendering has to turn it into a 24 bit picture, and
  // the comparison below depends on that by stepping 3 bytes per pixel.
  TPicture bitmap(kOverlayDrawingSize, kOverlayDrawingSize, 32);
  // Remembered to show that the view returns to the same rendering context after drawing
  // elsewhere, both on success and after an exception.
  const int32_t index = View().GetRCHandler()->GetCurrentIndex();
  RenderViewToBitmap(bitmap, *renderer, /*SuspendDisplaySwitch=*/true, scene);
  EXPECT_EQ(bitmap.BitCount(), 24);
  ASSERT_EQ(bitmap.Width(), kOverlayDrawingSize);
  bitmap.SaveToFile(std::string(testsupport::TestOutputDir()) + "/overlay_bitmap.bmp");
  int differ = 0;
  for (int y = 0; y < kOverlayDrawingSize; ++y)
    for (int x = 0; x < kOverlayDrawingSize; ++x) {
      const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
      // Screen pictures run from the bottom; bitmaps from the top (BGR).
      const QColor c = screen.pixelColor(x, kOverlayDrawingSize - 1 - y);
      if (std::abs(p[2] - c.red()) > 8 || std::abs(p[1] - c.green()) > 8 || std::abs(p[0] - c.blue()) > 8) ++differ;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(CountColour(screen, 0, 0, 0), 10);  // the text is there to compare
  // The view is its own again.
  EXPECT_EQ(View().GetRCHandler()->GetCurrentIndex(), index);
  EXPECT_EQ(View().FixedViewHeight, 0);
  EXPECT_EQ(Render(scene), screen);
  // A drawing that fails leaves the view as it was too, and the picture.
  TPicture kept(20, 10, 24);
  EXPECT_THROW(RenderViewToBitmap(kept, *renderer, true, [] { throw std::runtime_error("draw failed"); }),
               std::runtime_error);
  EXPECT_EQ(kept.Width(), 20);
  EXPECT_EQ(View().GetRCHandler()->GetCurrentIndex(), index);
  EXPECT_EQ(View().FixedViewWidth, 0);
  EXPECT_FLOAT_EQ(View().Camera->Aspect, 1.0f);
  // The pictures must be identical, with no tolerance: this catches leftover state that the
  // individual checks above do not look at.
  EXPECT_EQ(Render(scene), screen);
  GlobalBaseProperty().FontListBase = 0;
}

TEST_F(OverlayView, GLVersionAgreesWithGlxinfo) {
  int32_t major = 0, minor = 0;
  GetGLVersion(major, minor);
  EXPECT_GE(major, 1);
  if (!testsupport::HaveTool("glxinfo")) GTEST_SKIP() << "glxinfo is not installed";
  const std::string out = testsupport::RunCommand("glxinfo");
  // The search text is 23 characters long, hence the offsets below. The lines for a core profile
  // are worded differently and do not match, so the version read is that of the default context.
  const size_t at = out.find("OpenGL version string: ");
  ASSERT_NE(at, std::string::npos);
  const std::string version = out.substr(at + 23, out.find('\n', at) - at - 23);
  int32_t gmajor = 0, gminor = 0;
  ParseGLVersion(version, gmajor, gminor);
  EXPECT_EQ(major, gmajor) << version;
  EXPECT_EQ(minor, gminor) << version;
}

TEST_F(OverlayView, BoxFitAndPanLandWhereTheyShould) {
  TObjectTransform current;
  current.Assign(*View().ObjectTransform);
  TObjectTransform out;
  // Both corners are the same, so the box has no size from which a scale could be derived, and the
  // result has to equal the current transform.
  ComputeZoomToBox(View(), out, MakeVector3f(0.2f, 0.2f, 0.2f), MakeVector3f(0.2f, 0.2f, 0.2f), 0.1f, nullptr);
  EXPECT_TRUE(out.Equals(current));

  const TVector3f p1 = MakeVector3f(0.5f, 0.1f, -0.2f), p2 = MakeVector3f(1.5f, 0.6f, 0.3f);
  ZoomViewToBox(View(), p1, p2, 0.1f, nullptr);
  // The zoom has changed the view's transform, so the matrices are set up again before the corners
  // are projected.
  View().MakeCurrent();
  View().SetupViewMatrices();
  TVector3f a, b;
  WorldToScreen(p1, View(), a);
  WorldToScreen(p2, View(), b);
  // The box's wider side fills the view less the margins, in its middle.
  const float wide = std::max(std::fabs(b.X - a.X), std::fabs(b.Y - a.Y));
  // The margin of 0.1 counts on both sides, so the wider side takes 200 / 1.2, about 167 pixels.
  EXPECT_NEAR(wide, kOverlayDrawingSize / 1.2f, 3);
  EXPECT_NEAR((a.X + b.X) / 2, kOverlayDrawingSize / 2.0f, 2);
  EXPECT_NEAR((a.Y + b.Y) / 2, kOverlayDrawingSize / 2.0f, 2);

  // Pan: what lay under From comes under To; From equal to To changes nothing.
  TObjectTransform before;
  before.Assign(*View().ObjectTransform);
  PanViewByScreenPoints({60, 70}, {60, 70}, View());
  EXPECT_TRUE(View().ObjectTransform->Equals(before));
  TVector3f origin;
  // Gives the window depth of the transform's translation. The point under From is taken at that
  // depth, since a window position alone does not fix a point in the model.
  View().ConvertPoint(1, View().ObjectTransform->Translation, origin);
  TVector3f under;
  View().ConvertPoint(2, MakeVector3f(60, 70, origin.Z), under);
  PanViewByScreenPoints({60, 70}, {130, 40}, View());
  TVector3f moved;
  WorldToScreen(under, View(), moved);
  EXPECT_NEAR(moved.X, 130, 0.5f);
  EXPECT_NEAR(moved.Y, 40, 0.5f);

  // Pan and zoom ends at the scale asked for, with what lay under From under
  // To: here the box's middle, which lies well away from the models' origin
  // about which the scale works.
  View().Now = [t = std::chrono::steady_clock::now()]() mutable { return t += std::chrono::milliseconds(100); };
  // The middle is (1, 0.35, 0.05). Because scaling works about the models' origin, halving the
  // scale alone would shift this point, and the pan has to make up for it.
  const TVector3f middle = VectorScale3f(VectorAdd3f(p1, p2), 0.5f);
  TVector3f from;
  WorldToScreen(middle, View(), from);
  const float half = View().ObjectTransform->Scale.X / 2;
  PanAndZoomView({from.X, from.Y}, {50, 160}, View(), half);
  EXPECT_FLOAT_EQ(View().ObjectTransform->Scale.X, half);
  TVector3f to;
  WorldToScreen(middle, View(), to);
  EXPECT_NEAR(to.X, 50, 0.5f);
  EXPECT_NEAR(to.Y, 160, 0.5f);
}

TEST_F(OverlayView, ViewProjectedCoordinatesMapTheViewsPictureOntoTheModel) {
  // A tilted, coloured patch; the view's picture of it becomes its texture.
  TSysModel model;
  TSysVertex* v[4] = {model.AddVertex(MakeVector3f(-0.9f, -0.7f, -0.3f)), model.AddVertex(MakeVector3f(0.8f, -0.9f, 0)),
                      model.AddVertex(MakeVector3f(0.9f, 0.8f, 0.4f)), model.AddVertex(MakeVector3f(-0.7f, 0.9f, 0))};
  model.AddFacet(v[0], v[1], v[2]);
  model.AddFacet(v[0], v[2], v[3]);
  auto drawColoured = [&] {
    glDisable(GL_LIGHTING);
    glBegin(GL_TRIANGLES);
    for (TSysFacet* f : model.Facets)
      for (int k = 0; k < 3; ++k) {
        const TSysVertex* c = f->Vertex[k];
        // Colour follows position, x -0.9 giving red 0.05 and x 0.8 giving 0.9, so a texture that
        // is shifted, mirrored or turned shows up as wrong colours.
        glColor3f((c->X + 1) / 2, (c->Y + 1) / 2, 0.5f);
        glVertex3f(c->X, c->Y, c->Z);
      }
    glEnd();
  };
  const QImage seen = Render(drawColoured, "overlay_projected_source");
  std::vector<uint8_t> rgba(static_cast<size_t>(kOverlayDrawingSize) * kOverlayDrawingSize * 4);
  for (int y = 0; y < kOverlayDrawingSize; ++y)
    for (int x = 0; x < kOverlayDrawingSize; ++x) {
      const QColor c = seen.pixelColor(x, y);
      // Rows are copied in the picture's own order, bottom row first. GL also takes the first
      // texture row as the bottom, so no flip is needed.
      uint8_t* p = &rgba[(static_cast<size_t>(y) * kOverlayDrawingSize + x) * 4];
      p[0] = static_cast<uint8_t>(c.red());
      p[1] = static_cast<uint8_t>(c.green());
      p[2] = static_cast<uint8_t>(c.blue());
      p[3] = 255;
    }
  model.SetTexture(rgba.data(), static_cast<int32_t>(rgba.size()), /*KeepFacetTexCoords=*/false,
                   renderer->TextureHandler, kOverlayDrawingSize, kOverlayDrawingSize);
  ProjectViewTextureCoordinates(model, 0, 0, View());
  // Each corner's coordinate is its window position over the picture's size.
  for (TSysFacet* f : model.Facets) {
    ASSERT_NE(f->GetTexCoords(), nullptr);
    for (int k = 0; k < 3; ++k) {
      TVector3f s;
      WorldToScreen(f->Vertex[k]->Position(), View(), s);
      // A corner at window x 50 must get the coordinate 50 / 200 = 0.25; multiplying by the size
      // brings it back to pixels.
      EXPECT_NEAR(f->GetTexCoords()->UV[k].X * kOverlayDrawingSize, s.X, 1e-2);
      EXPECT_NEAR(f->GetTexCoords()->UV[k].Y * kOverlayDrawingSize, s.Y, 1e-2);
    }
  }
  // Drawn with that texture, the model shows what the view showed.
  GLuint name = 0;
  const QImage textured = Render(
      [&] {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // The default minifying filter expects mipmaps. As only level 0 is uploaded, the texture
        // would be incomplete and not applied without this setting.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kOverlayDrawingSize, kOverlayDrawingSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
        // Takes the texel as it is; the default mode would multiply it by the current colour.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glBegin(GL_TRIANGLES);
        for (TSysFacet* f : model.Facets)
          for (int k = 0; k < 3; ++k) {
            // Must precede glVertex3f, which takes the texture coordinate current at that moment.
            glTexCoord2f(f->GetTexCoords()->UV[k].X, f->GetTexCoords()->UV[k].Y);
            glVertex3f(f->Vertex[k]->X, f->Vertex[k]->Y, f->Vertex[k]->Z);
          }
        glEnd();
        glDisable(GL_TEXTURE_2D);
        glDeleteTextures(1, &name);
      },
      "overlay_projected_textured");
  int differ = 0, covered = 0;
  for (int y = 0; y < kOverlayDrawingSize; ++y)
    for (int x = 0; x < kOverlayDrawingSize; ++x) {
      const QColor a = seen.pixelColor(x, y), b = textured.pixelColor(x, y);
      // Pure white is background. The patch has blue at one half throughout, so none of its own
      // pixels are skipped.
      if (a == QColor(255, 255, 255)) continue;
      ++covered;
      if (std::abs(a.red() - b.red()) > 6 || std::abs(a.green() - b.green()) > 6) ++differ;
    }
  EXPECT_GT(covered, 5000);
  // Up to one covered pixel in a hundred may differ, which leaves room for rounding along the
  // edges of the patch.
  EXPECT_LT(differ, covered / 100);
}

TEST_F(OverlayView, RGBAImageIsCutAtTheLeftAndBottomAndBadCallsDrawNothing) {
  // The image is 20 wide and 10 high. GLDrawRGBAImage takes the height before the width, so the
  // calls below pass 10, 20.
  std::vector<uint8_t> red(20 * 10 * 4);
  for (size_t i = 0; i < red.size(); i += 4) {
    red[i] = 255;
    red[i + 3] = 255;
  }
  // 5 columns past the left edge and 6 rows below the bottom.
  const QImage cut =
      Render([&] { GLDrawRGBAImage(red, -5, kOverlayDrawingSize - 4, 10, 20, View(), 0.5f, 0, 0, -1, -1); });
  // Of 20 columns 15 remain, and of 10 rows only 4 fit, since y counts from the top and starts 4
  // rows above the bottom. Pixel (0, 0) checked next is the view's bottom left corner.
  EXPECT_EQ(CountColour(cut, 255, 0, 0), 15 * 4);
  EXPECT_TRUE(IsColour(cut.pixelColor(0, 0), 255, 0, 0));
  // A sub-rectangle from the image's top-left.
  const QImage part = Render([&] { GLDrawRGBAImage(red, 50, 50, 10, 20, View(), 0.5f, 2, 3, 4, 5); });
  // The last four arguments are the source corner (2, 3) and a size of 4 and 5. The -1, -1 in the
  // other calls asks for the rest of the image.
  EXPECT_EQ(CountColour(part, 255, 0, 0), 4 * 5);
  struct TBad {
    const char* Name;
    size_t Bytes;
    int32_t SrcX, SrcY;
  };
  for (const TBad& bad : {TBad{"short array", red.size() - 4, 0, 0}, TBad{"source past the right", red.size(), 25, 0},
                          TBad{"source below the bottom", red.size(), 0, 12}}) {
    const std::vector<uint8_t> image(red.begin(), red.begin() + static_cast<std::ptrdiff_t>(bad.Bytes));
    GLfloat range[2] = {0, 0};
    const QImage none = Render([&] {
      // An unusual depth range is set first, so a refused call that had already changed it would
      // be caught. It is read inside the lambda, directly after the call, and then put back to
      // GL's default of 0 to 1.
      glDepthRange(0.2, 0.8);
      GLDrawRGBAImage(image, 50, 50, 10, 20, View(), 0.5f, bad.SrcX, bad.SrcY, -1, -1);
      glGetFloatv(GL_DEPTH_RANGE, range);
      glDepthRange(0, 1);
    });
    EXPECT_EQ(CountColour(none, 255, 0, 0), 0) << bad.Name;
    EXPECT_FLOAT_EQ(range[0], 0.2f) << bad.Name;
    EXPECT_FLOAT_EQ(range[1], 0.8f) << bad.Name;
  }
}

TEST_F(OverlayView, SecondModelOfAPairWinsAtTheSameDepth) {
  // Builds a square at z 0. Two of them coincide exactly, so only the way they are drawn decides
  // which colour is seen.
  auto square = [](TSysModel& m, TColor colour) {
    TSysVertex* v[4] = {m.AddVertex(MakeVector3f(-1, -1, 0)), m.AddVertex(MakeVector3f(1, -1, 0)),
                        m.AddVertex(MakeVector3f(1, 1, 0)), m.AddVertex(MakeVector3f(-1, 1, 0))};
    m.AddFacet(v[0], v[1], v[2]);
    m.AddFacet(v[0], v[2], v[3]);
    m.Color = colour;
  };
  TSysModel a, b;
  square(a, 0x0000FF);
  square(b, 0x00FF00);
  TModelDrawContext context;
  context.Lighting = false;
  const QImage plain = Render([&] {
    DrawSysModel(&a, context.ViewDir, 0, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/false, 1);
    DrawSysModel(&b, context.ViewDir, 0, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/false, 1);
  });
  a.TransparencyLevel = 100;  // the pair draws A opaque whatever it was
  const QImage pair = Render([&] { GLDrawModelPairInFront(a, b, 0, context, /*Skip=*/false); });
  const QImage skipped = Render([&] { GLDrawModelPairInFront(a, b, 0, context, /*Skip=*/true); });
  // Drawing the pair writes 0 into the model itself and leaves it there; the level of 100 set
  // above is not restored.
  EXPECT_EQ(a.TransparencyLevel, 0);
  EXPECT_TRUE(IsColour(pair.pixelColor(kOverlayDrawingSize / 2, kOverlayDrawingSize / 2), 0, 255, 0));
  // Drawn one after the other with the ordinary depth test, the second model does not replace the
  // first, so the green seen in the pair is the work of GLDrawModelPairInFront.
  EXPECT_FALSE(IsColour(plain.pixelColor(kOverlayDrawingSize / 2, kOverlayDrawingSize / 2), 0, 255, 0));
  EXPECT_TRUE(IsColour(skipped.pixelColor(kOverlayDrawingSize / 2, kOverlayDrawingSize / 2), 255, 255, 255));
}

TEST_F(OverlayView, NurbsErrorIsRaisedAfterTheGLUCall) {
  GLUnurbs* nurbs = gluNewNurbsRenderer();
  ASSERT_NE(nurbs, nullptr);
  // The callback only notes the error, and RaiseGLUNurbsError throws later, because an exception
  // must not unwind through GLU's own C frames. The cast is needed since GLU declares callbacks
  // without parameters while this one receives the error code.
  gluNurbsCallback(nurbs, GLU_ERROR, reinterpret_cast<void(APIENTRY*)()>(&GLUNurbsErrorCallback));
  GLfloat knots[2] = {0, 1};
  GLfloat points[12] = {0};
  gluBeginCurve(nurbs);
  // Two knots cannot carry a curve of order 4.
  gluNurbsCurve(nurbs, 2, knots, 3, points, 4, GL_MAP1_VERTEX_3);
  gluEndCurve(nurbs);
  // The renderer is deleted before the error is raised, so the exception cannot leak it.
  gluDeleteNurbsRenderer(nurbs);
  try {
    RaiseGLUNurbsError();
    FAIL() << "no error was noted";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("GLUNurbs error: ", 0), 0u) << e.what();
  }
  // Raising the error also clears it, so a second call finds nothing and a later drawing is not
  // blamed for it.
  EXPECT_NO_THROW(RaiseGLUNurbsError());
}

}  // namespace

TEST_F(OverlayView, MarkerLabelStaysInFrontAboveTheMarker) {
  TniUserControlledPoint marker;
  marker.Position = MakeVector3f(-0.2f, -0.1f, -0.5f);
  marker.Radius = 0.2f;
  {
    // Kept in an inner block so that its destructor, which sets the font base to 0, has run before
    // the view font is installed further down.
    TBlockFont font;
    // The marker lies behind an opaque square; its label is still drawn,
    // 1.5 radii above it on the screen.
    const QImage img = Render([&] {
      DrawSquare(1, 0, 0x808080);
      marker.Draw();
      DrawLabel(marker, "P1", 0x0000FF, View());
    });
    TVector3f above;
    // The label sits 1.5 x 0.2 = 0.3 above the marker's centre.
    WorldToScreen(VectorAdd3f(marker.Position, MakeVector3f(0, 0.3f, 0)), View(), above);
    const QPoint first = FirstPixel(img, 255, 0, 0);
    EXPECT_NEAR(first.x(), above.X, 1.5f);
    EXPECT_NEAR(first.y(), above.Y, 1.5f);
    // Two characters of 4 x 4 pixels each: the full count shows that the square hides no part of
    // the label.
    EXPECT_EQ(CountColour(img, 255, 0, 0), 2 * 16);
    // Unset: neither sphere nor label.
    marker.HasBeenSet = false;
    const QImage none = Render([&] {
      marker.Draw();
      DrawLabel(marker, "P1", 0x0000FF, View());
    });
    EXPECT_EQ(CountColour(none, 255, 0, 0), 0);
    EXPECT_EQ(CountColour(none, 0, 0, 0), CountColour(Render([] {}), 0, 0, 0));
    marker.HasBeenSet = true;
  }
  // With the view font, in front of the surface, for a look.
  GlobalBaseProperty().FontListBase = BuildFontDisplayLists(ViewTextFont());
  // With a radius of 0.2 the sphere reaches back to z 0.05 and stays clear of the square at z 0.
  marker.Position = MakeVector3f(-0.2f, -0.1f, 0.25f);
  const QImage shot = Render(
      [&] {
        DrawSquare(1, 0, 0x808080);
        marker.Draw();
        DrawLabel(marker, "Tip", 0x0000FF, View());
        marker.Dragging = true;
        marker.Position = MakeVector3f(0.4f, 0.3f, 0.25f);
        marker.Draw();
        DrawLabel(marker, "Drag", 0x0000FF, View());
        marker.Dragging = false;
      },
      "marker_label");
  GlobalBaseProperty().FontListBase = 0;
  EXPECT_GT(CountColour(shot, 255, 0, 0), 10);
}
