// The Vent form in a document: a channel drilled into a cup behind the
// cup's node with the cup's outer solid dropped on the form as reference,
// the tree saved and read back with the same markers and the same output;
// the record of version 6 against a block filled by hand, the five older
// layouts read into the right controls; the form's registration and its
// picture.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QSlider>
#include <cstring>
#include <functional>
#include <vector>

#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "hearing/HearingShellSkinStandIn.h"
#include "hearing/shell/OVentFixtures.h"
#include "hearing/shell/qt/AdvancedVentFormUnit.h"
#include "hearing/shell/qt/OVentFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Streams.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

using OVentFormForm = TOVentFeatureForm;

// Writes the float's bits lowest byte first, whatever the host's byte order: 4.0f, bits
// 0x40800000, becomes 00 00 80 40. The vector is not grown, so at + 4 must not pass its end.
void OVentFormPutSingle(std::vector<uint8_t>& b, size_t at, float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, 4);
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(bits >> (8 * i));
}
// The cast to unsigned comes before the shift, so a negative value goes out as its two's
// complement bytes; 1 becomes 01 00 00 00.
void OVentFormPutInt(std::vector<uint8_t>& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}

// Fixture for the vent tests: two models are written as STL files and opened as nodes, and the
// form is inserted at the cup's node, so the cup is its input. The models kept in memory serve as
// the yardstick for facet counts and Euler characteristics, while the form works on what was read
// from the files.
class OVentForm : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterVentForm();
    TDocumentFormTest::SetUp();
    cup = oventfix::Cup();
    reference = oventfix::CupReference();
    cup->SaveToSTLFile(dir.File("cup.stl"), nullptr);
    reference->SaveToSTLFile(dir.File("reference.stl"), nullptr);
    // Opened as a node but not linked: each test links the reference itself, which lets the cases
    // without a reference start from this same fixture.
    referenceNode = OpenFile(dir.File("reference.stl"));
    cupNode = OpenFile(dir.File("cup.stl"));
    form = Insert<OVentFormForm>(afOVent, cupNode);
  }
  // The cup's settings: a 0.8 mm channel inside the 1.5 mm wall.
  static void CupSettings(OVentFormForm& f) {
    // The numbers leave solid wall on both sides of the channel: with its axis 0.75 deep and its
    // radius 0.4, it spans depths 0.35 to 1.15 of the 1.5 wall, so 0.35 remains outside and
    // inside.
    f.EditVentInnerDiameter->SetValue(0.8);
    f.EditVentOuterDiameter->SetValue(2.0);
    f.EditVentInnerOffsetFromSurface->SetValue(-0.75);
    f.EditVentOuterOffsetFromSurface->SetValue(-0.75);
    // The end fillet is on by default and the start fillet off, as the version 1 case of the
    // record test shows, so this one box is enough to get a channel without fillets.
    f.ChBoxFilletEnd->setChecked(false);
  }
  std::unique_ptr<TSysModel> cup, reference;
  TFeatureTreeItem* referenceNode = nullptr;
  TFeatureTreeItem* cupNode = nullptr;
  OVentFormForm* form = nullptr;
};

}  // namespace

// Goes through one document in order: refusals without a reference, links, clicks, rebuild, save,
// read back. Later steps rest on earlier ones; the counts taken after the first drilling are what
// the repeated rebuilds and the reloaded form must reach.
TEST_F(OVentForm, DrillsTheCupAndReadsBackTheSameMarkersAndOutput) {
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Vent"));
  EXPECT_EQ(GetFeatureCaption(afOVent), "Vent");
  EXPECT_TRUE(IsFeatureClassRegistered(FeatureClassName(afOVent))) << "offered by the Insert menu";
  EXPECT_EQ(form->ComboBoxType->currentIndex(), 1);
  CupSettings(*form);
  // Nothing linked: the rebuild leaves the input.
  form->Rebuild();
  // A form with nothing linked counts as a successful rebuild, not a failure; the output then has
  // the input's facet count.
  ASSERT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, cup->Facets.Count);
  // A click without a reference model is refused with a message.
  EXPECT_FALSE(form->ClickAt({20, 0, 10}, {-1, 0, 0}, false));
  EXPECT_EQ(messages.LastText(), "You must specify a reference model first!");

  form->AddFeatureLink(referenceNode);
  EXPECT_EQ(form->ReferenceModelItem(), referenceNode);
  // A third model is ignored.
  form->AddFeatureLink(cupNode);
  // The links fill by order: the first model became the reference and the cup the outer shell.
  // With both slots taken, this one must leave the outer shell as it is.
  form->AddFeatureLink(referenceNode);
  EXPECT_EQ(form->OuterShellItem(), cupNode);
  form->BtnClearRefModelsClick();
  EXPECT_EQ(form->ReferenceModelItem(), nullptr);
  // After the clear the next model linked is the reference again, which the clicks below need.
  form->AddFeatureLink(referenceNode);

  // The path: four clicks on the outer wall, then a double click finishes
  // it (one marker alone cannot).
  ASSERT_TRUE(form->ClickAt({20, 0, 6}, {-1, 0, 0}, false));
  EXPECT_FALSE(form->ClickAt({20, 0, 6}, {-1, 0, 0}, true)) << "one marker";
  // With the marker at 6 these make four. The double clicks, the refused one above and the
  // finishing one below, add no marker of their own, which the count of 4 spline points confirms.
  for (float z : {10.0f, 14.0f, 18.0f}) ASSERT_TRUE(form->ClickAt({20, 0, z}, {-1, 0, 0}, false));
  EXPECT_FALSE(form->ClickAt({20, 30, 10}, {0, -1, 0}, false)) << "a miss leaves no marker";
  ASSERT_TRUE(form->ClickAt({20, 0, 18}, {-1, 0, 0}, true));
  EXPECT_TRUE(form->Operation().SplineReady());
  EXPECT_EQ(form->Operation().VentSpline().PointCount, 4);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  TSysModel* output = form->GetOutputModel();
  // The Euler characteristic of a closed surface is 2 - 2 x handles. A channel open at both ends
  // adds one handle and lowers it by 2, for example from 2 to 0; a blind hole would leave it
  // unchanged.
  EXPECT_EQ(oventfix::EulerCharacteristic(*output), oventfix::EulerCharacteristic(*cup) - 2);
  const int32_t facets = output->Facets.Count, vertices = output->Vertices.Count;
  // A rebuild of the same path gives the same channel.
  form->Rebuild();
  // Each rebuild has to start from the form's input. Drilling the last output again would change
  // the counts compared below.
  form->Rebuild();
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, facets);
  EXPECT_EQ(form->GetOutputModel()->Vertices.Count, vertices);

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  // The vent's record is found by its group 3 and kind code 22; an offset of 0 means it was not
  // found.
  const size_t record = editfix::RecordAt(file, 3, 22);
  ASSERT_NE(record, 0u);
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<OVentFormForm>(back);
  ASSERT_NE(again, nullptr);
  // The file holds the reference as a tree index, so the link can be resolved once the items are
  // read; the name is compared because the items of the two trees are different objects.
  ASSERT_NE(again->ReferenceModelItem(), nullptr) << "the reference linked after loading";
  EXPECT_EQ(again->ReferenceModelItem()->GetText(), referenceNode->GetText());
  ASSERT_EQ(again->Operation().MarkerCount(), form->Operation().MarkerCount());
  for (int32_t i = 0; i < again->Operation().MarkerCount(); ++i) {
    // Exact equality on purpose: the marker stream has to give the coordinates back without
    // rounding, or the rebuilt channel could differ from the saved one.
    EXPECT_EQ(again->Operation().Marker(i)->Point.Z, form->Operation().Marker(i)->Point.Z);
    EXPECT_EQ(again->Operation().Marker(i)->Direction.X, form->Operation().Marker(i)->Direction.X);
  }
  // 0.8 has no exact binary form, so after the trip through a single the double in the control is
  // about 0.80000001 and a comparison of doubles would fail.
  EXPECT_FLOAT_EQ(float(again->EditVentInnerDiameter->GetValue()), 0.8f) << "stored as a single";
  // Reading brings back settings and markers; the output compared here comes from a rebuild of the
  // reloaded form.
  back.RebuildItem(again->GetTreeItem());
  ASSERT_TRUE(again->GetRebuildSucceeded());
  EXPECT_EQ(again->GetOutputModel()->Facets.Count, facets);
  EXPECT_EQ(again->GetOutputModel()->Vertices.Count, vertices);
}

// The version 6 block against one filled by hand, then the layouts of
// versions 1 to 5 read into the controls.
TEST_F(OVentForm, RecordVersionsByteForByte) {
  // The numbers set here are sums of powers of two, such as 3.25 = 2 + 1 + 1/4, so singles hold
  // them exactly. They also differ from one another, so two swapped fields cannot pass the byte
  // comparison.
  form->AddFeatureLink(referenceNode);
  form->EditVentOuterDiameter->SetValue(3.25);
  form->EditVentInnerDiameter->SetValue(1.5);
  form->EditVentOuterOffsetFromSurface->SetValue(-1.25);
  form->EditVentInnerOffsetFromSurface->SetValue(-1.75);
  form->EditVentPrecision->SetValue(0.125);
  form->EditSplinePointDistance->SetValue(2.5);
  form->RadioContourShapeVent->setChecked(true);
  form->EditSplineDragParameter->SetValue(0.75);
  form->ChBoxAddExtraControlPoints->setChecked(true);
  form->EditLengthBetweenControlPoints->SetValue(4.5);
  form->EditHalfVentFixedLength->SetValue(7.5);
  form->ChBoxFilletStart->setChecked(true);
  form->ChBoxFilletEnd->setChecked(false);
  form->EditVentFilletRadius->SetValue(0.5);
  form->ComboBoxContour->setCurrentIndex(1);
  form->CheckBoxContourRotate->setChecked(true);
  form->AddMarker({20, 0, 6}, {-1, 0, 0});
  form->AddMarker({20, 0, 12}, {-1, 0, 0});

  std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t record = editfix::RecordAt(file, 3, 22);
  ASSERT_NE(record, 0u);
  uint32_t length = 0;
  uint16_t version = 0;
  // Inside the record the length is a 32-bit value at +2 and the version a 16-bit one at +10; the
  // form's data starts at kTreeFileDataOffset. The offsets in the rest of this test count from
  // that start, h.
  std::memcpy(&length, &file[record + 2], 4);
  std::memcpy(&version, &file[record + 10], 2);
  EXPECT_EQ(version, 6);
  const size_t h = record + size_t(kTreeFileDataOffset);
  // The index depends on the tree, so it is read from the file, checked to be positive and reused:
  // in the expected block and in the older layouts, where it must lead to the same node.
  int32_t firstReference = 0;
  std::memcpy(&firstReference, &file[h + 28], 4);
  EXPECT_GT(firstReference, 0);

  // Bytes not set below are expected to be zero in the file as well. That covers the gaps between
  // fields, so the writer must not leave stray memory in them.
  std::vector<uint8_t> block(480, 0);
  // This test does not set these two boxes, so their bytes follow whatever state the form has.
  block[0] = form->ChBoxKeyFeature->isChecked() ? 1 : 0;
  block[1] = form->ChBoxShowGauge->isChecked() ? 1 : 0;
  OVentFormPutSingle(block, 4, 3.25f);
  OVentFormPutSingle(block, 8, 1.5f);
  OVentFormPutSingle(block, 12, -1.25f);
  OVentFormPutSingle(block, 16, -1.75f);
  OVentFormPutSingle(block, 20, 0.125f);
  OVentFormPutSingle(block, 24, 2.5f);
  OVentFormPutInt(block, 28, firstReference);
  // The radio buttons take one byte each from 40 on, and the contour shape is the fourth: 40 + 3 =
  // 43. Bytes 40 to 42 stay zero.
  block[43] = 1;
  OVentFormPutSingle(block, 44, 0.75f);
  block[48] = 1;
  OVentFormPutSingle(block, 52, 4.5f);
  OVentFormPutSingle(block, 56, 7.5f);
  // Start fillet at 62, end fillet at 63. The end box is unchecked, so its byte stays zero.
  block[62] = 1;
  OVentFormPutSingle(block, 64, 0.5f);
  OVentFormPutInt(block, 68, 1);
  block[72] = 1;
  EXPECT_TRUE(std::equal(block.begin(), block.end(), file.begin() + long(h)));
  // The markers follow at H+480, the length takes them in.
  std::vector<uint8_t> markers;
  {
    TMemoryStream stream;
    form->Operation().Markers().SaveToStream(stream);
    markers = stream.TakeBytes();
  }
  // The stored length counts from the record's start: header, the 480 bytes and the marker stream.
  // A change in the size of any of them has to show in it.
  EXPECT_EQ(length, size_t(kTreeFileDataOffset) + 480 + markers.size());
  EXPECT_TRUE(std::equal(markers.begin(), markers.end(), file.begin() + long(h + 480)));

  // Older layouts, each with its own values, over the same record.
  struct TLayout {
    // Copied as two bytes over the version at +10 of the record, so its type must stay 16 bits
    // wide.
    uint16_t Version;
    int Radio;  // the checked radio button's index, -1: none stored
    // Offsets from h. A FilletAt or ContourAt of 0 means that the version has no such field; the
    // five before them are used when Radio is not negative.
    size_t RadioAt, DragAt, ExtraAt, LengthAt, HalfAt, FilletAt, ContourAt;
  };
  // Version 2 starts its radio bytes at 32, right after the reference index at 28; versions 3 to 5
  // start them at 36, and the fields behind move by 4 too. Version 5 with button 3, for example,
  // sets byte 36 + 3 = 39. In version 6 the same fields lie another 4 further on.
  const TLayout layouts[] = {{1, -1, 0, 0, 0, 0, 0, 0, 0},
                             {2, 2, 32, 36, 40, 44, 48, 0, 0},
                             {3, 1, 36, 40, 44, 48, 52, 0, 0},
                             {4, 2, 36, 40, 44, 48, 52, 58, 0},
                             {5, 3, 36, 40, 44, 48, 52, 58, 64}};
  for (const TLayout& l : layouts) {
    SCOPED_TRACE(l.Version);
    std::vector<uint8_t> old = file;
    // The version 6 values are wiped first, so that one left at an old offset cannot pass for a
    // value read correctly. The markers behind the 480 bytes stay, as does the record's length, so
    // the two markers must come back in all five versions.
    std::fill(old.begin() + long(h), old.begin() + long(h + 480), uint8_t(0));
    std::memcpy(&old[record + 10], &l.Version, 2);
    OVentFormPutSingle(old, h + 4, 4.0f);
    OVentFormPutSingle(old, h + 8, 1.25f);
    OVentFormPutSingle(old, h + 12, -1.0f);
    OVentFormPutSingle(old, h + 16, -2.0f);
    OVentFormPutSingle(old, h + 20, 0.25f);
    OVentFormPutSingle(old, h + 24, 3.0f);
    OVentFormPutInt(old, h + 28, firstReference);
    if (l.Radio >= 0) {
      old[h + l.RadioAt + size_t(l.Radio)] = 1;
      OVentFormPutSingle(old, h + l.DragAt, 0.25f);
      old[h + l.ExtraAt] = 1;
      OVentFormPutSingle(old, h + l.LengthAt, 6.0f);
      OVentFormPutSingle(old, h + l.HalfAt, 9.0f);
    }
    if (l.FilletAt) {
      old[h + l.FilletAt] = 1;
      // Start and end are single bytes and the radius follows them directly: 58, 59 and 60 in
      // versions 4 and 5.
      old[h + l.FilletAt + 1] = 0;
      OVentFormPutSingle(old, h + l.FilletAt + 2, 0.75f);
    }
    if (l.ContourAt) {
      // A 32-bit index and then one byte for the rotation: 64 and 68 in version 5.
      OVentFormPutInt(old, h + l.ContourAt, 1);
      old[h + l.ContourAt + 4] = 1;
    }
    TAssyForm back;
    // A new tree for each layout, so no control can carry a value over from the version before.
    back.InitFeatureTree();
    ASSERT_TRUE(ReadTreeFileBytes(back, old, GlobalMordanaProperty(), "test").Complete);
    auto* f = editfix::FirstFormOf<OVentFormForm>(back);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->EditVentOuterDiameter->GetValue(), 4.0);
    EXPECT_EQ(f->EditVentInnerDiameter->GetValue(), 1.25);
    EXPECT_EQ(f->EditVentOuterOffsetFromSurface->GetValue(), -1.0);
    EXPECT_EQ(f->EditVentInnerOffsetFromSurface->GetValue(), -2.0);
    EXPECT_EQ(f->EditVentPrecision->GetValue(), 0.25);
    EXPECT_EQ(f->EditSplinePointDistance->GetValue(), 3.0);
    EXPECT_EQ(f->ReferenceModelItem() ? f->ReferenceModelItem()->GetText() : "", referenceNode->GetText());
    EXPECT_EQ(f->Operation().MarkerCount(), 2);
    // The array's order is the order of the bytes in the record: index i here is byte RadioAt + i
    // there. Reordering either one alone breaks older files.
    QRadioButton* radios[] = {f->RadioInnerVent, f->RadioHalfInnerVent, f->RadioOuterVent, f->RadioContourShapeVent};
    // Version 1 stores no button, and the first one is then the checked one.
    const int checked = l.Radio >= 0 ? l.Radio : 0;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(radios[i]->isChecked(), i == checked) << i;
    // The second value of each pair is the control's default, which has to survive the reading of
    // a version without the field.
    EXPECT_EQ(f->EditSplineDragParameter->GetValue(), l.Radio >= 0 ? 0.25 : 0.5);
    EXPECT_EQ(f->ChBoxAddExtraControlPoints->isChecked(), l.Radio >= 0);
    EXPECT_EQ(f->EditLengthBetweenControlPoints->GetValue(), l.Radio >= 0 ? 6.0 : 5.0);
    EXPECT_EQ(f->EditHalfVentFixedLength->GetValue(), l.Radio >= 0 ? 9.0 : 8.0);
    // Version 1 leaves fillets and contour at their defaults.
    EXPECT_EQ(f->ChBoxFilletStart->isChecked(), l.FilletAt != 0);
    // The end box is on by default, so a stored 0 must turn it off in versions 4 and 5, while
    // versions 1 to 3, which store no fillets, must leave it on.
    EXPECT_EQ(f->ChBoxFilletEnd->isChecked(), l.FilletAt == 0);
    EXPECT_EQ(f->EditVentFilletRadius->GetValue(), l.FilletAt ? 0.75 : 0.4);
    EXPECT_EQ(f->ComboBoxContour->currentIndex(), l.ContourAt ? 1 : 0);
    EXPECT_EQ(f->CheckBoxContourRotate->isChecked(), l.ContourAt != 0);
  }
}

// The edition panels' controls write through to the main ones, even on a form that is not shown.
// The second half opens the form in the plain edition and follows the tabs.
TEST_F(OVentForm, EditionMirrorsAndPicture) {
  form->ChBoxEKFilletStart->setChecked(false);
  EXPECT_FALSE(form->ChBoxFilletStart->isChecked());
  form->ChBoxEKFilletEnd->setChecked(false);
  EXPECT_FALSE(form->ChBoxFilletEnd->isChecked());
  // click() acts like the user and also emits clicked, which setChecked does not; the box goes
  // from off to on.
  form->CheckBoxOstravaContourRotate->click();
  EXPECT_TRUE(form->CheckBoxContourRotate->isChecked());
  form->TBEKSkinDragParameter->setValue(8);
  // The bar counts in tenths: position 8 gives 0.8.
  EXPECT_DOUBLE_EQ(form->EditSplineDragParameter->GetValue(), 0.8);
  form->TBEKSkinTransparency->setValue(3);
  EXPECT_EQ(form->TBTransparency->value(), 3);
  // Extra points need a finished path: the box stays unchecked.
  form->ChBoxAddExtraControlPoints->click();
  EXPECT_FALSE(form->ChBoxAddExtraControlPoints->isChecked());
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  EXPECT_FALSE(form->PanelEKSkin->isVisible());
  // An open form takes models only on the "Advanced" tab.
  form->AddFeatureLink(referenceNode);
  // The tab matters while the form is open; the other tests link their models on a closed form
  // without choosing one. Index 2 is the "Advanced" tab.
  EXPECT_EQ(form->ReferenceModelItem(), nullptr);
  form->TC1->setCurrentIndex(2);
  form->AddFeatureLink(referenceNode);
  EXPECT_EQ(form->ReferenceModelItem(), referenceNode);
  for (int tab : {0, 2, 3}) {
    form->TC1->setCurrentIndex(tab);
    EXPECT_EQ(form->PanelAdvanced->isVisible(), tab == 2);
    EXPECT_EQ(form->PanelDebug->isVisible(), tab == 3);
  }
  form->TC1->setCurrentIndex(0);
  editfix::SaveShot(*form, "vent-form.png");
  form->TC1->setCurrentIndex(2);
  editfix::SaveShot(*form, "vent-form-advanced.png");
  form->BtnCancel->click();
}

// In the hearing-shell edition the channel goes to the skin's "Inner Vent"
// node, the edition's fillet boxes are cleared (no fillets there), and a
// rebuild without a vent clears the node again.
TEST_F(OVentForm, HearingShellEditionHandsTheChannelToTheSkin) {
  // The skin's node starts as a copy of the reference, so its facet count is known and a node left
  // untouched by the rebuild is noticed.
  TSysModel small;
  small.Assign(*reference);
  small.SaveToSTLFile(dir.File("inner.stl"), nullptr);
  TFeatureTreeItem* innerVent = OpenFile(dir.File("inner.stl"));
  auto standIn = std::make_unique<THearingShellSkinStandIn>();
  standIn->Items["Inner Vent"] = innerVent;
  doc.SetSkin(std::move(standIn));
  GlobalMordanaProperty().Edition = 1;
  GlobalMordanaProperty().UserLevel = 1;
  CupSettings(*form);
  // Checked so that the rebuild has something to clear; the end box is already off from the cup's
  // settings.
  form->ChBoxFilletStart->setChecked(true);
  form->AddFeatureLink(referenceNode);
  // No double click follows: the rebuild makes the channel from the added markers alone.
  for (float z : {6.0f, 10.0f, 14.0f, 18.0f}) form->AddMarker({20, 0, z}, {-1, 0, 0});
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // This pointer is read again after the second rebuild, so the form has to empty the node's model
  // in place rather than put another one there.
  TSysModel* tube = doc.GetItemModel(innerVent);
  ASSERT_NE(tube, nullptr);
  EXPECT_GT(tube->Facets.Count, 0);
  EXPECT_NE(tube->Facets.Count, reference->Facets.Count) << "the inner tube, not the file";
  EXPECT_FALSE(form->ChBoxEKFilletStart->isChecked());
  EXPECT_FALSE(form->ChBoxFilletStart->isChecked());
  EXPECT_FALSE(form->ChBoxFilletEnd->isChecked());
  EXPECT_EQ(oventfix::EulerCharacteristic(*form->GetOutputModel()), oventfix::EulerCharacteristic(*cup) - 2);
  // An inner diameter of 0 means no vent: the output goes back to the input's facet count and the
  // skin's node is emptied, so no old tube remains.
  form->EditVentInnerDiameter->SetValue(0);
  form->Rebuild();
  EXPECT_EQ(tube->Facets.Count, 0) << "no vent: the node is cleared";
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, cup->Facets.Count);
}

// A linked top transform shows the output cut at its plane in place of the
// output; the preview goes when the form hides.
TEST_F(OVentForm, TopTransformCutsAPreview) {
  // The transform's class is registered here because the fixture registers the vent form alone.
  RegisterTransformForm();
  auto* transform = Insert<TOTransformFeatureForm>(afOTransform, referenceNode);
  ASSERT_NE(transform, nullptr);
  // Built first: the vent waits for the items it links.
  transform->Rebuild();
  // A reference into the transform's operation, so the lines below set the matrix itself, after
  // the rebuild above.
  TMatrix4x4f& m = transform->Operation().CurrentMatrix;
  m = IdentityMatrix4x4f;
  // Its y axis along z, at height 12.
  m[1] = {0, 0, -1, 0};
  // The rows give x' = x, y' = -z, z' = y + 12. The origin goes to (0, 0, 12) and the point (0, 1,
  // 0) to (0, 0, 13), a quarter turn about x.
  m[2] = {0, 1, 0, 12};
  CupSettings(*form);
  form->AddFeatureLink(transform->GetTreeItem());
  // The transform has a slot of its own and does not become the reference. With no reference and
  // no markers the output is the undrilled cup, and the preview is cut from that.
  EXPECT_EQ(form->TopTransformItem(), transform->GetTreeItem());
  EXPECT_EQ(form->ListBoxTopTransform->count(), 1);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_NE(form->TopCutPreview(), nullptr);
  EXPECT_LT(form->TopCutPreview()->Facets.Count, form->GetOutputModel()->Facets.Count);
  EXPECT_EQ(oventfix::EulerCharacteristic(*form->TopCutPreview()), 2) << "closed at the plane";
  doc.EditItem(form->GetTreeItem());
  form->BtnCancel->click();
  EXPECT_EQ(form->TopCutPreview(), nullptr);
}

// A normal user of the hearing-shell edition sees the edition's panel in
// place of the tabs, its advanced group folded on the first show.
TEST_F(OVentForm, HearingShellEditionPanelForANormalUser) {
  doc.SetSkin(std::make_unique<THearingShellSkinStandIn>());
  GlobalMordanaProperty().Edition = 1;
  GlobalMordanaProperty().UserLevel = 0;
  // Set before the form opens, because the edition's box takes its state from the main one when
  // shown.
  form->ChBoxFilletStart->setChecked(true);
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  EXPECT_TRUE(form->PanelEKSkin->isVisible());
  EXPECT_FALSE(form->TC1->isVisible());
  EXPECT_TRUE(form->GroupAdvanced->GetCollapsed());
  EXPECT_FALSE(form->ChBoxEKFilletStart->isVisible()) << "the edition makes no fillets";
  EXPECT_TRUE(form->ChBoxEKFilletStart->isChecked()) << "taken from the main box";
  // The panel's placement as shown: the groups from the top, the advanced
  // one 5 below the settings one, the buttons at 123 and 151 below them.
  const QRect settings = form->GroupSettings->geometry(), advanced = form->GroupAdvanced->geometry();
  const QRect extra = form->BtnEKSkinAddExtraControlPoints->geometry(), clear = form->Button1->geometry(),
              apply = form->ButtonApply->geometry();
  EXPECT_EQ(form->PanelEKSkin->geometry(), QRect(0, 0, form->width(), 184));
  EXPECT_EQ(form->height(), 184);
  EXPECT_EQ(settings.top(), 0);
  // QRect::bottom() is top + height - 1, hence the + 1: a group from 0 with height 80 has its
  // bottom at 79, and the next one starts at 85.
  EXPECT_EQ(advanced.top(), settings.bottom() + 1 + 5);
  EXPECT_EQ(advanced.height(), 32) << "folded to its header";
  // In the folded panel of 184 the buttons stand 61 and 33 above the bottom, since 184 - 61 = 123
  // and 184 - 33 = 151. The unfolded panel is checked for the same two distances.
  EXPECT_EQ(extra.top(), 123);
  EXPECT_LT(advanced.bottom(), extra.top()) << "the groups end above the buttons";
  EXPECT_EQ(clear.top(), 151);
  EXPECT_EQ(apply.top(), 151);
  EXPECT_LT(extra.bottom(), clear.top());
  EXPECT_LT(clear.right(), apply.left()) << "Clear and Apply side by side";
  EXPECT_LE(apply.right(), form->PanelEKSkin->width());
  EXPECT_LE(clear.bottom(), 184);
  EXPECT_TRUE(form->CheckBoxOstravaContourRotate->isVisibleTo(form));
  // The box's own y counts from its parent, so mapTo brings it into the panel's coordinates, in
  // which the group's geometry is given.
  EXPECT_LE(form->CheckBoxOstravaContourRotate->mapTo(form->PanelEKSkin, QPoint(0, 0)).y() +
                form->CheckBoxOstravaContourRotate->height(),
            settings.bottom() + 1)
      << "the settings group holds its boxes";
  editfix::SaveShot(*form, "vent-form-hearing-shell-folded.png");
  form->GroupAdvanced->SetCollapsed(false);
  // Unfolded, the form grows to the group's bottom and the buttons' room;
  // the buttons keep their distance from the bottom.
  const int32_t bottom = form->GroupAdvanced->geometry().bottom() + 1;
  EXPECT_GT(bottom, 123);
  // The 63 leaves 2 between the group and the first button: a group ending at 200 gives a height
  // of 263, with the buttons at 202 and 230.
  EXPECT_EQ(form->height(), bottom + 63);
  EXPECT_EQ(form->BtnEKSkinAddExtraControlPoints->y(), form->PanelEKSkin->height() - 61);
  EXPECT_EQ(form->Button1->y(), form->PanelEKSkin->height() - 33);
  EXPECT_EQ(form->PanelEKSkin->height(), form->height());
  form->EditVentInnerDiameterAdvanced->SetValue(1.2);
  form->EditVentInnerDiameterAdvanced->ChangeValue();
  EXPECT_DOUBLE_EQ(form->EditVentInnerDiameter->GetValue(), 1.2) << "mirrored while visible";
  editfix::SaveShot(*form, "vent-form-hearing-shell.png");
  form->BtnCancel->click();
}

// The Kestrel edition's panel for a normal user, its Clear emptying the
// path.
TEST_F(OVentForm, KestrelPanelClearsThePath) {
  GlobalMordanaProperty().Edition = 15;
  GlobalMordanaProperty().UserLevel = 0;
  CupSettings(*form);
  form->AddFeatureLink(referenceNode);
  // Added without a finishing double click; opening the form has to build the path from these
  // three.
  for (float z : {6.0f, 10.0f, 14.0f}) form->AddMarker({20, 0, z}, {-1, 0, 0});
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  EXPECT_TRUE(form->PanelKestrelSkin->isVisible());
  EXPECT_FALSE(form->TC1->isVisible());
  EXPECT_TRUE(form->Operation().SplineReady()) << "the markers' path is shown";
  form->BtnKestrelClear->click();
  EXPECT_EQ(form->Operation().MarkerCount(), 0);
  EXPECT_FALSE(form->Operation().SplineReady());
  // Clearing reaches the output too: without a path it has the input's facet count, with no
  // further rebuild called here.
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, cup->Facets.Count);
  form->BtnCancel->click();
}

// BtnAdvancedClick returns while the dialog is still showing, so the form is disabled to keep both
// from being edited at once. Values go to the dialog when it opens and come back when it closes.
TEST_F(OVentForm, AdvancedDialogCopiesBothWaysAndDisablesTheFormWhileItShows) {
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  // Two ways to close, the OK button and the window's own close. Both copy the values back, so
  // closing the window does not discard them.
  const std::function<void(TAdvancedVentForm&)> closers[] = {
      [](TAdvancedVentForm& d) { d.BtnOK->click(); },
      [](TAdvancedVentForm& d) { d.close(); },
  };
  double value = 2.5;
  for (const auto& close : closers) {
    SCOPED_TRACE(value);
    form->EditHalfVentFixedLength->SetValue(value + 5);
    // Both Apply buttons are switched off first, so finding them enabled after the close shows
    // that the copy back did it.
    form->BtnApply->setEnabled(false);
    form->ButtonApply->setEnabled(false);
    form->BtnAdvancedClick();
    TAdvancedVentForm* dialog = form->AdvancedForm();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form->isEnabled()) << "the vent form waits for the dialog";
    EXPECT_DOUBLE_EQ(dialog->EditHalfVentFixedLength->GetValue(), value + 5) << "taken from the form";
    // The numbers change with each round, so those left from the first cannot pass in the second:
    // there the fixed length goes in as 8 and comes back as 9.
    dialog->EditVentOuterDiameter->SetValue(value);
    dialog->EditVentInnerDiameter->SetValue(value / 2);
    dialog->EditVentOuterOffsetFromSurface->SetValue(-value / 4);
    dialog->EditVentInnerOffsetFromSurface->SetValue(-value / 5);
    dialog->EditHalfVentFixedLength->SetValue(value * 3);
    close(*dialog);
    // The dialog is still used after it closes, so closing must hide it and not delete it; the
    // form keeps that one object for the next opening.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(form->BtnApply->isEnabled() && form->ButtonApply->isEnabled());
    EXPECT_DOUBLE_EQ(form->EditVentOuterDiameter->GetValue(), value);
    EXPECT_DOUBLE_EQ(form->EditVentInnerDiameter->GetValue(), value / 2);
    // The offsets get a small tolerance: -3.0 / 5 = -0.6 has no exact binary form.
    EXPECT_NEAR(form->EditVentOuterOffsetFromSurface->GetValue(), -value / 4, 1e-9);
    EXPECT_NEAR(form->EditVentInnerOffsetFromSurface->GetValue(), -value / 5, 1e-9);
    EXPECT_DOUBLE_EQ(form->EditHalfVentFixedLength->GetValue(), value * 3);
    EXPECT_EQ(form->AdvancedForm(), dialog) << "made once";
    value += 0.5;
  }
  form->BtnAdvancedClick();
  editfix::SaveShot(*form->AdvancedForm(), "vent-advanced.png");
  form->AdvancedForm()->hide();
  form->hide();
}
