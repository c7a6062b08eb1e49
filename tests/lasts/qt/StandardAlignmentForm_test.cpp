// The standard compare form with a standard made from the fixture last and
// profile curves cut from the standard's own heel-plane section: the
// heel-stick rule, the plane offset and its label, the curve best fit and
// the non-intersecting search finding a displaced profile back, the search's
// cost of a crossing placement and its end without selected points, a
// Shift-drag turning the curves, and the record (byte for byte, the 2-D
// window's right margin kept by a right-anchored window).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "features/FormStateStreamUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "lasts/qt/OLastStandardAlignmentFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Streams.h"
#include "tests/lasts/qt/LastFormFixtures.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// Radians in one degree. The form's angles are in radians, and the tests multiply or divide by
// this to speak in degrees.
constexpr float kStdAlignTestDegree = std::numbers::pi_v<float> / 180;

// The product turns about the origin first and then shifts by (x, y). The rotation takes the sine
// before the cosine; swapped, an angle of 0 would become a quarter turn.
TMatrix4x4f StdAlignTestPlacement(float x, float y, float angle) {
  return MatrixMultiply4x4f(TranslationMatrix4x4f(x, y, 0), RotationMatrixZ4x4f(std::sin(angle), std::cos(angle)));
}

class StandardAlignmentForm : public lastformfix::TLastDocumentTest {
 protected:
  void RegisterForms() override { RegisterLastStandardAlignmentForm(); }
  void SetUp() override {
    TLastDocumentTest::SetUp();
    // The standard is a second model node beside the fixture's own, so changing its curves does
    // not touch the model the form is inserted on.
    standardItem = OpenFile(dir.File("last.stl"));
    standard = doc.GetItemModel(standardItem);
    ASSERT_NE(standard, nullptr);
    // The default plane rules look for named curves on the standard and do nothing when inFeathCrv
    // is absent, so the curves are added before any test asks for a plane.
    AddLastCurves(*standard);
    form = Insert<TOLastStandardAlignmentFeatureForm>(afOLastStandardAlignment, model);
    ASSERT_NE(form, nullptr);
    doc.EditItem(form->GetTreeItem());
    ASSERT_NE(form->GetInputModel(), nullptr);
    form->AddFeatureLink(standardItem);
    // Makes sure the link was taken as the standard; the tests below have no section to work with
    // otherwise.
    ASSERT_EQ(form->StandardModel(), standard);
  }

  // The heel plane, and as the input's curves the section's part that
  // CurveFilter keeps, moved by the placement (X, Y, Angle) away from where
  // it belongs; every point selected unless Select is off.
  void ProfileFromSection(float x, float y, float angle, bool bottomOnly, bool select = true) {
    // The heel plane is set first because the profile is cut from the section curves it produces.
    form->comboboxStandardPlane->setCurrentIndex(0);
    form->btnDefaultPlaneClick();
    ASSERT_GT(form->SectionCurves().SplineCount, 0);
    TSysSplineList& input = *form->GetInputModel()->Splines;
    input.Clear();
    const TMatrix4x4f away = StdAlignTestPlacement(x, y, angle);
    for (const TSysSpline* s : form->SectionCurves()) {
      // The bounds are taken per curve, so the bottom part is judged against that curve's own
      // height and width.
      float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
      for (const TSysVertex* v : s->Points()) {
        minX = std::min(minX, v->X);
        maxX = std::max(maxX, v->X);
        minY = std::min(minY, v->Y);
        maxY = std::max(maxY, v->Y);
      }
      std::vector<TVector3f> points;
      std::vector<bool> keep;
      for (const TSysVertex* v : s->Points()) {
        points.push_back(v->Position());
        // Keeps the lowest 40 percent of the height without the outer 5 percent at each end. For a
        // curve from (0, 0) to (100, 20) that means Y below 8 and X between 5 and 95.
        keep.push_back(!bottomOnly || (v->Y < minY + 0.4f * (maxY - minY) && v->X > minX + 0.05f * (maxX - minX) &&
                                       v->X < maxX - 0.05f * (maxX - minX)));
      }
      // The longest kept run round the loop (it may wrap round the first
      // point).
      const size_t n = points.size();
      // A whole profile takes all n points from the first one, and the search loop below is then
      // skipped by its condition.
      size_t from = 0, longest = bottomOnly ? 0 : n;
      for (size_t i = 0; bottomOnly && i < n; ++i) {
        // A run is measured only from its first point, a kept one whose predecessor is not kept.
        // With five points kept as 1 1 0 0 1, index 0 is passed over because index 4 precedes it,
        // and the run starts at 4 with length 3.
        if (!keep[i] || keep[(i + n - 1) % n]) continue;
        size_t length = 0;
        while (length < n && keep[(i + length) % n]) ++length;
        // The strict comparison keeps the earliest of equally long runs. A run cannot cover the
        // whole loop, because the points at the smallest and largest X are never kept.
        if (length > longest) {
          longest = length;
          from = i;
        }
      }
      auto* profile = new TSysSpline;
      // The start index wraps round the loop, so the points stay in curve order across the seam.
      // The lowest flag bit marks a point as selected.
      for (size_t k = 0; k < longest; ++k) profile->AddPoint(points[(from + k) % n])->Flags |= select ? 1 : 0;
      // Only the copied points are moved. The section stays where it was and is the target the
      // searches have to find again.
      profile->Transform(away, false, false);
      input.Add(profile);
    }
    // The saved placement is cleared so that the search starts from the displaced position and not
    // from an earlier result.
    form->StandardOffsetX_SAVE = form->StandardOffsetY_SAVE = form->StandardAngle_SAVE = 0;
    form->Rebuild();
  }
  // The placement that undoes (X, Y, Angle).
  static void Undoing(float x, float y, float angle, float& ux, float& uy, float& ua) {
    // The offsets must come from the inverted matrix, as negating them is right only without a
    // turn. A shift of (1, 0) with a quarter turn is undone by (0, 1) and minus a quarter turn,
    // not by (-1, 0).
    TMatrix4x4f m = StdAlignTestPlacement(x, y, angle);
    MatrixInvert4x4f(m);
    ux = m[0][3];
    uy = m[1][3];
    ua = -angle;
  }

  TFeatureTreeItem* standardItem = nullptr;
  TSysModel* standard = nullptr;
  TOLastStandardAlignmentFeatureForm* form = nullptr;
};

TEST_F(StandardAlignmentForm, TheDefaultPlaneRulesPlaceThePickPointsOnTheStandard) {
  TVector3f t{}, h{}, k{}, other{};
  ASSERT_TRUE(GetHeelPlanePoints(standard, t, h, k, other));
  form->comboboxStandardPlane->setCurrentIndex(0);
  form->btnDefaultPlaneClick();
  ASSERT_EQ(form->PickSpline().PointCount, 3);
  EXPECT_TRUE(form->PickSpline().AllSet);
  const TVector3f heel[3] = {t, h, k};
  int i = 0;
  // The count of 3 asserted above keeps the running index inside the array. The points must come
  // in the order t, h, k.
  for (const TSysVertex* v : form->PickSpline().Points()) EXPECT_LT(VectorDistance3f(v->Position(), heel[i++]), 1e-5f);
  EXPECT_GT(form->SectionRadius(), 10.0f) << "the heel plane sections the standard";

  // Heel stick, shoe size 37: the line 7 units from the heel end.
  form->comboboxStandardPlane->setCurrentIndex(1);
  // The size is entered before the click because the heel-stick rule reads it when the button
  // places the points.
  form->editShoeSize->SetValue(37.0);
  form->btnDefaultPlaneClick();
  ASSERT_EQ(form->PickSpline().PointCount, 3);
  const TVector3f d = VectorNormalize3f(VectorSub3f(t, h));
  const TVector3f q = VectorAdd3f(h, VectorScale3f(d, 7));
  const TVector3f u = form->PickSpline().FirstPoint->Position();
  const TVector3f l = form->PickSpline().FirstPoint->Next->Position();
  const TVector3f s = form->PickSpline().LastPoint->Position();
  // The upper and lower hits lie on one vertical line through q, so they share its X and Z and
  // differ only in height.
  for (const TVector3f& p : {u, l}) {
    EXPECT_NEAR(p.X, q.X, 1e-3f);
    EXPECT_NEAR(p.Z, q.Z, 1e-3f);
  }
  EXPECT_GT(u.Y, l.Y + 5) << "top hit above the bottom hit";
  EXPECT_NEAR(s.X, q.X, 1e-3f);
  // The side point is taken at half height between the two hits: with hits at Y = 8 and Y = 0 it
  // would be at 4.
  EXPECT_NEAR(s.Y, (u.Y + l.Y) / 2, 1e-3f);
  EXPECT_GT(s.Z, q.Z) << "the side hit from +Z";

  // A standard without its named curves: nothing happens.
  lastfix::DropCurve(*standard, "inFeathCrv");
  form->comboboxStandardPlane->setCurrentIndex(0);
  form->btnDefaultPlaneClick();
  // The combo was set to the heel plane rule, whose first point is t. Finding u unchanged shows
  // that the heel-stick points were left alone.
  EXPECT_LT(VectorDistance3f(form->PickSpline().FirstPoint->Position(), u), 1e-6f);
}

TEST_F(StandardAlignmentForm, OffsetFiftyMovesThePlaneTenUnitsAndLabelsItInMillimetres) {
  form->comboboxStandardPlane->setCurrentIndex(0);
  form->btnDefaultPlaneClick();
  const TVector3f p0 = form->PlanePoint();
  const TVector3f n = form->PlaneNormal();
  // One step of the scroll bar is a fifth of a unit, so 50 steps give 10.
  form->ScrollBarOffset->setValue(50);
  const TVector3f moved = VectorSub3f(form->PlanePoint(), p0);
  EXPECT_NEAR(VectorDot3f(moved, n), 10.0f, 1e-4f);
  // The length equals the part along the normal, so the plane moved straight along its normal with
  // no sideways drift.
  EXPECT_NEAR(VectorLength3f(moved), 10.0f, 1e-4f);
  EXPECT_EQ(form->lblOffset->text().toStdString(), "Offset: 50.0 mm");
  EXPECT_EQ(form->lblSorvikOffset->text().toStdString(), "Offset: 50.0 mm");

  form->btnClearClick();
  EXPECT_EQ(form->PickSpline().PointCount, 0);
  EXPECT_EQ(form->ScrollBarOffset->value(), 0);
  EXPECT_EQ(form->SectionCurves().SplineCount, 0) << "no plane, no section";
}

TEST_F(StandardAlignmentForm, TheCurveBestFitFindsADisplacedProfileBack) {
  // The whole section curve is used and every point selected, which lets the fit match the
  // complete outline.
  ProfileFromSection(1.5f, -0.8f, 2 * kStdAlignTestDegree, false);
  float ux = 0, uy = 0, ua = 0;
  Undoing(1.5f, -0.8f, 2 * kStdAlignTestDegree, ux, uy, ua);
  form->btnAutoPlaceClick();
  EXPECT_NEAR(form->StandardOffsetX_SAVE, ux, 0.05f);
  EXPECT_NEAR(form->StandardOffsetY_SAVE, uy, 0.05f);
  // Both angles are converted to degrees first, so the tolerance of 0.2 is in degrees as well.
  EXPECT_NEAR(form->StandardAngle_SAVE / kStdAlignTestDegree, ua / kStdAlignTestDegree, 0.2f);
  EXPECT_TRUE(form->GetRebuildSucceeded());
}

TEST_F(StandardAlignmentForm, ThePatternSearchFindsTheProfileBackWithoutCrossing) {
  ProfileFromSection(1.5f, -0.8f, 2 * kStdAlignTestDegree, true);
  float ux = 0, uy = 0, ua = 0;
  Undoing(1.5f, -0.8f, 2 * kStdAlignTestDegree, ux, uy, ua);
  // The displaced bottom lies clear of the section, so the search starts
  // crossing-free.
  ASSERT_LT(form->NonIntersectingCost({0, 0, 0}, 1), 1e6f);
  // The search starts from the zero placement left by ProfileFromSection, and its tolerances below
  // are twice as wide as the best fit's or more.
  form->btnAutoplacePatternClick();
  EXPECT_NEAR(form->StandardOffsetX_SAVE, ux, 0.1f);
  EXPECT_NEAR(form->StandardOffsetY_SAVE, uy, 0.1f);
  EXPECT_NEAR(form->StandardAngle_SAVE / kStdAlignTestDegree, ua / kStdAlignTestDegree, 0.5f);
  // A crossing placement costs a million or more, so a value under 1e6 means that the placement
  // found is free of crossings.
  EXPECT_LT(
      form->NonIntersectingCost({form->StandardOffsetX_SAVE, form->StandardOffsetY_SAVE, form->StandardAngle_SAVE}, 3),
      1e6f)
      << "ends without crossing";

  // Pushed up into the section the curves cross: a million plus the
  // evaluation number.
  EXPECT_FLOAT_EQ(form->NonIntersectingCost({ux, uy + 3, ua}, 7), 1000007.0f);
  // The same placement with 8 instead of 7 costs exactly one more, so the added number is the
  // argument and not a hidden counter. A float still holds these values exactly.
  EXPECT_FLOAT_EQ(form->NonIntersectingCost({ux, uy + 3, ua}, 8), 1000008.0f);
}

TEST_F(StandardAlignmentForm, WithoutSelectedPointsThePatternSearchEndsAtTheEvaluationLimit) {
  ProfileFromSection(1.5f, -0.8f, 2 * kStdAlignTestDegree, true, /*select=*/false);
  form->btnAutoplacePatternClick();
  // The search may overshoot the limit a little before it stops, so the count is held to a range
  // and not to exactly 5000.
  EXPECT_GE(form->PatternEvaluations(), 5000);
  EXPECT_LT(form->PatternEvaluations(), 5200);
}

TEST_F(StandardAlignmentForm, AShiftDragTurnsTheCurvesByTheSignedAngle) {
  // With no displacement the curves begin unturned, which lets their first point be compared
  // directly with its turned position.
  ProfileFromSection(0, 0, 0, false);
  const TVector3f first = form->PlacedCurves().FirstSpline->FirstPoint->Position();
  const TShiftState shift{ssLeft, ssShift};
  // The drag starts on the X axis, so the angle of each later position about the origin is the
  // turn itself.
  ASSERT_TRUE(form->BeginCurveDragAt(shift, {10, 0, 0}));
  EXPECT_FALSE(form->BeginCurveDragAt(shift, {10, 0, 0})) << "one drag at a time";
  ASSERT_TRUE(form->DragCurvesTo({0, 10, 0}));
  EXPECT_NEAR(form->StandardAngle_SAVE, std::numbers::pi_v<float> / 2, 1e-4f) << "counter-clockwise is positive";
  const TVector3f turned = form->PlacedCurves().FirstSpline->FirstPoint->Position();
  // A quarter turn counter-clockwise takes (x, y) to (-y, x): a point at (3, 1) would land at (-1,
  // 3).
  EXPECT_NEAR(turned.X, -first.Y, 1e-3f);
  EXPECT_NEAR(turned.Y, first.X, 1e-3f);
  // The angle is measured from where the drag began, not from the last position. From (0, 10) this
  // would be half a turn, but from (10, 0) it is minus a quarter.
  ASSERT_TRUE(form->DragCurvesTo({0, -10, 0}));
  EXPECT_NEAR(form->StandardAngle_SAVE, -std::numbers::pi_v<float> / 2, 1e-4f) << "clockwise is negative";
  EXPECT_TRUE(form->EndCurveDrag());
  // Ending returns whether a drag was under way, so a second call gives false.
  EXPECT_FALSE(form->EndCurveDrag());
  EXPECT_FALSE(form->DragCurvesTo({5, 5, 0})) << "no drag under way";

  // Without Shift the drag moves the curves by the mouse's way.
  form->StandardAngle_SAVE = 0;
  ASSERT_TRUE(form->BeginCurveDragAt(TShiftState{ssLeft}, {2, 3, 0}));
  ASSERT_TRUE(form->DragCurvesTo({4, 2, 0}));
  // From (2, 3) to (4, 2) is (2, -1). The offsets were not reset after the turns, so this also
  // shows that turning about the origin left them at zero.
  EXPECT_FLOAT_EQ(form->StandardOffsetX_SAVE, 2);
  EXPECT_FLOAT_EQ(form->StandardOffsetY_SAVE, -1);
  form->EndCurveDrag();
}

TEST_F(StandardAlignmentForm, TheRecordRoundTripsByteForByte) {
  ProfileFromSection(1, 1, 0.1f, false);
  // The three values are exact in binary, so saving and reading them brings in no rounding.
  form->StandardOffsetX_SAVE = 0.75f;
  form->StandardAngle_SAVE = 0.125f;
  form->Window2D().ColorScale_Max = 2.5f;
  form->BtnOKClick();
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const std::vector<uint8_t> record = lastformfix::RecordBytes(file, 3, 64);
  ASSERT_GT(record.size(), 59u);
  EXPECT_EQ(record[10], 2) << "version 2";
  // The window state is the record's last 59 bytes and starts with its format and then its size,
  // which counts these 8 bytes as well.
  const size_t tail = record.size() - 59;
  int32_t head[2] = {};
  std::memcpy(head, &record[tail], 8);
  EXPECT_EQ(head[0], 1);
  EXPECT_EQ(head[1], 59);
  float max = 0;
  std::memcpy(&max, &record[tail + 29], 4);
  EXPECT_FLOAT_EQ(max, 2.5f);

  TAssyForm back;
  // The feature tree has to exist before a file can be read into the form.
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* read = editfix::FirstFormOf<TOLastStandardAlignmentFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->PickSpline().PointCount, 3);
  EXPECT_FLOAT_EQ(read->StandardAngle_SAVE, 0.125f);
  EXPECT_FLOAT_EQ(read->Window2D().ColorScale_Max, 2.5f);
  EXPECT_NE(read->StandardItem(), nullptr) << "the standard's reference resolved";
  EXPECT_EQ(lastformfix::RecordBytes(BuildTreeFile(back, GlobalMordanaProperty()), 3, 64), record);
}

TEST_F(StandardAlignmentForm, TheWindowStateKeepsARightAnchoredWindowsMarginAndSkipsOtherFormats) {
  // Builds a window state with 4 spare bytes behind it, so a reader that goes past the stated size
  // is noticed. Everything but the head and the scale is zero.
  const auto state = [](int32_t format, int32_t size, int32_t top, int32_t left, int32_t height, int32_t width) {
    std::vector<uint8_t> b(static_cast<size_t>(std::max(size, 8)) + 4, 0);
    const int32_t head[6] = {format, size, top, left, height, width};
    std::memcpy(b.data(), head, std::min<size_t>(24, b.size()));
    const float scale = 3;
    // The scale is at byte 50 and needs 4 bytes, hence the check for 54 before it is written.
    if (b.size() >= 54) std::memcpy(&b[50], &scale, 4);
    return b;
  };
  TwyOpenGLWindowComponentA view;
  view.SetBounds(400, 300);
  Tni2DWindow& w = form->Window2D();
  w.View = &view;
  // Position and size are set under left and top anchors, giving a right margin of 400 - (200 +
  // 193) = 7. The anchors change only afterwards, so the read below finds a right-anchored window.
  w.Anchors = TAnchors{akLeft, akTop};
  w.SetLeft(200);
  w.SetTop(100);
  w.SetWidth(193);
  w.SetHeight(150);
  w.Anchors = TAnchors{akRight, akBottom};
  ASSERT_EQ(w.RightMargin, 7);
  {
    TMemoryStream stream(state(1, 59, 10, 20, 120, 150));
    form->ReadWindowState(stream);
    // The stream holds 63 bytes, so stopping at 59 leaves the spare ones unread.
    EXPECT_EQ(stream.GetPosition(), 59);
  }
  EXPECT_EQ(w.Width, 150);
  EXPECT_EQ(w.Height, 120);
  EXPECT_EQ(w.RightMargin, 7);
  // The stored left of 20 is not used. The new width and the kept margin decide, which gives 243.
  EXPECT_EQ(w.Left, 400 - 7 - 150);
  EXPECT_FLOAT_EQ(w.Scale, 3);

  struct TCase {
    const char* What;
    int32_t Format, Size;
    int64_t End;
  };
  // Another format is skipped to its stated end. A size one byte larger in format 1 is still read,
  // while a size of 5000 is not and leaves the stream at its end.
  for (const TCase& c : {TCase{"format 2", 2, 59, 59}, TCase{"a larger size", 1, 60, 60},
                         TCase{"a size beyond the record", 1, 5000, 63}}) {
    // Reset before each read, so a scale of 3 afterwards can only come from this stream.
    w.Scale = 1;
    TMemoryStream stream(state(c.Format, c.Size, 10, 20, 120, 150));
    // Cuts the stream to 63 bytes. The third case then really claims more than is there.
    stream.SetSize(std::min<int64_t>(stream.GetSize(), 63));
    form->ReadWindowState(stream);
    EXPECT_EQ(stream.GetPosition(), c.End) << c.What;
    EXPECT_FLOAT_EQ(w.Scale, c.Format == 1 && c.Size == 60 ? 3 : 1) << c.What;
  }
  // The view is local to this test while the window belongs to the form, which lives on, so the
  // pointer is cleared before the view goes.
  w.View = nullptr;
}

TEST_F(StandardAlignmentForm, TheStandardCompareEditionShowsTheCompactPanelAndItsOffset) {
  // The edition is put back on the last line of this test. The checks in between are all EXPECT,
  // which do not leave the body when they fail.
  const int32_t savedEdition = GlobalMordanaProperty().Edition;
  editfix::SaveShot(*form, "standard-alignment-form.png");
  EXPECT_FALSE(form->PanelSorvikStdCompareSkin->isVisible());
  GlobalMordanaProperty().Edition = 21;
  form->BtnCancelClick();
  // Set between cancelling and reopening, so the panel's own bar has to pick up the value when the
  // form is edited again.
  form->ScrollBarOffset->setValue(-20);
  doc.EditItem(form->GetTreeItem());
  EXPECT_TRUE(form->PanelSorvikStdCompareSkin->isVisible());
  EXPECT_EQ(form->ScrollBarSorvikOffset->value(), -20);
  form->ScrollBarSorvikOffset->setValue(15);
  EXPECT_EQ(form->ScrollBarOffset->value(), 15) << "the panel drives the settings";
  EXPECT_EQ(form->lblSorvikOffset->text().toStdString(), "Offset: 15.0 mm");
  editfix::SaveShot(*form, "standard-alignment-form-std-compare.png");
  GlobalMordanaProperty().Edition = savedEdition;
}

TEST_F(StandardAlignmentForm, TheFormStateKeepsThePlotKindAndAnyValueAboveOneSelectsTheWhiskerPlot) {
  ProfileFromSection(0.5f, -1, 0, false);
  // Each pair is the stored value and the one given back. Values above 2 come back as 2 and
  // negative ones as 0, and a plot exists for anything but 0.
  for (const auto& [stored, read] :
       {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 2}, std::pair{5, 2}, std::pair{-3, 0}}) {
    TOLastStandardAlignmentFeatureFormState state;
    state.DifferencePlot = stored;
    state.State2D->ColorScale_Max = 1.5f;
    form->SetFormState(state);
    EXPECT_EQ(form->PlotSketch() != nullptr, read != 0) << stored;
    EXPECT_FLOAT_EQ(form->Window2D().ColorScale_Max, 1.5f);
    // A fresh state is filled, so its values come from the form and not from what was passed in.
    TOLastStandardAlignmentFeatureFormState back;
    form->GetFormState(back);
    EXPECT_EQ(back.DifferencePlot, read) << stored;
    EXPECT_FLOAT_EQ(back.State2D->ColorScale_Max, 1.5f);
  }
}

TEST_F(StandardAlignmentForm, PickPointsOnOneLineGiveNoPlaneAndAPlaneAcrossYAFiniteFrame) {
  // The third point is twice the second, so the cross product of the edges is zero and no normal
  // exists. The rebuild still has to succeed, with empty curve lists.
  for (const TVector3f& v : {TVector3f{0, 0, 0}, TVector3f{10, 1, 0}, TVector3f{20, 2, 0}})
    form->PickSpline().AddPoint(v);
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->SectionCurves().SplineCount, 0);
  EXPECT_EQ(form->PlacedCurves().SplineCount, 0);

  // Horizontal through the last's middle height.
  form->PickSpline().Clear();
  // All three points have Y = 5, so the normal is parallel to Y. A frame built from a cross
  // product with the Y axis would get a zero-length side there, which the finiteness check would
  // catch.
  for (const TVector3f& v : {TVector3f{0, 5, 0}, TVector3f{0, 5, 10}, TVector3f{10, 5, 0}})
    form->PickSpline().AddPoint(v);
  form->Rebuild();
  EXPECT_GT(form->SectionCurves().SplineCount, 0);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(form->StandardMatrix()[r][c])) << r << " " << c;
  for (const TSysSpline* s : form->SectionCurves())
    for (const TSysVertex* v : s->Points()) EXPECT_NEAR(v->Z, 0, 1e-3f) << "sections lie in the plane's frame";
}

TEST(StandardAlignmentFormAlone, WithoutAnOutputTheRebuildFailsWithOutputModelIsNil) {
  QtTestApp();
  TRecordingMessageSink messages;
  // Installed before the form is used, so the rebuild's message lands in this sink and can be read
  // back.
  TScopedMessageSink scoped{messages};
  TOLastStandardAlignmentFeatureForm form;
  form.Rebuild();
  EXPECT_FALSE(form.GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Unable to align standard (Output model is NIL)");
}

}  // namespace
