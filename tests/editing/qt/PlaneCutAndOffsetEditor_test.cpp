// The plane-cut-and-offset editor bound to its feature on an open cup: the
// cut preview when it opens, the template list and the track bar it
// disables, "Show offset" with its colours and Apply, a failed offset that
// returns to the cut, "Clear", and Cancel during the full run; the window's
// pixels are read back.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../PlaneCutFixtures.h"
#include "editing/BallPickingUnit.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OPlaneCutAndOffsetFeatureBaseFormUnit.h"
#include "features/AssyFormUnit.h"
#include "geometry/voSliceUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "view/ExpressionEval.h"
#include "view/niColorMapUnit.h"
#include "view/qt/ValueEdits.h"

namespace {

// Pixel (k, h) looks at the cup's wall from outside, from the side at
// k x 120 degrees (turned a little off the wall's vertices), at the height
// h / 10.
class TSideViewDocument : public TAssyForm {
 public:
  TGauge* GetGauge() const override { return Gauge; }
  TGauge* Gauge = nullptr;
  void ModelPointAt(TVector3f& origin, TVector3f& direction, TSysModel* /*model*/, int32_t x, int32_t y) override {
    const float a = 0.05f + 2.0943952f * static_cast<float>(x);
    origin = {100 * std::cos(a), 100 * std::sin(a), y / 10.0f};
    direction = {-std::cos(a), -std::sin(a), 0};
  }
  // Keys with a translation; others keep their default.
  std::map<std::string, std::string> Translations;
  void GetText(const std::string& key, const std::string& defaultText, std::string& text) override {
    const auto it = Translations.find(key);
    if (it == Translations.end()) return TAssyForm::GetText(key, defaultText, text);
    text = it->second;
  }
};

class PlaneCutAndOffsetEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    InitGlobalSymbolTable();
    planecutfix::MakeCup(input, 10, 0, 11);
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
    feature.FOnChanged = [this](TObject*) { ++rebuilds; };
    auto add = [this](const char* id, const char* name, bool active) {
      auto t = std::make_unique<TTemplateOffset>();
      t->ID = id;
      t->Name = name;
      t->Active = active;
      materials.GetTemplateOffset()->Add(std::move(t));
    };
    add("T1", "Narrow canal", true);
    add("T2", "Retired", false);
    add("T3", "Wide canal", true);
    feature.MaterialsFile = &materials;
  }
  void TearDown() override { FreeGlobalSymbolTable(); }

  float HighestZ() {
    float h = -1e30f;
    for (TSysFacet* f : output.Facets)
      for (TSysVertex* v : f->Vertex) h = std::max(h, v->Z);
    return h;
  }

  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TSideViewDocument doc;
  THearingInstrumentMaterialsFile materials;
  TSysModel input, output;
  TOPlaneCutAndOffsetFeature feature;
  int rebuilds = 0;
};

// The mean brightness of a widget's area in the form's picture.
double Brightness(const QImage& picture, const QWidget& form, const QWidget& widget) {
  const QRect r(widget.mapTo(&form, QPoint(0, 0)), widget.size());
  double sum = 0;
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x, ++n) sum += qGray(picture.pixel(x, y));
  return n ? sum / n : 0;
}

}  // namespace

TEST_F(PlaneCutAndOffsetEditor, OpeningShowsTheCutPreviewOnceAndTheTemplatesOnOffer) {
  TOPlaneCutAndOffsetFeatureBaseForm form(&doc);
  EXPECT_EQ(form.windowTitle(), "Initialization");
  form.SetFeature(&feature);
  form.Show();
  EXPECT_EQ(rebuilds, 1);
  EXPECT_TRUE(feature.PlaneCutOnly);
  EXPECT_EQ(feature.BallCount(), 3);
  EXPECT_LE(HighestZ(), 9.5 + 1e-3);
  EXPECT_EQ(output.Vertices.Count > 0, true);
  EXPECT_TRUE(form.BtnPlaneCut->isChecked());
  EXPECT_FALSE(form.BtnOffset->isChecked());
  EXPECT_FALSE(form.BtnOK->isVisibleTo(&form));
  EXPECT_FALSE(form.ChBoxColorMap->isEnabled());
  // The preview: the rim's section line in the cut plane, the disc over it.
  ASSERT_NE(form.Preview(), nullptr);
  ASSERT_TRUE(form.Preview()->Section);
  EXPECT_EQ(form.Preview()->Section->Count, 1);
  EXPECT_NEAR(std::fabs(form.Preview()->Normal.Z), 1, 1e-3);
  EXPECT_NEAR(form.Preview()->Centre.Z, 9.5, 0.01);
  EXPECT_NEAR(form.Preview()->Radius, 5, 0.1);
  // "[NONE]" and the two active templates, by name.
  ASSERT_EQ(form.ComboBoxTemplates->count(), 3);
  EXPECT_EQ(form.ComboBoxTemplates->itemText(1).toStdString(), "Narrow canal");
  EXPECT_EQ(form.ComboBoxTemplates->itemText(2).toStdString(), "Wide canal");
  EXPECT_EQ(form.ComboBoxTrianglesAfter->currentText().toStdString(), "10000");
  EXPECT_EQ(form.TntLabel1->text().toStdString(), "0.10");

  // A template decides the offset: the track bar and its labels go grey.
  const QImage before = form.grab().toImage();
  form.ComboBoxTemplates->setCurrentIndex(2);
  form.ComboBoxTemplatesSelect();
  EXPECT_EQ(feature.TemplateID, "T3");
  EXPECT_FALSE(form.TrackBarOffset->isEnabled());
  EXPECT_FALSE(form.TntLabel1->isEnabled());
  const QImage after = form.grab().toImage();
  EXPECT_NE(Brightness(before, form, *form.TntLabel1), Brightness(after, form, *form.TntLabel1));
  editfix::SaveShot(form, "plane-cut-and-offset-editor.png");
  form.ComboBoxTemplates->setCurrentIndex(0);
  form.ComboBoxTemplatesSelect();
  EXPECT_TRUE(feature.TemplateID.empty());
  EXPECT_TRUE(form.TrackBarOffset->isEnabled());

  // A reduction not in the list keeps the item; a listed one is chosen.
  feature.ReduceValue = 12000;
  form.GetSettingsFromFeature();
  EXPECT_EQ(form.ComboBoxTrianglesAfter->currentText().toStdString(), "10000");
  feature.ReduceValue = 0;
  form.GetSettingsFromFeature();
  EXPECT_EQ(form.ComboBoxTrianglesAfter->currentIndex(), 0);
  form.BtnCancel->click();
}

TEST_F(PlaneCutAndOffsetEditor, ShowOffsetColoursTheOutputAndClearRestoresTheInput) {
  feature.HearingAidSide = haSide_Left;
  TOPlaneCutAndOffsetFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  form.Show();
  form.TrackBarOffset->setValue(50);
  EXPECT_EQ(form.TntLabel1->text().toStdString(), "0.50");
  // The workflow's way: the feature reports on the editor's own bar.
  feature.SetAssemblyForm(&doc);
  doc.Gauge = form.GaugeWrapper();
  form.BtnOffset->click();
  EXPECT_EQ(form.TntProgressBar1->value(), 100);
  ASSERT_TRUE(feature.GetRebuildSucceeded());
  EXPECT_TRUE(form.BtnOffset->isChecked());
  EXPECT_FALSE(feature.PlaneCutOnly);
  EXPECT_FLOAT_EQ(feature.OffsetValue, 0.5f);
  // Apply is off: OK closes without another run.
  EXPECT_FALSE(form.BtnApply->isEnabled());
  EXPECT_TRUE(form.ChBoxColorMap->isEnabled());
  EXPECT_EQ(output.ColorFlags, 4);
  // Each vertex carries its distance to the input, which the colour scale
  // shows: the wall lies the offset away.
  int wall = 0;
  for (TSysVertex* v : output.Vertices) {
    if (v->Z > 2 && v->Z < 8) {
      ++wall;
      EXPECT_NEAR(std::fabs(v->Value), 0.5, 0.05);
    }
  }
  EXPECT_GT(wall, 50);
  // Coloured by the scale, whose window now shows.
  std::set<uint32_t> colours;
  for (TSysVertex* v : output.Vertices) colours.insert(v->VertexColor);
  EXPECT_GT(colours.size(), 1u);
  ASSERT_NE(form.ColorMap(), nullptr);
  EXPECT_TRUE(form.ColorMap()->Visible);
  EXPECT_FALSE(form.TntProgressBar1->isVisibleTo(&form));
  EXPECT_TRUE(form.TrackBarOffset->isVisibleTo(&form));
  form.ChBoxColorMap->click();
  EXPECT_EQ(output.ColorFlags, 1);
  EXPECT_FALSE(form.ColorMap()->Visible);

  form.SpinOffset->SetValue(-1.0);
  form.BtnClear->click();
  EXPECT_TRUE(form.BtnPlaneCut->isChecked());
  EXPECT_EQ(feature.BallCount(), 0);
  EXPECT_EQ(output.Facets.Count, input.Facets.Count);
  EXPECT_EQ(feature.PlaneOffset, 0);
  EXPECT_EQ(form.SpinOffset->GetValue(), 0);
  EXPECT_TRUE(form.BtnApply->isEnabled());
  form.BtnCancel->click();
  EXPECT_EQ(form.ColorMap(), nullptr);
  // Closing gives the output its grey back.
  for (TSysFacet* f : output.Facets) ASSERT_EQ(f->GetColor(), 0x7F7F7Fu);
}

TEST_F(PlaneCutAndOffsetEditor, ShowCaptionsTheScaleInItsLanguageAndAutoHidesTheRim) {
  doc.Translations["PlaneCutAndOffsetFeatureBaseForm_Offset"] = "Versatz";
  TOPlaneCutAndOffsetFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  form.Show();
  ASSERT_NE(form.ColorMap(), nullptr);
  EXPECT_EQ(form.ColorMap()->GetCaption(), "Versatz");
  // A model saved by the system shows its boundaries; after Auto the cut
  // model's open rim is not drawn as one.
  input.DisplayFlags |= 0x10;
  form.BtnAuto->click();
  EXPECT_EQ(feature.BallCount(), 3);
  EXPECT_EQ(output.DisplayFlags & 0x10, 0);
  form.BtnCancel->click();
}

TEST_F(PlaneCutAndOffsetEditor, AFailedOffsetReturnsToThePlaneCut) {
  // The ear's side is unknown: the offset refuses.
  TOPlaneCutAndOffsetFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  form.Show();
  form.BtnOffset->click();
  EXPECT_FALSE(form.BtnOffset->isChecked());
  EXPECT_TRUE(form.BtnPlaneCut->isChecked());
  EXPECT_TRUE(feature.PlaneCutOnly);
  EXPECT_TRUE(form.BtnApply->isEnabled());
  EXPECT_LE(HighestZ(), 9.5 + 1e-3);
  form.BtnCancel->click();
}

// A gauge that calls OnReport at each report of progress.
class TReportingGauge : public TGauge {
 public:
  void SetProgress(int32_t value) override {
    TGauge::SetProgress(value);
    if (OnReport) OnReport(value);
  }
  std::function<void(int32_t)> OnReport;
};

// The full run stopped by a click on Cancel, which the editor shows while
// it runs (the workflow hides it otherwise): the cut preview, its balls and
// the plane cut mode are back; nothing is reported.
TEST_F(PlaneCutAndOffsetEditor, CancelStopsTheOffsetRunAndThePreviewIsBack) {
  feature.HearingAidSide = haSide_Left;
  TReportingGauge gauge;
  doc.Gauge = &gauge;
  feature.SetAssemblyForm(&doc);
  TOPlaneCutAndOffsetFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  form.Show();
  form.BtnClear->click();
  for (int k = 0; k < 3; ++k) {
    form.UserMouseDown(mbLeft, {}, k, 85);
    form.UserMouseUp(mbLeft, {}, k, 85);
  }
  ASSERT_EQ(feature.BallCount(), 3);
  ASSERT_TRUE(feature.GetRebuildSucceeded());
  const int32_t facets = output.Facets.Count;
  const float top = HighestZ();
  std::vector<TVector3f> hits;
  for (int k = 0; k < 3; ++k) hits.push_back(feature.Ball(k)->HitPoint);
  ASSERT_FALSE(form.BtnCancel->isVisibleTo(&form));
  sink.Clear();
  int reports = 0;
  bool cancelShown = false;
  gauge.OnReport = [&](int32_t) {
    // Each report waits long enough for the events to get their turn.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    if (++reports != 2) return;
    cancelShown = form.BtnCancel->isVisible();
    const QPointF at = form.BtnCancel->rect().center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
      QCoreApplication::postEvent(
          form.BtnCancel,
          new QMouseEvent(type, at, form.BtnCancel->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
  };
  form.BtnOffset->click();
  gauge.OnReport = nullptr;
  EXPECT_GE(reports, 3);
  EXPECT_TRUE(cancelShown);
  EXPECT_TRUE(form.RebuildCancelled());
  EXPECT_TRUE(form.BtnPlaneCut->isChecked());
  EXPECT_FALSE(form.BtnOffset->isChecked());
  EXPECT_TRUE(feature.PlaneCutOnly);
  EXPECT_TRUE(feature.GetRebuildSucceeded());
  EXPECT_EQ(output.Facets.Count, facets);
  EXPECT_FLOAT_EQ(HighestZ(), top);
  ASSERT_EQ(feature.BallCount(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(feature.Ball(k)->Found);
    EXPECT_EQ(feature.Ball(k)->HitPoint.Z, hits[k].Z);
  }
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
  EXPECT_FALSE(form.BtnCancel->isVisibleTo(&form)) << "hidden again";
  EXPECT_TRUE(form.isVisible());
}

TEST_F(PlaneCutAndOffsetEditor, BallsArePlacedAndDraggedWhileTheCutShows) {
  TOPlaneCutAndOffsetFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  form.Show();
  form.BtnClear->click();
  ASSERT_EQ(feature.BallCount(), 0);
  const int before = rebuilds;
  // Beside the cup nothing is placed.
  form.UserMouseDown(mbLeft, {}, 0, 150);
  form.UserMouseUp(mbLeft, {}, 0, 150);
  EXPECT_EQ(feature.BallCount(), 0);
  for (int k = 0; k < 3; ++k) {
    form.UserMouseDown(mbLeft, {}, k, 85);
    EXPECT_EQ(form.DraggedBall(), k);
    form.UserMouseUp(mbLeft, {}, k, 85);
  }
  ASSERT_EQ(feature.BallCount(), 3);
  // The third release cut at the balls' plane.
  EXPECT_EQ(rebuilds, before + 1);
  EXPECT_NEAR(HighestZ(), 8.5, 1e-3);
  // A ball is grabbed where it is and dragged down the wall.
  form.UserMouseDown(mbLeft, {}, 0, 85);
  ASSERT_EQ(form.DraggedBall(), 0);
  form.UserMouseMove(TShiftState{ssLeft}, 0, 65);
  EXPECT_NEAR(feature.Ball(0)->HitPoint.Z, 6.5, 1e-3);
  form.UserMouseUp(mbLeft, {}, 0, 65);
  EXPECT_EQ(form.DraggedBall(), -1);
  EXPECT_EQ(rebuilds, before + 2);
  // The plane now runs through the moved ball: tilted, through the balls'
  // centre.
  EXPECT_NEAR(feature.PlanePoint.Z, (6.5 + 8.5 + 8.5) / 3, 0.01);
  EXPECT_GT(std::fabs(feature.PlaneNormal.X), 0.1);
  form.UpdatePreview();
  ASSERT_NE(form.Preview(), nullptr);
  EXPECT_NEAR(form.Preview()->Centre.Z, (6.5 + 8.5 + 8.5) / 3, 0.01);
  // In offset mode the mouse leaves the balls alone.
  form.BtnOffset->setChecked(true);
  form.BtnPlaneCut->setChecked(false);
  form.UserMouseDown(mbLeft, {}, 1, 85);
  EXPECT_EQ(form.DraggedBall(), -1);
  form.BtnCancel->click();
}
