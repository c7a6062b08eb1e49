// The set-texture form: its picture list (added from the picture dialog,
// registered from the file names, shown, edited and deleted), the texture
// size and scale it hands the projection, the rebuild through the
// projection component, and its tree-file record with the component's
// projection data behind the component-state stream.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "meshops/voTextureProjectionComponentA.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "production/qt/OSetTextureFeatureFormUnit.h"
#include "production/qt/RegisteredPictureListQt.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/scanner/TextureProjectionFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

constexpr float kSetTexturePi = std::numbers::pi_v<float>;

class SetTextureFormTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterSetTextureForm();
    TDocumentFormTest::SetUp();
    previousDialog = SetPictureOpenDialog([this](bool multiple, std::vector<std::string>& files) {
      EXPECT_TRUE(multiple);
      files = picked;
      return !picked.empty();
    });
    // Two facets square to the scene's camera, in view of its picture.
    const TVector2d a[3] = {{5, 5}, {55, 5}, {5, 40}};
    const TVector2d b[3] = {{55, 5}, {55, 40}, {5, 40}};
    scene.AddFacet(mesh, a);
    scene.AddFacet(mesh, b);
    mesh.SaveToSTLFile(dir.File("patch.stl"), nullptr);
    node = OpenFile(dir.File("patch.stl"));
    form = Insert<TOSetTextureFeatureForm>(afOSetTexture, node);
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    SetPictureOpenDialog(previousDialog);
    TDocumentFormTest::TearDown();
  }
  void Select(int row) {
    form->ListBox->clearSelection();
    if (row >= 0) form->ListBox->item(row)->setSelected(true);
  }
  std::string Picture(const std::string& name) {
    return scene.WritePicture(name, 64, 48, [](int x, int y, int c) {
      return static_cast<uint8_t>(c == 0 ? x * 4 : c == 1 ? y * 5 : 128);
    });
  }

  texfix::TCameraScene scene;
  TSysModel mesh;
  std::vector<std::string> picked;
  TPictureOpenDialog previousDialog;
  TFeatureTreeItem* node = nullptr;
  TOSetTextureFeatureForm* form = nullptr;
};

TEST_F(SetTextureFormTest, PicturesAreAddedRegisteredShownEditedAndDeleted) {
  TvoRegistratedTextureList& list = *form->Projection().GetList();
  // The edits start disabled: no picture is selected.
  EXPECT_FALSE(form->EditCamera->isEnabled());
  EXPECT_EQ(form->ComboBoxRotationUnit->currentText().toStdString(), "radians");
  const std::string first = Picture("_0_1_90_12_RGB.bmp");
  picked = {"  " + first + " ", dir.File("_2_5_37,5_12_RGB.png"), dir.File("holiday.jpg")};
  form->Pictures().BtnAddClick();
  ASSERT_EQ(list.GetCount(), 3);
  ASSERT_EQ(form->ListBox->count(), 3);
  EXPECT_EQ(form->ListBox->item(0)->text().toStdString(), "_0_1_90_12_RGB");
  EXPECT_EQ(form->ListBox->item(1)->text().toStdString(), "_2_5_37,5_12_RGB");
  EXPECT_EQ(list.Items(0)->FileName, first) << "the blanks around the path go";
  EXPECT_EQ(list.Items(1)->Camera, 2);
  EXPECT_FLOAT_EQ(list.Items(1)->Rotation, 37.5f * kSetTexturePi / 180);
  EXPECT_FLOAT_EQ(list.Items(1)->Position, 12);
  EXPECT_EQ(list.Items(2)->Camera, 0) << "a name off the convention is still added";

  // The first picture exists: its preview shows; the edits follow.
  Select(0);
  EXPECT_FALSE(form->Image->pixmap().isNull());
  EXPECT_TRUE(form->EditCamera->isEnabled());
  EXPECT_NEAR(static_cast<double>(form->EditRotation->GetValue()), kSetTexturePi / 2, 1e-6);
  EXPECT_NEAR(static_cast<double>(form->EditPosition->GetValue()), 12, 1e-6);
  // A missing picture shows an empty preview and stays listed.
  Select(1);
  EXPECT_TRUE(form->Image->pixmap().isNull());
  EXPECT_EQ(static_cast<int>(form->EditCamera->GetValue()), 2);

  // Degrees: the edit shows degrees, and what is typed counts as degrees.
  // Changing the unit converts what the edit shows, not the picture.
  form->ComboBoxRotationUnit->setCurrentIndex(1);
  EXPECT_FLOAT_EQ(list.Items(1)->Rotation, 37.5f * kSetTexturePi / 180);
  EXPECT_NEAR(static_cast<double>(form->EditRotation->GetValue()), 37.5, 1e-4);
  form->EditRotation->SetValue(45);
  form->EditCamera->SetValue(3.4L);
  form->EditPosition->SetValue(-7.5L);
  form->EditRotation->ChangeValue();
  EXPECT_EQ(list.Items(1)->Camera, 3);
  EXPECT_FLOAT_EQ(list.Items(1)->Rotation, kSetTexturePi / 4);
  EXPECT_FLOAT_EQ(list.Items(1)->Position, -7.5f);
  EXPECT_EQ(list.Items(0)->Camera, 0) << "only the selected picture changes";

  // Delete (button or Delete key) removes the selected line with its picture.
  EXPECT_FALSE(form->Pictures().KeyDown(45));
  EXPECT_TRUE(form->Pictures().KeyDown(kRegisteredPictureDeleteKey));
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(form->ListBox->item(1)->text().toStdString(), "holiday");
  EXPECT_EQ(list.Items(1)->FileName, dir.File("holiday.jpg"));
  EXPECT_EQ(form->Pictures().SelectedImage(), nullptr);
  EXPECT_FALSE(form->EditCamera->isEnabled());
  EXPECT_EQ(static_cast<int>(form->EditCamera->GetValue()), 0);
  form->BtnDelete->click();
  EXPECT_EQ(list.GetCount(), 2) << "nothing selected, nothing deleted";

  // Show fills the list box again, the lines with their extensions.
  form->Pictures().FormShow();
  ASSERT_EQ(form->ListBox->count(), 2);
  EXPECT_EQ(form->ListBox->item(1)->text().toStdString(), "holiday.jpg");

  // A cancelled dialog adds nothing.
  picked.clear();
  form->BtnAdd->click();
  EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(SetTextureFormTest, BrowseTakesTheChosenCalibrationFileAndCancelKeepsTheOld) {
  EXPECT_EQ(form->EditCalibrationFile->text().toStdString(), "EditCalibrationFile");
  std::string answer = dir.File("calibration.xml");
  const TModelOpenDialog previous =
      SetModelOpenDialog([&answer](const std::string&, const std::string&, const std::string&, std::string& file) {
        file = answer;
        return !answer.empty();
      });
  form->BtnCalibrationBrowse->click();
  EXPECT_EQ(form->EditCalibrationFile->text().toStdString(), dir.File("calibration.xml"));
  answer.clear();
  form->BtnCalibrationBrowse->click();
  SetModelOpenDialog(previous);
  EXPECT_EQ(form->EditCalibrationFile->text().toStdString(), dir.File("calibration.xml"));
}

TEST_F(SetTextureFormTest, RebuildProjectsThePicturesIntoOneTexture) {
  EXPECT_FLOAT_EQ(form->TextureScale(), 1.0f);
  form->TrackBarTextureScale->setValue(1);
  EXPECT_FLOAT_EQ(form->TextureScale(), 0.1f);
  form->TrackBarTextureScale->setValue(10);
  EXPECT_EQ(form->ComboBoxTextureWidth->currentText().toStdString(), "2048");
  form->ComboBoxTextureWidth->setCurrentText(QStringLiteral("512"));
  form->ComboBoxTextureHeight->setCurrentText(QStringLiteral("256"));
  form->EditCalibrationFile->setText(QString::fromStdString(scene.calibrationFile));
  picked = {Picture("_0_1_0_0_RGB.bmp")};
  form->Pictures().BtnAddClick();
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  TSysModel* output = form->GetOutputModel();
  ASSERT_NE(output, nullptr);
  ASSERT_EQ(output->Facets.Count, 2);
  for (TSysFacet* f : output->Facets) {
    TSysTexture* t = f->GetTexCoords();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->UV[1].X != 0 || t->UV[1].Y != 0) << "the facet took a patch";
    for (const TVector2f& uv : t->UV) {
      EXPECT_GE(uv.X, 0.0f);
      EXPECT_LE(uv.X, 1.0f);
      EXPECT_GE(uv.Y, 0.0f);
      EXPECT_LE(uv.Y, 1.0f);
    }
  }
  // Without a view there is no texture handler to take the atlas (the
  // window tests check the texture itself).

  // A failing projection (on a point cloud): the form's text around the
  // component's.
  TSysModel* input = form->GetInputModel();
  ASSERT_NE(input, nullptr);
  input->ClearMesh();
  input->AddVertex({0, 0, 0});
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_NE(messages.LastText().find("Unable to set texture (cannot rebuild voTextureProjectionComponentA1 ("),
            std::string::npos)
      << messages.LastText();
}

TEST_F(SetTextureFormTest, RecordHoldsTheProjectionDataBehindTheStream) {
  const auto recordOf = [](const std::vector<uint8_t>& file, uint32_t& length) {
    const size_t at = editfix::RecordAt(file, 3, 48);
    std::memcpy(&length, &file[at + 2], 4);
    return at;
  };
  // No pictures: the projection block is 533 bytes.
  std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  uint32_t length = 0;
  size_t at = recordOf(file, length);
  ASSERT_GT(at, 0u);
  EXPECT_EQ(file[at + 10], 1) << "record version";
  const size_t empty = length;

  form->EditCalibrationFile->setText(QString::fromStdString(scene.calibrationFile));
  form->ComboBoxTextureWidth->setCurrentText(QStringLiteral("1024"));
  form->ComboBoxTextureHeight->setCurrentText(QStringLiteral("512"));
  form->TrackBarTextureScale->setValue(4);
  picked = {dir.File("_1_0_90_12_RGB.bmp"), dir.File("_2_0_45_3,5_RGB.bmp"), dir.File("other.bmp")};
  form->Pictures().BtnAddClick();
  form->Rebuild();
  file = BuildTreeFile(doc, GlobalMordanaProperty());
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  at = recordOf(file, length);
  ASSERT_EQ(length, empty + 3 * 268) << "each picture 268 bytes";
  // The last picture's entry ends the record: its name, then rotation,
  // position (IEEE bits) and camera.
  const size_t entry = at + length - 268;
  EXPECT_EQ(file[entry], dir.File("other.bmp").size());
  const size_t second = entry - 268;
  float rotation = 0, position = 0;
  int32_t camera = 0;
  std::memcpy(&rotation, &file[second + 256], 4);
  std::memcpy(&position, &file[second + 260], 4);
  std::memcpy(&camera, &file[second + 264], 4);
  EXPECT_FLOAT_EQ(rotation, kSetTexturePi / 4);
  EXPECT_FLOAT_EQ(position, 3.5f);
  EXPECT_EQ(camera, 2);
  // The block's head: sizes and count at 521, 525 and 529.
  const size_t block = at + length - 3 * 268 - 533;
  int32_t width = 0, height = 0, count = 0;
  std::memcpy(&width, &file[block + 521], 4);
  std::memcpy(&height, &file[block + 525], 4);
  std::memcpy(&count, &file[block + 529], 4);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 512);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(file[block + 265], scene.calibrationFile.size());

  {
    TAssyForm back;
    back.InitFeatureTree();
    ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
    auto* f = editfix::FirstFormOf<TOSetTextureFeatureForm>(back);
    ASSERT_NE(f, nullptr);
    TvoRegistratedTextureList& list = *f->Projection().GetList();
    ASSERT_EQ(list.GetCount(), 3);
    ASSERT_EQ(f->ListBox->count(), 3);
    EXPECT_EQ(f->ListBox->item(1)->text().toStdString(), "_2_0_45_3,5_RGB.bmp");
    EXPECT_EQ(list.Items(0)->Camera, 1);
    EXPECT_FLOAT_EQ(list.Items(0)->Rotation, kSetTexturePi / 2);
    EXPECT_FLOAT_EQ(list.Items(0)->Position, 12);
    EXPECT_EQ(f->Projection().GetCalibrationFile(), scene.calibrationFile);
    EXPECT_NE(f->Projection().Calibration(), nullptr) << "the setter loaded the calibration";
    EXPECT_EQ(f->ComboBoxTextureWidth->currentText().toStdString(), "1024");
    EXPECT_EQ(f->ComboBoxTextureHeight->currentText().toStdString(), "512");
    EXPECT_EQ(f->TrackBarTextureScale->value(), 4);
    // The record is written again as it was read.
    const std::vector<uint8_t> again = BuildTreeFile(back, GlobalMordanaProperty());
    uint32_t againLength = 0;
    const size_t againAt = recordOf(again, againLength);
    ASSERT_EQ(againLength, length);
    EXPECT_TRUE(std::equal(file.begin() + static_cast<std::ptrdiff_t>(at),
                           file.begin() + static_cast<std::ptrdiff_t>(at + length),
                           again.begin() + static_cast<std::ptrdiff_t>(againAt)));
  }

  // A count beyond the data left: the load fails with a message and the
  // form keeps an empty list; the model before it is read.
  std::vector<uint8_t> bad = file;
  const int32_t tooMany = 4;
  std::memcpy(&bad[block + 529], &tooMany, 4);
  TAssyForm back;
  back.InitFeatureTree();
  const TTreeFileReadResult r = ReadTreeFileBytes(back, bad, GlobalMordanaProperty(), "test");
  EXPECT_FALSE(r.Complete);
  ASSERT_FALSE(r.Problems.empty());
  auto* f = editfix::FirstFormOf<TOSetTextureFeatureForm>(back);
  if (f) {
    EXPECT_EQ(f->Projection().GetList()->GetCount(), 0);
  }
  EXPECT_GE(r.ItemsAdded, 1) << "the items before the damaged record stay";
}

}  // namespace
