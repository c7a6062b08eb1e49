// The spline cut editors without a view: "Swap direction" does nothing to
// an unfinished curve and exchanges the preview's two sides once the curve
// is closed; "Clear" empties the curve; the to-plane editor's settings go to
// the feature and its Apply rebuilds.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "features/AssyFormUnit.h"
#include "hearing/features/FeatureFixtures.h"
#include "hearing/features/OSplineCutAndExtrudeToPlaneFeatureUnit.h"
#include "hearing/features/qt/OSplineCutAndExtrudeToPlaneFeatureBaseFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// Adds evenly spaced points on a circle and leaves the curve open; the caller closes it. The
// offset of 0.3 steps keeps the points off the axes: with 12 points the step is 30 degrees and the
// first point sits at 9 degrees, about (3.95, 0.63) for radius 4.
void SplineCutFormRing(TSysSpline& s, int count, float radius) {
  for (int i = 0; i < count; ++i) {
    const float a = 2 * std::numbers::pi_v<float> * (static_cast<float>(i) + 0.3f) / static_cast<float>(count);
    s.AddPoint({radius * std::cos(a), radius * std::sin(a), 0});
  }
}

class SplineCutForms : public ::testing::Test {
 protected:
  void SetUp() override { featurefix::MakeGridPlate(input, 10, 20); }
  ~SplineCutForms() override { FreeGlobalSymbolTable(); }
  // Members are initialised in declaration order, so the Qt application and symbol table exist
  // before the document and models below. Keep this member ahead of them.
  const bool ready = (QtTestApp(), InitGlobalSymbolTable(), true);
  TRecordingMessageSink sink;
  // Declared after the sink it refers to, so it is destroyed first.
  TScopedMessageSink scoped{sink};
  TAssyForm doc;
  TSysModel input, output;
};

}  // namespace

TEST_F(SplineCutForms, SwapDirectionExchangesThePreviewsSidesOnlyOnceClosed) {
  TOSplineCutFeature feature;
  feature.SetInputModel(&input);
  feature.SetOutputModel(&output);
  TOSplineCutFeatureBaseForm form{&doc};
  form.SetFeature(&feature);
  form.Show();
  EXPECT_EQ(form.windowTitle().toStdString(), "Spline cut");
  TSysSpline& s = *feature.GetCutSpline();
  SplineCutFormRing(s, 12, 4);
  // Marks the curve as still being drawn, although it already has 12 points.
  s.AllSet = false;
  const TVector3f first = s.FirstPoint->Position();
  form.Button1->click();
  EXPECT_EQ(s.FirstPoint->Position().X, first.X) << "an unfinished curve is not reversed";
  // No preview at all counts as zero facets.
  EXPECT_EQ(feature.GetPreviewModel() ? feature.GetPreviewModel()->Facets.Count : 0, 0);

  s.SetClosed(true);
  s.AllSet = true;
  form.BtnApplyClick();
  ASSERT_NE(feature.GetPreviewModel(), nullptr);
  const double kept = featurefix::NumpyArea(output), away = featurefix::NumpyArea(*feature.GetPreviewModel());
  // The two areas must differ clearly, or the swap checks below, with their tolerance of 0.05,
  // would pass without any exchange.
  ASSERT_GT(std::abs(kept - away), 50) << "the disc and the plate round it differ";
  form.Button1->click();
  EXPECT_NEAR(featurefix::NumpyArea(output), away, 0.05);
  EXPECT_NEAR(featurefix::NumpyArea(*feature.GetPreviewModel()), kept, 0.05);

  form.btnClear->click();
  EXPECT_EQ(s.PointCount, 0);
  // With no curve left there is nothing to cut, so the output has the input's facet count again.
  EXPECT_EQ(output.Facets.Count, input.Facets.Count);
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
}

TEST_F(SplineCutForms, ToPlaneEditorSettingsAndApplyRebuild) {
  TOSplineCutAndExtrudeToPlaneFeature feature(&doc);
  feature.SetInputModel(&input);
  feature.SetOutputModel(&output);
  TOSplineCutAndExtrudeToPlaneFeatureBaseForm form{&doc};
  form.SetFeature(&feature);
  form.Show();
  EXPECT_EQ(form.windowTitle().toStdString(), "Cut and extrude");
  EXPECT_FALSE(form.GroupLinks->isVisible());
  EXPECT_EQ(form.editExtrudeSize->GetDecimals(), 2);
  EXPECT_NEAR(form.editExtrudeSize->GetValue(), 0, 1e-9);
  form.editExtrudeSize->SetValue(3);
  // Calls the change handler directly, which carries the edited value to the feature and enables
  // Apply.
  form.editExtrudeSizeChange();
  EXPECT_EQ(feature.ExtrudeSize, 3);
  EXPECT_TRUE(form.BtnApply->isEnabled());
  form.ChBoxSwapNormals->click();
  SplineCutFormRing(*feature.GetCutSpline(), 12, 4);
  feature.GetCutSpline()->SetClosed(true);
  form.BtnApplyClick();
  EXPECT_TRUE(feature.SwapNormals);
  // A rebuild uses up the pending changes, so Apply is disabled again.
  EXPECT_FALSE(form.BtnApply->isEnabled());
  EXPECT_TRUE(feature.GetRebuildSucceeded());
  // The plate inside the curve's outline is left, with the wall 3 deep.
  float radius = 0, depth = 0;
  for (TSysVertex* v : output.Vertices) {
    // The curve has radius 4, so a bound of 6 leaves room for its shape while failing if the outer
    // plate remained. Depth is taken as an absolute value, so the direction of the extrusion does
    // not matter.
    radius = std::max(radius, std::hypot(v->X, v->Y));
    depth = std::max(depth, std::abs(v->Z));
  }
  EXPECT_LT(radius, 6.0f);
  EXPECT_NEAR(depth, 3.0f, 1e-3);
  EXPECT_NE(feature.PrismReference, nullptr);
  // Nothing to link in this document: Add changes nothing.
  form.BtnAddExtrudeLink->click();
  EXPECT_EQ(feature.GetExtrudeLink(), nullptr);
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
}
