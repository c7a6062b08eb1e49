// The last top cut form on the closed fixture last: three balls place the
// fourth and turn the first plane up, the rebuild closes the cut with one
// "topCrv" and leaves no facet on the cut side of both planes (admesh finds
// the mesh closed), a hole under the cut line is closed first, "Only create
// cut spline" keeps the mesh, too many holes fail, Skip copies the input,
// the scroll bar's offsets and labels, and the record read back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/qt/OLastTopCutFeatureFormUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Gauge.h"
#include "tests/lasts/qt/LastFormFixtures.h"
#include "tests/meshops/MeshopsFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

// Places selection balls by ray, lets the form derive two cut planes from them, and checks what a
// rebuild leaves of the last. The balls come first in nearly every test, because the rebuild and
// both helper functions depend on the planes. One helper counts the facets beyond both planes, and
// the other removes facets from the input along the first plane. The facet count taken at set-up
// stands for the untouched input, so tests that punch holes compare with the input model's present
// count instead.
class LastTopCutForm : public lastformfix::TLastDocumentTest {
 protected:
  void RegisterForms() override { RegisterLastTopCutForm(); }
  void SetUp() override {
    TLastDocumentTest::SetUp();
    form = Insert<TOLastTopCutFeatureForm>(afOLastTopCut, model);
    ASSERT_NE(form, nullptr);
    doc.EditItem(form->GetTreeItem());
    ASSERT_NE(form->GetInputModel(), nullptr);
    facets = form->GetInputModel()->Facets.Count;
  }
  // Three balls round the leg at about two thirds of its height, the first
  // two on the inner side, the third on the outer one: their plane's normal
  // comes out pointing down, so the form turns it up.
  void PlaceThree() {
    form->RayDown({4, 13, 100}, {0, 0, -1});
    form->RayDown({8, 13, -100}, {0, 0, 1});
    form->RayDown({12, 12, 100}, {0, 0, -1});
  }
  TSysModel& Output() { return *form->GetOutputModel(); }
  TOLastTopCutFeatureForm* form = nullptr;
  int32_t facets = 0;
};

// Facets whose centroid lies beyond both planes by more than Margin.
int FacetsOnTheCutSide(TOLastTopCutFeatureForm& f, TSysModel& m, float margin) {
  int n = 0;
  for (const TSysFacet* facet : m.Facets) {
    TVector3f c{};
    for (const TSysVertex* v : facet->Vertex) c = VectorAdd3f(c, VectorScale3f(v->Position(), 1.0f / 3));
    // Each dot product is positive on the side its plane's normal points to. A facet counts only
    // if both exceed the margin: a = 0.5 with b = -0.2 is on the kept side. The margin also leaves
    // out facets lying in a plane, such as those closing the cut.
    const float a = VectorDot3f(VectorSub3f(c, f.PlaneCentre()), f.PlaneNormal());
    const float b = VectorDot3f(VectorSub3f(c, f.FourthBall()), f.SecondNormal());
    n += a > margin && b > margin ? 1 : 0;
  }
  return n;
}

TEST_F(LastTopCutForm, ThreeBallsPlaceTheFourthAndTheCutLeavesOneClosedTopCurve) {
  // The box starts unchecked, so finding it checked after the third ball shows that the form set
  // it.
  EXPECT_FALSE(form->chboxSwapCutDirection->isChecked());
  PlaceThree();
  ASSERT_EQ(form->Balls().Count, 4) << "the fourth ball placed by the form";
  EXPECT_TRUE(form->chboxSwapCutDirection->isChecked()) << "the downward normal was turned";
  EXPECT_GT(form->PlaneNormal().Y, 0.5f);
  // Without this check, planes that miss the last would also satisfy the zero expected of the
  // output below.
  ASSERT_GT(FacetsOnTheCutSide(*form, *form->GetInputModel(), 1e-3f), 0) << "the planes cut nothing off";

  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_EQ(lastformfix::CurvesNamed(Output(), "topCrv"), 1);
  EXPECT_TRUE(Output().Splines->FindByName("topCrv")->GetClosed());
  EXPECT_EQ(FacetsOnTheCutSide(*form, Output(), 1e-3f), 0);
  EXPECT_LT(Output().Facets.Count, facets);
  meshopsfix::ExpectAdmeshClosed(Output());
  editfix::SaveShot(*form, "last-top-cut-form.png");
}

// Deletes the input's facets that the first plane crosses at the given
// angles round its section (one hole each), the first at about the inner
// side; answers how many went.
int PunchHoles(TOLastTopCutFeatureForm& f, int count) {
  TSysModel& m = *f.GetInputModel();
  std::vector<TSysFacet*> gone;
  for (int k = 0; k < count; ++k) {
    // The aims are spread evenly round the circle: for seven holes they are about 51.4 degrees
    // apart.
    const double angle = 2 * M_PI * k / count;
    // The aim lies 8 units from the plane's centre in X and Z and ignores the plane's tilt. It
    // only has to single out the nearest crossed facet.
    const TVector3f aim = VectorAdd3f(f.PlaneCentre(), {float(8 * std::cos(angle)), 0, float(8 * std::sin(angle))});
    TSysFacet* best = nullptr;
    float bestDist = 1e9f;
    for (TSysFacet* facet : m.Facets) {
      int above = 0;
      TVector3f c{};
      for (const TSysVertex* v : facet->Vertex) {
        above += VectorDot3f(VectorSub3f(v->Position(), f.PlaneCentre()), f.PlaneNormal()) > 0 ? 1 : 0;
        c = VectorAdd3f(c, VectorScale3f(v->Position(), 1.0f / 3));
      }
      // With none or all three corners above, the facet lies on one side. One or two above means
      // that the plane crosses it.
      if (above == 0 || above == 3) continue;
      const float d = VectorLength3f(VectorSub3f(c, aim));
      // A facet already chosen is passed over, so two neighbouring aims cannot count the same one
      // twice.
      if (d < bestDist && std::find(gone.begin(), gone.end(), facet) == gone.end()) bestDist = d, best = facet;
    }
    // No facet is found once all the crossed ones are taken. The number returned is then lower
    // than asked, which is why the callers assert it.
    if (best) gone.push_back(best);
  }
  // Deleting waits until every choice is made, so the facet list does not change while it is being
  // walked.
  for (TSysFacet* facet : gone) m.DeleteFacet(facet, false);
  return static_cast<int>(gone.size());
}

TEST_F(LastTopCutForm, AHoleUnderTheCutLineIsClosedFirst) {
  PlaceThree();
  // The helper aims with the form's own plane, so the balls must be placed before it. It changes
  // the input model, from which the rebuild starts.
  ASSERT_EQ(PunchHoles(*form, 1), 1);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_EQ(lastformfix::CurvesNamed(Output(), "topCrv"), 1);
  EXPECT_EQ(FacetsOnTheCutSide(*form, Output(), 1e-3f), 0);
  meshopsfix::ExpectAdmeshClosed(Output());
}

TEST_F(LastTopCutForm, SevenHolesUnderTheCutLineFail) {
  PlaceThree();
  ASSERT_EQ(PunchHoles(*form, 7), 7);
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Unable to cut last top part (Unable to close all intersected holes)");
  // The comparison is with the input as it is now, seven facets short, and not with the count from
  // set-up.
  EXPECT_EQ(Output().Facets.Count, form->GetInputModel()->Facets.Count) << "the input restored";
}

TEST_F(LastTopCutForm, SplineOnlyKeepsTheMeshAndSkipCopiesTheInput) {
  PlaceThree();
  form->chboxCreateSplineOnly->setChecked(true);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // The curve is made, but the mesh keeps its full facet count.
  EXPECT_EQ(Output().Facets.Count, facets);
  EXPECT_EQ(lastformfix::CurvesNamed(Output(), "topCrv"), 1);

  // Spline only stays checked, so this also shows that Skip takes precedence: the curve of the
  // previous rebuild is gone from the output.
  form->chboxSkip->setChecked(true);
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(Output().Facets.Count, facets);
  EXPECT_EQ(lastformfix::CurvesNamed(Output(), "topCrv"), 0);

  form->chboxSkip->setChecked(false);
  // With Skip off again, the missing balls are an error.
  form->btnClearClick();
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Unable to cut last top part (Place 4 selection balls defining the cut planes)");
}

// The document's gauge through a rebuild: range 0..100 from 0, then eleven
// steps of ten held at 100; a failed rebuild leaves it at its start.
TEST_F(LastTopCutForm, TheRebuildFillsTheGaugeInStepsOfTen) {
  // Every new position; the range's changes repaint it too.
  std::vector<int32_t> positions;
  TGauge& gauge = *doc.GetGauge();
  int32_t last = gauge.GetProgress();
  doc.SetGaugeChanged([&] {
    // Only a changed position is noted, so a repaint at the same value adds nothing to the list.
    if (gauge.GetProgress() != last) positions.push_back(last = gauge.GetProgress());
  });
  const std::vector<int32_t> steps{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  PlaceThree();
  form->chboxCreateSplineOnly->setChecked(true);
  // Both modes must show the same eleven positions, although Skip leaves out the work between
  // them.
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "Skip" : "spline only");
    form->chboxSkip->setChecked(skip);
    // A foreign range and position are set first, so the rebuild has to restore 0 to 100 itself,
    // and its return from 333 to 0 is noted as the first step.
    gauge.SetMaxValue(500);
    gauge.SetProgress(333);
    // Setting 333 may itself have been noted, so the list is emptied just before the rebuild.
    positions.clear();
    form->Rebuild();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
    EXPECT_EQ(gauge.GetMinValue(), 0);
    EXPECT_EQ(gauge.GetMaxValue(), 100);
    EXPECT_EQ(positions, steps);
  }
  form->chboxSkip->setChecked(false);
  form->btnClearClick();
  gauge.SetProgress(333);
  positions.clear();
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  // The rebuild goes back from 333 to 0 and then fails for want of balls, before the first step of
  // ten.
  EXPECT_EQ(positions, std::vector<int32_t>{0});
  // No balls are left, so Skip is what lets this rebuild get through.
  form->chboxSkip->setChecked(true);
  form->ChBoxShowGauge->setChecked(false);
  positions.clear();
  form->Rebuild();
  EXPECT_TRUE(positions.empty()) << "no gauge with Show Gauge off";
  // The callback refers to local variables of this test, so it is detached before they go out of
  // scope.
  doc.SetGaugeChanged(nullptr);
}

TEST_F(LastTopCutForm, TheScrollBarDrivesTheOffsetAndItsLabel) {
  // Position 50 is the middle, ten positions make one unit of offset and a unit is 5 mm: 100 gives
  // (100 - 50) / 10 = 5, shown as 25.0 mm.
  const struct {
    int Position;
    double Offset;
    const char* Label;
  } cases[] = {{50, 0, "Plane offset: 0.0 mm"}, {100, 5, "Plane offset: 25.0 mm"}, {0, -5, "Plane offset: -25.0 mm"}};
  for (const auto& c : cases) {
    form->ScrollBarLastOffset->setValue(c.Position);
    form->ScrollBarLastOffsetChange();
    EXPECT_DOUBLE_EQ(static_cast<double>(form->editPlaneOffset->GetValue()), c.Offset) << c.Position;
    EXPECT_EQ(form->Label3->text().toStdString(), c.Label);
  }
}

TEST_F(LastTopCutForm, TheEditionsCheckTheBallsAndTheTopCurveAtOK) {
  GlobalMordanaProperty().Edition = 7;
  GlobalMordanaProperty().UserLevel = 1;
  form->chboxCreateSplineOnly->setChecked(true);
  // No balls are placed yet, so OK can succeed only because Skip passes over the checks.
  form->chboxSkip->setChecked(true);
  form->BtnOKClick();
  EXPECT_TRUE(form->GetRebuildSucceeded()) << "Skip: no checks";
  // OK has ended the editing, so the form is opened again for the second half.
  doc.EditItem(form->GetTreeItem());
  form->chboxSkip->setChecked(false);
  PlaceThree();
  messages.Clear();
  form->BtnOKClick();
  EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // With four balls and a top curve in place the checks raise no message. The list was cleared
  // before OK, so only that step is judged.
  EXPECT_TRUE(messages.Requests().empty());
}

TEST_F(LastTopCutForm, TheRecordKeepsTheControlsAndTheBalls) {
  PlaceThree();
  form->editRotAngle->SetValue(30);
  form->chboxCreateSplineOnly->setChecked(true);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const std::vector<uint8_t> record = lastformfix::RecordBytes(file, 3, 50);
  ASSERT_GT(record.size(), size_t(kTreeFileDataOffset));
  EXPECT_EQ(record[10], 1);
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* read = editfix::FirstFormOf<TOLastTopCutFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  // The ball placed by the form is stored along with the three placed by ray.
  EXPECT_EQ(read->Balls().Count, 4);
  EXPECT_DOUBLE_EQ(static_cast<double>(read->editRotAngle->GetValue()), 30.0);
  EXPECT_TRUE(read->chboxCreateSplineOnly->isChecked());
  EXPECT_EQ(lastformfix::RecordBytes(BuildTreeFile(back, GlobalMordanaProperty()), 3, 50), record);

  const size_t at = editfix::RecordAt(file, 3, 50);
  // The file is cut off three bytes before the end of this record, so the reader runs out of data
  // inside it and must report the tree as incomplete.
  std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at + record.size() - 3));
  TAssyForm broken;
  broken.InitFeatureTree();
  EXPECT_FALSE(ReadTreeFileBytes(broken, cut, GlobalMordanaProperty(), "test").Complete);
}

TEST_F(LastTopCutForm, ANormalUserOfTheLastEditionsGetsTheCompactPanel) {
  // The layout is chosen on opening, so the form opened by the fixture is closed before the
  // settings change.
  form->BtnCancelClick();
  GlobalMordanaProperty().UserLevel = 0;
  GlobalMordanaProperty().Edition = 7;
  form->editPlaneOffset->SetValue(2.5);
  doc.EditItem(form->GetTreeItem());
  EXPECT_TRUE(form->panelSorvikScanSkin->isVisible());
  EXPECT_FALSE(form->TC1->isVisible());
  // The bar follows the stored offset in the other direction: 2.5 units is 50 + 2.5 * 10 = 75, or
  // 12.5 mm on the label.
  EXPECT_EQ(form->ScrollBarLastOffset->value(), 75);
  EXPECT_EQ(form->Label3->text().toStdString(), "Plane offset: 12.5 mm");
  EXPECT_TRUE(form->chboxSwapCutDirection->isVisible()) << "Swap and Clear on the panel";
  // isVisibleTo asks about the picture relative to the form, whether or not the form itself is on
  // the screen.
  EXPECT_TRUE(form->ImageScan->isVisibleTo(form));
  EXPECT_FALSE(form->ImageModelling->isVisibleTo(form));
  editfix::SaveShot(*form, "last-top-cut-panel.png");
  form->BtnCancelClick();
  // Skip is set while the form is closed, because its position is decided when it opens.
  form->chboxSkip->setChecked(true);
  doc.EditItem(form->GetTreeItem());
  EXPECT_EQ(form->x(), -10000) << "Skip: moved off the screen";
  form->BtnCancelClick();
}

}  // namespace
