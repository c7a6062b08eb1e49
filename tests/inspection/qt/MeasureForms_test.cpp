// The distance and angle measure forms offscreen: point pairs (one model
// moved) give one distance a pair, signed by the first point's normal when
// asked; two planes give the smallest and largest distance of the first
// outline from the second; the angle of two planes, lines or cylinders with
// the inner and the outer value; references taken in turn, dropped when
// offered again, refused by kind; the messages of pairs the method does not
// take; the report pairs. Screenshots of both forms are saved.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/ibQuaternion.h"
#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/IAngleMeasureFeatureFormUnit.h"
#include "inspection/qt/ICylinderExtractFeatureFormUnit.h"
#include "inspection/qt/IDistMeasureFeatureFormUnit.h"
#include "inspection/qt/ILineExtractFeatureFormUnit.h"
#include "inspection/qt/IPlaneExtractFeatureFormUnit.h"
#include "inspection/qt/IPointExtractFeatureFormUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/qt/RadioGroupQt.h"
#include "support/PythonCheck.h"
#include "support/TestPaths.h"
#include "tools/SelectionHandlerFixtures.h"
#include "tools/qt/voSelectionHandlerComponentA.h"

namespace {

// Builds reference features in one document, hands them to a measure form with AddFeatureLink and
// compares what the form shows and reports with fixed texts or numpy results. A new inspection
// belongs to the model node selected at that moment, so the helpers add and select a model before
// they add the feature. Once both references are set the form rebuilds by itself; Rebuild is
// called by hand after a later change of method, display or reference data. MeasureReportOf
// gathers the report output, where empty names mean that the form had nothing to report.
struct TMeasureReport {
  std::vector<std::string> Names, Values;
  std::string TableCaption;
  bool Included = false;
};

// Starts from an empty record at each call, so no names or values of an earlier report can remain.
// The caption and the bookmarks are required by the call but dropped here.
template <class F>
TMeasureReport MeasureReportOf(F& form) {
  TMeasureReport r;
  std::string caption;
  std::vector<std::string> bookmarks;
  r.Included = form.GetReportData(kInstantReport, caption, r.Values, r.Names, bookmarks, r.TableCaption);
  return r;
}

// Holds one document per test. The plane helpers run a real fit, while Points writes its results
// straight into the feature and marks it as built. The helpers return pointers, so they cannot use
// ASSERT macros, which return without a value; a failed fit is recorded with EXPECT and the test
// goes on.
class MeasureForms : public ::testing::Test {
 protected:
  void SetUp() override { doc = std::make_unique<extfix::TExtractionDocument>(); }
  void TearDown() override { doc.reset(); }

  // A model node of Model, selected so that the next inspection inspects it.
  TFeatureTreeItem* Node(TSysModel& model, const char* name) {
    TFeatureTreeItem* node = extfix::AddModel(*doc, model, dir.Path().string(), name);
    // Clears the earlier selection first, so that the new node is the one the next inspection
    // takes.
    doc->DeselectAll();
    node->SetSelected(true);
    return node;
  }
  // A point feature on a new grid with the given points and normals.
  TIPointExtractFeatureForm* Points(const char* name, const std::vector<TVector3f>& points,
                                    const std::vector<TVector3f>& normals) {
    // The grid only gives the feature a model to belong to; the measured points come from the
    // arguments. Normals may be empty where no signed distance is asked for.
    TSysModel grid;
    selfix::FillGrid(grid);
    Node(grid, name);
    auto* form = extfix::AddInspection<TIPointExtractFeatureForm>(*doc, afIPointExtract, "Point");
    form->ExtractedPoints = points;
    form->ExtractedNormals = normals;
    // There is no Rebuild here: the points are set by hand, and the state alone tells the measure
    // that they are ready.
    Built(*form);
    return form;
  }
  // A plane fitted to all of a model Fill makes.
  template <class Fill>
  TIPlaneExtractFeatureForm* Plane(const char* name, Fill fill) {
    TSysModel model;
    fill(model);
    Node(model, name);
    auto* form = extfix::AddInspection<TIPlaneExtractFeatureForm>(*doc, afIPlaneExtract, "Plane");
    form->voSelectionHandlerComponentA1->SelectionComponent().AddAll(false, ssaef_Facets);
    form->Rebuild();
    EXPECT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();
    return form;
  }
  TIPlaneExtractFeatureForm* FlatPlane(const char* name, float z, bool up = true) {
    return Plane(name, [z, up](TSysModel& m) { selfix::FillGrid(m, up, z); });
  }
  // A plane on the facets of a box hit by rays along Dir through Points.
  TIPlaneExtractFeatureForm* BoxFace(const std::vector<TVector3f>& points, const TVector3f& dir) {
    // Adds no model of its own, so AddBox has to run first and the box has to be still selected.
    // Several faces can then be fitted on the same box.
    auto* form = extfix::AddInspection<TIPlaneExtractFeatureForm>(*doc, afIPlaneExtract, "Face");
    TvoSelectionComponentA& sel = form->voSelectionHandlerComponentA1->SelectionComponent();
    for (const TVector3f& p : points) sel.MarkClosest(false, p, dir, ssaef_Facets);
    form->Rebuild();
    EXPECT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();
    return form;
  }
  void AddBox() {
    TSysModel box;
    extfix::MakeFineBox(box, 8, 1.0f);
    Node(box, "box.stl");
  }
  TIPlaneExtractFeatureForm* Top() {
    // The rays start at z = 20, above the box, and run down to the face at z = 8.
    return BoxFace({{3.2f, 4.1f, 20}, {3.5f, 5.6f, 20}, {5.5f, 6.6f, 20}}, {0, 0, -1});
  }
  TIPlaneExtractFeatureForm* Side() {
    // Here the rays start at x = 20 and run towards negative x, to the face at x = 8.
    return BoxFace({{20, 1.5f, 4.2f}, {20, 2.5f, 4.2f}, {20, 4.5f, 6.6f}}, {-1, 0, 0});
  }
  TIPlaneExtractFeatureForm* Bottom() {
    // The rays come from below, so the first facets they meet belong to the opposite face,
    // parallel to the top.
    return BoxFace({{3.2f, 4.1f, -20}, {3.5f, 5.6f, -20}, {5.5f, 6.6f, -20}}, {0, 0, 1});
  }
  TIDistMeasureFeatureForm* Distance() {
    return extfix::AddInspection<TIDistMeasureFeatureForm>(*doc, afIDistMeasure, "Distance");
  }
  TIAngleMeasureFeatureForm* AngleForm() {
    return extfix::AddInspection<TIAngleMeasureFeatureForm>(*doc, afIAngleMeasure, "Angle");
  }
  std::string Last() const { return doc->Messages.LastText(); }
  // A feature whose results the test set counts as built: a measure waits
  // for references still to be rebuilt.
  static void Built(TIFeatureForm& form) { form.SetState(rsBuilt); }
  template <class F>
  void Save(F& form, const char* file) {
    form.show();
    // Saving an image does not create folders, so the path is made first.
    QDir().mkpath(testsupport::TestOutputDir());
    form.grab().save(QString(testsupport::TestOutputDir()) + "/" + file);
    form.hide();
  }

  // Members are destroyed from the last to the first, so the document goes before the folder and
  // the setting; TearDown keeps to the same order.
  extfix::TExtractionSetting setting;
  TTempDir dir;
  std::unique_ptr<extfix::TExtractionDocument> doc;
};

// ---- Distance

TEST_F(MeasureForms, PointPairsOfAMovedModelGiveTheirDistancesAsNumpyDoes) {
  const std::vector<TVector3f> a = {{1, 2, 0}, {-3, 0.5f, 0}, {4, -4, 0}};
  const std::vector<TVector3f> b = {{2, 1, 0}, {0.25f, -1, 0}, {-2, 3, 0}};
  TIPointExtractFeatureForm* first = Points("a.stl", a, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
  TIPointExtractFeatureForm* second = Points("b.stl", b, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
  // The second model turned half about z and moved.
  TSysModel* moved = second->LinkedModel();
  ASSERT_NE(moved, nullptr);
  moved->Transform = std::make_unique<TObjectTransform>();
  // With z = 1 and w = 0 the quaternion takes (x, y, z) to (-x, -y, z). The translation is added
  // after that: (2, 1, 0) becomes (-2, -1, 0) and then (1, -3, 5).
  moved->Transform->Rotation = TQuaternion{0, 0, 1, 0};
  moved->Transform->Translation = {3, -2, 5};

  TIDistMeasureFeatureForm* form = Distance();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "Distance measure");
  form->AddFeatureLink(first->GetTreeItem());
  form->AddFeatureLink(second->GetTreeItem());
  ASSERT_EQ(form->RefFeatureForm1_SAVELINK, first);
  ASSERT_EQ(form->RefFeatureForm2_SAVELINK, second);
  EXPECT_EQ(form->ListBoxDistMeasureRefForm->count(), 2);
  EXPECT_EQ(first->HighLight_SAVE, hlt_selected_medium);
  EXPECT_GE(first->GetDependants()->IndexOf(form->GetTreeItem()), 0);
  // No Rebuild was called: the second link completed the pair and started it.
  ASSERT_TRUE(form->GetRebuildSucceeded()) << Last();
  ASSERT_TRUE(form->ResultValid);
  ASSERT_EQ(form->Points1.size(), 3u);

  // Six numbers a pair, the first point before the second, in the order in which the script reads
  // them.
  std::vector<double> input;
  for (size_t i = 0; i < 3; ++i)
    for (const TVector3f* p : {&a[i], &b[i]}) input.insert(input.end(), {p->X, p->Y, p->Z});
  // The script repeats the transform independently as q = R q + t. The first pair gives (1, -3, 5)
  // - (1, 2, 0) = (0, -5, 5), a distance of 7.07; the others give 7.77 and 5.20.
  const std::vector<double> expected =
      testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
R = np.diag([-1.0, -1.0, 1.0]); t = np.array([3.0, -2.0, 5.0])
for i in range(3):
    p = np.array([num(), num(), num()]); q = R @ np.array([num(), num(), num()]) + t
    print("%.6f" % np.linalg.norm(q - p))
)",
                                    input);
  ASSERT_EQ(expected.size(), 3u);
  const TMeasureReport report = MeasureReportOf(*form);
  EXPECT_TRUE(report.Included);
  EXPECT_EQ(report.Names, (std::vector<std::string>{"D(1)", "D(2)", "D(3)"}));
  EXPECT_EQ(report.TableCaption, "Point to point distance");
  ASSERT_EQ(report.Values.size(), 3u);
  double mean = 0;
  for (size_t i = 0; i < 3; ++i) {
    char text[32];
    // The report holds text with two decimals, so the expected number is formatted the same way
    // before the comparison.
    std::snprintf(text, sizeof text, "%3.2f", expected[i]);
    EXPECT_EQ(report.Values[i], text) << i;
    mean += expected[i] / 3;
  }
  char meanText[32];
  std::snprintf(meanText, sizeof meanText, "%3.2f", mean);
  // The label has room for one number and shows the mean of the pairs, here 20.03 / 3 = 6.68.
  EXPECT_EQ(form->LabelPointPointDist->text().toStdString(), meanText);
  // For point pairs the result line ends after the name; the plane method appends its two
  // distances.
  EXPECT_EQ(form->GetResultLine(), ";" + form->GetTreeItem()->GetText());
  std::string parent, own;
  form->GetBookmarkNames(kInstantReport, parent, own);
  EXPECT_EQ(own, "BM_IDistMeasure_PointPoint");

  // A third feature offered while both are set changes nothing; a
  // referenced one offered again goes, and the drawing with it.
  TIPointExtractFeatureForm* third = Points("c.stl", a, {});
  form->AddFeatureLink(third->GetTreeItem());
  EXPECT_EQ(form->RefFeatureForm1_SAVELINK, first);
  EXPECT_EQ(form->RefFeatureForm2_SAVELINK, second);
  form->AddFeatureLink(first->GetTreeItem());
  // The second reference keeps its place instead of moving up, which leaves the first place open
  // for the next feature offered.
  EXPECT_EQ(form->RefFeatureForm1_SAVELINK, nullptr);
  EXPECT_FALSE(form->ResultValid);
  EXPECT_EQ(first->HighLight_SAVE, hlt_none);
  EXPECT_LT(first->GetDependants()->IndexOf(form->GetTreeItem()), 0);
  ASSERT_EQ(form->ListBoxDistMeasureRefForm->count(), 1);
  EXPECT_EQ(form->ListBoxDistMeasureRefForm->item(0)->text().toStdString(), second->GetTreeItem()->GetText());

  // Unequal counts fail the rebuild.
  TIPointExtractFeatureForm* two = Points("d.stl", {{0, 0, 0}, {1, 1, 0}}, {});
  // Fills the open first place, which starts a rebuild with two points against the three of the
  // second feature.
  form->AddFeatureLink(two->GetTreeItem());
  EXPECT_EQ(form->RefFeatureForm1_SAVELINK, two);
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(Last(),
            "Unable to rebuild distance measure (the two point features do not contain an equal amount of "
            "points)");
  Save(*form, "inspection-distance-measure-form.png");
}

// The first point is the origin with normal (0, 0, 1), so the sign follows the z of the second
// point. A distance is negative only when that product is below zero: (2, 0, 0) gives 0 and stays
// 2.00. The coincident case guards against a negative zero, which would print as "-0.00".
TEST_F(MeasureForms, SignedDistancesFollowTheFirstPointsNormal) {
  struct TCase {
    TVector3f Q;
    const char* Value;
  } cases[] = {
      {{0, 0, 1.5f}, "1.50"},    // in front of the surface
      {{0, 0, -1.5f}, "-1.50"},  // behind it
      {{0, 0, 0}, "0.00"},       // coincident: a positive zero
      {{2, 0, 0}, "2.00"},       // beside it, 90 degrees: not behind
  };
  for (const TCase& c : cases) {
    TIPointExtractFeatureForm* first = Points("s1.stl", {{0, 0, 0}}, {{0, 0, 1}});
    TIPointExtractFeatureForm* second = Points("s2.stl", {c.Q}, {{0, 0, 1}});
    TIDistMeasureFeatureForm* form = Distance();
    // Set before the links, because the second link already computes the distance.
    form->CheckBoxSignedDist->setChecked(true);
    form->AddFeatureLink(first->GetTreeItem());
    form->AddFeatureLink(second->GetTreeItem());
    ASSERT_TRUE(form->ResultValid) << Last();
    const TMeasureReport report = MeasureReportOf(*form);
    ASSERT_EQ(report.Values.size(), 1u);
    EXPECT_EQ(report.Values[0], c.Value) << c.Q.X << " " << c.Q.Z;
    // With a single pair the mean is the pair's own value, so the label has to carry the same
    // sign.
    EXPECT_EQ(form->LabelPointPointDist->text().toStdString(), c.Value);
  }
}

TEST_F(MeasureForms, TwoPlanesGiveTheLeastAndTheMostDistanceOfTheFirstOutline) {
  // Parallel planes 2 apart: both 2.00, whichever way the normals point.
  TIPlaneExtractFeatureForm* upper = FlatPlane("upper.stl", 2);
  TIPlaneExtractFeatureForm* lower = FlatPlane("lower.stl", 0, /*up=*/false);
  // A patch rising from z = 0 at x = -5 to z = 2 at x = 5.
  TIPlaneExtractFeatureForm* tilted = Plane("tilted.stl", [](TSysModel& m) {
    selfix::FillGrid(m);
    // The height is linear in x, so the moved vertices still lie in one plane and the fit has
    // nothing to average out: x = 0 gives z = 1.
    for (TSysVertex* v : m.Vertices) v->Z = (v->X + 5) * 0.2f;
  });
  TIDistMeasureFeatureForm* form = Distance();
  // The method is chosen before the links, so the rebuild they start already measures planes.
  form->ComboBoxMeasureMethod->setCurrentIndex(2);
  // The form is not shown in this test, so isVisible would be false for both boxes; isVisibleTo
  // asks whether they would appear with the form.
  EXPECT_TRUE(form->GroupBoxPlanePlane->isVisibleTo(form));
  EXPECT_FALSE(form->GroupBoxPointPoint->isVisibleTo(form));
  form->AddFeatureLink(upper->GetTreeItem());
  form->AddFeatureLink(lower->GetTreeItem());
  ASSERT_TRUE(form->ResultValid) << Last();
  EXPECT_EQ(form->LabelPlanePlaneMinDist->text().toStdString(), "2.00 mm");
  EXPECT_EQ(form->LabelPlanePlaneMaxDist->text().toStdString(), "2.00 mm");
  TMeasureReport report = MeasureReportOf(*form);
  EXPECT_EQ(report.Names, (std::vector<std::string>{"Min. distance", "Max. distance"}));
  EXPECT_EQ(report.Values, (std::vector<std::string>{"2.00", "2.00"}));
  EXPECT_EQ(report.TableCaption, "Plane to plane distance");
  // The result line has three decimals and no unit, the report two decimals and no unit, the
  // labels two decimals with "mm".
  EXPECT_EQ(form->GetResultLine(), ";" + form->GetTreeItem()->GetText() + ";2.000;2.000");
  EXPECT_EQ(form->MemoDisplay->toPlainText().toStdString(),
            form->GetTreeItem()->GetText() + "\nMin: 2.00 mm\nMax: 2.00 mm");
  // The figure's foot lies on the second plane, beside the outline.
  EXPECT_NEAR(form->MinFoot.Z, 0, 1e-4f);
  // The side direction has length 1 and no z part, so it runs within the second plane, which is
  // level.
  EXPECT_NEAR(VectorLength3f(form->MinSide), 1, 1e-4f);
  EXPECT_NEAR(form->MinSide.Z, 0, 1e-4f);

  // The tilted patch touches the second plane.
  form->BtnClearDistanceRefClick();
  EXPECT_EQ(form->ListBoxDistMeasureRefForm->count(), 0);
  EXPECT_EQ(upper->HighLight_SAVE, hlt_none);
  // The order matters, since the outline is taken from the first reference: its low edge at x = -5
  // gives 0.00 and its high edge at x = 5 gives 2.00.
  form->AddFeatureLink(tilted->GetTreeItem());
  form->AddFeatureLink(lower->GetTreeItem());
  ASSERT_TRUE(form->ResultValid) << Last();
  report = MeasureReportOf(*form);
  EXPECT_EQ(report.Values, (std::vector<std::string>{"0.00", "2.00"}));
}

TEST_F(MeasureForms, APointAndAPlaneAreNotMeasuredAndOtherKindsAreRefused) {
  TIPointExtractFeatureForm* point = Points("p.stl", {{0, 0, 0}}, {{0, 0, 1}});
  TIPlaneExtractFeatureForm* plane = FlatPlane("q.stl", 1);
  TIDistMeasureFeatureForm* form = Distance();
  // Choosing this method gives its message at once, before there are any references.
  form->ComboBoxMeasureMethod->setCurrentIndex(1);
  EXPECT_EQ(Last(), "Method not implemented yet.");
  form->AddFeatureLink(point->GetTreeItem());
  form->AddFeatureLink(plane->GetTreeItem());
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(Last(), "Unable to rebuild distance measure (distance measure Point to Plane not implemented)");
  EXPECT_FALSE(form->ResultValid);

  const std::string requirements =
      "The requirements for the measure are not fulfilled, please check the type of references.";
  form->ComboBoxMeasureMethod->setCurrentIndex(2);
  form->Rebuild();
  // A mismatch of method and references does not fail the rebuild, unlike the point to plane case
  // above. ResultValid is what tells whether there is a distance.
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(Last(), requirements);
  EXPECT_FALSE(form->ResultValid);
  EXPECT_TRUE(MeasureReportOf(*form).Names.empty());
  std::string parent, own;
  form->GetBookmarkNames(kInstantReport, parent, own);
  // Without a result the bookmark name stops after the common stem, with no ending for the kind of
  // pair.
  EXPECT_EQ(own, "BM_IDistMeasure_");

  // A line feature is no distance reference.
  auto* line = extfix::AddInspection<TILineExtractFeatureForm>(*doc, afILineExtract, "Line");
  // Empties both places, so that the refusal below can only come from the kind of feature.
  form->BtnClearDistanceRefClick();
  try {
    form->AddFeatureLink(line->GetTreeItem());
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "distance measure not available for selected geometric feature");
  }
  // The refused feature must leave no trace, neither as a reference nor in the list.
  EXPECT_EQ(form->RefFeatureForm1_SAVELINK, nullptr);
  EXPECT_EQ(form->ListBoxDistMeasureRefForm->count(), 0);
}

// ---- Angle

TEST_F(MeasureForms, PlaneAnglesInnerAndOuter) {
  // Comes before the three faces, which are picked on the selected box.
  AddBox();
  TIPlaneExtractFeatureForm* top = Top();
  TIPlaneExtractFeatureForm* side = Side();
  TIPlaneExtractFeatureForm* bottom = Bottom();
  TIAngleMeasureFeatureForm* form = AngleForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "Angle measure");
  form->AddFeatureLink(top->GetTreeItem());
  form->AddFeatureLink(side->GetTreeItem());
  ASSERT_TRUE(form->ResultValid) << Last();
  EXPECT_TRUE(form->GeometryValid);
  // For faces at right angles the way each fitted normal points does not matter: turning one
  // around gives 90 again.
  EXPECT_EQ(form->LabelAngle->text().toStdString(), "90.000");
  EXPECT_EQ(form->MemoDisplay->toPlainText().toStdString(), form->GetTreeItem()->GetText() + "\n90.000 deg.");
  TMeasureReport report = MeasureReportOf(*form);
  EXPECT_EQ(report.Names, (std::vector<std::string>{"Angle"}));
  EXPECT_EQ(report.Values, (std::vector<std::string>{"90.000"}));
  EXPECT_EQ(report.TableCaption, "Plane to plane angle");
  EXPECT_EQ(form->GetResultLine(), ";" + form->GetTreeItem()->GetText() + ";90.000");
  // The segment lies on the common edge x = 8, z = 8, inside both faces.
  EXPECT_NEAR(form->SegmentA.X, 8, 1e-3f);
  EXPECT_NEAR(form->SegmentA.Z, 8, 1e-3f);
  EXPECT_NEAR(form->SegmentB.Z, 8, 1e-3f);

  form->RadioGroupAngleDisplay->SetItemIndex(1);
  form->Rebuild();
  // The outer value is the rest of the full turn, 360 - 90 = 270.
  EXPECT_EQ(form->LabelAngle->text().toStdString(), "270.000");

  // Parallel faces: the fit leaves each normal one way or the other; the
  // bottom's turned to the top's, then against it.
  form->RadioGroupAngleDisplay->SetItemIndex(0);
  form->BtnClearAngleRefClick();
  // Set before the links, so that their rebuild already sees both normals pointing the same way.
  // The angle is then 0, which is still a valid result.
  bottom->PlaneNormal = top->PlaneNormal;
  form->AddFeatureLink(top->GetTreeItem());
  form->AddFeatureLink(bottom->GetTreeItem());
  EXPECT_EQ(form->LabelAngle->text().toStdString(), "0.000");
  EXPECT_TRUE(form->ResultValid);
  bottom->PlaneNormal = VectorScale3f(top->PlaneNormal, -1);
  // The normal was changed directly in the reference, which the form is not told about, so it has
  // to be rebuilt by hand.
  form->Rebuild();
  EXPECT_EQ(form->LabelAngle->text().toStdString(), "180.000");

  // A method the references do not suit.
  form->ComboBoxMeasureMethod->setCurrentIndex(1);
  form->Rebuild();
  // The two planes stay linked while the method changes, so it is the check of the kinds that
  // empties the result.
  EXPECT_EQ(Last(), "Line-Line measurement requires two line features.");
  EXPECT_FALSE(form->ResultValid);
  form->ComboBoxMeasureMethod->setCurrentIndex(2);
  form->Rebuild();
  EXPECT_EQ(Last(), "Cylinder-Cylinder measurement requires two cylinder features.");
  // No result, no reported angle.
  EXPECT_TRUE(MeasureReportOf(*form).Names.empty());
  Save(*form, "inspection-angle-measure-form.png");
}

TEST_F(MeasureForms, LineAndCylinderAnglesAsNumpyGivesThem) {
  TSysModel grid;
  selfix::FillGrid(grid);
  // The four features need a model to belong to, but their geometry is written by hand below.
  Node(grid, "g.stl");
  auto* line1 = extfix::AddInspection<TILineExtractFeatureForm>(*doc, afILineExtract, "Line");
  auto* line2 = extfix::AddInspection<TILineExtractFeatureForm>(*doc, afILineExtract, "Line");
  auto* cyl1 = extfix::AddInspection<TICylinderExtractFeatureForm>(*doc, afICylinderExtract, "Cylinder");
  auto* cyl2 = extfix::AddInspection<TICylinderExtractFeatureForm>(*doc, afICylinderExtract, "Cylinder");
  ASSERT_NE(cyl2, nullptr);
  // None of these vectors has length 1, so an angle taken without dividing by the lengths would be
  // wrong. The lines have a · b = 2.7 and lengths 2.291 and 2.256, about 58.5 degrees. The
  // cylinders have c · d = -0.1, about 94 degrees, so an obtuse angle has to stay obtuse.
  const TVector3f a{1, 2, 0.5f}, b{-0.3f, 1, 2}, c{0, 0.2f, 1}, d{1, -1, 0.1f};
  line1->LineStart = {0, 0, 0}, line1->LineVector = a;
  line2->LineStart = {1, 1, 1}, line2->LineVector = b;
  cyl1->CylinderAxisPoint = {0, 0, 0}, cyl1->CylinderAxis = c, cyl1->CylinderEndMax = {0, 2, 10};
  cyl2->CylinderAxisPoint = {2, 0, 0}, cyl2->CylinderAxis = d;
  // The list type is spelled out because the pointers have different types, from which a plain
  // braced list could not deduce one.
  for (TIFeatureForm* f : std::initializer_list<TIFeatureForm*>{line1, line2, cyl1, cyl2}) Built(*f);
  const std::vector<double> expected =
      testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
for i in range(2):
    u = np.array([num(), num(), num()]); v = np.array([num(), num(), num()])
    print("%.6f" % np.degrees(np.arccos(np.dot(u, v) / np.linalg.norm(u) / np.linalg.norm(v))))
)",
                                    {a.X, a.Y, a.Z, b.X, b.Y, b.Z, c.X, c.Y, c.Z, d.X, d.Y, d.Z});
  ASSERT_EQ(expected.size(), 2u);
  char text[32];

  TIAngleMeasureFeatureForm* form = AngleForm();
  // Chosen ahead of the links, as the second one measures at once with the current method.
  form->ComboBoxMeasureMethod->setCurrentIndex(1);
  form->AddFeatureLink(line1->GetTreeItem());
  form->AddFeatureLink(line2->GetTreeItem());
  ASSERT_TRUE(form->ResultValid) << Last();
  std::snprintf(text, sizeof text, "%4.3f", expected[0]);
  EXPECT_EQ(form->LabelAngle->text().toStdString(), text);
  EXPECT_TRUE(form->GeometryValid);
  // The first line starts at the origin, so its end point equals its vector a.
  EXPECT_NEAR(VectorDistance3f(form->SegmentB, a), 0, 1e-6f);
  // Lines report no pair.
  EXPECT_TRUE(MeasureReportOf(*form).Names.empty());

  // The lines have to go before the cylinders can take their places.
  form->BtnClearAngleRefClick();
  form->ComboBoxMeasureMethod->setCurrentIndex(2);
  form->AddFeatureLink(cyl1->GetTreeItem());
  form->AddFeatureLink(cyl2->GetTreeItem());
  ASSERT_TRUE(form->ResultValid) << Last();
  std::snprintf(text, sizeof text, "%4.3f", expected[1]);
  EXPECT_EQ(form->LabelAngle->text().toStdString(), text);
  const TMeasureReport report = MeasureReportOf(*form);
  EXPECT_EQ(report.Names, (std::vector<std::string>{"Angle"}));
  // The buffer now holds the cylinder angle; the line angle was overwritten above.
  EXPECT_EQ(report.Values, (std::vector<std::string>{text}));
  EXPECT_EQ(report.TableCaption, "Cylinder to cylinder angle");

  // Point features are no angle reference.
  form->BtnClearAngleRefClick();
  // The point feature is marked as built, so its kind is the reason for the refusal, not a missing
  // result.
  TIPointExtractFeatureForm* point = Points("p.stl", {{0, 0, 0}}, {});
  try {
    form->AddFeatureLink(point->GetTreeItem());
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Angle measure not available for selected geometric feature.");
  }
  EXPECT_EQ(form->RefFeatureForm1_SAVELINK, nullptr);
}

}  // namespace
