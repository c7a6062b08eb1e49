// The triangulate form's drawing of the advancing front, read back from an
// off-screen view: after the debug steps the front edges show as arrows
// (dark green shafts, red heads, the current edge yellow); once a rebuild
// has replaced the mesh nothing of the front is drawn.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <memory>

#include "editing/qt/OTriangulateFeatureFormUnit.h"
#include "features/gl/DrawingView.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "meshops/TriangulateFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "view/ExpressionEval.h"
#include "view/gl/OffscreenRender.h"
#include "view/ibRenderer.h"
#include "view/qt/OffscreenGLCanvas.h"
#include "view/qt/ValueEdits.h"

namespace {

constexpr int kTriangulateFrontDrawSize = 300;

// Pixels whose colour is near R, G, B (each within 60).
int Near(const QImage& img, int r, int g, int b) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      n += std::abs(c.red() - r) < 60 && std::abs(c.green() - g) < 60 && std::abs(c.blue() - b) < 60;
    }
  return n;
}

}  // namespace

TEST(TriangulateFrontDraw, TheDebugFrontShowsAsArrowsUntilARebuild) {
  drawfix::TFormTestScope scope;
  {
    // A sphere of radius 1 at this scale fills most of the picture, so that
    // the arrows' shafts (radius 0.015) are a few pixels wide.
    drawfix::TEditorDrawView drawing(kTriangulateFrontDrawSize, 12, /*accelerated=*/false);
    TDrawingDocument& doc = drawing.Document();
    TSysModel cloud, output;
    trifix::MakeSphereCloud(cloud.Vertices, 300, 1, 0);
    for (TSysVertex* v : cloud.Vertices) v->SetScanData(v->Position(), 30);
    TOTriangulateFeatureForm form(&doc);
    form.AssignFormModels(&cloud, &output);
    form.ChBoxUseScanNormalsNew->setChecked(true);
    form.EditMaxGab->SetValue(0.5);
    form.EditDebugIterations->SetValue(40);
    form.BtnDebugResetClick();
    form.BtnDebugStepClick();
    ASSERT_GT(output.Facets.Count, 10) << scope.Sink.LastText();
    const auto draw = [&form] { form.OpenGLDraw(0); };
    const QImage front = RenderOffscreen(drawing.View(), draw, "triangulate-front");
    EXPECT_GT(Near(front, 255, 0, 0), 20) << "red heads";
    EXPECT_GT(Near(front, 0, 128, 0), 100) << "dark green shafts";
    EXPECT_GT(Near(front, 220, 220, 0), 5) << "the current edge";
    EXPECT_GT(Near(front, 0, 0, 255), 5) << "candidates of the current edge's first end";
    form.Rebuild();
    const QImage rebuilt = RenderOffscreen(drawing.View(), draw);
    EXPECT_EQ(Near(rebuilt, 255, 0, 0), 0);
    EXPECT_EQ(Near(rebuilt, 0, 128, 0), 0);
    EXPECT_EQ(Near(rebuilt, 0, 0, 255), 0);
  }
}
