// The final-placement editor in a document window on the X server, looking
// down -Z through an orthographic camera: drags of a free component with
// Alt, Ctrl and Shift by the pixels that make one unit or one degree, the
// offset handle of an attached component held within +-1.5, no handles of a
// component that may not tilt, the right button on a surface component, a
// translate drag in the front section window, undo after a drag, and a ray
// running in a handle's drag plane. Pictures of the form and the view with
// the 2-D windows are saved.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <numbers>
#include <string>

#include "features/gl/DrawingView.h"
#include "foundation/math/ibQuaternion.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/placement/ComponentFixtures.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/placement/qt/OPlaceComponentsFeatureBaseFormUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "support/TempDir.h"
#include "view/ni2DWindowUnit.h"

namespace {

class PlaceComponentsEditor : public TEditorWindowTest {
 protected:
  PlaceComponentsEditor() : TEditorWindowTest(640, 480) {}
  void SetUp() override {
    TEditorWindowTest::SetUp();
    if (HasFatalFailure()) return;
    drawfix::LookDownZ(View());
    View().ObjectTransform->Scale = {10, 10, 10};
    component_test::WriteBox(dir.File("shell.stl"), {-12, -12, -6}, {12, 12, -5});
    shell.LoadFromFile(dir.File("shell.stl"), nullptr, 0, 100, false);
    shell.RecalcNormals(nullptr, true, true);
    component_test::WriteBox(dir.File("part.stl"), {-1, -1, -1}, {1, 1, 1});
    f = new TOPlaceComponentsFeature(&Doc());
    f->SetInputModel(&shell);
    f->SetOutputModel(&output);
  }
  void TearDown() override {
    if (form) form->hide();
    Doc().SetActiveFeatureForm(nullptr);
    TEditorWindowTest::TearDown();
  }
  THearingInstrumentFreeFloatingComponent* AddFree() {
    auto* c = new THearingInstrumentFreeFloatingComponent();
    c->Name = "part";
    c->SetVisualModel(dir.File("part.stl"));
    f->Components().Add(c);
    return c;
  }
  THearingInstrumentAttachedComponent* AddAttached(float maxTilt, const TVector3f& tilt = {0, 1, 0}) {
    auto* c = new THearingInstrumentAttachedComponent();
    c->Name = "attached";
    c->SetVisualModel(dir.File("part.stl"));
    c->MaxTilt = maxTilt;
    c->IntersectionPoint = {0, 0, 0};
    c->TiltDirection = tilt;
    c->Normal = tilt;
    // Placed already: the feature takes no frame from the vent.
    c->SetApplied(true);
    f->Components().Add(c);
    return c;
  }
  void Open() {
    form = Edit<TOPlaceComponentsFeatureBaseForm>(f, afOPlaceComponentsFeature, "Place Components");
    form->move(650, 0);
    Pump();
  }
  // A left drag with the keys from (X, Y) by (DX, DY) pixels.
  void Drag(TShiftState keys, int x, int y, int dx, int dy) {
    TShiftState down = keys;
    down.Include(ssLeft);
    form->UserMouseDown(mbLeft, down, x, y);
    form->UserMouseMove(down, x + dx, y + dy);
    form->UserMouseUp(mbLeft, keys, x + dx, y + dy);
  }

  drawfix::TFormTestScope scope;
  TTempDir dir;
  TSysModel shell;
  TSysModel output;
  TOPlaceComponentsFeature* f = nullptr;
  TOPlaceComponentsFeatureBaseForm* form = nullptr;
};

double PlaceEditorTurnDegrees(const TQuaternion& a, const TQuaternion& b) {
  const double dot = std::fabs(double(a.X) * b.X + double(a.Y) * b.Y + double(a.Z) * b.Z + double(a.W) * b.W);
  return 2 * std::acos(std::min(1.0, dot)) * 180 / std::numbers::pi;
}

TEST_F(PlaceComponentsEditor, DragsMoveAndTurnAFreeComponentByTheirPixels) {
  THearingInstrumentFreeFloatingComponent* c = AddFree();
  Open();
  form->BtnComponent1->click();
  ASSERT_EQ(f->GetCurrentComponent(), 0);
  const QPoint at = PixelOf({0, 0, 0});
  // sqrt(4^2 + 2^2) = 4.472136 pixels.
  const TQuaternion q0 = c->Transform->Rotation;
  Drag(TShiftState{ssCtrl}, at.x(), at.y(), 4, 2);
  EXPECT_NEAR(PlaceEditorTurnDegrees(q0, c->Transform->Rotation), 1.0, 1e-3);
  const TVector3f t0 = c->Transform->Translation;
  Drag(TShiftState{ssAlt}, at.x(), at.y(), 4, 2);
  const TVector3f moved = VectorSub3f(c->Transform->Translation, t0);
  EXPECT_NEAR(VectorLength3f(moved), 1.0f, 1e-4f);
  // Right along the screen and, the mouse going down, down.
  EXPECT_NEAR(moved.X, 4 / 4.472136f, 1e-4f);
  EXPECT_NEAR(moved.Y, -2 / 4.472136f, 1e-4f);
  const TVector3f t1 = c->Transform->Translation;
  Drag(TShiftState{ssShift}, at.x(), at.y(), 0, 5);
  const TVector3f pushed = VectorSub3f(c->Transform->Translation, t1);
  EXPECT_NEAR(pushed.Z, -1.0f, 1e-4f) << "along the view ray";
  EXPECT_NEAR(std::hypot(pushed.X, pushed.Y), 0.0f, 1e-4f);
}

TEST_F(PlaceComponentsEditor, UndoAfterADragBringsBackTheSelectionsMatrix) {
  THearingInstrumentFreeFloatingComponent* c = AddFree();
  Open();
  form->BtnComponent1->click();
  const TMatrix4x4f start = c->GetMatrix();
  const QPoint at = PixelOf({0, 0, 0});
  Drag(TShiftState{ssAlt}, at.x(), at.y(), 20, 0);
  ASSERT_TRUE(form->TransformEndTimer->isActive());
  Pump(400);
  EXPECT_FALSE(form->TransformEndTimer->isActive());
  EXPECT_FALSE(form->BtnUndo->isHidden());
  EXPECT_GT(c->GetMatrix()[0][3], start[0][3] + 1);
  form->BtnUndo->click();
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(c->GetMatrix()[r][k], start[r][k], 1e-6f);
  EXPECT_TRUE(form->BtnUndo->isHidden());
}

TEST_F(PlaceComponentsEditor, TheOffsetHandleStopsAtOneAndAHalfEitherWay) {
  THearingInstrumentAttachedComponent* c = AddAttached(20);
  Open();
  form->BtnComponent1->click();
  ASSERT_EQ(f->GetCurrentComponent(), 0);
  Picture("place_components_surface_handles");
  // The offset handle at IP + 2 T.
  const QPoint handle = PixelOf({0, 2, 0});
  form->UserMouseDown(mbLeft, TShiftState{ssLeft}, handle.x(), handle.y());
  EXPECT_EQ(form->SurfaceMode(), 3);
  const QPoint far = PixelOf({0, 12, 0});
  form->UserMouseMove(TShiftState{ssLeft}, far.x(), far.y());
  EXPECT_FLOAT_EQ(c->Offset, 1.5f);
  const QPoint behind = PixelOf({0, -6, 0});
  form->UserMouseMove(TShiftState{ssLeft}, behind.x(), behind.y());
  EXPECT_FLOAT_EQ(c->Offset, -1.5f);
  form->UserMouseUp(mbLeft, TShiftState{}, behind.x(), behind.y());
  EXPECT_EQ(form->SurfaceMode(), 0);
}

TEST_F(PlaceComponentsEditor, NoTiltMeansNoHandlesAndTheRightButtonLeavesMoveModeOff) {
  THearingInstrumentAttachedComponent* c = AddAttached(0);
  Open();
  form->BtnComponent1->click();
  for (const TVector3f& p : {TVector3f{0, 2, 0}, TVector3f{0, 4, 0}}) {
    const QPoint at = PixelOf(p);
    form->UserMouseDown(mbLeft, TShiftState{ssLeft}, at.x(), at.y());
    EXPECT_NE(form->SurfaceMode(), 1);
    EXPECT_NE(form->SurfaceMode(), 3);
    form->UserMouseUp(mbLeft, TShiftState{}, at.x(), at.y());
  }
  EXPECT_FLOAT_EQ(c->Offset, 0);
  const QImage img = Picture("place_components_no_tilt");
  // Only the intersection point's blue sphere: no purple tilt handle and no
  // red offset handle.
  const QPoint tilt = PixelOf({0, 4, 0}), offset = PixelOf({0, 2, 0});
  EXPECT_NE(img.pixelColor(tilt), QColor(128, 0, 128));
  EXPECT_FALSE(img.pixelColor(offset).red() > 200 && img.pixelColor(offset).green() < 60);
  const QPoint ip = PixelOf({0, 0, 0});
  const QColor centre = img.pixelColor(ip);
  EXPECT_GT(centre.blue(), centre.red() + 40) << "the intersection point is drawn";
  form->UserMouseDown(mbRight, TShiftState{ssRight}, ip.x(), ip.y());
  EXPECT_FALSE(form->GetMoveMode());
  form->UserMouseDown(mbRight, TShiftState{ssRight}, ip.x(), ip.y());
  EXPECT_FALSE(form->GetMoveMode());
}

TEST_F(PlaceComponentsEditor, AFrontWindowDragMovesAlongTheComponentsX) {
  THearingInstrumentFreeFloatingComponent* c = AddFree();
  Open();
  form->BtnComponent1->click();
  form->ChBox2DViewsEnabled->click();
  EXPECT_TRUE(form->View2D(0).Visible);
  TMatrix4x4f m = c->GetMatrix();
  // Turned about Y, so that its X axis is not the world's.
  const TMatrix4x4f turn = RotationMatrixY4x4f(std::sin(0.5f), std::cos(0.5f));
  m = MatrixMultiply4x4f(m, turn);
  c->SetMatrix(m);
  const TVector3f x0{m[0][0], m[1][0], m[2][0]};
  const TVector3f t0{m[0][3], m[1][3], m[2][3]};
  form->Start2DDrag(0, {0, 0, 0}, false);
  form->Move2DDrag(0, {1, 0, 0});
  const TMatrix4x4f after = c->GetMatrix();
  const TVector3f moved = VectorSub3f({after[0][3], after[1][3], after[2][3]}, t0);
  EXPECT_NEAR(VectorDot3f(moved, x0), 1.0f, 1e-5f);
  EXPECT_NEAR(VectorLength3f(moved), 1.0f, 1e-5f);
  form->Form2DMouseUpFront(mbLeft, TShiftState{}, 0, 0);
  Picture("place_components_2d_windows");
  SaveForm(*form, "place_components_form");
}

TEST_F(PlaceComponentsEditor, ARayInTheHandlesPlaneChangesNothingAndTheDragGoesOn) {
  // Facing the viewer, so that a press on its body turns it.
  THearingInstrumentAttachedComponent* c = AddAttached(20, {0, 0, 1});
  Open();
  form->BtnComponent1->click();
  // Turning by the component (mode 4): its plane is the one through IP
  // across T; a ray along that plane gives no point.
  const QPoint body = PixelOf({0.5f, 0.5f, 0});
  form->UserMouseDown(mbLeft, TShiftState{ssLeft}, body.x(), body.y());
  ASSERT_EQ(form->SurfaceMode(), 4);
  const float rotation = c->Rotation;
  EXPECT_FALSE(form->SurfaceMove({5, 0, 0}, {0, 1, 0}));
  EXPECT_EQ(scope.Sink.Count(), 0u);
  EXPECT_EQ(form->SurfaceMode(), 4);
  // The next move turns.
  EXPECT_TRUE(form->SurfaceMove({-0.5f, 0.5f, 5}, {0, 0, -1}));
  form->UserMouseUp(mbLeft, TShiftState{}, body.x(), body.y());
  EXPECT_NE(c->Rotation, rotation);
}

TEST_F(PlaceComponentsEditor, AFirstPressPlacesASurfaceComponentWhereTheRayMeetsTheShell) {
  auto* c = new THearingInstrumentGenericSurfaceComponent();
  c->Name = "surface";
  c->SetVisualModel(dir.File("part.stl"));
  c->MaxTilt = 20;
  f->Components().Add(c);
  Open();
  form->BtnComponent1->click();
  ASSERT_EQ(f->GetCurrentComponent(), 0);
  const QPoint at = PixelOf({2, 3, -5});
  form->UserMouseDown(mbLeft, TShiftState{ssLeft}, at.x(), at.y());
  EXPECT_TRUE(c->Marked);
  EXPECT_NEAR(c->IntersectionPoint.X, 2, 0.15f);
  EXPECT_NEAR(c->IntersectionPoint.Y, 3, 0.15f);
  EXPECT_NEAR(c->IntersectionPoint.Z, -5, 1e-4f) << "on the shell's top";
  EXPECT_NEAR(c->TiltDirection.Z, 1, 1e-5f);
  form->UserMouseUp(mbLeft, TShiftState{}, at.x(), at.y());
  EXPECT_FALSE(c->Marked);
}

TEST_F(PlaceComponentsEditor, TheTopHandleOfTheMainElectronicsDragsItAcrossTheView) {
  auto* main = new THearingInstrumentMainElectronicsComponent();
  main->Name = "main";
  main->SetVisualModel(dir.File("part.stl"));
  f->Components().Add(main);
  Open();
  form->BtnComponent1->click();
  ASSERT_EQ(f->GetCurrentComponent(), 0);
  Picture("place_components_main_handles");
  const TMatrix4x4f start = main->GetMatrix();
  // The top handle: 2 above the model's top (y = 1).
  const TVector3f h1{start[0][3] + 3 * start[0][1], start[1][3] + 3 * start[1][1], start[2][3] + 3 * start[2][1]};
  const QPoint at = PixelOf(h1);
  form->UserMouseDown(mbLeft, TShiftState{ssLeft}, at.x(), at.y());
  ASSERT_EQ(form->GrabbedHandle(), 1);
  const QPoint to = PixelOf(VectorAdd3f(h1, {2, 0, 0}));
  form->UserMouseMove(TShiftState{ssLeft}, to.x(), to.y());
  EXPECT_NEAR(main->GetMatrix()[0][3] - start[0][3], 2, 0.15f);
  EXPECT_TRUE(main->PlacementChanged);
  form->UserMouseUp(mbLeft, TShiftState{}, to.x(), to.y());
  EXPECT_EQ(form->GrabbedHandle(), 0);
}

TEST_F(PlaceComponentsEditor, TheSpaceMouseMovesAndTurnsInMoveModeOnly) {
  THearingInstrumentFreeFloatingComponent* c = AddFree();
  Open();
  form->BtnComponent1->click();
  form->SetMoveMode(false);
  EXPECT_FALSE(form->SpaceBallMotion(10, 0, 0, 0, 0, 0, 0));
  form->SetMoveMode(true);
  const TVector3f t0 = c->Transform->Translation;
  const TQuaternion q0 = c->Transform->Rotation;
  EXPECT_TRUE(form->SpaceBallMotion(10, 0, 0, 0, 0, 100, 0));
  // 0.03 x 10 x 0.2 along the screen's x; 0.001 x 100 radians about the
  // view axis.
  EXPECT_NEAR(c->Transform->Translation.X - t0.X, 0.06f, 1e-5f);
  EXPECT_NEAR(PlaceEditorTurnDegrees(q0, c->Transform->Rotation), 0.1 * 180 / std::numbers::pi, 1e-3);
  EXPECT_TRUE(form->TransformEndTimer->isActive());
}

}  // namespace
