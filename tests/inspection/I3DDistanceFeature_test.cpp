// The 3-D distance feature and the base it shares with the other inspection
// objects: the block it stores, markers placed on the shown ball and
// placed again or dropped when the shown models change, and the tree poll
// that refreshes only while the editor is shown.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "InspectionFeatureFixtures.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "inspection/I3DDistanceFeatureUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "platform/Timer.h"

using namespace ifeaturefix;

namespace {

class DistanceFeature : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeBall(*doc.Node.GetModel(), 3);
    feature.SetAssemblyForm(&doc);
    std::unique_ptr<IFeatureEditor> form = std::make_unique<feature_test::TTestEditor>(&doc);
    editor = static_cast<feature_test::TTestEditor*>(form.get());
    feature.SetForm(form);
  }
  void TearDown() override { feature.SetAssemblyForm(nullptr); }
  void Click(float x, float y) {
    feature.MarkerMouseDown(mbLeft, TShiftState{ssLeft}, PixelX(x), PixelY(y));
    feature.MarkerMouseUp(mbLeft, {}, PixelX(x), PixelY(y));
  }

  TDownDocument doc;
  TI3DDistanceFeature feature;
  feature_test::TTestEditor* editor = nullptr;
};

TEST_F(DistanceFeature, BlockHoldsOnlyTheHeaderAndAReloadStartsWithoutPoints) {
  feature.GatherModels();
  Click(-1, 0);
  Click(1, 0);
  ASSERT_TRUE(feature.BothSet());
  const std::vector<uint8_t> bytes = Block(feature);
  // Length, version 1 and a property stream without properties.
  ASSERT_EQ(bytes, (std::vector<uint8_t>{6, 0, 1, 0, 2, 0}));

  TI3DDistanceFeature reloaded;
  EXPECT_EQ(Load(reloaded, bytes), 6);
  EXPECT_FALSE(reloaded.GetPoint(0)->HasBeenSet);
  EXPECT_FALSE(reloaded.GetPoint(1)->HasBeenSet);

  // A newer writer's longer block is read to its end.
  std::vector<uint8_t> longer = bytes;
  longer.insert(longer.end(), {9, 9, 9});
  longer[0] = static_cast<uint8_t>(longer.size());
  EXPECT_EQ(Load(reloaded, longer), static_cast<int64_t>(longer.size()));
}

TEST_F(DistanceFeature, PointsPlacedInTurnGiveTheDistanceRoundedToTwoDecimals) {
  feature.GatherModels();
  EXPECT_NEAR(feature.GetPoint(0)->Radius, 0.06f, 1e-3);
  Click(-1, 0);
  EXPECT_TRUE(feature.GetPoint(0)->HasBeenSet);
  EXPECT_FALSE(feature.BothSet());
  EXPECT_EQ(feature.Distance(), 0);
  // A click on the first point grabs it and places nothing.
  Click(-1, 0);
  EXPECT_FALSE(feature.GetPoint(1)->HasBeenSet);
  Click(1.2345f, 0);
  ASSERT_TRUE(feature.BothSet());
  const float d = VectorDistance3f(feature.GetPoint(0)->Position, feature.GetPoint(1)->Position);
  EXPECT_FLOAT_EQ(feature.Distance(), d);
  EXPECT_EQ(feature.DistanceText(), Format("%2.2f", {d}));
  EXPECT_EQ(feature.DistanceText().size(), 4u);
  // Further clicks beside the points do nothing.
  Click(0, 2);
  EXPECT_FLOAT_EQ(feature.Distance(), d);

  feature.ClearPoints();
  EXPECT_FALSE(feature.GetPoint(0)->HasBeenSet);
  EXPECT_FALSE(feature.GetPoint(1)->HasBeenSet);
}

TEST_F(DistanceFeature, ATreeChangeRefreshesOnlyWhileTheEditorShows) {
  feature.GatherModels();
  Click(-1, 0);
  Click(1, 0);
  auto& timer = dynamic_cast<TManualTimer&>(feature.Poll().Timer());
  EXPECT_EQ(timer.GetInterval(), 500);
  EXPECT_TRUE(timer.GetEnabled());

  // The ball grows to radius 4 and the tree changes while the editor is
  // hidden: nothing is gathered, nothing redrawn.
  doc.Node.GetModel()->Clear();
  MakeBall(*doc.Node.GetModel(), 4);
  doc.IncTreeStateCounter();
  const int listed = doc.listed, redraws = doc.redraws;
  timer.Elapse(1500);
  EXPECT_EQ(doc.listed, listed);
  EXPECT_EQ(doc.redraws, redraws);
  EXPECT_NEAR(feature.GetPoint(0)->Position.Z, std::sqrt(8.0f), 0.1);

  // Shown: the next tick gathers once, places both points on the larger
  // ball along their rays and redraws; later ticks without a change do
  // nothing.
  editor->visible = true;
  timer.Elapse(500);
  EXPECT_EQ(doc.listed, listed + 1);
  EXPECT_EQ(doc.redraws, redraws + 1);
  EXPECT_NEAR(feature.GetPoint(0)->Position.Z, std::sqrt(15.0f), 0.1);
  EXPECT_NEAR(feature.GetPoint(1)->Radius, 0.08f, 1e-3);
  timer.Elapse(1000);
  EXPECT_EQ(doc.listed, listed + 1);

  // The ball is no longer shown: both points are dropped at the next change.
  doc.showNode = false;
  doc.IncTreeStateCounter();
  timer.Elapse(500);
  EXPECT_FALSE(feature.GetPoint(0)->HasBeenSet);
  EXPECT_FALSE(feature.GetPoint(1)->HasBeenSet);
  EXPECT_EQ(feature.WorkModel()->Facets.Count, 0);

  // Without a document the tick does nothing.
  feature.SetAssemblyForm(nullptr);
  timer.Elapse(500);
  EXPECT_EQ(doc.listed, listed + 2);
}

TEST_F(DistanceFeature, RebuildGathersTheShownModelsAndAnswersAsAnInspection) {
  feature.Rebuild();
  EXPECT_TRUE(feature.GetRebuildSucceeded());
  EXPECT_EQ(feature.WorkModel()->Facets.Count, doc.Node.GetModel()->Facets.Count);
  EXPECT_TRUE(feature.QueryFlag());
  std::string name;
  feature.GetTypeName(name);
  EXPECT_EQ(name, "3D Distance");
  EXPECT_EQ(feature.FormClass(), "TI3DDistanceFeatureBaseForm");

  // A refresh that raises: not succeeded, reported with the kind's text.
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  doc.failWith = "no models";
  feature.Rebuild();
  EXPECT_FALSE(feature.GetRebuildSucceeded());
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_EQ(sink.LastText(), "Unable to build 3D distance: no models");
}

}  // namespace
