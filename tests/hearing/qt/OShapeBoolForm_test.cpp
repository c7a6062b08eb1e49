// The shape boolean form on a hollow box (walls 1 mm, top at z = 4): a
// control point pressed, dragged and released for the transducer exit,
// the transparency bar, Clear, and the record: version 3 written and read
// back, and versions 1 and 2 made by hand read into the right controls.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/shell/qt/OShapeBoolFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/ByteIO.h"
#include "platform/Registry.h"
#include "platform/Streams.h"
#include "platform/qt/RadioGroupQt.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/hearing/HearingShellSkinStandIn.h"
#include "tests/hearing/shell/OShapeBoolFixtures.h"
#include "tests/meshops/HoleFixtures.h"
#include "tests/support/TestPaths.h"
#include "tests/tools/SolidChecks.h"
#include "view/qt/ValueEdits.h"

namespace {

// The booleans need the shell's walls in small facets: the box shell of
// the shell forms' document, gridded.
class ShapeBoolFormTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    SetMachineRegistryFolder(dir.File("machine"));
    RegisterShapeBoolForm();
    TDocumentFormTest::SetUp();
    oshapeboolfix::HollowBox()->SaveToSTLFile(dir.File("shell.stl"), nullptr);
    model = OpenFile(dir.File("shell.stl"));
    GlobalMordanaProperty().Edition = 0;
    GlobalMordanaProperty().UserLevel = 1;
    form = Insert<TOShapeBoolFeatureForm>(afOShapeBool, model);
    ASSERT_NE(form, nullptr);
    form->Rebuild();
  }
  void TearDown() override {
    TDocumentFormTest::TearDown();
    SetMachineRegistryFolder("");
  }
  double OutputVolume() { return solidfix::Volume(*form->GetOutputModel()); }
  // The document's tree file, and the offset and length of the form's record.
  std::vector<uint8_t> Saved(size_t& at, uint32_t& length) {
    std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
    at = editfix::RecordAt(file, 3, 19);
    length = 0;
    if (at > 0) std::memcpy(&length, &file[at + 2], 4);
    return file;
  }
  std::unique_ptr<TAssyForm> Read(const std::vector<uint8_t>& file) {
    auto back = std::make_unique<TAssyForm>();
    back->InitFeatureTree();
    EXPECT_TRUE(ReadTreeFileBytes(*back, file, GlobalMordanaProperty(), "test").Complete);
    return back;
  }
  // The file with the form's record replaced by Version and Data.
  static std::vector<uint8_t> WithRecord(const std::vector<uint8_t>& file, size_t at, uint32_t length, uint16_t version,
                                         const std::vector<uint8_t>& data) {
    std::vector<uint8_t> record(file.begin() + long(at), file.begin() + long(at + kTreeFileDataOffset));
    const auto newLength = static_cast<uint32_t>(kTreeFileDataOffset + data.size());
    std::memcpy(&record[2], &newLength, 4);
    std::memcpy(&record[10], &version, 2);
    record.insert(record.end(), data.begin(), data.end());
    std::vector<uint8_t> out(file.begin(), file.begin() + long(at));
    out.insert(out.end(), record.begin(), record.end());
    out.insert(out.end(), file.begin() + long(at + length), file.end());
    return out;
  }
  std::vector<uint8_t> SelectionBytes() {
    TMemoryStream s;
    form->Selection().SaveToStream(s);
    return std::vector<uint8_t>(s.Bytes().begin(), s.Bytes().end());
  }
  TFeatureTreeItem* model = nullptr;
  TOShapeBoolFeatureForm* form = nullptr;
};

}  // namespace

TEST_F(ShapeBoolFormTest, ControlPointPressedDraggedAndReleasedBoresTheExit) {
  // A tube that stays within the wall; the bore goes through it.
  form->EditExitHeight->SetValue(0.9);
  const double before = OutputVolume();
  EXPECT_FALSE(form->PressRay({20, 0, 10}, {0, 0, -1})) << "a miss adds no control point";
  EXPECT_EQ(form->Selection().Count, 0);
  ASSERT_TRUE(form->PressRay({1, 1, 10}, {0, 0, -1}));
  EXPECT_TRUE(form->IsDragging());
  EXPECT_TRUE(form->DragRay({2, 1.1f, 10}, {0, 0, -1}));
  ASSERT_TRUE(form->ReleaseDrag());
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_NE(form->Operation().ControlPoint(), nullptr);
  EXPECT_NEAR(form->Operation().ControlPoint()->HitPoint.X, 2, 1e-5f);
  // The bore opens the 1 mm wall.
  const double after = OutputVolume();
  EXPECT_LT(after, before - 2.5);
  solidfix::ExpectClosedSolid(*form->GetOutputModel(), 1, "exit through the wall");
  // Grabbed again only within half a millimetre of the point.
  EXPECT_FALSE(form->PressRay({2.6f, 1.1f, 10}, {0, 0, -1}));
  EXPECT_TRUE(form->PressRay({2.4f, 1.1f, 10}, {0, 0, -1}));
  form->ReleaseDrag();

  form->TBTransparency->setValue(10);
  EXPECT_EQ(form->GetOutputModel()->TransparencyLevel, 100);
  form->Rebuild();
  EXPECT_EQ(form->GetOutputModel()->TransparencyLevel, 100);

  form->Button2Click();
  EXPECT_EQ(form->Selection().Count, 0);
  EXPECT_EQ(form->RadioGroupPlacement->GetItemIndex(), -1);
  EXPECT_NEAR(OutputVolume(), before, 1e-9);
}

TEST_F(ShapeBoolFormTest, RecordsOfEachVersionReadIntoTheControls) {
  form->ComboBoxType->setCurrentIndex(4);
  form->EditStickerDepth->SetValue(0.25);
  form->EditStickerOffsetY->SetValue(-1.5);
  form->RadioGroupPlacement->SetItemIndex(2);
  form->ChBoxFilledTip->setChecked(true);
  form->EditExitInnerDiameter->SetValue(1.75);
  form->ptTiltingY_SAVE = 4.5f;
  form->ptSlideZ_SAVE = -2.25f;
  form->SetControlPointRay({1, 1, 10}, {0, 0, -1});
  size_t at = 0;
  uint32_t length = 0;
  const std::vector<uint8_t> file = Saved(at, length);
  ASSERT_GT(at, 0u);
  uint16_t version = 0;
  std::memcpy(&version, &file[at + 10], 2);
  EXPECT_EQ(version, 3);
  // The selection stream closes the record.
  const std::vector<uint8_t> selection = SelectionBytes();
  ASSERT_GT(length, kTreeFileDataOffset + selection.size());
  EXPECT_TRUE(std::equal(selection.begin(), selection.end(), file.begin() + long(at + length - selection.size())));
  // The twelve properties lead the component-state stream in their order.
  const std::string data(file.begin() + long(at + kTreeFileDataOffset), file.begin() + long(at + length));
  size_t last = 0;
  for (const char* name :
       {"refStickerTransformationBase_SAVEREF", "refModelSuctractTransformationBase_SAVEREF",
        "refModelSuctractCavityTransformationBase_SAVEREF", "refPhoneExitModelTransformation_SAVEREF",
        "refVisualCutTransformation_SAVEREF", "refOuterModel_SAVEREF", "ptTiltingX_SAVE", "ptTiltingY_SAVE",
        "ptTiltingZ_SAVE", "ptSlideX_SAVE", "ptSlideY_SAVE", "ptSlideZ_SAVE", "START_COMPONENTS"}) {
    const size_t p = data.find(std::string(name) + "\xA3");
    ASSERT_NE(p, std::string::npos) << name;
    EXPECT_GE(p, last) << name;
    last = p;
  }
  // The fixed parts of the entries: the name, 0xA3, the size and the value
  // (points as 80-bit floats, unlinked references as 0).
  const auto entry = [](const char* name, uint16_t size, const std::vector<uint8_t>& value) {
    std::vector<uint8_t> image(name, name + std::strlen(name));
    TByteWriter w(image);
    w.WriteU8(0xA3);
    w.WriteU16(size);
    image.insert(image.end(), value.begin(), value.end());
    return std::string(image.begin(), image.end());
  };
  for (const auto& [name, value] :
       {std::pair<const char*, float>{"ptTiltingY_SAVE", 4.5f}, {"ptSlideZ_SAVE", -2.25f}, {"ptSlideX_SAVE", 0.0f}}) {
    std::vector<uint8_t> extended(10);
    EncodeExtended80(static_cast<long double>(value), extended.data());
    EXPECT_NE(data.find(entry(name, 10, extended)), std::string::npos) << name;
  }
  EXPECT_NE(data.find(entry("refOuterModel_SAVEREF", 4, {0, 0, 0, 0})), std::string::npos);
  {
    auto back = Read(file);
    auto* f = editfix::FirstFormOf<TOShapeBoolFeatureForm>(*back);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ComboBoxType->currentIndex(), 4);
    EXPECT_NEAR(f->EditStickerDepth->GetValue(), 0.25, 1e-6);
    EXPECT_NEAR(f->EditStickerOffsetY->GetValue(), -1.5, 1e-6);
    EXPECT_EQ(f->RadioGroupPlacement->GetItemIndex(), 2);
    EXPECT_TRUE(f->ChBoxFilledTip->isChecked());
    EXPECT_FLOAT_EQ(f->ptTiltingY_SAVE, 4.5f);
    EXPECT_FLOAT_EQ(f->ptSlideZ_SAVE, -2.25f);
    ASSERT_EQ(f->Selection().Count, 1);
    // Written again byte for byte.
    const std::vector<uint8_t> again = BuildTreeFile(*back, GlobalMordanaProperty());
    const size_t againAt = editfix::RecordAt(again, 3, 19);
    ASSERT_GT(againAt, 0u);
    EXPECT_TRUE(std::equal(file.begin() + long(at), file.begin() + long(at + length), again.begin() + long(againAt)));
  }
  {
    // Version 1: the 60-byte block, the selection 480 bytes into the data.
    std::vector<uint8_t> data1;
    TByteWriter w(data1);
    w.WriteU8(1);  // KeyFeature
    w.WriteU8(0);  // ShowGauge
    w.WriteU8(0);
    w.WriteU8(0);
    w.WriteI32(0);
    const float values[13] = {1.9f, 3.4f, 3.1f, 2.5f, 0.35f, 1.3f, 0.25f, 0.04f, 0.06f, 0.07f, 0.2f, -0.4f, 0.45f};
    for (const float v : values) w.WriteF32(v);
    ASSERT_EQ(data1.size(), 60u);
    data1.resize(480, 0);
    data1.insert(data1.end(), selection.begin(), selection.end());
    auto back = Read(WithRecord(file, at, length, 1, data1));
    auto* f = editfix::FirstFormOf<TOShapeBoolFeatureForm>(*back);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ComboBoxType->currentIndex(), 0);
    EXPECT_TRUE(f->GetKeyFeature());
    EXPECT_FALSE(f->GetShowGauge());
    TPBNumEdit* edits[13] = {f->EditExitInnerDiameter,  f->EditExitOuterDiameter,    f->EditExitTrapDiameter,
                             f->EditExitHeight,         f->EditExitTrapDepth,        f->EditExitInnerHeightFactor,
                             f->EditExitFilletRadius,   f->EditExitInnerAccuracy,    f->EditExitOuterAccuracy,
                             f->EditExitTrapAccuracy,   f->EditExitInnerStartOffset, f->EditExitOuterStartOffset,
                             f->EditExitTrapStartOffset};
    for (int i = 0; i < 13; ++i) EXPECT_NEAR(edits[i]->GetValue(), values[i], 1e-6) << i;
    EXPECT_EQ(f->Selection().Count, 1);
  }
  {
    // Version 2: the legacy component stream (names and bare values).
    std::string legacy = std::string("START_COMPONENTS\xA3") + std::string("ComboBoxType\xA3\x01\x00\x00\x00", 17) +
                         std::string("EditStickerDepth\xA3\x00\x00\x40\x3F", 21) +
                         std::string("ChBoxFilledTip\xA3\x01", 16) + "END_COMPONENTS\xA3";
    std::vector<uint8_t> data2(legacy.begin(), legacy.end());
    data2.insert(data2.end(), selection.begin(), selection.end());
    auto back = Read(WithRecord(file, at, length, 2, data2));
    auto* f = editfix::FirstFormOf<TOShapeBoolFeatureForm>(*back);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ComboBoxType->currentIndex(), 1);
    EXPECT_NEAR(f->EditStickerDepth->GetValue(), 0.75, 1e-6);
    EXPECT_TRUE(f->ChBoxFilledTip->isChecked());
    EXPECT_EQ(f->Selection().Count, 1);
  }
}

// Model subtract: a component and its cavity behind their transform items;
// the control point on the top wall, the tilting point dragged sideways
// and the slide point along the axis; the transforms follow the placement
// rule and the box after the cavity transform is cut out of the wall;
// "Fixed Angle" takes the cut transform's Y axis and the cut trims the box.
TEST_F(ShapeBoolFormTest, ModelSubtractPlacesTheTransformsAndCutsTheCavity) {
  RegisterTransformForm();
  // Built in the frame the placement gives them (Y into the shell).
  const auto partFile = [&](const char* name, float depth) {
    TSysModel part;
    oshapeboolfix::AddGridBox(part, {-1, -0.5f, -1.1f}, {1, depth, 1}, 0.4f);
    part.SaveToSTLFile(dir.File(name), nullptr);
    return OpenFile(dir.File(name));
  };
  TFeatureTreeItem* componentNode = partFile("component.stl", 0.5f);
  TFeatureTreeItem* cavityNode = partFile("cavity.stl", 1.5f);
  TFeatureTreeItem* planeNode = partFile("plane.stl", 0.5f);
  ASSERT_TRUE(componentNode && cavityNode && planeNode);
  auto* reference = Insert<TOTransformFeatureForm>(afOTransform, componentNode);
  auto* cavity = Insert<TOTransformFeatureForm>(afOTransform, cavityNode);
  auto* cut = Insert<TOTransformFeatureForm>(afOTransform, planeNode);
  ASSERT_TRUE(reference && cavity && cut);
  for (auto* t : {reference, cavity, cut}) t->Rebuild();
  form->ComboBoxType->setCurrentIndex(5);
  for (auto* t : {reference, cavity}) form->AddFeatureLink(t->GetTreeItem());
  EXPECT_EQ(form->ReferenceTransformItem(), reference->GetTreeItem());
  EXPECT_EQ(form->CavityTransformItem(), cavity->GetTreeItem());
  EXPECT_EQ(form->ListBoxModelSubtract->count(), 2);
  const double before = OutputVolume();
  form->Rebuild();
  EXPECT_NEAR(OutputVolume(), before, 1e-9) << "no control point";

  const auto expectPlaced = [&](const TVector3f& q, const TVector3f& direction, const char* what) {
    const TMatrix4x4f want = OShapeBoolPlacementMatrix(q, direction);
    for (auto* t : {reference, cavity})
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(t->CurrentMatrix()[r][c], want[r][c], 1e-4f) << what << r << c;
  };
  TVolumeControlPlacement& vc = form->VolumeControl();
  const TVector3f d = {0.35f, 0.25f, 4};
  const auto expectOnAxis = [&](const char* what) {
    EXPECT_NEAR(VectorLength3f(VectorSub3f(vc.T, vc.D)), 4, 1e-4f) << what;
    EXPECT_NEAR(VectorLength3f(VectorCross3f(VectorSub3f(vc.S, vc.D), vc.Axis())), 0, 1e-4f) << what;
  };
  // The first pick: the axis along the surface normal; d = 2 puts the
  // component at D. The cavity takes 2.1 x 2 x 1 of the wall.
  ASSERT_TRUE(form->PressRay({d.X, d.Y, 10}, {0, 0, -1}));
  ASSERT_TRUE(form->ReleaseDrag());
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_NEAR(VectorLength3f(VectorSub3f(vc.D, d)), 0, 1e-5f);
  EXPECT_NEAR(VectorLength3f(VectorSub3f(vc.S, {d.X, d.Y, 6})), 0, 1e-5f);
  EXPECT_NEAR(VectorLength3f(VectorSub3f(vc.T, {d.X, d.Y, 8})), 0, 1e-5f);
  EXPECT_FLOAT_EQ(form->ptTiltingZ_SAVE, 8) << "the saved fields follow";
  expectPlaced(d, {0, 0, -1}, "first pick");
  EXPECT_NEAR(OutputVolume(), before - 4.2, 4.2 * 0.01);
  solidfix::ExpectClosedSolid(*form->GetOutputModel(), 1, "cavity in the wall");

  // The tilting point: grabbed by a ray 0.2 off it (not by one 0.4 off),
  // dragged to (3, 0, 4) from D; the slide point follows at d = 2.
  EXPECT_FALSE(form->PressRay({-20, d.Y + 0.4f, 8}, {1, 0, 0}));
  ASSERT_TRUE(form->PressRay({-20, d.Y + 0.2f, 8}, {1, 0, 0}));
  EXPECT_EQ(vc.Grab, TVolumeControlPlacement::vgTilting);
  EXPECT_TRUE(form->DragRay({d.X + 3, d.Y, 20}, {0, 0, -1}));
  expectOnAxis("tilted");
  expectPlaced(d, {0, 0, -1}, "while tilting: D + (S - M) along the old axis");
  ASSERT_TRUE(form->ReleaseDrag());
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const TVector3f a = {0.6f, 0, 0.8f};
  EXPECT_NEAR(VectorLength3f(VectorSub3f(vc.Axis(), a)), 0, 1e-5f);
  expectPlaced(d, VectorNegate3f(a), "tilted");
  EXPECT_LT(OutputVolume(), before - 1);
  // What CGAL's corefinement takes off the shell with the placed cavity.
  if (std::filesystem::exists(testsupport::ToolPath("cgal_boolean"))) {
    TSysModel* placedCavity = ModelAfterItem(&doc, cavity->GetTreeItem());
    ASSERT_NE(placedCavity, nullptr);
    const holefix::TCgalVolumes cgal = holefix::CgalVolumes(*form->GetInputModel(), *placedCavity);
    ASSERT_FALSE(std::isnan(cgal.Difference)) << "cgal_boolean gave no answer";
    EXPECT_NEAR(OutputVolume(), cgal.Difference, 0.01 * (before - cgal.Difference));
  }

  // The slide point, grabbed across the axis and taken to d = 3.
  const TVector3f s = vc.S;
  ASSERT_TRUE(form->PressRay(VectorSub3f(s, {0, 20, 0}), {0, 1, 0}));
  EXPECT_EQ(vc.Grab, TVolumeControlPlacement::vgSlide);
  EXPECT_TRUE(form->DragRay(VectorSub3f(VectorAdd3f(d, VectorScale3f(a, 3)), {0, 20, 0}), {0, 1, 0}));
  expectOnAxis("slid");
  EXPECT_NEAR(vc.Distance, 3, 1e-4f);
  ASSERT_TRUE(form->ReleaseDrag());
  expectPlaced(VectorAdd3f(d, a), VectorNegate3f(a), "slid: Q = D + a (d - 2)");

  // "Fixed Angle" with a cut transform (identity: its Y axis is y); the
  // cut at y = -0.01 trims the cavity to 2 x 1.76 x 1 of the wall.
  form->AddFeatureLink(cut->GetTreeItem());
  EXPECT_EQ(form->CutTransformItem(), cut->GetTreeItem());
  form->AddFeatureLink(cut->GetTreeItem());
  EXPECT_EQ(form->ListBoxModelSubtract->count(), 3) << "a fourth is ignored";
  form->show();
  editfix::SaveShot(*form, "shape-bool-model-subtract.png");
  form->hide();
  form->ChBoxVolumeControlFixedAngle->click();
  EXPECT_NEAR(VectorLength3f(VectorSub3f(vc.T, VectorAdd3f(d, {0, 4, 0}))), 0, 1e-4f);
  expectOnAxis("fixed");
  EXPECT_FALSE(form->PressRay({-20, vc.T.Y, vc.T.Z}, {1, 0, 0})) << "a fixed axis has no tilting point";
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_NEAR(OutputVolume(), before - 3.52, 3.52 * 0.01);
  solidfix::ExpectClosedSolid(*form->GetOutputModel(), 1, "trimmed cavity");

  // Saved and read: the two saved links and the points; the cut is not saved.
  {
    size_t at = 0;
    uint32_t length = 0;
    const std::vector<uint8_t> file = Saved(at, length);
    auto back = Read(file);
    auto* f = editfix::FirstFormOf<TOShapeBoolFeatureForm>(*back);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ComboBoxType->currentIndex(), 5);
    ASSERT_NE(f->ReferenceTransformItem(), nullptr);
    EXPECT_EQ(f->ReferenceTransformItem()->GetText(), reference->GetTreeItem()->GetText());
    ASSERT_NE(f->CavityTransformItem(), nullptr);
    EXPECT_EQ(f->CavityTransformItem()->GetText(), cavity->GetTreeItem()->GetText());
    EXPECT_EQ(f->CutTransformItem(), nullptr);
    EXPECT_FLOAT_EQ(f->ptTiltingY_SAVE, vc.T.Y);
    EXPECT_FLOAT_EQ(f->ptSlideZ_SAVE, vc.S.Z);
    ASSERT_EQ(f->Selection().Count, 1);
  }

  // "Clear" drops the point and resets T, S and d; "C&lear All" the links.
  form->BtnOstravaVolumeControClear->click();
  EXPECT_EQ(form->Selection().Count, 0);
  EXPECT_FALSE(vc.IsSet());
  EXPECT_FLOAT_EQ(vc.Distance, 2);
  EXPECT_NEAR(OutputVolume(), before, 1e-9);
  form->BtnClear->click();
  EXPECT_EQ(form->ReferenceTransformItem(), nullptr);
  EXPECT_EQ(form->CutTransformItem(), nullptr);
  EXPECT_EQ(form->ListBoxModelSubtract->count(), 0);
}

// Version 3 of every type: a value of the type's own group and a control
// point written, read back into the controls and written again byte for
// byte; the record ends with the selection stream. One fresh form a type:
// the stream lists the controls in the order of the form's children, which
// the type pages shown before change.
class ShapeBoolRecordOfType : public ShapeBoolFormTest, public testing::WithParamInterface<int32_t> {};

TEST_P(ShapeBoolRecordOfType, VersionThreeRoundTrips) {
  struct TCase {
    int32_t Type;
    TPBNumEdit* TOShapeBoolFeatureForm::*Edit;
    double Value;
  };
  const TCase cases[] = {{0, &TOShapeBoolFeatureForm::EditExitOuterStartOffset, -0.45},
                         {1, &TOShapeBoolFeatureForm::EditExitInnerAccuracy, 0.03},
                         {2, &TOShapeBoolFeatureForm::EditExitTrapDepth, 0.35},
                         {3, &TOShapeBoolFeatureForm::EditExitTrapStartOffset, 0.55},
                         {4, &TOShapeBoolFeatureForm::EditStickerWidth, 6.5},
                         {5, &TOShapeBoolFeatureForm::EditStickerOffsetX, 1.25}};
  const TCase& c = cases[GetParam()];
  form->ComboBoxType->setCurrentIndex(c.Type);
  (form->*c.Edit)->SetValue(c.Value);
  if (c.Type == 1) form->RadioBtnNegativeStamp->setChecked(true);
  form->ptSlideX_SAVE = static_cast<float>(c.Type) + 0.5f;
  form->SetControlPointRay({1, static_cast<float>(c.Type) * 0.1f, 10}, {0, 0, -1});
  size_t at = 0;
  uint32_t length = 0;
  const std::vector<uint8_t> file = Saved(at, length);
  ASSERT_GT(at, 0u);
  uint16_t version = 0;
  std::memcpy(&version, &file[at + 10], 2);
  EXPECT_EQ(version, 3);
  const std::vector<uint8_t> selection = SelectionBytes();
  ASSERT_GT(length, kTreeFileDataOffset + selection.size());
  EXPECT_TRUE(std::equal(selection.begin(), selection.end(), file.begin() + long(at + length - selection.size())));
  auto back = Read(file);
  auto* f = editfix::FirstFormOf<TOShapeBoolFeatureForm>(*back);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ComboBoxType->currentIndex(), c.Type);
  EXPECT_NEAR((f->*c.Edit)->GetValue(), c.Value, 1e-6);
  EXPECT_EQ(f->RadioBtnNegativeStamp->isChecked(), c.Type == 1);
  EXPECT_FLOAT_EQ(f->ptSlideX_SAVE, form->ptSlideX_SAVE);
  ASSERT_NE(f->Operation().ControlPoint(), nullptr);
  EXPECT_FLOAT_EQ(f->Operation().ControlPoint()->Point.Y, static_cast<float>(c.Type) * 0.1f);
  const std::vector<uint8_t> again = BuildTreeFile(*back, GlobalMordanaProperty());
  const size_t againAt = editfix::RecordAt(again, 3, 19);
  ASSERT_GT(againAt, 0u);
  EXPECT_TRUE(std::equal(file.begin() + long(at), file.begin() + long(at + length), again.begin() + long(againAt)));
}

INSTANTIATE_TEST_SUITE_P(Types, ShapeBoolRecordOfType, testing::Range(0, 6));

// The hearing-shell edition's two volume-control steps: the shown one
// passes its control point (stored), tilting and slide points to the other
// and rebuilds it.
TEST_F(ShapeBoolFormTest, TheShownVolumeControlStepHandsItsPlacementToTheOther) {
  RegisterTransformForm();
  TSysModel part;
  oshapeboolfix::AddGridBox(part, {-1, -0.5f, -1.1f}, {1, 1.5f, 1}, 0.4f);
  part.SaveToSTLFile(dir.File("part.stl"), nullptr);
  TFeatureTreeItem* partNode = OpenFile(dir.File("part.stl"));
  auto* reference = Insert<TOTransformFeatureForm>(afOTransform, partNode);
  auto* other = Insert<TOShapeBoolFeatureForm>(afOShapeBool, model);
  ASSERT_TRUE(reference && other);
  reference->Rebuild();
  for (auto* f : {form, other}) {
    f->ComboBoxType->setCurrentIndex(5);
    f->AddFeatureLink(reference->GetTreeItem());
  }
  auto standIn = std::make_unique<THearingShellSkinStandIn>();
  standIn->Items[TOShapeBoolFeatureForm::kVolumeControlNode] = form->GetTreeItem();
  standIn->Items[TOShapeBoolFeatureForm::kVolumeControlShellNode] = other->GetTreeItem();
  doc.SetSkin(std::move(standIn));
  GlobalMordanaProperty().Edition = 1;
  form->show();
  EXPECT_TRUE(form->PanelEKSkinVolumeControl->isVisible());
  ASSERT_TRUE(form->PressRay({0.35f, 0.25f, 10}, {0, 0, -1}));
  ASSERT_TRUE(form->ReleaseDrag());
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_EQ(other->Selection().Count, 1);
  EXPECT_FLOAT_EQ(other->Operation().ControlPoint()->Point.X, 0.35f);
  EXPECT_FLOAT_EQ(other->ptTiltingZ_SAVE, 8);
  EXPECT_FLOAT_EQ(other->ptSlideZ_SAVE, 6);
  EXPECT_FLOAT_EQ(other->VolumeControl().Distance, 2);
  form->hide();
}

// The document's theme goes onto the form at its first show only; in the
// hearing-shell edition the "Finalize" panel's advanced button is enabled
// when the form paints, and only while the main window's super-user button
// is down (outside that edition the paint leaves it alone).
TEST_F(ShapeBoolFormTest, ThemeOnTheFirstShowAndTheStickerAdvancedButtonFollowsTheSuperUserButton) {
  struct TRecordingShell : IDocumentShell {
    bool SuperUserDown() const override { return Super; }
    void ApplyTheme(TObject* control) override { Themed.push_back(control); }
    bool Super = false;
    std::vector<TObject*> Themed;
  } shell;
  doc.Shell = &shell;
  auto* fresh = Insert<TOShapeBoolFeatureForm>(afOShapeBool, form->GetTreeItem());
  ASSERT_NE(fresh, nullptr);
  for (int i = 0; i < 2; ++i) {
    fresh->show();
    fresh->hide();
  }
  EXPECT_EQ(std::count(shell.Themed.begin(), shell.Themed.end(), fresh->AsObject()), 1);

  GlobalMordanaProperty().Edition = 1;
  for (const bool super : {false, true, false}) {
    shell.Super = super;
    fresh->FormPaint();
    EXPECT_EQ(fresh->ButtonStickerAdvanced->isEnabled(), super) << super;
  }
  shell.Super = true;
  fresh->show();
  (void)fresh->grab();
  EXPECT_TRUE(fresh->ButtonStickerAdvanced->isEnabled()) << "a paint of the form applies the rule";
  fresh->hide();
  GlobalMordanaProperty().Edition = 0;
  fresh->ButtonStickerAdvanced->setEnabled(false);
  fresh->FormPaint();
  EXPECT_FALSE(fresh->ButtonStickerAdvanced->isEnabled());
  doc.Shell = nullptr;
}
