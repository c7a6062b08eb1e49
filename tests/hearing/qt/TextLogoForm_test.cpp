// The text/logo form on a box shell: a text stamped with the bounding box's
// height, the cache kept by the box toggle and dropped by a text change, a
// text of spaces and a missing logo stamping nothing, a logo cube's trough,
// the shell edition, the Kestrel panel and its mirrors, a normal user's
// error slot, and the record's four vectors after reopening.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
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
  // Text typed at the end of an edit, as a user's keys give it.
  static void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->end(false);
    for (const QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(edit, &press);
    }
  }
  void UseMissingFont() {
    TIDTagFont missing = form->GetStampFont();
    missing.Name = "No Such Font Family";
    form->SetStampFont(missing);
    form->EditText->setText(QStringLiteral("ID9"));
  }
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
  UseMissingFont();
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(),
            "Unable to perform text/logo (true type file not found (possibly due to wrong font information in the "
            "registry))");
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, shell.Facets.Count);
  TIDTagFont dejavu = form->GetStampFont();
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

// In the Kestrel edition a normal user gets the "ID-Tag" panel in place of
// the tabs, filled from the form's controls; its controls write back into
// the form's and its Apply is the form's.
TEST_F(TextLogoFormTest, KestrelPanelMirrorsTheFormForANormalUser) {
  GlobalMordanaProperty().Edition = 15;
  GlobalMordanaProperty().UserLevel = 0;
  form->EditText->setText(QStringLiteral("K1"));
  form->PBNumEditTextMaxWidth->SetValue(3.0L);
  form->PBNumEditTextMaxHeight->SetValue(1.5L);
  form->RadioBtnPositiveStamp->setChecked(true);
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  EXPECT_TRUE(form->KestrelSkinPanel->isVisible());
  EXPECT_FALSE(form->TC1->isVisible());
  // The panel is the whole client area, its controls at their own size.
  EXPECT_EQ(form->KestrelSkinPanel->geometry(), form->rect());
  for (QWidget* w :
       std::initializer_list<QWidget*>{form->KestrelEditText, form->KestrelRadioBtnNegative, form->BtnKestrelApply}) {
    EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_GE(w->height(), w->sizeHint().height()) << w->objectName().toStdString();
    EXPECT_TRUE(form->KestrelSkinPanel->rect().contains(w->geometry())) << w->objectName().toStdString();
  }
  // Read back: where the form's OK button lies, the panel's empty ground
  // as left of it.
  const QImage shot = form->grab().toImage();
  const QPoint ok = form->BtnOK->mapTo(form, form->BtnOK->rect().center());
  EXPECT_EQ(shot.pixelColor(ok), shot.pixelColor(ok - QPoint(form->BtnOK->width(), 0)));
  EXPECT_EQ(form->KestrelEditText->text().toStdString(), "K1");
  EXPECT_EQ(form->KestrelEditTextMaxWidth->GetValue(), 3.0L);
  EXPECT_EQ(form->KestrelEditTextMaxHeight->GetValue(), 1.5L);
  EXPECT_TRUE(form->KestrelRadioBtnPositive->isChecked());
  EXPECT_FALSE(form->KestrelRadioBtnTrough->isChecked());
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_TRUE(form->HasCache());
  // The shown form's rebuild leaves Apply off, the panel's with it.
  EXPECT_FALSE(form->BtnKestrelApply->isEnabled());

  TypeInto(form->KestrelEditText, QStringLiteral("2"));
  EXPECT_EQ(form->EditText->text().toStdString(), "K12");
  EXPECT_FALSE(form->HasCache());
  EXPECT_TRUE(form->BtnApply->isEnabled());
  EXPECT_TRUE(form->BtnKestrelApply->isEnabled());
  form->KestrelEditTextMaxWidth->SetValue(2.5L);
  form->KestrelEditTextMaxWidth->ChangeValue();
  form->KestrelEditTextMaxHeight->SetValue(1.25L);
  form->KestrelEditTextMaxHeight->ChangeValue();
  EXPECT_EQ(form->PBNumEditTextMaxWidth->GetValue(), 2.5L);
  EXPECT_EQ(form->PBNumEditTextMaxHeight->GetValue(), 1.25L);
  const struct {
    QRadioButton* Panel;
    QRadioButton* Form;
  } kinds[] = {{form->KestrelRadioBtnNegative, form->RadioBtnNegativeStamp},
               {form->KestrelRadioBtnPositive, form->RadioBtnPositiveStamp},
               {form->KestrelRadioBtnTrough, form->RadioBtnTrough}};
  for (const auto& k : kinds) {
    k.Panel->click();
    EXPECT_TRUE(k.Form->isChecked()) << k.Form->objectName().toStdString();
  }

  // The panel's Apply stamps what the panel says: "K12" in the 2.5 x 1.25
  // box as a trough.
  form->BtnKestrelApply->click();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  TFileStream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", TFileMode::fmOpenRead);
  double w = 0, h = 0;
  ASSERT_TRUE(MeasureShellText(font, "K12", 5.0, 2, w, h));
  EXPECT_DOUBLE_EQ(form->LastTextHeight, std::min(2.5 / h, 1.25 / w));
  EXPECT_LT(OutputVolume(), solidfix::Volume(shell) - 0.01);
  editfix::SaveShot(*form, "text-logo-kestrel-panel.png");
  form->BtnCancel->click();

  // An administrator, and a normal user of another edition, get the tabs.
  for (const auto& [edition, level] : {std::pair{15, 1}, std::pair{0, 0}}) {
    GlobalMordanaProperty().Edition = static_cast<uint8_t>(edition);
    GlobalMordanaProperty().UserLevel = level;
    doc.EditItem(form->GetTreeItem());
    ASSERT_TRUE(form->isVisible());
    EXPECT_FALSE(form->KestrelSkinPanel->isVisible()) << edition << " " << level;
    EXPECT_TRUE(form->TC1->isVisible()) << edition << " " << level;
    form->BtnCancel->click();
  }
}

// A normal user learns of a failed rebuild of the shown form from its first
// error slot (or, with no skin to fill it, from the failure's text); of the
// hidden form's, only the error log hears.
TEST_F(TextLogoFormTest, ANormalUserSeesTheErrorSlotOfTheShownForm) {
  GlobalMordanaProperty().UserLevel = 0;
  form->SetErrorKey("NoFont", 0);
  form->SetErrorHeader("The text cannot be stamped", 0);
  form->SetErrorDescription("Choose another font.", 0);
  UseMissingFont();
  messages.Clear();
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  EXPECT_FALSE(form->GetRebuildSucceeded());
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.LastText(), "The text cannot be stamped\nChoose another font.");
  EXPECT_EQ(messages.Requests().back().Type, TMsgDlgType::mtWarning);
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, shell.Facets.Count);

  form->SetErrorKey("", 0);
  messages.Clear();
  form->Rebuild();
  EXPECT_EQ(messages.LastText(),
            "Unable to perform text/logo (true type file not found (possibly due to wrong font information in the "
            "registry))");
  form->BtnCancel->click();

  form->SetErrorKey("NoFont", 0);
  messages.Clear();
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.Count(), 0u);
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
