// The inspection objects drawn in an off-screen view looking down -Z with
// their editors open: the cross section's window at the view's bottom
// right, its measuring points as dark spheres joined by a rod only while
// ShowMeasurePointsIn3D is on; the distance's dimension only with both
// points; an annotation without text still draws its box 10 pixels right of
// and above its anchor and the leader to it, and nothing at all once hidden
// with its editor closed. The pictures are saved.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <functional>
#include <memory>

#include "features/FeatureEditor.h"
#include "features/gl/DrawingView.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "inspection/I2DSliceFeatureUnit.h"
#include "inspection/I3DDistanceFeatureUnit.h"
#include "inspection/IAnnotationsFeatureUnit.h"
#include "inspection/gl/WindowProjection.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "view/ni2DWindowUnit.h"

namespace {

constexpr int kInspectionObjectsDrawSize = 200;

class ObjectsDraw : public ::testing::Test {
 protected:
  // A unit about 28 pixels.
  ObjectsDraw() : view(kInspectionObjectsDrawSize, 16, /*accelerated=*/false) {}
  void SetUp() override {
    GlobalMordanaProperty().AutoLoad = false;
    drawfix::LookDownZ(GL());
    Document().InitFeatureTree();
    Document().SetView(&GL());
    GL().MakeCurrent();
  }
  void TearDown() override { Document().SetView(nullptr); }
  TwyOpenGLWindowComponentA& GL() { return view.View().View(); }
  TDrawingDocument& Document() { return view.Document(); }
  QImage Draw(TFeature& f, const char* name) {
    return RenderOffscreen(
        view.View(),
        [&f] {
          f.OpenGLDraw(0);
          f.OpenGLDraw(1);
        },
        name);
  }
  // A model point in window pixels (y up, as the picture's rows).
  QPoint Window(const TVector3f& p) {
    double x = 0, y = 0;
    inspfix::ProjectToWindow(GL(), p, x, y);
    return {int(std::lround(x)), int(std::lround(y))};
  }
  // Pixels darker than Lightness within Half pixels of At.
  static int Dark(const QImage& img, QPoint at, int half, int lightness) {
    int n = 0;
    for (int y = at.y() - half; y <= at.y() + half; ++y)
      for (int x = at.x() - half; x <= at.x() + half; ++x)
        if (img.valid(x, y) && img.pixelColor(x, y).lightness() < lightness) ++n;
    return n;
  }
  static int DarkIn(const QImage& img, const std::function<bool(int, int)>& where, int lightness) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (where(x, y) && img.pixelColor(x, y).lightness() < lightness) ++n;
    return n;
  }

  drawfix::TFormTestScope scope;
  drawfix::TEditorDrawView view;
};

TEST_F(ObjectsDraw, CrossSectionDrawsItsMeasuringPointsOnlyWhenAsked) {
  TI2DSliceFeature slice(&Document());
  ASSERT_NE(slice.ShowForm(), nullptr);
  // The first show put the window at the view's bottom right, 0.35 of its
  // width and 0.8 of its height, 2 pixels from the edges.
  const Tni2DWindow& window = slice.Window();
  EXPECT_EQ(window.Width, 70);
  EXPECT_EQ(window.Height, 160);
  EXPECT_EQ(window.Left, kInspectionObjectsDrawSize - 70 - 2);
  EXPECT_EQ(window.Top, kInspectionObjectsDrawSize - 160 - 2);
  EXPECT_TRUE(window.Anchors.Contains(akRight) && window.Anchors.Contains(akBottom));
  EXPECT_FALSE(window.Anchors.Contains(akLeft));
  const TVector3f at[3] = {{-1, -2, 0}, {1, -2, 0}, {0, -1, 0}};
  for (int i = 0; i < 3; ++i) {
    slice.GetPoint(i)->HasBeenSet = true;
    slice.GetPoint(i)->Position = at[i];
    slice.GetPoint(i)->Radius = 0.4f;
  }
  slice.UpdatePlane();
  slice.ComputeSection();
  ASSERT_EQ(slice.DiscHalfSize, 10) << "nothing shown to cut";
  // The plane z = 0 with u along x and v along y, about the plane point.
  const TVector3f origin = slice.PlanePoint;
  slice.Window().MeasureLine->AddPoint({-2.5f - origin.X, 2 - origin.Y, 0});
  slice.Window().MeasureLine->AddPoint({-0.5f - origin.X, 2 - origin.Y, 0});
  const QPoint first = Window({-2.5f, 2, 0}), second = Window({-0.5f, 2, 0}), rod = Window({-1.5f, 2, 0});

  const QImage shown = Draw(slice, "inspection-cross-section-measure");
  EXPECT_GT(Dark(shown, first, 2, 80), 10);
  EXPECT_GT(Dark(shown, second, 2, 80), 10);
  EXPECT_GT(Dark(shown, rod, 2, 80), 0) << "the rod between the spheres";
  // The disc tints the view: (32, 128, 128) at alpha 128 over white.
  const QColor tint = shown.pixelColor(Window({-3, -3, 0}));
  EXPECT_NEAR(tint.red(), 143, 4);
  EXPECT_NEAR(tint.green(), 191, 4);

  slice.ShowMeasurePointsIn3D = false;
  const QImage hidden = Draw(slice, "inspection-cross-section-no-measure");
  EXPECT_EQ(Dark(hidden, first, 3, 80), 0);
  EXPECT_EQ(Dark(hidden, second, 3, 80), 0);
  EXPECT_EQ(Dark(hidden, rod, 2, 80), 0);
  EXPECT_NEAR(hidden.pixelColor(Window({-3, -3, 0})).red(), 143, 4) << "the disc stays";
}

TEST_F(ObjectsDraw, DistanceDrawsItsDimensionOnlyWithBothPoints) {
  TI3DDistanceFeature distance(&Document());
  ASSERT_NE(distance.ShowForm(), nullptr);
  for (int i = 0; i < 2; ++i) {
    distance.GetPoint(i)->HasBeenSet = true;
    distance.GetPoint(i)->Position = {i == 0 ? -2.5f : 2.5f, 0, 0};
    distance.GetPoint(i)->Radius = 0.2f;
  }
  const int left = Window({-1.8f, 0, 0}).x(), right = Window({1.8f, 0, 0}).x(), row = Window({0, 0, 0}).y();
  auto between = [&](int x, int y) { return x > left && x < right && std::abs(y - row) < 25; };
  const QImage both = Draw(distance, "inspection-distance");
  EXPECT_GT(DarkIn(both, between, 100), 20) << "arrows and the text between the points";

  distance.GetPoint(1)->HasBeenSet = false;
  const QImage one = Draw(distance, "inspection-distance-one-point");
  EXPECT_EQ(DarkIn(one, between, 100), 0);
}

TEST_F(ObjectsDraw, AnAnnotationWithoutTextDrawsItsBoxAndLeaderAndNothingWhenHidden) {
  TIAnnotationsFeature notes(&Document());
  notes.SetVisible(true);
  TqeAnnotation* a = notes.AddAnnotation();
  a->Point->HasBeenSet = true;
  a->Point->Position = {-1, -1, 0};
  a->Point->Radius = 0.01f;
  const QPoint anchor = Window({-1, -1, 0});

  const QImage img = Draw(notes, "inspection-annotation-empty");
  // The box's lower edge: 10 pixels above the anchor, from 10 pixels right
  // of it.
  int edge = 0;
  for (int x = anchor.x() + 10; x <= anchor.x() + 14; ++x)
    for (int y = anchor.y() + 9; y <= anchor.y() + 11; ++y) edge += img.pixelColor(x, y).lightness() < 80 ? 1 : 0;
  EXPECT_GE(edge, 4);
  EXPECT_EQ(Dark(img, {anchor.x() + 5, anchor.y() - 5}, 3, 80), 0) << "nothing below-right of the anchor";
  EXPECT_GT(Dark(img, {anchor.x() + 5, anchor.y() + 5}, 2, 80), 0) << "the leader from the anchor to the box";

  notes.SetVisible(false);
  const QImage none = Draw(notes, "inspection-annotation-hidden");
  EXPECT_EQ(DarkIn(
                none, [](int, int) { return true; }, 200),
            0);
}

}  // namespace
