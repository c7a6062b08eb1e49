// The O-ring form in a document with an off-screen view that looks at a
// tube-like shell from the front: three points picked by real clicks across
// the tube, drawn as blue spheres with the plane's section, the seat cut,
// and the tree saved and read back into a document that cuts the same seat.
// The view and the form are pictured.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/gl/DrawingView.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/SectionFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "hearing/shell/qt/OHAFittingsFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/gl/OffscreenRender.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// Side in pixels of the square view, and the upper bound for the click positions.
constexpr int kHAFittingsViewSize = 400;
// Height shared by the three clicks, a little above the tube's middle at 10. With equal heights,
// the plane through the picks has to come out horizontal.
constexpr float kHAFittingsPlaneZ = 10.13f;

// Builds a capped cylinder of height z1 - z0 and then shifts it up by z0.
void HAFittingsDrawCylinder(TSysModel& m, float radius, float z0, float z1) {
  sectionfix::MakeCylinder(m, radius, z1 - z0, 41, 120, /*capped=*/true);
  m.TransformBy(TranslationMatrix4x4f(0, 0, z0), true);
  // A negative signed volume means that the facets face inwards. Turning them here gives each
  // caller an outward-facing solid, which the later flip of the hollow relies on. The normals are
  // recalculated afterwards because a flip reverses them.
  if (ModelVolume(&m) < 0) m.Facets.FlipFacets();
  m.RecalcNormals(nullptr, true, true);
}

// Blue: blue well above red and green.
int HAFittingsBlue(const QImage& img, int x0, int y0, int r) {
  int n = 0;
  // The window is clipped to the image, so a point near the edge counts fewer pixels. With r = 3 a
  // full window has 7 x 7 = 49.
  for (int y = std::max(0, y0 - r); y <= std::min(img.height() - 1, y0 + r); ++y)
    for (int x = std::max(0, x0 - r); x <= std::min(img.width() - 1, x0 + r); ++x) {
      const QColor c = img.pixelColor(x, y);
      // The comparison adds 0 or 1. (100, 100, 200) counts because 200 > 180, while white and grey
      // never do.
      n += c.blue() > c.red() + 80 && c.blue() > c.green() + 80;
    }
  return n;
}

// Each call adds a file feature of its own, even for a path opened before. The result is the first
// child under the file's tree item, not the file's own node.
TFeatureTreeItem* HAFittingsOpen(TAssyForm& doc, const std::string& path) {
  auto* file = doc.AddFileFeatureForm(path);
  return GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
}

}  // namespace

TEST(HAFittingsFormDraw, PickedByClicksDrawnAndReopenedToTheSameSeat) {
  drawfix::TFormTestScope scope;
  QtTestApp();
  RegisterPartAndSourceForms();
  RegisterHAFittingsForm();
  // Both settings are copied by value and put back after the inner block. With AutoRebuild off,
  // the test asks for its rebuilds itself.
  const TGlobalMordanaProperty savedMordana = GlobalMordanaProperty();
  const TGlobalBaseProperty savedBase = GlobalBaseProperty();
  GlobalMordanaProperty().AutoRebuild = false;
  GlobalMordanaProperty().AutoLoad = true;
  GlobalBaseProperty().UseAcceleration = false;
  TTempDir dir, programDir;
  {
    TSysModel outer, hollow, inner, outerSolid, shell;
    // The shell is 0.8 thick at the side (6.0 - 5.2) and at both ends. The inner reference lies
    // 0.05 inside that wall, and the outer one 0.05 beyond its outer surface.
    HAFittingsDrawCylinder(outer, 6.0f, 0, 20);
    HAFittingsDrawCylinder(hollow, 5.2f, 0.8f, 19.2f);
    HAFittingsDrawCylinder(inner, 5.25f, 0.75f, 19.25f);
    HAFittingsDrawCylinder(outerSolid, 6.05f, -0.05f, 20.05f);
    // Facing into the cavity, the hollow counts as negative volume once appended. The shell then
    // measures about pi * (36 * 20 - 27.04 * 18.4), or 699, and not the sum of both solids.
    hollow.Facets.FlipFacets();
    shell.Assign(outer);
    shell.AppendModel(hollow, false);
    shell.RecalcNormals(nullptr, true, true);
    shell.SaveToSTLFile(dir.File("shell.stl"), nullptr);
    inner.SaveToSTLFile(dir.File("inner.stl"), nullptr);
    outerSolid.SaveToSTLFile(dir.File("outer.stl"), nullptr);

    auto off = std::make_unique<TOffscreenGLView>(kHAFittingsViewSize, kHAFittingsViewSize);
    PinGLDriverModules();
    TwyOpenGLWindowComponentA& view = off->View();
    auto doc = std::make_unique<TAssyForm>();
    doc->InitFeatureTree();
    // The variable points to an empty temporary folder just while SetView runs.
    setenv("WB_PROGRAM_DIR", programDir.Path().c_str(), 1);
    doc->SetView(&view);
    unsetenv("WB_PROGRAM_DIR");
    // From the front (-Y), the tube's middle in the view's middle.
    TCamera& camera = *view.Camera;
    camera.Eye = {0, -250, 0};
    camera.Target = {0, 0, 0};
    camera.Up = {0, 0, 1};
    camera.FieldOfView = 25;
    camera.Aspect = 1;
    camera.Perspective = false;
    view.ObjectTransform->Scale = {6, 6, 6};
    // At scale 6 the tube's middle, z = 10, lands at 60, which the shift of -60 brings back to 0.
    view.ObjectTransform->Translation = {0, 0, -60};
    view.SetupLighting(1, /*DoRepaint=*/false);

    std::vector<TFeatureTreeItem*> references;
    // The repeated names become separate features, giving five links. The shell to be cut is
    // opened once more below, apart from its references.
    for (const char* name : {"shell.stl", "inner.stl", "outer.stl", "shell.stl", "inner.stl"})
      references.push_back(HAFittingsOpen(*doc, dir.File(name)));
    TFeatureTreeItem* shellNode = HAFittingsOpen(*doc, dir.File("shell.stl"));
    auto* form = dynamic_cast<TOHAFittingsFeatureForm*>(
        doc->InsertFeature(afOHAFittings, shellNode, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    for (TFeatureTreeItem* node : references) form->AddFeatureLink(node);
    form->ComboBoxApplication->setCurrentIndex(1);
    form->PBSuperSpinOffsetExterior->SetValue(0.15);
    form->PBSuperSpinRadiusExterior->SetValue(0.6);
    form->ChBoxRefineSpline->setChecked(false);
    form->ChBoxDecimateSpline->setChecked(false);

    // Three clicks on the front wall across the tube.
    std::vector<std::pair<int, int>> pixels;
    for (float x : {-4.0f, 0.0f, 4.0f}) {
      int px = 0, py = 0;
      // The point lies on the outer wall of radius 6: y is -6 at x = 0 and about -4.47 at x = -4
      // and 4. The minus sign chooses the side facing the camera.
      drawfix::ModelPointPixel(view, {x, -std::sqrt(36 - x * x), kHAFittingsPlaneZ}, px, py);
      ASSERT_GT(px, 0);
      ASSERT_LT(px, kHAFittingsViewSize);
      pixels.emplace_back(px, py);
      form->MouseDown(mbLeft, TShiftState{ssLeft}, px, py);
      form->MouseUp(mbLeft, TShiftState{}, px, py);
    }
    ASSERT_EQ(form->PickCount(), 3);
    EXPECT_NEAR(form->Pick(1)->HitPoint.Y, -6.0f, 0.05f) << "the front wall";
    // The absolute value accepts a normal pointing up or down.
    EXPECT_NEAR(std::fabs(form->PlaneNormal.Z), 1.0f, 1e-3f);
    ASSERT_NE(form->PreviewSketch(), nullptr);

    // The picks drawn on the shell as it stands: blue spheres where the
    // clicks were.
    TSysModel* drawn = doc->GetItemModel(shellNode);
    ASSERT_NE(drawn, nullptr);
    // The lambda captures drawn by reference, so assigning another model to it changes what the
    // next rendering shows.
    const auto draw = [&] {
      glEnable(GL_LIGHTING);
      DrawSysModel(drawn, {0, 1, 0}, 0, false, 1, nullptr, true, 1.0f);
      form->OpenGLDraw(0);
      form->OpenGLDraw(1);
    };
    // mirrored() flips the rows, so that pixelColor takes the same top-down coordinates as the
    // clicks.
    const QImage picture = RenderOffscreen(*off, draw, "ha-fittings-view").mirrored();
    for (const auto& [px, py] : pixels) EXPECT_GT(HAFittingsBlue(picture, px, py, 3), 4) << px;
    // The corner is the control: the background must not pass as blue.
    EXPECT_EQ(HAFittingsBlue(picture, 5, 5, 3), 0);

    form->Rebuild();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
    TSysModel* output = form->GetOutputModel();
    // The margin of 1 keeps rounding in the volumes from passing as a ring.
    EXPECT_GT(ModelVolume(output), ModelVolume(&shell) + 1) << "the ring stands out";
    // Kept for comparison with the seat rebuilt from the saved tree.
    const int32_t facets = output->Facets.Count, vertices = output->Vertices.Count;
    // The seat and the section from above the front.
    drawn = output;
    // Raising the eye by 150 at a distance of 250 looks down at about 31 degrees.
    camera.Eye = {0, -250, 150};
    RenderOffscreen(*off, draw, "ha-fittings-view-seat");
    std::filesystem::create_directories(testsupport::TestOutputDir());
    form->grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/ha-fittings-gl-form.png"));

    // Saved and read back: the same links, picks and seat.
    const std::vector<uint8_t> file = BuildTreeFile(*doc, GlobalMordanaProperty());
    // This document gets no view and no clicks, so its seat has to come from the picks read back.
    TAssyForm back;
    back.InitFeatureTree();
    ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
    TOHAFittingsFeatureForm* again = nullptr;
    // The search ends at the first item whose data is an O-ring form; for other items the cast
    // gives null.
    for (int32_t i = 0; i < back.FeatureTree.Count() && !again; ++i)
      again = dynamic_cast<TOHAFittingsFeatureForm*>(back.FeatureTree.GetItem(i)->GetData());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ReferenceCount(), 5);
    EXPECT_EQ(again->PickCount(), 3);
    back.RebuildItem(again->GetTreeItem());
    ASSERT_TRUE(again->GetRebuildSucceeded()) << scope.Sink.LastText();
    // Equal counts stand for the same seat here; vertex positions are not compared.
    EXPECT_EQ(again->GetOutputModel()->Facets.Count, facets);
    EXPECT_EQ(again->GetOutputModel()->Vertices.Count, vertices);
    // The document goes while the view it was given still exists, since off lives to the end of
    // the block.
    doc.reset();
  }
  GlobalMordanaProperty() = savedMordana;
  GlobalBaseProperty() = savedBase;
}
