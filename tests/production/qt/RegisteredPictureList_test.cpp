// The picture list's handlers as the reflectance and light calibration
// forms configure them: every selected line removed with exactly its
// picture, Clear, the labels and the light edit, and the "RGB" rules.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "meshops/voTextureProjectionComponentA.h"
#include "production/qt/RegisteredPictureListQt.h"
#include "support/QtTestApp.h"
#include "view/qt/ValueEdits.h"

namespace {

class RegisteredPictureListTest : public ::testing::Test {
 protected:
  // The reflectance form's list: labels, light edit, Remove and Clear.
  std::unique_ptr<TRegisteredPictureList> Reflectance() {
    TRegisteredPictureListStyle style;
    style.RGBRule = TRegisteredPictureListStyle::TRGBRule::rgbBaseName;
    style.DeleteAllSelected = true;
    auto list = std::make_unique<TRegisteredPictureList>(style, &pictures, nullptr);
    list->ListBox = &listBox;
    list->LabelCamera = &camera;
    list->LabelRotation = &rotation;
    list->LabelPosition = &position;
    list->EditLight = &light;
    list->BtnRemove = &remove;
    list->BtnClear = &clear;
    light.SetMaxValue(2);
    list->Connect();
    return list;
  }

  // The application before the widgets below.
  const bool app = (QtTestApp(), true);
  TvoRegistratedTextureList pictures;
  QListWidget listBox;
  QLabel camera, rotation, position;
  TPBNumEdit light;
  QPushButton remove, clear;
};

TEST_F(RegisteredPictureListTest, ReflectanceListRemovesExactlyTheSelectedPictures) {
  auto list = Reflectance();
  listBox.setSelectionMode(QAbstractItemView::MultiSelection);
  EXPECT_EQ(camera.text().toStdString(), "0.");
  EXPECT_EQ(rotation.text().toStdString(), "0 degrees.");
  EXPECT_EQ(position.text().toStdString(), "0 mm.");
  EXPECT_FALSE(remove.isEnabled());
  EXPECT_FALSE(clear.isEnabled());
  // Only base names holding "RGB" are taken (not a folder's).
  list->AddFiles({"/a/_1_0_90_2_RGB.bmp", "/RGB/_2_0_0_0_grey.bmp", "/a/_3_0_45_0_RGB.bmp", "/a/_4_0_0_7_RGB.bmp"});
  ASSERT_EQ(pictures.GetCount(), 3);
  ASSERT_EQ(listBox.count(), 3);
  EXPECT_TRUE(clear.isEnabled());

  listBox.item(0)->setSelected(true);
  EXPECT_EQ(camera.text().toStdString(), "1.");
  EXPECT_EQ(rotation.text().toStdString(), "   90.00 degrees.");
  EXPECT_EQ(position.text().toStdString(), "    2.00 mm.");
  EXPECT_TRUE(remove.isEnabled());
  // The light edit sets every selected picture's light.
  listBox.item(2)->setSelected(true);
  light.SetValue(2);
  light.ChangeValue();
  EXPECT_EQ(pictures.Items(0)->Light, 2);
  EXPECT_EQ(pictures.Items(1)->Light, 0);
  EXPECT_EQ(pictures.Items(2)->Light, 2);

  // Lines 0 and 2 go with exactly their pictures; line and picture still pair.
  remove.click();
  ASSERT_EQ(pictures.GetCount(), 1);
  ASSERT_EQ(listBox.count(), 1);
  EXPECT_EQ(listBox.item(0)->text().toStdString(), "_3_0_45_0_RGB");
  EXPECT_EQ(pictures.Items(0)->Camera, 3);
  EXPECT_FALSE(remove.isEnabled());

  clear.click();
  EXPECT_EQ(pictures.GetCount(), 0);
  EXPECT_EQ(listBox.count(), 0);
  EXPECT_FALSE(clear.isEnabled());
}

TEST_F(RegisteredPictureListTest, LightListTakesOneRGBFileWithoutReadingItsName) {
  TRegisteredPictureListStyle style;
  style.MultipleFiles = false;
  style.RGBRule = TRegisteredPictureListStyle::TRGBRule::rgbFullPath;
  style.LineWithExtension = true;
  style.ReadNameRegistration = false;
  style.RefillOnShow = false;
  TRegisteredPictureList list(style, &pictures, nullptr);
  list.ListBox = &listBox;
  list.Connect();
  std::vector<std::string> answer = {"/scans/RGB/_5_0_90_3_x.bmp", "/scans/RGB/_6_0_0_0_x.bmp"};
  const TPictureOpenDialog previous = SetPictureOpenDialog([&answer](bool multiple, std::vector<std::string>& files) {
    EXPECT_FALSE(multiple);
    files = answer;
    return true;
  });
  list.BtnAddClick();
  answer = {"/scans/grey/_7_0_0_0_x.bmp"};
  list.BtnAddClick();
  SetPictureOpenDialog(previous);
  ASSERT_EQ(pictures.GetCount(), 1) << "one file, and only with \"RGB\" in its path";
  EXPECT_EQ(listBox.item(0)->text().toStdString(), "_5_0_90_3_x.bmp");
  EXPECT_EQ(pictures.Items(0)->Camera, 0) << "no registration from the name";
  listBox.clear();
  list.FormShow();
  EXPECT_EQ(listBox.count(), 0) << "not refilled on show";
}

}  // namespace
