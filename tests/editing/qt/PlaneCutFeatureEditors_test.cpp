// The plane-cut editors bound to their features in a document whose view
// shoots rays straight down: balls placed and dragged with the left button,
// each release rebuilding the feature (on the output model when the feature
// has no input), Clear, the preview section (local keeps the nearest line
// only), the automatic editor's Auto button, the view redrawn once OK or
// Cancel closed the editor, and the form following its group.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "../PlaneCutFixtures.h"
#include "EditorFoldCheck.h"
#include "editing/OPlaneCutAutoFeatureUnit.h"
#include "editing/OPlaneCutFeatureUnit.h"
#include "editing/qt/OPlaneCutFeatureBaseFormUnit.h"
#include "features/AssyFormUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// Window pixel (x, y) looks straight down at (x / 10 - 10, 10 - y / 10).
class TTopViewDocument : public TAssyForm {
 public:
  void ModelPointAt(TVector3f& origin, TVector3f& direction, TSysModel* /*model*/, int32_t x, int32_t y) override {
    origin = {x / 10.0f - 10, 10 - y / 10.0f, 100};
    direction = {0, 0, -1};
  }
};

// Counts the redraws asked for once no editor is open in the document.
class TRedrawCountingDocument : public TTopViewDocument {
 public:
  void Redraw() override {
    if (GetActiveFeatureForm() == nullptr) ++RedrawsWithoutEditor;
    TTopViewDocument::Redraw();
  }
  int RedrawsWithoutEditor = 0;
};

// The window pixel above the model point (x, y).
int32_t PixelX(float x) { return static_cast<int32_t>(std::lround((x + 10) * 10)); }
int32_t PixelY(float y) { return static_cast<int32_t>(std::lround((10 - y) * 10)); }

void Click(TOPlaneCutFeatureBaseForm& form, float x, float y) {
  form.UserMouseDown(mbLeft, {}, PixelX(x), PixelY(y));
  form.UserMouseUp(mbLeft, {}, PixelX(x), PixelY(y));
}

// A plane cut of a sphere and its editor, shown, with Close cut off.
struct TSphereCutEditor {
  explicit TSphereCutEditor(TAssyForm& doc) : form(&doc) {
    planecutfix::MakeSphere(input);
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
    form.SetFeature(&feature);
    form.ChBoxCloseCut->setChecked(false);
    form.Show();
  }
  TSysModel input, output;
  TOPlaneCutFeature feature;
  TOPlaneCutFeatureBaseForm form;
};

void PlaneCutFeatureEditorsSnapshot(QWidget& form, const char* name) {
  if (const char* dir = std::getenv("WB_SCREENSHOT_DIR"))
    form.grab().save(QString::fromStdString(std::string(dir) + "/" + name));
}

}  // namespace

TEST(PlaneCutEditor, ControlsCopyBothWays) {
  QtTestApp();
  InitGlobalSymbolTable();
  TOPlaneCutFeature feature;
  feature.Offset = 1.25f;
  feature.Local = true;
  TOPlaneCutFeatureBaseForm form;
  EXPECT_FALSE(form.BtnApply->isVisibleTo(&form));
  EXPECT_TRUE(form.ChBoxCloseCut->isChecked());
  form.SetFeature(&feature);
  form.GetSettingsFromFeature();
  EXPECT_DOUBLE_EQ(static_cast<double>(form.EditOffset->GetValue()), 1.25);
  EXPECT_TRUE(form.ChBoxLocal->isChecked());
  EXPECT_FALSE(form.ChBoxCloseCut->isChecked());
  form.EditOffset->setText(QStringLiteral("-2.5"));
  form.ChBoxSwapCutDirection->setChecked(true);
  // Every change rebuilt at once.
  EXPECT_FLOAT_EQ(feature.Offset, -2.5f);
  EXPECT_TRUE(feature.SwapCutDirection);
  EXPECT_FALSE(form.BtnApply->isEnabled());
}

TEST(PlaneCutEditor, ClicksPlaceThreeBallsAndTheFourthDrags) {
  QtTestApp();
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TTopViewDocument doc;
  TSphereCutEditor editor(doc);
  TSysModel& input = editor.input;
  TSysModel& output = editor.output;
  TOPlaneCutFeature& feature = editor.feature;
  TOPlaneCutFeatureBaseForm& form = editor.form;
  EXPECT_FLOAT_EQ(form.BallRadius(), 0.2f);
  // A click beside the sphere adds nothing.
  Click(form, 12, 0);
  EXPECT_EQ(feature.BallCount(), 0);
  Click(form, 3, 0);
  Click(form, -1.5f, 2.6f);
  EXPECT_EQ(feature.BallCount(), 2);
  EXPECT_EQ(output.Facets.Count, input.Facets.Count);
  Click(form, -1.5f, -2.6f);
  ASSERT_EQ(feature.BallCount(), 3);
  // The third release rebuilt with the cut.
  EXPECT_TRUE(feature.GetRebuildSucceeded());
  EXPECT_LT(output.Facets.Count, input.Facets.Count);
  EXPECT_NEAR(feature.PlanePoint.Z, std::sqrt(91.0f), 0.05);
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();

  // A fourth click away from the balls does nothing; near one it drags it.
  form.UserMouseDown(mbLeft, {}, PixelX(0), PixelY(0));
  EXPECT_EQ(form.DraggedBall(), -1);
  form.UserMouseDown(mbLeft, {}, PixelX(3.05f), PixelY(0));
  EXPECT_EQ(form.DraggedBall(), 0);
  form.UserMouseMove(TShiftState{ssLeft}, PixelX(6), PixelY(0));
  EXPECT_NEAR(feature.Ball(0)->HitPoint.X, 6, 1e-3);
  // Off the model the ball stays where it last hit.
  form.UserMouseMove(TShiftState{ssLeft}, PixelX(15), PixelY(0));
  EXPECT_NEAR(feature.Ball(0)->HitPoint.X, 6, 1e-3);
  const int before = output.Facets.Count;
  form.UserMouseUp(mbLeft, {}, PixelX(15), PixelY(0));
  EXPECT_EQ(form.DraggedBall(), -1);
  EXPECT_NE(output.Facets.Count, before);

  // The preview: the section through the balls, its radius out to it.
  form.UpdatePreview();
  ASSERT_NE(form.PreviewSection(), nullptr);
  EXPECT_EQ(form.PreviewSection()->Count, 1);
  EXPECT_GT(form.PreviewRadius(), 3);
  EXPECT_GT(form.PreviewNormal().Z, 0);
  PlaneCutFeatureEditorsSnapshot(form, "planecut.png");

  form.BtnClear->click();
  EXPECT_EQ(feature.BallCount(), 0);
  EXPECT_EQ(output.Facets.Count, input.Facets.Count);
  EXPECT_EQ(form.PreviewSection(), nullptr);
  form.Hide();
}

TEST(PlaneCutEditor, OKAndCancelRedrawTheViewWithoutTheBallsAndPlane) {
  // The view presents only the frames drawn for it: unless closing the
  // editor draws one, its balls and plane stay on the screen.
  QtTestApp();
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    TRedrawCountingDocument doc;
    TSphereCutEditor editor(doc);
    TOPlaneCutFeatureBaseForm& form = editor.form;
    // As the document does when it opens the editor for an item.
    doc.SetActiveFeatureForm(&form);
    doc.RedrawsWithoutEditor = 0;
    Click(form, 3, 0);
    Click(form, -1.5f, 2.6f);
    Click(form, -1.5f, -2.6f);
    ASSERT_EQ(editor.feature.BallCount(), 3);
    EXPECT_EQ(doc.RedrawsWithoutEditor, 0);
    (ok ? form.BtnOK : form.BtnCancel)->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(doc.GetActiveFeatureForm(), nullptr);
    EXPECT_GE(doc.RedrawsWithoutEditor, 1);
  }
}

TEST(PlaneCutEditor, WithoutAnInputTheBallsGoOnTheOutputAndClearWithCloseCutSaysWhy) {
  // A feature that is not the first operation after a model node has no
  // input of its own: the editor picks on the model it works on.
  QtTestApp();
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TTopViewDocument doc;
  TSysModel output;
  planecutfix::MakeSphere(output);
  const int32_t whole = output.Facets.Count;
  TOPlaneCutFeature feature;
  feature.SetOutputModel(&output);
  TOPlaneCutFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  form.ChBoxCloseCut->setChecked(false);
  form.Show();
  Click(form, 3, 0);
  Click(form, -1.5f, 2.6f);
  Click(form, -1.5f, -2.6f);
  ASSERT_EQ(feature.BallCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(feature.Ball(i)->Found) << "ball " << i;
  EXPECT_TRUE(feature.GetRebuildSucceeded());
  EXPECT_LT(output.Facets.Count, whole);
  EXPECT_NEAR(feature.PlanePoint.Z, std::sqrt(91.0f), 0.05);
  // A drag moves a ball over the same model.
  form.UserMouseDown(mbLeft, {}, PixelX(3.05f), PixelY(0));
  ASSERT_EQ(form.DraggedBall(), 0);
  form.UserMouseMove(TShiftState{ssLeft}, PixelX(5), PixelY(0));
  EXPECT_NEAR(feature.Ball(0)->HitPoint.X, 5, 1e-3);
  form.UserMouseUp(mbLeft, {}, PixelX(5), PixelY(0));
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
  // Clear with Close cut: no cut, so no opening to close, and the feature
  // says so.
  form.ChBoxCloseCut->setChecked(true);
  form.BtnClear->click();
  EXPECT_EQ(feature.BallCount(), 0);
  EXPECT_FALSE(feature.GetRebuildSucceeded());
  EXPECT_EQ(sink.LastText(), "Unable to plane cut model: Cannot close the plane cut.");
  form.Hide();
}

TEST(PlaneCutEditor, LocalPreviewKeepsTheNearestSectionOnly) {
  QtTestApp();
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TTopViewDocument doc;
  // Two spheres side by side: the plane crosses both.
  TSysModel input, output, second;
  planecutfix::MakeSphere(input, 3);
  planecutfix::MakeSphere(second, 3);
  std::map<TSysVertex*, TSysVertex*> copies;
  for (TSysVertex* v : second.Vertices) copies[v] = input.AddVertex(VectorAdd3f(v->Position(), {0, 25, 0}));
  for (TSysFacet* f : second.Facets) input.AddFacet(copies[f->Vertex[0]], copies[f->Vertex[1]], copies[f->Vertex[2]]);
  TOPlaneCutFeature feature;
  feature.SetInputModel(&input);
  feature.SetOutputModel(&output);
  TOPlaneCutFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  form.Show();
  form.ChBoxCloseCut->setChecked(false);
  planecutfix::AddTopBalls(feature, input);
  form.UpdatePreview();
  ASSERT_NE(form.PreviewSection(), nullptr);
  const int all = form.PreviewSection()->Count;
  form.ChBoxLocal->setChecked(true);
  form.UpdatePreview();
  ASSERT_NE(form.PreviewSection(), nullptr);
  EXPECT_EQ(form.PreviewSection()->Count, 1);
  EXPECT_GE(all, 1);
  form.Hide();
}

TEST(PlaneCutEditor, AutoIsOfferedOnlyForAModelWithAnOpening) {
  QtTestApp();
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TTopViewDocument doc;
  struct TCase {
    bool cup;
  };
  for (const TCase c : {TCase{true}, TCase{false}}) {
    SCOPED_TRACE(c.cup);
    TSysModel input, output;
    if (c.cup)
      planecutfix::MakeCup(input);
    else
      planecutfix::MakeSphere(input, 3);
    TOPlaneCutAutoFeature feature;
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
    TOPlaneCutAutoFeatureBaseForm form(&doc);
    form.SetFeature(&feature);
    form.Show();
    EXPECT_EQ(form.windowTitle().toStdString(), "Auto plane cut");
    EXPECT_DOUBLE_EQ(static_cast<double>(form.EditMaxOffset->GetValue()), -1.0);
    EXPECT_EQ(form.BtnAuto->isEnabled(), c.cup);
    if (c.cup) {
      PlaneCutFeatureEditorsSnapshot(form, "planecutauto.png");
      // The first rebuild placed the balls already; Auto places them again.
      feature.ClearBalls();
      form.BtnAuto->click();
      EXPECT_EQ(feature.BallCount(), 3);
      EXPECT_TRUE(feature.GetRebuildSucceeded());
      EXPECT_LT(output.Facets.Count, input.Facets.Count + 200);
    }
    form.Hide();
  }
}

TEST(PlaneCutEditor, TheFormFollowsItsGroupWhenItFolds) {
  QtTestApp();
  TOPlaneCutFeature feature;
  TOPlaneCutFeatureBaseForm form;
  form.SetFeature(&feature);
  form.Show();
  editorfix::ExpectFormFollowsFold(form, *form.GroupSettings, 60);
  form.Hide();
}
