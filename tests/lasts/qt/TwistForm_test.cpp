// The twist form on a box-like last: Generate resets the curves and the
// paint box shows them; a top offset of 1 bends the output by the t rule
// (checked with numpy against the input); "Generate from std" takes the
// bottom curve from a linked model's first curve or says it found no heel
// point; a drag in the paint box stops short of a neighbour's X; an input
// without length makes Generate refuse; the record keeps no curves.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <cmath>
#include <string>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/qt/OTwistFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/wyBoxUnit.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/lasts/LastBoxFixture.h"
#include "tests/lasts/qt/LastFormFixtures.h"
#include "tests/support/PythonCheck.h"
#include "tests/support/TestPaths.h"

namespace {

class TwistForm : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    // Registered ahead of the base's set-up, and so well before Insert asks for the form by its
    // kind.
    RegisterTwistForm();
    TDocumentFormTest::SetUp();
    lastfix::MakeLastBox(box);
    // The box is written to a file and opened like any user's model, so that it gets a tree node
    // the form can be inserted on.
    box.SaveToSTLFile(dir.File("box.stl"), nullptr);
    model = OpenFile(dir.File("box.stl"));
    form = Insert<TOTwistFeatureForm>(afOTwist, model);
    ASSERT_NE(form, nullptr);
    doc.EditItem(form->GetTreeItem());
    ASSERT_NE(form->GetInputModel(), nullptr);
  }
  TSysModel& Input() { return *form->GetInputModel(); }
  TSysModel& Output() { return *form->GetOutputModel(); }
  TSysModel box;
  TFeatureTreeItem* model = nullptr;
  TOTwistFeatureForm* form = nullptr;
};

// Compares whole pixels including alpha, so blended edge pixels are not counted. The tests
// therefore ask only for minimum counts.
int TwistCountColour(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour ? 1 : 0;
  return n;
}

TEST_F(TwistForm, GenerateResetsTheCurvesAndATopOffsetOfOneBendsTheBoxByTheTRule) {
  EXPECT_EQ(form->PaintBox1->width(), 329);
  EXPECT_EQ(form->PaintBox1->height(), 257);
  form->BtnGenerateClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  TLastTwistCurves& c = form->Curves();
  for (TSpline2D* s : {&c.TopOffsetCurve, &c.BottomOffsetCurve, &c.CommonOffsetCurve}) {
    ASSERT_EQ(s->Count(), 11);
    // The curves reach a third of the box's length beyond both ends: the box runs from -20 to 20,
    // so the keys go from about -33.33 to 33.33.
    EXPECT_NEAR(s->FirstKey(), -20 - 40.0f / 3, 1e-4);
    EXPECT_NEAR(s->LastKey(), 20 + 40.0f / 3, 1e-4);
  }
  EXPECT_GT(c.TopContour.Count(), 70);
  const QImage shot = form->PaintBox1->grab().toImage();
  shot.save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/twist-paint-box.png"));
  EXPECT_GT(TwistCountColour(shot, qRgb(0, 128, 0)), 100) << "the bent upper outline in green";
  EXPECT_GT(TwistCountColour(shot, qRgb(255, 0, 0)), 20) << "control point markers in red";
  EXPECT_GT(TwistCountColour(shot, qRgb(0, 0, 255)), 100) << "axes, lower outline and common offset in blue";

  // Raises all 11 points, so the offset is 1 along the whole length and the expected bend depends
  // on height alone.
  for (int32_t i = 0; i < c.TopOffsetCurve.Count(); ++i) c.TopOffsetCurve.Point(i)->Y = 1;
  // The points were changed directly, so the spline is solved again before the rebuild evaluates
  // it.
  c.TopOffsetCurve.Solve();
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  std::vector<double> numbers;
  std::vector<const TSysVertex*> in;
  for (const TSysVertex* v : Input().Vertices) in.push_back(v);
  size_t k = 0;
  for (const TSysVertex* v : Output().Vertices) {
    // Input and output vertices are paired by position in their lists, which relies on the form
    // keeping their order.
    const TSysVertex* w = in[k++];
    // Leaves out the vertices within 3 units of the box's ends at -20 and 20, so the rule is
    // checked on the middle part.
    if (std::fabs(w->X) > 17) continue;
    numbers.insert(numbers.end(), {w->X, w->Y, w->Z, v->X, v->Y, v->Z});
  }
  // The bottom is at Y = 0 and the height is 8, so t = Y / 8: a vertex at Y = 2 rises by 0.25, one
  // at the top by 1 and one at the bottom not at all. The five printed numbers are r[0] to r[4] in
  // order.
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
a = np.array(data).reshape(-1, 6)
before, after = a[:, :3], a[:, 3:]
b, h = 0.0, 8.0
t = (before[:, 1] - b) / h
expected = before[:, 1] + 1.0 * t
print(np.abs(after[:, 1] - expected).max())
print(np.abs(after[:, [0, 2]] - before[:, [0, 2]]).max())
top = np.isclose(before[:, 1], 8.0)
low = np.isclose(before[:, 1], 0.0)
print(np.abs(after[top, 1] - before[top, 1] - 1).max())
print(np.abs(after[low, 1] - before[low, 1]).max())
print(top.sum())
)";
  const std::vector<double> r = testsupport::RunPythonNumbers(dir, script, numbers);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_LT(r[0], 1e-3) << "t rule";
  // Exactly zero is asked for, so X and Z must pass through untouched and not merely come out
  // close.
  EXPECT_EQ(r[1], 0) << "X and Z unchanged";
  EXPECT_LT(r[2], 1e-3) << "the upper outline up by 1";
  EXPECT_LT(r[3], 1e-3) << "the lower outline stays";
  // Guards the check of the upper outline, which would say little if only a few vertices lay at Y
  // = 8.
  EXPECT_GT(r[4], 100);
}

TEST_F(TwistForm, TheHeelStandardGivesTheBottomCurveOrSaysItFoundNoHeelPoint) {
  form->AddFeatureLink(form->GetTreeItem());
  EXPECT_EQ(form->HeelStandard(), nullptr) << "only a model node is taken";
  form->AddFeatureLink(model);
  ASSERT_EQ(form->HeelStandard(), model);
  ASSERT_EQ(form->ListBoxHeelStandard->count(), 1);
  EXPECT_EQ(form->ListBoxHeelStandard->item(0)->text().toStdString(), model->GetText());
  // The box's only curve has its heel at no sharp turn of four points: made
  // a three-point curve, nothing is found.
  TSysModel& standard = *doc.GetItemModel(model);
  // Loops because more than one curve could bear the name. Each is unlinked first and then
  // deleted, so the list never points to freed memory.
  while (TSysSpline* s = standard.Splines->FindByName("feathCrv")) {
    standard.Splines->Remove(s);
    delete s;
  }
  auto* three = new TSysSpline();
  for (float x : {0.0f, 1.0f, 2.0f}) three->AddPoint({x, x * x, 0});
  standard.Splines->Add(three);
  form->Button1Click();
  EXPECT_EQ(messages.LastText(), "Unable to detect standard heel point");
  EXPECT_EQ(form->Curves().BottomOffsetCurve.Count(), 11) << "as Generate left it";

  three->Clear();
  // Now 31 points run along X from -15 to 15 and 10 more go straight up at X = 15, a square corner
  // with plenty of points on either side.
  for (int i = 0; i <= 30; ++i) three->AddPoint({float(i) - 15, 0, 0});
  for (int i = 1; i <= 10; ++i) three->AddPoint({15, float(i), 0});
  // Drops the earlier failure message, so the count of 0 below speaks for the second click alone.
  messages.Clear();
  form->Button1Click();
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  // Three points in place of the 11 from Generate show that the curve was taken from the standard
  // this time.
  ASSERT_EQ(form->Curves().BottomOffsetCurve.Count(), 3);
  EXPECT_FLOAT_EQ(form->Curves().BottomOffsetCurve.Point(0)->X, -14);
}

TEST_F(TwistForm, ADragStopsShortOfTheNeighboursXAndMovesTheModel) {
  form->BtnGenerateClick();
  TLastTwistCurves& c = form->Curves();
  TSingleBoxClass& b = form->Box();
  const TSpline2DControlPoint* p = c.TopOffsetCurve.Point(4);
  const TSpline2DControlPoint* next = c.TopOffsetCurve.Point(5);
  // Copied as plain numbers because p points into the curve and would follow the drag.
  const float px = p->X, nextX = next->X;
  // The curve stores offsets, but the paint box shows them on top of the outline, so the contour's
  // height at px is added to find the marker.
  form->PaintBox1MouseDown(b.WorldToPixelX(px), b.WorldToPixelY(p->Y + c.TopContour.Evaluate(px)));
  ASSERT_EQ(form->PickedCurve(), 0);
  ASSERT_EQ(form->PickedPoint(), 4);
  // Aims 3 units beyond the next point and at height 9. The point has to stop before nextX, which
  // keeps the curve's keys in rising order.
  form->PaintBox1MouseMove(true, b.WorldToPixelX(nextX + 3), b.WorldToPixelY(9));
  EXPECT_LT(c.TopOffsetCurve.Point(4)->X, nextX);
  EXPECT_GT(c.TopOffsetCurve.Point(4)->X, px);
  EXPECT_NE(form->Label1->text().toStdString().find("X:"), std::string::npos);
  form->PaintBox1MouseUp();
  EXPECT_EQ(form->PickedCurve(), -1);
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  float most = 0;
  for (const TSysVertex* v : Output().Vertices) most = std::max(most, v->Y);
  // The box's top is at 8. The bound is well below the height of 9 aimed at, because only one of
  // the 11 points was raised.
  EXPECT_GT(most, 8.3f) << "the drag lifted the top";
}

TEST_F(TwistForm, AnInputWithoutLengthIsRefusedAndTheRecordKeepsNoCurves) {
  form->BtnGenerateClick();
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  // Checks that a record was written at all, so the empty curves read back below are not just the
  // sign of an absent form.
  ASSERT_FALSE(lastformfix::RecordBytes(file, 3, 51).empty());
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* read = editfix::FirstFormOf<TOTwistFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Curves().BottomOffsetCurve.Count(), 0);

  Input().Clear();
  // All three vertices share X = 3, so the extent along X is zero while Y and Z still vary.
  for (float y : {0.0f, 1.0f, 2.0f}) Input().AddVertex({3, y, y});
  messages.Clear();
  // Emptied beforehand, so a count of 0 after the click proves that Generate stopped before
  // filling the curve.
  form->Curves().TopOffsetCurve.Clear();
  form->BtnGenerateClick();
  EXPECT_EQ(messages.LastText(), "Unable to generate the twist curves: the model has no length along X");
  EXPECT_EQ(form->Curves().TopOffsetCurve.Count(), 0);
}

}  // namespace
