// The spline edit editor without a view: the rows and the current curve's
// controls, the next "Unknown" name, Delete without a selected row, the
// colour buttons, a held "Preview Cut" that leaves the output as it was, and
// Cancel, which puts back the curves of the editor's show and keeps those of
// earlier visits.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureUIService.h"
#include "hearing/features/FeatureFixtures.h"
#include "hearing/features/OSplineEditFeatureUnit.h"
#include "hearing/features/qt/OSplineEditFeatureBaseFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"

namespace {

// Clear of the plate's grid points, so that the cut crosses facets.
std::vector<TVector3f> SplineEditRing(int count, float radius) {
  std::vector<TVector3f> p;
  for (int i = 0; i < count; ++i) {
    // The shift by 0.3 of a step keeps the points off the axes: with 4 points the first lies at
    // 0.3 / 4 of a turn, 27 degrees, and with 8 at 13.5. The last point does not repeat the first;
    // a caller that wants a ring closes the curve itself.
    const float a = 2 * std::numbers::pi_v<float> * (static_cast<float>(i) + 0.3f) / static_cast<float>(count);
    p.push_back({radius * std::cos(a), radius * std::sin(a), 0});
  }
  return p;
}

// Every facet's corners in order.
std::vector<TVector3f> OutputFacetCorners(const TSysModel& m) {
  // Three positions are copied per facet, so the size divided by 3 is the facet count, and the
  // list stays comparable after the model has changed.
  std::vector<TVector3f> c;
  for (const TSysFacet* f : m.Facets)
    for (const TSysVertex* v : f->Vertex) c.push_back(v->Position());
  return c;
}

// Every curve's name and control points.
struct TCurveShape {
  std::string Name;
  std::vector<TVector3f> Points;
};
// Names and positions are copied by value, in list order, so a snapshot does not depend on the
// splines still existing after a preview or a Cancel.
std::vector<TCurveShape> OutputCurves(const TSysModel& m) {
  std::vector<TCurveShape> c;
  for (const TSysSpline* s : *m.Splines) {
    c.push_back({s->Name, {}});
    for (const TSysVertex* v : s->Points()) c.back().Points.push_back(v->Position());
  }
  return c;
}

// Curves are matched by their place in the list, so a changed order fails too. A failed ASSERT
// leaves just this helper, which keeps the indexing below in range; the calling test goes on.
void ExpectSameCurves(const std::vector<TCurveShape>& a, const std::vector<TCurveShape>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].Name, b[i].Name);
    ASSERT_EQ(a[i].Points.size(), b[i].Points.size()) << a[i].Name;
    for (size_t k = 0; k < a[i].Points.size(); ++k)
      EXPECT_LT(VectorDistance3f(a[i].Points[k], b[i].Points[k]), 1e-5f) << a[i].Name << " point " << k;
  }
}

class SplineEditForm : public ::testing::Test {
 protected:
  // The feature gets both models before the form gets the feature. Nothing is rebuilt explicitly
  // here: a test does that through Rebuild or by showing the form.
  void SetUp() override {
    featurefix::MakeGridPlate(input, 10, 20);
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
    form.SetFeature(&feature);
  }
  ~SplineEditForm() override { FreeGlobalSymbolTable(); }
  // Puts a curve straight into the output's list, past the form, so the tests call it before Show,
  // which fills the rows. The list receives the raw pointer and the fixture never deletes it; the
  // returned reference serves only while the curve stays in that list.
  TSysSpline& Draw(const std::string& name, const std::vector<TVector3f>& points, bool closed = false) {
    auto* s = new TSysSpline();
    for (const TVector3f& p : points) s->AddPoint(p);
    s->Name = name;
    s->SetClosed(closed);
    output.Splines->Add(s);
    return *s;
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < form.TntListBox1->count(); ++i) rows.push_back(form.TntListBox1->item(i)->text().toStdString());
    return rows;
  }

  // The application and the value edits' symbol table before the form.
  const bool ready = (QtTestApp(), InitGlobalSymbolTable(), true);
  // Members are built in this order and destroyed in reverse: the sink outlives the scope that
  // refers to it, and the models outlive the feature and the form that work on them.
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TAssyForm doc;
  TSysModel input, output;
  TOSplineEditFeature feature;
  TOSplineEditFeatureBaseForm form{&doc};
};

TEST_F(SplineEditForm, ShowsTheCurvesAndCopiesTheCurrentOnesSettingsBack) {
  feature.Rebuild();
  TSysSpline& a = Draw("Rim", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}});
  a.SetRadius(0.25f);
  a.SplineTag = 7;
  Draw("Unknown2", SplineEditRing(12, 3), true);
  form.Show();
  EXPECT_EQ(form.windowTitle().toStdString(), "Spline Edit");
  // A row is the point count padded to two places, two spaces and the name.
  EXPECT_EQ(Rows(), (std::vector<std::string>{" 3  Rim", "12  Unknown2"}));
  EXPECT_EQ(form.TntListBox1->currentRow(), 0);
  EXPECT_EQ(form.TntEdit1->text().toStdString(), "Rim");
  EXPECT_NEAR(form.PBNumEdit1->GetValue(), 0.25, 1e-6);
  EXPECT_NEAR(form.PBNumEdit3->GetValue(), 7, 1e-9);
  EXPECT_TRUE(form.TntCheckBoxPointsVisible->isChecked()) << "the editor shows every curve's points";
  EXPECT_EQ(form.TntComboBox1->count(), 5);
  EXPECT_EQ(form.TntComboBox1->itemText(4).toStdString(), "Unknown");
  EXPECT_EQ(form.TntLabelLength->text().toStdString().rfind("Spline length: ", 0), 0u);

  // Picking the second row: the first keeps what its controls showed.
  form.TntListBox1->item(1)->setSelected(true);
  EXPECT_EQ(form.CurrentIndex(), 1);
  EXPECT_TRUE(form.TntCheckBoxClosed->isChecked());
  EXPECT_EQ(form.TntEdit1->text().toStdString(), "Unknown2");
  // Leaving the row writes the controls back to the first curve, so a control that had not been
  // loaded from it would show up here as a changed radius or tag.
  EXPECT_NEAR(a.GetRadius(), 0.25f, 1e-6);
  EXPECT_EQ(a.SplineTag, 7);

  // Edits reach the current curve: the tag rounded, the drag clamped by the
  // component, the type through its setter, the row renamed.
  form.TntEdit1->setText("Cut line");
  // Qt emits textEdited for typing but not for setText, so the test sends the signal itself.
  emit form.TntEdit1->textEdited("Cut line");
  form.PBNumEdit3->setText("4.6");
  // ChangeValue follows each setText to have the text taken as the value; 4.6 then becomes tag 5.
  form.PBNumEdit3->ChangeValue();
  form.PBNumEditDrag->setText("0.5");
  form.PBNumEditDrag->ChangeValue();
  form.TntComboBox1->setCurrentIndex(3);
  form.CopySettingsToFeature();
  const TSysSpline& b = *output.Splines->LastSpline;
  EXPECT_EQ(b.Name, "Cut line");
  EXPECT_EQ(b.SplineTag, 5);
  EXPECT_EQ(b.GetSplineType(), 3);
  EXPECT_FLOAT_EQ(feature.GetComponent().GetDragParameter(), 0.5f);
  EXPECT_EQ(Rows()[1], "12  Cut line");
  form.TntCheckBoxClosed->click();
  EXPECT_FALSE(b.GetClosed());

  // Swap reverses the control points of the current curve.
  const TVector3f first = b.FirstPoint->Position();
  // Both ends are copied before the swap. Ring points 0 and 11 lie at 9 and 339 degrees, so with
  // radius 3 their Y values are about 0.47 and -1.08, far enough apart for the swap to show.
  const TVector3f last = b.LastPoint->Position();
  form.TntButtonSwap->click();
  EXPECT_EQ(b.FirstPoint->Position().Y, last.Y);
  EXPECT_EQ(b.LastPoint->Position().Y, first.Y);
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
}

TEST_F(SplineEditForm, AddTakesTheNextUnknownNumberAndCopyAndDeleteFollowTheRows) {
  feature.Rebuild();
  // The numbers in use are 1 and 4; "Unknownx" has none after the prefix. The expected 5 is one
  // above the highest, which tells it from the first gap (2) and from the curve count plus one
  // (4).
  Draw("Unknown1", {{0, 0, 0}, {1, 0, 0}});
  Draw("Unknownx", {{0, 1, 0}, {1, 1, 0}});
  Draw("Unknown4", {{0, 2, 0}, {1, 2, 0}});
  form.Show();
  form.TntButtonAdd->click();
  ASSERT_EQ(output.Splines->SplineCount, 4);
  EXPECT_EQ(output.Splines->LastSpline->Name, "Unknown5");
  EXPECT_FALSE(output.Splines->LastSpline->AllSet) << "the next clicks enter its points";
  EXPECT_EQ(form.CurrentIndex(), 3);
  EXPECT_EQ(Rows().back(), " 0  Unknown5");

  form.TntListBox1->item(0)->setSelected(true);
  EXPECT_TRUE(output.Splines->LastSpline->AllSet) << "choosing a row finishes the curve being entered";
  form.TntButtonCopy->click();
  EXPECT_EQ(output.Splines->LastSpline->Name, "Copy of Unknown1");
  EXPECT_EQ(output.Splines->LastSpline->PointCount, 2);
  EXPECT_EQ(form.CurrentIndex(), 4);

  form.TntListBox1->clearSelection();
  const std::vector<std::string> before = Rows();
  form.TntButtonDeleteClick();
  EXPECT_EQ(output.Splines->SplineCount, 5) << "Delete without a selected row";
  EXPECT_EQ(Rows(), before);

  form.TntListBox1->item(1)->setSelected(true);
  form.TntListBox1KeyDown(46);
  ASSERT_EQ(output.Splines->SplineCount, 4);
  EXPECT_EQ(output.Splines->FindByName("Unknownx"), nullptr);
  // With row 1 gone the editor has to settle on a row that still exists, here 0.
  EXPECT_EQ(form.CurrentIndex(), 0);
}

TEST_F(SplineEditForm, ColourButtonsSetTheCurrentCurvesColours) {
  feature.Rebuild();
  TSysSpline& s = Draw("Rim", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}});
  form.Show();
  TRecordingFeatureUIService ui;
  TScopedFeatureUIService installed(ui);
  // Each ChooseColor call sets up the answer for one dialog, so the last click of this test, with
  // no new call before it, counts as cancelled.
  ui.ChooseColor(0x0000FF);
  form.TntBitBtn1->click();
  EXPECT_EQ(s.Color, 0x0000FFu);
  ui.ChooseColor(0x00FF00);
  form.TntBitBtn3->click();
  EXPECT_EQ(s.PointColorHigh, 0x00FF00u);
  // Points: the spline's point colour, or with "Use vertex color" each
  // control point's own.
  form.TntCheckBoxUseVertexColor->setChecked(false);
  ui.ChooseColor(0x123456);
  form.TntBitBtn2->click();
  EXPECT_EQ(s.PointColor, 0x123456u);
  EXPECT_FALSE(s.UseVertexColor);
  form.TntCheckBoxUseVertexColor->setChecked(true);
  ui.ChooseColor(0x654321);
  form.TntBitBtn2->click();
  // The earlier 0x123456 must survive: with vertex colours on, the button writes to the control
  // points and leaves the spline's own point colour.
  EXPECT_EQ(s.PointColor, 0x123456u);
  EXPECT_TRUE(s.UseVertexColor);
  for (TSysVertex* v : s.Points()) EXPECT_EQ(v->VertexColor, 0x654321u);
  // A cancelled dialog changes nothing.
  form.TntBitBtn1->click();
  EXPECT_EQ(s.Color, 0x0000FFu);
}

TEST_F(SplineEditForm, HeldPreviewCutShowsTheCutAndReleasingPutsTheOutputBack) {
  feature.Rebuild();
  Draw("Ring", SplineEditRing(8, 4.3f), true);
  Draw("Line", {{-6, -6, 0}, {-5, -6, 0}});
  form.Show();
  const std::vector<TVector3f> facets = OutputFacetCorners(output);
  const std::vector<TCurveShape> curves = OutputCurves(output);
  form.TntButtonPreviewCutMouseDown();
  EXPECT_NE(output.Facets.Count, static_cast<int32_t>(facets.size() / 3)) << "the held button shows the cut";
  form.TntButtonPreviewCutMouseUp();
  const std::vector<TVector3f> after = OutputFacetCorners(output);
  ASSERT_EQ(after.size(), facets.size());
  // The distance has to be exactly 0: the facets must come back as they were, not merely close.
  // The curves below are allowed 1e-5.
  for (size_t i = 0; i < after.size(); ++i) ASSERT_EQ(VectorDistance3f(after[i], facets[i]), 0.0f) << "corner " << i;
  ExpectSameCurves(OutputCurves(output), curves);
  // The component keeps its own pointer to a spline list, which after the release has to name the
  // output's present one.
  EXPECT_EQ(feature.GetComponent().SplineList, output.Splines.get());
  // A release without a press does nothing.
  form.TntButtonPreviewCutMouseUp();
  EXPECT_EQ(OutputFacetCorners(output).size(), facets.size());
  // Nor is a cut left previewed when the editor hides.
  form.TntButtonPreviewCutMouseDown();
  form.Hide();
  EXPECT_EQ(OutputFacetCorners(output).size(), facets.size());
}

TEST_F(SplineEditForm, CancelPutsBackTheCurvesOfTheShowAndKeepsThoseAcceptedBefore) {
  form.Show();
  EXPECT_EQ(output.Facets.Count, input.Facets.Count) << "showing rebuilt the feature";
  form.TntButtonAddClick();
  for (const TVector3f& p : SplineEditRing(4, 3)) output.Splines->LastSpline->AddPoint(p);
  form.BtnOK->click();
  EXPECT_FALSE(form.GetVisible());
  ASSERT_EQ(output.Splines->SplineCount, 1);
  const std::vector<TCurveShape> accepted = OutputCurves(output);

  form.Show();
  form.TntButtonAddClick();
  output.Splines->LastSpline->AddPoint({5, 5, 0});
  // This visit makes two kinds of change, a new curve and a moved point of the accepted one, and
  // Cancel has to undo both without going back beyond this Show.
  output.Splines->FirstSpline->FirstPoint->SetPosition({9, 9, 0});
  form.BtnCancel->click();
  EXPECT_FALSE(form.GetVisible());
  ExpectSameCurves(OutputCurves(output), accepted);
  EXPECT_EQ(output.Facets.Count, input.Facets.Count);
}

TEST(SplineEditFormClass, RegisteredAsTheFeaturesEditor) {
  QtTestApp();
  InitGlobalSymbolTable();
  {
    // The inner block destroys the editor, the feature and the document before the symbol table is
    // freed below.
    TAssyForm doc;
    TOSplineEditFeature f;
    std::unique_ptr<IFeatureEditor> editor = CreateFeatureEditor(f.FormClass(), &doc);
    EXPECT_NE(dynamic_cast<TOSplineEditFeatureBaseForm*>(editor.get()), nullptr);
  }
  FreeGlobalSymbolTable();
}

}  // namespace
