// The last spline cut form on a ball carrying curves: the naming of
// unnamed and repeated curves, picking and unpicking by the ray, reversing
// at every rebuild, the default deleting all curves, a closed loop cutting
// the mesh along it, a set that is no loop failing with a reason,
// Cancel restoring the input, and the record of all three versions.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <cmath>
#include <cstring>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "lasts/qt/OLastSplineCutFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/lasts/qt/LastFormFixtures.h"

namespace {

// Drives the cut form through picks, option boxes and rebuilds, and compares its output model with
// its input model. The fixture opens the form first, puts two curves straight into the input model
// and rebuilds, so that the tests can find them in the output by name. Picking is done with rays
// aimed at known curve points. The record test works on bytes: it reads a saved tree into a second
// document, then splices handmade records of the earlier versions into the same file.
TSysSpline* SplineCutTestCurve(TSysModel& m, const std::string& name, const std::vector<TVector3f>& points,
                               bool closed) {
  auto* s = new TSysSpline;
  s->Name = name;
  for (const TVector3f& p : points) s->AddPoint(p);
  s->SetClosed(closed);
  m.Splines->Add(s);
  return s;
}

// The ring round the ball's equator, a little outside it.
std::vector<TVector3f> SplineCutTestRing(int n) {
  std::vector<TVector3f> points;
  for (int i = 0; i < n; ++i) {
    // The last point stops one step short of the first, and SetClosed joins them. With 48 points a
    // step is 7.5 degrees, so point 12 lies at (0, 0, 10.02), where PickRing aims.
    const double a = 2 * M_PI * i / n;
    points.push_back({float(10.02 * std::cos(a)), 0.0f, float(10.02 * std::sin(a))});
  }
  return points;
}

class LastSplineCutForm : public editfix::TBallDocumentTest {
 protected:
  void RegisterForms() override { RegisterLastSplineCutForm(); }
  void SetUp() override {
    TBallDocumentTest::SetUp();
    form = Insert<TOLastSplineCutFeatureForm>(afOLastSplineCut, model);
    ASSERT_NE(form, nullptr);
    doc.EditItem(form->GetTreeItem());
    TSysModel& in = *form->GetInputModel();
    // The order in which the curves are added matters: the All button is expected to list ring
    // before arc.
    SplineCutTestCurve(in, "ring", SplineCutTestRing(48), true);
    SplineCutTestCurve(in, "arc", {{0, 9, 4.4f}, {0, 9.5f, 3}, {0, 10, 0.2f}}, false);
    form->Rebuild();
  }
  TSysModel& Output() { return *form->GetOutputModel(); }
  // Down the Z axis through the ring's point at (0, 0, 10).
  void PickRing() { form->PickAtRay({0, 0, 100}, {0, 0, -1}); }
  TOLastSplineCutFeatureForm* form = nullptr;
};

TEST(LastSplineCutNames, UnnamedAndRepeatedCurvesGetNamesOfTheirOwn) {
  // The last curve of a repeated name keeps it and the earlier ones gain underscores, more the
  // further they are from the last: three curves named a become a__, a_ and a. Unnamed curves are
  // numbered from 1 in list order.
  const struct {
    std::vector<std::string> Before, After;
  } cases[] = {
      {{"", "a", "", "a", "b"}, {"Unnamed 1", "a_", "Unnamed 2", "a", "b"}},
      {{"a", "a", "a"}, {"a__", "a_", "a"}},
      {{"x", "y"}, {"x", "y"}},
  };
  for (const auto& c : cases) {
    TSysModel m;
    for (const std::string& name : c.Before) SplineCutTestCurve(m, name, {{0, 0, 0}, {1, 0, 0}}, false);
    TOLastSplineCutFeatureForm::NameUnnamedCurves(m);
    std::vector<std::string> names;
    for (const TSysSpline* s : *m.Splines) names.push_back(s->Name);
    EXPECT_EQ(names, c.After);
  }
}

TEST_F(LastSplineCutForm, ClickingACurveTwiceUnpicksIt) {
  PickRing();
  ASSERT_EQ(form->PickedNames, std::vector<std::string>{"ring"});
  ASSERT_EQ(form->ListBoxSplines->count(), 1);
  EXPECT_EQ(form->ListBoxSplines->item(0)->text().toStdString(), "ring (48 points - closed)");
  // The output's colours tell the two states apart: 255 for the picked ring, 32768 for the arc
  // left alone.
  EXPECT_EQ(Output().Splines->FindByName("ring")->Color, 255);
  EXPECT_EQ(Output().Splines->FindByName("arc")->Color, 32768);
  editfix::SaveShot(*form, "last-spline-cut-form.png");
  // The same ray again toggles the pick off, so both the stored names and the list box must end up
  // empty.
  PickRing();
  EXPECT_TRUE(form->PickedNames.empty());
  EXPECT_EQ(form->ListBoxSplines->count(), 0);
  form->btnAllClick();
  EXPECT_EQ(form->PickedNames, (std::vector<std::string>{"ring", "arc"}));
}

TEST_F(LastSplineCutForm, SwapReversesAtEveryRebuildAndCancelRestoresTheInput) {
  PickRing();
  form->chboxSwapSplineDirections->setChecked(true);
  // Both end points are copied before the first Apply, so each later check measures against the
  // curve as it was entered.
  const TVector3f first = form->GetInputModel()->Splines->FindByName("ring")->FirstPoint->Position();
  const TVector3f last = form->GetInputModel()->Splines->FindByName("ring")->LastPoint->Position();
  for (int i = 0; i < 2; ++i) {
    form->BtnApplyClick();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
    const TSysSpline* ring = Output().Splines->FindByName("ring");
    ASSERT_NE(ring, nullptr) << "the curves stay while the form is open";
    // The second pass expects the same start point as the first. If a rebuild reversed its own
    // previous result instead of the input, the ring would be back to its first point at i = 1.
    EXPECT_LT(VectorLength3f(VectorSub3f(ring->FirstPoint->Position(), last)), 1e-6f) << i;
  }
  form->BtnCancelClick();
  const TSysSpline* ring = Output().Splines->FindByName("ring");
  ASSERT_NE(ring, nullptr);
  EXPECT_LT(VectorLength3f(VectorSub3f(ring->FirstPoint->Position(), first)), 1e-6f);
}

TEST_F(LastSplineCutForm, TheDefaultDeletesAllCurvesAtOK) {
  PickRing();
  // No option is touched before OK, so the unpicked arc has to go as well as the picked ring.
  form->BtnOKClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(Output().Splines->SplineCount, 0);
}

TEST_F(LastSplineCutForm, APickedClosedLoopSplitsTheMeshAlongIt) {
  PickRing();
  form->chboxCutFacetModel->setChecked(true);
  form->chboxDeleteAllSplines->setChecked(false);
  form->BtnOKClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // The cut splits the facets along the ring: every facet lies on one side
  // of the equator's plane, and the two sides make up the mesh.
  int above = 0, below = 0, across = 0;
  for (const TSysFacet* f : Output().Facets) {
    // Corners within 1e-3 of the plane count for neither side, because the cut puts corners on the
    // plane itself. A facet with corners at Y = 0, 0 and 2 gives up = 1 and down = 0, and so
    // belongs above.
    int up = 0, down = 0;
    for (const TSysVertex* v : f->Vertex) {
      up += v->Y > 1e-3f ? 1 : 0;
      down += v->Y < -1e-3f ? 1 : 0;
    }
    if (up && down)
      ++across;
    else if (up)
      ++above;
    else
      ++below;
  }
  EXPECT_EQ(across, 0);
  EXPECT_GT(above, 0);
  EXPECT_GT(below, 0);
  EXPECT_EQ(above + below, Output().Facets.Count);
  EXPECT_GT(Output().Facets.Count, form->GetInputModel()->Facets.Count) << "the facets along the ring are split";
}

TEST_F(LastSplineCutForm, ASetThatIsNoClosedLoopFailsWithItsReason) {
  // This ray runs down at x = 0, z = 3 and meets the arc's middle point (0, 9.5, 3). The ring
  // crosses x = 0 only near z = 10 and z = -10, so it stays unpicked.
  form->PickAtRay({0, 100, 3}, {0, -1, 0});
  ASSERT_EQ(form->PickedNames, std::vector<std::string>{"arc"});
  form->chboxCutFacetModel->setChecked(true);
  form->BtnOKClick();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Unable to do spline cut (Picked splines do not form one closed loop)");
  // Delete-all is still on by default here, so finding both curves shows that a failed cut applies
  // none of its options.
  EXPECT_EQ(Output().Facets.Count, form->GetInputModel()->Facets.Count);
  EXPECT_EQ(Output().Splines->SplineCount, 2) << "the input restored";
}

TEST_F(LastSplineCutForm, TheRecordKeepsThePickedNamesAndReadsTheOlderVersions) {
  form->PickedNames = {"ring", "arc"};
  form->chboxCutFacetModel->setChecked(true);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const std::vector<uint8_t> record = lastformfix::RecordBytes(file, 3, 40);
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record[10], 3);
  int32_t count = 0;
  // The record ends in one 256-byte slot for each name, with the 32-bit count just before them:
  // for two names it starts 516 bytes from the end.
  std::memcpy(&count, &record[record.size() - 4 - 2 * 256], 4);
  EXPECT_EQ(count, 2);
  // A slot begins with the length of its name, here 4 for ring.
  EXPECT_EQ(record[record.size() - 2 * 256], 4);
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* read = editfix::FirstFormOf<TOLastSplineCutFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->PickedNames, (std::vector<std::string>{"ring", "arc"}));
  EXPECT_TRUE(read->chboxCutFacetModel->isChecked());
  // Writing the reread tree must give the same bytes, which also covers stored fields that no
  // check above looks at.
  EXPECT_EQ(lastformfix::RecordBytes(BuildTreeFile(back, GlobalMordanaProperty()), 3, 40), record);

  // Versions 1 and 2: the block at the data offset, the names at 512.
  const size_t at = editfix::RecordAt(file, 3, 40);
  for (const uint16_t version : {1, 2}) {
    // 512 bytes hold the header and the data block, and 256 more hold the single name slot.
    std::vector<uint8_t> old(512 + 256, 0);
    std::memcpy(old.data(), &file[at], 10);
    const uint32_t length = 512 + 256;
    // The copied header still carries the newer record's length in bytes 2 to 5, so it is replaced
    // by 768 to match the new size.
    std::memcpy(&old[2], &length, 4);
    old[10] = uint8_t(version);
    old[11] = 0;
    std::memcpy(&old[12], &file[at + 12], kTreeFileDataOffset - 12);
    old[kTreeFileDataOffset + 4] = 1;  // delete splines
    const int32_t one = 1;
    std::memcpy(&old[kTreeFileDataOffset + 8], &one, 4);
    // The byte is 0 in both versions, but only version 2 takes it up. That is why the box is
    // expected to be checked for version 1 and unchecked for version 2.
    old[kTreeFileDataOffset + 12] = 0;  // delete all splines off (version 2)
    old[512] = 3;
    // Names are stored with one byte per character. E9 comes back as the UTF-8 pair C3 A9, so
    // three stored bytes become five.
    std::memcpy(&old[513], "\xe9t\xe9", 3);
    std::vector<uint8_t> bytes(file.begin(), file.begin() + std::ptrdiff_t(at));
    bytes.insert(bytes.end(), old.begin(), old.end());
    // The tail is taken from behind the newer record, whose size differs from the old one's.
    bytes.insert(bytes.end(), file.begin() + std::ptrdiff_t(at + record.size()), file.end());
    TAssyForm older;
    older.InitFeatureTree();
    ASSERT_TRUE(ReadTreeFileBytes(older, bytes, GlobalMordanaProperty(), "test").Complete) << version;
    auto* f = editfix::FirstFormOf<TOLastSplineCutFeatureForm>(older);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->PickedNames, std::vector<std::string>{"\xc3\xa9t\xc3\xa9"}) << version;
    EXPECT_TRUE(f->chboxDeleteSplines->isChecked());
    EXPECT_FALSE(f->chboxCutFacetModel->isChecked());
    EXPECT_EQ(f->chboxDeleteAllSplines->isChecked(), version == 1) << "the default stays in version 1";

    // A count beyond the record's room is a read error.
    const int32_t many = 5;
    // Five names would need 1280 bytes from offset 512, where the record has 256. The offset still
    // fits because the bytes before the record are unchanged.
    std::memcpy(&bytes[at + kTreeFileDataOffset + 8], &many, 4);
    TAssyForm broken;
    broken.InitFeatureTree();
    EXPECT_FALSE(ReadTreeFileBytes(broken, bytes, GlobalMordanaProperty(), "test").Complete) << version;
  }
}

TEST_F(LastSplineCutForm, ARebuildOnAModelWithoutCurvesKeepsThePickedNames) {
  // A template tree's cut is rebuilt before its last is read: the names it
  // stores are for that last, not for the empty model.
  form->PickedNames = {"feathCrv", "centreCrv"};
  // The fixture's ring and arc have to go first: with curves in the model, a rebuild drops stored
  // names that it cannot find there.
  form->GetInputModel()->Splines->Clear();
  form->Rebuild();
  EXPECT_EQ(form->PickedNames, (std::vector<std::string>{"feathCrv", "centreCrv"}));
  // Once the model carries curves, the names it lacks go.
  SplineCutTestCurve(*form->GetInputModel(), "feathCrv", SplineCutTestRing(12), true);
  form->Rebuild();
  EXPECT_EQ(form->PickedNames, std::vector<std::string>{"feathCrv"});
}

}  // namespace
