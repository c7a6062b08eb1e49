// The fillet operation form in a document: three points picked on a capped
// cylinder and the rebuild that rounds the cut, the type's group boxes, the
// compact panels of the two shell editions with their size bar, and the
// feature-tree record with its points (the type is not kept).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OFilletFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "geometry/SectionFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Streams.h"
#include "view/qt/ValueEdits.h"

namespace {

using FilletFormForm = TOFilletFeatureForm;

class FilletForm : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterFilletForm();
    editfix::TDocumentFormTest::SetUp();
    TSysModel cylinder;
    sectionfix::MakeCylinder(cylinder, 5.0f, 20.0f, 41, 64, /*capped=*/true);
    cylinder.RecalcNormals(nullptr, true, true);
    const TSysFacet* wall = cylinder.Facets.PickFacet({20, 0.1f, 10.1f}, {-1, 0, 0}, 0, true);
    if (wall && wall->Normal.X < 0) cylinder.FlipNormals();
    cylinder.SaveToSTLFile(dir.File("cylinder.stl"), nullptr);
    model = OpenFile(dir.File("cylinder.stl"));
    form = Insert<FilletFormForm>(afOFillet, model);
    form->Rebuild();
  }
  // Three points round the wall at 14.2 mm, counter-clockwise from above.
  void PickThree() {
    TSysModel* input = form->GetInputModel();
    ASSERT_NE(input, nullptr);
    form->Operation().PickModel().Assign(*input);
    for (const float degrees : {10.0f, 130.0f, 250.0f}) {
      const float a = degrees * std::numbers::pi_v<float> / 180;
      ASSERT_TRUE(form->Operation().MouseDown({20 * std::cos(a), 20 * std::sin(a), 14.2f},
                                              {-std::cos(a), -std::sin(a), 0}, *input));
    }
  }
  float Top() const {
    float top = -1e9f;
    for (TSysVertex* v : form->GetOutputModel()->Vertices) top = std::max(top, v->Z);
    return top;
  }
  void Show() {
    doc.EditItem(form->GetTreeItem());
    ASSERT_TRUE(form->isVisible());
  }

  TFeatureTreeItem* model = nullptr;
  FilletFormForm* form = nullptr;
};

}  // namespace

TEST_F(FilletForm, ThreePointsCutAndRoundTheTube) {
  EXPECT_NEAR(Top(), 20.0f, 1e-4);
  PickThree();
  form->Rebuild();
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  EXPECT_NEAR(Top(), 14.2f, 0.1f);
  // The chain's failure is reported in the form's words, not passed off.
  form->ChBoxGeneric->setChecked(false);
  form->SetApplyEnabled(true);
  form->Rebuild();
  if (messages.Count() > 0) {
    EXPECT_NE(messages.LastText().find("Unable to perform fillet (cannot rebuild"), std::string::npos)
        << messages.LastText();
    EXPECT_NEAR(Top(), 20.0f, 1e-4) << "the output is the input again";
  }
}

TEST_F(FilletForm, TypeGroupsPanelsAndPictures) {
  GlobalMordanaProperty().UserLevel = 1;
  Show();
  EXPECT_TRUE(form->GroupBoxLoftFillet->isVisible());
  EXPECT_FALSE(form->GroupBoxGeneralFillet->isVisible());
  EXPECT_FALSE(form->CheckBoxVertical->isEnabled()) << "only without the generic algorithm";
  EXPECT_FALSE(form->EditMinLoftEdgeLength->isEnabled());
  editfix::SaveShot(*form, "fillet-form-loft.png");
  form->ComboBoxType->setCurrentIndex(ftGeneralFillet);
  EXPECT_FALSE(form->GroupBoxLoftFillet->isVisible());
  EXPECT_TRUE(form->GroupBoxGeneralFillet->isVisible());
  editfix::SaveShot(*form, "fillet-form-general.png");
  form->ComboBoxType->setCurrentIndex(ftLoftFillet);
  form->BtnCancel->click();

  GlobalMordanaProperty().UserLevel = 0;
  form->PBSpinEditPlateauDistance->SetValue(2.5);
  form->PBSpinEditWallDistance->SetValue(6.0);
  struct TCase {
    uint8_t Edition;
    QWidget* Panel;
    QSlider* Bar;
    int Position;
    QPushButton* Clear;
    QPushButton* Apply;
    QWidget* Extend;
    const char* Picture;
  } cases[] = {{1, form->PanelEKSkin, form->TrackBarSize, 9, form->ButtonClearEKSkin, form->BtnEKSkinApply,
                form->EditEKSkinExtend, "fillet-edition-1.png"},
               {15, form->PanelKestrelSkin, form->TrackBarKestrelSkin, 6, form->BtnKestrelSkinClear,
                form->BtnKestrelSkinApply, form->EditKestrelExtend, "fillet-edition-15.png"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Edition));
    GlobalMordanaProperty().Edition = c.Edition;
    Show();
    EXPECT_TRUE(c.Panel->isVisible());
    EXPECT_FALSE(form->TC1->isVisible());
    EXPECT_EQ(c.Bar->value(), c.Position);
    // Without the extend row: Clear and Apply stacked in a panel 100 high.
    EXPECT_FALSE(c.Extend->isVisible());
    EXPECT_EQ(c.Panel->height(), 100);
    EXPECT_EQ(c.Clear->y(), 38);
    EXPECT_EQ(c.Apply->y(), 68);
    EXPECT_TRUE(c.Clear->isVisible());
    EXPECT_LE(c.Apply->geometry().bottom(), 100);
    editfix::SaveShot(*form, c.Picture);
    form->BtnCancel->click();
  }
  // The quick-shell bar sets the main bar and the four values.
  form->TrackBarKestrelSkin->setValue(1);
  EXPECT_EQ(form->TrackBarSize->value(), 1);
  EXPECT_NEAR(form->PBSpinEditWallDistance->GetValue(), 1.88, 1e-6);
  EXPECT_NEAR(form->EditOffsetFactorMiddle->GetValue(), 0.49, 1e-6);
}

// Version 3 keeps the values and the points; the type, the general
// fillet's settings and the general check boxes follow the points in an
// extension, so a reopened general fillet stays one. The record as version
// 3 was written before (without the extension) still reads: the loft fillet.
TEST_F(FilletForm, TheRecordKeepsValuesPointsAndTheType) {
  PickThree();
  form->PBSpinEditPlateauDistance->SetValue(1.75);
  form->EditMinLoftEdgeLength->SetValue(0.35);
  form->CheckBoxSwap->setChecked(true);
  form->EditExtend->SetValue(1.5);
  form->EditGenericVersion->SetValue(1);
  form->ComboBoxType->setCurrentIndex(ftGeneralFillet);
  form->EditGeneralFilletRadius->SetValue(0.8);
  form->RadioBtnRound->setChecked(true);
  form->ChBoxShowGauge->setChecked(false);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t record = editfix::RecordAt(file, 3, 18);
  ASSERT_NE(record, 0u);
  uint32_t length = 0;
  uint16_t version = 0;
  std::memcpy(&length, &file[record + 2], 4);
  std::memcpy(&version, &file[record + 10], 2);
  EXPECT_EQ(version, 3);
  EXPECT_GT(length, 512u + 4u) << "the points follow from offset 512";
  float minLength = 0;
  std::memcpy(&minLength, &file[record + kTreeFileDataOffset + 21], 4);
  EXPECT_FLOAT_EQ(minLength, 0.35f);
  EXPECT_EQ(file[record + kTreeFileDataOffset + 25], 1) << "Swap Direction";

  auto back = std::make_unique<TAssyForm>();
  back->InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(*back, file, GlobalMordanaProperty(), "test").Complete);
  auto* f = editfix::FirstFormOf<FilletFormForm>(*back);
  ASSERT_NE(f, nullptr);
  EXPECT_NEAR(f->PBSpinEditPlateauDistance->GetValue(), 1.75, 1e-6);
  EXPECT_NEAR(f->EditExtend->GetValue(), 1.5, 1e-6);
  EXPECT_EQ(f->EditGenericVersion->GetValue(), 1);
  EXPECT_TRUE(f->CheckBoxSwap->isChecked());
  EXPECT_EQ(f->ComboBoxType->currentIndex(), ftGeneralFillet);
  EXPECT_NEAR(f->EditGeneralFilletRadius->GetValue(), 0.8, 1e-6);
  EXPECT_TRUE(f->RadioBtnRound->isChecked());
  EXPECT_FALSE(f->RadioBtnFlat->isChecked());
  EXPECT_FALSE(f->ChBoxShowGauge->isChecked());
  ASSERT_EQ(f->Operation().Points().Count, 3);
  const TssaClosestSelection* p = f->Operation().Point(1);
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->Point.Z, 14.2f, 1e-5);
  // The record is written again byte for byte (the model node before it
  // comes back shown, which is the document's doing).
  const std::vector<uint8_t> again = BuildTreeFile(*back, GlobalMordanaProperty());
  const size_t second = editfix::RecordAt(again, 3, 18);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(std::vector<uint8_t>(again.begin() + static_cast<std::ptrdiff_t>(second),
                                 again.begin() + static_cast<std::ptrdiff_t>(second + length)),
            std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(record),
                                 file.begin() + static_cast<std::ptrdiff_t>(record + length)));

  // Without the extension, as the record was written before: the points
  // and values still read, the type is the loft fillet.
  TMemoryStream points;
  form->Operation().Points().SaveToStream(points);
  const auto older = static_cast<uint32_t>(512 + points.GetSize());
  ASSERT_LT(older, length);
  std::vector<uint8_t> shorter(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(record + older));
  shorter.insert(shorter.end(), file.begin() + static_cast<std::ptrdiff_t>(record + length), file.end());
  std::memcpy(&shorter[record + 2], &older, 4);
  auto old = std::make_unique<TAssyForm>();
  old->InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(*old, shorter, GlobalMordanaProperty(), "test").Complete);
  auto* g = editfix::FirstFormOf<FilletFormForm>(*old);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->ComboBoxType->currentIndex(), ftLoftFillet);
  EXPECT_NEAR(g->EditExtend->GetValue(), 1.5, 1e-6);
  EXPECT_EQ(g->Operation().Points().Count, 3);
  EXPECT_TRUE(g->ChBoxShowGauge->isChecked());
}
