// The initial placement editor in a document window on the X server,
// looking down -Z through an orthographic camera: the right button's move
// mode by kind, the Shift, Alt and Ctrl drags by their pixels, the module's
// move handle dragging it by the pointer's motion in the handle's plane,
// both rotation handles turning it about its Y axis when the view looks
// along that axis, the faceplate's offset handle held within +-1.5 and its
// tilt handle within its limit, the 3-D mouse only in move mode and by its
// scale, the place-by-plane's three points and a held point's drag, the
// module's three handles in their colours, and a collision's yellow lines.

#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "features/gl/DrawingView.h"
#include "foundation/math/ibQuaternion.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/placement/ComponentFixtures.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/qt/OInitialPlacementFeatureBaseFormUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "support/TempDir.h"

namespace {

class InitialPlacementEditor : public TEditorWindowTest {
 protected:
  InitialPlacementEditor() : TEditorWindowTest(640, 480) {}
  void SetUp() override {
    TEditorWindowTest::SetUp();
    if (HasFatalFailure()) return;
    drawfix::LookDownZ(View());
    View().ObjectTransform->Scale = {10, 10, 10};
    component_test::WriteBox(dir.File("shell.stl"), {-12, -12, -6}, {12, 12, -5});
    shell.LoadFromFile(dir.File("shell.stl"), nullptr, 0, 100, false);
    shell.RecalcNormals(nullptr, true, true);
    component_test::WriteBox(dir.File("part.stl"), {-1, -1, -1}, {1, 1, 1});
    f = new TOInitialPlacementFeature(&Doc());
    f->SetInputModel(&shell);
    f->SetOutputModel(&shell);
  }
  void TearDown() override {
    if (form) form->hide();
    Doc().SetActiveFeatureForm(nullptr);
    TEditorWindowTest::TearDown();
  }
  // The place-components feature owns the components in the edition; here
  // the test does.
  template <class T>
  T* Add(const std::string& name) {
    owned.push_back(std::make_unique<T>());
    auto* c = static_cast<T*>(owned.back().get());
    c->Name = name;
    c->SetVisualModel(dir.File("part.stl"));
    f->GetComponents().Add(c);
    f->SyncDisplayModels();
    return c;
  }
  void Open() {
    form = Edit<TOInitialPlacementFeatureBaseForm>(f, afOInitialPlacementFeature, "Initial Placement");
    form->move(650, 0);
    Pump();
  }
  // The palette's entry K (1 to 5) made current.
  void Select(int k) {
    form->ComponentButton(k)->click();
    Pump();
  }
  // Where the ray through the pixel meets the plane z = Z.
  TVector3f OnPlane(QPoint px, float z) {
    TVector3f o{}, d{};
    Doc().WindowToWorld(o, d, px.x(), px.y());
    const float t = (z - o.Z) / d.Z;
    return VectorAdd3f(o, VectorScale3f(d, t));
  }
  static TVector3f Axis(const TMatrix4x4f& m, int c) { return {m[0][c], m[1][c], m[2][c]}; }
  // Pixels near P whose colour passes Test.
  int CountNear(const QImage& img, QPoint p, int radius, bool (*test)(const QColor&)) {
    int n = 0;
    for (int y = p.y() - radius; y <= p.y() + radius; ++y)
      for (int x = p.x() - radius; x <= p.x() + radius; ++x)
        if (img.rect().contains(x, y) && test(img.pixelColor(x, y))) ++n;
    return n;
  }

  drawfix::TFormTestScope scope;
  TTempDir dir;
  TSysModel shell;
  std::vector<std::unique_ptr<TdovComponent>> owned;
  TOInitialPlacementFeature* f = nullptr;
  TOInitialPlacementFeatureBaseForm* form = nullptr;
};

double InitialEditorTurnDegrees(const TQuaternion& a, const TQuaternion& b) {
  const double dot = std::fabs(double(a.X) * b.X + double(a.Y) * b.Y + double(a.Z) * b.Z + double(a.W) * b.W);
  return 2 * std::acos(std::min(1.0, dot)) * 180 / std::numbers::pi;
}

TEST_F(InitialPlacementEditor, TheRightButtonTogglesAFreeComponentAndSwitchesTheVentAndFaceplateOff) {
  Add<THearingInstrumentFreeFloatingComponent>("free");
  Add<THearingInstrumentInitialVentComponent>("vent");
  Add<THearingInstrumentFaceplateComponent>("plate");
  Open();
  const QPoint far = PixelOf({20, 20, 0});
  struct Row {
    int button;
    bool first, second;
  };
  // A free component toggles; the vent and the faceplate stay off, whatever
  // the mode was.
  for (const Row& row : {Row{1, false, true}, Row{2, false, false}, Row{3, false, false}}) {
    Select(row.button);
    form->SetMoveMode(true);
    form->UserMouseDown(mbRight, TShiftState{ssRight}, far.x(), far.y());
    EXPECT_EQ(form->GetMoveMode(), row.first) << "entry " << row.button;
    form->UserMouseDown(mbRight, TShiftState{ssRight}, far.x(), far.y());
    EXPECT_EQ(form->GetMoveMode(), row.second) << "entry " << row.button;
  }
}

TEST_F(InitialPlacementEditor, ShiftAltAndCtrlDragsMoveAndTurnAFreeComponentByTheirPixels) {
  auto* c = Add<THearingInstrumentFreeFloatingComponent>("free");
  Open();
  Select(1);
  const QPoint at = PixelOf({0, 0, 0});
  const auto drag = [&](TShiftState keys, int dx, int dy) {
    TShiftState down = keys;
    down.Include(ssLeft);
    form->UserMouseDown(mbLeft, down, at.x(), at.y());
    form->UserMouseMove(down, at.x() + dx, at.y() + dy);
    form->UserMouseUp(mbLeft, keys, at.x() + dx, at.y() + dy);
  };
  // sqrt(4^2 + 2^2) = 4.472136 pixels: one degree, one unit.
  const TQuaternion q0 = c->Transform->Rotation;
  const TVector3f t0 = c->Transform->Translation;
  drag(TShiftState{ssCtrl}, 4, 2);
  EXPECT_NEAR(InitialEditorTurnDegrees(q0, c->Transform->Rotation), 1.0, 1e-3);
  EXPECT_NEAR(VectorLength3f(VectorSub3f(c->Transform->Translation, t0)), 0, 1e-6f) << "a turn moves nothing";
  const TVector3f t1 = c->Transform->Translation;
  drag(TShiftState{ssAlt}, 4, 2);
  const TVector3f moved = VectorSub3f(c->Transform->Translation, t1);
  EXPECT_NEAR(moved.X, 4 / 4.472136f, 1e-4f);
  EXPECT_NEAR(moved.Y, -2 / 4.472136f, 1e-4f) << "down on the screen";
  EXPECT_NEAR(moved.Z, 0, 1e-5f);
  const TVector3f t2 = c->Transform->Translation;
  drag(TShiftState{ssShift}, 0, 5);
  const TVector3f pushed = VectorSub3f(c->Transform->Translation, t2);
  EXPECT_NEAR(pushed.Z, -1.0f, 1e-4f) << "0.2 a pixel along the view ray";
  EXPECT_NEAR(std::hypot(pushed.X, pushed.Y), 0.0f, 1e-4f);
  EXPECT_TRUE(form->EndTransformTimer->isActive());
}

TEST_F(InitialPlacementEditor, TheMoveHandleMovesTheModuleByThePointersMotionInItsPlane) {
  auto* main = Add<THearingInstrumentMainElectronicsComponent>("main");
  Open();
  Select(1);
  ASSERT_EQ(f->GetCurrentComponent(), 0);
  const TMatrix4x4f start = main->GetMatrix();
  // Two above the model's top (y = 1).
  const QPoint at = PixelOf({0, 3, 0});
  form->UserMouseDown(mbLeft, TShiftState{ssLeft}, at.x(), at.y());
  ASSERT_EQ(form->GrabbedHandle, 1);
  const QPoint to = PixelOf({2.3f, 4.1f, 0});
  form->UserMouseMove(TShiftState{ssLeft}, to.x(), to.y());
  const TVector3f expected = VectorSub3f(OnPlane(to, 3 * start[2][1]), OnPlane(at, 3 * start[2][1]));
  const TMatrix4x4f m = main->GetMatrix();
  EXPECT_NEAR(m[0][3] - start[0][3], expected.X, 1e-4f);
  EXPECT_NEAR(m[1][3] - start[1][3], expected.Y, 1e-4f);
  EXPECT_NEAR(m[2][3] - start[2][3], expected.Z, 1e-4f);
  EXPECT_GT(expected.X, 2);
  // The turn is kept.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[r][c], start[r][c], 1e-6f);
  EXPECT_TRUE(form->EndTransformTimer->isActive()) << "waits for the end of the drag";
  form->UserMouseUp(mbLeft, TShiftState{}, to.x(), to.y());
  EXPECT_EQ(form->GrabbedHandle, 0);
}

TEST_F(InitialPlacementEditor, SeenAlongItsYAxisBothRotationHandlesTurnTheModuleAboutY) {
  auto* main = Add<THearingInstrumentMainElectronicsComponent>("main");
  Open();
  Select(1);
  // A quarter turn about X: the module's Y axis looks at the viewer, its Z
  // axis runs down the screen.
  const TMatrix4x4f upright = RotationMatrixX4x4f(1, 0);
  struct Row {
    TVector3f handle;
    uint8_t grabbed;
  };
  for (const Row& row : {Row{{2, 0, 0}, 2}, Row{{0, -2, 0}, 3}}) {
    f->SetCurrentMatrix(upright);
    f->UpdateCurrentComponent();
    const QPoint at = PixelOf(row.handle);
    form->UserMouseDown(mbLeft, TShiftState{ssLeft}, at.x(), at.y());
    ASSERT_EQ(form->GrabbedHandle, row.grabbed);
    EXPECT_FALSE(form->RotateInVerticalPlanes);
    // A quarter turn of the handle round the module's origin.
    const QPoint to = PixelOf({-row.handle.Y, row.handle.X, 0});
    form->UserMouseMove(TShiftState{ssLeft}, to.x(), to.y());
    form->UserMouseUp(mbLeft, TShiftState{}, to.x(), to.y());
    const TMatrix4x4f m = main->GetMatrix();
    const TVector3f y = Axis(m, 1), x = Axis(m, 0), z = Axis(m, 2);
    EXPECT_NEAR(y.Z, 1, 1e-5f) << "the Y axis stays";
    EXPECT_NEAR(VectorLength3f(x), 1, 1e-5f);
    EXPECT_NEAR(VectorDot3f(x, z), 0, 1e-5f);
    // The X axis went from +X to +Y: a quarter turn about the view axis.
    EXPECT_NEAR(x.Y, 1, 0.05f) << "handle " << int(row.grabbed);
    EXPECT_NEAR(m[0][3], 0, 1e-6f);
  }
}

TEST_F(InitialPlacementEditor, TheOffsetHandleStopsAtOneAndAHalfAndBehindThePointAtMinusOneAndAHalf) {
  auto* plate = Add<THearingInstrumentFaceplateComponent>("plate");
  Open();
  Select(1);
  ASSERT_EQ(f->GetCurrentComponent(), 0);
  // Placed already, tilting along +Y across the view.
  plate->Selection->OModel = &shell;
  ASSERT_NE(plate->Selection->StoreClosest({0, 0, 10}, {0, 0, -1}), nullptr);
  plate->IntersectionPoint = {0, 0, 0};
  plate->TiltDirection = plate->Normal = {0, 1, 0};
  plate->Point = {0, -10, 0};
  plate->MaxTilt = 20;
  plate->Offset = 0;
  Picture("initial_placement_surface_handles");
  const QPoint handle = PixelOf({0, 2, 0});
  form->UserMouseDown(mbLeft, TShiftState{ssLeft}, handle.x(), handle.y());
  ASSERT_EQ(form->SurfaceHandle, 3);
  struct Row {
    float y, offset;
  };
  for (const Row& row : {Row{12, 1.5f}, Row{3.25f, 1.25f}, Row{-6, -1.5f}}) {
    const QPoint to = PixelOf({0.3f, row.y, 0});
    form->UserMouseMove(TShiftState{ssLeft}, to.x(), to.y());
    EXPECT_NEAR(plate->Offset, row.offset, 0.06f) << "at y " << row.y;
  }
  form->UserMouseUp(mbLeft, TShiftState{}, handle.x(), handle.y());
  EXPECT_EQ(form->SurfaceHandle, 0);
  EXPECT_FLOAT_EQ(plate->Offset, -1.5f);
}

TEST_F(InitialPlacementEditor, TheSpaceMouseTurnsByItsScaleInMoveModeOnly) {
  auto* c = Add<THearingInstrumentFreeFloatingComponent>("free");
  Open();
  Select(1);
  form->SetMoveMode(false);
  EXPECT_FALSE(form->SpaceBallMotion(0, 0, 0, 0, 0, 100, 0));
  form->SetMoveMode(true);
  const TQuaternion q0 = c->Transform->Rotation;
  const TVector3f t0 = c->Transform->Translation;
  EXPECT_TRUE(form->SpaceBallMotion(0, 0, 0, 0, 0, 100, 0));
  // The eye's z axis is the model's here: 100 about it, times -0.001
  // radians, before the old turn.
  const TQuaternion expected = QuaternionMultiply(QuaternionFromAxisAngle({0, 0, 1}, -0.1f), q0);
  EXPECT_NEAR(InitialEditorTurnDegrees(expected, c->Transform->Rotation), 0, 1e-3);
  EXPECT_NEAR(InitialEditorTurnDegrees(q0, c->Transform->Rotation), 0.1 * 180 / std::numbers::pi, 1e-3);
  EXPECT_NEAR(VectorLength3f(VectorSub3f(c->Transform->Translation, t0)), 0, 1e-6f);
  EXPECT_TRUE(form->EndTransformTimer->isActive());
  form->BtnPlaceByPlaneClick();
  form->SetMoveMode(true);
  EXPECT_FALSE(form->SpaceBallMotion(10, 0, 0, 0, 0, 0, 0)) << "not while placing by plane";
}

TEST_F(InitialPlacementEditor, ThreePickedPointsLayTheModuleOnTheirPlaneAndAHeldPointFollowsThePointer) {
  auto* main = Add<THearingInstrumentMainElectronicsComponent>("main");
  Open();
  Select(1);
  form->BtnPlaceByPlaneClick();
  ASSERT_TRUE(form->PlaceByPlaneMode);
  const TMatrix4x4f start = main->GetMatrix();
  // On the shell's top (z = -5), which faces the viewer.
  const TVector3f spots[3] = {{4, 4, -5}, {-4, 4, -5}, {0, -4, -5}};
  for (const TVector3f& p : spots) {
    const QPoint at = PixelOf(p);
    form->UserMouseDown(mbLeft, TShiftState{ssLeft}, at.x(), at.y());
    form->UserMouseUp(mbLeft, TShiftState{}, at.x(), at.y());
  }
  ASSERT_EQ(f->PickedPoints->Count, 3);
  EXPECT_FALSE(MatrixEquals4x4f(start, main->GetMatrix())) << "laid on the plane at the third point";
  EXPECT_NEAR(std::fabs(VectorNormalize3f(Axis(main->GetMatrix(), 1)).Z), 1, 1e-3f) << "across the picked plane";
  // A press on a picked point holds it; the drag moves it on the shell.
  const QPoint held = PixelOf(spots[1]);
  form->UserMouseDown(mbLeft, TShiftState{ssLeft}, held.x(), held.y());
  ASSERT_EQ(form->GrabbedPickedPoint(), 1);
  EXPECT_EQ(f->PickedPoints->Count, 3) << "no fourth point";
  const QPoint to = PixelOf({-6, 2, -5});
  form->UserMouseMove(TShiftState{ssLeft}, to.x(), to.y());
  const auto* point = f->PickedPoints->GetSelection(1)->DataAs<TssaClosestSelection>();
  ASSERT_NE(point, nullptr);
  EXPECT_NEAR(point->HitPoint.X, -6, 0.15f);
  EXPECT_NEAR(point->HitPoint.Y, 2, 0.15f);
  EXPECT_NEAR(point->HitPoint.Z, -5, 1e-4f);
  form->UserMouseUp(mbLeft, TShiftState{}, to.x(), to.y());
  EXPECT_EQ(form->GrabbedPickedPoint(), -1);
}

TEST_F(InitialPlacementEditor, TheTiltHandleStopsAtMaxTiltFromTheFaceplatesNormal) {
  auto* plate = Add<THearingInstrumentFaceplateComponent>("plate");
  Open();
  Select(1);
  f->FaceplateDisplayModel = std::make_unique<TSysModel>();
  f->FaceplateDisplayModel->Assign(shell);
  plate->Selection->OModel = f->FaceplateDisplayModel.get();
  // Placed on the top, looking straight at the viewer.
  const QPoint ip = PixelOf({0, 0, -5});
  plate->MaxTilt = 20;
  form->UserMouseDown(mbLeft, TShiftState{ssLeft}, ip.x(), ip.y());
  form->UserMouseUp(mbLeft, TShiftState{}, ip.x(), ip.y());
  ASSERT_EQ(plate->Selection->Count, 1);
  EXPECT_NEAR(plate->TiltDirection.Z, 1, 1e-5f);
  // The tilt handle, 4 above, is nearest to the eye on that ray.
  form->UserMouseDown(mbLeft, TShiftState{ssLeft}, ip.x(), ip.y());
  ASSERT_EQ(form->SurfaceHandle, 1);
  Picture("initial_placement_tilt_handle");
  const QPoint far = PixelOf({4, 0, -1});
  form->UserMouseMove(TShiftState{ssLeft}, far.x(), far.y());
  // 45 degrees asked, 20 given, towards +X.
  const double degrees = std::acos(std::clamp(double(plate->TiltDirection.Z), -1.0, 1.0)) * 180 / std::numbers::pi;
  EXPECT_NEAR(degrees, 20, 1e-3);
  EXPECT_GT(plate->TiltDirection.X, 0.3f);
  EXPECT_NEAR(plate->TiltDirection.Y, 0, 0.02f);
  const QPoint near = PixelOf({0.7f, 0, -1});
  form->UserMouseMove(TShiftState{ssLeft}, near.x(), near.y());
  EXPECT_LT(std::acos(std::clamp(double(plate->TiltDirection.Z), -1.0, 1.0)) * 180 / std::numbers::pi, 15)
      << "within the limit the handle follows";
  form->UserMouseUp(mbLeft, TShiftState{}, near.x(), near.y());
  EXPECT_EQ(form->SurfaceHandle, 0);
}

bool InitialEditorBlue(const QColor& c) { return c.blue() > c.red() + 60 && c.blue() > c.green() + 60; }
bool InitialEditorPurple(const QColor& c) {
  return c.red() > 50 && c.blue() > 50 && c.green() + 40 < c.red() && std::abs(c.red() - c.blue()) < 40;
}
bool InitialEditorTeal(const QColor& c) {
  return c.green() > 50 && c.blue() > 50 && c.red() + 40 < c.green() && std::abs(c.green() - c.blue()) < 40;
}
bool InitialEditorYellow(const QColor& c) { return c.red() > 200 && c.green() > 200 && c.blue() < 80; }

TEST_F(InitialPlacementEditor, TheModulesHandlesShowInTheirColoursAndACollisionInYellow) {
  auto* main = Add<THearingInstrumentMainElectronicsComponent>("main");
  auto* other = Add<THearingInstrumentFreeFloatingComponent>("other");
  TMatrix4x4f beside = IdentityMatrix4x4f;
  beside[0][3] = -2.5f;
  other->SetMatrix(beside);
  Open();
  Select(1);
  ASSERT_EQ(f->GetCurrentComponent(), 0);
  (void)main;
  const QImage img = Picture("initial_placement_main_handles");
  struct Row {
    TVector3f at;
    bool (*test)(const QColor&);
    const char* name;
  };
  for (const Row& row : {Row{{0, 3, 0}, InitialEditorBlue, "move"}, Row{{2, 0, 0}, InitialEditorPurple, "x"},
                         Row{{0, 0, 2}, InitialEditorTeal, "z"}})
    EXPECT_GT(CountNear(img, PixelOf(row.at), 4, row.test), 12) << row.name;
  EXPECT_EQ(CountNear(img, PixelOf({-1.75f, 0, 0}), 30, InitialEditorYellow), 0);
  // Half into the other component: the intersection lines show.
  TMatrix4x4f into = IdentityMatrix4x4f;
  into[0][3] = -1;
  f->SetCurrentMatrix(into);
  f->UpdateCurrentComponent();
  const QImage hit = Picture("initial_placement_collision");
  EXPECT_GT(CountNear(hit, PixelOf({-1.75f, 0, 0}), 30, InitialEditorYellow), 10);
}

}  // namespace
