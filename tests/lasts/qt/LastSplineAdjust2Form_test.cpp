// The last feather curve adjust form on the fixture last: the edited curve
// stays out of the output while the form is open and replaces "feathCrv" at
// OK, a moved point survives a rebuild until Reset takes the input's curve
// again, an input without "feathCrv" gets an empty one only at OK, the
// skin's scroll bar drives the drag weight, and the record read back.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <cstring>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "lasts/LastCurveUnit.h"
#include "lasts/qt/OLastSplineAdjust2FeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "tests/lasts/qt/LastFormFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

// Checks how the feather curve adjust form keeps its own editable copy of feathCrv apart from the
// output model until OK. The fixture joins the feather halves on the form's input and rebuilds,
// which fills the edited curve that the tests then change directly. A rebuild keeps those changes
// and puts the points back on the surface, while Reset drops them and takes the input's curve
// again. The last test writes the form to a tree file, reads it into a second document and then
// damages the spline data.
class LastSplineAdjust2Form : public lastformfix::TLastDocumentTest {
 protected:
  void RegisterForms() override { RegisterLastSplineAdjust2Form(); }
  void SetUp() override {
    TLastDocumentTest::SetUp();
    form = Insert<TOLastSplineAdjust2FeatureForm>(afOLastSplineAdjust2, model);
    ASSERT_NE(form, nullptr);
    doc.EditItem(form->GetTreeItem());
    ASSERT_NE(form->GetInputModel(), nullptr);
    AddLastCurves(*form->GetInputModel());
    // The fixture has the feather curve's halves only.
    ASSERT_TRUE(CombineLastFeatherCurves(form->GetInputModel()));
    // The curves were put on the input by hand after the form had opened, so the edited curve is
    // taken from them only by this rebuild.
    form->Rebuild();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  }
  TSysModel& Input() { return *form->GetInputModel(); }
  TSysModel& Output() { return *form->GetOutputModel(); }
  TOLastSplineAdjust2FeatureForm* form = nullptr;
};

float SplineAdjust2Distance(const TVector3f& a, const TVector3f& b) { return VectorLength3f(VectorSub3f(a, b)); }

// Returns the point at index PointCount / 4, so a curve of 40 points gives the eleventh. An empty
// curve has nothing to walk through and gives null.
TSysVertex* SplineAdjust2Quarter(const TSysSpline& s) {
  int32_t i = 0;
  for (TSysVertex* v : s.Points())
    if (i++ == s.PointCount / 4) return v;
  return nullptr;
}

TEST_F(LastSplineAdjust2Form, TheCurveIsDrawnByTheFormWhileOpenAndReplacesFeathCrvAtOK) {
  const TSysSpline* input = Input().Splines->FindByName("feathCrv");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(lastformfix::CurvesNamed(Output(), "feathCrv"), 0) << "none in the output while open";
  EXPECT_EQ(lastformfix::CurvesNamed(Output(), "topCrv"), 1) << "the other curves stay";
  TSysSpline& edited = form->EditedCurve();
  ASSERT_EQ(edited.PointCount, input->PointCount);
  EXPECT_EQ(edited.Name, "feathCrv");
  EXPECT_FLOAT_EQ(edited.PointSize, 0.2f);
  // Compared with a tolerance because the rebuild lays the points on the surface, which may shift
  // them slightly from the input's.
  EXPECT_LT(SplineAdjust2Distance(edited.FirstPoint->Position(), input->FirstPoint->Position()), 0.05f);

  editfix::SaveShot(*form, "last-feather-adjust-form.png");
  // The value passes from the skin's scroll bar to the form's own one and on to the curve as a
  // hundredth: 40 becomes a drag parameter of 0.4.
  form->ScrollBarSkinDrag->setValue(40);
  EXPECT_EQ(form->scrollbarDragParameter->value(), 40);
  EXPECT_FLOAT_EQ(edited.GetDragParameter(), 0.4f);

  // Apply rebuilds with the form still open, so the edited curve has to stay out of the output
  // just as before.
  form->BtnApplyClick();
  EXPECT_EQ(lastformfix::CurvesNamed(Output(), "feathCrv"), 0) << "Apply adds none";
  form->BtnOKClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_EQ(lastformfix::CurvesNamed(Output(), "feathCrv"), 1);
  EXPECT_EQ(Output().Splines->FindByName("feathCrv")->PointCount, input->PointCount);
}

TEST_F(LastSplineAdjust2Form, AMovedPointSurvivesARebuildUntilResetTakesTheInputsCurveAgain) {
  const TSysSpline* input = Input().Splines->FindByName("feathCrv");
  ASSERT_NE(input, nullptr);
  // A point on the side, a quarter of the way round, moved along the length.
  TSysVertex* middle = SplineAdjust2Quarter(form->EditedCurve());
  const TVector3f was = middle->Position();
  // Three along X takes the point off the surface. The rebuild projects it back, so it does not
  // end exactly 3 away, and the test asks only for more than 1.
  middle->SetPosition(VectorAdd3f(was, {3, 0, 0}));
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // Found again by its place in the curve instead of through the old pointer, which a rebuild need
  // not keep valid.
  const TVector3f moved = SplineAdjust2Quarter(form->EditedCurve())->Position();
  EXPECT_GT(SplineAdjust2Distance(moved, was), 1.0f) << "the moved point kept";
  TVector3f onSurface{};
  ClosestPointOnModel(moved, Output(), onSurface);
  EXPECT_LT(SplineAdjust2Distance(moved, onSurface), 0.01f) << "and put back on the surface";

  form->btnResetClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_EQ(form->EditedCurve().PointCount, input->PointCount);
  EXPECT_LT(SplineAdjust2Distance(form->EditedCurve().FirstPoint->Position(), input->FirstPoint->Position()), 0.05f);
}

TEST_F(LastSplineAdjust2Form, AnInputWithoutFeathCrvGetsAnEmptyOneOnlyAtOK) {
  // Remove only unlinks the spline, so it is deleted here. The loop goes on until no curve of that
  // name is left.
  while (TSysSpline* s = Input().Splines->FindByName("feathCrv")) {
    Input().Splines->Remove(s);
    delete s;
  }
  // A plain rebuild would keep the curve already being edited; Reset makes the form look at the
  // input again and find none.
  form->btnResetClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(form->EditedCurve().PointCount, 0);
  EXPECT_EQ(lastformfix::CurvesNamed(Output(), "feathCrv"), 0);
  form->BtnOKClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_EQ(lastformfix::CurvesNamed(Output(), "feathCrv"), 1);
  EXPECT_EQ(Output().Splines->FindByName("feathCrv")->PointCount, 0);
}

TEST_F(LastSplineAdjust2Form, TheRecordKeepsTheEditedCurveByteForByte) {
  ASSERT_GT(form->EditedCurve().PointCount, 0);
  // No rebuild may come between this and the writing, as it would pull the point back to the
  // surface and the exact coordinates could not be compared.
  form->EditedCurve().FirstPoint->SetPosition({1.5f, 2.5f, 3.5f});
  form->editControlPointSize->SetValue(0.7);
  form->scrollbarDragParameter->setValue(25);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const std::vector<uint8_t> record = lastformfix::RecordBytes(file, 3, 62);
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record[10], 1);
  const int32_t points = form->EditedCurve().PointCount;
  int32_t stored = 0;
  // The spline record is a 64-byte head followed by 12 bytes, three floats, for each point, and
  // the count stands 4 bytes into the head. With 10 points it starts 184 bytes before the end and
  // the count is 180 before it.
  std::memcpy(&stored, &record[record.size() - 12 * size_t(points) - 64 + 4], 4);
  EXPECT_EQ(stored, points) << "the spline record ends the record";

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* read = editfix::FirstFormOf<TOLastSplineAdjust2FeatureForm>(back);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->EditedCurve().PointCount, points);
  EXPECT_EQ(read->EditedCurve().Name, "feathCrv");
  // So tight a tolerance also shows that reading leaves the point where it was stored, off the
  // surface.
  EXPECT_LT(SplineAdjust2Distance(read->EditedCurve().FirstPoint->Position(), {1.5f, 2.5f, 3.5f}), 1e-6f);
  EXPECT_NEAR(read->editControlPointSize->GetValue(), 0.7, 1e-6);
  EXPECT_EQ(read->scrollbarDragParameter->value(), 25);
  EXPECT_EQ(lastformfix::RecordBytes(BuildTreeFile(back, GlobalMordanaProperty()), 3, 62), record);

  // A spline record cut short is the tree file's read error.
  const size_t at = editfix::RecordAt(file, 3, 62);
  // The damaged file is put together from the part before the record, the shortened record and the
  // part after it, so nothing but the spline data is wrong.
  std::vector<uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(at));
  std::vector<uint8_t> shorter(record.begin(), record.end() - 12);
  const uint32_t length = uint32_t(shorter.size());
  // Twelve bytes less is one point less. The length is set to match, so the record's frame still
  // holds and the error can come only from the spline's count asking for a point that is not
  // there.
  std::memcpy(&shorter[2], &length, 4);
  cut.insert(cut.end(), shorter.begin(), shorter.end());
  cut.insert(cut.end(), file.begin() + std::ptrdiff_t(at + record.size()), file.end());
  TAssyForm broken;
  broken.InitFeatureTree();
  EXPECT_FALSE(ReadTreeFileBytes(broken, cut, GlobalMordanaProperty(), "test").Complete);
}

}  // namespace
