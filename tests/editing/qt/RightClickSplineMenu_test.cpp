// The right-click menu of a curve on a sphere: a control point in front of
// the surface offers only "Remove", one behind it nothing to remove, the
// curve between points only "Add"; the first point of a closed curve goes
// from four points but not from three, nor from an open curve; the edit
// notification, the selection's rays rebuilt, the language keys.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <cmath>
#include <numbers>

#include "editing/qt/ivRightClickTSysSplineComponentA.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "meshops/HoleFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"

namespace {

constexpr float kCapZ = 7.0f;

// The point of the circle z = 7 on the sphere of radius 10 at angle A.
TVector3f RightClickSplineMenuOnCap(float a) {
  const float r = std::sqrt(100.0f - kCapZ * kCapZ);
  return {r * std::cos(a), r * std::sin(a), kCapZ};
}

float Angle(int i, int count) {
  return 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(count);
}

struct TMenuScene {
  // The menu needs the application first.
  bool App = (QtTestApp(), true);
  TSysModel Sphere;
  TSysSpline Spline;
  TivRightClickTSysSplineComponentA Menu;
  int Edits = 0;

  explicit TMenuScene(int points, bool closed = true) {
    holefix::MakeRoundSphere(Sphere, 4, 10.0f);
    for (int i = 0; i < points; ++i) Spline.AddPoint(RightClickSplineMenuOnCap(Angle(i, points)));
    Spline.SetClosed(closed);
    Spline.SetRadius(0.3f);
    Spline.PointSize = 0.5f;
    Spline.BuildModel();
    Menu.SetOnEdited([this] { ++Edits; });
  }
  // Right-click along the ray from outside at P.
  bool ClickFromOutside(const TVector3f& p) {
    const TVector3f n = VectorNormalize3f(p);
    return Menu.PopupForSpline(10, 10, VectorScale3f(n, 30.0f), VectorScale3f(n, -1.0f), &Spline, &Sphere, true);
  }
  ~TMenuScene() { Menu.Menu()->hide(); }
};

// The centre of a facet of the curve's tube facing away from the sphere's
// centre at about angle A around the z axis.
TVector3f TubeFaceNear(const TSysSpline& spline, float a) {
  TVector3f best{};
  float closest = 1e9f;
  for (TSysFacet* f : spline.GetModel()->Facets) {
    const TVector3f c = VectorScale3f(
        VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
        1.0f / 3);
    const float off = std::fabs(std::atan2(c.Y, c.X) - a);
    if (off < closest && VectorDot3f(f->Normal, VectorNormalize3f(c)) > 0.7f) {
      closest = off;
      best = c;
    }
  }
  return best;
}

}  // namespace

TEST(RightClickSplineMenu, ItemsFollowWhatTheRayMeets) {
  TMenuScene s(8);
  // A control point in front of the surface: only Remove.
  EXPECT_TRUE(s.ClickFromOutside(RightClickSplineMenuOnCap(Angle(2, 8))));
  EXPECT_TRUE(s.Menu.RemoveItem()->isEnabled());
  EXPECT_FALSE(s.Menu.AddItem()->isEnabled());
  EXPECT_TRUE(s.Menu.Menu()->isVisible());
  s.Menu.Menu()->hide();
  // The curve half-way between two points: only Add.
  EXPECT_TRUE(s.ClickFromOutside(RightClickSplineMenuOnCap((Angle(2, 8) + Angle(3, 8)) / 2)));
  EXPECT_TRUE(s.Menu.AddItem()->isEnabled());
  EXPECT_FALSE(s.Menu.RemoveItem()->isEnabled());
  s.Menu.Menu()->hide();
  // The same point seen through the sphere from the far side is hidden.
  const TVector3f p = RightClickSplineMenuOnCap(Angle(2, 8));
  const TVector3f n = VectorNormalize3f(p);
  s.Menu.PopupForSpline(10, 10, VectorScale3f(n, -30.0f), n, &s.Spline, &s.Sphere, true);
  EXPECT_FALSE(s.Menu.RemoveItem()->isEnabled());
  s.Menu.Menu()->hide();
  // Far from the curve and its points nothing is offered.
  EXPECT_FALSE(s.ClickFromOutside({0, 0, 10}));
  EXPECT_FALSE(s.Menu.Menu()->isVisible());
}

TEST(RightClickSplineMenu, AddAndRemoveFollowTheEndRules) {
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  {
    TMenuScene s(4);
    ASSERT_TRUE(s.ClickFromOutside(RightClickSplineMenuOnCap(Angle(0, 4))));
    s.Menu.RemoveItem()->trigger();
    EXPECT_EQ(s.Spline.PointCount, 3) << "a closed curve of four loses its first point";
    EXPECT_EQ(s.Edits, 1);
    s.Spline.BuildModel();
    ASSERT_TRUE(s.ClickFromOutside(RightClickSplineMenuOnCap(Angle(1, 4))));
    s.Menu.RemovePointClick();
    EXPECT_EQ(s.Spline.PointCount, 3) << "of three it keeps them";
    EXPECT_EQ(sink.LastText(), "First and last point cannot be removed");
    // Add inserts a point between two: the click lands on the outside of
    // the curve's tube half-way between the second and third points.
    s.Spline.BuildModel();
    ASSERT_TRUE(s.ClickFromOutside(TubeFaceNear(s.Spline, (Angle(1, 4) + Angle(2, 4)) / 2)));
    ASSERT_TRUE(s.Menu.AddItem()->isEnabled());
    s.Menu.AddPointClick();
    EXPECT_EQ(s.Spline.PointCount, 4);
    EXPECT_EQ(s.Edits, 2);
  }
  sink.Clear();
  TMenuScene open(5, /*closed=*/false);
  ASSERT_TRUE(open.ClickFromOutside(RightClickSplineMenuOnCap(Angle(0, 5))));
  open.Menu.RemovePointClick();
  EXPECT_EQ(open.Spline.PointCount, 5);
  EXPECT_EQ(sink.Count(), 1u);
  ASSERT_TRUE(open.ClickFromOutside(RightClickSplineMenuOnCap(Angle(2, 5))));
  open.Menu.RemovePointClick();
  EXPECT_EQ(open.Spline.PointCount, 4) << "a middle point goes from an open curve";
}

TEST(RightClickSplineMenu, ASelectionsRaysFollowTheEditAndTheKeysTranslate) {
  QtTestApp();
  TSysModel sphere;
  holefix::MakeRoundSphere(sphere, 4, 10.0f);
  TvoSelectionComponentA balls;
  balls.IModel = &sphere;
  balls.OModel = &sphere;
  for (int i = 0; i < 6; ++i) {
    const TVector3f n = VectorNormalize3f(RightClickSplineMenuOnCap(Angle(i, 6)));
    balls.StoreClosest(VectorScale3f(n, 30.0f), VectorScale3f(n, -1.0f));
  }
  auto curve = TssaSplineSelection::CreateWith(true, false, false, 0.3f, 0.25f, balls, 0.5f, false, 0, 0.1f, 0.01f);
  ASSERT_EQ(curve->PointCount(), 6);
  curve->Spline->BuildModel();
  TivRightClickTSysSplineComponentA menu;
  const TVector3f n = VectorNormalize3f(RightClickSplineMenuOnCap(Angle(3, 6)));
  menu.Popup(0, 0, VectorScale3f(n, 30.0f), VectorScale3f(n, -1.0f), curve.get(), &sphere, false);
  ASSERT_TRUE(menu.RemoveItem()->isEnabled());
  menu.RemovePointClick();
  EXPECT_EQ(curve->Spline->PointCount, 5);
  EXPECT_EQ(curve->PointCount(), 5) << "the picked rays are made again from the curve";
  menu.Menu()->hide();
  balls.ClearSelections();

  TvoMultiLanguageSupport store;
  menu.RegisterLanguageKeys(store, "");
  ASSERT_NE(store.FindKey("Mordana_ivRightClickTSysSplineComponent_Add"), nullptr);
  ASSERT_NE(store.FindKey("Mordana_ivRightClickTSysSplineComponent_Remove"), nullptr);
  menu.UpdateLanguage(store);
  EXPECT_EQ(menu.AddItem()->text(), QStringLiteral("Add"));
  EXPECT_EQ(menu.RemoveItem()->text(), QStringLiteral("Remove"));
}
