// The plane-cut-and-offset editor's drawing read back from an off-screen
// view looking down on an open cup: the balls and the section of the cut
// preview while the cut shows, nothing of them in offset mode.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QToolButton>

#include "EditorDrawFixtures.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/PlaneCutFixtures.h"
#include "editing/qt/OPlaneCutAndOffsetFeatureBaseFormUnit.h"
#include "features/AssyFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "view/ExpressionEval.h"

namespace {

constexpr int kPlaneCutAndOffsetEditorDrawSize = 120;

using drawfix::Dominant;

}  // namespace

TEST(PlaneCutAndOffsetEditorDraw, TheCutPreviewShowsBallsAndSectionOnlyWhileTheCutShows) {
  drawfix::TFormTestScope scope;
  {
    // The cup (radius 5, rim at 9.5) fills about half the picture.
    drawfix::TEditorDrawView view(kPlaneCutAndOffsetEditorDrawSize, 1);
    TSysModel cup, output;
    planecutfix::MakeCup(cup, 10, 0, 11);
    TOPlaneCutAndOffsetFeature feature;
    feature.SetInputModel(&cup);
    feature.SetOutputModel(&output);
    feature.FixedControlPointRadius = true;
    feature.ControlPointRadius = 1.0f;
    TOPlaneCutAndOffsetFeatureBaseForm form(&view.Document());
    form.SetFeature(&feature);
    form.Show();
    ASSERT_EQ(feature.BallCount(), 3);
    const auto draw = [&form] {
      form.OpenGLDraw(0);
      form.OpenGLDraw(1);
    };
    // Balls blue ($FF0000 is blue in this colour order), the section green.
    const QImage cut = RenderOffscreen(view.View(), draw, "plane-cut-and-offset-preview");
    EXPECT_GT(Dominant(cut, 2), 30);
    EXPECT_GT(Dominant(cut, 1), 30);
    form.BtnOffset->setChecked(true);
    form.BtnPlaneCut->setChecked(false);
    const QImage offset = RenderOffscreen(view.View(), draw);
    EXPECT_EQ(Dominant(offset, 2), 0);
    EXPECT_EQ(Dominant(offset, 1), 0);
    form.BtnCancel->click();
  }
}
