// The plane control driven through an off-screen view with a known camera
// (parallel projection looking along -z from the default eye, the scene
// scaled by 4, so one pixel is about 0.14 units): placing a plane by a drag
// across a tube or by three points on a sphere, the ring, the rim handle and
// the curve slide, the size fitted to a section, what Assign copies, the
// handle radii scaled to a model, and the drawing read back.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QImage>
#include <cmath>
#include <memory>

#include "features/gl/DrawingView.h"
#include "geometry/voSliceUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/QtTestApp.h"
#include "tools/PlaneControl.h"
#include "tools/TubeFixtures.h"
#include "view/gl/OffscreenRender.h"
#include "view/gl/PinGLDriver.h"
#include "view/ibCamera.h"
#include "view/qt/OffscreenGLCanvas.h"

namespace {

// At about 0.139 units a pixel the view spans some 27.8 units, and the tolerances of 0.15 further
// down stand for roughly one pixel.
constexpr int kPlaneControlSize = 200;

// Each test gets a fresh view and states its mouse input in scene coordinates. Pixel turns a scene
// point into a view pixel, and Drag, DragPixels and Click feed such pixels to a control's own
// mouse handlers.
class PlaneControlView : public testing::Test {
 protected:
  PlaneControlView() : off_(kPlaneControlSize, kPlaneControlSize) {
    PinGLDriverModules();
    TwyOpenGLWindowComponentA& v = off_.View();
    drawfix::LookDownZ(v);
    v.Camera->NearPlane = 40;
    v.Camera->FarPlane = 1000;
    v.ObjectTransform->Scale = {4, 4, 4};
    v.SetupLighting(1, /*DoRepaint=*/false);
    v.MakeCurrent();
    // Comes after the near and far planes and the scale are set and the context is current, so
    // that the matrices take them in.
    v.SetupViewMatrices();
  }

  TwyOpenGLWindowComponentA& View() { return off_.View(); }

  // The view pixel (Y from the top) a point of the scene lands on.
  void Pixel(const TVector3f& p, int& x, int& y) {
    TVector3f w;
    View().ConvertPoint(0, p, w);
    x = static_cast<int>(std::lround(w.X));
    // ConvertPoint counts Y from the bottom and the mouse counts it from the top: a w.Y of 150
    // becomes pixel row 50.
    y = kPlaneControlSize - static_cast<int>(std::lround(w.Y));
  }
  // Where the ray through a pixel meets the plane z = Z.
  TVector3f OnPlaneZ(int x, int y, float z) {
    TVector3f o, d;
    View().GetMouseRay(o, d, x, y);
    // Steps along the ray until its Z equals z. With o.Z = 10, d.Z = -1 and z = 2 the factor is (2
    // - 10) / -1 = 8. The ray must not run parallel to the plane, which holds here because the
    // view looks along -z.
    return VectorAdd3f(o, VectorScale3f(d, (z - o.Z) / d.Z));
  }
  // Both ends are rounded to whole pixels, so the control sees each up to half a pixel, about 0.07
  // units, away from the point given.
  void Drag(TPlaneControl& c, const TVector3f& from, const TVector3f& to) {
    int x0, y0, x1, y1;
    Pixel(from, x0, y0);
    Pixel(to, x1, y1);
    DragPixels(c, x0, y0, x1, y1);
  }
  // The pointer jumps to the end in a single move and is released there. The handlers' results are
  // dropped, so tests that check whether a handler took the event call it directly.
  void DragPixels(TPlaneControl& c, int x0, int y0, int x1, int y1) {
    c.MouseDown(mbLeft, x0, y0);
    c.MouseMove(TShiftState{ssLeft}, x1, y1);
    c.MouseUp(mbLeft, x1, y1);
  }
  // Press, move and release share one pixel, so the drag length is zero and the control treats it
  // as a pick.
  void Click(TPlaneControl& c, const TVector3f& at) { Drag(c, at, at); }

  // Members are built in the order they are declared, so this one starts the Qt application before
  // off_ is constructed. Moving it below off_ would reverse that.
  struct TAppFirst {
    TAppFirst() { QtTestApp(); }
  } app_;
  TOffscreenGLView off_;
};

// A tube of radius 3 along -y, its tip's pole at y = 3.
void MakeTube(TSysModel& m, double radius = 3) {
  tubefix::TTube t = tubefix::Straight(20, radius);
  // A multiple of four puts a vertex exactly on each side along x and z, so a straight section
  // reaches the full radius there.
  t.Around = 48;
  tubefix::MakeTube(m, t);
  m.BuildVertexFacetLinks(true);
}

void MakeBall(TSysModel& m, float radius) {
  meshfix::MakeSphere(m, 4);
  // Multiplies the fixture's points about the origin, so the result has the given radius because
  // the fixture's sphere has radius 1. The normals are worked out again once all points have
  // moved.
  for (TSysVertex* v : m.Vertices) v->SetPosition(VectorScale3f(v->Position(), radius));
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

float Angle(const TVector3f& a, const TVector3f& b) {
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN;
  // the clamp prevents that. The result is in radians, from 0 to pi.
  return std::acos(std::clamp(VectorDot3f(VectorNormalize3f(a), VectorNormalize3f(b)), -1.0f, 1.0f));
}

}  // namespace

TEST_F(PlaneControlView, ADragOfOneOrLessPicksAPointALongerOneCentresThePlaneOnTheCut) {
  TSysModel tube;
  MakeTube(tube);
  const TVector3f centre = AreaWeightedFacetCentre(tube);
  // The longest horizontal drag across the tube's middle that stays within
  // 1 on the plane facing the viewer through the model's centre.
  int x0, y0;
  Pixel({-0.5f, -8, 0}, x0, y0);
  int k = 1;
  while (VectorDistance3f(OnPlaneZ(x0, y0, centre.Z), OnPlaneZ(x0 + k + 1, y0, centre.Z)) <= 1) ++k;
  // The loop only tests k + 1, so this covers the case where it never advanced. Afterwards k is
  // the longest drag that counts as a click and k + 1 the shortest that does not: 7 pixels make
  // 0.97 units, 8 make 1.11.
  ASSERT_LE(VectorDistance3f(OnPlaneZ(x0, y0, centre.Z), OnPlaneZ(x0 + k, y0, centre.Z)), 1);
  {
    TPlaneControl c;
    c.SetView(&View());
    c.SetModel(&tube);
    DragPixels(c, x0, y0, x0 + k, y0);
    EXPECT_FALSE(c.GetPlaced());
    ASSERT_EQ(c.GetPlanePoints().Count, 1) << "the drag of " << k << " pixels is a click";
    EXPECT_EQ(k, 7) << "a pixel is 0.139 across";
    const auto* p = c.GetPlanePoints().GetSelection(0)->DataAs<TssaClosestSelection>();
    // The tube runs along y, so the distance from its axis uses X and Z alone. With 48 flat sides
    // the middle of a side lies at 3 * cos(3.75 degrees), about 2.994, within the tolerance.
    EXPECT_NEAR(std::hypot(p->HitPoint.X, p->HitPoint.Z), 3, 0.01) << "on the wall";
    // With a point there, a long drag picks another point.
    Drag(c, {-6, -8, 0}, {6, -8, 0});
    EXPECT_EQ(c.GetPlanePoints().Count, 1) << "the release beside the tube hits nothing";
    // The same drag does place the plane further down, where the control holds no picked point
    // yet.
    EXPECT_FALSE(c.GetPlaced());
  }
  TPlaneControl c;
  c.SetView(&View());
  c.SetModel(&tube);
  c.SetFitSizeToSection(true);
  int x1, y1;
  Pixel({-6, -8, 0}, x1, y1);
  c.MouseDown(mbLeft, x1, y1);
  // Eight pixels, one past the click limit. No release follows: the Drag below presses again on
  // the same pixel and carries the gesture to its end.
  c.MouseMove(TShiftState{ssLeft}, x1 + k + 1, y1);
  EXPECT_TRUE(c.GetPlacing()) << "the drag line shows";
  Drag(c, {-6, -8, 0}, {6, -8, 0});
  ASSERT_TRUE(c.GetPlaced());
  EXPECT_EQ(c.GetPlanePoints().Count, 0);
  EXPECT_FALSE(c.GetPlacing());
  // Across the tube, centred on its section.
  EXPECT_NEAR(std::fabs(c.GetNormal().Y), 1, 1e-4);
  EXPECT_NEAR(c.GetPosition().X, 0, 0.02);
  EXPECT_NEAR(c.GetPosition().Z, 0, 0.02);
  EXPECT_NEAR(c.GetPosition().Y, -8, 0.15);
  EXPECT_NEAR(c.GetSize(), 3.5, 0.01) << "the section's farthest point plus 0.5";
  ASSERT_NE(c.GetSection(), nullptr);
}

TEST_F(PlaneControlView, ThreePointsOnASphereSetThePlaneAndAFourthAddsNone) {
  TSysModel ball;
  MakeBall(ball, 10);
  TPlaneControl c;
  c.SetView(&View());
  c.SetModel(&ball);
  Click(c, {13, 0, 0});
  EXPECT_EQ(c.GetPlanePoints().Count, 0) << "a click beside the model picks nothing";
  // Only X and Y matter, as the ray runs on along -z to the front of the ball: {6, 0, 0} lands
  // near {6, 0, 8}, since 36 + 64 = 100, and the other two near z = 8.12.
  const TVector3f picks[3] = {{6, 0, 0}, {-3, 5, 0}, {-3, -5, 0}};
  TVector3f hits[3];
  for (int i = 0; i < 3; ++i) {
    Click(c, picks[i]);
    ASSERT_EQ(c.GetPlanePoints().Count, i + 1);
    hits[i] = c.GetPlanePoints().GetSelection(i)->DataAs<TssaClosestSelection>()->HitPoint;
    EXPECT_NEAR(VectorLength3f(hits[i]), 10, 0.1) << "on the sphere";
    EXPECT_EQ(c.GetPlaced(), i == 2);
  }
  const TVector3f mean = VectorScale3f(VectorAdd3f(VectorAdd3f(hits[0], hits[1]), hits[2]), 1.0f / 3);
  EXPECT_NEAR(VectorDistance3f(c.GetPosition(), mean), 0, 1e-4);
  // The order of the points fixes the sign, and the dot product below must be +1, not -1. With
  // these picks the cross product points along -z, away from the viewer.
  const TVector3f n = VectorNormalize3f(VectorCross3f(VectorSub3f(hits[0], hits[1]), VectorSub3f(hits[2], hits[1])));
  EXPECT_NEAR(VectorDot3f(c.GetNormal(), n), 1, 1e-5);
  const TVector3f placed = c.GetPosition();
  // This pixel lies well inside the ball's outline, so the count stays at 3 because the plane is
  // already set and not because the click missed.
  Click(c, {0, 4, 0});
  EXPECT_EQ(c.GetPlanePoints().Count, 3);
  EXPECT_EQ(VectorDistance3f(c.GetPosition(), placed), 0);
}

TEST(PlaneControl, TheCurveSlideExcludesTheCentreHandle) {
  TPlaneControl c;
  c.SetHandleFlags(pcCentreHandle | pcCurveSlide | pcRimHandle);
  EXPECT_EQ(c.GetHandleFlags(), pcCurveSlide | pcRimHandle);
  c.SetHandleFlags(pcCentreHandle);
  EXPECT_EQ(c.GetHandleFlags(), pcCentreHandle);
  // Handle 0 is the centre handle and handle 1 the rim handle; the same indices address Handles.
  EXPECT_TRUE(c.IsHandleActive(0));
  EXPECT_FALSE(c.IsHandleActive(1));
  EXPECT_FALSE(c.IsHandleActive(3));
}

TEST(PlaneControl, TheSizeFollowsASectionWhoseFarthestPointIsTenAway) {
  // Rings of vertices 0.5 apart: the plane at y = -5 runs through one.
  TSysModel tube;
  tubefix::TTube t = tubefix::Straight(20, 10);
  t.Around = 64;
  tubefix::MakeTube(tube, t);
  TPlaneControl c;
  c.SetFitSizeToSection(true);
  c.SetModel(&tube);
  // The cut goes exactly through vertices, ring 10 of 41, and must still give one closed contour.
  // The size of 2 passed here gives way to the fitted one, 10 + 0.5.
  c.SetPlane({0, -5, 0}, {0, 1, 0}, 2);
  ASSERT_NE(c.GetSection(), nullptr);
  EXPECT_TRUE(c.GetSection()->Closed);
  EXPECT_NEAR(c.GetSize(), 10.5f, 1e-4);
}

TEST_F(PlaneControlView, TheRingTurnsTheNormalAboutItsAxisAndTheRimHandleMovesAlongIt) {
  TSysModel ball;
  MakeBall(ball, 10);
  TPlaneControl c;
  c.SetView(&View());
  c.SetModel(&ball);
  c.SetFitSizeToSection(true);
  c.SetHandleFlags(pcRimHandle | pcOrientation);
  c.SetOrientationMode(2);
  c.SetPlane({0, 0, 0}, {0, 0, 1}, 0);
  // The size of 0 passed in is replaced by the fitted one, which the grab below needs to find the
  // ring.
  const float size = c.GetSize();
  EXPECT_NEAR(size, 10.5f, 0.05f);
  // The ring is grabbed a little off the rim handle, on the plane facing
  // the viewer.
  int x, y;
  Pixel({0, -size, 0}, x, y);
  EXPECT_TRUE(c.MouseDown(mbLeft, x, y));
  ASSERT_TRUE(c.GetRotating());
  const TVector3f axis = c.GetRotationAxis();
  // The spoke points along -y and the normal along z, so the axis at right angles to both is x, in
  // either direction.
  EXPECT_NEAR(std::fabs(axis.X), 1, 1e-3) << "the axis runs across the grabbed spoke";
  int x2, y2;
  Pixel({3, -9, 0}, x2, y2);
  EXPECT_TRUE(c.MouseMove(TShiftState{ssLeft}, x2, y2));
  const TVector3f n = c.GetNormal();
  EXPECT_NEAR(VectorDot3f(n, axis), 0, 1e-4) << "turned about the axis";
  EXPECT_NEAR(VectorLength3f(n), 1, 1e-5);
  // About 11 degrees: enough to prove a turn without fixing its amount.
  EXPECT_GT(Angle(n, {0, 0, 1}), 0.2f);
  EXPECT_TRUE(c.MouseUp(mbLeft, x2, y2));
  EXPECT_FALSE(c.GetRotating());

  // The rim handle, on a plane seen edge-on, follows the pointer along N.
  TPlaneControl rim;
  rim.SetView(&View());
  rim.SetModel(&ball);
  rim.SetHandleFlags(pcRimHandle);
  // The view looks along this plane, so a mouse ray is parallel to it and cannot be cut with it;
  // the movement has to be found along the normal instead.
  rim.SetPlane({0, 0, 0}, {0, 1, 0}, 6);
  const TVector3f handle = rim.Handles[1].Position;
  EXPECT_NEAR(handle.X, 6, 1e-5);
  Pixel(handle, x, y);
  ASSERT_TRUE(rim.MouseDown(mbLeft, x, y));
  EXPECT_EQ(rim.GetGrabbed(), 1);
  // The pointer also strays 0.5 to the side, and that part must be dropped.
  Pixel({6.5f, 2, 0}, x2, y2);
  EXPECT_TRUE(rim.MouseMove(TShiftState{ssLeft}, x2, y2));
  EXPECT_NEAR(rim.GetPosition().Y, 2, 0.15);
  EXPECT_NEAR(rim.GetPosition().X, 0, 1e-4) << "only along the normal";
  EXPECT_NEAR(rim.GetPosition().Z, 0, 1e-4);
  EXPECT_TRUE(rim.MouseUp(mbLeft, x2, y2));
  EXPECT_EQ(rim.GetGrabbed(), -1);
}

TEST_F(PlaneControlView, TheCentreSlidesAlongACurveTurningWithItWhenAligned) {
  std::unique_ptr<TSysSpline> curve = std::make_unique<TSysSpline>();
  // The first segment rises at 45 degrees and the second runs along y = 0, so a slide past the
  // corner changes the direction.
  for (const TVector3f p : {TVector3f{-8, -8, 0}, TVector3f{0, 0, 0}, TVector3f{8, 0, 0}}) curve->AddPoint(p);
  for (const bool align : {false, true}) {
    SCOPED_TRACE(align);
    TPlaneControl c;
    c.SetView(&View());
    c.SetHandleFlags(pcCurveSlide);
    c.SetAlignToCurve(align);
    c.SetPlane({-4, -4, 0}, {0, 0, 1}, 2);
    c.SetCurve(curve.get());
    int x, y, x2, y2;
    Pixel({-4, -4, 0}, x, y);
    ASSERT_TRUE(c.MouseDown(mbLeft, x, y));
    EXPECT_NEAR(c.GetCurvePoint().X, -4, 1e-4);
    // Half a unit above the second segment, whose nearest point is {4, 0, 0}. Y is therefore
    // checked tightly, while X carries the pixel rounding.
    Pixel({4, 0.5f, 0}, x2, y2);
    EXPECT_TRUE(c.MouseMove(TShiftState{ssLeft}, x2, y2));
    EXPECT_NEAR(c.GetPosition().X, 4, 0.15);
    EXPECT_NEAR(c.GetPosition().Y, 0, 1e-3) << "on the second segment";
    if (align) {
      // The second segment runs along +x, so the normal becomes -x, the same negated direction
      // that ClosestPointOnPolylineToRay returns.
      EXPECT_NEAR(c.GetNormal().X, -1, 1e-5) << "the segment's direction, negated";
    } else {
      EXPECT_NEAR(c.GetNormal().Z, 1, 1e-6);
    }
    c.MouseUp(mbLeft, x2, y2);
  }
}

TEST(PlaneControl, AssignCopiesEverySettingAndListsKeepTheirClasses) {
  TSysModel ball;
  MakeBall(ball, 10);
  TSysSpline curve;
  curve.AddPoint({0, 0, 0});
  curve.AddPoint({0, 1, 0});
  TPlaneControl s;
  s.SetModel(&ball);
  s.SetPlane({1, 2, 3}, {0, 1, 0}, 4);
  s.SetHandleFlags(pcRimHandle | pcOrientation);
  s.SetOrientationMode(0);  // casts three plane points on the placed plane
  s.SetAlignToCurve(true);
  s.SetSnapToModel(true);
  s.SetKeepNormalSide(true);
  s.SetReferenceDirection({0, 1, 0});
  s.SetVisible(false);
  s.SetColor(RGBColor(1, 2, 3));
  s.SetTransparency(0);
  s.SetShowSection(true);
  s.SetFitSizeToSection(false);
  s.SetScaleHandlesToModel(true);
  s.SetAutoOffset(true);
  s.SetOffset(2.5f);
  s.SetTranslucentDisc(false);
  s.SetCurve(&curve);
  TSysModel other;
  TPlaneControl c;
  // Starts with a model of its own, so the check on GetModel shows that Assign replaces it.
  c.SetModel(&other);
  c.Assign(s);
  EXPECT_EQ(c.GetPosition().Y, 2);
  EXPECT_EQ(c.GetNormal().Y, 1);
  EXPECT_EQ(c.GetPlanePoints().Count, 3);
  EXPECT_TRUE(c.GetPlaced());
  EXPECT_EQ(c.GetHandleFlags(), pcRimHandle | pcOrientation);
  EXPECT_EQ(c.GetOrientationMode(), 0);
  EXPECT_TRUE(c.GetAlignToCurve());
  EXPECT_TRUE(c.GetSnapToModel());
  EXPECT_TRUE(c.GetKeepNormalSide());
  EXPECT_EQ(c.GetReferenceDirection().Y, 1);
  EXPECT_EQ(c.GetSize(), 4);
  EXPECT_FALSE(c.GetVisible());
  EXPECT_EQ(c.GetColor(), RGBColor(1, 2, 3));
  EXPECT_EQ(c.GetTransparency(), 0);
  EXPECT_TRUE(c.GetShowSection());
  EXPECT_FALSE(c.GetFitSizeToSection());
  EXPECT_TRUE(c.GetScaleHandlesToModel());
  EXPECT_TRUE(c.GetAutoOffset());
  // The base stays at the 2.5 passed to SetOffset although the automatic offset is on as well.
  EXPECT_EQ(c.GetOffsetBase(), 2.5f);
  EXPECT_FALSE(c.GetTranslucentDisc());
  // Curve and model are shared by pointer, not cloned. Both live on the test's stack, so they must
  // outlive the controls.
  EXPECT_EQ(c.GetCurve(), &curve);
  EXPECT_EQ(c.GetModel(), &ball);
  EXPECT_EQ(c.GetView(), s.GetView());
  // Handle scaling is on in both, so the radius should be 0.25 * 0.2 = 0.05. Scaling the copied
  // value once more would give 0.01.
  EXPECT_FLOAT_EQ(c.Handles[1].Radius, s.Handles[1].Radius);

  TPlaneControlList list, copy;
  list.Add(new TPlaneControl());
  list.Add(new TControlPointInPlane());
  list.Get(1)->SetPlane({0, 0, 5}, {0, 0, 1}, 1);
  // Each entry must be created again as its own class; copying all of them as TPlaneControl would
  // fail the second class name.
  copy.Assign(list);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Get(0)->ClassName(), "TPlaneControl");
  EXPECT_EQ(copy.Get(1)->ClassName(), "TControlPointInPlane");
  EXPECT_EQ(copy.Get(1)->GetPosition().Z, 5);
}

TEST(PlaneControl, HandleRadiiAreScaledToTheModelOnceWhateverIsSetAgain) {
  TSysModel ball;
  MakeBall(ball, 10);  // 20 across: a hundredth is 0.2
  TPlaneControl c;
  c.SetScaleHandlesToModel(true);
  EXPECT_FLOAT_EQ(c.Handles[1].Radius, 0.25f) << "no model yet";
  c.SetModel(&ball);
  EXPECT_NEAR(c.Handles[1].Radius, 0.05f, 1e-4);
  EXPECT_NEAR(c.Handles[4].Radius, 0.1f, 1e-4);
  c.SetModel(&ball);
  c.SetScaleHandlesToModel(true);
  EXPECT_NEAR(c.Handles[1].Radius, 0.05f, 1e-4) << "not scaled a second time";
  // Turning the scaling off brings back 0.25, so the unscaled radius has to be kept apart from the
  // scaled one.
  c.SetScaleHandlesToModel(false);
  EXPECT_FLOAT_EQ(c.Handles[1].Radius, 0.25f);
}

TEST_F(PlaneControlView, ThePlacedPlaneDrawsItsDiscRingAndSection) {
  TSysModel tube;
  MakeTube(tube, 5);
  TPlaneControl c;
  c.SetView(&View());
  c.SetModel(&tube);
  c.SetShowSection(true);
  c.SetFitSizeToSection(true);
  c.SetHandleFlags(pcRimHandle | pcOrientation);
  // Tilted towards the viewer, so that the disc shows.
  c.SetPlane({0, -6, 0}, {0, 0.6f, 0.8f}, 0);
  const QImage img = RenderOffscreen(
      off_,
      [&c] {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        c.Draw(false);
        c.Draw(true);
      },
      "plane-control");
  int teal = 0, green = 0, blue = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor p = img.pixelColor(x, y);
      // The disc blended over white: red well below green and blue.
      teal += p.red() < 200 && p.green() > p.red() + 20 && p.blue() > p.red() + 20;
      // The three colour tests are not exclusive: red 20, green 60, blue 200 counts as both teal
      // and blue. Each total is a minimum of its own.
      green += p.green() > 90 && p.red() < 60 && p.blue() < 60;
      blue += p.blue() > 150 && p.red() < 80 && p.green() < 80;
    }
  EXPECT_GT(teal, 500) << "the translucent disc";
  EXPECT_GT(green, 30) << "the section";
  EXPECT_GT(blue, 30) << "the ring and the rim handle";
}

TEST_F(PlaneControlView, ThePointInThePlaneSlidesWithItsHandleAndKeepsItsPlace) {
  TControlPointInPlane c;
  EXPECT_EQ(c.GetAxisV().Y, 1) << "the default frame";
  c.SetView(&View());
  c.SetPlane({1, 2, 0}, {0, 0, 1}, 3);
  c.U = 1;
  c.V = 2;
  c.SetPlane({1, 2, 0}, {0, 0, 1}, 3);
  c.SetNormal({0, 0, 1});
  // The frame stays right-handed and in place: the point does not jump.
  EXPECT_NEAR(c.GetAxisU().X, 1, 1e-6);
  EXPECT_NEAR(c.GetAxisV().Y, 1, 1e-6);
  // The point is the plane's position plus U and V along the axes: 1 + 1 = 2 in X and 2 + 2 = 4 in
  // Y. Setting the same plane and normal again must not flip an axis, or the point would move.
  EXPECT_NEAR(c.GetPointPosition().X, 2, 1e-6);
  EXPECT_NEAR(c.GetPointPosition().Y, 4, 1e-6);
  EXPECT_TRUE(c.IsHandleActive(7));
  int x, y, x2, y2;
  Pixel(c.GetPointPosition(), x, y);
  ASSERT_TRUE(c.MouseDown(mbLeft, x, y));
  EXPECT_EQ(c.GetGrabbed(), 7);
  Pixel({4, 1, 0}, x2, y2);
  EXPECT_TRUE(c.MouseMove(TShiftState{ssLeft}, x2, y2));
  // Dropped at {4, 1}, the point has U = 4 - 1 = 3 and V = 1 - 2 = -1, measured from the plane's
  // position, which stays put.
  EXPECT_NEAR(c.U, 3, 0.15);
  EXPECT_NEAR(c.V, -1, 0.15);
  c.MouseUp(mbLeft, x2, y2);
  // The frame as a matrix, and the plane from one.
  TControlPointInPlane d;
  // One matrix carries position and axes, and setting it also marks the plane as placed.
  d.SetFrame(c.GetFrame());
  EXPECT_EQ(d.GetPosition().X, 1);
  EXPECT_EQ(d.GetNormal().Z, 1);
  EXPECT_TRUE(d.GetPlaced());
}
