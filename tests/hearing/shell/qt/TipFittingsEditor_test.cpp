// The transducer-exit editor on a plate (20 x 20 x 4, top at y = 4),
// without a view: which edits the model files leave enabled, a press that
// picks the point with the surface normal as axis and the release that
// applies, Clear giving the input back, the direction handle free and
// confined across the guide axis, the offset handle held to -1.5 .. 1.5,
// the turn by a drag on the second linked model, and the settings back from
// the feature.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <cmath>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/shell/OShapeBoolFixtures.h"
#include "hearing/shell/qt/OTipFittingsFeatureBaseFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/qt/ValueEdits.h"

namespace {

class TipFittingsEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    oshapeboolfix::AddGridBox(input, {-10, 0, -10}, {10, 4, 10}, 1.0f);
    output.Assign(input);
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
    feature.FOnError = [this](TObject*, const std::string& text) { errors.push_back(text); };
  }
  // A press straight down at (x, z), the view looking along -y.
  void PressDown(TOTipFittingsFeatureBaseForm& form, float x, float z) {
    form.PressRay({x, 20, z}, {0, -1, 0}, {0, -1, 0});
  }

  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TAssyForm doc;
  TSysModel input, output;
  TOTipFittingsFeature feature{&doc};
  std::vector<std::string> errors;
};

}  // namespace

TEST_F(TipFittingsEditor, ModelFilesDecideWhichSizesApply) {
  TTempDir dir;
  const std::string stl = dir.File("exit.stl");
  input.SaveToSTLFile(stl, nullptr);
  TOTipFittingsFeatureBaseForm form(&doc);
  EXPECT_EQ(form.windowTitle(), "Transducer Exit");
  form.SetFeature(&feature);
  form.GetSettingsFromFeature();
  EXPECT_DOUBLE_EQ(form.EditFilletRadius->GetValue(), 0.2f) << "the feature's value";
  struct TCase {
    bool fill, inner, outer;
    bool depth, innerDiameter, outerDiameter;
  };
  for (const TCase& c : {TCase{false, false, false, true, true, true}, TCase{false, true, false, true, false, true},
                         TCase{false, true, true, false, false, false}, TCase{true, true, true, true, false, false},
                         TCase{false, false, true, true, true, true}}) {
    feature.InnerTransducerExit = c.inner ? stl : "";
    feature.OuterTransducerExit = c.outer ? stl : "";
    feature.FillTip = c.fill;
    form.GetSettingsFromFeature();
    EXPECT_EQ(form.EditDepth->isEnabled(), c.depth) << c.fill << c.inner << c.outer;
    EXPECT_EQ(form.EditInnerDiameter->isEnabled(), c.innerDiameter) << c.fill << c.inner << c.outer;
    EXPECT_EQ(form.EditOuterDiameter->isEnabled(), c.outerDiameter) << c.fill << c.inner << c.outer;
    EXPECT_EQ(form.EditFilletRadius->isEnabled(), c.outerDiameter) << c.fill << c.inner << c.outer;
  }
  // A chosen file that does not exist changes nothing.
  feature.InnerTransducerExit.clear();
  form.GetSettingsFromFeature();
  form.SetTransducerExitFile(true, dir.File("missing.stl"));
  EXPECT_TRUE(form.EditInnerDiameter->isEnabled());
  form.SetTransducerExitFile(true, stl);
  EXPECT_FALSE(form.EditInnerDiameter->isEnabled());
  EXPECT_EQ(TOTipFittingsFeatureBaseForm::LastFolder(), dir.Path());
  form.CopySettingsToFeature();
  EXPECT_EQ(feature.InnerTransducerExit, stl);
}

TEST_F(TipFittingsEditor, PressPicksReleaseAppliesClearGivesTheInputBack) {
  TOTipFittingsFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  form.GetSettingsFromFeature();
  EXPECT_FALSE(form.HasPoint());
  feature.FittingDirection = {1, 0, 0};
  feature.OffsetHeight = 1;
  PressDown(form, 0.05f, 0.03f);
  ASSERT_TRUE(form.HasPoint());
  EXPECT_NEAR(form.Point().Y, 4, 1e-5);
  EXPECT_EQ(form.Dragged(), TOTipFittingsFeatureBaseForm::thPoint);
  EXPECT_NEAR(feature.FittingDirection.Y, 1, 1e-6) << "the surface normal";
  EXPECT_EQ(feature.OffsetHeight, 0);
  EXPECT_FALSE(form.HandlesShown()) << "MaxTilt 0";
  // Dragging P follows the surface.
  form.MoveRay({2.05f, 20, 1.03f}, {0, -1, 0});
  EXPECT_NEAR(form.Point().X, 2.05f, 1e-5);
  form.Release();
  ASSERT_TRUE(feature.GetRebuildSucceeded()) << (errors.empty() ? "" : errors[0]);
  EXPECT_GT(output.Facets.Count, input.Facets.Count);
  EXPECT_NEAR(feature.FittingRayOrigin.X, 2.05f, 1e-5);
  EXPECT_FALSE(form.BtnApply->isEnabled());
  // The point comes back from the feature's ray.
  TOTipFittingsFeatureBaseForm again(&doc);
  again.SetFeature(&feature);
  again.GetSettingsFromFeature();
  ASSERT_TRUE(again.HasPoint());
  EXPECT_NEAR(again.Point().Z, 1.03f, 1e-5);
  form.BtnClear->click();
  EXPECT_FALSE(form.HasPoint());
  EXPECT_FALSE(feature.HasFittingRay());
  EXPECT_EQ(output.Facets.Count, input.Facets.Count);
  EXPECT_EQ(output.Vertices.Count, input.Vertices.Count);
}

TEST_F(TipFittingsEditor, DirectionAndOffsetHandles) {
  feature.MaxTilt = 20;
  TOTipFittingsFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  form.GetSettingsFromFeature();
  PressDown(form, 0.05f, 0.03f);
  form.Release();
  ASSERT_TRUE(form.HandlesShown());
  const TVector3f p = form.Point();
  EXPECT_NEAR(form.DirectionHandle().Y, 8, 1e-4);
  EXPECT_NEAR(form.OffsetHandle().Y, 6, 1e-4);
  // From above both H and G lie on the ray: the one nearer the eye wins.
  EXPECT_EQ(form.HandleOnRay({p.X, 20, p.Z}, {0, -1, 0}), TOTipFittingsFeatureBaseForm::thDirection);
  // Seen from the side, the offset handle.
  EXPECT_EQ(form.HandleOnRay({20, 6, p.Z}, {-1, 0, 0}), TOTipFittingsFeatureBaseForm::thOffset);
  EXPECT_EQ(form.HandleOnRay({20, 4, p.Z}, {-1, 0, 0}), TOTipFittingsFeatureBaseForm::thPoint);

  // Free: the view along the axis; H dragged 4 across gives 45 degrees,
  // which the feature's direction holds to MaxTilt.
  form.PressRay({p.X, 20, p.Z}, {0, -1, 0}, {0, -1, 0});
  ASSERT_EQ(form.Dragged(), TOTipFittingsFeatureBaseForm::thDirection);
  form.MoveRay({p.X + 4, 20, p.Z}, {0, -1, 0});
  EXPECT_NEAR(feature.FittingDirection.X, std::sqrt(0.5f), 1e-4);
  TVector3f d{};
  feature.GetFittingDirection(d);
  EXPECT_NEAR(std::acos(d.Y) * 180 / 3.14159265358979, 20, 1e-3);
  form.Release();

  // Confined: seen from +x the axis lies across the view; the direction stays
  // across the guide axis (x) at MaxTilt.
  feature.SetFittingDirection({0, 1, 0});
  const TVector3f h = form.DirectionHandle();
  form.PressRay({20, h.Y, h.Z}, {-1, 0, 0}, {-1, 0, 0});
  ASSERT_EQ(form.Dragged(), TOTipFittingsFeatureBaseForm::thDirection);
  form.MoveRay({20, h.Y, h.Z + 4}, {-1, 0, 0});
  EXPECT_NEAR(feature.FittingDirection.X, 0, 1e-5);
  EXPECT_NEAR(std::acos(feature.FittingDirection.Y) * 180 / 3.14159265358979, 20, 1e-3);
  EXPECT_GT(feature.FittingDirection.Z, 0);
  form.Release();

  // G: held to 1.5 above and -1.5 below.
  feature.SetFittingDirection({0, 1, 0});
  const TVector3f g = form.OffsetHandle();
  form.PressRay({20, g.Y, g.Z}, {-1, 0, 0}, {-1, 0, 0});
  ASSERT_EQ(form.Dragged(), TOTipFittingsFeatureBaseForm::thOffset);
  form.MoveRay({20, g.Y + 0.7f, g.Z}, {-1, 0, 0});
  EXPECT_NEAR(feature.OffsetHeight, 0.7f, 1e-4);
  form.MoveRay({20, g.Y + 10, g.Z}, {-1, 0, 0});
  EXPECT_FLOAT_EQ(feature.OffsetHeight, 1.5f);
  form.MoveRay({20, p.Y - 3, g.Z}, {-1, 0, 0});
  EXPECT_FLOAT_EQ(feature.OffsetHeight, -1.5f);
  form.Release();
  EXPECT_TRUE(feature.GetRebuildSucceeded()) << (errors.empty() ? "" : errors[0]);
}

// A press on the second linked model, away from the handles, turns the
// fitting: each move adds the angle between the radial directions about the
// axis, negative from +x towards +z (right-handed about +y).
TEST_F(TipFittingsEditor, DragOnTheSecondModelTurnsTheFitting) {
  TPModelFeature outer(&doc), inner(&doc);
  feature.LinkFeature(&outer);
  feature.LinkFeature(&inner);
  ASSERT_EQ(feature.GetInnerModelFeature(), &inner);
  oshapeboolfix::AddGridBox(*inner.GetModel(), {-3, 5, -3}, {3, 7, 3}, 1.0f);
  outer.Rebuild();
  inner.Rebuild();
  TOTipFittingsFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  form.GetSettingsFromFeature();
  PressDown(form, 0.05f, 0.03f);
  form.Release();
  ASSERT_TRUE(form.HasPoint());
  PressDown(form, 2.05f, 0.03f);
  ASSERT_EQ(form.Dragged(), TOTipFittingsFeatureBaseForm::thRotation);
  form.MoveRay({0.05f, 20, 2.03f}, {0, -1, 0});
  EXPECT_NEAR(feature.Rotation, -90, 1e-3);
  form.MoveRay({-1.95f, 20, 0.03f}, {0, -1, 0});
  EXPECT_NEAR(feature.Rotation, -180, 1e-3);
  form.MoveRay({0.05f, 20, 2.03f}, {0, -1, 0});
  EXPECT_NEAR(feature.Rotation, -90, 1e-3) << "back the other way";
  form.Release();
  EXPECT_EQ(form.Dragged(), TOTipFittingsFeatureBaseForm::thNone);
  EXPECT_TRUE(feature.GetRebuildSucceeded()) << (errors.empty() ? "" : errors[0]);
  // Off the second model a press away from the handles takes nothing.
  PressDown(form, 6.05f, 0.03f);
  EXPECT_EQ(form.Dragged(), TOTipFittingsFeatureBaseForm::thNone);
}
