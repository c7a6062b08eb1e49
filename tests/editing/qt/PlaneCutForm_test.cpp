// The plane-cut operation form in a document: its links by tab, the failure
// report, the swap and the wheel, the edition panels with their handlers and
// pictures, the transform form's reset of a linked plane cut, and the
// feature-tree record with its balls and references, older versions too.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editing/OTransformationFeatureUnit.h"
#include "editing/PlaneCutFixtures.h"
#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OPlaneCutFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/FeatureTree.h"
#include "features/wySaveqvmFileUnit.h"
#include "geometry/GeometryFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "view/qt/ValueEdits.h"

namespace {

using PlaneCutFormForm = TOPlaneCutFeatureForm;

// Fixture for the tests below: a document with a sphere model opened from disk and a plane-cut
// form inserted under it. The tests place balls through AddTopBalls, drive the form's controls or
// handlers directly, and read back the form, its operation, the recorded messages or the written
// tree bytes.
class PlaneCutForm : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    // The feature kinds that the tests insert or read back are registered before the base fixture
    // is set up and before the first Insert.
    RegisterPlaneCutForm();
    RegisterTransformForm();
    RegisterTransformationFeatures();
    editfix::TDocumentFormTest::SetUp();
    planecutfix::MakeSphere(sphere);
    // The sphere goes through an STL file so that the form hangs under a real model node of the
    // tree instead of a bare mesh in memory.
    sphere.SaveToSTLFile(dir.File("sphere.stl"), nullptr);
    model = OpenFile(dir.File("sphere.stl"));
    form = Insert<PlaneCutFormForm>(afOPlaneCut, model);
  }
  // Three balls down at the top of the sphere, counter-clockwise from above.
  void AddTopBalls() {
    // The balls are picked on the output model, so it must hold facets before the rays are shot;
    // an empty one has nothing to hit.
    TSysModel* bound = form->GetOutputModel();
    ASSERT_NE(bound, nullptr);
    // The output holds the input once the form was built.
    if (bound->Facets.Count == 0) form->Rebuild();
    // The balls sit 120 degrees apart on a circle of radius 3, turned by 0.3 radians. On the
    // sphere of radius 10 each ray from z = 100 hits at z = sqrt(100 - 9), about 9.54, so the cut
    // plane is level at that height.
    for (int i = 0; i < 3; ++i) {
      const float a = 0.3f + 2 * planecutfix::kPi * static_cast<float>(i) / 3;
      // A fatal assertion here leaves only this helper, not the calling test, which then goes on
      // with fewer balls.
      ASSERT_NE(form->Operation().AddBall(*bound, {3 * std::cos(a), 3 * std::sin(a), 100}, {0, 0, -1}), nullptr);
    }
  }
  // Opens the editor through the document rather than by showing the widget, so the document takes
  // part as it does for a user. The tests set skin, edition and user level before this call,
  // because the panel shown depends on them.
  void Show() {
    doc.EditItem(form->GetTreeItem());
    ASSERT_TRUE(form->isVisible());
  }
  // Writes a box of 2 x 4 x 4 to the test directory and opens it as a second model node. The mesh
  // itself is local, and only the returned tree item is used afterwards.
  TFeatureTreeItem* OpenBox(const std::string& name) {
    TSysModel box;
    geomfix::MakeBox(box, {-1, -1, -2}, {1, 3, 2});
    box.RecalcNormals(nullptr, true, true);
    box.SaveToSTLFile(dir.File(name), nullptr);
    return OpenFile(dir.File(name));
  }

  TSysModel sphere;
  TFeatureTreeItem* model = nullptr;
  // The form the helpers act on. A test may point it at another inserted form, and AddTopBalls and
  // Show then follow.
  PlaneCutFormForm* form = nullptr;
};

// Byte offset of the plane-cut record in a written tree file; callers take 0 to mean that it was
// not found.
size_t PlaneCutRecordAt(const std::vector<uint8_t>& file) { return editfix::RecordAt(file, 3, 9); }

}  // namespace

TEST_F(PlaneCutForm, LinksGoByTheOpenTab) {
  TFeatureTreeItem* boxModel = OpenBox("box.stl");
  // The transformation is inserted under the box, so this test has both kinds of link target: a
  // feature and a plain model node.
  auto* move = Insert<TOTransformationFeature>(afOTransformation, boxModel);
  Show();
  // A transformation is the dummy from any tab; model nodes go by the tab.
  form->AddFeatureLink(move->GetTreeItem());
  EXPECT_EQ(form->DummyItem(), move->GetTreeItem());
  EXPECT_EQ(form->ListBoxDummyModel->count(), 1);
  // No tab has been chosen yet, so this link must leave the simplified dummy empty. The same call
  // is repeated once the Dummy tab is open, which shows that the tab makes the difference.
  form->AddFeatureLink(boxModel);
  EXPECT_EQ(form->SimplifiedDummyItem(), nullptr) << "not on the Settings tab";
  form->TC1->setCurrentIndex(PlaneCutFormForm::tabDummy);
  form->AddFeatureLink(boxModel);
  EXPECT_EQ(form->SimplifiedDummyItem(), boxModel);
  form->TC1->setCurrentIndex(PlaneCutFormForm::tabAdvanced);
  form->AddFeatureLink(model);
  EXPECT_EQ(form->EarModelItem(), model);
  EXPECT_EQ(form->ListBoxEarModel->item(0)->text().toStdString(), model->GetText());
  // A transform form only on the Dummy tab, and only with an input.
  auto* transform = Insert<TOTransformFeatureForm>(afOTransform, boxModel);
  form->TC1->setCurrentIndex(PlaneCutFormForm::tabSettings);
  // From the Settings tab the transform form is ignored, and the dummy linked earlier stays in
  // place.
  form->AddFeatureLink(transform->GetTreeItem());
  EXPECT_EQ(form->DummyItem(), move->GetTreeItem());
  form->TC1->setCurrentIndex(PlaneCutFormForm::tabDummy);
  form->AddFeatureLink(transform->GetTreeItem());
  // The expected dummy depends on whether the transform form got an input model when it was
  // inserted: with one it replaces the transformation, without one the earlier link stays.
  EXPECT_EQ(form->DummyItem(), transform->GetInputModel() ? transform->GetTreeItem() : move->GetTreeItem());
  form->BtnCancel->click();
}

TEST_F(PlaneCutForm, AFailureIsReportedByTheUserLevel) {
  // A facet without area across the plane: the hole it leaves stays open.
  sphere.AddFacet(sphere.AddVertex({20, 0, 8.5f}), sphere.AddVertex({20, 0, 9.5f}), sphere.AddVertex({20, 0, 10.5f}));
  // Only the mesh in memory has gained the sliver; the model opened in SetUp is unchanged. The
  // mesh therefore goes to a file of its own, opened as a second model. The three added vertices
  // share x = 20 and y = 0, and the sliver spans z = 8.5 to 10.5, across the plane near 9.54.
  sphere.SaveToSTLFile(dir.File("sliver.stl"), nullptr);
  TFeatureTreeItem* sliver = OpenFile(dir.File("sliver.stl"));
  // Replaces the fixture's form so that AddTopBalls places its balls on the model with the sliver.
  form = Insert<PlaneCutFormForm>(afOPlaneCut, sliver);
  AddTopBalls();
  form->chboxCloseIntersectedHoles->setChecked(true);
  GlobalMordanaProperty().UserLevel = 1;
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(),
            "Unable to perform plane cut (Unable to close all intersected holes), try to replace objects");
  // Equal facet counts show that a failed cut hands the input on instead of leaving an empty or
  // half-cut output.
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, form->GetInputModel()->Facets.Count) << "the input passes";
  // A normal user sees the form's error slot instead; with no skin to fill
  // it, the same message, so that the failure is never silent.
  messages.Clear();
  // The user level is global state that the form consults when it reports, so the same form can be
  // rebuilt under both levels without being set up again.
  GlobalMordanaProperty().UserLevel = 0;
  form->Rebuild();
  EXPECT_EQ(messages.LastText(),
            "Unable to perform plane cut (Unable to close all intersected holes), try to replace objects");
}

TEST_F(PlaneCutForm, SwapAndWheelMoveOffsetAndSide) {
  AddTopBalls();
  Show();
  // The offset is set before the plane is computed, so the point saved below already lies 1.5
  // against the normal from the plane of the balls.
  form->EditOffset->SetValue(-1.5);
  form->ComputeFormPlane();
  const TVector3f point = form->Operation().PlanePoint, normal = form->Operation().PlaneNormal;
  // Checked and unchecked: the same plane, side and offset.
  form->ChBoxSwapCutDirrection->click();
  EXPECT_NEAR(form->EditOffset->GetValue(), 1.5, 1e-9);
  EXPECT_LT(VectorDistance3f(form->Operation().PlanePoint, point), 1e-5);
  EXPECT_NEAR(VectorDot3f(form->Operation().PlaneNormal, normal), -1, 1e-6);
  form->ChBoxSwapCutDirrection->click();
  EXPECT_NEAR(form->EditOffset->GetValue(), -1.5, 1e-9);
  EXPECT_LT(VectorDistance3f(form->Operation().PlaneNormal, normal), 1e-6);
  // The wheel: half a millimetre a notch, handled, no rebuild.
  const int32_t facets = form->GetOutputModel()->Facets.Count;
  // Three notches of 120 towards the negative give 3 x -0.5 = -1.5, which takes the offset from
  // -1.5 to -3.0.
  EXPECT_TRUE(doc.FormMouseWheel(-120 * 3));
  EXPECT_NEAR(form->EditOffset->GetValue(), -3.0, 1e-9);
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, facets);
  // The next rebuild takes the new offset.
  form->Rebuild();
  // The saved point was computed at offset -1.5 and the new one at -3.0, so their distance along
  // the saved normal is -1.5. This holds only because the second swap restored the original
  // normal.
  EXPECT_NEAR(VectorDot3f(VectorSub3f(form->Operation().PlanePoint, point), normal), -1.5, 1e-4);
  form->BtnCancel->click();
}

TEST_F(PlaneCutForm, TheEditionPanelsAndThePicturesOfTheForm) {
  AddTopBalls();
  GlobalMordanaProperty().UserLevel = 1;
  Show();
  EXPECT_EQ(form->ShownEditionPanel(), nullptr);
  editfix::SaveShot(*form, "planecut-form.png");
  // The pictures cover tab indices 1 to 4; the shot before the loop shows the form as it opens.
  for (int tab = 1; tab < 5; ++tab) {
    form->TC1->setCurrentIndex(tab);
    editfix::SaveShot(*form, "planecut-form-tab" + std::to_string(tab) + ".png");
  }
  form->BtnCancel->click();
  GlobalMordanaProperty().UserLevel = 0;
  struct TCase {
    uint8_t edition;
    QWidget* panel;
    const char* picture;
  };
  // A skin is set for the whole loop because the panel of edition 7 does not appear without one,
  // as the end of this test checks.
  doc.SetSkin(std::make_unique<TDocumentSkin>());
  for (const TCase c : {TCase{1, form->PanelEKSkinFinal, "planecut-edition-1.png"},
                        TCase{7, form->PanelLastPlaneCut, "planecut-edition-7.png"},
                        TCase{15, form->PanelKestrelSkin, "planecut-edition-15.png"}}) {
    SCOPED_TRACE(int(c.edition));
    GlobalMordanaProperty().Edition = c.edition;
    // The form is opened anew for each edition, after the edition was set, and cancelled at the
    // end of the pass so that the next opening can choose its panel afresh.
    Show();
    EXPECT_EQ(form->ShownEditionPanel(), c.panel);
    EXPECT_FALSE(form->TC1->isVisible());
    if (c.edition == 1) {
      EXPECT_EQ(form->windowTitle().toStdString(), "Final Placement");
    }
    editfix::SaveShot(*form, c.picture);
    form->BtnCancel->click();
  }
  // The last-scan panel needs a skin.
  doc.SetSkin(nullptr);
  GlobalMordanaProperty().Edition = 7;
  Show();
  EXPECT_EQ(form->ShownEditionPanel(), nullptr);
  form->BtnCancel->click();
}

TEST_F(PlaneCutForm, TheLastScanPanelTakesTheOffsetAndChecksOk) {
  GlobalMordanaProperty().Edition = 7;
  GlobalMordanaProperty().UserLevel = 0;
  doc.SetSkin(std::make_unique<TDocumentSkin>());
  Show();
  ASSERT_EQ(form->ShownEditionPanel(), form->PanelLastPlaneCut);
  // The bar's middle, 50, stands for no offset, and ten steps make one unit: (100 - 50) / 10 = 5.
  // The label shows five times that value, hence 25.0 mm at the end of the bar.
  EXPECT_EQ(form->ScrollBarLastOffset->value(), 50);
  form->ScrollBarLastOffset->setValue(100);
  EXPECT_NEAR(form->EditOffset->GetValue(), 5, 1e-9);
  EXPECT_EQ(form->Label16->text().toStdString(), "Plane offset: 25.0 mm");
  // The swap box mirrors the position and so negates the offset.
  form->CheckBoxLastSwapCutDir->click();
  EXPECT_EQ(form->ScrollBarLastOffset->value(), 0);
  EXPECT_NEAR(form->EditOffset->GetValue(), -5, 1e-9);
  form->ScrollBarLastOffset->setValue(50);
  EXPECT_NEAR(form->EditOffset->GetValue(), 0, 1e-9);
  EXPECT_EQ(form->Label16->text().toStdString(), "Plane offset: 0.0 mm");
  // OK without three balls.
  messages.Clear();
  // This test places no balls, so the rebuild that OK starts must fail. The messages were cleared
  // just before, so the count of one below covers this click alone.
  form->BtnOKClick();
  // The failed rebuild leaves out the check of the top spline.
  EXPECT_EQ(messages.LastText(), "Please place 3 selection balls defining the cut plane");
  EXPECT_EQ(messages.Count(), 1u);
  EXPECT_FALSE(form->GetRebuildSucceeded());
}

// The chosen side is kept as 0 for front, 1 for rear and -1 for none, and the offset bar is
// enabled only while a side is chosen. Checking one box must uncheck the other, and clicking the
// checked box again returns to none.
TEST_F(PlaneCutForm, TheStickerSidesAreOneAtATime) {
  form->CheckBoxFront->click();
  EXPECT_TRUE(form->TrackBarXOffset->isEnabled());
  EXPECT_EQ(form->StickerSide, 0);
  form->CheckBoxRear->click();
  EXPECT_FALSE(form->CheckBoxFront->isChecked());
  EXPECT_EQ(form->StickerSide, 1);
  form->TrackBarXOffset->setValue(-3);
  EXPECT_EQ(form->StickerOffset, -3);
  form->CheckBoxRear->click();
  EXPECT_FALSE(form->TrackBarXOffset->isEnabled());
  EXPECT_EQ(form->StickerSide, -1);
}

TEST_F(PlaneCutForm, TheTransformsOkClearsTheLinkedPlaneCut) {
  AddTopBalls();
  // The transform form is inserted after the plane cut and linked to it by hand; its OK handler is
  // then called directly, without opening the editor.
  auto* transform = Insert<TOTransformFeatureForm>(afOTransform, form->GetTreeItem());
  transform->AddFeatureLink(form->GetTreeItem());
  ASSERT_EQ(transform->PlaneCutItem(), form->GetTreeItem());
  transform->BtnOKClick();
  EXPECT_EQ(form->Operation().BallCount(), 3) << "only with the box checked";
  transform->ChBoxResetPlaneCut->setChecked(true);
  transform->BtnOKClick();
  EXPECT_EQ(form->Operation().BallCount(), 0);
  // The list of selection items has to be emptied along with the balls, or the form would go on
  // showing balls that no longer exist.
  EXPECT_EQ(form->ListBoxSelectionItems->count(), 0);
}

// Sets options, balls and three links, writes the tree, checks chosen bytes of the record, and
// reads it into a fresh document. It then patches copies of the same bytes to look like versions 1
// and 3 and checks which settings survive.
TEST_F(PlaneCutForm, TheTreeRecordKeepsSettingsBallsAndLinks) {
  TFeatureTreeItem* boxModel = OpenBox("box.stl");
  auto* move = Insert<TOTransformationFeature>(afOTransformation, boxModel);
  AddTopBalls();
  form->EditOffset->SetValue(1.5);
  form->chboxCloseIntersectedHoles->setChecked(true);
  form->chboxAutoPlaceEarColl->setChecked(true);
  form->EditSmallCollisions->SetValue(12.5);
  form->EditMaxIterations->SetValue(7);
  form->ChBoxShowCutLines->setChecked(false);
  form->AddFeatureLink(move->GetTreeItem());
  form->TC1->setCurrentIndex(PlaneCutFormForm::tabDummy);
  form->AddFeatureLink(boxModel);
  form->TC1->setCurrentIndex(PlaneCutFormForm::tabAdvanced);
  form->AddFeatureLink(model);
  // Links go by the open tab, so the tabs were switched to fill the slots. Settings is opened
  // last, and the form read back is expected to show that tab.
  form->TC1->setCurrentIndex(PlaneCutFormForm::tabSettings);

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  const size_t record = PlaneCutRecordAt(file);
  ASSERT_NE(record, 0u);
  uint32_t length = 0;
  uint16_t version = 0;
  // The header fields are copied out bytewise because the record can start at any offset, where a
  // direct 32-bit or 16-bit read could be misaligned. The length counts from the start of the
  // record.
  std::memcpy(&length, &file[record + 2], 4);
  std::memcpy(&version, &file[record + 10], 2);
  EXPECT_EQ(version, 5);
  EXPECT_GT(length, kTreeFileDataOffset + 512 + 4) << "the balls follow the block";
  // Start of the 512-byte settings block; the offsets used below count from here, and the stream
  // of balls begins right behind the block.
  const size_t data = record + kTreeFileDataOffset;
  float offset = 0;
  std::memcpy(&offset, &file[data], 4);
  // An exact comparison is sound here, since 1.5 has an exact float representation.
  EXPECT_EQ(offset, 1.5f);
  EXPECT_EQ(file[data + 77], 1) << "Close intersected holes";
  EXPECT_EQ(file[data + 56], 0) << "Show cut lines";

  // Returns the document itself, because the form pointers that the checks take from it are valid
  // only while it lives.
  const auto read = [](const std::vector<uint8_t>& bytes) {
    auto back = std::make_unique<TAssyForm>();
    back->InitFeatureTree();
    EXPECT_TRUE(ReadTreeFileBytes(*back, bytes, GlobalMordanaProperty(), "test").Complete);
    return back;
  };
  {
    auto back = read(file);
    auto* f = editfix::FirstFormOf<PlaneCutFormForm>(*back);
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(f->EditOffset->GetValue(), 1.5, 1e-6);
    EXPECT_TRUE(f->chboxCloseIntersectedHoles->isChecked());
    EXPECT_TRUE(f->chboxAutoPlaceEarColl->isChecked());
    EXPECT_NEAR(f->EditSmallCollisions->GetValue(), 12.5, 1e-6);
    EXPECT_EQ(f->EditMaxIterations->GetValue(), 7);
    EXPECT_FALSE(f->ChBoxShowCutLines->isChecked());
    ASSERT_EQ(f->Operation().BallCount(), 3);
    EXPECT_EQ(f->Operation().Ball(2)->Point.X, form->Operation().Ball(2)->Point.X);
    ASSERT_NE(f->DummyItem(), nullptr);
    EXPECT_NE(dynamic_cast<TOTransformationFeature*>(f->DummyItem()->GetData()), nullptr);
    ASSERT_NE(f->SimplifiedDummyItem(), nullptr);
    // The linked items belong to a different document from the originals, so they are compared by
    // text and not by pointer.
    EXPECT_EQ(f->SimplifiedDummyItem()->GetText(), boxModel->GetText());
    ASSERT_NE(f->EarModelItem(), nullptr);
    EXPECT_EQ(f->EarModelItem()->GetText(), model->GetText());
    EXPECT_EQ(f->TC1->currentIndex(), PlaneCutFormForm::tabSettings);
    // Written again byte for byte.
    const std::vector<uint8_t> again = BuildTreeFile(*back, GlobalMordanaProperty());
    const size_t againAt = PlaneCutRecordAt(again);
    ASSERT_NE(againAt, 0u);
    // The comparison below is given no end for the second range, so the new file must be known to
    // hold the full record first. The record may lie at another offset there, which is why it is
    // looked up again.
    ASSERT_GE(again.size(), againAt + length);
    EXPECT_TRUE(
        std::equal(file.begin() + long(record), file.begin() + long(record + length), again.begin() + long(againAt)));
  }
  {
    // Version 1: 64 bytes of settings, the balls at H+480; the record keeps
    // its length.
    std::vector<uint8_t> older = file;
    const uint16_t one = 1;
    std::memcpy(&older[record + 10], &one, 2);
    // What remains of the record after the header and the 512-byte block is the ball stream.
    const size_t stream = length - kTreeFileDataOffset - 512;
    // The stream moves 32 bytes forward, from 512 to 480. It is copied from the untouched file, so
    // the overlap of the two ranges does no harm.
    std::memmove(&older[data + 480], &file[data + 512], stream);
    // Clears the 32 bytes left between the moved stream's end and the record's end, so no tail of
    // the old stream remains.
    std::fill(older.begin() + long(data + 480 + stream), older.begin() + long(record + length), 0);
    auto back = read(older);
    auto* f = editfix::FirstFormOf<PlaneCutFormForm>(*back);
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(f->EditOffset->GetValue(), 1.5, 1e-6);
    EXPECT_EQ(f->Operation().BallCount(), 3);
    EXPECT_FALSE(f->chboxAutoPlaceEarColl->isChecked()) << "not in version 1";
    EXPECT_FALSE(f->chboxCloseIntersectedHoles->isChecked());
    // The saved value was 12.5; reading 20 shows that this setting too is not taken from a version
    // 1 record.
    EXPECT_NEAR(f->EditSmallCollisions->GetValue(), 20, 1e-6);
    EXPECT_NE(f->EarModelItem(), nullptr);
  }
  {
    // Version 3 has "Create splines" but not "Close intersected holes".
    std::vector<uint8_t> older = file;
    const uint16_t three = 3;
    // Only the version number changes. The byte for closing intersected holes still holds 1, so
    // the unchecked box below proves that the reader goes by the version and not by the byte.
    std::memcpy(&older[record + 10], &three, 2);
    auto back = read(older);
    auto* f = editfix::FirstFormOf<PlaneCutFormForm>(*back);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->chboxCloseIntersectedHoles->isChecked());
    EXPECT_TRUE(f->chboxAutoPlaceEarColl->isChecked());
    EXPECT_EQ(f->Operation().BallCount(), 3);
  }
}
