// The two side-view forms in a real document window on the X server, driven
// by real X input (xdotool): the silhouette morph form's "Lock to plane" and
// the spring adjustment's "Lock in 2D" turn a turned view in half a second
// to face their sketch plane and lock it, so that a right drag (with Ctrl,
// which turns) no longer turns the last; "Lock in 2D" let up and the
// silhouette form closed, a drag turns it again.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/math/ibQuaternion.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/LastFixtures.h"
#include "lasts/qt/OLastSpringAdjustFeatureFormUnit.h"
#include "lasts/qt/OSilhouetteMorphFeatureFormUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "support/TempDir.h"

namespace {

class SideViewLockWindow : public TEditorWindowTest {
 protected:
  SideViewLockWindow() : TEditorWindowTest(700, 600) {}
  void SetUp() override {
    RegisterPartAndSourceForms();
    RegisterSilhouetteMorphForm();
    RegisterLastSpringAdjustForm();
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().UserLevel = 0;
    TEditorWindowTest::SetUp();
    if (HasFatalFailure()) return;
    // The fixture last centred in the side view.
    lastfix::MakeLast(last);
    for (TSysVertex* v : last.Vertices) v->X -= lastfix::kLastLength / 2;
    last.SaveToSTLFile(dir.File("last.stl"), nullptr);
    auto* file = Doc().AddFileFeatureForm(dir.File("last.stl"));
    model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    ASSERT_NE(model, nullptr);
  }
  void TearDown() override {
    TEditorWindowTest::TearDown();
    GlobalMordanaProperty() = savedApp;
  }
  // The whole last in view, turned away from every side view.
  void TurnTheView() {
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, nullptr);
    View().ObjectTransform->Assign(t);
    View().ObjectTransform->Rotation = QuaternionFromAxisAngle(VectorNormalize3f({1, 2, 0.5f}), 0.6f);
    Pump();
  }
  // How far apart on the screen two model points 10 apart along Direction
  // through the last's middle are drawn: zero when the view faces along it.
  float Slant(const TVector3f& direction) {
    const TVector3f a{0, 8, 0}, b = VectorAdd3f(a, VectorScale3f(VectorNormalize3f(direction), 10));
    TVector3f wa, wb;
    View().ConvertPoint(0, a, wa);
    View().ConvertPoint(0, b, wb);
    return std::hypot(wa.X - wb.X, wa.Y - wb.Y);
  }
  // A real right drag across the upper right of the view; whether it
  // turned the last.
  bool DragTurns() {
    const TQuaternion before = View().ObjectTransform->Rotation;
    const QWidget& gl = *window->GLWin;
    const QPoint from = gl.mapToGlobal(QPoint(gl.width() * 3 / 5, gl.height() / 5)), to = from + QPoint(60, 40);
    X("mousemove " + std::to_string(from.x()) + " " + std::to_string(from.y()));
    X("keydown ctrl");
    X("mousedown 3");
    for (int step = 1; step <= 8; ++step) {
      const QPoint at = from + (to - from) * step / 8;
      X("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()));
    }
    X("mouseup 3");
    X("keyup ctrl");
    Pump(150);
    const TQuaternion after = View().ObjectTransform->Rotation;
    return std::fabs(after.X - before.X) + std::fabs(after.Y - before.Y) + std::fabs(after.Z - before.Z) +
               std::fabs(after.W - before.W) >
           1e-4f;
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TSysModel last;
  TFeatureTreeItem* model = nullptr;
};

TEST_F(SideViewLockWindow, LockToPlaneFacesTheSilhouettePlaneAndStopsTheTurn) {
  // The edition's panel holds the button.
  GlobalMordanaProperty().Edition = kSilhouetteMorphEdition;
  auto* form = dynamic_cast<TOSilhouetteMorphFeatureForm*>(
      Doc().InsertFeature(afOSilhouetteMorph, model, "NONE", false, false, true));
  ASSERT_NE(form, nullptr);
  TurnTheView();
  const TVector3f along{0, 0, -1};
  ASSERT_GT(Slant(along), 20.0f) << "turned away before the form opens";
  Doc().EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  form->move(710, 0);
  Pump(200);
  ASSERT_TRUE(form->btnLockToPlane->isVisible()) << "the edition's panel is shown";
  ASSERT_FALSE(form->btnLockToPlane->isChecked());
  EXPECT_FALSE(View().RotationLocked) << "shown with the button up, the view stays free";
  EXPECT_TRUE(DragTurns()) << "unlocked, a drag turns the last";
  ClickAt(form->btnLockToPlane, form->btnLockToPlane->rect().center());
  Pump(900);
  ASSERT_TRUE(form->btnLockToPlane->isChecked());
  EXPECT_LT(Slant(along), 0.5f) << "the view faces along the silhouette direction";
  EXPECT_TRUE(View().RotationLocked);
  EXPECT_FALSE(DragTurns()) << "locked, a drag does not turn the last";
  Picture("side-view-lock-silhouette");
  SaveForm(*form, "side-view-lock-silhouette-form");
  // Closed with the button down (the edition's panel hides the form's own
  // buttons; its skin closes the form), the view is free again.
  form->BtnCancel->click();
  Pump(200);
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(View().RotationLocked) << "closing the form unlocks the view";
  EXPECT_TRUE(DragTurns());
}

TEST_F(SideViewLockWindow, LockIn2DFacesTheProfilePlaneUntilItIsLetUp) {
  // The edition's compact panel holds the button.
  GlobalMordanaProperty().Edition = kLastSpringEdition;
  auto* form = dynamic_cast<TOLastSpringAdjustFeatureForm*>(
      Doc().InsertFeature(afOLastSpringAdjust, model, "NONE", false, false, true));
  ASSERT_NE(form, nullptr);
  TurnTheView();
  const TVector3f along{0, 0, 1};
  ASSERT_GT(Slant(along), 20.0f);
  Doc().EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  form->move(710, 0);
  Pump(200);
  ASSERT_TRUE(form->btnLockSketch->isVisible()) << "the compact panel is shown";
  EXPECT_TRUE(DragTurns()) << "before the lock, a drag turns the last";
  ClickAt(form->btnLockSketch, form->btnLockSketch->rect().center());
  Pump(900);
  ASSERT_TRUE(form->btnLockSketch->isChecked());
  EXPECT_LT(Slant(along), 0.5f) << "the view faces the profile's plane";
  EXPECT_TRUE(View().RotationLocked);
  EXPECT_FALSE(DragTurns()) << "locked in 2-D, a drag does not turn the last";
  Picture("side-view-lock-spring");
  SaveForm(*form, "side-view-lock-spring-form");
  ClickAt(form->btnLockSketch, form->btnLockSketch->rect().center());
  Pump(200);
  EXPECT_FALSE(form->btnLockSketch->isChecked());
  EXPECT_FALSE(View().RotationLocked);
  EXPECT_TRUE(DragTurns()) << "let up, a drag turns the last again";
}

}  // namespace
