// The 2-D slice extraction drawn in an off-screen view looking down -Z on a
// tube about z: once three points are picked on it while the form is open,
// the plane z = 1 shows as a translucent disc over the tube's opening, and
// the 2-D window at the view's bottom right shows the section circle on its
// translucent panel with its grid. The pictures are saved.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "features/gl/DrawingView.h"
#include "foundation/math/wyMath3DUnit.h"
#include "inspection/gl/TubeDrawFixtures.h"
#include "inspection/gl/WindowProjection.h"
#include "inspection/qt/I2DSliceExtractFeatureFormUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/TempDir.h"
#include "view/ni2DWindowUnit.h"

namespace {

constexpr int kSliceExtractionDrawSize = 300;

TEST(SliceExtractionDraw, TheDiscAndTheSectionInTheWindowAtTheBottomRight) {
  drawfix::TFormTestScope scope;
  drawfix::TEditorDrawView view(kSliceExtractionDrawSize, 12, /*accelerated=*/false);
  TTempDir dir;
  tubefix::PrepareDocument(view);
  TwyOpenGLWindowComponentA& gl = view.View().View();
  TDrawingDocument& document = view.Document();
  ASSERT_NE(tubefix::OpenTube(document, dir, 2, 5, -4, 4, 4, 64), nullptr);
  auto* form = tubefix::AddForm<TI2DSliceExtractFeatureForm>(document, afI2DSliceExtract);
  ASSERT_NE(form, nullptr);
  document.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
  form->PressWithRay({20, 0, 1}, {-1, 0, 0});
  form->PressWithRay({0, 20, 1}, {0, -1, 0});
  form->PressWithRay({-20, -20, 1}, VectorNormalize3f({1, 1, 0}));
  ASSERT_EQ(form->PickedPoints.size(), 3u);
  ASSERT_EQ(form->InputSections->SplineCount, 1);
  Tni2DWindow& window = form->Window2D();
  ASSERT_TRUE(window.Visible);
  // Half the view, 10 pixels from its bottom right corner.
  EXPECT_EQ(window.Width, kSliceExtractionDrawSize / 2);
  EXPECT_EQ(window.Left, kSliceExtractionDrawSize - window.Width - 10);
  EXPECT_EQ(window.Top, kSliceExtractionDrawSize - window.Height - 10);

  const QImage img = RenderOffscreen(
      view.View(),
      [form] {
        form->OpenGLDraw(0);
        form->OpenGLDraw(1);
      },
      "inspection-2d-slice-extraction");
  // Inside the tube's opening, outside the window: the disc's tint.
  double x = 0, y = 0;
  inspfix::ProjectToWindow(gl, {-2, 2, 1}, x, y);
  const QColor disc = img.pixelColor(int(x), kSliceExtractionDrawSize - 1 - int(y));
  EXPECT_NE(disc, QColor(Qt::white));
  EXPECT_GT(disc.green(), disc.red() + 20) << "the inspection colour";
  // The window: its grid and frame draw dark lines over the panel, which
  // changes what shows through it; hidden, the same place shows the disc.
  window.Visible = false;
  const QImage hidden = RenderOffscreen(
      view.View(),
      [form] {
        form->OpenGLDraw(0);
        form->OpenGLDraw(1);
      },
      "inspection-2d-slice-extraction-window-hidden");
  window.Visible = true;
  int changed = 0, dark = 0, all = 0;
  for (int row = window.Top + 4; row < window.Top + window.Height - 4; ++row)
    for (int col = window.Left + 4; col < window.Left + window.Width - 4; ++col) {
      const QColor c = img.pixelColor(col, row);
      ++all;
      if (c != hidden.pixelColor(col, row)) ++changed;
      if (c.lightness() < 100) ++dark;
    }
  EXPECT_GT(changed, all / 4) << "the panel";
  EXPECT_GT(dark, 100) << "the grid and frame";
  // Left of the window nothing changes.
  EXPECT_EQ(img.pixelColor(window.Left - 20, window.Top + 20), hidden.pixelColor(window.Left - 20, window.Top + 20));
  document.EditItem(nullptr);
  document.SetView(nullptr);
}

}  // namespace
