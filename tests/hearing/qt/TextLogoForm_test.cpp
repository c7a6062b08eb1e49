// The text/logo form on a box shell: a text stamped with the bounding box's
// height, the cache kept by the box toggle and dropped by a text change, a
// text of spaces and a missing logo stamping nothing, a logo cube's trough,
// the shell edition, and the record's four vectors after reopening.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "hearing/shell/IDTagGeometryUnit.h"
#include "hearing/shell/qt/OTextLogoFeatureFormUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Streams.h"
#include "tests/hearing/qt/ShellFormFixtures.h"
#include "tests/tools/SolidChecks.h"
#include "view/qt/ValueEdits.h"

namespace {

class TextLogoFormTest : public shellformfix::TBoxShellDocumentTest {
 protected:
  void RegisterForms() override { RegisterTextLogoForm(); }
  void SetUp() override {
    TBoxShellDocumentTest::SetUp();
    form = Insert<TOTextLogoFeatureForm>(afOTextLogo, model);
    ASSERT_NE(form, nullptr);
    form->Rebuild();
    ASSERT_TRUE(form->PickRay({2, 1, 10}, {0, 0, -1}));
    form->SetDragging(false);
    // The surface frame the shape boolean's step would set: normal +z read
    // with screen-up +y.
    form->A = {1, 0, 0};
    form->B = {0, 1, 0};
  }
  double OutputVolume() { return solidfix::Volume(*form->GetOutputModel()); }
  TOTextLogoFeatureForm* form = nullptr;
};

}  // namespace

TEST_F(TextLogoFormTest, TextStampedAtTheBoundingBoxHeight) {
  EXPECT_NEAR(form->PickPoint().Z, 4, 1e-5);
  form->EditText->setText(QStringLiteral("ID7"));
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_TRUE(form->HasCache());
  TFileStream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", TFileMode::fmOpenRead);
  double w = 0, h = 0;
  ASSERT_TRUE(MeasureShellText(font, "ID7", 5.0, 2, w, h));
  EXPECT_DOUBLE_EQ(form->LastTextHeight, std::min(2 / h, 2 / w));
  const double stamped = OutputVolume();
  EXPECT_LT(stamped, solidfix::Volume(shell) - 0.01);
  solidfix::ExpectClosedSolid(*form->GetOutputModel(), 2, "text trough");

  // The box toggle alone keeps the cached text; a text change drops it.
  form->CheckBoxBoundingBox->click();
  EXPECT_TRUE(form->HasCache());
  form->CheckBoxBoundingBox->click();
  form->EditText->setText(QStringLiteral("ID8"));
  EXPECT_FALSE(form->HasCache());

  // Spaces only: nothing stamped.
  form->EditText->setText(QStringLiteral("   "));
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, shell.Facets.Count);

  // A font without a file fails with the rebuild's text, and without the
  // advice to replace objects that other failures carry.
  TIDTagFont missing = form->GetStampFont();
  missing.Name = "No Such Font Family";
  form->SetStampFont(missing);
  form->EditText->setText(QStringLiteral("ID9"));
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(),
            "Unable to perform text/logo (true type file not found (possibly due to wrong font information in the "
            "registry))");
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, shell.Facets.Count);
  TIDTagFont dejavu = missing;
  dejavu.Name = "DejaVu Sans";
  form->SetStampFont(dejavu);

  // The shell edition never stamps.
  form->EditText->setText(QStringLiteral("ID7"));
  GlobalMordanaProperty().Edition = 1;
  form->Rebuild();
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, shell.Facets.Count);
}

TEST_F(TextLogoFormTest, LogoCubeTroughAndAMissingLogo) {
  form->RadioBtnLogo->setChecked(true);
  form->EditLogo->setText(QString::fromStdString(dir.File("missing.stl")));
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, shell.Facets.Count);
  EXPECT_FALSE(form->HasCache());

  TSysModel cube;
  geomfix::MakeBox(cube, {-0.8f, -0.8f, -0.8f}, {0.8f, 0.8f, 0.8f});
  cube.RecalcNormals(nullptr, true, true);
  cube.SaveToSTLFile(dir.File("logo.stl"), nullptr);
  form->EditLogo->setText(QString::fromStdString(dir.File("logo.stl")));
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_TRUE(form->HasCache());
  EXPECT_FALSE(form->CacheIsText());
  EXPECT_NEAR(OutputVolume(), solidfix::Volume(shell) - 1.6 * 1.6 * 0.8, 1e-3);
}

TEST_F(TextLogoFormTest, RecordKeepsThePickAndTheFourVectors) {
  form->ViewRight = {0.6f, 0.8f, 0};
  form->ViewUp = {-0.8f, 0.6f, 0};
  form->A = {0, 0, 1};
  form->B = {1, 0, 0};
  form->EditText->setText(QStringLiteral("LAB 4"));
  form->RadioBtnPositiveStamp->setChecked(true);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t at = editfix::RecordAt(file, 3, 65);
  ASSERT_GT(at, 0u);
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<TOTextLogoFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Selection().Count, 1);
  EXPECT_EQ(again->EditText->text().toStdString(), "LAB 4");
  EXPECT_TRUE(again->RadioBtnPositiveStamp->isChecked());
  const TVector3f* want[4] = {&form->ViewRight, &form->ViewUp, &form->A, &form->B};
  const TVector3f* got[4] = {&again->ViewRight, &again->ViewUp, &again->A, &again->B};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ((*got[i])[k], (*want[i])[k]) << i;
  again->show();
  editfix::SaveShot(*again, "text-logo-form.png");
  again->hide();
}
