// The fillet form's preview read back from an off-screen view looking at a
// capped tube from the side and a little above: the picked points, the
// section line and the plane discs once three points hit, the see-through
// band in the second pass, and the wall disc on the other side of the cut
// with "Swap Direction".

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <cmath>
#include <numbers>

#include "EditorDrawFixtures.h"
#include "editing/qt/OFilletFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/SectionFixtures.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"

namespace {

constexpr int kFilletFormDrawSize = 200;
// The tube is moved down so that the cut lies at the origin.
constexpr float kCut = 0.2f;

// The plane discs: their blue-green at half cover over the white ground.
bool IsDisc(const QColor& c) {
  return std::abs(c.red() - 144) < 14 && std::abs(c.green() - 192) < 14 && std::abs(c.blue() - 192) < 14;
}

// Disc pixels, and their mean row counted from the bottom.
std::pair<int, double> Discs(const QImage& img) {
  int n = 0;
  double rows = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (IsDisc(img.pixelColor(x, y))) {
        ++n;
        rows += y;
      }
  return {n, n ? rows / n : 0};
}

int Changed(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

}  // namespace

TEST(FilletFormDraw, PointsSectionDiscsAndBandShowAndSwapTurnsTheWallDisc) {
  drawfix::TFormTestScope scope;
  RegisterPartAndSourceForms();
  RegisterFilletForm();
  TTempDir dir;
  {
    drawfix::TEditorDrawView view(kFilletFormDrawSize, 1.5f);
    TDrawingDocument& doc = view.Document();
    doc.InitFeatureTree();
    TSysModel tube;
    sectionfix::MakeCylinder(tube, 5.0f, 20.0f, 41, 64, /*capped=*/true);
    TMatrix4x4f down = IdentityMatrix4x4f;
    down[2].W = -14.0f;
    tube.TransformBy(down, /*TransformCornerNormals=*/true);
    tube.SaveToSTLFile(dir.File("tube.stl"), nullptr);
    auto* file = doc.AddFileFeatureForm(dir.File("tube.stl"));
    TFeatureTreeItem* model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    auto* form = dynamic_cast<TOFilletFeatureForm*>(doc.InsertFeature(afOFillet, model, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    form->Rebuild();
    TSysModel* input = form->GetInputModel();
    ASSERT_NE(input, nullptr);
    // From the side, tilted so that the discs show as ellipses, the cut in
    // the middle of the picture.
    const float tilt = 1.2f;
    TObjectTransform& t = *view.View().View().ObjectTransform;
    t.Rotation = QuaternionFromAxisAngle({1, 0, 0}, tilt);
    const auto both = [form] {
      form->OpenGLDraw(0);
      form->OpenGLDraw(1);
    };
    const auto opaque = [form] { form->OpenGLDraw(0); };

    form->Operation().PickModel().Assign(*input);
    for (const float degrees : {10.0f, 130.0f}) {
      const float a = degrees * std::numbers::pi_v<float> / 180;
      ASSERT_TRUE(form->Operation().MouseDown({20 * std::cos(a), 20 * std::sin(a), kCut},
                                              {-std::cos(a), -std::sin(a), 0}, *input));
    }
    const QImage two = RenderOffscreen(view.View(), both);
    EXPECT_GT(drawfix::Dominant(two, 2), 20) << "the points, blue in this colour order";
    EXPECT_EQ(drawfix::Dominant(two, 1), 0) << "no section before the third point";
    EXPECT_EQ(Discs(two).first, 0);

    const float a = 250 * std::numbers::pi_v<float> / 180;
    ASSERT_TRUE(form->Operation().MouseDown({20 * std::cos(a), 20 * std::sin(a), kCut}, {-std::cos(a), -std::sin(a), 0},
                                            *input));
    form->PBSpinEditWallDistance->SetValue(3.0);
    form->EditExtend->SetValue(5.0);
    const QImage plain = RenderOffscreen(view.View(), opaque, "fillet-form-preview-opaque");
    const QImage withBand = RenderOffscreen(view.View(), both, "fillet-form-preview");
    EXPECT_GT(drawfix::Dominant(plain, 1), 50) << "the section line";
    const auto [discs, row] = Discs(plain);
    EXPECT_GT(discs, 500);
    EXPECT_GT(Changed(plain, withBand), 1000) << "the band drawn in the see-through pass";

    // The wall disc goes below the cut and the extended one above; swapped,
    // both change sides, so the discs' weight moves down the picture.
    form->CheckBoxSwap->setChecked(true);
    const QImage swapped = RenderOffscreen(view.View(), opaque, "fillet-form-preview-swapped");
    const auto [swappedDiscs, swappedRow] = Discs(swapped);
    EXPECT_GT(swappedDiscs, 500);
    EXPECT_LT(swappedRow, row - 5);
    form->BtnCancel->click();
  }
}
