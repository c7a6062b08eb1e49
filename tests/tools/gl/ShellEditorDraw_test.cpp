// The shell editor on an off-screen view looking down on an ellipsoid: a
// left-button drag paints a stroke, the output shows the extra thickness
// along it in colour beside the docked colour scale, Undo takes it back, and
// Apply builds the wall from a second stroke.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QImage>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <memory>

#include "editing/qt/EditingFormFixtures.h"
#include "features/gl/DrawingView.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "tools/OShellFeatureUnit.h"
#include "tools/ShellFixtures.h"
#include "tools/qt/OShellFeatureBaseFormUnit.h"
#include "view/ExpressionEval.h"
#include "view/gl/OffscreenRender.h"
#include "view/ibCamera.h"
#include "view/niColorMapUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// One test drives the form through press, move, release and button clicks, and checks each result
// in three places: the feature's sequences, the Value of the output's vertices and the rendered
// pixels. Mouse positions and pixel samples both come from PixelOf, so they share one convention
// with rows counted from the top. The steps build on each other: Undo has to empty the sequence
// list before the second stroke, which Apply then turns into geometry.
constexpr int kShellEditorDrawSize = 320;

// The view answers with rows counted from the bottom, while the mouse calls and QImage count from
// the top, hence the flip: a w.Y of 200.4 rounds to 200 and gives row 120. Nothing is clamped, so
// p has to project inside the view.
void PixelOf(TwyOpenGLWindowComponentA& view, const TVector3f& p, int& x, int& y) {
  TVector3f w;
  view.ConvertPoint(0, p, w);
  x = static_cast<int>(std::lround(w.X));
  y = kShellEditorDrawSize - static_cast<int>(std::lround(w.Y));
}

// Sum of the three channel differences, from 0 to 765, with alpha left out. White against (255,
// 255, 195) gives 60, which does not yet pass a test for more than 60.
int ColourDistance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

}  // namespace

TEST(ShellEditorDraw, AStrokeShowsInColourUndoTakesItBackAndApplyBuildsTheWall) {
  // Stands outside the inner block so that the form, the feature and the view are gone before it
  // ends.
  drawfix::TFormTestScope scope;
  {
    drawfix::TEditorDrawView drawing(kShellEditorDrawSize, 3, /*accelerated=*/false);
    TwyOpenGLWindowComponentA& view = drawing.View().View();
    drawfix::LookDownZ(view);
    TDrawingDocument& doc = drawing.Document();
    TSysModel input, output;
    shellfix::MakeEllipsoid(input);
    output.Assign(input);
    TOShellFeature feature;
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
    TOShellFeatureBaseForm form(&doc);
    form.SetFeature(&feature);
    form.Show();
    ASSERT_TRUE(form.ColorMap()->Visible);
    EXPECT_EQ(form.ColorMap()->GetCaption(), "Extra Thickness");
    EXPECT_EQ(form.windowTitle().toStdString(), "Shell");
    EXPECT_FALSE(form.BtnUndo->isEnabled());
    EXPECT_EQ(output.ColorFlags, 4);

    // A stroke along the top, across the middle, 1 mm more wall.
    form.EditAmplitude->SetValue(1.0);
    form.EditRadius->SetValue(2.0);
    int x, y;
    PixelOf(view, {-6, 0, 7}, x, y);
    form.UserMouseDown(mbLeft, TShiftState{ssLeft}, x, y);
    // The moves go to x = -4, -2, 0, 2, 4 and 6. With the press at -6 that makes the seven points
    // expected below, so the release must not add another.
    for (int i = 1; i <= 6; ++i) {
      PixelOf(view, {-6.0f + 2 * i, 0, 7}, x, y);
      form.UserMouseMove(TShiftState{ssLeft}, x, y);
    }
    form.UserMouseUp(mbLeft, TShiftState{}, x, y);
    ASSERT_EQ(feature.SequenceCount(), 1);
    EXPECT_EQ(feature.GetSequence(0)->PointCount(), 7);
    EXPECT_FLOAT_EQ(feature.GetSequence(0)->Radius, 2);
    EXPECT_EQ(form.UndoCount(), 1);
    EXPECT_TRUE(form.BtnUndo->isEnabled());
    EXPECT_TRUE(form.BtnApply->isEnabled());
    float most = 0;
    // Points 2 apart with a radius of 2 overlap, so some vertex must collect more than the
    // amplitude of 1 from a single point.
    for (const TSysVertex* v : output.Vertices) most = std::max(most, v->Value);
    EXPECT_GT(most, 1.0f) << "the points of one stroke add up";

    const TVector3f down{0, 0, -1};
    // Model and form are both drawn with 0 before either is drawn with 1. The lambda captures by
    // reference, so calling it again after Undo draws the changed output.
    const auto draw = [&] {
      glEnable(GL_LIGHTING);
      DrawSysModel(&output, down, 0, false, 1, nullptr, true, 1.0f);
      form.OpenGLDraw(0);
      DrawSysModel(&output, down, 1, false, 1, nullptr, true, 1.0f);
      form.OpenGLDraw(1);
    };
    // Mirrored so that row 0 is at the top and the results of PixelOf index the image directly.
    const QImage painted = RenderOffscreen(drawing.View(), draw, "shell-editor-view").mirrored();
    editfix::SaveShot(form, "shell-editor-form.png");
    int sx, sy, ox, oy;
    PixelOf(view, {0, 0, 7}, sx, sy);
    // This point lies 6 away from the stroke's line, three times the radius, so it shows the
    // unpainted colour.
    PixelOf(view, {0, 6, 5}, ox, oy);
    EXPECT_GT(ColourDistance(painted.pixelColor(sx, sy), painted.pixelColor(ox, oy)), 60)
        << "the stroke's colour against the rest of the model";
    // The scale at the right edge, over the white background.
    int scale = 0;
    // Counts pixels in columns 280 to 319 over all rows; each comparison adds 0 or 1.
    for (int row = 0; row < kShellEditorDrawSize; ++row)
      for (int col = kShellEditorDrawSize - 40; col < kShellEditorDrawSize; ++col)
        scale += ColourDistance(painted.pixelColor(col, row), Qt::white) > 60;
    EXPECT_GT(scale, 500) << "the colour scale docked at the right";

    form.BtnUndo->click();
    EXPECT_EQ(feature.SequenceCount(), 0);
    EXPECT_FALSE(form.BtnUndo->isEnabled());
    // Exactly zero, not merely close: Undo may leave no rounding remainder behind.
    for (const TSysVertex* v : output.Vertices) ASSERT_EQ(v->Value, 0);
    const QImage undone = RenderOffscreen(drawing.View(), draw).mirrored();
    // Only a bound, because lighting can still shade the two places differently without any paint.
    EXPECT_LT(ColourDistance(undone.pixelColor(sx, sy), undone.pixelColor(ox, oy)), 60);

    // Paint again and apply: the wall.
    PixelOf(view, {-2, 0, 7}, x, y);
    form.UserMouseDown(mbLeft, TShiftState{ssLeft}, x, y);
    PixelOf(view, {2, 0, 7}, x, y);
    form.UserMouseMove(TShiftState{ssLeft}, x, y);
    form.UserMouseUp(mbLeft, TShiftState{}, x, y);
    ASSERT_EQ(feature.SequenceCount(), 1);
    form.BtnApplyClick();
    ASSERT_TRUE(feature.GetRebuildSucceeded());
    EXPECT_FALSE(form.BtnApply->isEnabled());
    // The flags were 4 while painting; after Apply the output no longer carries them.
    EXPECT_EQ(output.ColorFlags, 1);
    EXPECT_GT(output.Facets.Count, input.Facets.Count) << "inner and outer surface";
    shellfix::ExpectWall(output, input, 0.6f, "painted wall", /*uneven=*/true);
    EXPECT_EQ(scope.Sink.Count(), 0u);
    form.BtnCancel->click();
  }
}
