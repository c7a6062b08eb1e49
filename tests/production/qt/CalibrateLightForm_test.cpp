// The light calibration form: its picture list, marker, rebuild with the
// scratch pictures and info panel, its failures, and the tree file's warning.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/util/FileUtils.h"
#include "production/LightCalibrationUnit.h"
#include "production/qt/OCalibrateLightFeatureFormUnit.h"
#include "production/qt/RegisteredPictureListQt.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/production/LightCalibrationFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

// Drives the light calibration form from picture pick to finished fit, in a data root of its own.
// SetUp points WB_DATA_ROOT at a folder in the test directory, replaces the picture dialog with
// one that answers from picked, and inserts the form behind a small mesh. AddPicture then feeds
// pictures through the form's own handlers, and the tests call Rebuild and look at the labels, the
// messages and the files below the root. The dialog and the environment variable are shared by the
// whole process, so TearDown puts both back.
class CalibrateLightFormTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    // Registration comes ahead of the Insert below, which makes the form by its kind.
    RegisterCalibrateLightForm();
    TDocumentFormTest::SetUp();
    // The pointer from getenv may go stale once setenv runs, so the text is copied first. hadRoot
    // keeps an unset variable apart from one set to an empty text.
    const char* old = std::getenv("WB_DATA_ROOT");
    if (old) savedRoot = old;
    hadRoot = old != nullptr;
    setenv("WB_DATA_ROOT", dir.File("root").c_str(), 1);
    // The handler reads picked at the time of the call, so a test sets picked and then clicks. An
    // empty picked answers false, like a cancelled dialog. It holds this, which is why it must not
    // outlive the fixture.
    previousDialog = SetPictureOpenDialog([this](bool multiple, std::vector<std::string>& files) {
      EXPECT_FALSE(multiple) << "one picture at a time";
      files = picked;
      return !picked.empty();
    });
    TSysModel mesh;
    meshfix::MakeTetrahedron(mesh);
    mesh.SaveToSTLFile(dir.File("box.stl"), nullptr);
    node = OpenFile(dir.File("box.stl"));
    form = Insert<TOCalibrateLightFeatureForm>(afOCalibrateLight, node);
    // A failed ASSERT here skips the test body, but TearDown still runs; the dialog and the
    // variable are already saved by then.
    ASSERT_NE(form, nullptr);
    // Short minimisers: the full limits take long in an unoptimised build.
    form->Light().GradientMaxIterations = 3;
    form->Light().SimplexMaxIterations = 4;
  }
  void TearDown() override {
    SetPictureOpenDialog(previousDialog);
    // A variable that was unset has to be removed again: an empty text would still make getenv
    // return a non-null pointer to whatever runs next.
    if (hadRoot)
      setenv("WB_DATA_ROOT", savedRoot.c_str(), 1);
    else
      unsetenv("WB_DATA_ROOT");
    TDocumentFormTest::TearDown();
  }
  // Takes the last list line as the new picture, so the form must accept the file. ListBoxClick
  // makes that line the current one before the camera is typed in, and HandleChange then carries
  // the camera number over to it. A path the form refuses is tested with BtnAddClick directly.
  void AddPicture(const std::string& file, int camera) {
    picked = {file};
    form->Pictures().BtnAddClick();
    form->ListBox->clearSelection();
    form->ListBox->item(form->ListBox->count() - 1)->setSelected(true);
    form->Pictures().ListBoxClick();
    form->EditCamera->SetValue(camera);
    form->Pictures().HandleChange();
  }

  lightfix::TLightScene scene;
  std::string savedRoot;
  bool hadRoot = false;
  // What the dialog hands out at the next click; it stays set until a test changes it.
  std::vector<std::string> picked;
  TPictureOpenDialog previousDialog;
  TFeatureTreeItem* node = nullptr;
  TOCalibrateLightFeatureForm* form = nullptr;
};

}  // namespace

TEST_F(CalibrateLightFormTest, DefaultsPictureRulesAndMarker) {
  EXPECT_EQ(form->windowTitle().toStdString(), "Calibrate Light");
  EXPECT_DOUBLE_EQ(form->EditRadius->GetValue(), 22.5);
  EXPECT_DOUBLE_EQ(form->EditOffset->GetValue(), 28.5);
  EXPECT_EQ(form->ComboBoxRotationUnit->currentText().toStdString(), "degrees");
  EXPECT_EQ(form->LabelPosition->text().toStdString(), "?");
  EXPECT_EQ(form->LabelDirection->text().toStdString(), "?");
  // This width is the divisor of the marker conversion further down, so another control size would
  // move the expected marker as well.
  EXPECT_EQ(form->Image->width(), 474);
  EXPECT_EQ(form->ImageLight->width(), 500);
  EXPECT_FALSE(form->EditCamera->isEnabled());

  // Only paths holding "RGB"; the name's registration is not read.
  picked = {scene.Render(1, "_1_0_90_5_grey.bmp")};
  form->Pictures().BtnAddClick();
  EXPECT_EQ(form->LightImages().GetCount(), 0);
  AddPicture(scene.Render(1, "_1_0_90_5_RGB.bmp"), 1);
  ASSERT_EQ(form->LightImages().GetCount(), 1);
  EXPECT_EQ(form->ListBox->item(0)->text().toStdString(), "_1_0_90_5_RGB.bmp");
  // The list hands out its items by a more general type; the cast gives null if the form had
  // stored another kind.
  auto* image = dynamic_cast<TvoRegistratedLightImage*>(form->LightImages().Items(0));
  ASSERT_NE(image, nullptr);
  EXPECT_FLOAT_EQ(image->Rotation, 0) << "no registration from the name";
  // -1 lies outside the picture, so the ignored call below can be told from a real click at the
  // left edge.
  EXPECT_FLOAT_EQ(image->MarkerX, -1);

  // The marker: picture pixel = picture width x X / control width; only
  // with the left button.
  form->MarkerMouse(form->Image, 237, 100, false);
  EXPECT_FLOAT_EQ(image->MarkerX, -1);
  form->MarkerMouse(form->Image, 237, 100, true);
  // 237 is half the control's 474, so X becomes 640 of 1280. Y uses the control height: 1024 x 100
  // / 431 is about 237.6.
  EXPECT_FLOAT_EQ(image->MarkerX, 1280.0f * 237 / 474);
  EXPECT_FLOAT_EQ(image->MarkerY, 1024.0f * 100 / 431);
  EXPECT_FALSE(form->MarkerShape->isHidden());
  // The shape's corner sits 5 left of and 5 above the click: 237 - 5 and 100 - 5.
  EXPECT_EQ(form->MarkerShape->pos(), QPoint(232, 95));
}

TEST_F(CalibrateLightFormTest, RebuildWritesTheScratchPicturesAndShowsTheFit) {
  AddPicture(scene.Render(0, "sphere0_RGB.bmp"), 0);
  AddPicture(scene.Render(1, "sphere1_RGB.bmp"), 1);
  form->EditCalibrationFile->setText(QString::fromStdString(scene.calibrationFile));
  bool infoShown = false;
  std::vector<std::string> iterations;
  // The form's own handler is kept and still called, so the wrapper only watches. It refers to
  // locals and is good for rebuilds inside this test alone.
  auto memo = form->Light().AddMemoLine;
  form->Light().AddMemoLine = [&](const std::string& line) {
    // The form itself is not shown yet, so isVisible would be false for the panel in any case;
    // isHidden tells whether the panel itself was hidden. One sighting is enough, hence the or.
    infoShown = infoShown || !form->PanelInfo->isHidden();
    // The label is sampled at every memo line because its final text would not show the counts it
    // passed through.
    iterations.push_back(form->LabelSIterations->text().toStdString());
    memo(line);
  };
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_TRUE(infoShown);
  EXPECT_TRUE(form->PanelInfo->isHidden()) << "the info panel hides at the end";
  EXPECT_NE(std::find(iterations.begin(), iterations.end(), "2 iterations."), iterations.end());
  const std::string scratch = dir.File("root") + "/temp/";
  EXPECT_EQ(TOCalibrateLightFeatureForm::ScratchFolder(), scratch);
  // The first picture is expected as a map pair and the second as an Rmap pair; the names without
  // a picture prefix are the joint results.
  for (const char* name : {"sphere0_RGB_map.bmp", "sphere0_RGB_mapConfidence.bmp", "sphere1_RGB_Rmap.bmp",
                           "sphere1_RGB_RmapConfidence.bmp", "map.bmp", "mapConfidence.bmp", "Rmap.bmp",
                           "RmapConfidence.bmp", "Lslow.bmp", "Diffuse.bmp", "RmapPredicted.bmp"})
    EXPECT_TRUE(FileExists(scratch + name)) << name;
  EXPECT_FALSE(form->ImageLight->pixmap().isNull());
  EXPECT_GT(form->Light().FReflectionMap[0][0], 0.7f) << "the disc straight up";
  form->TC1->setCurrentIndex(2);
  form->resize(560, 620);
  form->show();
  editfix::SaveShot(*form, "calibrate_light_images.png");
  // Rebuild left the panel hidden, so it is laid over the form by hand for the shot and hidden
  // again before the next one.
  form->PanelInfo->setGeometry(form->rect());
  form->PanelInfo->show();
  form->PanelInfo->raise();
  editfix::SaveShot(*form, "calibrate_light_info.png");
  form->PanelInfo->hide();
  form->TC1->setCurrentIndex(0);
  editfix::SaveShot(*form, "calibrate_light_settings.png");
}

TEST_F(CalibrateLightFormTest, FailuresEndCleanly) {
  form->EditCalibrationFile->setText(QString::fromStdString(scene.calibrationFile));
  {
    SCOPED_TRACE("an empty picture list: a message, no fit");
    // This scope has to come first, as the list is empty only until AddPicture below.
    form->Rebuild();
    EXPECT_FALSE(form->GetRebuildSucceeded());
    EXPECT_NE(messages.LastText().find("Unable to set calibrate ligh (no light picture in the list)"),
              std::string::npos)
        << messages.LastText();
  }
  AddPicture(scene.Render(0, "sphere0_RGB.bmp"), 0);
  {
    SCOPED_TRACE("an invalid calibration file: nothing computed, no error");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // form reads it.
    std::ofstream(dir.File("bad.xml")) << "<nothing/>";
    form->EditCalibrationFile->setText(QString::fromStdString(dir.File("bad.xml")));
    messages.Clear();
    form->Rebuild();
    // Holds because no earlier step of this test got as far as writing maps; a scope whose rebuild
    // gets further has to stay below.
    EXPECT_FALSE(FileExists(dir.File("root") + "/temp/map.bmp"));
  }
  {
    SCOPED_TRACE("no valid camera: both passes do nothing, the fit still ends");
    auto c = scantest::MakeCalibration();
    std::string file;
    // The name put into the edit is the one SaveToFile gives back in file, not the one it was
    // asked for.
    c->SaveToFile(dir.File("nocamera.xml"), file);
    form->EditCalibrationFile->setText(QString::fromStdString(file));
    messages.Clear();
    form->Rebuild();
    EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  }
  {
    SCOPED_TRACE("a scratch folder that cannot be made");
    // A plain file stands where the root folder should be, so no temp folder can be created below
    // it.
    std::ofstream(dir.File("rootfile")) << "a file where the data root should be";
    setenv("WB_DATA_ROOT", dir.File("rootfile").c_str(), 1);
    // The good calibration file goes back in, which leaves the folder as the reason for the
    // failure.
    form->EditCalibrationFile->setText(QString::fromStdString(scene.calibrationFile));
    messages.Clear();
    form->Rebuild();
    EXPECT_FALSE(form->GetRebuildSucceeded());
    EXPECT_NE(messages.LastText().find("Unable to set calibrate ligh ("), std::string::npos) << messages.LastText();
  }
}

TEST_F(CalibrateLightFormTest, TreeFileWarnsThatTheKindHasNoRecord) {
  // Cleared so that the last message can come only from the write.
  messages.Clear();
  WriteTreeFile(doc, dir.File("tree.qvm"));
  // Its record is the forms' general one, which earlier versions skip.
  EXPECT_NE(messages.LastText().find("earlier versions of this program cannot keep them"), std::string::npos)
      << messages.LastText();
  EXPECT_NE(messages.LastText().find("Calibrate Light"), std::string::npos) << messages.LastText();
  // This version reads the item back.
  TAssyForm again;
  again.InitFeatureTree();
  const TTreeFileReadResult read = ReadTreeFile(again, dir.File("tree.qvm"));
  EXPECT_TRUE(read.Complete);
  bool found = false;
  // An item without data casts to null and is passed over.
  for (TFeatureTreeItem* item = again.FeatureTree.GetFirst(); item; item = item->GetNext())
    found = found || dynamic_cast<TOCalibrateLightFeatureForm*>(item->GetData()) != nullptr;
  EXPECT_TRUE(found);
}
