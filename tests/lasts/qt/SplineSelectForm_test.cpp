// The spline select form on the fixture last: a region marks the output's
// control points inside it (and inserts the crossings), Undo and Clear take
// regions away, the grading registration's heel and shank regions from the
// reference last's inner feather ends, the last-combine template combo, and
// the record's region list (byte for byte, a foreign format skipped, a count
// the size cannot hold read as nothing).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <cstring>
#include <string>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/niUtilUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "lasts/qt/LastFormPanelUnit.h"
#include "lasts/qt/OSplineSelectFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Streams.h"
#include "tests/lasts/qt/LastFormFixtures.h"

namespace {

// Counts the points whose lowest flag bit is set. The other bits are masked out, so a point
// carrying only other flags counts as unmarked.
int SplineSelectMarked(const TSysModel& m) {
  int n = 0;
  for (const TSysSpline* s : *m.Splines)
    for (const TSysVertex* v : s->Points()) n += (v->Flags & 1) ? 1 : 0;
  return n;
}

// Adds up the stored point counts whether or not the points are marked, so points inserted at
// crossings show as growth on their own.
int SplineSelectPoints(const TSysModel& m) {
  int n = 0;
  for (const TSysSpline* s : *m.Splines) n += s->PointCount;
  return n;
}

// A vertical prism over the XY rectangle [x0, x1] x [y0, y1].
void SplineSelectBox(TniSplineSelect& regions, float x0, float y0, float x1, float y1) {
  // Each corner is followed by its direction, here +Z for all four. The corners go round the
  // rectangle in order, (x0, y0), (x0, y1), (x1, y1), (x1, y0), and the later checks of P0 to P3
  // rely on such an order.
  const TVector3f up{0, 0, 1};
  regions.AddRegion({x0, y0, -1000}, up, {x0, y1, -1000}, up, {x1, y1, -1000}, up, {x1, y0, -1000}, up);
}

void SplineSelectExpectNear(const TVector3f& a, const TVector3f& b, const char* what) {
  EXPECT_NEAR(a.X, b.X, 1e-4f) << what;
  EXPECT_NEAR(a.Y, b.Y, 1e-4f) << what;
  EXPECT_NEAR(a.Z, b.Z, 1e-4f) << what;
}

class SplineSelectForm : public lastformfix::TLastDocumentTest {
 protected:
  void RegisterForms() override { RegisterSplineSelectForm(); }
  void SetUp() override {
    // The base runs first because the document and the model used below come from it.
    TLastDocumentTest::SetUp();
    reference = doc.GetItemModel(model);
    ASSERT_NE(reference, nullptr);
    // The curves go onto the reference before the form is inserted on it, because the tests need
    // curves in the output and look up inFeathCrv by name.
    AddLastCurves(*reference);
    form = Insert<TOSplineSelectFeatureForm>(afOSplineSelect, model);
    ASSERT_NE(form, nullptr);
    doc.EditItem(form->GetTreeItem());
    ASSERT_NE(form->GetOutputModel(), nullptr);
  }
  void TearDown() override {
    // The edition is global and outlives the test. Without this line a test that set 19 or 21
    // would pass its edition on to the next one.
    GlobalMordanaProperty().Edition = savedEdition;
    TLastDocumentTest::TearDown();
  }
  TSysModel& Output() { return *form->GetOutputModel(); }

  TSysModel* reference = nullptr;
  TOSplineSelectFeatureForm* form = nullptr;
  // Read while the fixture is being constructed, hence before SetUp and before a test body can
  // change the edition.
  int32_t savedEdition = GlobalMordanaProperty().Edition;
};

TEST_F(SplineSelectForm, ARegionMarksThePointsInsideItAndUndoAndClearTakeRegionsAway) {
  // Taken before the first region exists. It serves as the baseline for both the inserted
  // crossings and the full restore after Clear.
  const int before = SplineSelectPoints(Output());
  ASSERT_GT(before, 0);
  EXPECT_EQ(SplineSelectMarked(Output()), 0);
  // Across the heel part of the last, seen from the side.
  SplineSelectBox(form->Regions(), -1, -100, 12, 100);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const int marked = SplineSelectMarked(Output());
  EXPECT_GT(marked, 0);
  EXPECT_GT(SplineSelectPoints(Output()), before) << "crossing points inserted";
  for (const TSysSpline* s : *Output().Splines)
    for (const TSysVertex* v : s->Points()) {
      // The pairs of points are walked from the first: a curve's last point
      // is never the first of a pair.
      if (v == s->LastPoint) continue;
      // Points between 11.9 and 12.1 are not judged. Crossings are inserted on the region's border
      // at X = 12, where rounding could put them on either side.
      if (v->X < 11.9f) {
        EXPECT_TRUE(v->Flags & 1) << s->Name << " at x " << v->X;
      } else if (v->X > 12.1f) {
        EXPECT_FALSE(v->Flags & 1) << s->Name << " at x " << v->X;
      }
    }

  // A second region, then Undo: the output as with the first alone.
  SplineSelectBox(form->Regions(), 20, -100, 25, 100);
  form->Rebuild();
  // The second strip starts at X = 20, clear of the first one's end at 12, so what it marks adds
  // to the earlier count.
  EXPECT_GT(SplineSelectMarked(Output()), marked);
  // No Rebuild call follows, so the button has to rebuild by itself for the marks to fall back to
  // the first region's count.
  form->btnUndoClick();
  EXPECT_EQ(form->Regions().Count, 1);
  EXPECT_EQ(SplineSelectMarked(Output()), marked);

  form->btnClearClick();
  EXPECT_EQ(form->Regions().Count, 0);
  EXPECT_EQ(SplineSelectMarked(Output()), 0);
  // An equal count means the crossing points are gone too, not merely unmarked.
  EXPECT_EQ(SplineSelectPoints(Output()), before) << "the output restored from the input";

  // Undo without a region runs no rebuild: a mark made by hand stays.
  Output().Splines->FirstSpline->FirstPoint->Flags |= 1;
  form->btnUndoClick();
  // A rebuild would have restored the output from the input and left 0 marks here, as after Clear
  // above.
  EXPECT_EQ(SplineSelectMarked(Output()), 1);
}

TEST_F(SplineSelectForm, GradingRegistrationPlacesTheHeelAndShankRegionsFromTheFeatherEnds) {
  // One dummy region makes the outcomes distinguishable: 1 means untouched, 2 means replaced by
  // heel and shank, and 3 would mean they were appended.
  SplineSelectBox(form->Regions(), 0, 0, 1, 1);
  form->ComboBoxDefaultPlacement->setCurrentIndex(1);
  form->ComboBoxDefaultPlacementChange(form->ComboBoxDefaultPlacement);
  EXPECT_EQ(form->Regions().Count, 1) << "no default model: the regions stay";

  form->AddFeatureLink(model);
  ASSERT_EQ(form->ListBoxDefaultModel->count(), 1);
  EXPECT_EQ(form->ListBoxDefaultModel->item(0)->text().toStdString(), model->GetText());
  // The combo still stands at index 1 from before. The handler is called directly, so the
  // unchanged index is evaluated again now that a default model is linked.
  form->ComboBoxDefaultPlacementChange(form->ComboBoxDefaultPlacement);
  ASSERT_EQ(form->Regions().Count, 2);

  // By hand: the ends of inFeathCrv, the bounds of the last's vertices.
  const TSysSpline* feather = reference->Splines->FindByName("inFeathCrv");
  ASSERT_NE(feather, nullptr);
  TVector3f t = feather->FirstPoint->Position(), h = feather->LastPoint->Position();
  // Makes t the end with the larger X and h the heel end, whichever way the curve was drawn.
  if (t.X < h.X) std::swap(t, h);
  float minX = 1e9f, minY = 1e9f;
  for (const TSysVertex* v : reference->Vertices) {
    minX = std::min(minX, v->X);
    minY = std::min(minY, v->Y);
  }
  const float length = std::sqrt((t.X - h.X) * (t.X - h.X) + (t.Y - h.Y) * (t.Y - h.Y) + (t.Z - h.Z) * (t.Z - h.Z));
  // The margin b grows with the feather length: 6.66 gives (1 - 1) * 0.5 = 0, and 26.64 gives (4 -
  // 1) * 0.5 = 1.5.
  const float b = (length / 6.66f - 1) * 0.5f;
  // X part of the unit vector from h to t. The heel region's far edge moves by b * ux in X, while
  // its Y edge moves by the whole b.
  const float ux = (t.X - h.X) / length;
  // The order in the list matters: the heel region comes first and the shank region last.
  const TniSplineSelectEntry& heel = *form->Regions().First;
  SplineSelectExpectNear(heel.P0, {minX - 0.6f, h.Y + b, -1000}, "heel corner 1");
  SplineSelectExpectNear(heel.P1, {h.X + b * ux, h.Y + b, -1000}, "heel corner 2");
  SplineSelectExpectNear(heel.P2, {h.X + b * ux, minY - 0.6f, -1000}, "heel corner 3");
  SplineSelectExpectNear(heel.P3, {minX - 0.6f, minY - 0.6f, -1000}, "heel corner 4");
  for (const TVector3f* d : {&heel.D0, &heel.D1, &heel.D2, &heel.D3}) SplineSelectExpectNear(*d, {0, 0, 1}, "up");

  // The shank region stands on the last's bottom at 0.7416 of the length.
  const float mx = h.X + 0.7416f * (t.X - h.X);
  TVector3f g{};
  // The ray starts far below the last and runs up along +Y at Z = 0, so g is on the underside.
  // With h.X = 0 and t.X = 25 it would be cast at X = 18.54.
  ASSERT_TRUE(LastRayHit(reference, {mx, -1000, 0}, {0, 1, 0}, g));
  const TniSplineSelectEntry& shank = *form->Regions().Last;
  SplineSelectExpectNear(shank.P0, {g.X, g.Y + 0.6f, g.Z}, "shank corner 1");
  SplineSelectExpectNear(shank.P1, {g.X + 1, g.Y + 0.6f, -1000}, "shank corner 2");
  SplineSelectExpectNear(shank.P2, {g.X + 1, minY - 0.6f, 0}, "shank corner 3");
  SplineSelectExpectNear(shank.P3, {g.X, minY - 0.6f, -1000}, "shank corner 4");
  // The test never calls Rebuild itself, so marks in the output show that the placement handler
  // did.
  EXPECT_GT(SplineSelectMarked(Output()), 0);
}

TEST_F(SplineSelectForm, AFeatherLengthOf666PutsTheHeelRegionsEdgeAtTheHeelEnd) {
  TSysSpline* feather = reference->Splines->FindByName("inFeathCrv");
  ASSERT_NE(feather, nullptr);
  // The heel end is copied by value here because the curve and its points are deleted just below.
  const TVector3f h =
      feather->LastPoint->X < feather->FirstPoint->X ? feather->LastPoint->Position() : feather->FirstPoint->Position();
  // Remove only takes the curve out of the list, so it is deleted separately. It has to go before
  // the new one is added, or the name would stand for two curves.
  reference->Splines->Remove(feather);
  delete feather;
  // A straight curve exactly 6.66 long makes b = (6.66 / 6.66 - 1) * 0.5 = 0, which leaves the
  // heel region's second corner at h itself.
  lastfix::detail::AddCurve(*reference, "inFeathCrv", {h, {h.X + 6.66f, h.Y, h.Z}}, false);
  form->AddFeatureLink(model);
  form->ComboBoxDefaultPlacement->setCurrentIndex(1);
  form->ComboBoxDefaultPlacementChange(form->ComboBoxDefaultPlacement);
  ASSERT_GE(form->Regions().Count, 1);
  SplineSelectExpectNear(form->Regions().First->P1, {h.X, h.Y, -1000}, "b = 0");
}

TEST_F(SplineSelectForm, AlignShankOnTheLastCombinePanelSetsTheSettingsComboAndNoneKeepsTheRegions) {
  GlobalMordanaProperty().Edition = 19;
  // The form is already open when the edition changes, so it is closed and edited again before the
  // panels are checked.
  form->BtnCancelClick();
  doc.EditItem(form->GetTreeItem());
  EXPECT_TRUE(form->panelSorvikLastCombineSkin->isVisible());
  EXPECT_FALSE(form->PanelSorvikStdCompareSkin->isVisible());
  form->AddFeatureLink(model);
  form->ComboBox1->setCurrentIndex(1);
  // The handler gets the panel's own combo as the sender, and the settings combo has to follow it.
  form->ComboBoxDefaultPlacementChange(form->ComboBox1);
  EXPECT_EQ(form->ComboBoxDefaultPlacement->currentIndex(), 1);
  EXPECT_EQ(form->Regions().Count, 2);
  form->ComboBox1->setCurrentIndex(0);
  form->ComboBoxDefaultPlacementChange(form->ComboBox1);
  EXPECT_EQ(form->ComboBoxDefaultPlacement->currentIndex(), 0);
  // Index 0 is carried over to the settings combo as well, but the two regions placed before stay.
  EXPECT_EQ(form->Regions().Count, 2);
  editfix::SaveShot(*form, "spline-select-form-last-combine.png");

  GlobalMordanaProperty().Edition = 21;
  form->BtnCancelClick();
  doc.EditItem(form->GetTreeItem());
  EXPECT_TRUE(form->PanelSorvikStdCompareSkin->isVisible());
  EXPECT_FALSE(form->panelSorvikLastCombineSkin->isVisible());
  editfix::SaveShot(*form, "spline-select-form-std-compare.png");
}

TEST_F(SplineSelectForm, TheRecordHoldsTheRegionsBehindTheStreamAndRoundTripsByteForByte) {
  form->AddFeatureLink(model);
  // The boxes span X 0 to 2, 5 to 7 and 10 to 12, so each region can be told apart in the bytes.
  for (int i = 0; i < 3; ++i) SplineSelectBox(form->Regions(), float(i) * 5, -1, float(i) * 5 + 2, 30);
  form->BtnOKClick();
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const std::vector<uint8_t> record = lastformfix::RecordBytes(file, 3, 63);
  ASSERT_GT(record.size(), 300u);
  EXPECT_EQ(record[10], 2) << "version 2";
  // The list takes the record's last 300 bytes: a head of 12 and three regions of 96, each eight
  // vectors of three floats. The size in the head counts the head too.
  const size_t tail = record.size() - 300;
  int32_t head[3] = {};
  std::memcpy(head, &record[tail], 12);
  EXPECT_EQ(head[0], 300);
  EXPECT_EQ(head[1], 1);
  EXPECT_EQ(head[2], 3);
  float x = 0;
  // Skips the head, two whole regions and two 12-byte corners. The third box's third corner is
  // (12, 30), so 12 is expected; had directions been stored between the corners, this place would
  // hold 10.
  std::memcpy(&x, &record[tail + 12 + 96 * 2 + 24], 4);
  EXPECT_FLOAT_EQ(x, 12.0f) << "third region, third corner's X";

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* read = editfix::FirstFormOf<TOSplineSelectFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Regions().Count, 3);
  EXPECT_NE(read->DefaultModelItem(), nullptr) << "the default model's reference resolved";
  // Saving the tree that was read must give the same record, so nothing is lost or reordered on
  // the way in.
  EXPECT_EQ(lastformfix::RecordBytes(BuildTreeFile(back, GlobalMordanaProperty()), 3, 63), record);
}

TEST_F(SplineSelectForm, ARegionListOfAnotherFormatOrWithTooLargeACountIsSkippedToItsEnd) {
  // Builds a list whose head may contradict its real length. The 4 extra bytes behind it show
  // whether the reader stops at the stated size.
  const auto list = [](int32_t size, int32_t format, int32_t count, size_t bytes) {
    std::vector<uint8_t> b(bytes + 4, 0xAB);
    const int32_t head[3] = {size, format, count};
    std::memcpy(b.data(), head, 12);
    return b;
  };
  struct TCase {
    const char* What;
    int32_t Size, Format, Count;
    size_t Bytes;
    int32_t Regions;
    int64_t End;
  };
  // One region needs 12 + 96 = 108 bytes, so a count of 1000 cannot fit. A size of 5000 runs past
  // the 112 bytes present, and the position then ends at the stream's end.
  for (const TCase& c :
       {TCase{"format 2", 108, 2, 1, 108, 0, 108}, TCase{"format 1", 108, 1, 1, 108, 1, 108},
        TCase{"count beyond the size", 108, 1, 1000, 108, 0, 108}, TCase{"negative count", 12, 1, -1, 12, 0, 12},
        TCase{"size beyond the record", 5000, 1, 1, 108, 0, 112}}) {
    // A region is there before each read. The good case must still end with 1 and the skipped ones
    // with 0, so reading replaces the list in either case.
    SplineSelectBox(form->Regions(), 0, 0, 1, 1);
    TMemoryStream stream(list(c.Size, c.Format, c.Count, c.Bytes));
    form->ReadRegions(stream);
    EXPECT_EQ(form->Regions().Count, c.Regions) << c.What;
    EXPECT_EQ(stream.GetPosition(), c.End) << c.What;
  }
}

TEST(SplineSelectFormAlone, WithoutAnOutputTheRebuildFailsWithOutputModelIsNil) {
  // There is no fixture here to start the Qt application, and a widget cannot be created without
  // one.
  QtTestApp();
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TOSplineSelectFeatureForm form;
  form.Rebuild();
  EXPECT_FALSE(form.GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Unable to select spline (Output model is NIL)");
}

}  // namespace
