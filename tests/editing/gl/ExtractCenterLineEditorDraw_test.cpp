// The centre-line editor's drawing read back from an off-screen view: the
// guess as a blue ball, the centre line as green arrows and the fitted axis
// as a red one; a line of a single point draws no green arrow.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPushButton>

#include "EditorDrawFixtures.h"
#include "editing/OExtractCenterLineFeatureUnit.h"
#include "editing/qt/OExtractCenterLineFeatureBaseFormUnit.h"
#include "platform/MessageSink.h"

namespace {

constexpr int kSize = 160;

using drawfix::Dominant;

}  // namespace

TEST(ExtractCenterLineEditorDraw, GuessCentreLineAndAxisInTheirColours) {
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  drawfix::TEditorDrawView view(kSize, 2);
  {
    TOExtractCenterLineFeature feature;
    feature.ptEndGuess = {0, 3.5f, 0};
    // A line down the left, the axis up the right.
    for (int i = 0; i <= 5; ++i) feature.CentrePoints.push_back({-2, 3.0f - i, 0});
    feature.CentreCount = 5;
    feature.AxisStart = {2, -3, 0};
    feature.AxisEnd = {2, 3, 0};
    TOExtractCenterLineFeatureBaseForm form(&view.Document());
    form.SetFeature(&feature);
    form.Show();
    const auto draw = [&form] {
      form.OpenGLDraw(0);
      form.OpenGLDraw(1);
    };
    const QImage full = RenderOffscreen(view.View(), draw, "centre-line-drawing");
    EXPECT_GT(Dominant(full, 2), 40) << "the blue guess";
    EXPECT_GT(Dominant(full, 1), 40) << "the green centre arrows";
    EXPECT_GT(Dominant(full, 0), 10) << "the red axis";
    // Only where the line runs: the left half holds the green, the right
    // the red.
    EXPECT_EQ(Dominant(full.copy(kSize / 2, 0, kSize / 2, kSize), 1), 0);
    EXPECT_EQ(Dominant(full.copy(0, 0, kSize / 2, kSize), 0), 0);
    feature.CentreCount = 1;
    const QImage single = RenderOffscreen(view.View(), draw);
    EXPECT_EQ(Dominant(single, 1), 0);
    EXPECT_GT(Dominant(single, 2), 40);
    form.BtnCancel->click();
  }
}
