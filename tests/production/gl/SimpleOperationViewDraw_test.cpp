// The simple-operation form's overlays of the view tools, read back from an
// off-screen view: the background picture at the view's top-left corner
// while its operation is chosen, and the marker arrow and ball in their
// colour, chosen through the colour dialog.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <string>
#include <vector>

#include "editing/gl/EditorDrawFixtures.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Picture.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "support/TempDir.h"
#include "view/gl/OffscreenRender.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voInfoWrappedControls.h"

// Drives one form on a small ball through several operations in turn, reading each overlay back
// from an off-screen render. The steps build on each other: red.bmp, the output model and the
// render lambda are reused, and the marker colour chosen for the arrow is still expected on the
// ball. Texture steps need a rebuild before the output is inspected, while overlay steps only
// change a control and render again.
TEST(SimpleOperationViewDraw, BackgroundPictureAndMarkerAreDrawn) {
  drawfix::TFormTestScope scope;
  RegisterPartAndSourceForms();
  RegisterSimpleOperationForm();
  TTempDir dir;
  drawfix::TEditorDrawView view(200, 6.0f);
  drawfix::LookDownZ(view.View().View());
  TDrawingDocument& doc = view.Document();
  // Gives the document the same view that ConvertPoint is asked about below, so the texture
  // coordinates and their expected values refer to one camera.
  doc.SetView(&view.View().View());
  doc.InitFeatureTree();
  TSysModel ball;
  meshfix::MakeSphere(ball, 1);
  ball.SaveToSTLFile(dir.File("ball.stl"), nullptr);
  TFeatureTreeItem* model =
      GetFeatureInterface(doc.AddFileFeatureForm(dir.File("ball.stl")))->GetTreeItem()->GetFirstChild();
  auto* form = dynamic_cast<TOSimpleOperationFeatureForm*>(
      doc.InsertFeature(afOSimpleOperation, model, "NONE", false, false, true));
  ASSERT_NE(form, nullptr);
  // Runs both drawing passes, so a check using it does not depend on which pass draws an overlay.
  const auto draw = [form] {
    form->OpenGLDraw(0);
    form->OpenGLDraw(1);
  };

  // A red 30 x 20 picture.
  std::vector<uint8_t> row(30 * 3);
  // The vector starts zeroed, so setting the first of each pixel's three bytes gives pure red; the
  // last one set is byte 87 of 90. The same row serves all 20 scan lines.
  for (int i = 0; i < 30; ++i) row[3 * i] = 255;
  TPicture::FromRGB(30, 20, [&](int32_t) { return row.data(); }).SaveToFile(dir.File("red.bmp"));
  form->editImageFilename->setText(QString::fromStdString(dir.File("red.bmp")));
  form->ComboBoxOperation->setCurrentText(QStringLiteral("Backgound image"));
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
  const QImage shown = RenderOffscreen(view.View(), draw, "simple-operation-background");
  // Exactly 600 pixels means the picture is drawn unscaled, one picture pixel to one view pixel,
  // and nothing else in the view is mainly red.
  EXPECT_EQ(drawfix::Dominant(shown, 0), 30 * 20);
  EXPECT_EQ(shown.pixelColor(0, 0).red(), 255);
  EXPECT_EQ(shown.pixelColor(29, 19).red(), 255);
  EXPECT_LT(shown.pixelColor(30, 20).red() - shown.pixelColor(30, 20).green(), 50);
  // As a texture too: each corner where the view shows it, the picture's
  // origin at the view's top-left corner.
  form->chboxBackgroundImageApplyTexture->setChecked(true);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
  TSysModel& out = *form->GetOutputModel();
  ASSERT_EQ(out.Textures.size(), 1u);
  // Both sides, 30 and 20, end up as 32, so the texture coordinates below divide by 32 and not by
  // the picture's own size.
  EXPECT_EQ(out.Textures[0]->Width, 32);
  EXPECT_EQ(out.Textures[0]->Height, 32);
  for (TSysFacet* f : out.Facets) {
    ASSERT_NE(f->GetTexCoords(), nullptr);
    TVector3f w;
    view.View().View().ConvertPoint(0, f->Vertex[0]->Position(), w);
    // The picture's lower edge lies at 200 - 20 = 180 in the view's upward Y. A corner shown at
    // (100, 100) therefore gets U = 100 / 32 = 3.125 and V = (100 - 180) / 32 = -2.5.
    EXPECT_NEAR(f->GetTexCoords()->UV[0].X, w.X / 32, 1e-3);
    EXPECT_NEAR(f->GetTexCoords()->UV[0].Y, (w.Y - (200 - 20)) / 32, 1e-3);
  }
  // The face scanner's texture through the same handler, centred on the
  // model's origin.
  form->EditOsmarFilename->setText(QString::fromStdString(dir.File("red.bmp")));
  form->ComboBoxOperation->setCurrentText(QStringLiteral("Apply Osmar face scanner texture"));
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
  // Still one texture: the new one replaces the background's in the same output model, which is
  // why the reference taken earlier remains usable.
  ASSERT_EQ(out.Textures.size(), 1u);
  const float scale = static_cast<float>(form->editOsmarScale->GetValue());
  for (TSysFacet* f : out.Facets) {
    // 15 and 10 are half the picture's width and height, so a corner at X = Y = 0 gets (0.46875,
    // 0.3125), the picture's centre within the 32 x 32 texture.
    EXPECT_NEAR(f->GetTexCoords()->UV[1].X, 15.0f / 32 + scale * f->Vertex[1]->X, 1e-6);
    EXPECT_NEAR(f->GetTexCoords()->UV[1].Y, 10.0f / 32 + scale * f->Vertex[1]->Y, 1e-6);
  }
  form->ComboBoxOperation->setCurrentText(QStringLiteral("Transform by matrix"));
  EXPECT_EQ(drawfix::Dominant(RenderOffscreen(view.View(), draw), 0), 0) << "the picture belongs to its page";

  // The marker: an arrow along x in green, then a ball alone.
  form->ComboBoxOperation->setCurrentText(QStringLiteral("Draw simple vector or ball"));
  form->EditDrawSimpleVectorPoint->setText(QStringLiteral("0 0 0"));
  form->EditDrawSimpleVectorDirection->setText(QStringLiteral("1, 0, 0"));
  form->ButtonDrawSimpleVectorClick();
  ASSERT_TRUE(form->MarkerValid());
  const QImage arrow = RenderOffscreen(view.View(), draw, "simple-operation-vector");
  EXPECT_GT(drawfix::Dominant(arrow, 0), 100) << "red until a colour is chosen";
  const TColorDialogRunner saved = SetColorDialogRunner([](TColor& c, std::vector<TColor>&) {
    c = 0x00FF00;
    return true;
  });
  form->ButtonDrawSimpleVectorColourClick();
  // Restored straight after the click, before any check can end the test and leave the replacement
  // installed for others.
  SetColorDialogRunner(saved);
  EXPECT_EQ(form->VectorColour(), 0x00FF00);
  const QImage green = RenderOffscreen(view.View(), draw);
  EXPECT_GT(drawfix::Dominant(green, 1), 100);
  EXPECT_EQ(drawfix::Dominant(green, 0), 0);
  // The arrow shares the ball's colour, so it must be off for the green count to measure the ball
  // alone.
  form->CheckBoxDrawVector->setChecked(false);
  form->CheckBoxDrawBall->setChecked(true);
  form->PBEditBallRadius->SetValue(3);
  const QImage ballShown = RenderOffscreen(view.View(), draw, "simple-operation-ball");
  const int ballPixels = drawfix::Dominant(ballShown, 1);
  EXPECT_GT(ballPixels, 400);
  int x = 0, y = 0;
  // The marker point is the origin; its pixel must be green, which a count of green pixels
  // anywhere would not show.
  drawfix::ModelPointPixel(view.View().View(), {0, 0, 0}, x, y);
  EXPECT_GT(ballShown.pixelColor(x, y).green(), 150);
}
