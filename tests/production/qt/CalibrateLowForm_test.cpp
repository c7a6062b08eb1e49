// The lower-laser calibration form: the file it writes from two linked
// transforms (216 bytes, read back by numpy as the nominal markers mapped
// by both), nothing written with one transform, a short file refused with
// P unchanged, and its record with both links and the file name.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "production/qt/OCalibrateLowFeatureFormUnit.h"
#include "support/RunCommand.h"
#include "tests/editing/qt/EditingFormFixtures.h"

namespace {

// Checks the form that maps 18 nominal markers by two linked transforms and writes them as a
// 216-byte file. SetUp puts the form and two transforms behind the model, and RebuildAll brings
// the transforms up to date before the form reads their matrices. The tests follow the points from
// P to the file and back, through a rebuild, the save button and LoadCADFile, and then follow the
// links and the file name through a tree record.
class CalibrateLowFormTest : public editfix::TBallDocumentTest {
 protected:
  void RegisterForms() override {
    RegisterTransformForm();
    RegisterCalibrateLowForm();
  }
  void SetUp() override {
    TBallDocumentTest::SetUp();
    // Each goes in right behind the model: the transforms end above the form.
    form = Insert<TOCalibrateLowFeatureForm>(afOCalibrateLow, model);
    ASSERT_NE(form, nullptr);
    first = Insert<TOTransformFeatureForm>(afOTransform, model);
    second = Insert<TOTransformFeatureForm>(afOTransform, model);
    ASSERT_TRUE(first && second);
  }
  // The transforms rebuilt in tree order (the second stands above the
  // first), so that the form does not wait for them, then the form.
  void RebuildAll() {
    second->Rebuild();
    first->Rebuild();
    // The matrices are put in after both transforms have been rebuilt, so no rebuild of theirs
    // stands between these values and the form's reading.
    first->SetCurrentMatrix(TranslationMatrix4x4f(1, 2, 3));
    second->SetCurrentMatrix(RotationMatrixZ4x4f(1, 0));
    // A failed ASSERT leaves this helper only, not the calling test: the form then stays as it was
    // and the caller's own checks report it.
    ASSERT_FALSE(form->AnInputNeedsRebuild());
    form->Rebuild();
  }
  TOTransformFeatureForm* first = nullptr;
  TOTransformFeatureForm* second = nullptr;
  TOCalibrateLowFeatureForm* form = nullptr;
};

TEST_F(CalibrateLowFormTest, TwoTransformsWriteTheMappedMarkers) {
  const std::string file = dir.File("low.cmf");
  form->SetOutputFile(file);
  // A file name alone does not enable Apply; the two links are needed as well.
  EXPECT_FALSE(form->BtnApply->isEnabled());
  form->AddFeatureLink(first->GetTreeItem());
  RebuildAll();
  EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_FALSE(std::filesystem::exists(file)) << "one transform writes nothing";
  form->AddFeatureLink(second->GetTreeItem());
  EXPECT_TRUE(form->BtnApply->isEnabled());
  EXPECT_TRUE(form->BtnOK->isEnabled());
  // The first set fills P[0] to P[7] and the second P[9] to P[16]. Slot 8 lies between them, and
  // this odd value shows that a rebuild neither maps nor clears it.
  form->P[8] = {7, 8, 9};
  RebuildAll();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // 18 points x 3 coordinates x 4 bytes.
  ASSERT_EQ(std::filesystem::file_size(file), 216u);

  // The markers translated and then turned a quarter about Z: the height
  // only moved by 3, the distance from the Z axis that of the translated
  // point.
  const TCalibrateLowMarkerSet& nominal = CalibrateLowFirstSet();
  EXPECT_FLOAT_EQ(form->P[0].Z, nominal[0].Z + 3);
  EXPECT_NEAR(std::hypot(form->P[0].X, form->P[0].Y), std::hypot(nominal[0].X + 1, nominal[0].Y + 2), 1e-4);
  // numpy reads the file as little-endian 4-byte floats, independent of the program's own reader.
  // repr prints enough digits for the cast back to float to be exact.
  const std::string script =
      "import numpy,sys; a=numpy.fromfile(sys.argv[1],'<f4'); print(a.size); print(' '.join(repr(float(v)) for v in "
      "a))";
  const std::string out = testsupport::RunCommand("/usr/bin/python3 -c \"" + script + "\" '" + file + "'");
  std::istringstream in(out);
  size_t count = 0;
  in >> count;
  // 18 x 3 numbers. If python fails, count stays 0 and the output is shown instead of 54
  // misleading mismatches.
  ASSERT_EQ(count, 54u) << out;
  // The order matters: the origin goes to (1, 2, 3) and is then turned about Z, while turning
  // first would leave it at (1, 2, 3).
  const TMatrix4x4f t1 = TranslationMatrix4x4f(1, 2, 3), t2 = RotationMatrixZ4x4f(1, 0);
  for (size_t i = 0; i < 18; ++i) {
    // Slot 17 belongs to neither set and keeps this zero as its expected value.
    TVector3f expected{};
    if (i < 8) expected = PointTransform4x4f(PointTransform4x4f(CalibrateLowFirstSet()[i], t1), t2);
    if (i >= 9 && i < 17) expected = PointTransform4x4f(PointTransform4x4f(CalibrateLowSecondSet()[i - 9], t1), t2);
    if (i == 8) expected = {7, 8, 9};
    double x = 0, y = 0, z = 0;
    in >> x >> y >> z;
    EXPECT_FLOAT_EQ(float(x), expected.X) << i;
    EXPECT_FLOAT_EQ(float(y), expected.Y) << i;
    EXPECT_FLOAT_EQ(float(z), expected.Z) << i;
  }

  // A third pick is not taken; Clear forgets both.
  form->AddFeatureLink(first->GetTreeItem());
  EXPECT_EQ(form->ListBoxRefModel->count(), 2);
  form->BtnClearClick();
  EXPECT_EQ(form->ListBoxRefModel->count(), 0);
  EXPECT_EQ(form->FirstTransformItem(), nullptr);
  EXPECT_FALSE(form->BtnApply->isEnabled());
}

TEST_F(CalibrateLowFormTest, ARecordFileLoadsAndAShortOneIsRefused) {
  TCalibrateLowPoints points{};
  // Whole numbers and quarters are exact as floats, so the loaded values can be compared with
  // plain equality: P[8].Y is 8 / 4 = 2.
  for (size_t i = 0; i < points.size(); ++i) points[i] = {float(i), float(i) / 4, -float(i)};
  const std::string good = dir.File("good.cmf");
  WriteCalibrateLowFile(good, points);
  std::vector<uint8_t> bytes = ReadWholeFile(good);
  ASSERT_EQ(bytes.size(), 216u);
  form->LoadCADFile(good);
  EXPECT_EQ(form->P[17].Z, -17);
  EXPECT_EQ(form->P[8].Y, 2);

  const TCalibrateLowPoints before = form->P;
  bytes.pop_back();
  const std::string shortFile = dir.File("short.cmf");
  WriteWholeFile(shortFile, bytes);
  try {
    form->LoadCADFile(shortFile);
    // Reached only if the load returns; an exception of another type would escape and fail the
    // test too.
    ADD_FAILURE() << "a file of 215 bytes loaded";
  } catch (const EReadError& e) {
    EXPECT_NE(std::string(e.what()).find("216"), std::string::npos) << e.what();
  }
  // Compared byte by byte over the whole array, so a load that filled part of P before running out
  // of data would show.
  EXPECT_EQ(std::memcmp(form->P.data(), before.data(), sizeof before), 0) << "P unchanged";
}

TEST_F(CalibrateLowFormTest, TheSaveButtonShowsTheFileAndWritesAtOnce) {
  const std::string chosen = dir.File("button.cmf");
  std::string askedFilter;
  // The setter returns the handler it replaces. It goes back right after the click, since the new
  // one refers to locals of this test.
  const TModelSaveDialog saved =
      SetModelSaveDialog([&](const std::string&, const std::string&, const std::string& filter, std::string& name) {
        askedFilter = filter;
        name = chosen;
        return true;
      });
  form->Button_SaveCADFile->click();
  SetModelSaveDialog(saved);
  EXPECT_EQ(askedFilter, "Calibration model file (*.cmf)|*.cmf|All files (*.*)|*.*");
  EXPECT_EQ(form->Edit_OutputCADFile->text().toStdString(), chosen);
  ASSERT_TRUE(std::filesystem::exists(chosen));
  const std::vector<uint8_t> bytes = ReadWholeFile(chosen);
  // No transform is linked and nothing was rebuilt, so the button writes P as the form was created
  // with.
  EXPECT_EQ(bytes, EncodeCalibrateLowRecord(NominalCalibrateLowPoints())) << "the nominal markers before any rebuild";
}

TEST_F(CalibrateLowFormTest, RecordKeepsBothLinksAndTheFileName) {
  form->AddFeatureLink(first->GetTreeItem());
  form->AddFeatureLink(second->GetTreeItem());
  form->SetOutputFile(dir.File("out.cmf"));
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t at = editfix::RecordAt(file, 3, 39);
  // 0 is taken as "no such record"; going on would read the fields from the wrong place.
  ASSERT_GT(at, 0u);
  int32_t links[2] = {};
  // The form's fields start 288 bytes into the record: two 4-byte links at 4, then the file name
  // at 12. memcpy is used because the offset need not be aligned.
  std::memcpy(links, &file[at + 288 + 4], 8);
  EXPECT_GT(links[0], 0);
  EXPECT_GT(links[1], 0);
  EXPECT_NE(links[1], links[0]);
  // The length takes one byte, so the path of the test directory has to stay below 256 characters
  // for this to match.
  EXPECT_EQ(file[at + 288 + 12], dir.File("out.cmf").size()) << "a short string";

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<TOCalibrateLowFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again->FirstTransformItem(), nullptr);
  ASSERT_NE(again->SecondTransformItem(), nullptr);
  // The items belong to another tree, so they are matched by text and not by pointer.
  EXPECT_EQ(again->FirstTransformItem()->GetText(), first->GetTreeItem()->GetText());
  EXPECT_EQ(again->SecondTransformItem()->GetText(), second->GetTreeItem()->GetText());
  EXPECT_EQ(again->GetOutputFile(), dir.File("out.cmf"));
  EXPECT_EQ(again->ListBoxRefModel->count(), 2);
  again->show();
  editfix::SaveShot(*again, "calibrate-low-form.png");
  again->hide();
}

}  // namespace
