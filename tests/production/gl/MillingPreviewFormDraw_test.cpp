// The milling-preview form's layers drawn into an off-screen view looking
// down the z axis: the corrected layers in $008000 and the raw ones in
// $0000FF, each only while its display box is checked.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <string>

#include "editing/gl/EditorDrawFixtures.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "production/qt/OMillingPreviewFeatureFormUnit.h"
#include "support/TempDir.h"
#include "tests/production/MillingFixtures.h"
#include "view/ibCamera.h"

namespace {

struct TMillPreviewPixels {
  int Green = 0, Red = 0;
};

// Colours are written blue-green-red, so $008000 is a green of 128 and $0000FF a red of 255. The
// windows around them do not overlap, and blended edge pixels outside both count for neither.
TMillPreviewPixels MillPreviewPixels(const QImage& img) {
  TMillPreviewPixels n;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      n.Green += qRed(p) < 40 && qGreen(p) > 100 && qGreen(p) < 160 && qBlue(p) < 40;
      n.Red += qRed(p) > 200 && qGreen(p) < 40 && qBlue(p) < 40;
    }
  return n;
}

}  // namespace

TEST(MillingPreviewFormDraw, LayersFollowTheDisplayBoxes) {
  drawfix::TFormTestScope scope;
  RegisterPartAndSourceForms();
  RegisterMillingPreviewForm();
  TTempDir dir;
  drawfix::TEditorDrawView view(200, 1.0f);
  TDrawingDocument& doc = view.Document();
  doc.InitFeatureTree();
  TSysModel cylinder;
  millfix::MakeCylinder(cylinder, 10, 0, 4);
  // The document takes its input from a file, so the mesh goes through an STL; the model node is
  // the file item's first child.
  cylinder.SaveToSTLFile(dir.File("cylinder.stl"), nullptr);
  auto* file = doc.AddFileFeatureForm(dir.File("cylinder.stl"));
  TFeatureTreeItem* model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
  auto* form =
      dynamic_cast<TOMillingPreviewFeatureForm*>(doc.InsertFeature(afOMillPreview, model, "NONE", false, false, true));
  ASSERT_NE(form, nullptr);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();

  TCamera& camera = *view.View().View().Camera;
  camera.Eye = {0, 0, 200};
  camera.Target = {0, 0, 2};
  // The view runs along z, so the up vector must be another axis.
  camera.Up = {0, 1, 0};
  camera.FieldOfView = 10;
  camera.Aspect = 1;
  camera.Perspective = false;
  // A frame takes both passes, 0 and 1, as the form may spread its layers over them.
  const auto draw = [form] {
    form->OpenGLDraw(0);
    form->OpenGLDraw(1);
  };
  // All four combinations run on the same form without a rebuild, so the boxes alone must decide
  // what is drawn.
  struct {
    bool Milling, Slices;
  } cases[] = {{true, false}, {false, true}, {true, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("milling ") + (c.Milling ? "on" : "off") + ", slices " + (c.Slices ? "on" : "off"));
    form->CheckBoxShowMilling->setChecked(c.Milling);
    form->CheckBoxShowSlices->setChecked(c.Slices);
    // Only the case with both layers on passes a picture name; the others pass null.
    const QImage image = RenderOffscreen(view.View(), draw, c.Milling && c.Slices ? "milling-preview-layers" : nullptr);
    const TMillPreviewPixels n = MillPreviewPixels(image);
    if (c.Milling) {
      // A floor rather than an exact count, since edge pixels depend on the rasteriser. A hidden
      // layer, by contrast, must leave exactly none.
      EXPECT_GT(n.Green, 100);
    } else {
      EXPECT_EQ(n.Green, 0);
    }
    // Seen from above the cylinder's raw layers lie under the corrected
    // ones, which are drawn first and win the depth test.
    if (!c.Slices) {
      // With both boxes checked neither branch runs, so the red count is left open there.
      EXPECT_EQ(n.Red, 0);
    } else if (!c.Milling) {
      EXPECT_GT(n.Red, 100);
    }
  }
}
