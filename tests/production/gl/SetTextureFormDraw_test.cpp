// The set-texture form in a view with a renderer: the rebuild hands the
// atlas to the document's texture handler (one texture of the chosen size),
// and the selected picture's camera shows as a see-through frame read back
// from an off-screen view looking at that camera; without a selection, or
// for a camera the calibration lacks, nothing is drawn. The form's two
// panels are saved as pictures.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTabWidget>
#include <string>
#include <vector>

#include "editing/gl/EditorDrawFixtures.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "meshops/voTextureProjectionComponentA.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "production/qt/OSetTextureFeatureFormUnit.h"
#include "production/qt/RegisteredPictureListQt.h"
#include "scanner/TextureProjectionFixtures.h"
#include "support/TestPaths.h"
#include "view/ibCamera.h"

namespace {

int SetTextureNotWhite(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) != qRgb(255, 255, 255);
  return n;
}

}  // namespace

TEST(SetTextureFormDraw, AtlasGoesToTheHandlerAndTheSelectedCameraShowsAsAFrame) {
  drawfix::TFormTestScope scope;
  RegisterPartAndSourceForms();
  RegisterSetTextureForm();
  texfix::TCameraScene scene;
  std::vector<std::string> picked;
  const TPictureOpenDialog previous = SetPictureOpenDialog([&picked](bool, std::vector<std::string>& files) {
    files = picked;
    return true;
  });
  {
    drawfix::TEditorDrawView view(200, 1.0f);
    TDrawingDocument& doc = view.Document();
    doc.InitFeatureTree();
    TSysModel mesh;
    const TVector2d a[3] = {{5, 5}, {55, 5}, {5, 40}};
    const TVector2d b[3] = {{55, 5}, {55, 40}, {5, 40}};
    scene.AddFacet(mesh, a);
    scene.AddFacet(mesh, b);
    mesh.SaveToSTLFile(scene.dir.File("patch.stl"), nullptr);
    auto* file = doc.AddFileFeatureForm(scene.dir.File("patch.stl"));
    TFeatureTreeItem* model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    auto* form =
        dynamic_cast<TOSetTextureFeatureForm*>(doc.InsertFeature(afOSetTexture, model, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    const auto gradient = [](int x, int y, int c) {
      return static_cast<uint8_t>(c == 0 ? x * 4 : c == 1 ? y * 5 : 90);
    };
    picked = {scene.WritePicture("_0_1_0_0_RGB.bmp", 64, 48, gradient),
              scene.WritePicture("_3_2_90_0_RGB.bmp", 64, 48, gradient),
              scene.WritePicture("_0_3_180_25,5_RGB.bmp", 64, 48, gradient)};
    form->Pictures().BtnAddClick();
    form->EditCalibrationFile->setText(QString::fromStdString(scene.calibrationFile));
    form->ComboBoxTextureWidth->setCurrentText(QStringLiteral("512"));
    form->ComboBoxTextureHeight->setCurrentText(QStringLiteral("1024"));
    form->Rebuild();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
    TSysModel* output = form->GetOutputModel();
    ASSERT_NE(output, nullptr);
    ASSERT_EQ(output->Textures.size(), 1u);
    EXPECT_EQ(output->Textures[0]->Width, 512);
    EXPECT_EQ(output->Textures[0]->Height, 1024);

    // Looking back at camera 0 from 250 units in front of it.
    TVector3f d, up;
    scene.calibration.GetCameraViewDirection(0, d);
    scene.calibration.GetCameraYAxis(0, up);
    TCamera& camera = *view.View().View().Camera;
    const TVector3f at = Vector3dTo3f(scene.camera);
    camera.Eye = VectorAdd3f(at, VectorScale3f(VectorNormalize3f(d), 250));
    camera.Target = at;
    camera.Up = VectorNormalize3f(up);
    camera.FieldOfView = 25;
    camera.Aspect = 1;
    camera.Perspective = false;
    const auto draw = [form] {
      form->OpenGLDraw(0);
      form->OpenGLDraw(1);
    };
    form->ListBox->clearSelection();
    const QImage none = RenderOffscreen(view.View(), draw);
    EXPECT_EQ(SetTextureNotWhite(none), 0);
    EXPECT_FALSE(form->CameraFrameDrawn());
    form->ListBox->item(1)->setSelected(true);
    const QImage missing = RenderOffscreen(view.View(), draw);
    EXPECT_EQ(SetTextureNotWhite(missing), 0) << "camera 3 is not in the calibration";
    form->ListBox->clearSelection();
    form->ListBox->item(0)->setSelected(true);
    const QImage frame = RenderOffscreen(view.View(), draw, "set-texture-camera-frame");
    EXPECT_TRUE(form->CameraFrameDrawn());
    // The 40 x 30 frame in a view about 111 units high: some 7 % of it.
    const int shown = SetTextureNotWhite(frame);
    EXPECT_GT(shown, 1000);
    EXPECT_LT(shown, 8000);

    // The panels, for the eye.
    form->resize(320, 520);
    form->show();
    form->ListBox->item(2)->setSelected(true);
    QDir().mkpath(testsupport::TestOutputDir());
    form->grab().save(QString(testsupport::TestOutputDir()) + "/set-texture-form-settings.png");
    if (form->TC1 && form->TC1->count() > 1) {
      form->TC1->setCurrentIndex(1);
      form->grab().save(QString(testsupport::TestOutputDir()) + "/set-texture-form-general.png");
    }
    form->BtnCancelClick();
  }
  SetPictureOpenDialog(previous);
}
