// Annotation labels drawn into an off-screen framebuffer and read back: the
// white box with its frame (black, light grey while highlighted) and dark
// text inside, the leader line from the nearest edge midpoint to the anchor
// (dashed through a model in front), nothing for a fresh label, and a fixed
// box that stays where it was placed.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/qeSysObjectAnnotationUnit.h"
#include "support/OffscreenDrawing.h"
#include "view/ibRenderer.h"
#include "view/qt/TextRasterizerQt.h"

namespace {

bool Dark(const QColor& c) { return c.red() < 110 && c.green() < 110 && c.blue() < 110; }
bool White(const QColor& c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; }
bool LightGrey(const QColor& c) { return NearColor(c, 0xC0, 0xC0, 0xC0, 20); }

// The label's box in picture coordinates (rows from the bottom).
struct TBox {
  int Left, Right, Bottom, Top;
};

class AnnotationView : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallQtTextRasterizer();
    renderer.SetView(&d.View());
    label.UserCP->Position = {-0.6f, -0.5f, 0};
    label.UserCP->Radius = 0.05f;
    label.UserCP->HasBeenSet = true;
    label.SetText("Vent\nCanal 2");
    label.OffsetX_SAVE = 40;
    label.OffsetY_SAVE = 25;
  }
  void TearDown() override {
    GlobalBaseProperty().ShowAnnotations = true;
    SetTextRasterizer({});
  }

  void Clear() {
    d.View().MakeCurrent();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    d.View().SetupViewMatrices();
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
  }
  QImage Draw(TSysObjectAnnotation& a, const char* name, float squareZ = -10) {
    Clear();
    if (squareZ > -10) {
      // An opaque grey square over the anchor and the line, nearer the eye.
      glDisable(GL_LIGHTING);
      glColor3ub(128, 128, 128);
      glBegin(GL_QUADS);
      glVertex3f(-1, -1, squareZ);
      glVertex3f(1, -1, squareZ);
      glVertex3f(1, 1, squareZ);
      glVertex3f(-1, 1, squareZ);
      glEnd();
    }
    a.Draw({0, 0, -1}, 0, nullptr, /*Outline=*/false, &renderer);
    lit = glIsEnabled(GL_LIGHTING) == GL_TRUE;
    stippled = glIsEnabled(GL_LINE_STIPPLE) == GL_TRUE;
    image = d.Finish(name);
    return image;
  }
  TBox Box(const TSysObjectAnnotation& a) const {
    const int h = d.kSize;
    return {int(a.ScreenMin.X), int(a.ScreenMax.X), h - int(a.ScreenMax.Y), h - int(a.ScreenMin.Y)};
  }
  // Any pixel within one of (X, Y) passing the test.
  template <class F>
  bool Near(int x, int y, F test) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (test(image.pixelColor(x + dx, y + dy))) return true;
    return false;
  }
  TVector3f WindowOf(const TVector3f& p) {
    TVector3f w;
    d.View().ConvertPoint(0, p, w);
    return w;
  }

  TOffscreenDrawing d;
  TRenderer renderer;
  TSysObjectAnnotationPoint label;
  QImage image;
  bool lit = false, stippled = true;
};

TEST_F(AnnotationView, BoxFrameTextAndLeaderLine) {
  Draw(label, "annotation_box.png");
  EXPECT_TRUE(lit);
  EXPECT_FALSE(stippled);
  const TBox b = Box(label);
  const TVector3f anchor = WindowOf(label.UserCP->Position);
  // The box sits by the offsets beside the anchor and fits the text.
  EXPECT_NEAR(b.Left, anchor.X + 40, 1.5);
  EXPECT_NEAR(b.Bottom, anchor.Y + 25, 1.5);
  EXPECT_GE(b.Right - b.Left, label.TextImageWidth + 4);
  EXPECT_GE(b.Top - b.Bottom, label.TextImageHeight + 4);

  int white = 0, dark = 0, inside = 0;
  for (int y = b.Bottom + 2; y <= b.Top - 2; ++y)
    for (int x = b.Left + 2; x <= b.Right - 2; ++x) {
      ++inside;
      white += White(image.pixelColor(x, y)) ? 1 : 0;
      dark += Dark(image.pixelColor(x, y)) ? 1 : 0;
    }
  EXPECT_GT(white, inside / 2);
  EXPECT_GT(dark, 30) << "text pixels";
  for (int y = b.Bottom + 3; y <= b.Top - 3; y += 2) {
    EXPECT_TRUE(Near(b.Left, y, Dark)) << "left frame at " << y;
    EXPECT_TRUE(Near(b.Right, y, Dark)) << "right frame at " << y;
  }
  for (int x = b.Left + 3; x <= b.Right - 3; x += 2) EXPECT_TRUE(Near(x, b.Top, Dark)) << "top frame at " << x;
  // The box that was drawn is the one the mouse hits (window Y downwards).
  const int h = d.kSize;
  const int midX = (b.Left + b.Right) / 2, midY = (b.Bottom + b.Top) / 2;
  EXPECT_FALSE(label.MouseDown(mbLeft, TShiftState{ssLeft}, midX, h - (b.Top + 3), {}, {}, nullptr, &renderer));
  EXPECT_TRUE(label.MouseDown(mbLeft, TShiftState{ssLeft}, midX, h - midY, {}, {}, nullptr, &renderer));
  label.MouseUp(mbLeft, TShiftState{}, midX, h - midY, {}, {}, nullptr, &renderer);
  // Outside the box and off the line the view stays white.
  EXPECT_TRUE(White(image.pixelColor(b.Right + 5, b.Top + 5)));

  // The box is wider than high: its left edge's midpoint is nearest.
  ASSERT_GT(b.Right - b.Left, b.Top - b.Bottom);
  const float mx = float(b.Left), my = (b.Bottom + b.Top) / 2.0f;
  int onLine = 0;
  for (int i = 2; i <= 18; ++i) {
    const float t = i / 20.0f;
    onLine +=
        Near(int(std::lround(anchor.X + t * (mx - anchor.X))), int(std::lround(anchor.Y + t * (my - anchor.Y))), Dark)
            ? 1
            : 0;
  }
  EXPECT_EQ(onLine, 17) << "a solid line where nothing hides it";
  // Not to the bottom edge's midpoint.
  const float bx = (b.Left + b.Right) / 2.0f, by = float(b.Bottom);
  EXPECT_FALSE(Near(int(std::lround((anchor.X + bx) / 2)), int(std::lround((anchor.Y + by) / 2)), Dark));

  label.Highlighted = true;
  Draw(label, "annotation_highlighted.png");
  int grey = 0, black = 0;
  for (int y = b.Bottom + 3; y <= b.Top - 3; ++y) {
    grey += LightGrey(image.pixelColor(b.Left, y)) ? 1 : 0;
    black += Dark(image.pixelColor(b.Left, y)) ? 1 : 0;
  }
  EXPECT_GT(grey, (b.Top - b.Bottom) / 2);
  EXPECT_EQ(black, 0);
}

TEST_F(AnnotationView, LeaderLineShowsDashedThroughAModelInFront) {
  Draw(label, "annotation_behind.png", 0.5f);
  const TBox b = Box(label);
  const TVector3f anchor = WindowOf(label.UserCP->Position);
  // The box is drawn in front of the model.
  int white = 0, inside = 0;
  for (int y = b.Bottom + 2; y <= b.Top - 2; ++y)
    for (int x = b.Left + 2; x <= b.Right - 2; ++x, ++inside) white += White(image.pixelColor(x, y)) ? 1 : 0;
  EXPECT_GT(white, inside / 2);
  EXPECT_TRUE(Near(b.Left, (b.Bottom + b.Top) / 2, Dark));
  // Along the line over the grey square: dashes, the model between them.
  const float mx = float(b.Left), my = (b.Bottom + b.Top) / 2.0f;
  int dark = 0, grey = 0;
  const int steps = 60;
  for (int i = 3; i < steps - 3; ++i) {
    const float t = float(i) / steps;
    const QColor c = image.pixelColor(int(std::lround(anchor.X + t * (mx - anchor.X))),
                                      int(std::lround(anchor.Y + t * (my - anchor.Y))));
    dark += Dark(c) ? 1 : 0;
    grey += NearColor(c, 128, 128, 128, 20) ? 1 : 0;
  }
  EXPECT_GT(dark, 8);
  EXPECT_GT(grey, 8);
}

TEST_F(AnnotationView, NothingForAFreshOrHiddenLabel) {
  auto blank = [](const QImage& img) {
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (!White(img.pixelColor(x, y))) return false;
    return true;
  };
  TSysObjectAnnotationPoint fresh;
  EXPECT_TRUE(blank(Draw(fresh, "annotation_fresh.png")));
  GlobalBaseProperty().ShowAnnotations = false;
  EXPECT_TRUE(blank(Draw(label, "annotation_switched_off.png")));
  GlobalBaseProperty().ShowAnnotations = true;
  // Without a view (no renderer) nothing is drawn either.
  label.UserCP->HasBeenSet = false;
  Clear();
  label.Draw({0, 0, -1}, 0, nullptr, /*Outline=*/false, nullptr);
  EXPECT_TRUE(blank(d.Finish("annotation_no_view.png")));
}

TEST_F(AnnotationView, FixedBoxStaysWhereItWasPlaced) {
  // Never placed: beside the anchor by the offsets, and it stays there.
  label.BillBoardLocation = bbFixed;
  Draw(label, "annotation_fixed_first.png");
  const TVector3f anchor = WindowOf(label.UserCP->Position);
  const TBox first = Box(label);
  EXPECT_NEAR(first.Left, anchor.X + 40, 1.5);
  EXPECT_NEAR(first.Bottom, anchor.Y + 25, 1.5);
  label.UserCP->Position = {1.4f, 0.6f, 0};
  Draw(label, "annotation_fixed_moved.png");
  const TBox second = Box(label);
  EXPECT_EQ(second.Left, first.Left);
  EXPECT_EQ(second.Top, first.Top);
  EXPECT_TRUE(Near(first.Left, (first.Bottom + first.Top) / 2, Dark));
  // A dynamic label follows its anchor.
  label.BillBoardLocation = bbDynamic;
  Draw(label, "annotation_dynamic_moved.png");
  const TVector3f moved = WindowOf(label.UserCP->Position);
  EXPECT_NEAR(Box(label).Left, moved.X + 40, 1.5);
  EXPECT_GT(std::abs(Box(label).Left - first.Left), 20);
}

}  // namespace
