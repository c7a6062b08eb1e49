// The milling-preview form: the layers of the model lifted by the slice
// offset against the slice component run directly, the safety object's
// union, the sharp-edge limit, the settings store of the milling edition
// through a stand-in skin, and the tree record byte for byte.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/puMiscUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Registry.h"
#include "production/qt/OMillingPreviewFeatureFormUnit.h"
#include "production/voCreateXYSlicesComponentA.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/production/MillingFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

// The answers the form asks of its skin sit in public fields, so a test sets Rough or System
// directly and reads back what the form wrote. FirstSteps counts the calls of GoToFirstStep, which
// tells one call from two. The form is handed a plain pointer to this object.
class TMillPreviewSkinStandIn : public IMillingPreviewSkin {
 public:
  std::string System = "A";
  bool Rough = false;
  bool Order = false;
  int FirstSteps = 0;
  std::string FaceplateSystem() const override { return System; }
  void SetFaceplateSystem(const std::string& s) override { System = s; }
  std::vector<std::string> FaceplateSystems() const override { return {"A", "B", "C", "D"}; }
  bool IsRoughPreview(const TOMillingPreviewFeatureForm&) const override { return Rough; }
  bool StartedForOrder() const override { return Order; }
  void GoToFirstStep() override { ++FirstSteps; }
};

// The first vertex's height and the vertex count of every corrected layer.
std::vector<float> MillPreviewLayerFigures(const TvoCreateXYSlicesComponentA& c) {
  // Two floats go in per slice, not per layer, so a layer of three slices adds six numbers.
  // Comparing two of these lists therefore also compares the number and order of the slices. A
  // slice must hold at least one vertex, since First is read straight away.
  std::vector<float> out;
  for (const auto& layer : c.GetCorrectedSlices()->Items)
    for (const TvoSlice* s : *layer) out.insert(out.end(), {s->First->Position.Z, float(s->Count)});
  return out;
}

class MillingPreviewFormTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterMillingPreviewForm();
    TDocumentFormTest::SetUp();
    std::filesystem::create_directories(dir.File("program"));
    std::filesystem::create_directories(dir.File("machine"));
    // The variable belongs to the whole process, so TearDown removes it again. The safety object's
    // test writes its STL file into this folder, and the slash at the end is part of the value.
    setenv("WB_PROGRAM_DIR", (dir.File("program") + "/").c_str(), 1);
    // Store files land in the test's own folder instead of the machine's, which lets a test check
    // whether one was written.
    SetMachineRegistryFolder(dir.File("machine"));
  }
  void TearDown() override {
    SetMachineRegistryFolder("");
    unsetenv("WB_PROGRAM_DIR");
    TDocumentFormTest::TearDown();
  }
  // The mesh takes the way of a user's file, out to STL and back in through the document. The mesh
  // in memory stays in the fixture, so a test can compare the form's output with it.
  TFeatureTreeItem* OpenCylinder() {
    millfix::MakeCylinder(cylinder, 10, 0, 4);
    cylinder.SaveToSTLFile(dir.File("cylinder.stl"), nullptr);
    return OpenFile(dir.File("cylinder.stl"));
  }
  TSysModel cylinder;
};

TEST_F(MillingPreviewFormTest, SliceOffsetLowersTheLayersOnTheModelAndSafetyObjectUnites) {
  TFeatureTreeItem* input = OpenCylinder();
  auto* form = Insert<TOMillingPreviewFeatureForm>(afOMillPreview, input);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "Milling Preview");
  form->PBSpinEditHeadRadius->SetValue(1.7);
  form->PBSpinEditSliceOffset->SetValue(2);
  // Values typed into the controls are carried over to the component before the rebuild, and the
  // direct run below uses the same 1.7 and 2.
  form->CopyControlsToComponent();
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, cylinder.Facets.Count) << "the model passes unchanged";
  EXPECT_FLOAT_EQ(form->Component().GetRemoveSharpEdges(), 0.8f) << "outside the milling edition";
  // The one-character string gives 0 when the label starts with a digit or a space. An empty label
  // gives npos and fails.
  EXPECT_EQ(form->LabelMaxCorrection->text().toStdString().substr(0, 1).find_first_of("0123456789 "), 0u);
  EXPECT_EQ(form->LabelMaxCorrection->text().count(QStringLiteral("mm.")), 1);

  TSysModel lifted, out;
  // The lift is applied to a copy, because the document's model is also the form's input and must
  // stay where it is.
  lifted.Assign(*doc.GetItemModel(input));
  lifted.TransformBy(TranslationMatrixZ4x4f(2), false);
  TvoCreateXYSlicesComponentA direct;
  direct.SetHeadRadius(1.7f);
  // These settings have to equal those the form's component runs with. The figures are compared as
  // exact floats further down, so a small difference in a distance could already break the test.
  direct.SetSimplifyDistance(0.1f);
  direct.SetSmoothDistance(0.05f);
  direct.SetRemoveSharpEdges(0.8f);
  direct.IModel = &lifted;
  direct.OModel = &out;
  ASSERT_EQ(direct.Execute(), 0) << direct.MessageText;
  const std::vector<float> figures = MillPreviewLayerFigures(form->Component());
  ASSERT_FALSE(figures.empty());
  EXPECT_EQ(figures, MillPreviewLayerFigures(direct));
  // Layers at 0, 0.5, ... of the lifted model: the model's own bottom at 2.
  EXPECT_GE(figures[0], 2.0f - 1.7f - 1e-3f);

  // A safety object wider than the model's foot widens the lower layers.
  TSysModel tower;
  millfix::MakeCylinder(tower, 12, -3, 1.3f);
  tower.TransformBy(TranslationMatrixX4x4f(0.37f), false);
  tower.TransformBy(TranslationMatrixY4x4f(0.21f), false);
  // The file is written after the first rebuild, so the layers compared above were made without a
  // safety object. The next rebuild finds it in the program folder.
  tower.SaveToSTLFile(dir.File("program/FreskoSafetyObject_.stl"), nullptr);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const TvoSlice* united = form->Component().GetCorrectedSlices()->Get(0)->First;
  const TvoSlice* alone = direct.GetCorrectedSlices()->Get(0)->First;
  // The direct component was not run again and still holds the layers of the cylinder alone, which
  // makes it the measure for the widening.
  EXPECT_GT(united->First->Position.X, alone->First->Position.X + 1);
  // Shown, Apply computes the layers once more; without a change the next
  // rebuild keeps them.
  form->show();
  EXPECT_EQ(form->Component().GetCorrectedSlices()->Count(), 0) << "a show empties the layers";
  form->ChBoxShowGauge->setChecked(true);
  form->PBSpinEditHeadRadius->SetValue(1.6);
  form->PBSpinEditChange();
  form->BtnApplyClick();
  EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_GT(form->Component().GetCorrectedSlices()->Count(), 0);
  EXPECT_FLOAT_EQ(form->Component().GetHeadRadius(), 1.6f);
  form->hide();
  EXPECT_FALSE(std::filesystem::exists(TRegistry(TRegistryRoot::rrLocalMachine).StoreFileName()))
      << "outside the milling edition nothing goes to the store";
}

TEST_F(MillingPreviewFormTest, MillingEditionKeepsItsValuesPerFaceplateSystem) {
  GlobalMordanaProperty().Edition = kMillingEditionNumber;
  TFeatureTreeItem* input = OpenCylinder();
  auto* form = Insert<TOMillingPreviewFeatureForm>(afOMillPreview, input);
  ASSERT_NE(form, nullptr);
  TMillPreviewSkinStandIn skin;
  skin.Rough = true;
  form->Skin = &skin;
  EXPECT_EQ(form->MillKey(), "SOFTWARE\\Quorin\\Fresko\\Rough\\A");
  // The limit runs linearly from 0.8 with 0.0002 per step of the bar: 999 gives 0.8 + 0.1998 =
  // 0.9998, and 900 gives 0.8 + 0.18 = 0.98. The top of these values stays below 1.
  form->TrackBarSharpEdges->setValue(999);
  EXPECT_FLOAT_EQ(form->SharpEdgeLimit(), 0.9998f);
  form->TrackBarSharpEdges->setValue(0);
  EXPECT_FLOAT_EQ(form->SharpEdgeLimit(), 0.8f);
  form->TrackBarSharpEdges->setValue(900);
  EXPECT_FLOAT_EQ(form->SharpEdgeLimit(), 0.98f);

  form->EditEKSkinHeadRadius->SetValue(1.25);
  form->EditEKSkinSliceDistance->SetValue(0.75);
  form->EditEKSkinMillThickness->SetValue(3);
  form->EditEKSkinOffset->SetValue(1.5);
  // The bar stands at 900 here, and that position is stored along with the four edits. The keys
  // are read back by name, so renaming one breaks this test as well as stores already written.
  form->WriteMillKeys();
  float v = 0;
  ASSERT_TRUE(ReadMachineRegistryFloat(v, form->MillKey(), "HeadRadius"));
  EXPECT_FLOAT_EQ(v, 1.25f);
  ASSERT_TRUE(ReadMachineRegistryFloat(v, form->MillKey(), "SliceOffset"));
  EXPECT_FLOAT_EQ(v, 1.5f);

  // Hidden, the values reach the main controls and the component.
  form->TrackBarSharpEdges->setValue(10);
  form->ReadMillKeys();
  EXPECT_DOUBLE_EQ(form->PBSpinEditHeadRadius->GetValue(), 1.25);
  EXPECT_DOUBLE_EQ(form->PBSpinEditSliceOffset->GetValue(), 1.5);
  EXPECT_FLOAT_EQ(form->Component().GetSliceDistance(), 0.75f);
  EXPECT_FLOAT_EQ(form->Component().MaxHeight, 3);
  // The bar was moved to 10 after the keys were written, so 900 can only have come back from the
  // store.
  EXPECT_EQ(form->TrackBarSharpEdges->value(), 900);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_FLOAT_EQ(form->Component().GetRemoveSharpEdges(), 0.98f);

  // The rough preview's system change on show and hide sends the skin back.
  form->show();
  EXPECT_EQ(form->windowTitle().toStdString(), "Milling Preview Rough");
  EXPECT_TRUE(form->ComboBoxFaceplateSystem->isVisibleTo(form));
  form->ComboBoxFaceplateSystem->setCurrentIndex(2);
  EXPECT_EQ(skin.System, "C");
  EXPECT_TRUE(form->PanelEKSkinMilling->isVisible()) << "the normal user's compact panel";
  editfix::SaveShot(*form, "milling-preview-form.png");
  form->hide();
  EXPECT_EQ(skin.FirstSteps, 1);
  GlobalMordanaProperty().UserLevel = 1;
  form->show();
  EXPECT_FALSE(form->PanelEKSkinMilling->isVisible());
  editfix::SaveShot(*form, "milling-preview-form-administrator.png");
  form->hide();
  EXPECT_EQ(skin.FirstSteps, 1) << "the system stayed as shown";
  // The skin is a local of this test while the form lives on in the document, so the pointer has
  // to go before the skin does.
  form->Skin = nullptr;
}

TEST_F(MillingPreviewFormTest, RecordBytesAndReadBack) {
  TFeatureTreeItem* input = OpenCylinder();
  auto* form = Insert<TOMillingPreviewFeatureForm>(afOMillPreview, input);
  ASSERT_NE(form, nullptr);
  TvoCreateXYSlicesComponentA& c = form->Component();
  c.SetHeadRadius(1.7f);
  c.SetProbeRadius(2.5f);
  c.SetAttackAngle(-30);
  c.MaxHeight = 6;
  c.AllowMultipleSlices = true;
  c.SmoothSlices = false;
  // The values were set on the component behind the controls' back. Both sides have to agree
  // before the tree is written, or the controls would still show the former values.
  form->CopyComponentToControls();
  form->CheckBoxShowSlices->setChecked(true);
  form->CheckBoxShowMillObject->setChecked(true);

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t at = editfix::RecordAt(file, 3, 29);
  ASSERT_GT(at, 0u);
  uint32_t length = 0;
  std::memcpy(&length, &file[at + 2], 4);
  EXPECT_EQ(length, 512u);
  // The settings are packed without padding, so floats start at odd offsets such as 3 and 7 and
  // are copied with memcpy rather than through a float pointer. Values the test did not set, such
  // as 20, 10 and 1.5, are the defaults, so changing a default changes this table.
  std::vector<uint8_t> expected(51, 0);
  auto single = [&](size_t offset, float value) { std::memcpy(&expected[offset], &value, 4); };
  expected[0] = 0, expected[1] = 1, expected[2] = 0;  // key feature, show gauge, only selected
  single(3, 1.7f);
  single(7, 2.5f);
  single(11, 20);
  single(15, 10);
  single(19, 1.5f);
  single(23, -30);
  single(27, 0.5f);
  single(31, 6);
  expected[35] = 0, expected[36] = 1, expected[37] = 1;
  single(38, 0.1f);
  expected[42] = 0;
  single(43, 0.05f);
  expected[47] = 0, expected[48] = 1, expected[49] = 1, expected[50] = 1;
  // The size is checked first because the next line builds iterators up to that offset.
  ASSERT_GE(file.size(), at + 288 + 51);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + long(at) + 288, file.begin() + long(at) + 288 + 51), expected);

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<TOMillingPreviewFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  EXPECT_FLOAT_EQ(again->Component().GetHeadRadius(), 1.7f);
  EXPECT_FLOAT_EQ(again->Component().GetAttackAngle(), -30);
  EXPECT_FLOAT_EQ(again->Component().MaxHeight, 6);
  EXPECT_TRUE(again->Component().AllowMultipleSlices);
  EXPECT_FALSE(again->Component().SmoothSlices);
  // The control was filled from a float, so it holds 1.7f widened to double, about 1.70000005, and
  // not 1.7.
  EXPECT_DOUBLE_EQ(again->PBSpinEditHeadRadius->GetValue(), double(1.7f));
  EXPECT_TRUE(again->CheckBoxShowSlices->isChecked());
  EXPECT_TRUE(again->CheckBoxShowMillObject->isChecked());
  // Writing the tree that was read must give the same bytes, which also covers fields that have no
  // check of their own here.
  EXPECT_EQ(BuildTreeFile(back, GlobalMordanaProperty()), file);
}

}  // namespace
