// A die's label drawn into an off-screen framebuffer on a grey background:
// a white box 10 pixels right of and above the anchor, its outline black
// (light grey while selected in a visible editor), a leader line to the
// anchor, and nothing when hidden. The text is measured 7 x 13 pixels a
// character so that the box has a known size.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <memory>

#include "features/AssyFormUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "inspection/IAnnotationsFeatureUnit.h"
#include "support/OffscreenDrawing.h"
#include "view/ibRenderer.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// A document whose renderer draws into the test's view.
class TLabelDocument : public TAssyForm {
 public:
  explicit TLabelDocument(TwyOpenGLWindowComponentA& view) {
    FmyRenderer = std::make_unique<TRenderer>();
    FmyRenderer->SetView(&view);
  }
};

bool Grey(const QColor& c) { return NearColor(c, 128, 128, 128, 12); }

int CountNotGrey(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += Grey(image.pixelColor(x, y)) ? 0 : 1;
  return n;
}

class DieLabel : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTextMeasurer([](const std::string& text, float& width, float& height) {
      width = 7.0f * static_cast<float>(text.size());
      height = 13;
      return true;
    });
    die.Lines = {"Die 3"};
    die.Point->Position = {0, 0, 0};
  }
  void TearDown() override { SetTextMeasurer({}); }
  // The picture of one draw; (x, y) below are pixels from the anchor, y up.
  QImage Draw(bool editorVisible, const char* name) {
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    TLabelDocument doc(d.View());
    die.Draw(die.Point->Position, editorVisible, &doc);
    return d.Finish(name);
  }
  QColor Pixel(const QImage& image, int x, int y) const {
    return image.pixelColor(TOffscreenDrawing::kSize / 2 + x, TOffscreenDrawing::kSize / 2 + y);
  }
  // Whether a line of colour (r, g, b) passes within 2 pixels of (x, y):
  // where a one-pixel line lands depends on the rasteriser's rounding.
  bool LineNear(const QImage& image, int x, int y, int r, int g, int b) const {
    for (int dx = -2; dx <= 2; ++dx)
      for (int dy = -2; dy <= 2; ++dy)
        if (NearColor(Pixel(image, x + dx, y + dy), r, g, b, 30)) return true;
    return false;
  }

  TOffscreenDrawing d;
  TqeAnnotation die;
};

TEST_F(DieLabel, WhiteBoxBesideTheAnchorWithOutlineAndLeader) {
  const QImage image = Draw(/*editorVisible=*/false, "die_label.png");
  // The box: 10 + 35 + 5 pixels wide, 13 + 5 high, lower-left at (10, 10).
  EXPECT_TRUE(NearColor(Pixel(image, 12, 12), 255, 255, 255, 12));
  EXPECT_TRUE(NearColor(Pixel(image, 48, 25), 255, 255, 255, 12));
  EXPECT_TRUE(LineNear(image, 30, 10, 0, 0, 0)) << "the lower edge";
  EXPECT_TRUE(LineNear(image, 10, 20, 0, 0, 0)) << "the left edge";
  EXPECT_TRUE(LineNear(image, 50, 28, 0, 0, 0)) << "the upper right corner";
  EXPECT_TRUE(Grey(Pixel(image, 55, 20))) << "right of the box";
  EXPECT_TRUE(Grey(Pixel(image, 30, 32))) << "above the box";
  // The leader from the anchor to the nearest edge's middle: dashed and
  // solid over each other, so dark pixels lie along it.
  int dark = 0;
  for (int x = 1; x < 9; ++x)
    for (int y = 0; y < 12; ++y) dark += NearColor(Pixel(image, x, y), 0, 0, 0, 60) ? 1 : 0;
  EXPECT_GT(dark, 3);
}

TEST_F(DieLabel, SelectedOutlineInAVisibleEditorAndHiddenLabels) {
  die.Selected = true;
  const QImage selected = Draw(true, "die_label_selected.png");
  EXPECT_TRUE(LineNear(selected, 30, 10, 192, 192, 192));
  EXPECT_FALSE(LineNear(selected, 30, 10, 0, 0, 0));
  EXPECT_TRUE(LineNear(Draw(false, "die_label_closed.png"), 30, 10, 0, 0, 0));
  die.Visible = false;
  EXPECT_EQ(CountNotGrey(Draw(true, "die_label_hidden.png")), 0);
  // An empty text keeps its box and leader.
  die.Visible = true;
  die.Lines.clear();
  EXPECT_GT(CountNotGrey(Draw(false, "die_label_empty.png")), 10);
}

}  // namespace
