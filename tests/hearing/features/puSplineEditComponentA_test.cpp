// The curve mouse handler over a plate in z = 0 seen from above: which menu
// items a right click enables, removing end points, entering and closing a
// curve, and dragging a point with its neighbours following.

#include "hearing/features/puSplineEditComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "hearing/features/FeatureFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"

namespace {

// A pixel is a tenth of a unit; the view looks along -Z from z = 100.
constexpr float kPixel = 0.1f;

// Each pixel gets its own ray and all rays are parallel, so pixel (40, 0) looks straight down on
// (4, 0, 0). Tests can therefore aim by world x and y alone, whatever the depth of the target.
class TRayDocument : public TAssyForm {
 public:
  void WindowToWorld(TVector3f& origin, TVector3f& direction, int32_t x, int32_t y) override {
    origin = {static_cast<float>(x) * kPixel, static_cast<float>(y) * kPixel, 100};
    direction = {0, 0, -1};
  }
};

// Inverse of the scaling in WindowToWorld. Rounding to the nearest pixel keeps the aim within half
// a pixel, 0.05 units: 2.828 becomes pixel 28, whose ray runs at 2.8.
int32_t Px(float v) { return static_cast<int32_t>(std::lround(v / kPixel)); }

// The editor holds raw pointers to the document, plate and spline list beside it. They are
// declared before it so that they are destroyed after it, and a scene must not be copied or moved.
// Guard likewise follows the sink it refers to.
struct TScene {
  TRayDocument Document;
  TSysModel Plate;
  TSysSplineList Splines;
  TpuSplineEditComponentA Editor;
  TRecordingMessageSink Messages;
  TScopedMessageSink Guard{Messages};

  TScene() {
    featurefix::MakePlate(Plate, 20);
    Editor.SplineList = &Splines;
    Editor.Model = &Plate;
    Editor.AssemblyForm = &Document;
  }
  // Everything about the curve is set before BuildModel, and only then does it join the list the
  // editor works on. Radius 0.3 and point size 0.5 are small against the spacing of 4 in Row, so a
  // click halfway between two points hits the curve and not a point.
  TSysSpline& AddSpline(const std::vector<TVector3f>& points, bool closed) {
    auto* s = new TSysSpline();
    for (const TVector3f& p : points) s->AddPoint(p);
    s->SetClosed(closed);
    s->SetRadius(0.3f);
    s->PointSize = 0.5f;
    s->PointsVisible = true;
    s->BuildModel();
    Splines.Add(s);
    return *s;
  }
  // Only the left and right buttons are supported: anything but mbLeft is sent with ssRight in the
  // shift state.
  bool Click(TMouseButton button, float x, float y) {
    return Editor.MouseDown(button, TShiftState{button == mbLeft ? ssLeft : ssRight}, Px(x), Px(y));
  }
  // Moves with the left button held, so it acts as a drag only after a left Click has grabbed a
  // point.
  bool MoveTo(float x, float y) { return Editor.MouseMove(TShiftState{ssLeft}, Px(x), Px(y)); }
};

// The vertices still belong to the spline, so the pointers are good only while their points stay
// in it. Indices follow the order along the curve.
std::vector<TSysVertex*> SplineEditPointsOf(const TSysSpline& s) {
  std::vector<TSysVertex*> p;
  for (TSysVertex* v : s.Points()) p.push_back(v);
  return p;
}

// Row(3) gives x = 0, 4 and 8: a click at 4 meets the middle point, one at 2 the middle of the
// first segment.
std::vector<TVector3f> Row(int count, float z = 0) {
  std::vector<TVector3f> p;
  for (int i = 0; i < count; ++i) p.push_back({static_cast<float>(i) * 4, 0, z});
  return p;
}

// The first point lies at (radius, 0) and is not repeated at the end; closing the curve is left to
// the caller.
std::vector<TVector3f> SplineEditRing(int count, float radius) {
  std::vector<TVector3f> p;
  for (int i = 0; i < count; ++i) {
    const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(count);
    p.push_back({radius * std::cos(a), radius * std::sin(a), 0});
  }
  return p;
}

// What lies nearest along the ray decides. With the points at z = -1 the whole curve is under the
// plate, so the ray from above meets the plate first and neither item applies. The points clicked
// are middle ones, which keeps the rule for end points out of this test.
TEST(SplineEditComponent, RightClickEnablesTheItemsThatApply) {
  struct TCase {
    std::string Name;
    float Z;  // of the curve's points
    TVector3f At;
    bool Add;
    bool Remove;
  };
  const std::vector<TCase> cases = {
      {"point in front of the surface", 0, {4, 0, 0}, false, true},
      {"curve between points", 0, {2, 0, 0}, true, false},
      {"point behind the surface", -1, {4, 0, 0}, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScene scene;
    scene.AddSpline(Row(3, c.Z), false);
    scene.Click(mbRight, c.At.X, c.At.Y);
    EXPECT_EQ(scene.Editor.Menu.Items[TpuSplineEditComponentA::kAddItem].Enabled, c.Add);
    EXPECT_EQ(scene.Editor.Menu.Items[TpuSplineEditComponentA::kRemoveItem].Enabled, c.Remove);
  }
}

TEST(SplineEditComponent, FirstPointGoesOnlyFromAClosedCurveOfMoreThanThree) {
  for (int count : {3, 4}) {
    SCOPED_TRACE(count);
    TScene scene;
    TSysSpline& s = scene.AddSpline(SplineEditRing(count, 4), true);
    const TVector3f first = s.FirstPoint->Position();
    scene.Click(mbRight, first.X, first.Y);
    EXPECT_EQ(scene.Editor.Menu.Items[TpuSplineEditComponentA::kRemoveItem].Enabled, count > 3);
    // The handler is called directly, past the disabled menu item, so it has to enforce the rule
    // itself: with three points it keeps them all and sends one message, with four it removes one
    // silently.
    scene.Editor.RemovePointClick();
    EXPECT_EQ(s.PointCount, count > 3 ? count - 1 : count);
    ASSERT_EQ(scene.Messages.Count(), count > 3 ? 0u : 1u);
    if (count == 3) {
      EXPECT_EQ(scene.Messages.Requests()[0].Text, "First and last point cannot be removed");
    }
  }
}

TEST(SplineEditComponent, AddInsertsAPointOnTheCurve) {
  TScene scene;
  TSysSpline& s = scene.AddSpline(Row(3), false);
  scene.Click(mbRight, 2, 0);
  // The menu click carries no position; the new point goes where the right click before it landed,
  // halfway along the first segment.
  scene.Editor.Menu.Click(TpuSplineEditComponentA::kAddItem);
  EXPECT_EQ(s.PointCount, 4);
}

TEST(SplineEditComponent, ClickOnTheFirstPointClosesOnlyWhenCyclicHandlingIsOn) {
  for (bool cyclic : {true, false}) {
    SCOPED_TRACE(cyclic);
    TScene scene;
    scene.Editor.HandleAsCyclicSpline = cyclic;
    scene.Editor.NewSpline("Curve");
    // Three left clicks enter the three corners. The first is at (4, 0), which is where the later
    // fourth click lands again.
    for (const TVector3f& p : SplineEditRing(3, 4)) scene.Click(mbLeft, p.X, p.Y);
    TSysSpline& s = *scene.Splines.FirstSpline;
    ASSERT_EQ(s.PointCount, 3);
    EXPECT_FALSE(s.AllSet);
    // With cyclic handling this click closes the curve, finishes its entry and adds nothing,
    // leaving 3 points. Without it the same click is one more point, so the curve has 4, stays
    // open and can still grow.
    scene.Click(mbLeft, 4, 0);
    EXPECT_EQ(s.GetClosed(), cyclic);
    EXPECT_EQ(s.AllSet, cyclic);
    EXPECT_EQ(s.PointCount, cyclic ? 3 : 4);
  }
}

TEST(SplineEditComponent, NeighboursFollowByWeightAndFixedEndsStay) {
  struct TCase {
    std::string Name;
    float DragParameter;
    bool Fixed;
    // The dragged point moves by 1, and at full strength the ends follow by 1 / 1.9, about 0.526.
    // Fixed ends or a drag parameter of 0 leave them at 0.
    float EndY;  // of the points three segments away
  };
  const float delta = 1.0f;
  const std::vector<TCase> cases = {
      {"full strength", 1, false, delta / 1.9f},
      {"ends fixed", 1, true, 0},
      {"no dragging", 0, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScene scene;
    scene.Editor.SetDragParameter(c.DragParameter);
    scene.Editor.DragStartPointFixed = c.Fixed;
    scene.Editor.DragEndPointFixed = c.Fixed;
    // Unit segments so that polygon distance counts points.
    std::vector<TVector3f> row;
    for (int i = 0; i < 7; ++i) row.push_back({static_cast<float>(i), 0, 0});
    TSysSpline& s = scene.AddSpline(row, false);
    EXPECT_TRUE(scene.Click(mbLeft, 3, 0));
    // The snapshot that neighbours are moved by is taken on the mouse press, and only when the
    // drag parameter is above 0.
    EXPECT_EQ(scene.Editor.DragSnapshot() != nullptr, c.DragParameter > 0);
    EXPECT_TRUE(scene.MoveTo(3, delta));
    EXPECT_TRUE(scene.Editor.MouseUp());
    EXPECT_EQ(s.SelectedPoint, nullptr);
    const std::vector<TSysVertex*> p = SplineEditPointsOf(s);
    EXPECT_NEAR(p[3]->Y, delta, 1e-4);
    EXPECT_NEAR(p[0]->Y, c.EndY, 1e-4);
    EXPECT_NEAR(p[6]->Y, c.EndY, 1e-4);
    // The drag is purely along y, so a following neighbour must not slide along the row.
    EXPECT_NEAR(p[0]->X, 0, 1e-4);
  }
}

// Each snapshot vertex carries in Value its distance from the grabbed point, measured along the
// polygon. From point 1, point 7 is two sides away through point 0, not six the other way, and
// point 5 is the farthest at four. Point 3 gets two full sides, about 6.12, rather than the
// straight chord of 5.66.
TEST(SplineEditComponent, SnapshotDistanceOnAClosedCurveIsTheShorterWayRound) {
  TScene scene;
  scene.Editor.SetDragParameter(0.5f);
  TSysSpline& s = scene.AddSpline(SplineEditRing(8, 4), true);
  const std::vector<TSysVertex*> p = SplineEditPointsOf(s);
  const float side = VectorDistance3f(p[0]->Position(), p[1]->Position());
  scene.Click(mbLeft, p[1]->X, p[1]->Y);
  ASSERT_NE(scene.Editor.DragSnapshot(), nullptr);
  std::vector<float> d;
  for (TSysVertex* v : *scene.Editor.DragSnapshot()) d.push_back(v->Value);
  ASSERT_EQ(d.size(), 8u);
  const std::vector<float> expected = {1, 0, 1, 2, 3, 4, 3, 2};
  for (size_t i = 0; i < d.size(); ++i) EXPECT_NEAR(d[i], expected[i] * side, 1e-4) << i;
}

TEST(SplineEditComponent, DragParameterIsClampedAndLanguageKeysAreRegistered) {
  TpuSplineEditComponentA editor;
  editor.SetDragParameter(2);
  EXPECT_EQ(editor.GetDragParameter(), 1);
  editor.SetDragParameter(-1);
  EXPECT_EQ(editor.GetDragParameter(), 0);
  // No spline list, model or document has been assigned yet, and a press is then declined instead
  // of failing.
  EXPECT_FALSE(editor.MouseDown(mbLeft, TShiftState{ssLeft}, 0, 0));
  TvoMultiLanguageSupport store;
  editor.RegisterLanguageKeys(store, "");
  EXPECT_NE(store.FindKey("Mordana_puSplineEditComponent_Add"), nullptr);
  EXPECT_NE(store.FindKey("Mordana_puSplineEditComponent_Remove"), nullptr);
  // The keys are registered in this store before the captions are refreshed from it.
  editor.UpdateLanguage(store);
  EXPECT_EQ(editor.Menu.Items[0].Caption, "Add");
  EXPECT_EQ(editor.Menu.Items[1].Caption, "Remove");
}

}  // namespace
