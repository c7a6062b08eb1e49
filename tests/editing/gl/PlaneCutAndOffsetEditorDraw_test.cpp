// The plane-cut-and-offset editor's drawing read back from an off-screen
// view looking down on an open cup: the balls and the section of the cut
// preview while the cut shows, nothing of them in offset mode.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "EditorDrawFixtures.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/PlaneCutFixtures.h"
#include "editing/qt/OPlaneCutAndOffsetFeatureBaseFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/gl/DrawingDocument.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "view/ExpressionEval.h"
#include "view/gl/OffscreenRender.h"
#include "view/ibRenderer.h"
#include "view/qt/OffscreenGLCanvas.h"

namespace {

constexpr int kSize = 120;

using drawfix::Dominant;

}  // namespace

TEST(PlaneCutAndOffsetEditorDraw, TheCutPreviewShowsBallsAndSectionOnlyWhileTheCutShows) {
  QtTestApp();
  InitGlobalSymbolTable();
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  const TGlobalBaseProperty saved = GlobalBaseProperty();
  GlobalBaseProperty().UseAcceleration = true;
  std::unique_ptr<TRenderer> renderer;
  std::unique_ptr<TOffscreenGLView> off = OpenTestView(kSize, renderer);
  // The cup (radius 5, rim at 9.5) fills about half the picture.
  off->View().ObjectTransform->Scale = {1, 1, 1};
  {
    TDrawingDocument doc(std::move(renderer));
    TSysModel cup, output;
    planecutfix::MakeCup(cup, 10, 0, 11);
    TOPlaneCutAndOffsetFeature feature;
    feature.SetInputModel(&cup);
    feature.SetOutputModel(&output);
    feature.FixedControlPointRadius = true;
    feature.ControlPointRadius = 1.0f;
    TOPlaneCutAndOffsetFeatureBaseForm form(&doc);
    form.SetFeature(&feature);
    form.Show();
    ASSERT_EQ(feature.BallCount(), 3);
    const auto draw = [&form] {
      form.OpenGLDraw(0);
      form.OpenGLDraw(1);
    };
    // Balls blue ($FF0000 is blue in this colour order), the section green.
    const QImage cut = RenderOffscreen(*off, draw, "plane-cut-and-offset-preview");
    EXPECT_GT(Dominant(cut, 2), 30);
    EXPECT_GT(Dominant(cut, 1), 30);
    form.BtnOffset->setChecked(true);
    form.BtnPlaneCut->setChecked(false);
    const QImage offset = RenderOffscreen(*off, draw);
    EXPECT_EQ(Dominant(offset, 2), 0);
    EXPECT_EQ(Dominant(offset, 1), 0);
    form.BtnCancel->click();
  }
  off.reset();
  GlobalBaseProperty() = saved;
  FreeGlobalSymbolTable();
}
