// The last centre line form on the fixture last given only its topCrv and
// feathCrv: while open only the symmetric and machine centre curves come
// out; at OK the front, back and optical centre curves and the four halves,
// the inner ones on the last's inner side (z > 0) and all oriented; a
// closed topCrv is made from the top halves first; an open topCrv fails;
// a dragged marker survives a rebuild until Default; and the record.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/LastCurveUnit.h"
#include "lasts/qt/OLastCentreLineFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "tests/lasts/qt/LastFormFixtures.h"

namespace {

// Searches again after each removal, so duplicates of a name all go; a name that is not there
// changes nothing. The curve is taken out of the list before it is deleted, so the next search
// cannot meet a freed one.
void CentreLineDrop(TSysModel& m, const std::string& name) {
  while (TSysSpline* s = m.Splines->FindByName(name)) {
    m.Splines->Remove(s);
    delete s;
  }
}

// Squared distance from p to the nearest vertex, not to the segments between vertices. That is
// enough to compare two curves; a caller that wants a length takes the root. A curve without
// points gives the largest float.
float CentreLineNearestSqr(const TSysSpline& s, const TVector3f& p) {
  float best = std::numeric_limits<float>::max();
  for (const TSysVertex* v : s.Points()) best = std::min(best, VectorSqrLength3f(VectorSub3f(v->Position(), p)));
  return best;
}

TVector3f CentreLineCentre(const TSysSpline& s) {
  TVector3f c{};
  s.GetCenter(c);
  return c;
}

// Fixture that inserts the form on the model, opens it and then prepares the curves in its input
// model. The tests edit that input, press Apply or OK, and look at the output model.
class LastCentreLineForm : public lastformfix::TLastDocumentTest {
 protected:
  void RegisterForms() override { RegisterLastCentreLineForm(); }
  void SetUp() override {
    TLastDocumentTest::SetUp();
    form = Insert<TOLastCentreLineFeatureForm>(afOLastCentreLine, model);
    ASSERT_NE(form, nullptr);
    doc.EditItem(form->GetTreeItem());
    // Input() dereferences this pointer, so it is checked once the form is open and before the
    // curves are added.
    ASSERT_NE(form->GetInputModel(), nullptr);
    TSysModel& in = Input();
    AddLastCurves(in);
    ASSERT_TRUE(CombineLastFeatherCurves(&in));
    // These are curves the form has to make itself. With them gone from the input, finding one of
    // these names in the output shows that the form built it.
    for (const char* name : {"centreCrv", "heelCrv", "opticalCentreCrv", "inTopCrv", "outTopCrv"})
      CentreLineDrop(in, name);
  }
  TSysModel& Input() { return *form->GetInputModel(); }
  TSysModel& Output() { return *form->GetOutputModel(); }
  // Null when the output has no curve of that name. Each call searches again, so a test does not
  // hold on to a curve from before a rebuild.
  const TSysSpline* Out(const std::string& name) { return Output().Splines->FindByName(name); }
  TOLastCentreLineFeatureForm* form = nullptr;
};

TEST_F(LastCentreLineForm, ApplyGivesTheCentreCurvesOnlyAndOKTheNamedCurvesAndHalves) {
  form->BtnApplyClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  editfix::SaveShot(*form, "last-centre-line-form.png");
  EXPECT_NE(Out("symmetricCentreCrv"), nullptr);
  EXPECT_NE(Out("machineCentreCrv"), nullptr);
  for (const char* name : {"heelCrv", "centreCrv", "opticalCentreCrv", "inTopCrv", "inFeathCrv"})
    EXPECT_EQ(Out(name), nullptr) << name << " while open";
  ASSERT_TRUE(form->MarkersPlaced());
  // A curve needs at least two points to show as a line.
  for (int i = 0; i < 3; ++i) EXPECT_GT(form->DisplayCurve(i).PointCount, 1) << i;
  EXPECT_EQ(form->DisplayCurve(0).Color, TOLastCentreLineFeatureForm::kDisplayCurveColour);

  form->BtnOKClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // Counted rather than just looked up: OK rebuilds after Apply has already done so, and a second
  // run that added to the first one's curves would give 2.
  for (const char* name : {"symmetricCentreCrv", "machineCentreCrv", "heelCrv", "centreCrv", "opticalCentreCrv",
                           "inTopCrv", "outTopCrv", "inFeathCrv", "outFeathCrv"})
    EXPECT_EQ(lastformfix::CurvesNamed(Output(), name), 1) << name;
  // The whole curves are replaced by their halves, so they must not stay beside them.
  EXPECT_EQ(Out("topCrv"), nullptr);
  EXPECT_EQ(Out("feathCrv"), nullptr);
  // The fixture's inner side is z > 0.
  EXPECT_GT(CentreLineCentre(*Out("inTopCrv")).Z, CentreLineCentre(*Out("outTopCrv")).Z);
  EXPECT_GT(CentreLineCentre(*Out("inFeathCrv")).Z, CentreLineCentre(*Out("outFeathCrv")).Z);
  // The halves end at the markers.
  const TSysSpline& inFeather = *Out("inFeathCrv");
  const TVector3f ends[2] = {form->Marker(TOLastCentreLineFeatureForm::mkHeelBottom).Position,
                             form->Marker(TOLastCentreLineFeatureForm::mkToeBottom).Position};
  // Either end of the half may match a marker here, as its direction is checked separately by the
  // rules below.
  for (const TVector3f& e : ends)
    EXPECT_LT(std::min(VectorLength3f(VectorSub3f(inFeather.FirstPoint->Position(), e)),
                       VectorLength3f(VectorSub3f(inFeather.LastPoint->Position(), e))),
              0.05f);
  // The same ends as the fixture's own inner feather half (the computed heel
  // point lies 0.14 from the fixture's heel end, the toe ends agree closer).
  TSysModel fixture;
  lastfix::MakeLast(fixture);
  const TSysSpline& own = *fixture.Splines->FindByName("inFeathCrv");
  // The distance is taken to the nearest vertex, and the root turns the squared value into a
  // length. The limit of 0.2 leaves room for the 0.14 at the heel.
  for (const TVector3f& e : {own.FirstPoint->Position(), own.LastPoint->Position()})
    EXPECT_LT(std::sqrt(CentreLineNearestSqr(inFeather, e)), 0.2f) << e.X << "," << e.Y << "," << e.Z;
  // Oriented: the inner halves start at the front, the outer ones at the
  // heel, centreCrv at the inner feather half, heelCrv at the inner top half.
  const struct {
    // A curve runs the right way when its first point is nearer to Near than to Far. inFeathCrv,
    // for example, must start by centreCrv and so end by heelCrv; reversed, its first point would
    // lie at heelCrv and the check would fail.
    const char *Curve, *Near, *Far;
  } rules[] = {{"inFeathCrv", "centreCrv", "heelCrv"},  {"inTopCrv", "centreCrv", "heelCrv"},
               {"outFeathCrv", "heelCrv", "centreCrv"}, {"outTopCrv", "heelCrv", "centreCrv"},
               {"centreCrv", "inFeathCrv", "inTopCrv"}, {"heelCrv", "inTopCrv", "inFeathCrv"}};
  for (const auto& r : rules) {
    const TVector3f first = Out(r.Curve)->FirstPoint->Position();
    EXPECT_LE(CentreLineNearestSqr(*Out(r.Near), first), CentreLineNearestSqr(*Out(r.Far), first)) << r.Curve;
  }
}

TEST_F(LastCentreLineForm, TheTopHalvesMakeAClosedTopCurveFirst) {
  // SetUp dropped the top halves and left the whole curve; this turns that round. The halves come
  // from a fresh last, and copies are added because that last still owns its curves.
  CentreLineDrop(Input(), "topCrv");
  TSysModel halves;
  lastfix::MakeLast(halves);
  for (const char* name : {"inTopCrv", "outTopCrv"})
    Input().Splines->Add(TSysSpline::CreateCopy(*halves.Splines->FindByName(name), false));
  form->BtnApplyClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // The joined curve can be seen here because Apply does not split it; OK would replace it with
  // the two halves.
  ASSERT_NE(Out("topCrv"), nullptr);
  EXPECT_TRUE(Out("topCrv")->GetClosed());
  EXPECT_NE(Out("symmetricCentreCrv"), nullptr);
}

TEST_F(LastCentreLineForm, AnOpenTopCurveCannotBeSplit) {
  // Only the closed flag changes, the points stay where they are, so it is the flag that makes the
  // split fail.
  Input().Splines->FindByName("topCrv")->SetClosed(false);
  // OK is needed here, since the top curve is split only then and not by Apply.
  form->BtnOKClick();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Unable to find centre lines (Unable to split top curve)");
  EXPECT_EQ(Out("centreCrv"), nullptr) << "the input restored";
}

TEST_F(LastCentreLineForm, ADraggedMarkerSurvivesARebuildUntilDefault) {
  form->BtnApplyClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  using F = TOLastCentreLineFeatureForm;
  // The label gives the marker's distance from this computed point, so an untouched marker reads
  // 0.0 mm.
  const TVector3f heel = form->ComputedPoint(F::mkHeelBottom);
  EXPECT_EQ(form->MarkerLabel(F::mkHeelBottom), "0.0 mm");
  // Pressed from behind the heel, dragged to a feather point further on.
  ASSERT_TRUE(form->PressAtRay(mbLeft, TShiftState{ssLeft}, VectorAdd3f(heel, {-50, 0, 0}), {1, 0, 0}));
  // The ray started 50 behind the heel in x and ran straight through the computed point, so it is
  // the heel's lower marker that is picked up.
  EXPECT_EQ(form->DraggedMarker(), F::mkHeelBottom);
  const TSysSpline& feather = *Out("feathCrv");
  TVector3f target{};
  float best = std::numeric_limits<float>::max();
  for (const TSysVertex* v : feather.Points()) {
    // Looks for the feather vertex whose distance from the heel is closest to 3: of two vertices
    // 2.6 and 3.3 away, d is 0.4 and 0.3, and the second wins. The test on Z keeps to one side, as
    // the closed curve leaves the heel both ways.
    const float d = std::fabs(VectorLength3f(VectorSub3f(v->Position(), heel)) - 3.0f);
    if (v->Z > heel.Z && d < best) {
      best = d;
      target = v->Position();
    }
  }
  const TVector3f from = VectorAdd3f(target, {0, 0, 50});
  // The ray starts 50 from the target in z, so its direction comes out as (0, 0, -1) and it meets
  // the feather line at the target.
  ASSERT_TRUE(form->DragToRay(from, VectorNormalize3f(VectorSub3f(target, from))));
  EXPECT_TRUE(form->ReleaseMarker());
  const TVector3f dragged = form->Marker(F::mkHeelBottom).Position;
  // The target lies about 3 away, so a limit of 1 proves a real move without asking for an exact
  // landing spot.
  EXPECT_GT(VectorLength3f(VectorSub3f(dragged, heel)), 1.0f);
  EXPECT_NE(form->MarkerLabel(F::mkHeelBottom), "0.0 mm");

  form->BtnApplyClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // The tolerance is tight because the rebuild must leave the dragged position as it was, not work
  // out one close to it.
  EXPECT_LT(VectorLength3f(VectorSub3f(form->Marker(F::mkHeelBottom).Position, dragged)), 1e-6f);
  form->btnDefaultClick();
  EXPECT_LT(VectorLength3f(VectorSub3f(form->Marker(F::mkHeelBottom).Position, form->ComputedPoint(F::mkHeelBottom))),
            1e-6f);
  EXPECT_EQ(form->MarkerLabel(F::mkHeelBottom), "0.0 mm");
}

TEST_F(LastCentreLineForm, TheModellingEditionShowsItsPanelWithTheDefaultButton) {
  const TGlobalMordanaProperty saved = GlobalMordanaProperty();
  GlobalMordanaProperty().Edition = 8;
  // The form is open since SetUp, so it is hidden and opened again to come up under the changed
  // edition.
  form->hide();
  doc.EditItem(form->GetTreeItem());
  // isVisibleTo asks whether the widget would show along with the form, whether or not the form
  // itself is on screen.
  EXPECT_TRUE(form->PanelSorvikModellingSkin->isVisibleTo(form));
  EXPECT_FALSE(form->TC1->isVisibleTo(form));
  ASSERT_TRUE(form->MarkersPlaced());
  using F = TOLastCentreLineFeatureForm;
  form->Marker(F::mkToeBottom).Position = VectorAdd3f(form->ComputedPoint(F::mkToeBottom), {0, 0, 1});
  // A move of 1 in model units reads as 5.0 mm, so the label is not the plain model distance.
  EXPECT_EQ(form->MarkerLabel(F::mkToeBottom), "5.0 mm");
  // click() goes through the button's signal, so this also covers its connection to the handler.
  form->btnSkinDefault->click();
  EXPECT_EQ(form->MarkerLabel(F::mkToeBottom), "0.0 mm");
  GlobalMordanaProperty() = saved;
}

TEST_F(LastCentreLineForm, TheRecordKeepsTheMarkersByteForByte) {
  form->SetMarkersPlaced(true);
  // Each marker gets its own numbers, marker 3 for instance (3, 3.5, -3), so that swapped markers
  // or coordinates would show up.
  for (int i = 0; i < 4; ++i) form->Marker(i).Position = {float(i), float(i) + 0.5f, -float(i)};
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const std::vector<uint8_t> record = lastformfix::RecordBytes(file, 3, 61);
  // Must be fatal: with a shorter record the subtraction below would wrap round and index far
  // outside the vector.
  ASSERT_GT(record.size(), 52u);
  EXPECT_EQ(record[10], 1);
  // The markers' block closes the record: 4 bytes that begin with the placed flag, then four
  // positions of three 4-byte floats, 4 + 48 = 52.
  const size_t block = record.size() - 52;
  EXPECT_EQ(record[block], 1);
  float y3 = 0;
  // Marker 3 starts at 4 + 3 * 12 = 40 and its Y lies 4 further on. The bytes are copied out
  // because the vector gives no alignment for a float.
  std::memcpy(&y3, &record[block + 40 + 4], 4);
  EXPECT_FLOAT_EQ(y3, 3.5f);

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* read = editfix::FirstFormOf<TOLastCentreLineFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->MarkersPlaced());
  EXPECT_FLOAT_EQ(read->Marker(2).Position.Z, -2.0f);
  // Writing the document just read must give the same bytes again, which also covers the fields
  // not checked one by one above.
  EXPECT_EQ(lastformfix::RecordBytes(BuildTreeFile(back, GlobalMordanaProperty()), 3, 61), record);
}

}  // namespace
