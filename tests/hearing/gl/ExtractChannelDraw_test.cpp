// The extract-ear-channel form in a document with an off-screen view: a
// real click on the bent tube's entry cap (seen from -y) traces the
// channel; seen from above, the samples are drawn green, the filtered
// centres blue, and the translucent pass draws the end discs. The views
// are pictured.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QCheckBox>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/gl/DrawingView.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/shell/OExtractChannelFixtures.h"
#include "hearing/shell/qt/OExtractChannelFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/TempDir.h"
#include "view/gl/OffscreenRender.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr int kExtractChannelViewSize = 400;

// Pixels around (x0, y0) where one channel stands well above the others
// (0 red, 1 green, 2 blue).
int ExtractChannelColourPixels(const QImage& img, int x0, int y0, int r, int channel) {
  int n = 0;
  for (int y = std::max(0, y0 - r); y <= std::min(img.height() - 1, y0 + r); ++y)
    for (int x = std::max(0, x0 - r); x <= std::min(img.width() - 1, x0 + r); ++x) {
      const QColor c = img.pixelColor(x, y);
      const int v[3] = {c.red(), c.green(), c.blue()};
      n += v[channel] > v[(channel + 1) % 3] + 80 && v[channel] > v[(channel + 2) % 3] + 80;
    }
  return n;
}

}  // namespace

TEST(ExtractChannelDraw, AClickOnTheCapTracesAndTheChannelIsDrawn) {
  drawfix::TFormTestScope scope;
  QtTestApp();
  RegisterPartAndSourceForms();
  RegisterExtractChannelForm();
  const TGlobalMordanaProperty savedMordana = GlobalMordanaProperty();
  const TGlobalBaseProperty savedBase = GlobalBaseProperty();
  GlobalMordanaProperty().AutoRebuild = false;
  GlobalMordanaProperty().AutoLoad = true;
  GlobalBaseProperty().UseAcceleration = false;
  TTempDir dir, programDir;
  {
    extractchannelfix::TTube tube;
    tube.Angle = 1.6;
    tube.A = 4;
    tube.B = 2.5;
    extractchannelfix::MakeTube(tube)->SaveToSTLFile(dir.File("tube.stl"), nullptr);

    auto off = std::make_unique<TOffscreenGLView>(kExtractChannelViewSize, kExtractChannelViewSize);
    PinGLDriverModules();
    TwyOpenGLWindowComponentA& view = off->View();
    auto doc = std::make_unique<TAssyForm>();
    doc->InitFeatureTree();
    setenv("WB_PROGRAM_DIR", programDir.Path().c_str(), 1);
    doc->SetView(&view);
    unsetenv("WB_PROGRAM_DIR");
    // From the front (-y), looking at the entry cap.
    TCamera& camera = *view.Camera;
    camera.Eye = {0, -250, 0};
    camera.Target = {0, 0, 0};
    camera.Up = {0, 0, 1};
    camera.FieldOfView = 25;
    camera.Aspect = 1;
    camera.Perspective = false;
    view.ObjectTransform->Scale = {4, 4, 4};
    view.SetupLighting(1, /*DoRepaint=*/false);

    auto* file = doc->AddFileFeatureForm(dir.File("tube.stl"));
    TFeatureTreeItem* tubeNode = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    auto* form = dynamic_cast<TOExtractChannelFeatureForm*>(
        doc->InsertFeature(afOExtractChannel, tubeNode, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    doc->EditItem(form->GetTreeItem());
    form->Rebuild();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();

    int px = 0, py = 0;
    drawfix::ModelPointPixel(view, {0.3f, 0, 0.2f}, px, py);
    ASSERT_GT(px, 0);
    ASSERT_LT(px, kExtractChannelViewSize);
    form->MouseDown(mbLeft, TShiftState{ssLeft}, px, py);
    form->MouseUp(mbLeft, TShiftState{}, px, py);
    ASSERT_TRUE(form->IsTraced()) << "the click hit the cap";
    EXPECT_NEAR(form->Channel().TraceStartPoint.Y, 0, 0.05f) << "on the cap";
    EXPECT_EQ(form->Channel().ChannelSamples.size(), 301u);

    // From above: the channel alone, then with the tube.
    TSysModel* drawn = doc->GetItemModel(tubeNode);
    ASSERT_NE(drawn, nullptr);
    camera.Eye = {0, 0, 250};
    camera.Up = {0, 1, 0};
    view.ObjectTransform->Scale = {2.5f, 2.5f, 2.5f};
    view.ObjectTransform->Translation = {-20, -30, 0};
    form->CheckBox1->setChecked(true);
    bool withTube = false;
    const auto draw = [&] {
      if (withTube) {
        glEnable(GL_LIGHTING);
        DrawSysModel(drawn, {0, 0, -1}, 0, false, 1, nullptr, true, 1.0f);
      }
      form->OpenGLDraw(0);
      form->OpenGLDraw(1);
    };
    const QImage channel = RenderOffscreen(*off, draw, "extract-channel-samples").mirrored();
    const TOExtractChannel& c = form->Channel();
    // A filtered centre in the middle of the channel is drawn blue, a
    // sample beyond the filtered end green.
    drawfix::ModelPointPixel(view, c.FilteredCentres[140], px, py);
    EXPECT_GT(ExtractChannelColourPixels(channel, px, py, 2, 2), 2) << px << ' ' << py;
    drawfix::ModelPointPixel(view, c.ChannelSamples[298], px, py);
    EXPECT_GT(ExtractChannelColourPixels(channel, px, py, 2, 1), 2) << px << ' ' << py;
    EXPECT_EQ(ExtractChannelColourPixels(channel, 5, 5, 3, 2), 0) << "nothing in the corner";
    form->CheckBox1->setChecked(false);
    withTube = true;
    RenderOffscreen(*off, draw, "extract-channel-filtered");
    // Slanted, without the tube: the translucent end discs face the view.
    withTube = false;
    camera.Eye = {-150, -120, 150};
    camera.Up = {0, 0, 1};
    const QImage discs = RenderOffscreen(*off, draw, "extract-channel-discs").mirrored();
    drawfix::ModelPointPixel(view, VectorAdd3f(c.FilteredCentres[281], {0, 0, 8}), px, py);
    const QColor disc = discs.pixelColor(std::clamp(px, 0, 399), std::clamp(py, 0, 399));
    EXPECT_LT(disc.green(), 250) << "the end disc covers the point 8 mm above the end centre";
    doc.reset();
  }
  GlobalMordanaProperty() = savedMordana;
  GlobalBaseProperty() = savedBase;
}
