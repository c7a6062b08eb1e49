// The auto carving form on the X server, in a document with an off-screen
// view of a closed shell (spheres of radius 10 and 9) into whose inner wall
// two boxes are pushed 0.5 mm, one each side: the boxes dropped on the
// shown form's reference tab, Apply carves around both and colours the
// output by the removed material in the colour-map window, which shows;
// the tree saved and reopened carves to the same counts. The view, the
// form and the colour-map window are pictured.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QCheckBox>
#include <QImage>
#include <QTabWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/gl/DrawingView.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/shell/qt/OAutoCarvingFeatureFormUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "meshops/OffsetFixtures.h"
#include "meshops/ivAutoCarvingComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/gl/OffscreenRender.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr int kAutoCarvingViewSize = 400;

TFeatureTreeItem* AutoCarvingWindowOpen(TAssyForm& doc, const std::string& path) {
  auto* file = doc.AddFileFeatureForm(path);
  return GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
}

void AutoCarvingWindowSave(QWidget& widget, const std::string& name) {
  std::filesystem::create_directories(testsupport::TestOutputDir());
  widget.grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/" + name));
}

// The distinct colours of a picture, a few bits dropped.
size_t AutoCarvingWindowColours(const QImage& img) {
  std::set<uint32_t> colours;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) colours.insert(img.pixel(x, y) & 0xF0F0F0);
  return colours.size();
}

// How far from grey the pixel is: its largest minus its smallest channel.
int AutoCarvingWindowSaturation(const QImage& img, int x, int y) {
  const QColor c = img.pixelColor(x, y);
  return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
}

// The pixels around (X, Y) that differ between two pictures.
int AutoCarvingWindowChanged(const QImage& a, const QImage& b, int x0, int y0, int r) {
  int n = 0;
  for (int y = std::max(0, y0 - r); y <= std::min(a.height() - 1, y0 + r); ++y)
    for (int x = std::max(0, x0 - r); x <= std::min(a.width() - 1, x0 + r); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

}  // namespace

TEST(AutoCarvingWindow, TwoDroppedModelsCarvedShownAndReopened) {
  drawfix::TFormTestScope scope;
  QtTestApp();
  RegisterPartAndSourceForms();
  RegisterAutoCarvingForm();
  const TGlobalMordanaProperty savedMordana = GlobalMordanaProperty();
  const TGlobalBaseProperty savedBase = GlobalBaseProperty();
  GlobalMordanaProperty().AutoRebuild = false;
  GlobalMordanaProperty().AutoLoad = true;
  GlobalBaseProperty().UseAcceleration = false;
  TTempDir dir, programDir;
  {
    TSysModel shell, inner;
    offsetfix::MakeSphere10(shell, 4);
    offsetfix::MakeSphere10(inner, 4);
    for (TSysVertex* v : inner.Vertices) v->SetPosition(VectorScale3f(v->Position(), 0.9f));
    inner.FlipNormals();
    shell.AppendModel(inner, false);
    shell.RecalcNormals(nullptr, true, true);
    shell.SaveToSTLFile(dir.File("shell.stl"), nullptr);
    for (const float x : {9.0f, -9.0f}) {
      TSysModel box;
      offsetfix::MakeGridCube(box, 4, 0.5f, [x](const TVector3f& p) { return TVector3f{p.X + x, p.Y, p.Z}; });
      box.RecalcNormals(nullptr, true, true);
      box.SaveToSTLFile(dir.File(x > 0 ? "right.stl" : "left.stl"), nullptr);
    }

    auto off = std::make_unique<TOffscreenGLView>(kAutoCarvingViewSize, kAutoCarvingViewSize);
    PinGLDriverModules();
    TwyOpenGLWindowComponentA& view = off->View();
    auto doc = std::make_unique<TAssyForm>();
    doc->InitFeatureTree();
    setenv("WB_PROGRAM_DIR", programDir.Path().c_str(), 1);
    doc->SetView(&view);
    unsetenv("WB_PROGRAM_DIR");
    // From the front (-Y), the shell's middle in the view's middle.
    TCamera& camera = *view.Camera;
    camera.Eye = {0, -250, 0};
    camera.Target = {0, 0, 0};
    camera.Up = {0, 0, 1};
    camera.FieldOfView = 25;
    camera.Aspect = 1;
    camera.Perspective = false;
    view.ObjectTransform->Scale = {4, 4, 4};
    view.SetupLighting(1, /*DoRepaint=*/false);

    TFeatureTreeItem* right = AutoCarvingWindowOpen(*doc, dir.File("right.stl"));
    TFeatureTreeItem* left = AutoCarvingWindowOpen(*doc, dir.File("left.stl"));
    TFeatureTreeItem* shellNode = AutoCarvingWindowOpen(*doc, dir.File("shell.stl"));
    auto* form = dynamic_cast<TOAutoCarvingFeatureForm*>(
        doc->InsertFeature(afOAutoCarving, shellNode, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    doc->EditItem(form->GetTreeItem());
    ASSERT_TRUE(form->isVisible());
    EXPECT_TRUE(form->ColorMap().isVisible()) << "the colour-map window shows with the form";
    form->AddFeatureLink(right);
    EXPECT_EQ(form->ReferenceCount(), 0) << "dropped on the settings tab";
    form->TC1->setCurrentIndex(TOAutoCarvingFeatureForm::tabRefModels);
    form->AddFeatureLink(right);
    form->AddFeatureLink(left);
    ASSERT_EQ(form->ReferenceCount(), 2);

    form->BtnApplyClick();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
    EXPECT_TRUE(form->GetHasBeenCarved());
    EXPECT_EQ(scope.Sink.Count(), 0u) << scope.Sink.LastText();
    TSysModel* output = form->GetOutputModel();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->ColorFlags, 4) << "coloured by the removed material";
    EXPECT_TRUE(form->ColorMap().isVisible());
    EXPECT_EQ(form->ColorMap().Model, output);
    float deepest = 0;
    for (TSysVertex* v : output->Vertices) deepest = std::max(deepest, std::abs(v->Value));
    EXPECT_GT(deepest, 0.2f) << "the carved places measure against the input";
    const int32_t facets = output->Facets.Count, vertices = output->Vertices.Count;

    // Along +X with the near half clipped away: the inner wall where the
    // right box was carved, coloured, and the wall beside it plain.
    camera.Eye = {-250, 0, 0};
    camera.Target = {0, 0, 0};
    const auto draw = [&] {
      const GLdouble farHalf[4] = {1, 0, 0, 0};
      glClipPlane(GL_CLIP_PLANE0, farHalf);
      glEnable(GL_CLIP_PLANE0);
      glEnable(GL_LIGHTING);
      DrawSysModel(output, {1, 0, 0}, 0, false, 1, nullptr, true, 1.0f);
      form->OpenGLDraw(0);
      glDisable(GL_CLIP_PLANE0);
    };
    const QImage picture = RenderOffscreen(*off, draw, "auto-carving-view").mirrored();
    int cx = 0, cy = 0, px = 0, py = 0;
    drawfix::ModelPointPixel(view, {8.6f, 0, 0}, cx, cy);
    drawfix::ModelPointPixel(view, {7.79f, 4.5f, 0}, px, py);
    ASSERT_TRUE(picture.valid(cx, cy) && picture.valid(px, py)) << cx << " " << cy << " " << px << " " << py;
    EXPECT_GT(AutoCarvingWindowSaturation(picture, cx, cy), 60) << "the carved place in the map's colours";
    EXPECT_LT(AutoCarvingWindowSaturation(picture, px, py), 30) << "the wall beside it within tolerance";
    const QImage scale = form->ColorMap().grab().toImage();
    EXPECT_GT(AutoCarvingWindowColours(scale), 4u) << "the colour scale";
    AutoCarvingWindowSave(*form, "auto-carving-form.png");

    // With "DEBUG" the carving keeps what it measured, and the form draws it
    // over the same carving: the box's piece in the wall as a grid (the
    // arrows of the depths point at the eye here).
    form->ChBoxDEBUG->setChecked(true);
    form->BtnApplyClick();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
    ASSERT_FALSE(form->Operation().Carving().DebugDetails().empty());
    const QImage debug = RenderOffscreen(*off, draw, "auto-carving-debug").mirrored();
    EXPECT_GT(AutoCarvingWindowChanged(picture, debug, cx, cy, 30), 10) << "the debug drawing at the right box";
    EXPECT_EQ(AutoCarvingWindowChanged(picture, debug, px, py, 5), 0) << "nothing beside it";
    form->ChBoxDEBUG->setChecked(false);
    form->BtnApplyClick();
    AutoCarvingWindowSave(form->ColorMap(), "auto-carving-color-map.png");

    // Saved and read back: the same links, carving to the same counts.
    form->hide();
    const std::vector<uint8_t> file = BuildTreeFile(*doc, GlobalMordanaProperty());
    TAssyForm back;
    back.InitFeatureTree();
    ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
    TOAutoCarvingFeatureForm* again = nullptr;
    for (int32_t i = 0; i < back.FeatureTree.Count() && !again; ++i)
      again = dynamic_cast<TOAutoCarvingFeatureForm*>(back.FeatureTree.GetItem(i)->GetData());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ReferenceCount(), 2);
    back.RebuildItem(again->GetTreeItem());
    ASSERT_TRUE(again->GetRebuildSucceeded()) << scope.Sink.LastText();
    EXPECT_TRUE(again->GetHasBeenCarved());
    EXPECT_EQ(again->GetOutputModel()->Facets.Count, facets);
    EXPECT_EQ(again->GetOutputModel()->Vertices.Count, vertices);
    doc.reset();
  }
  GlobalMordanaProperty() = savedMordana;
  GlobalBaseProperty() = savedBase;
}
