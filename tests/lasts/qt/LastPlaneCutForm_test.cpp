// The last plane cut form: sections across X for the first three balls and
// along the feather curve for the fourth, N from the edit, auto place at the
// four shoe-size positions, two loops under one name, the modelling
// edition's OK checks and the record of both versions.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>
#include <cmath>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "lasts/qt/OLastPlaneCutFeatureFormUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Streams.h"
#include "tests/lasts/qt/LastFormFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

// Drives the plane cut form through its handlers and ray calls, then reads the sections back from
// the output model by curve name. The fixture opens the form on a last, adds the named curves to
// its input and rebuilds, so a test starts ready to place balls. Each ball gives the point of one
// plane, the count edit sets the number of planes, and the sections come out as planecut1,
// planecut2 and so on. The record test patches written bytes directly and so depends on the
// record's layout. A second fixture supplies two separate bodies for a plane that meets the model
// twice.
class LastPlaneCutForm : public lastformfix::TLastDocumentTest {
 protected:
  void RegisterForms() override { RegisterLastPlaneCutForm(); }
  // The input model is asked for only after EditItem has opened the form. The curves are then
  // added to it directly, behind the form's back, so the explicit Rebuild is what brings them into
  // the output.
  void SetUp() override {
    TLastDocumentTest::SetUp();
    form = Insert<TOLastPlaneCutFeatureForm>(afOLastPlaneCut, model);
    ASSERT_NE(form, nullptr);
    doc.EditItem(form->GetTreeItem());
    ASSERT_NE(form->GetInputModel(), nullptr);
    AddLastCurves(*form->GetInputModel());
    form->Rebuild();
  }
  TSysModel& Output() { return *form->GetOutputModel(); }
  TOLastPlaneCutFeatureForm* form = nullptr;
};

// The largest distance of the curves' points of Name from the plane.
float PlaneDeviation(const TSysModel& m, const std::string& name, const TVector3f& q, const TVector3f& n) {
  // Stays 0 when no curve has the name, so a small result proves something only once the curve is
  // known to exist. The normal must have unit length for the dot product to be a distance.
  float worst = 0;
  for (const TSysSpline* s : *m.Splines)
    if (s->Name == name)
      for (const TSysVertex* v : s->Points())
        worst = std::max(worst, std::fabs(VectorDot3f(VectorSub3f(v->Position(), q), n)));
  return worst;
}

TEST_F(LastPlaneCutForm, ThreeBallsCutAcrossXAndAFourthAlongTheFeatherCurve) {
  EXPECT_EQ(form->NumberOfPlanes(), 3);
  for (float x : {12.0f, 25.0f, 40.0f}) form->RayDown(lastformfix::Above(x, 0.2f), lastformfix::Down());
  ASSERT_EQ(form->Balls().Count, 3);
  for (int i = 1; i <= 3; ++i) {
    // Curve names count from 1 and plane points from 0: planecut1 belongs to PlanePoint(0), the
    // ball at X 12.
    const std::string name = "planecut" + std::to_string(i);
    ASSERT_EQ(lastformfix::CurvesNamed(Output(), name), 1) << name;
    EXPECT_LT(PlaneDeviation(Output(), name, form->PlanePoint(i - 1), {1, 0, 0}), 1e-3f) << name;
    EXPECT_NEAR(form->PlanePoint(i - 1).X, (i == 1 ? 12.0f : i == 2 ? 25.0f : 40.0f), 1e-3f);
  }
  EXPECT_TRUE(Output().Splines->FindByName("planecut1")->GetClosed());
  editfix::SaveShot(*form, "last-plane-cut-form.png");

  form->EditNumberOfPlaneCuts->SetValue(4);
  form->EditNumberOfPlaneCutsChange();
  EXPECT_EQ(form->Balls().Count, 0) << "a new count deletes the balls";
  // The fourth ball lies at X 30, between the second and the third, so it is the order of placing
  // and not the position that picks the plane along the feather curve.
  for (float x : {12.0f, 25.0f, 40.0f, 30.0f}) form->RayDown(lastformfix::Above(x, 0.2f), lastformfix::Down());
  ASSERT_EQ(lastformfix::CurvesNamed(Output(), "planecut4"), 1);
  TVector3f toe{}, heel{};
  ASSERT_TRUE(GetInnerFeatherEnds(&Output(), toe, heel));
  const TVector3f n = VectorNormalize3f(VectorSub3f(toe, heel));
  // If the feather ends lay along X, the fourth plane could not be told from the first three and
  // the checks below would pass for the wrong normal.
  EXPECT_GT(std::fabs(n.Y) + std::fabs(n.Z), 1e-3f) << "the fixture's feather ends do not lie along X";
  // A dot product of 1 fixes the sense as well as the direction: a normal from toe to heel would
  // give -1.
  EXPECT_NEAR(VectorDot3f(form->PlaneNormal(3), n), 1.0f, 1e-5f);
  EXPECT_LT(PlaneDeviation(Output(), "planecut4", form->PlanePoint(3), n), 1e-3f);

  // A drag moves the ball over the surface and its section with it.
  form->RayDown(lastformfix::Above(30, 0.2f), lastformfix::Down());
  // A press where a ball already lies picks that ball up instead of adding a fifth; index 3 is the
  // one placed at X 30.
  ASSERT_EQ(form->DraggedBall(), 3);
  form->RayMove(lastformfix::Above(33, 0.2f), lastformfix::Down());
  form->RayUp();
  EXPECT_EQ(form->DraggedBall(), -1);
  EXPECT_NEAR(form->PlanePoint(3).X, 33.0f, 1e-3f);
  EXPECT_LT(PlaneDeviation(Output(), "planecut4", form->PlanePoint(3), n), 1e-3f);
}

TEST_F(LastPlaneCutForm, TheCountIsTheWholePartOfTheEditClamped) {
  // The fraction is dropped, not rounded, and the result held to 0 to 10: 12.7 becomes 12 and then
  // 10, 3.9 gives 3, 0.5 gives 0, and 10 itself is still allowed.
  const struct {
    double Value;
    int32_t N;
  } cases[] = {{12.7, 10}, {-1, 0}, {3.9, 3}, {0.5, 0}, {10, 10}};
  for (const auto& c : cases) {
    form->EditNumberOfPlaneCuts->SetValue(c.Value);
    form->EditNumberOfPlaneCutsChange();
    EXPECT_EQ(form->NumberOfPlanes(), c.N) << c.Value;
  }
}

TEST_F(LastPlaneCutForm, AutoPlaceShootsFourBallsAtTheShoeSizePositions) {
  // The form still has its initial three planes here, one too few for the button.
  form->btnAutoPlaceClick();
  EXPECT_EQ(form->Balls().Count, 0) << "fewer than four planes: nothing placed";
  form->EditNumberOfPlaneCuts->SetValue(4);
  form->EditNumberOfPlaneCutsChange();
  form->editShoeSize->SetValue(40);
  form->btnAutoPlaceClick();
  ASSERT_EQ(form->Balls().Count, 4);
  TVector3f toe{}, heel{};
  ASSERT_TRUE(GetInnerFeatherEnds(&Output(), toe, heel));
  const float s = 40;
  // For size 40 the offsets are 38 / 5 = 7.6 and 2.3 * 40 / 5 = 18.4 from the heel end, and 80 / 5
  // = 16 back from the toe end. The fourth ball repeats the first one's X and differs from it by
  // its Z of 2.
  const float xs[4] = {heel.X + (s - 2) / 5, heel.X + 2.3f * s / 5, toe.X - 2 * s / 5, heel.X + (s - 2) / 5};
  const float zs[4] = {0, 0, 0, 2};
  for (int i = 0; i < 4; ++i) {
    const TVector3f p = form->PlanePoint(i);
    EXPECT_NEAR(p.X, xs[i], 1e-4f) << i;
    EXPECT_NEAR(p.Z, zs[i], 1e-4f) << i;
    EXPECT_LT(p.Y, 4.0f) << "hit from below, on the sole";
  }
  // At least one rather than exactly one, because a plane can cut the last in several loops that
  // share a name.
  for (int i = 1; i <= 4; ++i) EXPECT_GE(lastformfix::CurvesNamed(Output(), "planecut" + std::to_string(i)), 1) << i;
  form->btnClearClick();
  EXPECT_EQ(form->Balls().Count, 0);
  EXPECT_EQ(lastformfix::CurvesNamed(Output(), "planecut1"), 0);
}

TEST_F(LastPlaneCutForm, TheModellingEditionChecksBallsAndCurvesAtOK) {
  GlobalMordanaProperty().Edition = 8;
  GlobalMordanaProperty().UserLevel = 1;
  form->EditNumberOfPlaneCuts->SetValue(4);
  form->EditNumberOfPlaneCutsChange();
  form->BtnOKClick();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Please place 4 selection balls defining the cut planes");

  // OK has ended the first edit, so the item is opened again before the balls are placed.
  doc.EditItem(form->GetTreeItem());
  form->editShoeSize->SetValue(40);
  form->btnAutoPlaceClick();
  // Drops the message of the failed OK, so that the empty list below speaks for the second OK
  // alone.
  messages.Clear();
  form->BtnOKClick();
  EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_TRUE(messages.Requests().empty());
}

TEST_F(LastPlaneCutForm, TheRecordKeepsTheCountAndTheBallsAndReadsTheFirstVersion) {
  for (float x : {12.0f, 25.0f, 40.0f}) form->RayDown(lastformfix::Above(x, 0.2f), lastformfix::Down());
  // The change handler is not called here, since it is what deletes the balls at a new count and
  // the record has to hold all three.
  form->EditNumberOfPlaneCuts->SetValue(3.4);  // written rounded: 3
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t at = editfix::RecordAt(file, 3, 42);
  ASSERT_NE(at, 0u);
  uint32_t length = 0;
  // Counted from the record's start, the length is at byte 2, the version at byte 10 and the plane
  // count 4 bytes into the data. The length covers the whole record, so at + length is where the
  // next one begins.
  std::memcpy(&length, &file[at + 2], 4);
  EXPECT_GT(length, 512u + 4u);
  EXPECT_EQ(file[at + 10], 2);
  int32_t stored = 0;
  std::memcpy(&stored, &file[at + kTreeFileDataOffset + 4], 4);
  EXPECT_EQ(stored, 3);

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* read = editfix::FirstFormOf<TOLastPlaneCutFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Balls().Count, 3);
  EXPECT_EQ(read->NumberOfPlanes(), 3);
  // Writing the read form again also catches a field that was stored but lost in reading, which
  // the two counts above would not show.
  EXPECT_EQ(lastformfix::RecordBytes(BuildTreeFile(back, GlobalMordanaProperty()), 3, 42),
            lastformfix::RecordBytes(file, 3, 42))
      << "written again byte for byte";

  // Version 1: the block alone, 512 bytes, 7 planes.
  std::vector<uint8_t> old(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at + 512));
  // Version and length have to be changed together with the cut, so that the shortened record
  // agrees with its own head. Seven planes differ from the three written before, which proves that
  // the count comes from this record.
  old[at + 10] = 1;
  const uint32_t oldLength = 512;
  std::memcpy(&old[at + 2], &oldLength, 4);
  const int32_t seven = 7;
  std::memcpy(&old[at + kTreeFileDataOffset + 4], &seven, 4);
  // Whatever followed the long record is joined on behind the short one, so the rest of the tree
  // file stays readable.
  old.insert(old.end(), file.begin() + static_cast<std::ptrdiff_t>(at + length), file.end());
  TAssyForm older;
  older.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(older, old, GlobalMordanaProperty(), "test").Complete);
  auto* first = editfix::FirstFormOf<TOLastPlaneCutFeatureForm>(older);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->NumberOfPlanes(), 7);
  EXPECT_EQ(first->Balls().Count, 0);

  // Cut inside the selection stream.
  std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at + 520));
  // The file ends 8 bytes past the 512-byte block while the length field still announces the full
  // record.
  TAssyForm broken;
  broken.InitFeatureTree();
  EXPECT_FALSE(ReadTreeFileBytes(broken, cut, GlobalMordanaProperty(), "test").Complete);
}

TEST_F(LastPlaneCutForm, ANormalUserOfTheModellingEditionGetsThePanelWithAutoPlaceAsDefault) {
  // SetUp opened the form under the earlier settings; it is closed and opened again so that the
  // new edition and user level take effect.
  form->BtnCancelClick();
  GlobalMordanaProperty().UserLevel = 0;
  GlobalMordanaProperty().Edition = 8;
  doc.EditItem(form->GetTreeItem());
  EXPECT_TRUE(form->PanelSorvikModellingSkin->isVisible());
  EXPECT_FALSE(form->TC1->isVisible());
  // Enter presses the default button of a Qt dialog, so here it places the balls instead of
  // closing with OK.
  EXPECT_TRUE(form->btnAutoPlace->isDefault());
  EXPECT_FALSE(form->BtnOK->isDefault());
  editfix::SaveShot(*form, "last-plane-cut-panel.png");
  form->BtnCancelClick();
}

// Two balls side by side: a plane across both gives two loops, both
// "planecut1".
class LastPlaneCutTwoBodies : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterLastPlaneCutForm();
    TDocumentFormTest::SetUp();
    TSysModel both, second;
    meshfix::MakeSphere(both, 3);
    meshfix::MakeSphere(second, 3);
    // The bodies are moved apart along Z only, to -15 and +15, so a plane across X near the middle
    // passes through both.
    for (TSysVertex* v : both.Vertices) v->SetPosition({v->X * 10, v->Y * 10, v->Z * 10 - 15});
    for (TSysVertex* v : second.Vertices) v->SetPosition({v->X * 10, v->Y * 10, v->Z * 10 + 15});
    both.AppendModel(second, /*SelectedOnly=*/false);
    both.RecalcNormals(nullptr, true, true);
    both.SaveToSTLFile(dir.File("two.stl"), nullptr);
    form = Insert<TOLastPlaneCutFeatureForm>(afOLastPlaneCut, OpenFile(dir.File("two.stl")));
    ASSERT_NE(form, nullptr);
    doc.EditItem(form->GetTreeItem());
  }
  TOLastPlaneCutFeatureForm* form = nullptr;
};

TEST_F(LastPlaneCutTwoBodies, ASectionOfTwoLoopsGivesTwoCurvesOfOneName) {
  form->EditNumberOfPlaneCuts->SetValue(1);
  form->EditNumberOfPlaneCutsChange();
  // The ray comes down at Z 15 and meets just the second body, but the plane X = 0.5 has no end
  // and cuts the first as well: one ball, two loops.
  form->RayDown({0.5f, 100, 15}, {0, -1, 0});
  ASSERT_EQ(form->Balls().Count, 1);
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(lastformfix::CurvesNamed(*form->GetOutputModel(), "planecut1"), 2);
  for (const TSysSpline* s : *form->GetOutputModel()->Splines) EXPECT_TRUE(s->GetClosed());
}

}  // namespace
